/*
 * Runs the life of a mini-game scene and ties what the game starts (timers, tweens, listeners,
 * drags, sounds, a physics world) to the current visit. create() resets the state and calls the
 * game's onCreate(), show() attaches the recorded listeners and calls onShow(), and hide()
 * detaches and cancels, then has the composer remove the scene. Callbacks hold the alive_ flag
 * weakly, so one that fires after its visit does nothing. Two names shared by all these scenes
 * stop failing games from sending the app back and forth. Layout helpers write into contentData,
 * so they must run before buildFrame() reads it.
 */
#include "app/game/miniGameScene.h"

#include <algorithm>

#include "app/core/contentServices.h"
#include "app/game/activityEnd.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreutils.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/timerManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/uiMaker.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app {

using engine::Table;
using engine::Value;

namespace {
const engine::Logger mlog("GAME SCENE");

// Wraps a callback so that it runs only during the visit it was made in. The lock fails once the
// flag was replaced or the scene is gone; the value test covers the time in which the flag still
// exists but was set to false. The result of fn is dropped, which is why listeners that must
// answer with a bool do the same test by hand.
template <class F>
auto guarded(std::weak_ptr<bool> alive, F fn) {
    return [alive, fn](auto&&... args) {
        auto a = alive.lock();
        if (a && *a) fn(std::forward<decltype(args)>(args)...);
    };
}
}  // namespace

// The flag goes false before the listeners are removed, so a guarded callback that still fires
// meanwhile does nothing.
MiniGameScene::~MiniGameScene() {
    *alive_ = false;
    for (auto& l : listeners_) removeLive(l);
}

// ---------------------------------------------------------------- lifecycle

void MiniGameScene::create(const engine::SceneEvent& e) {
    // A recycled scene starts afresh: callbacks of the earlier visit stay dead.
    *alive_ = false;
    // A new flag object, not the old one set back to true: that would bring callbacks of the
    // earlier visit back to life with it.
    alive_ = std::make_shared<bool>(true);
    listeners_.clear();
    timers_.clear();
    drags_.clear();
    frame.reset();
    // Whatever came in, params and contentData end up as tables, so later reads and writes have
    // one to work on.
    params = e.params.isTable() ? e.params : Value(Table::make());
    contentData = params.get("data");
    if (!contentData.isTable()) contentData = Value(Table::make());
    failed_ = false;
    nothingToPlay_ = false;
    // The scene the app was at while this one is being made, and its params.
    const std::string from = engine::composer().currentName();
    const Value fromParams = engine::composer().currentParams();
    try {
        onCreate();
    } catch (const std::exception& ex) {
        // A game that cannot be built raises: the app goes back to where it was.
        failed_ = true;
        mlog(sceneName() + " could not be built: " + ex.what());
        stopAll();
        // A game played from another screen than a tile goes back to what it
        // showed (a word card's game to that card), else to the scene shown, with
        // its params. When that scene is itself a game going back to this one, or
        // fails in turn, the home: two failing games never bounce for ever.
        const std::string target = app::activityEnd::returnScene(contentData);
        const std::string back = target.empty() ? from : target;
        // Example: game A, opened from game B, fails; returnTarget becomes B and lastFailed
        // becomes A. If B now fails too, its own name equals returnTarget and the app goes home.
        // The last test catches a way back that leads to the scene that failed just before.
        const bool bounce = back.empty() || back == sceneName() || sceneName() == returnTarget() ||
                            back == lastFailed();
        // Written only after the test above, which needs the name of the previous failure.
        lastFailed() = sceneName();
        if (bounce) {
            mlog(sceneName() + ": the scene it came from cannot be shown again; the home");
            returnTarget().clear();
            engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN());
            return;
        }
        returnTarget() = back;
        if (!target.empty()) {
            app::activityEnd::openReturnScene(contentData);
            return;
        }
        // Without a return target, back is the scene the app was at, so it gets the params it was
        // showing.
        engine::GotoOptions o;
        o.params = fromParams;
        engine::composer().gotoScene(from, o);
    }
}

// Where the last failed game sent the app; empty when no such return is under way. Static, because
// each scene is an object of its own and they must all see the same name.
std::string& MiniGameScene::returnTarget() {
    static std::string s;
    return s;
}

std::string& MiniGameScene::lastFailed() {
    static std::string s;
    return s;
}

void MiniGameScene::show(const engine::SceneEvent& e) {
    // Only the "did" phase counts. A scene whose build failed must not start anything, nor clear
    // the two names that guard against bouncing.
    if (!e.isDid() || failed_) return;
    shown_ = true;
    // A game that builds and shows ends any return from a failed one.
    returnTarget().clear();
    lastFailed().clear();
    // Resumes our own world, or starts one when there is none (id 0). Any other id belongs to
    // another scene, whose world is left alone.
    if (physics_ && (engine::physics::worldId() == world_ || engine::physics::worldId() == 0)) {
        const bool fresh = engine::physics::worldId() == 0;
        if (fresh) mlog(sceneName() + ": its world was gone; a new one starts");
        engine::physics::start();
        // Ours again: whatever gravity was set while it was paused does not stay.
        engine::physics::setGravity(gravityX_, gravityY_);
        // A fresh world has a new id. Without noting it, ownsWorld() would be false and hide()
        // would leave the world running.
        world_ = engine::physics::worldId();
    }
    // Listeners added during onCreate() were only recorded; they reach the engine here.
    for (auto& l : listeners_) addLive(l);
    // nothingToPlay() called during the build only sets the flag. The game ends here, without its
    // tutorial or onShow().
    if (nothingToPlay_) {
        endWithNothingToPlay();
        return;
    }
    if (!tutorial.empty()) corelib::commonUI::tutorial(tutorial);
    onShow();
}

void MiniGameScene::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // The game's hook comes first, while its timers, listeners and world are still in place.
        onHide();
        shown_ = false;
        // The frame's countdown and clock are kept under the scene's name too.
        corelib::timerManager().cancelTimerOfScene(sceneName());
        cancelOwn();
        // Only detached: the records stay in listeners_, so that another show() could attach them
        // again.
        for (auto& l : listeners_) removeLive(l);
        // Gives up the touch focus of a drag in progress, but keeps its listener; destroy() is
        // what stops drags for good.
        for (auto& d : drags_) d->release();
        if (ownsWorld()) {
            if (atHide_ == WorldAtHide::stop)
                engine::physics::stop();
            else
                engine::physics::pause();
        }
        return;
    }
    // Every visit builds the game anew.
    engine::composer().removeScene(sceneName());
}

void MiniGameScene::destroy(const engine::SceneEvent&) {
    // The game's hook still finds its frame, sounds and world. The steps after it repeat part of
    // hide() to catch whatever was started since; listeners already detached are skipped.
    onDestroy();
    *alive_ = false;
    cancelOwn();
    corelib::timerManager().cancelTimerOfScene(sceneName());
    for (auto& l : listeners_) removeLive(l);
    listeners_.clear();
    for (auto& d : drags_) d->stop();
    drags_.clear();
    unloadSounds();
    if (layout_) corelib::uiMaker().sceneDone(sceneName());
    layout_ = false;
    // The next scene may have started a world of its own by now.
    if (ownsWorld()) engine::physics::stop();
    physics_ = false;
    world_ = 0;
    frame.reset();
}

// ---------------------------------------------------------------- layout

double MiniGameScene::useBoardLayout(double boardW, double boardH) {
    // These options are read when the frame is made, so call this before buildFrame(). The margins
    // must match the 250, 10, 200 and 10 subtracted below, or the board would not fit the play
    // area.
    contentData.set("character", false);
    contentData.set("timer", false);
    contentData.set("showscore", false);
    contentData.set("leftWidth", 250);
    contentData.set("rightWidth", 10);
    contentData.set("topHeight", 200);
    contentData.set("groundHeight", 10);
    // Without a usable board size there is nothing to divide by: the scale is 1 and the play
    // area's size is left unset.
    if (boardW <= 0 || boardH <= 0) return 1;
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    // The tighter direction decides, so the board keeps its proportions. Example: content of 1280
    // x 720 leaves 1020 x 510; a board of 400 x 300 gives min(2.55, 1.7) = 1.7, hence a play area
    // of 680 x 510.
    const double scale = std::min((W - 250 - 10) / boardW, (H - 200 - 10) / boardH);
    contentData.set("corner_radius", 0);
    contentData.set("rect_width", boardW * scale);
    contentData.set("rect_height", boardH * scale);
    return scale;
}

void MiniGameScene::useLayout(const std::string& configId) {
    Value layout = app::gameConfLoader().getMultiConf(configId);
    if (!layout.isTable()) return;
    // Merged before the base is built, because licence and path are read from contentData further
    // down. A layout without a "base" table still has its options merged.
    corelib::tableMerge(contentData, layout);
    Value desc = layout.get("base");
    if (!desc.isTable()) return;
    auto& maker = corelib::uiMaker();
    // The maker works under this scene's name until clearCurrentScene(). The same name goes to
    // sceneDone() in destroy(), which runs only when layout_ was set.
    maker.setCurrentScene(sceneName());
    Value local(Table::make());
    local.set("sceneName", sceneName());
    local.set("licence", contentData.get("licence"));
    local.set("contentpath", contentData.get("path"));
    if (auto base = maker.makeObject(desc, Value(), local); base && view) view->insert(base);
    maker.clearCurrentScene();
    layout_ = true;
}

std::shared_ptr<engine::Image> MiniGameScene::newSeriesPicture(engine::Group* parent,
                                                               const std::string& file, double w,
                                                               double h) const {
    const std::string licence = contentData.get("licence").asString();
    // Licence and file name become parts of a path, so both must pass safeComponent() first.
    // Callers must expect null, here and when the file is missing or does not load.
    if (licence.empty() || !app::safeComponent(licence) || !app::safeComponent(file)) {
        mlog(sceneName() + ": no series picture \"" + file + "\" without a usable licence");
        return nullptr;
    }
    const std::string path = app::contentPath() + "/interface/" + licence + "/all/" + file;
    // The licence's own folder decides where to look; without a usable one, the resources.
    const engine::BaseDir base = app::baseDirOf(contentData.get("licenceData").get("dir"))
                                     .value_or(engine::BaseDir::Resources);
    std::shared_ptr<engine::Image> img;
    if (engine::files::exists(path, base))
        img = engine::display::newImageRect(parent, path, base, w, h);
    if (!img) mlog(sceneName() + ": no series picture \"" + path + "\"");
    return img;
}

// ---------------------------------------------------------------- frame

MainGame& MiniGameScene::buildFrame(const std::string& mode) {
    // One frame per visit: a later call gives back the same frame and its mode is ignored. The
    // scene name passed along lets hide() cancel the frame's countdown and clock.
    if (!frame) frame = MainGame::create(view.get(), mode, contentData, sceneName());
    return *frame;
}

void MiniGameScene::won() {
    // A board with no pieces can meet its own winning test at once (0 left of 0); that must not
    // count as a win.
    if (nothingToPlay_) {
        mlog(sceneName() + ": no win for a game with nothing to play");
        return;
    }
    if (frame) frame->endGame("win");
}

void MiniGameScene::nothingToPlay(const std::string& why) {
    if (nothingToPlay_) return;
    // Set even before the scene is shown, in which case show() ends the game. Only the first call
    // has an effect.
    nothingToPlay_ = true;
    mlog(sceneName() + ": nothing to play (" + why + "): the game ends as back");
    if (shown_) endWithNothingToPlay();
}

void MiniGameScene::endWithNothingToPlay() {
    if (frame) {
        // A frame that already ended keeps its end type. A scene without a frame opens the end
        // screen directly.
        if (frame->endType.empty()) frame->endGame("back");
        return;
    }
    activityEnd::openEndScene(contentData, "back");
}

void MiniGameScene::lost() {
    if (frame) frame->endGame("lose");
}

// ---------------------------------------------------------------- items

std::string MiniGameScene::entryName() const {
    // Falls back to the scene's name when fullid is missing, empty or not a string, so the result
    // can serve as a name either way.
    const Value id = contentData.get("fullid");
    return id.isString() && !id.strRef().empty() ? id.strRef() : sceneName();
}

std::vector<Value> MiniGameScene::entryItems() const {
    std::vector<Value> out;
    auto t = contentData.get("items").asTable();
    if (!t) return out;
    // List items come first, then keyed ones. Values that are not tables are left out, so callers
    // can read fields without testing.
    for (const auto& v : t->items())
        if (v.isTable()) out.push_back(v);
    for (const auto& [k, v] : t->entries())
        if (v.isTable()) out.push_back(v);
    return out;
}

std::optional<engine::BaseDir> MiniGameScene::itemFileBase(const Value& item,
                                                           const std::string& path) {
    if (path.empty() || !safePath(path)) return std::nullopt;
    // The order is the priority: the item's own folder, the content's folder, then the resources.
    // The first one holding the file wins; when none does, the result is nullopt.
    std::vector<engine::BaseDir> bases;
    if (auto d = baseDirOf(item.get("dir"))) bases.push_back(*d);
    bases.push_back(contentDir());
    bases.push_back(engine::BaseDir::Resources);
    for (auto b : bases)
        if (engine::files::exists(path, b)) return b;
    return std::nullopt;
}

std::shared_ptr<engine::Image> MiniGameScene::newItemImage(engine::Group* parent, const Value& item,
                                                           double w, double h) {
    const std::string img = item.get("img").asString();
    auto base = itemFileBase(item, img);
    std::shared_ptr<engine::Image> pic;
    if (base) pic = engine::display::newImage(parent, img, *base);
    if (!pic) {
        mlog("no picture \"" + img + "\" for item " + item.get("id").asString());
        return nullptr;
    }
    // The natural size is read before it is overwritten. With h at 0 or below the proportions are
    // kept: a 200 x 100 picture at w = 80 becomes 80 * 100 / 200 = 40 high. A picture of zero
    // width becomes a square.
    const double ow = pic->width(), oh = pic->height();
    pic->setWidth(w);
    pic->setHeight(h > 0 ? h : (ow > 0 ? w * oh / ow : w));
    return pic;
}

// ---------------------------------------------------------------- sounds

void MiniGameScene::preloadItemSounds() {
    Value items = contentData.get("items");
    auto t = items.asTable();
    if (!t) return;
    // Item sounds are taken from the content's folder alone, without the search through several
    // folders that pictures get.
    auto take = [this](const Value& item) {
        Value a = item.get("audio");
        if (a.isString() && !a.strRef().empty()) preloadSound(a.strRef(), contentDir());
    };
    for (const auto& item : t->items()) take(item);
    for (const auto& [k, item] : t->entries()) take(item);
}

void MiniGameScene::preloadSound(const std::string& path, engine::BaseDir base) {
    corelib::audioManager().preloadSound(path, base);
    // Each path is noted once however often it is preloaded, so unloadSounds() unloads it once.
    if (std::find(sounds_.begin(), sounds_.end(), path) == sounds_.end()) sounds_.push_back(path);
}

void MiniGameScene::unloadSounds() {
    auto& am = corelib::audioManager();
    for (const auto& s : sounds_) am.unloadSound(s);
    sounds_.clear();
}

void MiniGameScene::play(const std::string& path, std::function<void()> onComplete) {
    Value o(Table::make());
    if (onComplete) {
        // A sound can end after the visit is over, so the callback is guarded before it goes into
        // the options table. Without a callback the table stays empty.
        auto fn = guarded(alive_, [onComplete] { onComplete(); });
        o.set("onComplete", Value([fn](const engine::Args&) -> Value {
                  fn();
                  return Value();
              }));
    }
    corelib::audioManager().play(path, o);
}

// ---------------------------------------------------------------- physics

void MiniGameScene::usePhysics(double gx, double gy, WorldAtHide atHide) {
    // A world left by another scene would bring its bodies and its gravity along.
    if (engine::physics::isStarted() && !ownsWorld()) engine::physics::stop();
    // Mode and gravity are remembered because hide() needs the one, to stop or pause the world,
    // and show() sets the other again.
    physics_ = true;
    atHide_ = atHide;
    gravityX_ = gx;
    gravityY_ = gy;
    engine::physics::start();
    // Always set: the engine's gravity outlives a scene that set it without a world.
    engine::physics::setGravity(gx, gy);
    world_ = engine::physics::worldId();
}

// Comparing ids keeps this scene from pausing or stopping a world that another scene has started
// since; id 0 means there is no world.
bool MiniGameScene::ownsWorld() const {
    return physics_ && world_ != 0 && engine::physics::worldId() == world_;
}

// ---------------------------------------------------------------- time

std::string MiniGameScene::tweenTag() const { return "scene:" + sceneName(); }

engine::TimerHandle MiniGameScene::after(double ms, std::function<void()> fn) {
    auto t = engine::performWithDelay(ms, guarded(alive_, [fn] {
                                          if (fn) fn();
                                      }));
    // Kept in two places: the registry cancels by scene name, while timers_ lets cancelOwn()
    // cancel this scene's timers directly.
    corelib::timerManager().addTimer(sceneName(), t);
    // Drops finished timers before adding the new one, so a game that calls this over and over
    // does not grow the list for the whole visit.
    std::erase_if(timers_, [](const engine::TimerHandle& h) {
        return h->state() == engine::TimerState::Cancelled ||
               h->state() == engine::TimerState::Expired;
    });
    timers_.push_back(t);
    return t;
}

engine::TimerHandle MiniGameScene::every(double ms, std::function<void(int)> fn, int iterations) {
    // The callback gets the event's count rather than the event itself.
    auto g = guarded(alive_, [fn](const engine::TimerEvent& e) {
        if (fn) fn(e.count);
    });
    // The wrapper from guarded() is generic and shows no signature of its own; naming the type
    // settles that the timer passes its event.
    auto t =
        engine::performWithDelay(ms, std::function<void(const engine::TimerEvent&)>(g), iterations);
    corelib::timerManager().addTimer(sceneName(), t);
    timers_.push_back(t);
    return t;
}

namespace {
// Wraps the handlers that are set and leaves empty ones empty. The old function is copied into the
// wrapper before the assignment, so the wrapper does not end up calling itself.
void guardTween(engine::TweenParams& p, const std::weak_ptr<bool>& alive) {
    for (auto* f : {&p.onStart, &p.onComplete, &p.onRepeat, &p.onCancel})
        if (*f) *f = guarded(alive, *f);
}
}  // namespace

engine::TweenHandle MiniGameScene::tween(const engine::DisplayObjectRef& obj,
                                         engine::TweenParams p) {
    // Replaces any tag the caller gave, because cancelOwn() finds the scene's tweens by this one.
    p.tag = tweenTag();
    guardTween(p, alive_);
    return engine::tweenTo(obj, std::move(p));
}

engine::TweenHandle MiniGameScene::tweenFrom(const engine::DisplayObjectRef& obj,
                                             engine::TweenParams p) {
    p.tag = tweenTag();
    guardTween(p, alive_);
    return engine::tweenFrom(obj, std::move(p));
}

// hide() calls this with the flag still true, so the guard does not hold back a tween's onCancel
// there; in destroy() the flag is already false.
void MiniGameScene::cancelOwn() {
    for (auto& t : timers_)
        if (t) t->cancel();
    timers_.clear();
    engine::runtime().tweens().cancelTag(tweenTag());
}

void MiniGameScene::stopAll() { cancelOwn(); }

// ---------------------------------------------------------------- listeners

void MiniGameScene::addLive(Listener& l) {
    // Attaching twice would leave the first engine id forgotten and its listener impossible to
    // remove.
    if (l.live) return;
    auto& rt = engine::runtime();
    switch (l.kind) {
        case Listener::Kind::Frame:
            l.id = rt.addEnterFrameListener(guarded(alive_, l.frame));
            break;
        // Guarded by hand because the engine wants an answer: after the visit it is false, so the
        // touch counts as not handled. Taps below work the same way.
        case Listener::Kind::Touch: {
            std::weak_ptr<bool> alive = alive_;
            auto fn = l.touch;
            l.id = rt.input().addRuntimeTouchListener([alive, fn](const engine::TouchEvent& e) {
                auto a = alive.lock();
                return a && *a && fn(e);
            });
            break;
        }
        // The physics id is widened to share the one id field with the other kinds; removeLive()
        // narrows it again.
        case Listener::Kind::Collision:
            l.id =
                std::uint64_t(engine::physics::addCollisionListener(guarded(alive_, l.collision)));
            break;
        case Listener::Kind::Tap: {
            std::weak_ptr<bool> alive = alive_;
            auto fn = l.tap;
            l.id = rt.input().addRuntimeTapListener([alive, fn](const engine::TapEvent& e) {
                auto a = alive.lock();
                return a && *a && fn(e);
            });
            break;
        }
    }
    l.live = true;
}

void MiniGameScene::removeLive(Listener& l) {
    if (!l.live) return;
    // Each id is valid only with the part of the engine that gave it, so the kind decides where it
    // is handed back. Touch and tap both come from the input.
    switch (l.kind) {
        case Listener::Kind::Frame:
            engine::runtime().removeListener(l.id);
            break;
        case Listener::Kind::Touch:
        case Listener::Kind::Tap:
            engine::runtime().input().removeListener(l.id);
            break;
        case Listener::Kind::Collision:
            engine::physics::removeListener(int(l.id));
            break;
    }
    l.live = false;
}

// The key is our own, not the engine's id: that id changes whenever the listener is attached
// again, while the key stays valid. Before the scene is shown the listener is only recorded.
MiniGameScene::ListenerKey MiniGameScene::addListener(Listener l) {
    l.key = nextKey_++;
    listeners_.push_back(std::move(l));
    if (shown_) addLive(listeners_.back());
    return listeners_.back().key;
}

MiniGameScene::ListenerKey MiniGameScene::onEnterFrame(
    std::function<void(const engine::FrameEvent&)> fn) {
    return addListener(Listener{Listener::Kind::Frame, std::move(fn), nullptr, nullptr});
}

MiniGameScene::ListenerKey MiniGameScene::onTouch(
    std::function<bool(const engine::TouchEvent&)> fn) {
    return addListener(Listener{Listener::Kind::Touch, nullptr, std::move(fn), nullptr});
}

MiniGameScene::ListenerKey MiniGameScene::onTap(std::function<bool(const engine::TapEvent&)> fn) {
    // The tap handler is not among the members filled in by position here, so it is set by name.
    Listener l{Listener::Kind::Tap, nullptr, nullptr, nullptr};
    l.tap = std::move(fn);
    return addListener(std::move(l));
}

MiniGameScene::ListenerKey MiniGameScene::onCollision(
    std::function<void(const engine::physics::CollisionEvent&)> fn) {
    return addListener(Listener{Listener::Kind::Collision, nullptr, nullptr, std::move(fn)});
}

void MiniGameScene::stopListening(ListenerKey key) {
    // The engine's dispatch runs from a copy of its list, so this is safe from
    // inside the listener itself.
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
        if (it->key == key) {
            // Detached before it is erased, since the engine's id lives in the record. The loop
            // must end here, as the iterator is no longer valid; an unknown key changes nothing.
            removeLive(*it);
            listeners_.erase(it);
            return;
        }
}

// ---------------------------------------------------------------- dragging

void MiniGameScene::Drag::release() {
    // A negative touch_ means that no finger is dragging, so repeated calls do nothing.
    if (touch_ < 0) return;
    auto& in = engine::runtime().input();
    // The focus is given up only if this object still holds it; by now another one may have taken
    // over the finger.
    if (auto o = obj_.lock(); o && in.focusOf(touch_) == o.get()) in.setFocus(nullptr, touch_);
    touch_ = -1;
}

void MiniGameScene::Drag::stop() {
    release();
    // The flag also turns away an event that is already being delivered while the listener is
    // removed.
    stopped_ = true;
    // No longer listening either: what it was on is no control any more.
    if (listener_) engine::runtime().input().removeListener(listener_);
    listener_ = 0;
}

std::shared_ptr<MiniGameScene::Drag> MiniGameScene::drag(const engine::DisplayObjectRef& obj,
                                                         DragHandlers handlers) {
    auto d = std::make_shared<Drag>();
    d->obj_ = obj;
    d->handlers_ = std::move(handlers);
    drags_.push_back(d);
    // Without an object the caller still gets a Drag, merely one that never hears a touch, so it
    // can be used without a null test.
    if (!obj) return d;
    std::weak_ptr<bool> alive = alive_;
    // Held weakly, so the listener on the object does not keep the Drag alive; drags_ and the
    // caller own it.
    std::weak_ptr<Drag> weak = d;
    d->listener_ = engine::onTouch(obj, [this, alive, weak](const engine::TouchEvent& e) {
        auto a = alive.lock();
        auto d = weak.lock();
        // Comes before any use of this, which may no longer exist once the flag is gone or false.
        if (!a || !*a || !d || d->stopped_) return false;
        using engine::TouchPhase;
        if (e.phase == TouchPhase::Began) {
            // One finger at a time: while touch 1 drags, the start of touch 2 is refused here and
            // its later events fail the id test below.
            if (!shown_ || d->isDragging()) return false;
            auto o = d->obj_.lock();
            if (!o) return false;
            if (d->handlers_.accept && !d->handlers_.accept(e)) return false;
            // Focus and touch id are set before the began handler runs, so the handler can already
            // call release() or stop().
            engine::setFocus(o, e.id);
            d->touch_ = e.id;
            if (d->handlers_.began) d->handlers_.began(e);
            return true;
        }
        if (e.id != d->touch_) return false;
        if (e.phase == TouchPhase::Moved) {
            if (d->handlers_.moved) d->handlers_.moved(e);
            return true;
        }
        // Any phase other than Began and Moved ends the drag. It is released before the handler
        // runs, so the handler finds the drag over and the focus free.
        d->release();
        if (d->handlers_.ended) d->handlers_.ended(e);
        return true;
    });
    return d;
}

// ---------------------------------------------------------------- bursts

void MiniGameScene::playBurst(const std::shared_ptr<engine::Sprite>& sprite,
                              std::function<void()> onEnd) {
    std::weak_ptr<bool> alive = alive_;
    auto finish = [this, alive, onEnd] {
        auto a = alive.lock();
        // Stricter than guard(): onEnd is also dropped while the scene is not shown, so a burst
        // that ends after hide() does not move the game on.
        if (a && *a && shown_ && onEnd) onEnd();
    };
    // A missing sprite counts as a burst already over, so a game waiting for onEnd does not get
    // stuck.
    if (!sprite) {
        finish();
        return;
    }
    // Weak, because the sprite holds this listener: a strong reference would make the two keep
    // each other alive.
    std::weak_ptr<engine::Sprite> weak = sprite;
    sprite->setSpriteListener([weak, finish](const engine::SpriteEvent& e) {
        if (e.phase != "ended") return;
        if (auto s = weak.lock()) {
            s->setSpriteListener(nullptr);
            s->removeSelf();
        }
        finish();
    });
    sprite->play();
}

// For callbacks that a game hands to something other than the helpers above. An empty fn gives a
// function that can be called and does nothing.
std::function<void()> MiniGameScene::guard(std::function<void()> fn) const {
    return guarded(alive_, [fn] {
        if (fn) fn();
    });
}

}  // namespace app
