/*
 * Runs a planet that turns under the finger or by itself, with the words' pictures standing around
 * it. create builds the layers and drawScene fills them; show attaches the touch and frame
 * listeners, and hide takes them off. Both listeners ask PlanetSpin for a number of degrees, which
 * turn adds to earthGroup, carrying the moon and words along. Tapping a word freezes the spin,
 * lays a mask over the screen and plays a sound, whose end opens the pop-up. Callbacks that may
 * outlive a visit go through guard, which drops them once cleanScene has released alive_.
 */
#include "scenes/licences/earth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/core/Preferences.h"
#include "app/core/WordManager.h"
#include "app/core/tools.h"
#include "app/game/contentNumbers.h"
#include "app/game/starUiEffect.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/sideBar.h"
#include "engine/easing.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/outline.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "engine/tween.h"
#include "engine/videoview.h"
#include "scenes/licences/homeModel.h"
#include "scenes/licences/wordScreens.h"

namespace scenes::words {

using engine::BaseDir;
using engine::Table;
using engine::TouchPhase;
namespace display = engine::display;

namespace {

const engine::Logger llog("EARTH");
constexpr const char* kPlanetBack = "Assets/home/home_1.png";
constexpr const char* kPlanetFront = "Assets/home/home_2.png";
constexpr double kPlanetScale = 1.3;

double rad(double deg) { return deg * std::numbers::pi / 180.0; }

// Wraps a plain function as a Value that can be put in an options table; arguments are ignored and
// the result is nil.
Value fn(std::function<void()> f) {
    return Value([f](const engine::Args&) -> Value {
        f();
        return Value();
    });
}

bool soundOn() { return app::preferences().byName("soundEnabled").truthy(); }

}  // namespace

// ---------------------------------------------------------------- the turn

void PlanetSpin::began(double x) {
    // A touch alone does not stop the planet: automatic turning and inertia go on until moved is
    // called.
    touching = true;
    startX = x;
    distance = 0;
}

double PlanetSpin::moved(double x) {
    autoRotate = false;
    // Measured from where the touch began, not from the previous event, so the turn returned grows
    // with the drag. From 100 to 150 it is 50 / 5 = 10 times touchRotSpeedFactor.
    distance = x - startX;
    // Back at the starting point there is no turn, and any inertia still running is left alone.
    if (distance == 0) return 0;
    inertiaStep = false;
    speed = 0;
    autoStep = false;
    direction = distance > 0 ? Direction::RIGHT : Direction::LEFT;
    return distance / 5 * touchRotSpeedFactor;
}

void PlanetSpin::ended() {
    touching = false;
    // The last distance decides how the planet goes on: a drag becomes inertia at the speed of its
    // last move, while a tap, or a drag back to its start, returns to automatic turning.
    if (distance != 0) {
        speed = distance / 5 * touchRotSpeedFactor;
        inertiaStep = true;
    } else {
        addAutoRotate();
    }
    distance = 0;
}

double PlanetSpin::frame() {
    // Inertia takes precedence over automatic turning. A throw to the right slows down to
    // earthBaseRotSpeed, where the automatic turn takes over.
    if (inertiaStep) {
        if (direction == Direction::RIGHT) {
            speed -= decrementSpeed;
            const double turn = speed;
            if (speed <= earthBaseRotSpeed) {
                inertiaStep = false;
                addAutoRotate();
            }
            return turn;
        }
        // To the left the speed is negative and climbs to zero: with a decrement of 1, a speed of
        // -3 gives turns of -2, -1 and 0, and then the automatic turn begins.
        speed += decrementSpeed;
        const double turn = speed;
        if (speed >= 0) {
            inertiaStep = false;
            addAutoRotate();
        }
        return turn;
    }
    // Both flags are needed: moved clears autoRotate even when the finger has not shifted, which
    // holds the automatic turn.
    return autoStep && autoRotate ? earthBaseRotSpeed : 0;
}

void PlanetSpin::freeze() {
    autoRotate = false;
    speed = 0;
    autoStep = false;
    inertiaStep = false;
}

void PlanetSpin::unfreeze() {
    // inertiaStep is not restored, so a throw cut short by freeze does not resume; the planet goes
    // straight to its automatic turn.
    autoRotate = true;
    speed = 0;
    autoStep = true;
}

void PlanetSpin::addAutoRotate() {
    autoRotate = true;
    autoStep = true;
}

// ---------------------------------------------------------------- lifecycle

std::function<void()> Earth::guard(std::function<void()> f) const {
    // The weak pointer tells whether the visit that made the callback is still on. cleanScene
    // resets alive_ and create replaces it, so a late callback from an earlier visit does nothing,
    // even if the same object is in use again.
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)] {
        if (!alive.expired()) f();
    };
}

void Earth::create(const engine::SceneEvent& e) {
    // A recycled screen is created again on the same object: start afresh.
    alive_ = std::make_shared<bool>(true);
    spin = PlanetSpin{};
    skyState = Sky::DAY;
    moonLocked = false;
    music.clear();
    tutorialVoice.clear();
    itemTable.clear();
    clouds.clear();
    planets.clear();
    elements.clear();
    timers_.clear();
    popup.reset();
    videoView.reset();
    videoLayer.reset();
    videoTouchable_ = false;
    moonCopy_ = skyCopy_ = nullptr;
    ovniTween_.reset();
    ovniTimer_.reset();
    moonTimer_.reset();

    // Holds the first of the items passed in, if there is one; drawActivities then reopens the
    // pop-up of the word whose name equals its id.
    returning = Value();
    Value items = e.params["data"]["items"];
    if (items.isTable() && items.size() > 0 && items.at(1).isTable()) returning = items.at(1);

    auto tex = engine::textures::load(kPlanetBack, BaseDir::Resources);
    // W is the unscaled width of the planet's picture, and polarToCartesian uses half of it as its
    // unit of distance. 800 stands in when the picture can't be loaded.
    W = tex ? tex->width() : 800;
    if (!tex) llog("missing planet picture " + std::string(kPlanetBack));

    Group* v = view.get();
    const double cx = display::contentWidth() / 2.0, cy = display::contentHeight();
    // Registering the layer in elements is what gets it removed by cleanScene.
    auto layer = [this](Group* parent, const std::string& key) {
        auto g = display::newGroup(parent);
        g->name = "earth." + key;
        elements[key] = g;
        return g;
    };
    // Layers made later are drawn over earlier ones, so this order is the depth order. Inside
    // earthGroup the word layers alternate with the planet's two pictures, putting words behind
    // the planet, between its pictures or in front.
    backgroundGroup = layer(v, "backgroundGroup");
    cloudGroup = layer(v, "cloudGroup");
    farCloudLayerGroup = layer(cloudGroup.get(), "farCloudLayerGroup");
    midCloudLayerGroup = layer(cloudGroup.get(), "midCloudLayerGroup");
    frontCloudLayerGroup = layer(cloudGroup.get(), "frontCloudLayerGroup");
    planetGroup = layer(v, "planetGroup");
    ovniGroup = layer(v, "ovniGroup");
    earthGroup = layer(v, "earthGroup");
    moonGroup = layer(earthGroup.get(), "moonGroup");
    activityObjectsGroupBack = layer(earthGroup.get(), "activityObjectsGroupBack");
    earthBackGroup = layer(earthGroup.get(), "earthBackGroup");
    activityObjectsGroupMid = layer(earthGroup.get(), "activityObjectsGroupMid");
    earthFrontGroup = layer(earthGroup.get(), "earthFrontGroup");
    activityObjectsGroupFront = layer(earthGroup.get(), "activityObjectsGroupFront");
    interactionMaskGroup = layer(v, "interactionMaskGroup");
    // The origin goes to the middle of the screen's bottom edge, so the planet's centre lies there
    // and its upper half shows.
    for (auto* g : {cloudGroup.get(), planetGroup.get(), earthGroup.get()}) {
        g->x = cx;
        g->y = cy;
    }
    drawScene();
}

void Earth::drawScene() {
    drawBg();
    // Must come before drawActivities: offPlanet copies the disc_ pointer made here into the hit
    // areas of the words.
    drawPlanet();
    drawLogo();  // over every layer all the same: they all exist by now
    drawMoon();
    drawClouds();
    drawActivities();
    createOvni();
    drawSideBar();
}

void Earth::show(const engine::SceneEvent& e) {
    if (e.isWill()) {
        if (sideBar) sideBar->isVisible = true;
        auto& rt = engine::runtime();
        // A handle of 0 means not attached, so a second show without a hide between does not add
        // the listener twice.
        if (!touchListener_)
            touchListener_ = rt.input().addRuntimeTouchListener(
                [this](const engine::TouchEvent& t) { return rotatePlanet(t); });
        if (!frameListener_)
            frameListener_ =
                rt.addEnterFrameListener([this](const engine::FrameEvent&) { frameListener(); });
        spin.autoStep = true;
        if (soundOn()) playHomeMusic(skyState);
        return;
    }
    if (e.isDid()) scenes::home::hooks().tryRegisterPush();
}

void Earth::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // The bar lives above every scene: it leaves with the screen.
        if (sideBar) sideBar->isVisible = false;
        return;
    }
    // The listeners stay until the screen is fully gone, so the planet keeps turning during the
    // transition.
    if (!e.isDid()) return;
    auto& rt = engine::runtime();
    if (touchListener_) rt.input().removeListener(touchListener_);
    if (frameListener_) rt.removeListener(frameListener_);
    touchListener_ = frameListener_ = 0;
    // With the listener gone the end of a touch in progress won't be heard, so the touch is
    // dropped here.
    spin.touching = false;
}

void Earth::destroy(const engine::SceneEvent&) { cleanScene(); }

void Earth::cleanScene() {
    auto& rt = engine::runtime();
    // Repeated from hide, for a screen destroyed without having been hidden; the zeroed handles
    // make the second pass harmless.
    if (touchListener_) rt.input().removeListener(touchListener_);
    if (frameListener_) rt.removeListener(frameListener_);
    touchListener_ = frameListener_ = 0;
    for (auto* t : {&ovniTimer_, &moonTimer_})
        if (*t) (*t)->cancel();
    for (auto& t : timers_)
        if (t) t->cancel();
    timers_.clear();
    if (ovniTween_) ovniTween_->cancel();
    if (videoView) videoView->pause();
    if (videoLayer) videoLayer->removeSelf();
    if (sideBar) sideBar->removeSelf();
    for (auto& [key, obj] : elements) {
        if (!obj) continue;
        llog("remove " + key);
        // The tweens go before their object does, so none is left running on a removed group.
        rt.tweens().cancel(obj.get());
        obj->removeSelf();
    }
    elements.clear();
    if (!music.empty()) corelib::audioManager().fadeoutAndKill(music, 200);
    if (!tutorialVoice.empty()) corelib::audioManager().fadeoutAndKill(tutorialVoice, 200);
    // From here on guarded callbacks do nothing, so those still pending can't reach the members
    // emptied below.
    alive_.reset();
    popup.reset();
    itemTable.clear();
    clouds.clear();
    planets.clear();
    videoView.reset();
    videoLayer.reset();
    sideBar.reset();
    logo = sky = moon = ovni = interactionMask = nullptr;
    moonCopy_ = skyCopy_ = nullptr;
}

// ---------------------------------------------------------------- the planet

engine::Point Earth::polarToCartesian(double objectHeight, double angle, double radius) const {
    // Half the object's height is added so that a centred picture stands with its foot at the
    // given radius. With W = 800, radius 1, height 100 and angle -90, d is 450 and the point is
    // (0, -450), straight above the planet's centre.
    const double d = radius * W / 2 + objectHeight / 2;
    return {d * std::cos(rad(angle)), d * std::sin(rad(angle))};
}

// The outlines of the planet's pictures, traced from their files (whose pixels
// are content units) on worker threads: decoding and tracing both on the frame
// that opens the screen took longer than a frame.
struct Earth::PlanetDisc {
    // outlines and middles are parallel lists: entry i of both must belong to the same picture.
    std::vector<std::shared_future<std::vector<engine::Point>>> outlines;
    std::vector<engine::Point> middles;  // of each picture, in its pixels
    double radius = -1;

    // Gives the distance from the middle to the farthest outline point, at the drawn scale: a
    // point 400 pixels out counts as 520. The first call waits for the worker threads if they are
    // not done; later calls return the stored value. With no outlines the radius is 0.
    double get() {
        if (radius >= 0) return radius;
        radius = 0;
        for (size_t i = 0; i < outlines.size(); ++i)
            for (const engine::Point& q : outlines[i].get())
                radius = std::max(
                    radius, kPlanetScale * std::hypot(q.x - middles[i].x, q.y - middles[i].y));
        outlines.clear();
        return radius;
    }
};

double Earth::planetRadius() const { return disc_ ? disc_->get() : 0; }

void Earth::drawPlanet() {
    disc_ = std::make_shared<PlanetDisc>();
    std::vector<std::string> traced;
    for (auto [group, path] : {std::pair{earthBackGroup.get(), kPlanetBack},
                               std::pair{earthFrontGroup.get(), kPlanetFront}}) {
        auto img = resourcePicture(group, path, 0, 0, llog);
        if (!img) continue;
        img->xScale = img->yScale = kPlanetScale;
        // Anything that is not an Image is left out of both lists, which keeps the middles in step
        // with the files handed to traceFiles.
        if (!dynamic_cast<engine::Image*>(img.get())) continue;
        traced.push_back(path);
        disc_->middles.push_back({img->width() / 2, img->height() / 2});
    }
    disc_->outlines = engine::outline::traceFiles(traced, BaseDir::Resources);
}

// Makes a hit test that accepts points outside the planet's disc, so a tap on the planet does not
// reach a word hidden behind it. The disc is shared and asked at test time, so building the screen
// does not wait for the outlines. The weak pointer keeps the closure from holding the group alive.
std::function<bool(double, double)> Earth::offPlanet() const {
    std::weak_ptr<Group> planet = earthGroup;
    return [planet, disc = disc_](double x, double y) {
        auto g = planet.lock();
        if (!g) return true;
        const engine::Point c = g->localToContent(0, 0);
        return std::hypot(x - c.x, y - c.y) > (disc ? disc->get() : 0);
    };
}

void Earth::drawActivities() {
    Value words = app::wordManager().getWords();
    for (size_t i = 1; i <= words.size(); ++i) {
        Value word = words.at(i);
        Value size = word["size"], position = word["position"];
        if (!size.isTable() || !position.isTable()) continue;
        namespace cn = app::contentNumbers;
        const std::string where = "the word " + word["name"].asString();
        const double w = cn::sizeOr(size, "width", 0, where),
                     h = cn::sizeOr(size, "height", 0, where);
        // Back (0), middle (1) or front (2); the middle one when refused.
        const int layer = cn::countOr(position, "layer", 0, 2, 1, where);
        Group* parent = layer == 0   ? activityObjectsGroupBack.get()
                        : layer == 2 ? activityObjectsGroupFront.get()
                                     : activityObjectsGroupMid.get();
        Item item;
        item.group = display::newGroup(parent);
        item.picture =
            resourcePicture(item.group.get(), word["dir"].asString() + "front.png", w, h, llog);
        // A word without a picture or a positive size is dropped together with its empty group,
        // and never enters itemTable.
        if (!item.picture || !(w > 0 && h > 0)) {
            item.group->removeSelf();
            continue;
        }
        item.group->name = "earth.word." + word["name"].asString();
        // Words in the front layer are drawn over the planet, so they stay tappable there.
        if (parent != activityObjectsGroupFront.get()) item.picture->hitArea = offPlanet();
        item.word = word;
        const double angle = cn::angleOr(position, "angle", 0, where);
        auto p = polarToCartesian(h, angle, cn::coordinateOr(position, "radius", 0, where));
        item.group->x = p.x;
        item.group->y = p.y;
        // Turns the foot towards the planet's centre: at angle -90, the top, the sum is 0 and the
        // picture is upright; at angle 0, the right side, it is turned by 90.
        item.group->rotation = 90 + angle + cn::angleOr(position, "rotation", 0, where);
        item.picture->xScale = item.picture->yScale = cn::scaleOr(position, "scale", 1, where);
        item.picture->anchorX = cn::shareOr(position, "anchorX", item.picture->anchorX, where);
        item.picture->anchorY = cn::shareOr(position, "anchorY", item.picture->anchorY, where);
        Value animation = word["animation"];
        if (animation.isTable()) {
            // The first step moves the picture and the second its group, so both can run at once
            // without two tweens working on one object.
            if (animation.at(1).isTable()) startItemAnimation(item.picture, animation.at(1), true);
            if (animation.at(2).isTable()) startItemAnimation(item.group, animation.at(2), true);
        }
        itemTable.push_back(item);
        // The tap keeps an index because later push_backs may move the items in memory, which
        // would break a pointer or reference.
        const size_t index = itemTable.size() - 1;
        engine::onTap(item.picture, [this, index](const engine::TapEvent&) {
            if (index < itemTable.size()) onWordTap(itemTable[index]);
            return true;
        });
    }
    if (returning.isNil()) return;
    const std::string id = returning["id"].asString();
    for (const auto& item : itemTable) {
        if (item.word["name"].asString() != id || id.empty()) continue;
        createInteractionMask();
        freezeEarthRotation();
        showPopUp(item, true);
        return;
    }
    llog("no word " + id + " on the planet");
}

namespace {
// How far an animation step moves a key, through the reader of its kind.
double stepAmount(const Value& step, const char* key) {
    namespace cn = app::contentNumbers;
    const std::string where = "a word's animation step";
    const std::string_view k = key;
    if (k == "rotation") return cn::angleOr(step, key, 0, where);
    if (k == "xScale" || k == "yScale") return cn::shareOr(step, key, 0, where);
    return cn::coordinateOr(step, key, 0, where);
}
}  // namespace

// Plays the step forward, then backItemAnimation undoes it and calls this again, in an endless
// swing. Although named delay, the value is the duration of one swing.
void Earth::startItemAnimation(DisplayObjectRef target, Value step, bool first) {
    const double delay =
        app::contentNumbers::durationOr(step, "delay", 0, "a word's animation step");
    if (!(delay > 0)) {
        llog("animation step without a delay left still");
        return;
    }
    engine::TweenParams p;
    for (const char* key : {"x", "y", "xScale", "yScale", "rotation"}) {
        double amount = stepAmount(step, key);
        // Half the first rotation centres the swing on the resting angle: for 10 degrees it goes
        // to 5, back by 10 to -5, then forward by 10 to 5 again.
        if (first && std::string_view(key) == "rotation") amount /= 2;
        if (amount != 0) p.props.push_back(engine::by(key, amount));
    }
    if (p.props.empty()) return;
    p.time = delay;
    if (auto ease = engine::easing::byName(step["easing"].asString())) p.easing = ease;
    // A weak pointer lets the target be freed while the tween's callback exists; the chain ends
    // when the target is gone.
    std::weak_ptr<engine::DisplayObject> weak = target;
    p.onComplete = guard([this, weak, step] {
        if (auto t = weak.lock()) backItemAnimation(t, step);
    });
    engine::tweenTo(target, p);
}

// Needs no checks of its own on delay or empty props, because startItemAnimation goes no further
// without a positive delay and something to move.
void Earth::backItemAnimation(DisplayObjectRef target, Value step) {
    engine::TweenParams p;
    for (const char* key : {"x", "y", "xScale", "yScale", "rotation"}) {
        const double amount = stepAmount(step, key);
        if (amount != 0) p.props.push_back(engine::by(key, -amount));
    }
    p.time = app::contentNumbers::durationOr(step, "delay", 0, "a word's animation step");
    if (auto ease = engine::easing::byName(step["easing"].asString())) p.easing = ease;
    std::weak_ptr<engine::DisplayObject> weak = target;
    p.onComplete = guard([this, weak, step] {
        if (auto t = weak.lock()) startItemAnimation(t, step, false);
    });
    engine::tweenTo(target, p);
}

void Earth::onWordTap(const Item& item) {
    auto& audio = corelib::audioManager();
    auto group = item.group;
    // The amount is added to the current scale, and continuousLoop brings it back: a group at
    // scale 1 swells by 1.2 and returns, three times.
    const double s = group->xScale + 0.2;
    engine::TweenParams p;
    p.props = {engine::by("xScale", s), engine::by("yScale", s)};
    p.time = 1000;
    p.iterations = 3;
    p.easing = engine::easing::continuousLoop;
    engine::tweenTo(group, p);
    if (auto star = app::starUiEffect::create(0, 0, 0.5, false)) group->insert(star);

    const std::string touch = item.word["dir"].asString() + language() + "/fx_onTouch.mp3";
    audio.preloadSound(touch);
    // Copied because the callback runs after this call, when the reference into itemTable may no
    // longer hold.
    Item tapped = item;
    Value opts(Table::make());
    opts.set("onComplete", fn(guard([this, tapped, touch] {
                 corelib::audioManager().unloadSound(touch);
                 showPopUp(tapped, false);
             })));
    const std::string charTouch = "Assets/audio/common/character_touch.wav";
    // The mask and the freeze cover the time until the sound ends and the pop-up opens.
    createInteractionMask();
    freezeEarthRotation();
    audio.play(touch, opts);
    audio.preloadSound(charTouch);
    audio.play(charTouch);
}

// Calling it again while a mask exists changes nothing. The rectangle reaches 250 beyond the
// screen on each side, and its listeners do no more than answer true.
void Earth::createInteractionMask() {
    if (interactionMask) return;
    const double w = display::contentWidth(), h = display::contentHeight();
    auto mask = display::newRect(interactionMaskGroup.get(), w / 2, h / 2, w + 500, h + 500);
    mask->setFillColor({0, 0, 0, 1});
    mask->alpha = 0.01;
    mask->name = "earth.mask";
    engine::onTouch(mask, [](const engine::TouchEvent&) { return true; });
    engine::onTap(mask, [](const engine::TapEvent&) { return true; });
    interactionMask = mask;
}

// ---------------------------------------------------------------- rotation

bool Earth::rotatePlanet(const engine::TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::Began:
            spin.began(e.x);
            return true;
        case TouchPhase::Moved:
            // Moves and ends count when this screen saw the touch begin; hide clears the flag too.
            if (!spin.touching) return false;
            turn(spin.moved(e.x));
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!spin.touching) return false;
            spin.ended();
            return true;
    }
    return false;
}

void Earth::frameListener() { turn(spin.frame()); }

void Earth::turn(double degrees) {
    if (degrees != 0 && earthGroup) earthGroup->rotation += degrees;
}

void Earth::freezeEarthRotation() { spin.freeze(); }

void Earth::deFreezeRotation() { spin.unfreeze(); }

// ---------------------------------------------------------------- logo, bar

void Earth::drawLogo() {
    logo = corelib::commonUI::getConfLogo();
    if (!logo) return;
    view->insert(logo);
    auto b = logo->contentBounds();
    const double w = b.xMax - b.xMin, h = b.yMax - b.yMin;
    // Shifts by the gap between the wanted and the present centre, so the logo's anchor doesn't
    // matter. On a width of 1024, bounds from 0 to 200 move by 814 and end at 1014, 10 from the
    // edge.
    logo->x += display::contentWidth() - w / 2 - 10 - (b.xMin + b.xMax) / 2;
    logo->y += h / 2 + 10 - (b.yMin + b.yMax) / 2;
    logo->name = "earth.logo";
    elements["logo"] = logo;
}

void Earth::fadeTutorialVoice() {
    if (tutorialVoice.empty()) return;
    corelib::audioManager().fadeoutAndKill(tutorialVoice, 1000);
    // Emptying the name keeps cleanScene from fading the same voice again.
    tutorialVoice.clear();
}

void Earth::drawSideBar() {
    Value conf = app::gameConfLoader().getConf("sideBar");
    // Without a configuration sideBar stays null, which is why show, hide and cleanScene test it.
    if (!conf.isTable() || conf.asTable()->empty()) return;
    Value cbs(Table::make());
    // The barrier screen opens first and receives the parents' screen as its target.
    cbs.set("parents", fn(guard([this] {
                fadeTutorialVoice();
                Value scenesConf = app::gameConf()["scenes"];
                Value params(Table::make());
                params.set("target", scenesConf["parentshome"]);
                go(scenesConf["barrier"].asString(), 500, params);
            })));
    cbs.set("language", fn(guard([this] {
                fadeTutorialVoice();
                Value params(Table::make());
                // The language screen removes this one: the return holds nothing of it.
                params.set("callback", fn(&Earth::comeBack));
                go("scenes.selectLangScene", 500, params);
            })));
    // The new setting is saved before the music changes. Switching on picks the music for the
    // present sky; switching off fades it over a second.
    cbs.set("sound", fn(guard([this] {
                auto& prefs = app::preferences();
                const bool on = !soundOn();
                prefs.set("soundEnabled", on);
                prefs.save();
                if (on)
                    playHomeMusic(skyState);
                else if (!music.empty())
                    corelib::audioManager().fadeoutAndKill(music, 1000);
            })));
    // Needs no guard, since it reads the preference and touches nothing of the screen.
    cbs.set("sound_check", Value([](const engine::Args&) -> Value { return soundOn(); }));
    sideBar = corelib::sideBar::create(conf, cbs);
}

// Called after this screen may have been removed, so it uses no member and asks the composer where
// the program is. If home is already showing, nothing happens.
void Earth::comeBack() {
    Value home = app::gameConf()["scenes"]["home"];
    if (engine::composer().currentName() == home.asString()) return;
    Value p(Table::make());
    p.set("activity", "none");
    app::tools::fadeToHome({}, p);
}

KIDSAPP_SCENE(Earth::kName, Earth);

}  // namespace scenes::words
