// The whole app on its online branch against the local web service: login by
// device id, the start-up packs on the splash, a second start that fetches
// nothing, an activity pack behind the loading screen (also from its tile), and
// the retry when the server cannot be reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/configManager.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "app/tools/popupManager.h"
#include "corelib/ui/tiles.h"
#include "devserver/server.h"
#include "engine/files.h"
#include "engine/scene.h"
#include "support/appHarness.h"
#include "support/localService.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AppHarness;
using testsupport::AppOptions;

const char* kHome = "scenes.licences.licenses2";
const char* kPrefs = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";

devserver::Server& server() {
    static const bool started = [] {
        EXPECT_TRUE(testsupport::localService().running());
        return true;
    }();
    (void)started;
    return testsupport::localService();
}

// The online branch pointed at `port` (the server's, or the refused one).
AppOptions onlineOptions(int port, const std::string& dataDir = "") {
    AppOptions o;
    o.branches = std::vector<std::string>{"online", "autoskip"};
    o.preferencesJson = kPrefs;
    o.dataDir = dataDir;
    o.beforeStart = [port] {
        app::gameConfLoader().setSettings(testsupport::localServiceSettings(port));
    };
    return o;
}

bool homeAsked(const AppHarness& h) {
    for (const auto& r : h.sceneRequests())
        if (r.name == kHome) return true;
    return false;
}

size_t packRequests() { return server().requestCount("packs"); }

struct OnlineApp : ::testing::Test {
    void SetUp() override {
        server().clearFaults();
        server().clearRequests();
        std::string tmpl = (fs::temp_directory_path() / "kidsapp-online-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        data = tmpl;
    }
    void TearDown() override {
        server().clearFaults();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    std::string data;
};

TEST_F(OnlineApp, FirstStartLogsInDownloadsTheStartupPacksThenASecondStartFetchesNothing) {
    size_t accounts = 0;
    {
        AppHarness h(onlineOptions(server().port(), data));
        EXPECT_EQ(app::gameConf().get("http_root").asString(),
                  "http://localhost:" + std::to_string(server().port()) + "/ws/");
        ASSERT_TRUE(h.runUntil([&] { return homeAsked(h); }, 120000)) << "no home request";

        // Logged in by the device id: the server made the device's account.
        auto login = server().lastRequest("startup");
        ASSERT_TRUE(login);
        EXPECT_EQ(login->params.value("mode", ""), "device");
        EXPECT_FALSE(login->params.value("deviceid", "").empty());
        EXPECT_TRUE(app::networkManager().getUserId().truthy());
        EXPECT_EQ(server().requestCount("catalog"), 1u);
        accounts = server().users().size();

        // The start-up packs: every series descriptor and the text pack, fetched
        // and unpacked into the caches.
        EXPECT_GT(packRequests(), 1u);
        EXPECT_TRUE(engine::files::exists("content/interface/Fimbo/all/content.json",
                                          engine::BaseDir::Caches));
        EXPECT_TRUE(
            engine::files::exists("content/loc/common/en/content.json", engine::BaseDir::Caches));

        // Progress reached the splash: several steps, the last one full.
        std::set<std::string> steps;
        for (const auto& l : h.logLines())
            if (l.rfind("[SCREEN MANAGER] pct = ", 0) == 0) steps.insert(l);
        EXPECT_GT(steps.size(), 2u);
        EXPECT_TRUE(h.find("statusBarFill"));
        // The home: a fade of 1000 ms with the videos activity.
        for (const auto& r : h.sceneRequests())
            if (r.name == kHome) {
                EXPECT_EQ(r.effect, "fade");
                EXPECT_EQ(r.time, 1000);
                EXPECT_EQ(r.params.get("activity").asString(), "videos");
            }
    }
    server().clearRequests();
    {
        AppHarness h(onlineOptions(server().port(), data));
        ASSERT_TRUE(h.runUntil([&] { return homeAsked(h); }, 120000));
        // The saved user logs in again (no new account) and nothing is downloaded.
        EXPECT_EQ(server().requestCount("startup"), 1u);
        EXPECT_EQ(server().users().size(), accounts);
        EXPECT_EQ(packRequests(), 0u);
        EXPECT_EQ(server().requestCount("s3file"), 0u);

        // The server configuration through the web-service core.
        app::configManager().testUpdateConfig();
        ASSERT_TRUE(h.runUntil([] { return app::globals().CONFIG_INIT_FROM_SERVER; }, 10000));
        EXPECT_EQ(server().requestCount("getconfig"), 1u);
        EXPECT_EQ(app::globals().version.get("none").asNumber(), 1);
    }
}

TEST_F(OnlineApp, AStaleEntryIsFetchedBehindTheLoadingScreenAndItsSceneIsAskedFor) {
    AppHarness h(onlineOptions(server().port(), data));
    ASSERT_TRUE(h.runUntil([&] { return homeAsked(h); }, 120000));
    const std::string fullid = "games.83kt.puzzle1";
    // The shipped copy is older than the server's.
    EXPECT_FALSE(
        engine::files::exists("content/games/83kt/puzzle1/content.json", engine::BaseDir::Caches));
    server().clearRequests();

    std::vector<std::string> asked;
    app::contentServices().gotoScene = [&](const std::string& name, const engine::Value& p) {
        asked.push_back(name);
        EXPECT_EQ(p.get("data").get("fullid").asString(), fullid);
        return true;
    };
    app::contentManager().startContent(fullid);
    ASSERT_TRUE(h.runUntil([&] { return !asked.empty(); }, 60000)) << "no scene asked for";

    bool loading = false;
    for (const auto& r : h.sceneRequests()) loading |= r.name == "scenes.loadingScreen";
    EXPECT_TRUE(loading) << "the loading screen was not asked for";
    auto s3 = server().requests("s3file");
    ASSERT_FALSE(s3.empty());
    EXPECT_EQ(s3.front().params.value("fullid", ""), fullid);
    EXPECT_TRUE(
        engine::files::exists("content/games/83kt/puzzle1/content.json", engine::BaseDir::Caches));
    EXPECT_EQ(asked.front(), "scenes.games.puzzle");
}

// A child on a games page taps a tile whose pack is not on the device: the
// loading screen stands in front while the pack comes from the web service,
// then the game opens and the loading screen is gone.
TEST_F(OnlineApp, ATileWhosePackIsNotOnTheDeviceOpensItsGameBehindTheLoadingScreen) {
    AppHarness h(onlineOptions(server().port(), data));
    ASSERT_TRUE(h.runUntil([&] { return AppHarness::settled(kHome); }, 120000));
    h.advance(1500);
    corelib::commonUI::resetTilesForTests();
    const std::string fullid = "games.Wbk.memory1";
    ASSERT_FALSE(
        engine::files::exists("content/games/Wbk/memory1/content.json", engine::BaseDir::Caches));
    engine::Value p(engine::Table::make());
    p.set("license", "Wbk");
    p.set("activity", "games");
    ASSERT_TRUE(h.open("scenes.licences.activities", p));
    server().clearRequests();

    ASSERT_TRUE(h.tapNamed("tile." + fullid));
    bool loading = false, bar = false;
    ASSERT_TRUE(h.runUntil(
        [&] {
            if (engine::composer().currentName() == "scenes.loadingScreen") {
                loading = true;
                bar |= h.find("loadingBarFill") != nullptr;
            }
            return AppHarness::settled("scenes.games.memory");
        },
        60000))
        << "on " << h.currentScene();
    EXPECT_TRUE(loading) << "the pack came with no loading screen in front";
    EXPECT_TRUE(bar) << "the loading screen showed no progress bar";
    auto s3 = server().requests("s3file");
    ASSERT_FALSE(s3.empty());
    EXPECT_EQ(s3.front().params.value("fullid", ""), fullid);
    EXPECT_TRUE(
        engine::files::exists("content/games/Wbk/memory1/content.json", engine::BaseDir::Caches));
    EXPECT_FALSE(h.find("loadingBar")) << "the loading screen stays behind the game";
    EXPECT_EQ(engine::composer().currentParams().get("data").get("fullid").asString(), fullid);
}

// An installed game whose update cannot be fetched (the pack missing, or cut after
// its headers) opens its copy on the device: said once, the update left for later
// and tried again then.
TEST_F(OnlineApp, AnInstalledGameWhoseUpdateFailsOpensTheCopyOnTheDevice) {
    AppHarness h(onlineOptions(server().port(), data));
    ASSERT_TRUE(h.runUntil([&] { return homeAsked(h); }, 120000));
    const std::string fullid = "games.83kt.puzzle1";
    auto& svc = app::contentServices();
    std::vector<std::string> asked;
    svc.gotoScene = [&](const std::string& name, const engine::Value& p) {
        asked.push_back(name);
        EXPECT_EQ(p.get("data").get("fullid").asString(), fullid);
        return true;
    };
    double now = 1e9;
    svc.nowSeconds = [&] { return now; };
    auto& pm = app::popupManager();
    std::string failed;
    auto open = [&] {
        asked.clear();
        failed.clear();
        app::contentManager().startContent(fullid, nullptr,
                                           [&](const engine::Value& m) { failed = m.asString(); });
        return h.runUntil([&] { return !asked.empty() || !failed.empty() || pm.popupActive; },
                          60000);
    };

    // The pack is missing: the copy on the device opens once the child has read why.
    server().setFault("packs", devserver::Fault::httpStatus(404));
    ASSERT_TRUE(open());
    EXPECT_EQ(failed, "");
    ASSERT_TRUE(pm.popupActive);
    EXPECT_EQ(pm.currentPopup.get("text").asString(),
              app::_t("update_failed_the_copy_on_the_device_plays"));
    EXPECT_TRUE(h.logged("the update of " + fullid + " failed"));
    pm.showNextPopup();
    ASSERT_TRUE(h.runUntil([&] { return !asked.empty(); }, 10000));
    EXPECT_EQ(asked.front(), "scenes.games.puzzle");
    EXPECT_FALSE(
        engine::files::exists("content/games/83kt/puzzle1/content.json", engine::BaseDir::Caches));

    // Opened again soon after: at once, without asking the server or saying it again.
    server().clearRequests();
    ASSERT_TRUE(open());
    EXPECT_EQ(asked.front(), "scenes.games.puzzle");
    EXPECT_FALSE(pm.popupActive);
    EXPECT_EQ(server().requestCount("s3file"), 0u);

    // Later the update is tried again; cut short, the copy on the device still opens
    // and nothing is said twice.
    now += 1201;
    server().setFault("packs", devserver::Fault::dropConnection());
    ASSERT_TRUE(open());
    EXPECT_EQ(server().requestCount("s3file"), 1u);
    EXPECT_FALSE(pm.popupActive);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "scenes.games.puzzle");
    EXPECT_EQ(failed, "");

    // Once the server has it again, the update comes in.
    now += 1201;
    server().clearFaults();
    ASSERT_TRUE(open());
    EXPECT_EQ(asked.front(), "scenes.games.puzzle");
    EXPECT_TRUE(
        engine::files::exists("content/games/83kt/puzzle1/content.json", engine::BaseDir::Caches));
}

// A server that faults on every call after a first start, its 500s carrying a JSON
// error of their own: the saved user plays with the content on the device, as when
// the server cannot be reached at all; the server's message is logged.
TEST_F(OnlineApp, AServerFaultAtLoginLetsTheSavedUserInWithTheContentOnTheDevice) {
    {
        AppHarness h(onlineOptions(server().port(), data));
        ASSERT_TRUE(h.runUntil([&] { return homeAsked(h); }, 120000));
    }
    for (int status : {500, 503}) {
        SCOPED_TRACE(status);
        server().clearRequests();
        devserver::Fault f = devserver::Fault::httpStatus(status);
        f.withErrorMsg("database gone").addErrorCode("err_internal");
        server().setFault("*", f);
        AppHarness h(onlineOptions(server().port(), data));
        ASSERT_TRUE(h.runUntil([&] { return homeAsked(h); }, 120000));
        EXPECT_GE(server().requestCount("startup"), 1u);
        EXPECT_FALSE(app::popupManager().popupActive)
            << app::popupManager().currentPopup.get("text").asString();
        EXPECT_TRUE(h.logged("the saved user plays on without it"));
        EXPECT_TRUE(h.logged("error_msg: database gone"));
    }
    EXPECT_TRUE(
        engine::files::exists("content/interface/Fimbo/all/content.json", engine::BaseDir::Caches));
}

TEST_F(OnlineApp, WithoutTheServerTheNeedInternetPopupShowsAndStartupIsRetriedAfter5000ms) {
    // A failed login: the server drops the first "startup".
    server().setFault("startup", devserver::Fault::dropConnection().only(1));
    AppHarness h(onlineOptions(server().port(), data));
    auto& pm = app::popupManager();
    ASSERT_TRUE(h.runUntil([&] { return pm.popupActive; }, 30000));
    EXPECT_EQ(pm.currentPopup.get("text").asString(), app::_t("need_internet"));
    EXPECT_EQ(pm.currentPopup.get("width").asNumber(), 600);
    EXPECT_EQ(pm.currentPopup.get("height").asNumber(), 400);
    EXPECT_FALSE(homeAsked(h));

    const size_t logins = server().requestCount("startup");
    pm.showNextPopup();  // OK
    h.advance(4900);
    EXPECT_EQ(server().requestCount("startup"), logins);
    ASSERT_TRUE(h.runUntil([&] { return homeAsked(h); }, 120000));
    EXPECT_EQ(server().requestCount("startup"), logins + 1);
}

TEST_F(OnlineApp, NoServerAtAllGivesTheSamePopup) {
    AppHarness h(onlineOptions(testsupport::refusedPort(), data));
    auto& pm = app::popupManager();
    ASSERT_TRUE(h.runUntil([&] { return pm.popupActive; }, 30000));
    EXPECT_EQ(pm.currentPopup.get("text").asString(), app::_t("need_internet"));
    EXPECT_FALSE(homeAsked(h));
    // Dismissed, the retry asks again.
    pm.showNextPopup();
    h.advance(5100);
    EXPECT_TRUE(h.runUntil([&] { return pm.popupActive; }, 30000));
}

}  // namespace
