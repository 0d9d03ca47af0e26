// Tour stops of the parents' pages: the information and brand pages, the
// downloaded-video manager with three stored videos, feedback, the admin menu
// and the legacy settings screen.
#include "app/core/ContentManager.h"
#include "app/game/videoPlayer.h"
#include "engine/files.h"
#include "tour/tour.h"

namespace {

// Puts a file where the video service keeps each of the first `count` videos.
int storeVideos(int count) {
    int stored = 0;
    engine::Value all = app::contentManager().getAllVideos(false);
    for (const auto& [id, entry] : all.asTable()->entries()) {
        if (stored == count) break;
        auto path = app::videoPlayer().getLocalFilepath(entry);
        if (path && engine::files::writeFile(*path, "stored video", app::videoPlayer().videoDir()))
            ++stored;
    }
    return stored;
}

void page(app::TourContext& t, const std::string& scene, const std::string& file) {
    if (!t.open(scene)) return;
    t.frames(800);
    t.shot(file);
}

KIDSAPP_TOUR_STOP("71-parents_pages.1-label", [](app::TourContext& t) {
    page(t, "scenes.parents.label", "parents_label.png");
});

KIDSAPP_TOUR_STOP("71-parents_pages.2-tamaroo", [](app::TourContext& t) {
    page(t, "scenes.parents.tamaroo", "parents_tamaroo.png");
});

KIDSAPP_TOUR_STOP("71-parents_pages.3-manageVideos", [](app::TourContext& t) {
    if (storeVideos(3) != 3) return t.fail("could not store the sample videos");
    page(t, "scenes.parents.manageVideos", "parents_manage_videos.png");
});

KIDSAPP_TOUR_STOP("71-parents_pages.4-feedback", [](app::TourContext& t) {
    page(t, "scenes.parents.feedback", "parents_feedback.png");
});

KIDSAPP_TOUR_STOP("71-parents_pages.5-admin",
                  [](app::TourContext& t) { page(t, "scenes.admin.home", "admin_home.png"); });

KIDSAPP_TOUR_STOP("71-parents_pages.6-settings", [](app::TourContext& t) {
    page(t, "scenes.settings.settingsMenu", "settings_menu.png");
});

}  // namespace
