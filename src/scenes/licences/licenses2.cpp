/*
 * Builds the scrolling home in layers (sky, distant rides, balloons, ground with plots, arrows,
 * side bar) and keeps it moving from one frame listener. Drags, glides and arrow steps all go
 * through moveBy, which shifts the ground and the slower distance and then lets redrawBG carry
 * pieces from one end to the other, so the row has no end. A press clears both kinds of movement;
 * a release sets a glide speed or a remaining offset, which enterFrame works off. The listener and
 * the voices start once the scene is shown and stop as it begins to hide, while the layers stay
 * until a redraw or the scene's destruction.
 */
#include "scenes/licences/licenses2.h"

#include <cmath>
#include <numbers>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/anchors.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/profiler.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/sideBar.h"
#include "corelib/ui/uiMaker.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/tween.h"
#include "scenes/licences/licenses.h"

namespace scenes::home {

using engine::BaseDir;
using engine::Table;
using engine::TouchPhase;
namespace display = engine::display;

namespace {

engine::Logger llog("LIC2");

// The per-series animations, read once when the module is first used.
Value licencesConf() {
    static Value conf = app::gameConfLoader().getConf("licences");
    return conf;
}

std::string language() { return app::translations().getLanguage("en"); }

// Both members stay empty when the sheet could not be loaded, so users test them before drawing.
struct Sheet {
    std::shared_ptr<engine::ImageSheet> sheet;
    std::function<std::optional<int>(const std::string&)> index;
};

Sheet homeSheet(const std::string& name) {
    auto s = corelib::uiMaker().loadSheet("Assets.home." + name, "Assets/home/" + name + ".png");
    if (!s) return {};
    return {s->sheet, s->frameIndex};
}

// Returns null when the sheet or the frame is missing; callers then leave that picture out and go
// on.
std::shared_ptr<engine::Image> frameImage(Group* parent, const Sheet& s, const std::string& frame) {
    if (!s.sheet || !s.index) return nullptr;
    auto row = s.index(frame);
    if (!row) {
        llog("no frame " + frame);
        return nullptr;
    }
    return display::newImageFromSheet(parent, s.sheet, *row);
}

// Shorthand for tween settings. Without an easing the engine's own default stays in place.
engine::TweenParams tp(std::vector<engine::TweenProp> props, double time, double delay = 0,
                       engine::Easing ease = nullptr) {
    engine::TweenParams p;
    p.props = std::move(props);
    p.time = time;
    p.delay = delay;
    if (ease) p.easing = ease;
    return p;
}

}  // namespace

// Shared by all instances and not reset in this file, so the bobbing carries on from its phase
// after a redraw. Being a double, frame / 40 is a true division.
double Licenses2::frame = 0;

namespace {
// The screen width the ground's plots are spaced for.
constexpr double kGroundWidth = 1200;
}  // namespace

double Licenses2::halfW() const { return display::contentWidth() / 2.0; }
double Licenses2::halfH() const { return display::contentHeight() / 2.0; }

// How far the layer must move for the object to stand at the screen's centre: positive when the
// object is left of it. With halfW 600, the layer at 600, scale 1 and the object at 460, the
// result is -460. The layer's scale counts, so the result is in screen units and can go straight
// to moveBy.
double Licenses2::distanceToCentre(const engine::DisplayObject& layer,
                                   const engine::DisplayObject& obj) const {
    return halfW() - (layer.x + layer.xScale * obj.x);
}

// ---------------------------------------------------------------- lifecycle

void Licenses2::create(const engine::SceneEvent& e) {
    // New-content marks, read from their fixed place in the caches folder.
    Value file = engine::parseJson(
        engine::files::readFile("content/misc/animation/new/content.json", BaseDir::Caches)
            .value_or(""));
    // A file that is absent or unreadable as a table counts as an empty one, so the home is drawn
    // without marks.
    animationData() = buildMarks(file.isTable() ? file : Value(Table::make()));
    activity() = e.params.get("activity").asString("none");
    drawScene();
    // The order is relied on elsewhere: the two welcome voices first, the music third. The field
    // playing holds the position counted from 1, with 0 for silence.
    sounds = {corelib::commonUI::voicePath("intro_1"), corelib::commonUI::voicePath("intro_2"),
              "Assets/audio/music.mp3", corelib::commonUI::voicePath("ip_1"),
              corelib::commonUI::voicePath("ip_2")};
    for (const auto& s : sounds) corelib::audioManager().preloadSound(s, BaseDir::Resources, true);
}

void Licenses2::show(const engine::SceneEvent& e) {
    auto& h = hooks();
    if (e.isWill()) {
        std::weak_ptr<bool> alive = alive_;
        // The answer may come after the home has been destroyed, so the callback holds just a weak
        // mark of life.
        h.checkUpdate([alive] {
            if (alive.expired()) return;
            if (hooks().currentScene() != kName) hooks().gotoScene(kName, "", 0, Value());
        });
        return;
    }
    h.setBackButtonCallback(nullptr);
    // A pack being fetched lives in the temporary folder until it is unpacked.
    if (h.downloadBusy())
        llog("download in progress, temporary folder kept");
    else
        h.clearTemp();
    h.tryRegisterPush();
    refreshHome();
    h.logEventScreen(kName, Value());
    std::weak_ptr<bool> alive = alive_;
    // The timer is kept so that hide can cancel it when the visitor leaves before the voices
    // begin.
    voiceTimer_ = engine::performWithDelay(1500, [this, alive] {
        if (!alive.expired()) startVoices();
    });
    if (sideBar) sideBar->alpha = 1;
    // Added once per showing. The callback uses this without a check, so hide and destroy must
    // both take the listener away.
    if (!frameListener_)
        frameListener_ = engine::runtime().addEnterFrameListener(
            [this](const engine::FrameEvent&) { enterFrame(); });
}

void Licenses2::hide(const engine::SceneEvent& e) {
    if (!e.isWill()) return;
    if (sideBar) sideBar->alpha = 0;
    if (frameListener_) engine::runtime().removeListener(frameListener_);
    frameListener_ = 0;
    if (voiceTimer_) voiceTimer_->cancel();
    // The glide and the step still to go are both dropped, or the ground would move on by itself
    // after the return.
    speed = 0;
    // A touch cut short by the scene change never reaches its release here:
    // forget it, or the first tap after the return would be taken for its end.
    offsetNeeded = 0;
    if (holdsFocus) engine::setFocus(nullptr, touchId_);
    holdsFocus = fingerDown = dragging = false;
    moves_.clear();
    clearSounds();
}

void Licenses2::destroy(const engine::SceneEvent&) {
    if (frameListener_) engine::runtime().removeListener(frameListener_);
    frameListener_ = 0;
    // The sky tweens work on objects that cleanAll is about to remove, so they are cancelled
    // first.
    for (auto& t : skyTweens_)
        if (t && t->isActive()) t->cancel();
    skyTweens_.clear();
    cleanAll();
}

// Takes the whole drawing off the screen and empties the lists, so that drawScene can fill them
// again from nothing. The scroll listener on the view and the frame listener are left in place.
void Licenses2::cleanAll() {
    for (auto& p : licencePlots)
        if (p.group) p.group->removeSelf();
    for (auto& x : extraPlots)
        if (x.group) x.group->removeSelf();
    for (auto& b : bgBits)
        if (b) b->removeSelf();
    licencePlots.clear();
    extraPlots.clear();
    bgBits.clear();
    // The blocks, balloons and clouds are children of the layers removed below, so dropping the
    // handles is enough.
    backBits.clear();
    balloons.clear();
    clouds.clear();
    if (sideBar) sideBar->removeSelf();
    sideBar.reset();
    for (auto* g : {skyGroup.get(), sunMoon.get(), backLayer.get(), balloonLayer.get(),
                    groundLayer.get(), overlay.get()})
        if (g) g->removeSelf();
    skyGroup.reset();
    sunMoon.reset();
    balloonLayer.reset();
    backLayer.reset();
    groundLayer.reset();
    overlay.reset();
    firstPlot = lastPlot = plotCount = 0;
}

void Licenses2::redraw(const std::string& act) {
    activity() = act;
    // The old drawing must go first, since drawScene adds to the lists and replaces the layer
    // handles.
    cleanAll();
    drawScene();
    // A shown home keeps its side bar in view.
    if (sideBar && frameListener_) sideBar->alpha = 1;
}

void refreshHome() { hooks().testUpdateConfig(); }

// Passes the chosen activity to whichever home exists, this one before the older one. With neither
// built, just the shared name changes. An event without an activity means "none".
void switchActivity(const Value& event) {
    std::string act = event.get("target").get("activity").asString("none");
    if (auto* home = dynamic_cast<Licenses2*>(engine::composer().find(Licenses2::kName)))
        home->redraw(act);
    else if (auto* old = dynamic_cast<Licenses*>(engine::composer().find(Licenses::kName)))
        old->redraw(act);
    else
        activity() = act;
}

void updateConfig(const Value& data) {
    auto& c = serverClock();
    c.servernow = data.get("now").asNumber(0);
    c.localtime = engine::runtime().unixTime();
    // Server time minus local time: with the server at 1000 and this device at 990 it is 10, to be
    // added to a later local time.
    c.serverdiff = c.servernow - c.localtime;
    c.nexttirage = 1e20;
    c.timeremaining = -1;
}

void moveRight() {}

ServerClock& serverClock() {
    // Lives as long as the process, so the values outlast any one home scene.
    static ServerClock c;
    return c;
}

std::string& activity() {
    static std::string a = "none";
    return a;
}

// ---------------------------------------------------------------- drawing

void Licenses2::drawScene() {
    corelib::uiMaker().setCurrentScene(kName);
    setupSky();
    Value licences = app::contentManager().getLicences();
    // Layers are added from back to front, and both this one and the ground have their origin at
    // the screen's centre line, so x 0 is the middle.
    backLayer = display::newGroup(view.get());
    backLayer->x = halfW();
    backLayer->y = halfH();
    // The sun is tapped: it stands in front of the scrolling wheel and roller
    // and the clouds, still fixed to the screen and behind the plots.
    if (sunMoon) view->insert(sunMoon);
    groundLayer = display::newGroup(view.get());
    // Dragged as a whole: what it drew moves with it on the screen.
    groundLayer->scrolls = true;
    groundLayer->x = halfW();
    // The plots are laid out for a 3:2 screen: a narrower one (4:3) shows the
    // three in front whole and their labels uncut by drawing the ground smaller,
    // standing on the screen's bottom edge.
    const double g = std::min(1.0, display::contentWidth() / kGroundWidth);
    // On a screen 1024 wide the scale is 0.853. With a height of 768 the ground's y becomes 440.3,
    // so that its local y of 384 still falls on the bottom edge.
    groundLayer->xScale = groundLayer->yScale = g;
    groundLayer->y = display::contentHeight() - g * halfH();
    // The order of these calls matters: the distant rides are placed by the height of the ground
    // pictures, and plots made after the extra plots are drawn in front of them.
    buildGround(int(licences.size()));
    buildBack();
    buildExtraPlots();
    buildPlots(licences);
    buildOverlay();
    buildSideBar();
    // The view outlives a redraw: one scroll handler is enough.
    if (!scrollListener_)
        scrollListener_ =
            engine::onTouch(view, [this](const engine::TouchEvent& e) { return onScroll(e); });
}

void Licenses2::buildGround(int series) {
    Sheet s1 = homeSheet("home"), s2 = homeSheet("home2");
    auto make = [&](int kind, double x) -> DisplayObjectRef {
        auto img = frameImage(groundLayer.get(), kind == 1 ? s1 : s2,
                              kind == 1 ? "SOL_CHAPITEAU_1" : "SOL_CHAPITEAU_2");
        if (!img) return nullptr;
        img->x = x;
        // Puts the picture's bottom edge 50 below the local halfH, so the ground runs past the
        // bottom of the screen.
        img->y = halfH() + 50 - img->height() / 2;
        return img;
    };
    // Made at 0 first because its width is what places it and the other blocks; the first pair
    // then meets at x 0.
    auto first = make(1, 0);
    if (first) blockWidth = first->width();
    if (first) first->x = -blockWidth / 2;
    auto second = make(2, blockWidth / 2);
    // With bgBits left empty, redrawBG passes over the ground, and buildBack falls back on a fixed
    // height.
    if (!first || !second) {
        llog("ground pictures missing");
        return;
    }
    bgBits = {first, second};
    // Five series and blocks 1024 wide: 2300 / 2048 rounds up to 2, so 4 blocks, the first pair
    // and one more.
    int count = groundBlockCount(series, blockWidth, second->width());
    for (int c = 1; 2 * c + 2 <= count; ++c) {
        double off = blockWidth / 2 + c * blockWidth;
        // The two kinds take turns along the row: with four blocks the order from the left is 2,
        // 1, 2, 1. The count is even, so the turns still hold when a block is carried to the other
        // end.
        bool kind1Right = c % 2 == 1;
        auto right = make(kind1Right ? 1 : 2, off);
        auto left = make(kind1Right ? 2 : 1, -off);
        // Kept in order from left to right, since redrawBG takes the list's two ends as the ends
        // of the ground.
        if (left) bgBits.insert(bgBits.begin(), left);
        if (right) bgBits.push_back(right);
    }
}

// Builds three equal blocks of distant scenery, each with a roller on the left and a wheel on the
// right. Three are needed so that one can be carried round while the others cover the screen.
void Licenses2::buildBack() {
    Sheet s2 = homeSheet("home2");
    Value conf = app::gameConfLoader().getConf("licences2");
    double groundH = bgBits.empty() ? 640 : bgBits.front()->height();
    double groundCentre = halfH() + 50 - groundH / 2;
    for (int k = 0; k < 3; ++k) {
        auto block = display::newGroup(backLayer.get());
        std::vector<DisplayObjectRef> copies;
        for (int side : {-1, 1}) {
            auto c = frameImage(block.get(), s2, "1EPLAN_1");
            if (!c) continue;
            // These pictures are not seen; their places and heights serve to position the rides.
            c->alpha = 0;
            c->x = side * c->width();
            c->y = groundCentre - 0.2 * groundH - 40 - c->height() / 2;
            copies.push_back(c);
        }
        auto put = [&](const char* key, size_t copy) -> DisplayObjectRef {
            Value rec = conf.get(key);
            if (!rec.isTable() || copy >= copies.size()) return nullptr;
            DisplayObjectRef o;
            try {
                // The same record is built once per block, so each build works on its own copy.
                o = corelib::uiMaker().makeObject(engine::deepCopy(rec));
            } catch (const std::exception& ex) {
                llog(std::string("cannot build ") + key + ": " + ex.what());
            }
            if (!o) return nullptr;
            block->insert(o);
            o->x = copies[copy]->x;
            // Sets the ride on the upper edge of the hidden picture, sunk by a quarter of its own
            // height.
            o->y = copies[copy]->y - copies[copy]->height() / 2 - o->height() / 4;
            return o;
        };
        put("roller", 0);
        auto wheel = put("wheel", 1);
        if (wheel) {
            // The turning part is stored with the block, where enterFrame looks for it; without a
            // separate part the whole wheel takes its place.
            auto anim = corelib::objectData(*wheel).element("wheel_animation");
            corelib::objectData(*block).fields.set("wheel",
                                                   corelib::objectValue(anim ? anim : wheel));
        }
        block->y = 40;
        backBits.push_back(block);
    }
    if (!backBits.empty()) {
        auto b = backBits[0]->contentBounds();
        // An empty block has no finite bounds. The width must end up above 0, or the three blocks
        // would lie on top of each other and could not be carried round.
        backWidth = std::isfinite(b.xMax) ? (b.xMax - b.xMin) : 0;
        if (backWidth <= 0) backWidth = 3 * 442;
        for (int k = 0; k < 3; ++k) backBits[size_t(k)]->x = (k - 1) * backWidth;
    }
}

void Licenses2::buildExtraPlots() {
    Value list = app::gameConfLoader().getConf("fakelicences");
    std::string platform = hooks().platformName();
    int i = 0;
    for (size_t n = 1; n <= list.size(); ++n) {
        // The callback is replaced below, so the work is done on a copy and the configuration
        // keeps its text.
        Value rec = engine::deepCopy(list.at(n));
        if (!rec.isTable()) continue;
        Value cond = rec.get("condition");
        // An entry without a condition is kept. The condition "notAndroid" keeps it on other
        // platforms, and any other condition drops it.
        if (cond.truthy() && !(cond.asString() == "notAndroid" && platform != "Android")) continue;
        Value cb = rec.get("callback");
        // A configured name becomes a real callback only if it is one of the permitted home
        // methods; otherwise the callback is cleared.
        if (cb.isString() && isHomeMethod(cb.strRef())) {
            std::string method = cb.strRef();
            std::weak_ptr<bool> alive = alive_;
            rec.set("callback", engine::callbackValue([this, alive, method] {
                        if (!alive.expired()) callMethod(method);
                    }));
        } else {
            rec.set("callback", Value());
        }
        std::string id = rec.get("id").asString();
        llog("loading " + id + " fake plot ");
        Value local(Table::make());
        local.set("licence", id);
        local.set("lang", language());
        local.set("contentpath", app::contentPath());
        DisplayObjectRef obj;
        try {
            obj = corelib::uiMaker().makeObject(rec, Value(), local);
        } catch (const std::exception& ex) {
            llog(id + " cannot be built: " + ex.what());
        }
        if (!obj) {
            llog(id + " - no plot, skipping");
            continue;
        }
        // Counted after the build has succeeded, so a skipped entry leaves no gap among the
        // places.
        ++i;
        Extra x;
        x.record = rec;
        x.number = i;
        x.obj = obj;
        x.group = display::newGroup(groundLayer.get());
        x.group->insert(obj);
        obj->x = 0;
        obj->y = 0;
        // A configured scale of 1 gives 0.8 here, and 0.56 on the ground once the group's own 0.7
        // is applied.
        double scale = 0.8 * app::contentNumbers::scaleOr(rec, "scale", 1, "the plot " + id);
        obj->xScale = obj->yScale = scale;
        std::string shadowPath = app::contentPath() + "/interface/" + id + "/all/shadow.png";
        if (engine::files::exists(shadowPath, BaseDir::Resources)) {
            x.shadow = display::newImage(x.group.get(), shadowPath, BaseDir::Resources);
            if (x.shadow) x.shadow->y = 0;
        }
        // A plot with a shadow bobs whatever its record says; one without a shadow bobs unless
        // "float" is given and false.
        x.bobs = x.shadow || rec.get("float").isNil() || rec.get("float").truthy();
        if (x.shadow) obj->y = -400;
        x.group->anchorChildren = true;
        corelib::anchorBottomCenter(x.group.get());
        x.group->xScale = x.group->yScale = 0.7;
        // The third plot kept gets 710. The offset is stored apart from x because the whole set is
        // moved later, when the ring turns.
        x.offset = extraPlotX(i - 1);
        x.group->x = x.offset;
        x.group->y = 0.4 * halfH();
        extraPlots.push_back(std::move(x));
    }
    // Left to right.
    std::sort(extraPlots.begin(), extraPlots.end(),
              [](const Extra& a, const Extra& b) { return a.group->x < b.group->x; });
}

void Licenses2::placeExtraPlots(double firstX) {
    // All extra plots are placed from one position, so their spacing stays the same however often
    // the ring has turned.
    for (auto& x : extraPlots) x.group->x = firstX + x.offset;
}

// Builds one plot per series that has a record and a picture. A series that is passed over does
// not advance k, so the ring has no empty place.
void Licenses2::buildPlots(const Value& licences) {
    std::string lang = language();
    Value plots = animationData().get("newplots");
    int k = 0;
    for (size_t n = 1; n <= licences.size(); ++n) {
        Value d = licences.at(n);
        Value plot = d.get("plot");
        std::string id = d.get("id").asString();
        if (!plot.isTable()) {
            llog("series " + id + " has no plot record, skipped");
            continue;
        }
        // The picture's name for the current language, else the default one. An empty name leads
        // to no picture and so to no plot.
        std::string name =
            plot.get(lang).isString() ? plot.get(lang).asString() : plot.get("default").asString();
        std::string folder = app::contentPath() + "/interface/" + id + "/all/";
        // Asks where the newest copy of the series' folder lies, the path being passed without its
        // closing slash; with no answer the bundled resources are used.
        auto recent = app::contentManager().GetMostRecentData(folder.substr(0, folder.size() - 1));
        BaseDir dir = recent.dir.value_or(BaseDir::Resources);
        auto group = display::newGroup(groundLayer.get());
        auto pic =
            name.empty() ? nullptr : display::newImage(group.get(), folder + name + ".png", dir);
        if (!pic) {
            llog("no plot picture for " + id);
            group->removeSelf();
            continue;
        }
        // The default scale of 0.4 becomes 0.8, before the group's own 0.8.
        double s =
            2 * app::contentNumbers::scaleOr(plot, "scale", 0.4, "the series " + id + " plot");
        pic->xScale = pic->yScale = s;
        Plot p;
        p.group = group;
        p.data = d;
        p.first = k == 1;
        // Comes after the picture and before the front picture, so the animation plays between the
        // two.
        addAnimation(p);
        if (plot.get("front").truthy()) {
            if (auto front = display::newImage(group.get(), folder + "plot_front.png", dir))
                front->xScale = front->yScale = s;
        }
        if (plots.get(id).truthy()) {
            std::string t = plots.get(id).asString();
            std::string file = "Assets/common/flag_" + t + "_" + lang + ".png";
            // The shared flag is preferred; without one the series' own folder is tried.
            if (!engine::files::exists(file, BaseDir::Resources))
                file = folder + "flag_" + t + "_" + lang + ".png";
            if (auto flag = display::newImage(group.get(), file, BaseDir::Resources)) {
                flag->xScale = flag->yScale = 0.75;
                flag->x = 0;
                flag->y = flag->height() * 0.75;
            }
        }
        // A tap opens the series: a touch that strayed past the tap threshold
        // is a drag of the ground, wherever it ends.
        std::string sid = id;
        std::weak_ptr<bool> alive = alive_;
        // The series' id is held by value and the home by a weak mark, since the tap outlives this
        // loop and may outlive the home.
        engine::onTap(group, [alive, sid](const engine::TapEvent&) {
            if (alive.expired()) return false;
            Value params(Table::make());
            params.set("license", sid);
            params.set("activity", "videos");
            hooks().gotoScene("scenes.licences.activities", "crossFade", 2000, params);
            return true;
        });
        // The plot stands on its picture's bottom centre: an animation reaching
        // past the picture, or changing size from frame to frame, must not push
        // the tent off its place in the ring. A flag hanging below the picture
        // leaves the picture on its line (its extra height is made up for).
        group->xScale = group->yScale = 0.8;
        // With halfH 384, a picture 500 high and s 0.8, y is 307.2 - 160 = 147.2, and the
        // picture's bottom falls at 307.2, the same line for each plot.
        group->y = 0.8 * halfH() - 0.8 * (pic->height() * s / 2);
        group->x = plotX(k);
        // Odd places lie to the right and even ones to the left, so five plots end up in the order
        // 4, 2, 0, 1, 3, which is from left to right. The ring depends on that order.
        if (k % 2 == 1 || k == 0)
            licencePlots.push_back(std::move(p));
        else
            licencePlots.insert(licencePlots.begin(), std::move(p));
        ++k;
    }
    plotCount = int(licencePlots.size());
    // Both ends are counted from 1, with 0 meaning that there are no plots.
    firstPlot = plotCount ? 1 : 0;
    lastPlot = plotCount;
}

// Gives a plot its moving part. A record in the configuration comes before the built-in
// animations, and a series with neither keeps the update that does nothing.
void Licenses2::addAnimation(Plot& plot) {
    plot.update = [](double) {};
    std::string id = plot.data.get("id").asString();
    Value rec = licencesConf().get(id);
    Group* g = plot.group.get();
    if (rec.isTable()) {
        try {
            if (auto o = corelib::uiMaker().makeObject(engine::deepCopy(rec))) g->insert(o);
        } catch (const std::exception& ex) {
            llog("animation of " + id + ": " + ex.what());
        }
        return;
    }
    // The sequences below with a loop count of 1 come to an end and are started again by a
    // listener; those with 0 repeat by themselves and have none.
    auto seqOf = [](std::string name, std::vector<int> frames, double time, int loops) {
        engine::SequenceData s;
        s.name = std::move(name);
        s.frames = std::move(frames);
        s.count = int(s.frames.size());
        s.time = time;
        s.loopCount = loops;
        return s;
    };
    auto range = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    };
    std::weak_ptr<bool> alive = alive_;
    if (id == "Sindo") {
        Sheet s = homeSheet("sindo_anim");
        if (!s.sheet) return;
        std::vector<int> f;
        // Repeating a frame holds its pose longer. The list comes to 53 frames in 2800 ms, about
        // 53 ms each, with the last pose held for six of them.
        for (int i = 1; i <= 5; ++i) f.insert(f.end(), {i, i});
        for (int i = 6; i <= 17; ++i) f.push_back(i);
        for (int i = 18; i <= 28; ++i) f.insert(f.end(), {i, i});
        f.insert(f.end(), {28, 29, 30, 31, 31, 31, 31, 31, 31});
        auto sp = display::newSprite(g, s.sheet, {seqOf("jump", f, 2800, 1)});
        sp->x = 30;
        sp->y = -128;
        sp->xScale = sp->yScale = 0.9;
        // A plain pointer, because a shared one held in the sprite's own listener would keep the
        // sprite alive for ever.
        auto raw = sp.get();
        sp->setSpriteListener([raw](const engine::SpriteEvent& e) {
            if (e.phase != "ended") return;
            // After each run the sprite is mirrored and played again, so it faces the other way
            // every second time.
            bool mirrored = raw->xScale < 0;
            raw->xScale = mirrored ? 0.9 : -0.9;
            raw->x = mirrored ? 0 : 30;
            raw->play();
        });
        sp->play();
    } else if (id == "Tavi") {
        Sheet s = homeSheet("tavi_anim");
        if (!s.sheet) return;
        auto earth = frameImage(g, s, "Terre");
        if (earth) {
            earth->x = 0;
            earth->y = -124;
            earth->xScale = earth->yScale = 0.45;
            std::weak_ptr<engine::DisplayObject> we = earth;
            // Two degrees a frame make a full turn in 180 frames. The weak handle lets the picture
            // go when the plot is removed.
            plot.update = [we](double) {
                if (auto o = we.lock()) o->rotation -= 2;
            };
        }
        auto sp = display::newSprite(g, s.sheet, {seqOf("wheel", range(1, 20), 800, 0)});
        sp->y = -300;
        sp->xScale = sp->yScale = 0.4;
        sp->play();
    } else if (id == "Fimbo") {
        Sheet s = homeSheet("fimbo_anim");
        if (!s.sheet) return;
        auto a = display::newSprite(g, s.sheet, {seqOf("draw", range(1, 67), 6700, 0)});
        a->x = -45;
        a->y = -170;
        a->play();
        std::vector<int> f;
        // A frame name that is not in the sheet falls back on frame 1, so the sequence keeps its
        // length.
        auto idx = [&](const char* n) { return s.index ? s.index(n).value_or(1) : 1; };
        for (int i = 0; i < 10; ++i) f.push_back(idx("A_01"));
        f.insert(f.end(), {idx("A_02"), idx("A_03"), idx("A_04")});
        for (int i = 0; i < 49; ++i) f.push_back(idx("A_05"));
        f.insert(f.end(), {idx("A_04"), idx("A_03"), idx("A_02"), idx("A_01")});
        // Lasts 6700 ms like the drawing beside it, so the two loops stay in step although their
        // frame counts differ.
        auto b = display::newSprite(g, s.sheet, {seqOf("appear", f, 6700, 0)});
        b->y = a->y;
        b->x = a->x + a->width() - 30;
        b->play();
    } else if (id == "83kt") {
        std::vector<std::shared_ptr<engine::Sprite>> sprites;
        for (const char* n : {"anim83kt_grumplet", "anim83kt_singe", "anim83kt_wenna"}) {
            Sheet s = homeSheet(n);
            if (!s.sheet) continue;
            auto sp = display::newSprite(g, s.sheet, {seqOf("circus", range(1, 45), 3500, 1)});
            sp->y = -300;
            sprites.push_back(sp);
        }
        if (sprites.empty()) return;
        // The restart comes a second after the end, when the plot may be gone, so the sprites are
        // held weakly.
        std::vector<std::weak_ptr<engine::Sprite>> weak(sprites.begin(), sprites.end());
        // One listener on the first sprite restarts the whole group, which keeps the three
        // together.
        sprites[0]->setSpriteListener([weak, alive](const engine::SpriteEvent& e) {
            if (e.phase != "ended") return;
            engine::performWithDelay(1000, [weak, alive] {
                if (alive.expired()) return;
                for (auto& w : weak)
                    if (auto sp = w.lock()) sp->play();
            });
        });
        for (auto& sp : sprites) sp->play();
    } else if (id == "Tillow") {
        Sheet s = homeSheet("tillow_anim");
        if (!s.sheet) return;
        auto sp = display::newSprite(g, s.sheet, {seqOf("slide", range(1, 28), 2800, 1)});
        sp->x = -40;
        sp->y = -300;
        auto raw = sp.get();
        sp->setSpriteListener([raw](const engine::SpriteEvent& e) {
            if (e.phase != "ended") return;
            // Turns the sprite round at the end of each run, so that the slide goes the other way
            // next time.
            raw->xScale = raw->xScale < 0 ? 1 : -1;
            raw->play();
        });
        sp->play();
    }
}

void Licenses2::buildOverlay() {
    overlay = display::newGroup(view.get());
    overlay->x = halfW();
    overlay->y = halfH();
    Sheet s1 = homeSheet("home"), s2 = homeSheet("home2");
    auto arrow = [&](const char* frame, bool right) -> DisplayObjectRef {
        auto a = frameImage(overlay.get(), s2, frame);
        if (!a) return nullptr;
        a->xScale = a->yScale = 0.7;
        // The drawn size, after scaling, is what keeps the arrow 10 from the side and 10 from the
        // bottom.
        double w = a->width() * 0.7, h = a->height() * 0.7;
        a->x = right ? halfW() - 10 - w / 2 : -halfW() + 10 + w / 2;
        a->y = halfH() - 10 - h / 2;
        a->name = right ? "home.arrowRight" : "home.arrowLeft";
        // One step per press, at once; a press while the ground moves steps on
        // from where that scroll was going.
        std::weak_ptr<bool> alive = alive_;
        engine::onTouch(a, [this, alive, right](const engine::TouchEvent& e) {
            if (alive.expired()) return false;
            // Acting on the press alone means that holding or moving the finger on an arrow adds
            // no further steps.
            if (e.phase == TouchPhase::Began) right ? goRight() : goLeft();
            return true;
        });
        return a;
    };
    rightArrow = arrow("FLECHE_DROIT", true);
    leftArrow = arrow("FLECHE_GAUCHE", false);
    // The balloons swing in the sky behind the plots, so that none passes over a
    // plot's picture.
    balloonLayer = display::newGroup(view.get());
    balloonLayer->x = halfW();
    balloonLayer->y = halfH();
    const auto& layers = view->children();
    const auto ground = std::find(layers.begin(), layers.end(), groundLayer);
    // The new group was put on top of the view; inserting it at the ground's index moves it just
    // behind the ground.
    view->insert(size_t(ground - layers.begin()), balloonLayer);
    const char* names[] = {"BALLON_QRDOP", "BALLON_JAUNE_PETIT", "BALLON_ORANGE"};
    const double xs[] = {0.2, 0.4, -0.5};
    for (int n = 0; n < 3; ++n) {
        auto b = frameImage(balloonLayer.get(), s1, names[n]);
        if (!b) continue;
        // The balloon turns about a point a fifth of the way down its picture. The y below makes
        // up for this, so the top edge is 10 under the screen's.
        b->anchorY = 0.2;
        b->x = xs[n] * halfW();
        b->y = -halfH() + 10 + 0.2 * b->height();
        // The resting x is stored because enterFrame works out each place from it and not from the
        // last one, so no error builds up.
        corelib::objectData(*b).fields.set("baseX", b->x);
        balloons.push_back(b);
    }
}

// Leaves sideBar null when its configuration is missing or empty, which is why its users check it
// first.
void Licenses2::buildSideBar() {
    Value conf = app::gameConfLoader().getConf("sideBar");
    if (!conf.isTable() || conf.asTable()->empty()) return;
    std::weak_ptr<bool> alive = alive_;
    Value cbs(Table::make());
    cbs.set("parents", engine::callbackValue([alive] {
                if (alive.expired()) return;
                Value scenesConf = app::gameConf().get("scenes");
                Value params(Table::make());
                params.set("target", scenesConf.get("parentshome"));
                hooks().gotoScene(scenesConf.get("barrier").asString(), "crossFade", 500, params);
            }));
    cbs.set("language", engine::callbackValue([alive] {
                if (alive.expired()) return;
                Value params(Table::make());
                // Holds nothing of this home, which may be gone by the time a language is chosen.
                // It runs the set-up and then fades to the home, unless the home is already on the
                // screen.
                params.set("callback", engine::callbackValue([] {
                               hooks().setup([] {
                                   Value home = app::gameConf().get("scenes").get("home");
                                   if (hooks().currentScene() != home.asString()) {
                                       Value p(Table::make());
                                       p.set("activity", "none");
                                       hooks().fadeToHome(p, "");
                                   }
                               });
                           }));
                hooks().gotoScene("scenes.selectLangScene", "crossFade", 500, params);
            }));
    cbs.set("sound", engine::callbackValue([this, alive] {
                if (alive.expired()) return;
                auto& prefs = app::preferences();
                // The new state is saved before the sound is touched, because playMusic reads the
                // preference and would stay silent on the old value.
                bool on = !prefs.byName("soundEnabled").truthy();
                prefs.set("soundEnabled", on);
                prefs.save();
                if (on)
                    playMusic();
                else
                    clearSounds();
            }));
    cbs.set("sound_check", Value([](const engine::Args&) -> Value {
                return app::preferences().byName("soundEnabled").truthy();
            }));
    sideBar = corelib::sideBar::create(conf, cbs);
    // Hidden until show makes it visible; redraw does the same when the home is already on the
    // screen.
    if (sideBar) sideBar->alpha = 0;
}

// Runs what an extra plot's callback names. A name not listed here does nothing, so a new one must
// be added both here and in isHomeMethod.
void Licenses2::callMethod(const std::string& name) {
    if (name == "gotoLatestNews")
        hooks().startLatestNews();
    else if (name == "gotoAlbum")
        hooks().gotoScene("scenes.album.collection", "crossFade", 500, Value());
    else if (name == "playRandomVideoPlaylist")
        hooks().gotoScene("scenes.video.videoplayer", "crossFade", 500, Value());
}

// ---------------------------------------------------------------- sky

void Licenses2::setupSky() {
    double W = display::contentWidth(), H = display::contentHeight();
    skyGroup = display::newGroup(view.get());
    skyGroup->name = "home.sky";
    auto day = display::newRect(skyGroup.get(), W / 2, H / 2, W, H);
    day->setFillColor(engine::rgb255(161, 241, 255));
    daySky = day;
    // These are cleared because a redraw comes through here again, and without the star picture
    // nothing would replace the old handles.
    stars = nullptr;
    nightGroup.reset();
    if (engine::files::exists("Assets/home/home_stars.png", BaseDir::Resources)) {
        nightGroup = display::newGroup(skyGroup.get());
        nightGroup->x = W / 2;
        // The night waits just above the screen: centred at -H / 2, it reaches from -H to 0.
        nightGroup->y = -H / 2;
        auto night = display::newRect(nightGroup.get(), 0, 0, W, H);
        night->setFillColor(engine::rgb255(46, 64, 121));
        stars = display::newImage(nightGroup.get(), "Assets/home/home_stars.png");
        if (stars) {
            double s = W / stars->width();
            stars->xScale = stars->yScale = s;
        }
    }
    sunMoon = display::newGroup(skyGroup.get());
    sunMoon->x = 0.85 * W;
    sunMoon->y = 0.15 * H;
    sunMoon->xScale = sunMoon->yScale = 0.8;
    sun = display::newImage(sunMoon.get(), "Assets/home/home_sun.png");
    moon = display::newImage(sunMoon.get(), "Assets/home/home_moon.png");
    if (moon) moon->alpha = 0;
    if (sun) sun->name = "home.sun";
    std::weak_ptr<bool> alive = alive_;
    // The handler is on the group, so sun and moon are tapped through the same one.
    engine::onTap(sunMoon, [this, alive](const engine::TapEvent&) {
        if (!alive.expired()) switchSky();
        return true;
    });
    clouds.clear();
    auto& rt = engine::runtime();
    for (int k = 1; k <= 8; ++k) {
        auto c = display::newImage(skyGroup.get(), "Assets/home/home_cloud.png");
        if (!c) continue;
        // The clouds are spread over the width with some chance: on a screen 1024 wide the first
        // falls between x 153 and 232.
        c->x = W / 16 + k * W / 8 - 40 + rt.random(1, 80);
        // The upper limit is kept at 1 or more, so that a low screen still gives a valid range.
        double baseY = 50 + rt.random(1, std::max(1, int(H / 2 - 100)));
        c->y = baseY;
        double s = 0.3 + rt.random(1, 25) / 100.0;
        c->xScale = c->yScale = s;
        clouds.push_back({c, baseY, true});
    }
    isDay = true;
    isNight = false;
}

// Changes between day and night. The flags are set at once and the tweens follow, so a tap during
// a change reads the state being headed for.
void Licenses2::switchSky() {
    double H = display::contentHeight(), halfh = H / 2;
    namespace ez = engine::easing;
    // A switch takes over from one still under way, so a quick second tap
    // cannot bring the clouds back into the night sky after it has come down.
    for (auto& t : skyTweens_)
        if (t && t->isActive()) t->cancel();
    skyTweens_.clear();
    auto tweenTo = [this](const DisplayObjectRef& obj, engine::TweenParams p) {
        skyTweens_.push_back(engine::tweenTo(obj, std::move(p)));
    };
    // Without a moon there is no day to come back to: every tap brings the night.
    if (isDay || !moon) {
        isDay = false;
        isNight = true;
        for (size_t k = 0; k < clouds.size(); ++k) {
            // Bobbing stops first, since enterFrame would otherwise write the cloud's y against
            // the tween.
            clouds[k].bobbing = false;
            // Each cloud leaves 50 ms after the one before: the first waits 50 ms, the eighth 400
            // ms.
            tweenTo(clouds[k].obj, tp({{"y", H + 200}}, 750, 50.0 * double(k + 1), ez::inBack));
        }
        if (moon) {
            tweenTo(moon, tp({{"alpha", 1}}, 1000));
            if (sun) tweenTo(sun, tp({{"alpha", 0}}, 1000));
        }
        if (nightGroup && stars) {
            // Night and day slide down together by one screen height, so the night's lower edge
            // follows the day's upper edge. The stars drop in afterwards.
            tweenTo(nightGroup, tp({{"y", halfh}}, 500, 500));
            stars->y = -H;
            tweenTo(stars, tp({{"y", 0}}, 1000, 1000, ez::outBack));
            tweenTo(daySky, tp({{"y", H + halfh}}, 500, 500));
        }
    } else {
        isDay = true;
        isNight = false;
        for (size_t k = 0; k < clouds.size(); ++k) {
            auto& c = clouds[k];
            // The extra 1000 ms let the night leave first, since its own slide takes 500 ms after
            // a delay of 500.
            auto p = tp({{"y", c.baseY}}, 750, 1000 + 50.0 * double(k + 1), ez::inOutBack);
            size_t idx = k;
            std::weak_ptr<bool> alive = alive_;
            // Bobbing begins again on arrival, and only if it is still day.
            p.onComplete = [this, alive, idx] {
                if (!alive.expired() && idx < clouds.size() && isDay) clouds[idx].bobbing = true;
            };
            tweenTo(c.obj, p);
        }
        if (moon) {
            if (sun) tweenTo(sun, tp({{"alpha", 1}}, 1000));
            tweenTo(moon, tp({{"alpha", 0}}, 1000));
        }
        if (nightGroup && stars) {
            tweenTo(nightGroup, tp({{"y", -halfh}}, 500, 500));
            tweenTo(stars, tp({{"y", -H}}, 1000, 0, ez::inBack));
            tweenTo(daySky, tp({{"y", halfh}}, 500, 500));
        }
    }
}

// ---------------------------------------------------------------- scrolling

void Licenses2::moveBy(double dx) {
    corelib::profiler().start("moveBy");
    // The distance moves at 0.4 of the ground's rate, which makes it look farther away: a drag of
    // 100 moves it by 40.
    if (backLayer) backLayer->x += 0.4 * dx;
    if (groundLayer) groundLayer->x += dx;
    redrawBG();
    corelib::profiler().stop("moveBy");
}

// Keeps the row endless. When an end piece comes within one screen width of the centre, the piece
// at the opposite end is carried over beside it. Each call carries at most one piece each way per
// layer, so it has to run after every movement.
void Licenses2::redrawBG() {
    const double W = display::contentWidth();
    if (backBits.size() >= 2) {
        if (std::abs(distanceToCentre(*backLayer, *backBits.front())) < W) {
            auto last = backBits.back();
            backBits.pop_back();
            // Three widths, one per block, take the last block to just before the first.
            last->x -= 3 * backWidth;
            backBits.insert(backBits.begin(), last);
        }
        if (std::abs(distanceToCentre(*backLayer, *backBits.back())) < W) {
            auto first = backBits.front();
            backBits.erase(backBits.begin());
            first->x += 3 * backWidth;
            backBits.push_back(first);
        }
    }
    if (bgBits.size() >= 2) {
        if (std::abs(distanceToCentre(*groundLayer, *bgBits.front())) < W) {
            auto last = bgBits.back();
            bgBits.pop_back();
            // Placed from its new neighbour and not by a fixed distance, so it joins up whatever
            // the number of blocks.
            last->x = bgBits.front()->x - blockWidth;
            bgBits.insert(bgBits.begin(), last);
        }
        if (std::abs(distanceToCentre(*groundLayer, *bgBits.back())) < W) {
            auto first = bgBits.front();
            bgBits.erase(bgBits.begin());
            first->x = bgBits.back()->x + blockWidth;
            bgBits.push_back(first);
        }
    }
    // The ring needs plots to turn.
    if (plotCount < 1) return;
    // Unlike the blocks, the plots keep their places in the vector, and just the two end numbers
    // go round. With five plots, carrying number 5 to the left makes firstPlot 5 and lastPlot 4.
    auto& pf = licencePlots[size_t(firstPlot - 1)];
    if (std::abs(distanceToCentre(*groundLayer, *pf.group)) < W) {
        auto& pl = licencePlots[size_t(lastPlot - 1)];
        pl.group->x = pf.group->x - licenseWidth;
        if (pl.first) placeExtraPlots(pl.group->x);
        int oldLast = lastPlot;
        firstPlot = oldLast;
        lastPlot = oldLast - 1 < 1 ? plotCount : oldLast - 1;
    }
    // Read again, since the step above may have changed which plot is the last.
    auto& pl2 = licencePlots[size_t(lastPlot - 1)];
    if (std::abs(distanceToCentre(*groundLayer, *pl2.group)) < W) {
        auto& pf2 = licencePlots[size_t(firstPlot - 1)];
        pf2.group->x = pl2.group->x + licenseWidth;
        if (pf2.first) placeExtraPlots(pf2.group->x);
        int oldFirst = firstPlot;
        // After the highest number the count starts again at 1.
        firstPlot = oldFirst + 1 > plotCount ? 1 : oldFirst + 1;
        lastPlot = oldFirst;
    }
}

// Follows one finger at a time: a press stops all movement, moves shift the ground, and the
// release chooses between a glide and settling on a plot. The ground already follows before the
// drag threshold is passed; the threshold decides who owns the touch.
bool Licenses2::onScroll(const engine::TouchEvent& e) {
    const double now = engine::runtime().now();
    if (e.phase == TouchPhase::Began) {
        // A press stops any scroll; whether it becomes a tap or a drag is up to
        // the finger.
        offsetNeeded = 0;
        speed = 0;
        fingerDown = true;
        dragging = false;
        touchId_ = e.id;
        lastX_ = e.x;
        lastTime_ = now;
        moves_.clear();
        return true;
    }
    if (!fingerDown || e.id != touchId_) {
        if (e.phase != TouchPhase::Moved) return false;
        // A touch handed on by an object above (an extra plot dragged past its
        // tap): the ground follows it from where it began.
        offsetNeeded = 0;
        speed = 0;
        fingerDown = true;
        dragging = false;
        touchId_ = e.id;
        // Starting from where the touch began makes the first move include the distance covered
        // before it arrived here.
        lastX_ = e.xStart;
        lastTime_ = now;
        moves_.clear();
    }
    const double dx = e.x - lastX_;
    moveBy(dx);
    // Each move is stored with its duration, from which glideSpeed works out the average speed at
    // the release.
    moves_.push_back({dx, now - lastTime_});
    lastX_ = e.x;
    lastTime_ = now;
    if (!dragging &&
        std::hypot(e.x - e.xStart, e.y - e.yStart) > engine::runtime().input().tapMoveLimit) {
        // Past the tap threshold the touch is a drag: the rest of it, its
        // release included, is the ground's alone.
        dragging = true;
        holdsFocus = true;
        engine::setFocus(view, e.id);
    }
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
        fingerDown = false;
        if (holdsFocus) engine::setFocus(nullptr, e.id);
        holdsFocus = false;
        // A touch that stayed within the tap threshold gets no glide. A slow release settles at
        // once, while a faster one is left to enterFrame, which measures its first stretch from
        // lastTime_.
        speed = dragging ? glideSpeed(moves_) : 0;
        if (std::abs(speed) < kSettleSpeed) {
            speed = 0;
            settle();
        }
        dragging = false;
    }
    return true;
}

void Licenses2::settle() {
    if (plotCount < 1) return;
    // What is left to move is the distance of the plot nearest to the centre; enterFrame works it
    // off.
    offsetNeeded = getCurrentLicence().second;
}

// Advances everything that moves, once a frame: first the bobbing and turning parts, then a step
// still to be made, then a glide.
void Licenses2::enterFrame() {
    frame += 1;
    // What bobs slowly moves by whole pixels: a cloud a fifth of a pixel lower
    // would be drawn again, sky and all, for no visible change.
    const double ppu = display::pixelsPerUnit();
    // With 2 pixels per unit, 10.3 becomes 10.5, the nearest place that falls on a whole pixel.
    auto onPixels = [ppu](double v) { return ppu > 0 ? std::round(v * ppu) / ppu : v; };
    for (size_t k = 0; k < clouds.size(); ++k)
        if (isDay && clouds[k].bobbing)
            clouds[k].obj->y = onPixels(
                clouds[k].baseY - 10 * std::cos(frame / 40 + double(k + 1) * std::numbers::pi / 2));
    // The balloons swing by half a degree a frame at most: fifteen steps a
    // second show the same swing at half the drawing.
    for (size_t n = 0; n < balloons.size() && int(frame) % 2 == 0; ++n) {
        // Each balloon is a quarter of a swing ahead of the one before, so they do not move as
        // one.
        double a = frame / 40 + double(n + 1) * std::numbers::pi / 2;
        auto& b = balloons[n];
        b->rotation = 20 * std::sin(a);
        b->x = corelib::objectData(*b).fields.get("baseX").asNumber() - 20 * std::cos(a);
    }
    // The wheels turn by half a degree a frame: fifteen steps of a degree a
    // second turn them as fast at half the drawing.
    for (auto& block : backBits) {
        auto wheel = corelib::objectOf(corelib::objectData(*block).fields.get("wheel"));
        if (!wheel || !corelib::objectData(*wheel).update || int(frame) % 2 != 0) continue;
        // Called for the skipped frame as well, so an update that turns by a fixed amount per call
        // keeps its speed.
        corelib::objectData(*wheel).update(frame - 1);
        corelib::objectData(*wheel).update(frame);
    }
    for (auto& p : licencePlots)
        if (p.update) p.update(frame);
    for (auto& x : extraPlots) {
        if (!x.bobs) continue;
        // The numbers set the plots a third of a swing apart; a full swing takes about 503 frames.
        double a = frame / 80 + (2 * std::numbers::pi / 3) * x.number;
        if (x.shadow) {
            const double y = onPixels(-400 + 80 * std::cos(a));
            if (y == x.obj->y) continue;  // its shadow follows it
            x.obj->y = y;
            // At the lowest point, y -320, the shadow is smallest and darkest, with scale 0.9 and
            // alpha 1; at the highest, y -480, it has scale 1.1 and alpha 0.8.
            x.shadow->xScale = x.shadow->yScale = 1 - 0.1 * std::cos(a);
            x.shadow->alpha = 0.9 + 0.1 * std::cos(a);
        } else {
            x.group->y = onPixels((halfH() - 300) + 80 * std::cos(a));
        }
    }
    // A step (an arrow's, or the settling after a glide) eases out: a fifth
    // of what is left each frame, at least screenSpeed.
    if (offsetNeeded != 0) {
        const double dir = offsetNeeded > 0 ? 1 : -1, left = std::abs(offsetNeeded);
        // The step is capped by what is left, so the ground does not run past its goal. The lower
        // limit of screenSpeed lets it arrive instead of creeping closer without end.
        const double step = std::min(left, std::max(screenSpeed, left * kStepShare));
        moveBy(dir * step);
        // A tiny remainder from rounding counts as arrived, since 0 is what marks the ground as at
        // rest.
        offsetNeeded = left - step < 1e-9 ? 0 : dir * (left - step);
    }
    double now = engine::runtime().now();
    if (std::abs(speed) > 0.01) {
        // The speed is in units per ms, so the distance follows the time that has really passed: 2
        // over 33 ms gives 66.
        moveBy(speed * (now - lastTime_));
        lastTime_ = now;
        // Losing 6 percent a frame halves the speed in about 11 frames.
        speed *= 0.94;
        if (std::abs(speed) < kSettleSpeed && !fingerDown) {
            speed = 0;
            settle();
        }
    } else {
        speed = 0;
    }
}

// Gives the number, from 1, of the plot nearest to the centre, and its signed distance. Plots 2000
// or more away are passed over; if none is left the answer is {1, 0}, which asks for no movement.
std::pair<int, double> Licenses2::getCurrentLicence() const {
    int best = 0;
    double bestD = 0;
    for (size_t i = 0; i < licencePlots.size(); ++i) {
        double d = distanceToCentre(*groundLayer, *licencePlots[i].group);
        if (std::abs(d) < 2000 && (best == 0 || std::abs(d) < std::abs(bestD))) {
            best = int(i) + 1;
            bestD = d;
        }
    }
    if (best == 0) return {1, 0};
    return {best, bestD};
}

void Licenses2::step(int direction) {
    if (plotCount < 1) return;
    // From where the scroll under way is going (the plot it brings to the
    // centre), else from the plot nearest the centre; neighbours are one
    // plot width apart all round the ring.
    const double from = offsetNeeded != 0 ? offsetNeeded : getCurrentLicence().second;
    // One plot to the right means moving the ground left by 460 times its scale. At scale 1, a
    // press with -300 still to go makes it -760. A lone plot is just brought back to the centre.
    offsetNeeded = plotCount > 1 ? from - direction * licenseWidth * groundLayer->xScale : from;
    speed = 0;
}

void Licenses2::goRight() { step(1); }

void Licenses2::goLeft() { step(-1); }

// ---------------------------------------------------------------- sounds

void Licenses2::startVoices() {
    // The timer fires 1.5 seconds after the home was shown, and another scene may be current by
    // then.
    if (hooks().currentScene() != kName) return;
    playVoiceChain(
        sounds, alive_, [] { return hooks().currentScene() == kName; },
        [this](int step) { playing = step; }, [this] { playMusic(); });
}

void Licenses2::playMusic() {
    // Also reached from the side bar's sound button, so the scene and the preference are checked
    // here and not by the callers.
    if (hooks().currentScene() != kName) return;
    if (!app::preferences().byName("soundEnabled").truthy()) return;
    playing = 3;
    Value o(Table::make());
    o.set("loops", -1);
    corelib::audioManager().play(sounds[2], o);
}

void Licenses2::clearSounds() {
    auto& am = corelib::audioManager();
    // The sound now playing fades out over a second and is therefore left out of the unloading
    // below. With playing at 2, that is sounds[1].
    if (playing > 0 && size_t(playing) <= sounds.size())
        am.fadeoutAndKill(sounds[size_t(playing - 1)], 1000);
    // Sounds that the audio manager counts as core stay loaded.
    for (size_t i = 0; i < sounds.size(); ++i)
        if (int(i) + 1 != playing && !am.isCoreSound(sounds[i])) am.unloadSound(sounds[i]);
    playing = 0;
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.licenses2", scenes::home::Licenses2);
