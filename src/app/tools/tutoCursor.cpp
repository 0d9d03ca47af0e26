/*
 * Runs one hint as a chain of tween and timer callbacks: createCursor places the hand, act puts it
 * on the object, pressOnce and release alternate or swipe repeats, and end sends the hand back.
 * The steps share one Hint, which current() keeps alive; the callbacks hold weak pointers, so
 * dropping it there breaks the chain. Steps check live before they act, because the hand may have
 * left the stage since they were scheduled. An untaken touch calls end from whatever step is
 * running, while a new createCursor clears the old hint without its exit.
 */
#include "app/tools/tutoCursor.h"

#include <cmath>

#include "app/tools/tuto.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace app::tutoCursor {

namespace display = engine::display;
using engine::Point;

namespace {

constexpr double kTiltMs = 800, kGlideMs = 1500, kPauseMs = 500;

struct Hint {
    Options o;
    std::shared_ptr<engine::Group> hand;
    std::shared_ptr<engine::Image> img, shadow;
    double w = 0, h = 0;    // the hand's size
    double gx = 0, gy = 0;  // the group's position
    Point start, arrival;   // start point; arrival offset from the object
    Point shadowAt;         // the shadow's resting offset
    Point press;            // the press move
    bool hasPress = false;
    Point ringOffset;   // from the hand's pressed position, plus the group's
    Point objectStart;  // where the object was at creation
    Point acting;       // where the hand acts (object + arrival)
    // Counted down by release, which stops at exactly 0: a start of 1 gives one press, while a
    // start of 0 goes to -1 and carries on.
    int pressesLeft = 1;
    int swipes = 1;
    double s = 2;
    bool ended = false;
    tuto::TouchWatcher watcher;
    engine::TimerHandle timer;
};

// Never destroyed: its display objects must not outlive the display at exit.
std::shared_ptr<Hint>& current() {
    static auto* h = new std::shared_ptr<Hint>();
    return *h;
}

const engine::Logger tlog("TUTO CURSOR");

// Still worth acting on: not ended, its hand still shown.
bool live(const std::shared_ptr<Hint>& h) {
    // An ended hint is refused with no clean-up, since its exit still needs the timer that end
    // started.
    if (!h || h->ended) return false;
    if (!h->hand || !h->hand->isOnStage()) {
        h->watcher.disarm();
        if (h->timer) h->timer->cancel();
        // Compared first, so that a late callback cannot drop a newer hint.
        if (current() == h) current().reset();
        return false;
    }
    return true;
}

engine::TweenHandle tween(const engine::DisplayObjectRef& obj, std::vector<engine::TweenProp> props,
                          double ms, engine::Easing easing, std::function<void()> done = nullptr) {
    // A picture that failed to load is skipped, and done is not called then. This is why the steps
    // hang their continuation on the hand's tween and not on a picture's.
    if (!obj) return nullptr;
    engine::TweenParams p;
    p.props = std::move(props);
    p.time = ms;
    p.easing = easing;
    p.onComplete = std::move(done);
    return engine::tweenTo(obj, p);
}

// The object is in the list too, so tweens the game itself runs on it are cancelled at each press
// as well as when the hint is cleared or ends.
void stopTweens(const Hint& h) {
    auto& tw = engine::runtime().tweens();
    for (const engine::DisplayObject* o :
         {static_cast<const engine::DisplayObject*>(h.hand.get()),
          static_cast<const engine::DisplayObject*>(h.img.get()),
          static_cast<const engine::DisplayObject*>(h.shadow.get()),
          static_cast<const engine::DisplayObject*>(h.o.object.get())})
        if (o) tw.cancel(o);
}

// Immediate removal, for a hint replaced by a new one. It also works on a hint that is already
// leaving, whose pending timer is cancelled. The object stays where it has got to, as only the
// exit in end puts it back.
void clearNow(const std::shared_ptr<Hint>& h) {
    h->ended = true;
    h->watcher.disarm();
    if (h->timer) h->timer->cancel();
    if (h->hand) {
        stopTweens(*h);
        h->hand->removeSelf();
    }
}

void end(const std::shared_ptr<Hint>& h);
void pressOnce(const std::shared_ptr<Hint>& h);
void swipe(const std::shared_ptr<Hint>& h, int i);

void release(const std::shared_ptr<Hint>& h) {
    if (!live(h)) return;
    std::weak_ptr<Hint> weak = h;
    // The ring takes screen coordinates while the hand's are those of its group, hence the added
    // group position: hand x 300, group x 40 and offset -135 give 205.
    if (h->hasPress)
        tuto::ring(h->hand->x + h->gx + h->ringOffset.x, h->hand->y + h->gy + h->ringOffset.y);
    tween(h->shadow, {{"x", h->shadowAt.x}, {"y", h->shadowAt.y}}, 1500 / h->s,
          engine::easing::linear);
    tween(h->hand, {{"x", h->acting.x}, {"y", h->acting.y}}, 1500 / h->s, engine::easing::linear);
    if (--h->pressesLeft != 0) {
        h->timer = engine::performWithDelay(kPauseMs, [weak] {
            if (auto hh = weak.lock(); live(hh)) pressOnce(hh);
        });
    } else {
        // end cancels the return tweens started just above, so after the last press the hand
        // leaves from its pressed position.
        end(h);
    }
}

// At speed 2 a return takes 750 ms but the next press comes after 500 ms, so the two overlap; at
// speed 5 the return takes 300 ms and finishes. Targets are counted from acting, not from where
// the hand is, so a return cut short causes no drift.
void pressOnce(const std::shared_ptr<Hint>& h) {
    if (!live(h)) return;
    std::weak_ptr<Hint> weak = h;
    // A release still under way gives way to the new press.
    stopTweens(*h);
    tween(h->shadow, {{"x", 0}, {"y", 0}}, 1500 / h->s, engine::easing::linear);
    tween(h->hand, {{"x", h->acting.x + h->press.x}, {"y", h->acting.y + h->press.y}}, 1500 / h->s,
          engine::easing::linear, [weak] {
              if (auto hh = weak.lock()) release(hh);
          });
}

void swipe(const std::shared_ptr<Hint>& h, int i) {
    if (!live(h)) return;
    std::weak_ptr<Hint> weak = h;
    const auto& X = h->o.swipDistX;
    const auto& Y = h->o.swipDistY;
    // i counts from 1. With swipDistX {50, 60} and swipDistY {0}, the second swipe moves by (60,
    // 0): an entry missing from the dy list is 0, while an absent list means 100.
    const double dx = X ? (*X)[size_t(i - 1)] : 100;
    const double dy = !Y ? 100 : size_t(i - 1) < Y->size() ? (*Y)[size_t(i - 1)] : 0;
    // Two corners shift by a sixth of the width in opposite directions, 30 each on a hand 180
    // wide; end brings them back to 0.
    const double in = h->w / 6;
    for (const auto& pic : {h->img, h->shadow})
        tween(pic, {{"path.x1", in}, {"path.x4", -in}}, kTiltMs, engine::easing::inOutQuart);
    tween(h->shadow, {{"x", 0}, {"y", 0}}, kTiltMs, engine::easing::inOutQuart);
    if (h->o.objectFollow) {
        // Only the way it moves: a still axis stays free for the game to move.
        std::vector<engine::TweenProp> follow;
        if (dx != 0) follow.push_back(engine::by("x", dx));
        if (dy != 0) follow.push_back(engine::by("y", dy));
        if (!follow.empty())
            tween(h->o.object, std::move(follow), 7500 / h->s, engine::easing::inOutQuart);
    }
    // The move is relative, so each swipe starts where the last one stopped. This tween leads to
    // the next step, not the object's, so the chain works without objectFollow too.
    tween(h->hand, {engine::by("x", dx), engine::by("y", dy)}, 7500 / h->s,
          engine::easing::inOutQuart, [weak, i] {
              auto hh = weak.lock();
              if (!live(hh)) return;
              if (i < hh->swipes)
                  swipe(hh, i + 1);
              else
                  end(hh);
          });
}

void act(const std::shared_ptr<Hint>& h) {
    if (!live(h)) return;
    std::weak_ptr<Hint> weak = h;
    // Read afresh because the object may have moved during the approach, whose target was fixed at
    // creation; the hand jumps to the new place.
    h->acting = {h->o.object->x + h->arrival.x, h->o.object->y + h->arrival.y};
    h->hand->x = h->acting.x;
    h->hand->y = h->acting.y;
    if (h->o.action == "TOUCH") {
        h->timer = engine::performWithDelay(kPauseMs, [weak] {
            if (auto hh = weak.lock(); live(hh)) pressOnce(hh);
        });
    } else if (h->o.action == "SWIP") {
        swipe(h, 1);
    } else {
        // The hand then stays on the object until a touch ends the hint, as the watcher is still
        // armed.
        tlog(
            "Invalid action parameter given to the tutorial cursor (see tutoCursor for more "
            "details)");
    }
}

void end(const std::shared_ptr<Hint>& h) {
    if (!live(h)) return;
    // Set first, so that later step callbacks and a second call of end find live false. The exit
    // below therefore tests the hand itself instead of calling live.
    h->ended = true;
    stopTweens(*h);
    if (h->timer) h->timer->cancel();
    h->watcher.disarm();
    std::weak_ptr<Hint> weak = h;
    for (const auto& pic : {h->img, h->shadow})
        tween(pic, {{"path.x1", 0}, {"path.x4", 0}}, kTiltMs, engine::easing::inOutQuart);
    tween(h->shadow, {{"x", h->shadowAt.x}, {"y", h->shadowAt.y}}, kTiltMs,
          engine::easing::inOutQuart);
    h->timer = engine::performWithDelay(kTiltMs, [weak] {
        auto hh = weak.lock();
        if (!hh || !hh->hand || !hh->hand->isOnStage()) return;
        if (hh->o.replaceObjectOnEnd && hh->o.object) {
            hh->o.object->x = hh->objectStart.x;
            hh->o.object->y = hh->objectStart.y;
        }
        // Held apart from the hint, so that the hand is removed even if the hint has gone by then.
        std::weak_ptr<engine::Group> hand = hh->hand;
        tween(hh->hand, {{"x", hh->start.x}, {"y", hh->start.y}}, kGlideMs, engine::easing::linear,
              [weak, hand] {
                  if (auto g = hand.lock()) g->removeSelf();
                  auto hint = weak.lock();
                  if (hint && current() == hint) current().reset();
              });
    });
}

}  // namespace

void createCursor(const Options& o) {
    // Done before the checks, so even a call with bad options removes the hint on show.
    if (auto old = current()) {
        clearNow(old);
        current().reset();
    }
    if (!o.object) {
        tlog("a tutorial cursor needs an object");
        return;
    }
    const std::string& side = o.cursorStart;
    if (!side.empty() && side != "BOT" && side != "TOP" && side != "LEFT" && side != "RIGHT") {
        tlog("Invalid cursorStart Parameter. Type BOT,TOP,LFET or RIGHT");
        return;
    }
    if (!side.empty() && !o.objectGroup) {
        tlog("a tutorial cursor that comes from a side needs its objectGroup");
        return;
    }
    auto h = std::make_shared<Hint>();
    h->o = o;
    h->s = o.animSpeed > 0 ? o.animSpeed : 2;
    h->pressesLeft = o.repeatAnim;
    h->swipes = o.swipDistX ? int(o.swipDistX->size()) : 1;

    const bool medium = o.cursorType == "MEDIUM", giant = o.cursorType == "GIANT";
    h->hand = display::newGroup(o.objectGroup ? o.objectGroup.get() : nullptr);
    h->hand->name = "tutoCursor.hand";
    const tuto::Skin skin = tuto::skinFor(o.licence);
    auto picture = [&]() -> std::shared_ptr<engine::Image> {
        if (medium) return display::newImageRect(h->hand.get(), skin.path, skin.base, 180, 270);
        if (giant) return display::newImageRect(h->hand.get(), skin.path, skin.base, 525, 745.5);
        return display::newImage(h->hand.get(), skin.path, skin.base);
    };
    // Created before the hand picture so that it lies under it.
    h->shadow = picture();
    h->img = picture();
    if (h->img) {
        h->w = h->img->width();
        h->h = h->img->height();
    }
    if (h->shadow) {
        h->shadow->setFillColor({0, 0, 0, 0.5});
        h->shadow->alpha = 0.65;
    }

    const auto& obj = *o.object;
    const double ox = obj.x, oy = obj.y;
    const double W = obj.width() * std::abs(obj.xScale), H = obj.height() * std::abs(obj.yScale);
    if (o.objectGroup) {
        h->gx = o.objectGroup->x;
        h->gy = o.objectGroup->y;
    }
    const double w = h->w, hh = h->h, gx = h->gx, gy = h->gy;
    const double sw = display::contentWidth(), sh = display::contentHeight();
    double rotMedium = -120, rotGiant = 0;
    h->hasPress = !side.empty();
    // In units of an unscaled group: with a screen 800 high, the group at y 50 and a hand 270
    // high, start y is 1020, which is 1070 on screen and so below the edge. An object 100 high
    // gives an arrival offset of 135 + 50 = 185.
    if (side == "BOT") {
        h->start = {ox, sh - gy + hh};
        h->arrival = {0, hh / 2 + H / 2};
        h->shadowAt = {25, -25};
        h->press = {0, -20};
        h->ringOffset = {-hh / 2, -hh / 2};
    } else if (side == "TOP") {
        h->start = {ox, -gy};
        h->arrival = {0, -hh / 2 - H / 2};
        h->shadowAt = {25, 25};
        rotMedium = rotGiant = 180;
        h->press = {0, 20};
        h->ringOffset = {0, hh / 2};
    } else if (side == "LEFT") {
        h->start = {-gx, oy};
        h->arrival = {-hh / 2 - W / 2, 0};
        h->shadowAt = {-25, 25};
        rotMedium = 120;
        rotGiant = 90;
        h->press = {20, 10};
        h->ringOffset = {hh / 2, 0};
    } else if (side == "RIGHT") {
        h->start = {sw - gx, oy};
        h->arrival = {hh / 2 + W / 2, 0};
        h->shadowAt = {-25, -25};
        rotMedium = -120;
        rotGiant = -90;
        h->press = {-20, 10};
        h->ringOffset = {-0.4 * hh, 0.4 * w};
    } else {
        // Without a side the other offsets stay zero, so act puts the hand right at the object's
        // position, and its presses neither move it nor show a ring.
        h->start = {ox + W, oy};
    }
    h->hand->rotation = medium ? rotMedium : giant ? rotGiant : 0;
    if (h->shadow) {
        h->shadow->x = h->shadowAt.x;
        h->shadow->y = h->shadowAt.y;
    }
    h->hand->x = h->start.x;
    h->hand->y = h->start.y;
    h->objectStart = {ox, oy};
    current() = h;

    std::weak_ptr<Hint> weak = h;
    // Weak because the watcher belongs to the hint: a strong capture would make the hint own
    // itself.
    h->watcher.arm([weak](const engine::TouchEvent&) {
        if (auto hint = weak.lock()) end(hint);
    });

    if (o.action.empty()) {
        tlog("No action given to the tutorial cursor!");
        // The hand waits at its start point, and the armed watcher still sends it away at a touch.
        return;
    }
    if (side.empty()) {
        act(h);
        return;
    }
    tween(h->hand, {{"x", ox + h->arrival.x}, {"y", oy + h->arrival.y}}, 5000 / h->s,
          engine::easing::linear, [weak] {
              if (auto hint = weak.lock()) act(hint);
          });
}

void simpleCursor() {}

std::shared_ptr<engine::Group> currentHand() {
    auto h = current();
    return h && h->hand && h->hand->isOnStage() ? h->hand : nullptr;
}

// True as soon as the hand starts leaving, some 2300 ms before it is removed (800 + 1500);
// currentHand still returns it meanwhile.
bool hintEnded() {
    auto h = current();
    return !h || h->ended;
}

}  // namespace app::tutoCursor
