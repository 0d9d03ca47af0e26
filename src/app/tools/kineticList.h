// A column that one finger drags up and down and that coasts after release,
// springing back when pulled past its top line and stopping dead at its
// bottom line; shared by the parents' information pages and the downloaded
// videos. The column is a group whose reference point is its top centre, so
// its y is its top.
//
//     KineticList list;                    // a member of the screen
//     list.attach(column);                 // after the column is placed
//     list.setShown(true);                 // show, after the transition
//     list.setShown(false);                // hide, before the transition
//
// A column less tall than the content height stays still: no touch listener,
// no per-frame step. The finger's position and the drag flag live in
// app::dragState(), which the touchables inside a column read.
#pragma once

#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"

namespace app {

class KineticList {
  public:
    struct Options {
        // Take every touch event on the column, not only began and the steps
        // that pull it 10 or more units down (the downloaded videos).
        bool takeEveryTouch = false;
    };
    struct Sample {
        double dt = 0;  // ms since the step before
        double dy = 0;  // how far the column really moved
    };

    static constexpr double kTopLine = 10;     // the top never comes down past this while dragged
    static constexpr double kBottomGap = 10;   // the bottom stops this far above the screen's
    static constexpr double kFriction = 0.94;  // speed kept per frame
    static constexpr double kRest = 0.01;      // units per ms below which the column rests

    KineticList();
    explicit KineticList(Options options);
    ~KineticList();
    KineticList(const KineticList&) = delete;
    KineticList& operator=(const KineticList&) = delete;

    // The column to move (null: none); the speed and samples start afresh and
    // the drag flag goes back to idle. Its height is read now.
    void attach(const std::shared_ptr<engine::Group>& column);
    // Whether the column is at least as tall as the content height.
    bool scrolls() const;
    // Coasting runs while the screen is shown and the column scrolls.
    void setShown(bool shown);
    bool coasting() const;

    // The steps themselves (the touch listener and the per-frame step call them).
    bool touch(const engine::TouchEvent& e);
    void step();

    double speed() const;
    const std::vector<Sample>& samples() const;
    double columnHeight() const;
    std::shared_ptr<engine::Group> column() const;

  private:
    struct State;
    void updateCoasting();
    std::shared_ptr<State> state_;
};

}  // namespace app
