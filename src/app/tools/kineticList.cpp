/*
 * Moves a column with the finger, then lets it glide on. attach measures the column and hooks the
 * touch listener; each touch step shifts the column and records a sample, and the release turns
 * the samples into a speed. The per-frame step spends that speed until it falls to rest or meets a
 * limit. Touch and frame steps share the speed and the time of the last step, so one carries on
 * where the other stopped.
 */
#include "app/tools/kineticList.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/tools/dragState.h"
#include "engine/input.h"
#include "engine/runtime.h"

namespace app {

// Held by a shared pointer that the listeners refer to weakly, so a callback arriving after the
// list is destroyed finds nothing and does nothing.
struct KineticList::State {
    Options options;
    std::weak_ptr<engine::Group> column;
    double height = 0;
    double speed = 0;
    std::optional<double> stepTime;
    std::vector<Sample> samples;
    bool shown = false;
    engine::ListenerId frameListener = 0;

    static double screenH() { return engine::display::contentHeight(); }
    bool scrolls() const { return !column.expired() && height >= screenH(); }
    bool taller() const { return height > screenH(); }
    // The bottom stops kBottomGap above the screen's bottom.
    double lowestTop() const { return screenH() - kBottomGap - height; }

    bool touch(const engine::TouchEvent& e) {
        auto col = column.lock();
        if (!col) return false;
        const double now = engine::runtime().now();
        DragState& drag = dragState();
        if (e.phase == engine::TouchPhase::Began) {
            drag.startAt(e.x, e.y);
            stepTime = now;
            samples.clear();
            // A new touch stops the glide. The speed stays 0 until release, so the frame step
            // doesn't move the column against the finger.
            speed = 0;
            return true;
        }
        if (!drag.hasStart()) return false;
        drag.touchOn = true;
        const double dy = e.y - *drag.touchYStart;
        // Without an earlier step the elapsed time is 0.
        const double dt = now - stepTime.value_or(now);
        stepTime = now;
        const double before = col->y;
        double top = std::min(before + dy, kTopLine);
        // On a screen 768 high, a column of 1000 can't rise above 768 - 10 - 1000 = -242.
        if (taller() && top < lowestTop()) top = lowestTop();
        col->y = top;
        cull(*col);
        // Records the clamped move, not the finger's, so pushing against a limit adds time but no
        // distance and lowers the release speed.
        samples.push_back({dt, top - before});
        // The next step measures from here; keeping the first position would add the whole drag
        // again at each event.
        drag.startAt(e.x, e.y);
        if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
            drag.touchOn = false;
            double sumDt = 0, sumDy = 0;
            for (const auto& s : samples) {
                sumDt += s.dt;
                sumDy += s.dy;
            }
            // Averages the whole drag: two samples of 8 units in 16 ms each give 16 / 32 = 0.5
            // units per ms. The test avoids dividing by zero when began and ended share one time.
            speed = sumDt == 0 ? 0 : sumDy / sumDt;
        }
        return options.takeEveryTouch || dy >= 10;
    }

    void step() {
        auto col = column.lock();
        if (!col) return;
        if (std::abs(speed) <= kRest) {
            speed = 0;
            return;
        }
        const double now = engine::runtime().now();
        double top = col->y + speed * (now - stepTime.value_or(now));
        if (top >= kTopLine) {
            // Keeps a fifth of the overshoot and aims the speed back up, using the shortened
            // distance. A top of 60 becomes 10 + 50 / 5 = 20, and the speed -10 / 50 = -0.2.
            top = kTopLine + (top - kTopLine) / 5;
            speed = -(top - kTopLine) / 50;
        }
        if (taller() && top < lowestTop()) {
            top = lowestTop();
            speed = 0;
        }
        col->y = top;
        cull(*col);
        stepTime = now;
        // Applied per frame whatever the frame's length: a speed of 0.5 falls below kRest after 64
        // frames.
        speed *= kFriction;
    }

    // Parts of the column wholly off the screen are not drawn (nor hit).
    void cull(engine::Group& col) const {
        const double H = screenH();
        for (size_t i = 0; i < col.numChildren(); ++i) {
            auto& c = *col.child(i);
            const auto b = c.contentBounds();
            // Overwritten at each move for the direct children, so a child hidden by other code
            // shows again once it is on the screen.
            c.isVisible = b.yMax >= 0 && b.yMin <= H;
        }
    }

    void stopFrames() {
        // At shutdown the runtime may already be gone with the listener.
        if (frameListener && engine::hasRuntime()) engine::runtime().removeListener(frameListener);
        frameListener = 0;
    }
};

KineticList::KineticList() : KineticList(Options{}) {}

KineticList::KineticList(Options options) : state_(std::make_shared<State>()) {
    state_->options = options;
}

// The touch listener needs no removal here, as its weak pointer no longer locks.
KineticList::~KineticList() { state_->stopFrames(); }

void KineticList::attach(const std::shared_ptr<engine::Group>& column) {
    State& s = *state_;
    s.column = column;
    // Scaled to what the screen shows: 1000 at a yScale of 0.5 counts as 500. Content added later
    // isn't measured until the next attach.
    s.height = column ? column->height() * column->yScale : 0;
    s.speed = 0;
    s.stepTime.reset();
    s.samples.clear();
    dragState().touchOn = false;
    if (column && s.scrolls()) {
        s.cull(*column);
        std::weak_ptr<State> weak = state_;
        engine::onTouch(column, [weak](const engine::TouchEvent& e) {
            auto st = weak.lock();
            return st && st->touch(e);
        });
    }
    // Covers a column attached after setShown(true), and stops the frame step if the new column
    // doesn't scroll.
    updateCoasting();
}

bool KineticList::scrolls() const { return state_->scrolls(); }

void KineticList::setShown(bool shown) {
    state_->shown = shown;
    updateCoasting();
}

bool KineticList::coasting() const { return state_->frameListener != 0; }

void KineticList::updateCoasting() {
    State& s = *state_;
    const bool want = s.shown && s.scrolls();
    if (!want) {
        s.stopFrames();
        return;
    }
    // Keeps at most one frame listener, however often this is called.
    if (s.frameListener) return;
    std::weak_ptr<State> weak = state_;
    s.frameListener = engine::runtime().addEnterFrameListener([weak](const engine::FrameEvent&) {
        if (auto st = weak.lock()) st->step();
    });
}

bool KineticList::touch(const engine::TouchEvent& e) { return state_->touch(e); }
void KineticList::step() { state_->step(); }
double KineticList::speed() const { return state_->speed; }
const std::vector<KineticList::Sample>& KineticList::samples() const { return state_->samples; }
double KineticList::columnHeight() const { return state_->height; }
std::shared_ptr<engine::Group> KineticList::column() const { return state_->column.lock(); }

}  // namespace app
