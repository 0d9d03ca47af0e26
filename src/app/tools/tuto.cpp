/*
 * Shows a tutorial hand that glides to points, presses with a spreading ring, can carry an object
 * along and leaves the screen at a touch. createCursor builds the hand with its shadow, and the
 * Cursor methods chain tweens whose completion callbacks start the next step. Those callbacks hold
 * the hand weakly and check its flags, because it may be leaving or gone by the time they run.
 * leave() stops the running moves, sends the hand to a screen edge and ends in destroy().
 */
#include "app/tools/tuto.h"

#include <cmath>

#include "app/core/contentServices.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace app::tuto {

using engine::BaseDir;
namespace display = engine::display;

namespace {

const engine::Logger llog("TUTO");

constexpr double kMediumW = 180, kMediumH = 270;
constexpr double kGiantW = 525, kGiantH = 745.5;

struct DirectionLook {
    double rotation, shadowX, shadowY;
};

// Gives the hand's turn in degrees and its shadow's offset. The offset is in the hand's own axes,
// since the shadow is a child of the rotated group. An unknown direction leaves the hand unturned
// and the shadow straight behind it.
DirectionLook lookOf(const std::string& dir) {
    if (dir == "LEFT") return {-120, -20, -20};
    if (dir == "RIGHT") return {120, -20, 20};
    if (dir == "BOT") return {210, -20, -20};
    if (dir == "TOP") return {-30, 20, -20};
    return {0, 0, 0};
}

engine::TweenHandle moveTo(const engine::DisplayObjectRef& obj, double x, double y, double ms,
                           std::function<void()> done) {
    engine::TweenParams p;
    p.props = {{"x", x}, {"y", y}};
    p.time = ms;
    p.onComplete = std::move(done);
    return engine::tweenTo(obj, p);
}

}  // namespace

Skin skinFor(const std::string& licence) {
    const std::string series = licence.empty() ? "Fimbo" : licence;
    // The name becomes part of a path, so it is checked before the lookup. A refused name and a
    // missing file both end at the default picture.
    if (safeComponent(series)) {
        const std::string path = contentPath() + "/interface/" + series + "/all/tuto_bras.png";
        if (engine::files::exists(path, BaseDir::Resources)) return {path, BaseDir::Resources};
    } else {
        llog("series \"" + series + "\" is not a folder name: the default hand");
    }
    return {"Assets/game/tuto_bras.png", BaseDir::Resources};
}

// Takes content coordinates, as the circle is not placed in the hand's group. A radius of 70 at
// scale 0.1 starts at 7 and grows to 70 in half a second while the stroke thins from 50 to 0; then
// the circle removes itself.
void ring(double cx, double cy) {
    auto r = display::newCircle(nullptr, cx, cy, 70);
    r->fill = engine::Paint();
    r->stroke = engine::Paint::solid({1, 1, 1, 1});
    r->strokeWidth = 50;
    r->xScale = r->yScale = 0.1;
    r->name = "tuto.ring";
    std::weak_ptr<engine::DisplayObject> weak = r;
    engine::TweenParams p;
    p.props = {{"xScale", 1}, {"yScale", 1}, {"strokeWidth", 0}};
    p.time = 500;
    p.onComplete = [weak] {
        if (auto o = weak.lock()) o->removeSelf();
    };
    engine::tweenTo(r, p);
}

std::shared_ptr<Cursor> createCursor(const std::string& type, const std::string& direction,
                                     const std::string& licence) {
    auto hand = std::make_shared<Cursor>();
    hand->type = type;
    hand->cursorDir = direction;
    hand->name = "tuto.hand";
    const Skin skin = skinFor(licence);
    const bool medium = type == "MEDIUM", giant = type == "GIANT";
    auto picture = [&]() -> std::shared_ptr<engine::Image> {
        if (medium)
            return display::newImageRect(hand.get(), skin.path, skin.base, kMediumW, kMediumH);
        if (giant) return display::newImageRect(hand.get(), skin.path, skin.base, kGiantW, kGiantH);
        return display::newImage(hand.get(), skin.path, skin.base);
    };
    // Created before the hand picture so that it lies beneath it.
    hand->cursorShadow = picture();
    hand->cursor = picture();
    if (hand->cursor) {
        hand->handWidth = hand->cursor->width();
        hand->handHeight = hand->cursor->height();
        hand->cursor->name = "tuto.cursor";
    } else {
        llog("no hand picture " + skin.path);
    }
    if (hand->cursorShadow) {
        hand->cursorShadow->setFillColor({0, 0, 0, 0.4});
        hand->cursorShadow->name = "tuto.shadow";
    }
    if (medium) {
        const DirectionLook look = lookOf(direction);
        hand->rotation = look.rotation;
        hand->decalX = look.shadowX;
        hand->decalY = look.shadowY;
    }
    if (hand->cursorShadow) {
        hand->cursorShadow->x = hand->decalX;
        hand->cursorShadow->y = hand->decalY;
    }
    // The hand starts at mid-screen but gets no parent here; inserting it into a group is left to
    // the caller.
    hand->x = display::contentWidth() / 2.0;
    hand->y = display::contentHeight() / 2.0;
    return hand;
}

void TouchWatcher::arm(std::function<void(const engine::TouchEvent&)> fn) {
    disarm();
    auto& rt = engine::runtime();
    // The listener id means something only in this runtime. disarm compares the serial, so an id
    // kept from an earlier run cannot remove a listener of the current one.
    run_ = rt.serial();
    id_ = rt.input().addRuntimeTouchListener([fn](const engine::TouchEvent& e) {
        if (e.phase == engine::TouchPhase::Began) fn(e);
        // The touch is only watched, not claimed, so that other listeners can still receive it.
        return false;
    });
}

void TouchWatcher::disarm() {
    if (!id_) return;
    if (engine::hasRuntime() && engine::runtime().serial() == run_)
        engine::runtime().input().removeListener(id_);
    id_ = 0;
}

// Works only for a hand owned by a shared_ptr, as createCursor makes it.
std::weak_ptr<Cursor> Cursor::self() const {
    return std::static_pointer_cast<Cursor>(
        std::const_pointer_cast<engine::DisplayObject>(shared_from_this()));
}

// The offset is added to the hand's x and y in the parent's axes, where the hand's own rotation
// plays no part, so each direction has its own case. A MEDIUM hand of 180 x 270 with LEFT gives
// -135, 90.
engine::Point Cursor::ringPoint() const {
    const double w = handWidth, h = handHeight;
    if (type != "MEDIUM") return {0, -h / 2};
    if (cursorDir == "LEFT") return {-h / 2, w / 2};
    if (cursorDir == "RIGHT") return {h / 2, 0};
    if (cursorDir == "BOT") return {-w / 2, h / 2};
    if (cursorDir == "TOP") return {w / 2, -h / 2};
    return {0, -h / 2};
}

void Cursor::goTo(double tx, double ty, std::function<void()> onDone) {
    if (destroyed_) return;
    // The time grows with the distance, so long and short moves go at the same average speed: 300
    // across and 400 down is 500 pixels, hence 500 * kMsPerPixel.
    const double ms = kMsPerPixel * std::hypot(tx - x, ty - y);
    auto weak = self();
    moveTo(shared_from_this(), tx, ty, ms, [weak, onDone] {
        auto h = weak.lock();
        if (h && !h->destroyed_ && onDone) onDone();
    });
}

void Cursor::moveWith(const engine::DisplayObjectRef& object, double tx, double ty,
                      std::function<void()> onDone) {
    if (destroyed_) return;
    obj = object;
    const double ms = kMsPerPixel * std::hypot(tx - x, ty - y);
    // The object gets the hand's shift and time, not its target, which keeps the gap between them.
    // A hand going from 100, 100 to 300, 100 takes an object at 120, 150 to 320, 150.
    if (object) moveTo(object, object->x + (tx - x), object->y + (ty - y), ms, nullptr);
    goTo(tx, ty, std::move(onDone));
}

void Cursor::touchAnim(double along, double across, std::function<void()> onDone) {
    // Without a hand picture nothing moves and onDone is not called.
    if (destroyed_ || !cursor) return;
    auto weak = self();
    // Second half of the press, run once the hand has moved in: it draws the ring at the hand's
    // ringPoint, then brings hand and shadow back to their resting offsets. onDone waits for that
    // return.
    auto back = [weak, onDone] {
        auto h = weak.lock();
        if (!h || h->destroyed_ || h->isCancelled) return;
        if (auto* p = h->parent()) {
            const engine::Point r = h->ringPoint();
            const engine::Point at = p->localToContent(h->x + r.x, h->y + r.y);
            ring(at.x, at.y);
        }
        if (h->cursorShadow) moveTo(h->cursorShadow, h->decalX, h->decalY, kPressMs, nullptr);
        moveTo(h->cursor, 0, 0, kPressMs, [weak, onDone] {
            auto hh = weak.lock();
            if (hh && !hh->destroyed_ && !hh->isCancelled && onDone) onDone();
        });
    };
    if (cursorShadow) moveTo(cursorShadow, across, along, kPressMs, nullptr);
    moveTo(cursor, across, along, kPressMs, back);
}

void Cursor::leaveOnTouch(const std::string& edge) {
    if (destroyed_) return;
    edge_ = edge;
    auto weak = self();
    watcher_.arm([weak](const engine::TouchEvent&) {
        auto h = weak.lock();
        if (!h) return;
        // A hand already taken off the stage needs no exit move, so only the listener is dropped.
        if (!h->isOnStage()) {
            h->watcher_.disarm();
            return;
        }
        h->leave();
    });
}

void Cursor::leave() {
    isCancelled = true;
    auto& tw = engine::runtime().tweens();
    // The running moves are stopped before the exit starts, or they would go on setting the same x
    // and y against it.
    tw.cancel(this);
    if (cursor) tw.cancel(cursor.get());
    if (cursorShadow) tw.cancel(cursorShadow.get());
    if (obj) tw.cancel(obj.get());
    watcher_.disarm();
    const double W = display::contentWidth(), H = display::contentHeight();
    // The middle of the top edge serves every edge name not tested below. On a 1000 x 600 screen
    // "RIGHT" gives 1000, 300.
    engine::Point to{W / 2, 0};
    if (edge_ == "BOT") to = {W / 2, H};
    if (edge_ == "RIGHT") to = {W, H / 2};
    if (edge_ == "LEFT") to = {0, H / 2};
    const double ms = kMsPerPixel * std::hypot(to.x - x, to.y - y);
    auto weak = self();
    moveTo(shared_from_this(), to.x, to.y, ms, [weak] {
        if (auto h = weak.lock()) h->destroy();
    });
}

void Cursor::destroy() {
    watcher_.disarm();
    if (destroyed_) return;
    // Set before the clean-up so that a repeated call returns early and late callbacks see that
    // the hand is finished.
    destroyed_ = true;
    auto& tw = engine::runtime().tweens();
    tw.cancel(this);
    if (cursor) tw.cancel(cursor.get());
    if (cursorShadow) tw.cancel(cursorShadow.get());
    removeSelf();
}

}  // namespace app::tuto
