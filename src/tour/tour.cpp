/*
 * Plays the app through its main screens by stepping its frame loop, and turns what goes wrong
 * into an exit code. The run passes the language choice, the home and a series screen itself, then
 * hands one shared context to the registered stops, which must all be registered before it starts.
 * Time moves only when frames are run, so a tap or a scene change shows its effect after a wait.
 * Each picture is rendered, saved and then inspected for blank screens and cut texts. Most
 * problems are only counted, so that one run reports many of them.
 */
#include "tour/tour.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <unordered_map>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/slider.h"
#include "corelib/ui/uiMaker.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"

namespace app {

namespace {

engine::Logger tlog("TOUR");

// Past this share of one colour a picture is a blank screen to a child.
constexpr double kFlatShare = 0.9;

// Visibility is inherited: one hidden or nearly transparent ancestor hides the object, so the walk
// goes up to the root. A null object counts as shown, being the end of that walk.
bool shown(const engine::DisplayObject* o) {
    for (; o; o = o->parent())
        if (!o->isVisible || o->alpha < 0.01) return false;
    return true;
}

// Cut on purpose: by a clipping container, or by the screen's edge in a list or
// carousel taller or wider than the screen that a drag moves.
bool cutOnPurpose(const engine::DisplayObject* o) {
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    // The search starts at the parent, so the object's own clip or listener does not excuse it. A
    // group that takes drags but fits the screen, give or take one unit, is no excuse either.
    for (const engine::Group* g = o->parent(); g; g = g->parent()) {
        if (g->clipRect()) return true;
        const auto b = g->contentBounds();
        const bool dragged =
            engine::runtime().input().hasListeners(g) || g->hasEventListener("touch");
        if (dragged && (b.width() > w + 1 || b.height() > h + 1)) return true;
    }
    return false;
}

bool blank(const std::string& s) { return s.find_first_not_of(" \t\n") == std::string::npos; }

// Texts the screen's edge cuts: partly on it, partly off. A text wholly off the
// screen (a page a pager brings in) is not seen.
void cutTexts(const engine::Group& g, std::vector<std::string>& out) {
    // A hidden child is skipped with its whole subtree. The group the walk starts from is not
    // tested here; shown() covers it by going up from each text.
    for (const auto& c : g.children()) {
        if (!c || !c->isVisible || c->alpha < 0.01) continue;
        if (auto* t = dynamic_cast<const engine::Text*>(c.get()); t && !blank(t->text())) {
            const auto b = t->contentBounds();
            const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
            // One unit of overhang is forgiven. A text from x = -1 to 200 is whole, one from -5 to
            // 200 is cut, and one from -50 to 0 is off the screen and ignored.
            const bool on = b.xMax > 0 && b.yMax > 0 && b.xMin < w && b.yMin < h;
            const bool whole = b.xMin >= -1 && b.yMin >= -1 && b.xMax <= w + 1 && b.yMax <= h + 1;
            if (on && !whole && shown(t) && !cutOnPurpose(t)) out.push_back(t->text());
        }
        if (auto* sub = dynamic_cast<const engine::Group*>(c.get())) cutTexts(*sub, out);
    }
}

std::map<std::string, TourStop>& stops() {
    // Built on the first call, so stops can register from the static initialisers of other source
    // files, whatever order these run in.
    static std::map<std::string, TourStop> table;
    return table;
}

}  // namespace

bool registerTourStop(std::string key, TourStop stop) {
    // A key used twice keeps only the later stop. The result is there so that a macro can register
    // by initialising a static constant.
    stops()[std::move(key)] = std::move(stop);
    return true;
}

// The renderer is kept by reference and must outlive the context.
TourContext::TourContext(std::string dir, engine::Renderer& renderer)
    : dir_(std::move(dir)), renderer_(renderer) {}

void TourContext::frames(double ms) {
    auto& rt = engine::runtime();
    // Whole frames are run until the time is reached, so the wait may overshoot by part of a
    // frame. A wait of 0 runs none, and a request to quit ends it early.
    const double until = rt.now() + ms;
    while (rt.now() < until && !rt.quitRequested()) {
        rt.waitForPending();
        rt.frame();
    }
}

bool TourContext::runUntil(const std::function<bool()>& done, double maxMs) {
    auto& rt = engine::runtime();
    const double until = rt.now() + maxMs;
    // The condition is tested before the first frame and before the time limit: one that already
    // holds costs no frame, and one met by the very last frame still succeeds.
    while (!done()) {
        if (rt.now() >= until || rt.quitRequested()) return false;
        rt.waitForPending();
        rt.frame();
    }
    return true;
}

bool TourContext::settledOn(const std::string& scene) const {
    auto& sm = engine::composer();
    // The name alone is not enough, as a scene can be current while its transition still runs.
    return sm.currentName() == scene && !sm.inTransition();
}

bool TourContext::startEntry(const std::string& fullid, const std::string& scene, double maxMs) {
    app::contentManager().startContent(fullid);
    if (runUntil([&] { return settledOn(scene); }, maxMs)) return true;
    fail(fullid + " did not open " + scene);
    return false;
}

bool TourContext::open(const std::string& scene, Value params, double maxMs) {
    // The default argument is not a table; the scene is handed an empty one instead.
    if (!params.isTable()) params = Value(engine::Table::make());
    engine::composer().gotoScene(scene, "", 0, params);
    if (runUntil([&] { return settledOn(scene); }, maxMs)) return true;
    fail(scene + " did not open; now on " + engine::composer().currentName());
    return false;
}

bool TourContext::tapObject(const engine::DisplayObjectRef& obj) {
    if (!obj) return false;
    // The centre is worked out once, before the press. True means there was an object to tap, not
    // that it reacted.
    auto b = obj->contentBounds();
    tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return true;
}

void TourContext::tapAt(double x, double y) {
    auto& in = engine::runtime().input();
    in.touch(engine::TouchPhase::Began, 0, x, y);
    // Frames run between press and release, so the app sees the finger down. None run after the
    // release: the caller has to wait before checking the effect.
    frames(40);
    in.touch(engine::TouchPhase::Ended, 0, x, y);
}

bool TourContext::tapNamed(const std::string& name) {
    return tapObject(engine::display::stage().findByName(name));
}

namespace {
double shotCpu = 0, shotWall = 0;
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}
}  // namespace

double tourShotCpuMs() { return shotCpu; }
double tourShotWallMs() { return shotWall; }

void TourContext::shot(const std::string& file) {
    // Destructors add up the time, so the inspection at the end is counted too. This one is
    // declared before the wait for decodes and includes it; the CPU counter below starts after
    // that wait and leaves it out.
    struct Wall {
        std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
        ~Wall() {
            shotWall +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
        }
    } wall;
    // Pictures decoded in the background (a window's app) are waited for.
    engine::textures::settleDecodes([] { engine::runtime().frame(); });
    const double cpu0 = threadCpuMs();
    struct Count {
        double t0;
        ~Count() { shotCpu += threadCpuMs() - t0; }
    } count{cpu0};
    renderer_.render();
    std::string path = (std::filesystem::path(dir_) / file).string();
    if (renderer_.savePng(path))
        tlog("wrote " + path);
    else
        fail("cannot write " + path);
    look(file);
}

void TourContext::look(const std::string& file) {
    // Every fourth pixel each way is sampled, and each channel is reduced to eight levels, so
    // close shades share a bin. The factor 7.99 keeps a full channel of 1.0 at level 7: white
    // falls in bin 7 * 64 + 7 * 8 + 7 = 511.
    std::unordered_map<int, int> bins;
    int samples = 0;
    for (int y = 2; y < renderer_.pixelHeight(); y += 4)
        for (int x = 2; x < renderer_.pixelWidth(); x += 4, ++samples) {
            const auto c = renderer_.pixel(x, y);
            ++bins[int(c.r * 7.99) * 64 + int(c.g * 7.99) * 8 + int(c.b * 7.99)];
        }
    int most = 0;
    for (const auto& [bin, count] : bins) most = std::max(most, count);
    // The share must be exceeded: of 1000 samples, 900 alike pass and 901 fail. Without samples
    // there is nothing to judge.
    if (samples && most > kFlatShare * samples) {
        char pct[16];
        std::snprintf(pct, sizeof pct, "%.0f", 100.0 * most / samples);
        fail(file + ": the screen is mostly one flat colour (" + pct + " %)");
    }
    std::vector<std::string> cut;
    cutTexts(engine::display::stage(), cut);
    for (const auto& text : cut) fail(file + ": the screen's edge cuts the text \"" + text + "\"");
}

// Only logs and counts; a stop that cannot go on must return by itself. One picture can add
// several failures.
void TourContext::fail(const std::string& why) {
    tlog(why);
    ++failures_;
}

int runTour(const std::string& dir, engine::Renderer& renderer, int shard, int shards) {
    std::error_code ec;
    // The error code keeps this from throwing. A folder that could not be made shows up later,
    // when its pictures cannot be written.
    std::filesystem::create_directories(dir, ec);
    TourContext t(dir, renderer);
    const std::string home = gameConfLoader().HOMESCREEN();
    const std::string language = "scenes.selectLangScene";
    // A first start with several languages asks for one: take the one offered.
    if (t.runUntil([&] { return t.settledOn(language) || t.settledOn(home); }, 60000) &&
        t.settledOn(language)) {
        t.frames(1000);
        if (!t.tapObject(corelib::uiMaker().findElement("okBtn", "scenes.selectLangScreen")))
            tlog("no confirm button on the language screen");
        t.frames(1500);
    }
    // Holds at once when the app started straight on the home. Without the home nothing further
    // can be visited, so the run ends here instead of counting a failure.
    if (!t.runUntil([&] { return t.settledOn(home); }, 120000)) {
        tlog("the home did not open; now on " + engine::composer().currentName());
        return 1;
    }
    t.frames(2500);  // the fade-in and the first swing of the balloons
    t.shot("home.png");

    if (!t.tapNamed("home.arrowRight")) t.fail("no arrow on the home");
    t.frames(4000);
    t.shot("home_scrolled.png");

    Value licences = contentManager().getLicences();
    // Tables count from 1, so this is the first licence; with none, the id is left empty.
    std::string first = licences.size() ? licences.at(1).get("id").asString() : "";
    Value params(engine::Table::make());
    params.set("license", first);
    params.set("activity", "videos");
    const std::string series = "scenes.licences.activities";
    engine::composer().gotoScene(series, "crossFade", 500, params);
    if (!t.runUntil([&] { return t.settledOn(series); }, 10000)) {
        tlog("the series screen did not open");
        return 1;
    }
    t.frames(1500);
    t.shot("series.png");
    // Its second page: of the videos, else of the games, as a child would switch.
    if (corelib::slider::pageCount() < 2) {
        t.tapNamed("activity2");
        t.frames(1000);
    }
    if (corelib::slider::pageCount() > 1)
        corelib::slider::gotoPage(2);
    else
        tlog("the series " + first + " has one page");
    t.frames(1500);
    t.shot("series_page2.png");

    // The other screens, each area's stops in key order.
    std::string area;
    int areaIndex = -1;
    for (auto& [key, stop] : stops()) {
        // Keys are sorted, so an area's stops follow each other: "35-stickers.1-reward" and
        // "35-stickers.2-album" share one index. Areas are numbered before any is skipped, which
        // gives every shard the same numbering. With two shards, shard 0 runs areas 0, 2, 4 and
        // shard 1 the others.
        if (std::string a = key.substr(0, key.find('.')); a != area) area = a, ++areaIndex;
        if (shards > 1 && areaIndex % shards != shard) continue;
        tlog("stop " + key);
        stop(t);
    }
    return t.failures() ? 1 : 0;
}

}  // namespace app
