/*
 * Supplies the home screen's calculations and its links to the rest of the app, without drawing
 * anything. Layout and speed functions depend only on their arguments and shared constants, while
 * the functions on marks and versions accept loosely typed Values and fall back to defaults. Calls
 * to services go through the single table returned by hooks(), whose entries can be replaced and
 * later restored with resetHooks.
 */
#include "scenes/licences/homeModel.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/configManager.h"
#include "app/core/tools.h"
#include "app/gameConf/gameConf.h"
#include "app/main/appMain.h"
#include "corelib/net/push.h"
#include "corelib/tools/audioManager.h"
#include "engine/device.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/scene.h"

namespace scenes::home {

using engine::Table;

// Each step goes one width further than the last and in the opposite direction, so plots fan out
// from the centre: for k from 0 to 4 the result is 0, 1, -1, 2 and -2 widths.
double plotX(int k) {
    double x = 0;
    for (int i = 1; i <= k; ++i) x += (i % 2 ? 1 : -1) * i * licenseWidth;
    return x;
}

// The mirror image of plotX, shifted by 250: the first plot lies one width to the left, the second
// one width to the right.
double extraPlotX(int k) {
    double x = 250;
    for (int i = 1; i <= k; ++i) x += (i % 2 ? -1 : 1) * i * licenseWidth;
    return x;
}

// An even series count is widened by one plot, so 4 and 5 series both ask for 5 widths.
int groundBlockCount(int series, double w1, double w2) {
    double width = series * licenseWidth + (series % 2 == 0 ? licenseWidth : 0);
    // Block widths come from pictures; none (a missing one) gives the fewest blocks.
    if (!(w1 + w2 > 0)) return 2;
    // Blocks come in pairs of w1 and w2, so the result is even. A width of 3000 with blocks of 700
    // and 800 needs 2 pairs, which makes 4 blocks.
    return std::max(2, 2 * engine::clampedTo<int>(std::ceil(width / (w1 + w2)), 1, 1 << 20, 1));
}

// Divides the total distance by the total time, so long moves weigh more than short ones: moves of
// 10 in 10 and 30 in 20 give 40/30, or 1.33, before the limit. An empty list gives 0.
double glideSpeed(const std::vector<Move>& moves) {
    double dx = 0, dt = 0;
    for (const auto& m : moves) {
        dx += m.dx;
        dt += m.dt;
    }
    // A drag whose moves all came within one instant has no measurable speed.
    if (!(dt > 0)) return 0;
    return std::clamp(dx / dt, -screenSpeed, screenSpeed);
}

std::string flagTypeOf(const std::string& type) {
    if (type == "videos") return "video";
    if (type == "games") return "game";
    if (type == "books") return "book";
    return type;
}

// For "videos.abc.3" at place 2, newcontent maps the whole id to 2 and newplots maps "abc" to
// "video". The first id of a series decides its flag. Places count empty ids too, so they match
// the original list.
Value buildMarks(const Value& file) {
    Value list = file.get("newContent");
    if (!list.isTable()) list = Value(Table::make());
    Value marks(Table::make()), positions(Table::make()), plots(Table::make());
    marks.set("new", list);
    for (size_t p = 1; p <= list.size(); ++p) {
        std::string id = list.at(p).asString();
        if (id.empty()) continue;
        positions.set(id, double(p));
        size_t dot = id.find('.');
        // An id without a series part marks no plot.
        if (dot == std::string::npos) continue;
        size_t dot2 = id.find('.', dot + 1);
        std::string series =
            id.substr(dot + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot - 1);
        if (series.empty() || plots.get(series).truthy()) continue;
        plots.set(series, flagTypeOf(id.substr(0, dot)));
    }
    marks.set("newcontent", positions);
    marks.set("newplots", plots);
    return marks;
}

// A string version is parsed as JSON, so "3.2" becomes the number 3.2. The server's number can
// raise the ceiling but not lower it below the app's own version.
double versionCeiling(const Value& appversion, const Value& serverVersion) {
    double app = appversion.isNumber() ? appversion.asNumber() : 0;
    if (appversion.isString()) app = Value(engine::parseJson(appversion.strRef())).asNumber(0);
    if (serverVersion.isNumber()) return std::max(app, serverVersion.asNumber());
    return app;
}

// Content without a numeric version is open to all app versions.
bool versionAllowed(const Value& version, double ceiling) {
    if (!version.isNumber()) return true;
    return version.asNumber() <= ceiling;
}

bool isHomeMethod(const std::string& name) {
    return name == "gotoLatestNews" || name == "gotoAlbum" || name == "playRandomVideoPlaylist";
}

namespace {

std::string codeOf(const std::string& platform) {
    if (platform == "iPhone OS") return "ios";
    if (platform == "Android") return "android";
    if (platform == "Mac OS X") return "osx";
    if (platform == "Win") return "win";
    return "none";
}

// Services are looked up inside the lambdas, when a hook is called, so building the table touches
// none of them.
Hooks defaults() {
    Hooks h;
    h.checkUpdate = [](std::function<void()> cb) {
        app::contentManager().checkUpdate([cb](const Value&) {
            if (cb) cb();
        });
    };
    h.setup = [](std::function<void()> cb) {
        app::contentManager().setup([cb](const Value&) {
            if (cb) cb();
        });
    };
    h.downloadBusy = [] { return !app::contentManager().currentDownload().empty(); };
    h.clearTemp = [] { app::clearTempDir(); };
    h.tryRegisterPush = [] { corelib::pushManager().tryRegisterPush(); };
    h.testUpdateConfig = [] { app::configManager().testUpdateConfig(); };
    h.logEventScreen = [](const std::string& scene, const Value& params) {
        app::tools::logEventScreen(scene, params);
    };
    h.gotoScene = [](const std::string& scene, const std::string& effect, double ms,
                     const Value& params) {
        return engine::composer().gotoScene(scene, effect, ms, params);
    };
    h.fadeToHome = [](const Value& params, const std::string& scene) {
        app::tools::fadeToHome({}, params, scene);
    };
    h.startLatestNews = [] { app::contentManager().startLatestNews(); };
    h.currentScene = [] { return engine::composer().currentName(); };
    h.platformName = [] { return engine::device::platformName(); };
    // Goes through hooks() and not straight to the device, so replacing platformName changes the
    // code as well.
    h.platformCode = [] { return codeOf(hooks().platformName()); };
    h.serverVersions = [] { return app::globals().version; };
    h.setBackButtonCallback = [](std::function<void()> f) {
        app::globals().backButtonCallback = std::move(f);
    };
    h.setSpecialContext = [](const std::string& c) { app::globals().specialContext = c; };
    return h;
}

}  // namespace

Hooks& hooks() {
    static Hooks h = defaults();
    return h;
}

void resetHooks() { hooks() = defaults(); }

// The empty table is stored in the globals before it is returned, so what a caller adds is kept.
Value& animationData() {
    Value& data = app::globals().animationData;
    if (!data.isTable()) data = Value(Table::make());
    return data;
}

// Needs at least two sounds, since sounds[1] is read unchecked; further ones are ignored. The
// second starts from the completion of the first, and only if the owner lives and is still
// current. onDone tests the owner's life alone.
void playVoiceChain(const std::vector<std::string>& sounds, std::weak_ptr<bool> alive,
                    std::function<bool()> isCurrent, std::function<void(int)> onStep,
                    std::function<void()> onDone) {
    auto whenDone = [](std::function<void()> next) {
        Value o(engine::Table::make());
        o.set("onComplete", Value([next](const engine::Args&) -> Value {
                  next();
                  return Value();
              }));
        return o;
    };
    // Copied because the callback runs after this function has returned, when the caller's vector
    // may be gone.
    std::string second = sounds[1];
    onStep(1);
    corelib::audioManager().play(sounds[0],
                                 whenDone([alive, isCurrent, onStep, onDone, second, whenDone] {
                                     if (alive.expired() || !isCurrent()) return;
                                     onStep(2);
                                     corelib::audioManager().play(second, whenDone([alive, onDone] {
                                                                      if (!alive.expired())
                                                                          onDone();
                                                                  }),
                                                                  true);
                                 }),
                                 true);
}

}  // namespace scenes::home
