// The reading game "scenes.games.read": up to five short words on blue labels
// and the pictures of the same items, in two columns each in its own random
// order; the child drags a label onto its picture (or a picture onto its
// label) once the countdown is over. A matched pair leaves the board and scores; an empty board wins; an
// entry without a short word leaves nothing to play.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class Read : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.read";
    static constexpr double kStartDelayMs = 1000;

    // A label ("txt") or a picture ("img") carrying its word as id.
    struct Token {
        std::string id, kind;
        engine::DisplayObjectRef obj;
        bool dragging = false;
        std::optional<engine::Point> startPos;  // while dragged
    };

    void onCreate() override;
    void onShow() override;
    void onHide() override;

    // The two objects overlap: their centres are closer than half their summed
    // sizes on both axes.
    static bool overLap(const engine::DisplayObject& a, const engine::DisplayObject& b);
    // Moves the objects of the dragged one's kind that it overlaps 2 away from it.
    void checkDistances(const Token& dragged);
    // Every object of that word leaves the board; the board empty wins.
    void removeID(const std::string& id);

    std::vector<engine::Value> shuffled;          // the game's own order of the entry's items
    std::vector<std::string> words;               // taken, in that order
    std::vector<std::shared_ptr<Token>> objects;  // still on the board
    std::vector<std::shared_ptr<Token>> pictureColumn, labelColumn;  // top first

  private:
    std::shared_ptr<Token> makeLabel(const std::string& word);
    std::shared_ptr<Token> makePicture(const std::string& word, const engine::Value& item);
    bool touched(const std::shared_ptr<Token>& p, const engine::TouchEvent& e);
};

}  // namespace scenes
