// The spelling game "scenes.games.spell": a picture on its series card, its
// word spelt aloud letter by letter and spoken, then the word's letters offered
// in jumbled order; the child drags each onto its slot in the word, and the
// game is won when every slot is filled. A hint letter first shows the way to
// the first slot.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game/gameTools.h"
#include "app/game/miniGameScene.h"

namespace scenes {

class Spell : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.spell";
    static constexpr double kSnap = 55;

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    // One jumbled letter and what its drag needs.
    struct Piece {
        app::gameTools::LetterPicture letter;
        double xStart = 0, yStart = 0;  // its place in the jumbled row
        double x0 = 0, y0 = 0;          // where the touch under way picked it up
        bool placed = false;
        std::shared_ptr<Drag> drag;
    };

    // ---- State ----
    engine::Value item;
    std::string word;
    int count = 0;         // letters placed
    bool touchOn = false;  // the first touch (or the end of the look voice) has come
    Piece* tutoletter = nullptr;
    engine::TweenHandle tutoTween;
    std::vector<bool> filled;  // per slot
    std::vector<std::unique_ptr<Piece>> pieces;

    // ---- Display ----
    std::shared_ptr<engine::Group> cardGroup;
    std::shared_ptr<app::gameTools::WordGroup> slots, jumbled;

    // ---- Steps ----
    void playerCanPlay();
    void tutoMove();
    void stopTuto(Piece& touched);
    // True when a slot took the letter.
    bool checkLetter(Piece& p);

    static std::string voice(const std::string& name);

  private:
    void buildCard();
    void buildRows();
    void began(Piece& p);
    void moved(Piece& p, const engine::TouchEvent& e);
    void ended(Piece& p);
    std::string itemAudio() const { return item.get("audio").asString(); }
};

}  // namespace scenes
