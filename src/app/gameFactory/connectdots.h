// The connect-the-dots game object ("connectdots"): numbered dots over a white
// sheet, one sequence at a time (`basedots` of the entry's `settings`, read by
// app/game/basedots.h); the child draws ink with a finger from dot to dot; a
// finished sequence with `fill` becomes a filled shape (without an outline);
// after the last one the ink and shapes fade out while the hidden picture
// fades in (2000 ms), and the object calls onWin, once.
//
// Parameters besides the base's: settings.basedots, and showPaper (false by
// default, written back): the sheet is drawn, else kept at opacity 0.01 so that
// it still takes the touches.
//
// Touches (in picture pixels; "near" is closer than 20):
//   - a press near the current dot starts a stroke (the next dot pulses, the
//     view takes the touch focus); any other press is not taken and draws
//     nothing, even if it later passes over the dots;
//   - reaching the next dot starts a new stroke there (the strokes so far
//     stay) and makes it the current dot; reaching the last dot ends the
//     sequence and the touch's drawing;
//   - a lift short of the next dot erases the stroke since the press or the
//     last dot reached; a lift always ends the touch's drawing, so a later
//     touch has to press near the current dot again.
// start shows the first sequence (an empty or missing `basedots` goes straight
// to the reveal and the win; nothingToPlay says so, and the scene ends as
// "back" before any start); stop detaches the touches (a reveal under way then
// ends without a win); destroy removes everything.
#pragma once

#include <memory>
#include <vector>

#include "app/game/basedots.h"
#include "app/gameFactory/baseGame.h"
#include "engine/events.h"

namespace app::gameFactory {

class ConnectDots : public BaseGame {
  public:
    static constexpr double kNear = 20;       // picture pixels
    static constexpr double kDotRadius = 20;  // a dot's circle
    static constexpr double kInkWidth = 20;   // the ink line (dabs are half of it)
    static constexpr double kRevealMs = 2000;

    const char* engineName() const override { return "connectdots"; }
    void init(engine::Value params) override;
    void start() override;
    void stop() override;
    void destroy() override;
    std::string nothingToPlay() const override;

    // ---- State (games and tests read it) ----
    std::vector<basedots::Sequence> basedots;
    int currentSequence = 0;  // from 1; 0 before the first
    int currentDot = 0;       // in the sequence, from 1; 0: none
    bool drawing = false;     // the present touch draws
    struct Dot {
        engine::Point at;  // in the view
        std::shared_ptr<engine::Circle> circle;
        std::shared_ptr<engine::Text> number;
        std::shared_ptr<bool> pulsing = std::make_shared<bool>(false);
    };
    std::vector<Dot> dots;  // of the current sequence, dot k at [k - 1]
    std::shared_ptr<engine::Rect> paper;
    std::shared_ptr<engine::Group> drawingLayer;          // ink and shapes
    std::vector<std::shared_ptr<engine::Group>> strokes;  // ink strokes, oldest first
    std::vector<std::shared_ptr<engine::Polygon>> shapes;
    bool won = false;

    // A point of the picture (pixels from its top-left corner) in the view.
    engine::Point convert(engine::Point p) const;

  private:
    bool newBrushStroke(const engine::TouchEvent& e);
    void drawNextSequence();
    void showSequence();
    void reveal();
    void beginStroke(engine::Point at);
    void pulse(int k);
    void resetDot(int k);
    void removeDot(int k);
    bool near(engine::Point p, int k) const;
    bool hasNextDot() const;
    void detach();

    engine::ListenerId touchListener_ = 0;
    std::int64_t touchId_ = -1;
    std::vector<engine::Point> points_;  // of the stroke being drawn
    bool started_ = false, stopped_ = false;
};

}  // namespace app::gameFactory
