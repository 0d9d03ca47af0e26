// The parents' pages: the brand page and the downloaded-video manager (six
// stored videos) while flicks keep them coasting, and the information page,
// feedback, the admin menu and the legacy settings screen at rest.
#include "app/core/ContentManager.h"
#include "app/game/videoPlayer.h"
#include "app/ui/parents.h"
#include "engine/files.h"
#include "screens.h"

namespace {

using benchscreens::Context;

bool storeVideos(int count) {
    int stored = 0;
    const engine::Value all = app::contentManager().getAllVideos(false);
    for (const auto& [id, entry] : all.asTable()->entries()) {
        if (stored == count) break;
        auto path = app::videoPlayer().getLocalFilepath(entry);
        if (path && engine::files::writeFile(*path, "video", app::videoPlayer().videoDir()))
            ++stored;
    }
    return stored == count;
}

// Every 60 frames: a flick up, then half a second later a flick down, each
// released fast so that the column coasts in between.
void flicks(Context& c, int f, double x) {
    const int step = f % 60;
    if (step <= 4) c.touch(step == 0 ? 0 : (step == 4 ? 2 : 1), x, 600 - step * 80);
    if (step >= 30 && step <= 34)
        c.touch(step == 30 ? 0 : (step == 34 ? 2 : 1), x, 200 + (step - 30) * 80);
}

bool openAtRest(Context& c, const std::string& scene) {
    if (!c.open(scene)) return false;
    c.frames(1000);
    return true;
}

KIDSAPP_BENCH_SCREEN(
    "scenes.parents.tamaroo", "coasting",
    [](Context& c) { return openAtRest(c, "scenes.parents.tamaroo"); },
    [](Context& c, int f) { flicks(c, f, app::parentsUI::offsetCenter() - 400); });

KIDSAPP_BENCH_SCREEN(
    "scenes.parents.manageVideos", "six rows coasting",
    [](Context& c) { return storeVideos(6) && openAtRest(c, "scenes.parents.manageVideos"); },
    [](Context& c, int f) { flicks(c, f, app::parentsUI::offsetCenter()); });

KIDSAPP_BENCH_SCREEN("scenes.parents.label", "at rest",
                     [](Context& c) { return openAtRest(c, "scenes.parents.label"); });

KIDSAPP_BENCH_SCREEN("scenes.parents.feedback", "at rest",
                     [](Context& c) { return openAtRest(c, "scenes.parents.feedback"); });

KIDSAPP_BENCH_SCREEN("scenes.admin.home", "at rest",
                     [](Context& c) { return openAtRest(c, "scenes.admin.home"); });

KIDSAPP_BENCH_SCREEN("scenes.settings.settingsMenu", "at rest",
                     [](Context& c) { return openAtRest(c, "scenes.settings.settingsMenu"); });

}  // namespace
