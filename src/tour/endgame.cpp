// Tour stops of the end of a game: the win celebration at 1000 ms over a won
// game, the end screen it leads to, and the end screen of a video that is not
// on the device.
#include "app/core/ContentManager.h"
#include "app/game/mainGame.h"
#include "app/game/videoPlayer.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "tour/tour.h"

namespace {

using engine::Table;
using engine::Value;

Value sample(const std::string& fullid) {
    return engine::deepCopy(app::contentManager().getAvailableData(fullid));
}

}  // namespace

KIDSAPP_TOUR_STOP("30-endgame.1-win", [](app::TourContext& t) {
    // A game of the sample won over the screen at hand: the frame, then its end.
    auto* scene = engine::composer().current();
    Value entry = sample("games.Quendor.memory5");
    if (!scene || !entry.isTable()) return t.fail("no screen or entry for a won game");
    auto frame = app::MainGame::create(scene->view.get(), app::MainGame::gameMode::free,
                                       app::contentManager().fillGame(entry));
    frame->endGame("win");
    t.frames(1000);
    t.shot("celebration.png");
    if (!t.runUntil([&] { return t.settledOn("scenes.endGame"); }, 10000))
        return t.fail("the celebration did not lead to the end screen");
    t.frames(500);
    t.shot("endgame_win.png");
});

KIDSAPP_TOUR_STOP("30-endgame.2-video", [](app::TourContext& t) {
    // A video whose file is not kept (one that is plays at once, on into the next
    // stops): these stops come before the media stops, which keep videos.
    Value video;
    for (const char* id : {"videos.Quendor.v2", "videos.Quendor.v1", "videos.Fimbo.v1"}) {
        Value v = sample(id);
        if (v.isTable() && !app::videoPlayer().localFileExists(v)) {
            video = v;
            break;
        }
    }
    if (!video.isTable()) {
        engine::log("[TOUR] every sample video is on the device: no video choice to show");
        return;
    }
    Value p(Table::make());
    p.set("data", video);
    p.set("endtype", "start_video");
    if (!t.open("scenes.endGame", p)) return;
    t.frames(1000);
    t.shot("endgame_video.png");
});
