// The end-of-activity screen "scenes.endGame": the series' background and
// title, a message for the end type and three suggestion tiles (play again,
// another entry of the same type, one of the other type), or the choice
// between streaming and downloading a video, and the tiles after a video.
// In the games context it hands over at once to the all-games screen.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "engine/value.h"

namespace scenes {

using engine::Value;

class EndGame : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.endGame";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // What a tile is drawn from: a content record (or a copy with `callback`
    // and `callbackData`), the series and an optional caption.
    struct Tile {
        Value data;
        std::string licence;
        std::string text;
    };
    void AddTile(const Tile& tile, engine::Group& centerGroup);
    void DrawTileGroup(const std::vector<Tile>& tiles);
    // Everything but the tiles, then the end type's action.
    void setupBackground(engine::BaseDir dir);
    // The tiles after a video (play it again, another video or its download, a game).
    void endVideoTiles();

    void playAction(const Value& record);
    void downloadAction(const Value& record);

    // Read by tests and the tour.
    Value record;  // the current record (the video once one plays from here)
    std::string endtype, licence;
    engine::BaseDir descriptorDir = engine::BaseDir::Resources;
    engine::Color fontColor{0, 0, 0, 1}, backColor{0, 0, 0, 1};
    std::map<std::string, engine::DisplayObjectRef>
        elements;  // background, title, back, front, message
    std::shared_ptr<engine::Group> tileGroup;
    std::vector<Tile> tiles;  // the tiles laid out last

  private:
    void build(const Value& params);
    void clean();
    void suggestions();
    void videoChoice();
    void back();
    Tile playTile(const Value& video, const std::string& text);
    Tile downloadTile(const Value& video);
    Tile replayTile();
    std::string gameScene_;  // the scene that played, for a record without full id
    Value builtFrom_;        // the params built from (held, so their table is never reused)
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The completion of a video started from the end screen: the end screen again
// with "end_video" and the tiles after a video.
void endVideo();

}  // namespace scenes
