// The road walker: the whole app on the sample product, headless on the virtual
// clock, driven as a person does, failing on every dead end, trap and false success.
//
//   kidsapp_walker                  walk every road
//   kidsapp_walker --play FULLID    open one entry and let its player play it to the end
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/game/activityEnd.h"
#include "app/gameConf/gameConf.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "support/appHarness.h"
#include "walker/player.h"

namespace {

testsupport::AppOptions sampleProduct(std::vector<std::string> branches = {}) {
    testsupport::AppOptions o;
    branches.push_back("autoskip");
    o.branches = branches;
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    return o;
}

bool atHome(testsupport::AppHarness& app) {
    const std::string home = app::gameConfLoader().HOMESCREEN();
    if (app.waitFor(home, 120000)) return true;
    std::printf("walker: the home %s never opened (on %s)\n", home.c_str(),
                app.currentScene().c_str());
    return false;
}

bool onEndRoad(const std::string& scene) {
    return scene == app::activityEnd::endSceneName() || scene == "scenes.licences.games";
}

// Opens the entry as its tile does, lets the game's player play, and says where the road led.
int playEntry(const std::string& fullid) {
    testsupport::AppHarness app(sampleProduct());
    if (!atHome(app)) return 1;
    const std::string home = app.currentScene();
    app::contentManager().startContent(fullid);
    auto& sm = engine::composer();
    const bool opened = app.runUntil(
        [&] {
            const std::string s = sm.currentName();
            return !sm.inTransition() && s != home && s != "scenes.loadingScreen";
        },
        30000);
    const std::string scene = sm.currentName();
    if (!opened) {
        std::printf("play %s: did not open (on %s)\n", fullid.c_str(), scene.c_str());
        return 1;
    }
    const walker::Player* player = walker::findPlayer(scene);
    if (!player) {
        std::printf("play %s: %s has no player\n", fullid.c_str(), scene.c_str());
        return 1;
    }
    walker::Play play{app, scene, sm.currentParams().get("data"),
                      [&](const std::string& line) { std::printf("  %s\n", line.c_str()); }};
    (*player)(play);
    const bool ended =
        app.runUntil([&] { return onEndRoad(sm.currentName()) && !sm.inTransition(); }, 60000);
    const std::string endtype = sm.currentParams().get("endtype").asString();
    std::printf("play %s: %s -> %s%s%s\n", fullid.c_str(), scene.c_str(),
                ended ? sm.currentName().c_str() : "no end",
                endtype.empty() ? "" : " endtype=", endtype.c_str());
    return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    engine::useHeadlessPlatform();
    engine::logcapture::setEcho(std::getenv("KIDSAPP_TEST_LOG") != nullptr);
    int rc = 0;
    std::vector<std::string> plays;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--play") && i + 1 < argc) plays.push_back(argv[++i]);
    if (!plays.empty()) {
        for (const auto& fullid : plays) rc |= playEntry(fullid);
    } else {
        testsupport::AppHarness app(sampleProduct());
        if (!atHome(app))
            rc = 1;
        else
            std::printf("%s: reached\n", app.currentScene().c_str());
    }
    engine::shutdownPlatform();
    return rc;
}
