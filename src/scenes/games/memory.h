// The pairs game "scenes.games.memory": every item of the entry is printed on
// two cards, dealt face down as falling bodies that pile up between the walls
// of the play area; the child turns two at a time, two cards with the same
// picture burst and score, and finding every pair wins.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class Memory : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.memory";
    // The card art's layout: drawn for a side of 316 with the face inset 10 at
    // the top and left and 23 at the bottom and right (the shadow).
    static constexpr double kArtSide = 316, kArtInsetTopLeft = 10, kArtInsetBottomRight = 23;
    static constexpr double kRevealMs = 1500;

    struct Tile {
        std::shared_ptr<engine::Group> group;
        engine::DisplayObjectRef back, front, picture;
        int id = 0;         // deal number, from 0
        std::string recto;  // the picture path, which decides matches
        std::string audio;
        bool faceUp = false;
    };

    void onCreate() override;
    void onDestroy() override;

    // Deals a fresh game (cards, counts, countdown).
    void resetGame();

    // Sizes of the deal.
    int maxTile = 0;
    int maxLines = 0;
    double maxColumns = 0;
    double tileSize = 0;
    double a = 0, b = 0;  // the face's insets at this size (top-left, bottom-right)

    // Game state.
    struct Asset {
        engine::Value item;
        bool hasBeenUsed = false;
    };
    std::vector<Asset> memoryAssetList;
    int tileNb = 0;
    int tilesFound = 0;
    std::vector<std::shared_ptr<Tile>> currentSelection;
    bool hasWon = false;
    std::vector<std::shared_ptr<Tile>> tiles;  // the cards still in play, in deal order

  private:
    void createTile();
    bool TileListener(const std::shared_ptr<Tile>& tile);
    void switchTile(Tile& tile);
    void clearSelectedTiles();
    void removeTile(const std::shared_ptr<Tile>& tile);
    engine::DisplayObjectRef cardFace(engine::Group& card, const std::string& file, bool back);
};

}  // namespace scenes
