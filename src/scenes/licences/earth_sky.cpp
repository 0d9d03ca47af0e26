// The word planet's sky: the day and night skies, the moon that switches
// them, the clouds of the day and the small planets of the night, the flying
// saucer, and the music of each.
#include <cmath>

#include "app/core/Preferences.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUiFrame.h"
#include "engine/easing.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "scenes/licences/earth.h"
#include "scenes/licences/wordScreens.h"

namespace scenes::words {

using engine::BaseDir;
using engine::Table;
namespace display = engine::display;

namespace {

const engine::Logger llog("EARTH");

const char* skyName(Earth::Sky s) { return s == Earth::Sky::DAY ? "day" : "night"; }

engine::TweenParams move(double x, double y, double ms, engine::Easing ease) {
    engine::TweenParams p;
    p.props = {{"x", x}, {"y", y}};
    p.time = ms;
    p.easing = ease;
    return p;
}

// A whole number of hundredths from lo to hi, both included.
double hundredths(double lo, double hi) {
    // Both ends are rounded to whole hundredths before the draw, so a product such as 1.10 * 100
    // that lands slightly off 110 costs nothing: 0.80 to 1.40 draws an integer from 80 to 140, and
    // 97 gives 0.97.
    return double(engine::runtime().random(std::llround(lo * 100), std::llround(hi * 100))) / 100;
}

// One ring of sky objects. The radius and scale ranges are drawn per object by hundredths(), while
// periodMs is the time of one full turn of the layer's group.
struct SkyLayer {
    int count;
    double radiusMin, radiusMax, scaleMin, scaleMax, periodMs;
};
// The three cloud layers get larger and faster in this order: a turn in 180 s is 2 degrees a
// second, in 120 s it is 3, in 80 s it is 4.5. That gives the impression of depth, so change
// scales and periods together.
constexpr SkyLayer kFar{12, 0.80, 1.40, 0.40, 0.60, 180000};
constexpr SkyLayer kMid{10, 1.20, 1.70, 0.80, 1.00, 120000};
constexpr SkyLayer kFront{8, 1.20, 1.50, 1.20, 1.50, 80000};
constexpr SkyLayer kPlanets{5, 1.20, 1.20, 0.50, 1.00, 120000};
constexpr double kCloudW[] = {144, 114}, kCloudH[] = {104, 80};
// Indexed by planet number less one, so kPlanets.count must not exceed the five sides given here.
constexpr double kPlanetSide[] = {132, 172, 176, 172, 176};
constexpr double kOvniW = 252, kOvniH = 160;

}  // namespace

void Earth::drawBg() {
    sky = resourcePicture(backgroundGroup.get(), "Assets/home/background_day.jpg", 0, 0, llog);
    if (sky) corelib::commonUI::bestFill(sky);
}

void Earth::drawMoon() {
    moon = resourcePicture(moonGroup.get(), "Assets/home/lune_day.png", 0, 0, llog);
    if (!moon) return;
    // cos(-150°) is -0.866 and sin(-150°) is -0.5, so the moon's offset is -0.563 W across and
    // -0.325 W down: left of the group's origin and above it.
    moon->x = 0.65 * W * std::cos(-150 * M_PI / 180);
    moon->y = 0.65 * W * std::sin(-150 * M_PI / 180);
    moon->name = "earth.moon";
    engine::onTap(moon, [this](const engine::TapEvent&) {
        tapMoon();
        return true;
    });
}

// Switches between day and night. The old state is read before skyState changes, because the
// outgoing moon and sky pictures are named after it. Pictures, music, clouds, planets and saucer
// all start moving in this one call; nothing waits for another part to finish.
void Earth::tapMoon() {
    if (moonLocked || !moon) return;
    auto& audio = corelib::audioManager();
    const std::string sound = "Assets/audio/common/moon.wav";
    audio.preloadSound(sound);
    Value opts(Table::make());
    // The callback holds only a copy of the path, not this object, so it can still unload the
    // sound after the scene is gone.
    opts.set("onComplete", Value([sound](const engine::Args&) -> Value {
                 corelib::audioManager().unloadSound(sound);
                 return Value();
             }));
    audio.play(sound, opts);

    const Sky from = skyState, to = from == Sky::DAY ? Sky::NIGHT : Sky::DAY;
    // The outgoing moon stays beneath the incoming one as it fades in.
    const double mx = moon->x, my = moon->y;
    if (moonCopy_) moonCopy_->removeSelf();
    moonCopy_ = resourcePicture(
        moonGroup.get(), std::string("Assets/home/lune_") + skyName(from) + ".png", 0, 0, llog);
    if (moonCopy_) {
        moonCopy_->x = mx;
        moonCopy_->y = my;
    }
    moon->removeSelf();
    auto incoming = resourcePicture(
        moonGroup.get(), std::string("Assets/home/lune_") + skyName(to) + ".png", 0, 0, llog);
    if (incoming) {
        moon = incoming;
        moon->x = mx;
        moon->y = my;
        moon->alpha = 0;
        moon->name = "earth.moon";
        engine::TweenParams p;
        p.props = {{"alpha", 1}};
        p.time = 1500;
        engine::tweenTo(moon, p);
        engine::onTap(moon, [this](const engine::TapEvent&) {
            tapMoon();
            return true;
        });
    } else if (moonCopy_) {
        // moonCopy_ is cleared as the copy becomes the moon, otherwise both members would name one
        // object and the next switch would remove the moon as a leftover copy.
        moon = moonCopy_;  // keep something to tap
        moonCopy_ = nullptr;
        moon->name = "earth.moon";
        engine::onTap(moon, [this](const engine::TapEvent&) {
            tapMoon();
            return true;
        });
    }
    // The 2 s lock outlasts the 1.5 s moon fade and sky slide but not the 2.5 s rise below. A new
    // switch can therefore meet clouds or planets still moving, which is why sink and rise cancel
    // an object's tweens first.
    moonLocked = true;
    moonTimer_ = engine::performWithDelay(2000, guard([this] { moonLocked = false; }));

    // The fade has to come before playHomeMusic, which overwrites music with the path of the new
    // track.
    if (!music.empty()) audio.fadeoutAndKill(music, 1000);
    skyState = to;
    playHomeMusic(skyState);

    auto& tweens = engine::runtime().tweens();
    // Pulls an object to its group's origin and hides it on arrival. Touches are refused from the
    // start of the move, not its end. o.obj is used unchecked because drawClouds lists only
    // objects whose picture loaded.
    auto sink = [&](SkyObject& o) {
        o.tappable = false;
        tweens.cancel(o.obj.get());
        engine::TweenParams p = move(0, 0, 500, engine::easing::inBack);
        std::weak_ptr<engine::DisplayObject> weak = o.obj;
        // Behind the planet it needs no drawing.
        p.onComplete = [weak] {
            if (auto obj = weak.lock()) obj->isVisible = false;
        };
        engine::tweenTo(o.obj, p);
    };
    // Undoes sink: the object is made visible before it moves, and it goes to the place drawClouds
    // registered, wherever it is now.
    auto rise = [&](SkyObject& o) {
        o.tappable = true;
        tweens.cancel(o.obj.get());
        o.obj->isVisible = true;
        engine::tweenTo(o.obj, move(o.registeredX, o.registeredY, 2500, engine::easing::inOutBack));
    };
    if (to == Sky::NIGHT) {
        scheduleOvni();
        for (auto& c : clouds) sink(c);
        for (auto& p : planets) rise(p);
    } else {
        for (auto& c : clouds) rise(c);
        for (auto& p : planets) sink(p);
    }
    changeSky(from, to);
    if (to == Sky::DAY) ovniLeave();
}

// Puts a copy of the old sky in first and the new one after it, so the new picture slides in over
// the old. The copy is dropped once the slide ends.
void Earth::changeSky(Sky from, Sky to) {
    if (skyCopy_) skyCopy_->removeSelf();
    skyCopy_ = resourcePicture(backgroundGroup.get(),
                               std::string("Assets/home/background_") + skyName(from) + ".jpg", 0,
                               0, llog);
    if (skyCopy_) corelib::commonUI::bestFill(skyCopy_);
    if (sky) sky->removeSelf();
    sky =
        resourcePicture(backgroundGroup.get(),
                        std::string("Assets/home/background_") + skyName(to) + ".jpg", 0, 0, llog);
    // Without a new picture the copy of the old sky, if it loaded, stays as the background until
    // the next change removes it.
    if (!sky) return;
    corelib::commonUI::bestFill(sky);
    const double h = sky->height();
    // Night comes down from above and day comes up from below. With a height of 800 the picture
    // starts at -800 or at 1200, and both end at the middle of the screen.
    sky->y = to == Sky::NIGHT ? -h : 1.5 * h;
    engine::TweenParams p;
    p.props = {{"y", display::contentHeight() / 2.0}};
    p.time = 1500;
    std::weak_ptr<engine::DisplayObject> copy = skyCopy_;
    // The comparison with skyCopy_ makes sure that a late callback removes only its own copy, not
    // one that a newer change has put in its place.
    p.onComplete = guard([this, copy] {
        auto c = copy.lock();
        if (c && c == skyCopy_) {
            c->removeSelf();
            skyCopy_ = nullptr;
        }
    });
    engine::tweenTo(sky, p);
}

void Earth::drawClouds() {
    auto& rt = engine::runtime();
    auto build = [&](const SkyLayer& l, Group* layer, std::vector<SkyObject>& list, bool planet) {
        for (int i = 1; i <= l.count; ++i) {
            double w, h;
            std::string path;
            if (planet) {
                w = h = kPlanetSide[i - 1];
                path = "Assets/home/planet" + std::to_string(i) + ".png";
            } else {
                const int n = int(rt.random(1, 2));
                w = kCloudW[n - 1];
                h = kCloudH[n - 1];
                path = "Assets/home/cloud_" + std::to_string(n) + ".png";
            }
            SkyObject o;
            o.obj = planet ? resourcePicture(layer, path, w, h, llog)
                           : turnedArtPicture(layer, path, w, h, llog);
            if (!o.obj) continue;
            o.registeredScale = hundredths(l.scaleMin, l.scaleMax);
            o.obj->xScale = o.obj->yScale = o.registeredScale;
            const double radius = hundredths(l.radiusMin, l.radiusMax);
            // Planets stand at even steps: 0, 72, 144, 216 and 288 degrees. A cloud gets a random
            // angle inside its own sector, so clouds spread round the ring without looking
            // regular: of 12, the first lies between 30 and 60 degrees and the last between 360
            // and 390.
            const double angle = planet
                                     ? (i - 1) * 360.0 / l.count
                                     : double(rt.random(std::llround(i * 360.0 / l.count),
                                                        std::llround((i + 1) * 360.0 / l.count)));
            auto p = polarToCartesian(h, angle, radius);
            o.registeredX = o.obj->x = p.x;
            o.registeredY = o.obj->y = p.y;
            o.obj->rotation = 90 + angle;
            // The ring position is already registered, so a planet can wait hidden at the origin
            // until the first switch to night, when rise moves it out.
            if (planet) {
                o.obj->x = o.obj->y = 0;
                o.obj->isVisible = false;
            } else {
                o.tappable = true;
            }
            o.obj->name = std::string(planet ? "earth.planet" : "earth.cloud") +
                          std::to_string(list.size() + 1);
            // The sky lies behind the planet and the logo: where they hide a cloud,
            // the cloud takes no touch.
            o.obj->hitArea = [off = offPlanet(), logo = std::weak_ptr(logo)](double x, double y) {
                auto l = logo.lock();
                return off(x, y) && !(l && l->isVisible && l->hitTest(x, y));
            };
            list.push_back(o);
            const size_t index = list.size() - 1;
            // The handler keeps the list and an index instead of a reference to the element,
            // because later push_back calls may move the elements. The list itself must be a
            // member that outlives the handler, as clouds and planets are.
            std::vector<SkyObject>* owner = &list;
            engine::onTap(o.obj, [this, owner, index](const engine::TapEvent&) {
                if (index < owner->size()) onSkyObjectTap((*owner)[index]);
                return true;
            });
        }
        // The group turns, not the single objects. Their x and y stay fixed within the layer, so
        // sink and rise can move them while the layer goes on turning.
        engine::TweenParams turn;
        turn.props = {engine::by("rotation", -360)};
        turn.time = l.periodMs;
        turn.iterations = 0;
        engine::tweenTo(std::static_pointer_cast<engine::DisplayObject>(layer->shared_from_this()),
                        turn);
    };
    build(kFar, farCloudLayerGroup.get(), clouds, false);
    build(kMid, midCloudLayerGroup.get(), clouds, false);
    build(kFront, frontCloudLayerGroup.get(), clouds, false);
    build(kPlanets, planetGroup.get(), planets, true);
}

void Earth::onSkyObjectTap(SkyObject& o) {
    if (!o.tappable || !o.obj) return;
    // During the bounce below the scale differs from the registered one, so a second tap is
    // ignored and cannot start from an already enlarged size.
    if (std::llround(o.obj->xScale * 100) != std::llround(o.registeredScale * 100)) return;
    auto& audio = corelib::audioManager();
    const std::string sound = "Assets/audio/common/sound_clouds.mp3";
    audio.preloadSound(sound);
    Value opts(Table::make());
    opts.set("onComplete", Value([sound](const engine::Args&) -> Value {
                 corelib::audioManager().unloadSound(sound);
                 return Value();
             }));
    audio.play(sound, opts);
    // The change is relative: at scale 0.55 it adds 0.75, so the object swells to 1.30 and comes
    // back to 0.55 within the 400 ms.
    const double s = o.obj->xScale + 0.2;
    engine::TweenParams p;
    p.props = {engine::by("xScale", s), engine::by("yScale", s)};
    p.time = 400;
    p.easing = engine::easing::continuousLoop;
    engine::tweenTo(o.obj, p);
}

// ---------------------------------------------------------------- the saucer

void Earth::createOvni() {
    ovni = resourcePicture(ovniGroup.get(), "Assets/home/soucoupe.png", kOvniW, kOvniH, llog);
    if (!ovni) return;
    ovni->name = "earth.ovni";
    ovni->xScale = ovni->yScale = 0.6;
    replaceOvni();
}

void Earth::replaceOvni() {
    if (!ovni) return;
    // x is the centre, so -126 puts the saucer outside the left edge: at scale 0.6 it is 151.2
    // wide and its right side is at -50.4.
    ovni->x = -kOvniW / 2;
    ovni->y = 0.1 * display::contentHeight();
}

// Waits 5 to 15 whole seconds, then flies. ovniTravel calls this again on landing, so flights
// repeat until ovniLeave breaks the circle. Cancelling the earlier timer keeps a single flight
// pending.
void Earth::scheduleOvni() {
    if (ovniTimer_) ovniTimer_->cancel();
    const double wait = double(engine::runtime().random(5, 15)) * 1000;
    ovniTimer_ = engine::performWithDelay(wait, guard([this] { ovniTravel(); }));
}

void Earth::ovniTravel() {
    if (!ovni) return;
    replaceOvni();
    engine::TweenParams p;
    p.props = {{"x", display::contentWidth() + kOvniW / 2}};
    p.time = 5000;
    p.onComplete = guard([this] { scheduleOvni(); });
    ovniTween_ = engine::tweenTo(ovni, p);
}

// Both handles have to be cancelled: a waiting timer would start a flight by day, and a flight
// that ran to its end would schedule another. The saucer then leaves upward in half a second and
// is put back at its start.
void Earth::ovniLeave() {
    if (ovniTimer_) ovniTimer_->cancel();
    if (ovniTween_) ovniTween_->cancel();
    ovniTimer_.reset();
    ovniTween_.reset();
    if (!ovni) return;
    engine::TweenParams p;
    p.props = {{"y", -kOvniH / 2}};
    p.time = 500;
    p.onComplete = guard([this] { replaceOvni(); });
    ovniTween_ = engine::tweenTo(ovni, p);
}

// ---------------------------------------------------------------- music

void Earth::playHomeMusic(Sky state) {
    // A value that is not truthy mutes the music here, whereas Games::playMusic is muted only by a
    // boolean false.
    if (!app::preferences().byName("soundEnabled").truthy()) return;
    const std::string path = state == Sky::DAY ? "Assets/audio/common/music_home_day.mp3"
                                               : "Assets/audio/common/music_home_night.mp3";
    auto& audio = corelib::audioManager();
    audio.preloadStream(path);
    Value opts(Table::make());
    opts.set("loops", -1);
    audio.play(path, opts);
    music = path;
}

}  // namespace scenes::words
