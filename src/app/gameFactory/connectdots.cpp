/*
 * Runs the dot game as a small state machine driven by touches. `drawNextSequence` is its hub:
 * called by `start` and again at each last dot, it fills the finished outline, clears the dots,
 * and then either shows the next sequence or begins the reveal. `newBrushStroke` moves
 * `currentDot` forward and keeps the ink in `strokes`, whose last element is the stroke being
 * drawn. Dots, strokes and shapes share the view's coordinates, so picture points pass through
 * `convert` first. Sequence and dot numbers count from 1, with 0 meaning none yet.
 */
#include "app/gameFactory/connectdots.h"

#include <string>

#include "app/constants.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace app::gameFactory {

using engine::Point;
using engine::TouchPhase;
using engine::Value;

namespace {

constexpr engine::Color kInk{0, 0, 0, 1};
constexpr engine::Color kPulse{0.3, 0.9, 0.5, 1};

double dist2(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

void cancelTweens(const engine::DisplayObjectRef& obj) {
    if (obj) engine::runtime().tweens().cancel(obj.get());
}

// Up to 1.9 in 150 ms, back to 1 in 150 ms, for as long as the flag holds.
void pulseStep(std::weak_ptr<engine::Circle> weak, std::shared_ptr<bool> on, bool up) {
    // The chain ends by itself when the circle is gone or the flag is down. The flag is shared, so
    // a late completion can still read it after its Dot has been erased.
    auto c = weak.lock();
    if (!c || !*on) return;
    engine::TweenParams p;
    p.props = {{"xScale", up ? 1.9 : 1.0}, {"yScale", up ? 1.9 : 1.0}};
    p.time = 150;
    p.onComplete = [weak, on, up] { pulseStep(weak, on, !up); };
    engine::tweenTo(c, p);
}

}  // namespace

// The picture is placed by its centre, so half its size is taken off to count from its corner.
// With an 800 by 600 picture at (0, 0), the point (500, 300) becomes (100, 0).
Point ConnectDots::convert(Point p) const {
    const double ix = image ? image->x : 0, iy = image ? image->y : 0;
    return {ix + p.x - pictureWidth() / 2, iy + p.y - pictureHeight() / 2};
}

std::string ConnectDots::nothingToPlay() const {
    return basedots.empty() ? "no sequence of two dots or more" : "";
}

void ConnectDots::init(Value params) {
    coreinit(std::move(params));
    // This needs `coreinit` first, as it reads the completed `parameters`. A name before :: is
    // looked up among namespaces and types only, so the member of the same name does not get in
    // the way.
    basedots = basedots::ofEntry(parameters);
    currentSequence = currentDot = 0;
    drawing = false;
    dots.clear();
    strokes.clear();
    shapes.clear();
    points_.clear();
    won = started_ = stopped_ = false;
    if (parameters.get("showPaper").isNil()) parameters.set("showPaper", false);

    const double w = pictureWidth(), h = pictureHeight();
    const double cx = image ? image->x : 0, cy = image ? image->y : 0;
    paper = engine::display::newRect(view.get(), cx, cy, w, h);
    paper->setFillColor({1, 1, 1, 1});
    paper->name = "connectdots.paper";
    if (!parameters.get("showPaper").truthy()) paper->alpha = 0.01;
    if (image) {
        // The stacking from back to front is paper, hidden picture, drawing layer, then the dots,
        // which are added to the view later. Ink therefore runs beneath the dots and their
        // numbers.
        view->toFront(image.get());
        image->alpha = 0;
    }
    drawingLayer = engine::display::newGroup(view.get());
    drawingLayer->name = "connectdots.drawing";

    std::weak_ptr<BaseGame> weak = shared_from_this();
    touchListener_ = engine::onTouch(view, [weak](const engine::TouchEvent& e) {
        auto self = std::static_pointer_cast<ConnectDots>(weak.lock());
        return self && self->newBrushStroke(e);
    });
}

void ConnectDots::start() {
    corestart();
    // `stop` leaves `started_` set, so a game that was stopped cannot be started again without a
    // new `init`.
    if (started_ || !view) return;
    started_ = true;
    drawNextSequence();
}

void ConnectDots::stop() {
    corestop();
    stopped_ = true;
    detach();
}

void ConnectDots::destroy() {
    // Stopping comes first because `detach` needs the view to recognise its own touch focus, and
    // `coredelete` forgets the view.
    stop();
    for (int k = 1; k <= int(dots.size()); ++k) removeDot(k);
    dots.clear();
    strokes.clear();
    shapes.clear();
    if (paper) paper->removeSelf();
    if (drawingLayer) drawingLayer->removeSelf();
    paper = nullptr;
    drawingLayer = nullptr;
    coredelete();
    parameters = Value();
}

void ConnectDots::detach() {
    if (touchListener_) engine::runtime().input().removeListener(touchListener_);
    touchListener_ = 0;
    // Focus is given up only if this view still holds it, so a focus taken by another object is
    // left alone. The reset ids make a second call harmless.
    if (touchId_ >= 0 && view && engine::runtime().input().focusOf(touchId_) == view.get())
        engine::setFocus(nullptr, touchId_);
    drawing = false;
    touchId_ = -1;
}

// With five dots this holds for `currentDot` 1 to 4. It is false while no dots are shown, which is
// how presses before the start and during the reveal are turned down.
bool ConnectDots::hasNextDot() const { return currentDot >= 1 && currentDot < int(dots.size()); }

bool ConnectDots::near(Point p, int k) const {
    // Squares are compared, against 400. A touch 12 across and 15 down from the dot counts (369),
    // one 12 across and 16 down does not (400).
    return k >= 1 && k <= int(dots.size()) && dist2(p, dots[size_t(k - 1)].at) < kNear * kNear;
}

void ConnectDots::beginStroke(Point at) {
    auto stroke = engine::display::newGroup(drawingLayer.get());
    stroke->name = "connectdots.stroke" + std::to_string(strokes.size() + 1);
    auto dab = engine::display::newCircle(stroke.get(), at.x, at.y, kInkWidth / 2);
    dab->setFillColor(kInk);
    strokes.push_back(stroke);
    // The list restarts with this point, so the first line segment of the stroke sets out from the
    // dab.
    points_.assign(1, at);
}

bool ConnectDots::newBrushStroke(const engine::TouchEvent& e) {
    if (!view) return false;
    if (e.phase == TouchPhase::Began) {
        if (!hasNextDot()) return false;
        const Point p = view->contentToLocal(e.x, e.y);
        if (!near(p, currentDot)) return false;
        drawing = true;
        touchId_ = e.id;
        pulse(currentDot + 1);
        resetDot(currentDot);
        beginStroke(p);
        engine::setFocus(view, e.id);
        return true;
    }
    // Once a stroke is under way, events of other fingers are ignored.
    if (!drawing || e.id != touchId_) return false;
    if (!hasNextDot()) {
        drawing = false;
        return false;
    }
    const Point p = view->contentToLocal(e.x, e.y);
    const bool lifted = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled;
    bool reached = false;
    if (near(p, currentDot + 1)) {
        // The next dot is reached: a new stroke begins on it, what was drawn stays.
        beginStroke(p);
        removeDot(currentDot);
        ++currentDot;
        reached = true;
        if (currentDot == int(dots.size())) {
            removeDot(currentDot);
            drawing = false;
            // The touch is let go before the next sequence is built, so its remaining events
            // cannot draw among the new dots.
            if (engine::runtime().input().focusOf(e.id) == view.get())
                engine::setFocus(nullptr, e.id);
            touchId_ = -1;
            drawNextSequence();
            return true;
        }
        pulse(currentDot + 1);
        // A lift that lands on the next dot goes on to the lift handling below, where `reached`
        // keeps the strokes from being erased. Other events end here, since `beginStroke` has
        // already recorded the point.
        if (!lifted) return true;
    }
    if (e.phase == TouchPhase::Moved) {
        // A move that reports the same position again adds no line.
        if (points_.empty() || points_.back().x != p.x || points_.back().y != p.y) {
            const Point from = points_.empty() ? p : points_.back();
            auto line = engine::display::newLine(strokes.back().get(), {from, p});
            line->setStrokeColor(kInk);
            line->strokeWidth = kInkWidth;  // round ends: the dab at the new point
            points_.push_back(p);
        }
        return true;
    }
    if (lifted) {
        // The touch's drawing ends with the lift, wherever it is.
        drawing = false;
        touchId_ = -1;
        if (!reached && !near(p, currentDot + 1) && !strokes.empty()) {
            strokes.back()->removeSelf();
            strokes.pop_back();
        }
        points_.clear();
        // The hint moves back from the next dot to the current one, where the child has to press
        // again.
        pulse(currentDot);
        resetDot(currentDot + 1);
        if (engine::runtime().input().focusOf(e.id) == view.get()) engine::setFocus(nullptr, e.id);
    }
    return true;
}

void ConnectDots::pulse(int k) {
    if (k < 1 || k > int(dots.size())) return;
    Dot& d = dots[size_t(k - 1)];
    if (!d.circle) return;
    d.circle->setFillColor(kPulse);
    // A dot that already pulses keeps its one chain; a second would run against it.
    if (*d.pulsing) return;
    *d.pulsing = true;
    pulseStep(d.circle, d.pulsing, true);
}

void ConnectDots::resetDot(int k) {
    if (k < 1 || k > int(dots.size())) return;
    Dot& d = dots[size_t(k - 1)];
    *d.pulsing = false;
    if (!d.circle) return;
    // Lowering the flag is not enough: if `pulse` raised it again before the running tween
    // completed, the old chain would go on beside the new one.
    cancelTweens(d.circle);
    d.circle->setFillColor(kInk);
    d.circle->xScale = d.circle->yScale = 1;
}

void ConnectDots::removeDot(int k) {
    if (k < 1 || k > int(dots.size())) return;
    Dot& d = dots[size_t(k - 1)];
    *d.pulsing = false;
    cancelTweens(d.circle);
    if (d.circle) d.circle->removeSelf();
    if (d.number) d.number->removeSelf();
    d.circle = nullptr;
    d.number = nullptr;
}

void ConnectDots::drawNextSequence() {
    if (!view) return;
    // The first call finds `currentSequence` at 0 and has nothing to fill. With two sequences, the
    // calls show 1, then fill 1 and show 2, then fill 2 and reveal, leaving the counter at 3.
    if (currentSequence >= 1 && currentSequence <= int(basedots.size())) {
        const auto& done = basedots[size_t(currentSequence - 1)];
        if (done.fill) {
            std::vector<Point> pts;
            engine::Bounds b;
            for (Point p : done.shape()) {
                pts.push_back(convert(p));
                b.add(pts.back());
            }
            if (pts.size() >= 3) {
                auto shape = engine::display::newPolygon(drawingLayer.get(), (b.xMin + b.xMax) / 2,
                                                         (b.yMin + b.yMax) / 2, pts);
                shape->setFillColor(done.color);
                shape->name = "connectdots.shape" + std::to_string(currentSequence);
                shapes.push_back(shape);
                // The new shape would cover the ink, so the strokes are raised above it, oldest
                // first to keep their order.
                for (auto& s : strokes) drawingLayer->toFront(s.get());
            }
        }
    }
    for (int k = 1; k <= int(dots.size()); ++k) removeDot(k);
    dots.clear();
    currentDot = 0;
    ++currentSequence;
    if (currentSequence > int(basedots.size())) {
        reveal();
        return;
    }
    showSequence();
}

void ConnectDots::showSequence() {
    const auto& seq = basedots[size_t(currentSequence - 1)];
    for (size_t i = 0; i < seq.sequence.size(); ++i) {
        Dot d;
        d.at = convert(seq.sequence[i]);
        d.circle = engine::display::newCircle(view.get(), d.at.x, d.at.y, kDotRadius);
        d.circle->setFillColor(kInk);
        d.circle->name = "connectdots.dot" + std::to_string(i + 1);
        engine::TextOptions o;
        o.text = std::to_string(i + 1);
        o.font = globals().fawnFont;
        o.fontSize = 20;
        o.align = engine::TextAlign::Center;
        d.number = engine::display::newText(view.get(), o, d.at.x, d.at.y);
        d.number->setFillColor({1, 1, 1, 1});
        d.number->name = "connectdots.number" + std::to_string(i + 1);
        dots.push_back(std::move(d));
    }
    // A closing dot lies under the first one, which stays on top.
    view->toFront(dots.front().circle.get());
    view->toFront(dots.front().number.get());
    currentDot = 1;
    pulse(1);
}

void ConnectDots::reveal() {
    std::weak_ptr<BaseGame> weak = shared_from_this();
    auto finish = [weak] {
        auto self = std::static_pointer_cast<ConnectDots>(weak.lock());
        // A stop during the fade blocks the win here. `won` is set before the callback runs, so
        // that a callback leading back here cannot report a second win.
        if (!self || self->stopped_ || self->won) return;
        self->detach();
        self->won = true;
        self->callOnWin();
    };
    engine::TweenParams fadeOut;
    fadeOut.props = {{"alpha", 0}};
    fadeOut.time = kRevealMs;
    // Just one of the two fades carries `finish`: the picture's when there is one, otherwise the
    // drawing's.
    if (!image) fadeOut.onComplete = finish;
    engine::tweenTo(drawingLayer, fadeOut);
    if (image) {
        engine::TweenParams fadeIn;
        fadeIn.props = {{"alpha", 1}};
        fadeIn.time = kRevealMs;
        fadeIn.onComplete = finish;
        engine::tweenTo(image, fadeIn);
    }
}

}  // namespace app::gameFactory
