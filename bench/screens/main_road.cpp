// The start-up screens, the home and the series screen.
#include "app/core/ContentManager.h"
#include "app/core/screenManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "screens.h"

namespace {

using benchscreens::Context;

std::string firstSeries() {
    engine::Value licences = app::contentManager().getLicences();
    return licences.size() ? licences.at(1).get("id").asString() : "";
}

}  // namespace

// A first start: the language screen at rest.
KIDSAPP_BENCH_SCREEN(
    "scenes.selectLangScene", "at rest",
    [](Context& c) {
        if (!c.runUntil([&] { return c.settledOn("scenes.selectLangScene"); }, 60000)) return false;
        c.frames(2000);
        return true;
    },
    nullptr, /*fromHome*/ false, /*savedLanguages*/ false);

// The splash with its animation and bar, as the start goes on.
KIDSAPP_BENCH_SCREEN(
    "scenes.splashScreen", "animating",
    [](Context& c) {
        return c.runUntil([&] { return c.settledOn("scenes.splashScreen"); }, 60000);
    },
    nullptr, /*fromHome*/ false, true, /*frames*/ 150);

// The loading screen the content manager puts up while a pack is fetched.
KIDSAPP_BENCH_SCREEN("scenes.loadingScreen", "waiting", [](Context& c) {
    app::screenManager().update(
        engine::Value(engine::Table::object({{"name", engine::Value("LOAD_START")}})));
    return c.runUntil([&] { return c.settledOn("scenes.loadingScreen"); }, 10000);
});

// The home while a finger drags the ground to and fro.
KIDSAPP_BENCH_SCREEN(
    "scenes.licences.licenses2", "scrolling",
    [](Context& c) {
        c.frames(2500);
        return true;
    },
    [](Context& c, int f) {
        int step = f % 60;
        double x = step < 30 ? 900 - step * 20 : 300 + (step - 30) * 20;
        c.touch(step == 0 ? 0 : (step == 59 ? 2 : 1), x, 400);
    });

// The home left alone: plots, balloons and sky animate.
KIDSAPP_BENCH_SCREEN("scenes.licences.licenses2", "at rest", [](Context& c) {
    c.frames(2500);
    return true;
});

// The first series screen with its tiles.
KIDSAPP_BENCH_SCREEN("scenes.licences.activities", "first page", [](Context& c) {
    engine::Value params(engine::Table::make());
    params.set("license", firstSeries());
    params.set("activity", "videos");
    if (!c.open("scenes.licences.activities", params)) return false;
    c.frames(1500);
    return true;
});

// The scene shown until the app has its home, its badges at rest.
KIDSAPP_BENCH_SCREEN("scenes.demo", "at rest", [](Context& c) {
    if (!c.open("scenes.demo")) return false;
    c.frames(500);
    return true;
});

// The intro video loader playing the sample intro over the splash's sky.
KIDSAPP_BENCH_SCREEN(
    "scenes.video.videoLoader", "playing the intro",
    [](Context& c) {
        app::gameConf().set("introVideoFiles",
                            engine::parseJson(R"({"en": "intro_en.mp4", "fr": "intro_fr.mp4"})"));
        auto handler = std::make_shared<engine::Value>();
        engine::Value cb([handler](const engine::Args& a) -> engine::Value {
            if (!a.empty() && a[0].get("callback").isFunction()) *handler = a[0].get("callback");
            return engine::Value();
        });
        if (!c.open("scenes.video.videoLoader",
                    engine::Value(engine::Table::object({{"callback", cb}}))))
            return false;
        if (!handler->isFunction()) return false;
        (*handler)(engine::Value(engine::Table::object({{"action", engine::Value("playVideo")}})));
        c.frames(3);
        return true;
    },
    nullptr, true, true, /*frames*/ 45);
