// The dot-to-dot drawing "scenes.games.write": on a white sheet the size of
// a hidden picture, numbered dots appear one sequence at a time; the child
// draws straight lines from dot to dot in their order; a finished sequence
// may turn into a filled shape; after the last one the lines fade out, the
// picture fades in and the game is won. The sequences are the entry's
// `settings.basedots`, read by the kit's one reader (app/game/basedots.h).
#pragma once

#include <memory>
#include <vector>

#include "app/game/basedots.h"
#include "app/game/miniGameScene.h"

namespace scenes {

class Write : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.write";
    static constexpr double kReach = 20;  // how near a dot the finger must be
    static constexpr double kLineWidth = 15;
    static constexpr double kRevealMs = 2000;

    void onCreate() override;
    void onShow() override;

    // A point of the picture (pixels from its top-left corner) on the screen.
    engine::Point convertPosition(engine::Point p) const;
    // Shows sequence s (from 1): its dots, numbered.
    void drawSequence(size_t s);
    // Ends the current sequence (its shape when it is filled) and shows the
    // next one, or reveals the picture and wins after the last.
    void drawNextSequence();

    // ---- State (read by tests) ----
    std::vector<app::basedots::Sequence> sequences;
    size_t current = 0;               // the sequence shown, from 1 (0 before the first)
    std::vector<engine::Point> dots;  // its dots on the screen
    size_t currentDot = 0;            // the dot the next line starts from (0-based)
    std::vector<std::shared_ptr<engine::Circle>> circles;  // by dot, null once gone
    std::vector<std::shared_ptr<engine::Text>> numbers;    // null for the closing dot
    std::vector<std::shared_ptr<engine::Line>> lines;      // committed, of the current sequence
    std::vector<std::shared_ptr<engine::Polygon>> shapes;  // the filled sequences
    std::shared_ptr<engine::Line> rubber;
    bool drawing = false;
    double pictureW = 0, pictureH = 0;
    engine::DisplayObjectRef picture, sheet, background;
    std::shared_ptr<engine::Group> drawingLayer, dotsLayer;
    bool revealed = false;

  private:
    bool screenTouchInk(const engine::TouchEvent& e);
    void removeDot(size_t k);
    void drawRubber(double x, double y);
    void reveal();
};

}  // namespace scenes
