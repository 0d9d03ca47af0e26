#include "app/main/appMain.h"

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/WordManager.h"
#include "app/core/configManager.h"
#include "app/core/contentServices.h"
#include "app/core/introVideo.h"
#include "app/core/screenManager.h"
#include "app/gameConf/gameConf.h"
#include "app/main/wiring.h"
#include "app/net/FacebookManager.h"
#include "app/net/netManager.h"
#include "app/net/netRecords.h"
#include "app/tools/dragState.h"
#include "app/tools/popupManager.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/core/playerBehaviorLog.h"
#include "corelib/coreapp.h"
#include "corelib/net/netCore.h"
#include "corelib/net/netHooks.h"
#include "corelib/net/push.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/uiMaker.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/net.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace app {

namespace {
engine::Logger trans("TRANS");

struct Installed {
    std::vector<engine::ListenerId> listeners;
};
Installed& installed() {
    static Installed i;
    return i;
}
}  // namespace

void clearTempDir() {
    for (const auto& name : engine::files::list("", engine::BaseDir::Temporary))
        engine::files::remove(name, engine::BaseDir::Temporary);
}

void runEntryPoint(const EntryOptions& opts) {
    // 1. process-wide state
    resetGlobals();
    // The hook tables of the modules, before any of them loads.
    wireServices();
    // 2. vector helpers and timer states are the engine's own.
    // 3. constants: the content area as the screens lay themselves out
    auto& loader = gameConfLoader();
    loader.setScreenMetrics(engine::display::contentWidth(), engine::display::contentHeight());
    if (opts.branches) loader.setBranches(*opts.branches);
    // 4-5. configuration and the core library
    Value conf = loader.load();
    corelib::coreapp().init(conf, "corelib.");
    conf = corelib::coreapp().getGameConf();
    // Visits, launches and resumes: counted by the core library from the start event on.
    installed().listeners.push_back(corelib::listenToSystemEvents());
    // 6. texts and preferences
    translations();
    preferences();
    // 7. font, the win and wrong sounds, the UI kit
    auto& g = globals();
    g.fawnFont = conf.get("font").asString(g.fawnFont);
    g.pushManager = corelib::coreapp().getPushManager();
    auto& inst = installed();
    // Preloaded where the UI kit plays them from: one copy each.
    corelib::commonUI::winFile();
    corelib::commonUI::wrongFile();
    for (const char* m : {"ui.uiMaker", "ui.commonUi", "tools.debugTablePrint"})
        if (corelib::CoreApp::hasModule(m)) corelib::coreapp().require(m);
    // 8. no status bar, white background
    engine::native::setStatusBar("hidden");
    engine::display::setDefaultBackground({1, 1, 1});
    // 9. content folders
    g.USER_CONTENT_DIR = engine::BaseDir::Documents;
    if (conf.get("online").asBool(false)) {
        g.CONTENT_DIR = engine::BaseDir::Caches;
        trans("CONTENT DIR IS CACHES");
    } else {
        g.CONTENT_DIR = engine::BaseDir::Resources;
        trans("CONTENT DIR IS Resources");
    }
    // 10. the start-up machine starts as it loads (the server configuration with it)
    configManager().init();
    screenManager().setServices(withIntroVideo(screenManager().services()));
    screenManager().load();
    // 11. the application badge is cleared
    engine::native::setApplicationBadge(0);
    // 12. lasting handlers
    auto& rt = engine::runtime();
    inst.listeners.push_back(rt.addMemoryWarningListener([] {
        engine::log("[SYS] memory warning received, removing hidden scenes");
        engine::composer().removeHidden();
    }));
    inst.listeners.push_back(rt.addSystemListener([](const engine::SystemEvent& e) {
        switch (e.type) {
            case engine::SystemEventType::Exit:
            case engine::SystemEventType::Suspend:
                clearTempDir();
                break;
            default:
                break;  // start and resume: the core library's listener
        }
    }));
    g.backButtonCallback = nullptr;
    inst.listeners.push_back(rt.addKeyListener([](const engine::KeyEvent& e) {
        engine::log(e.phase + " " + e.keyName);
        if (e.isBack() && e.phase == "up") {
            if (auto cb = globals().backButtonCallback) {
                engine::log("backbutton callback");
                cb();
            }
        }
        return true;  // the back key never leaves the app
    }));
    // 13.
    engine::log("main done");
}

void resetWebServices() {
    engine::net::cancelAll();
    resetNetworkManager();
    resetFacebookManager();
    installpublished() = false;
    corelib::resetAnalyticsManager();
    corelib::resetPushManager();
    corelib::resetPbl();
    corelib::resetNetCore();
    corelib::resetNetHooks();
    corelib::debugUser() = false;
}

void resetAppForTests() {
    auto& inst = installed();
    if (engine::hasRuntime())
        for (auto id : inst.listeners) engine::runtime().removeListener(id);
    inst = Installed{};
    screenManager().reset();
    contentManager().resetForTests();
    wordManager().resetForTests();
    // The web-service modules read the configuration and the documents folder
    // as they start: the next run starts them afresh.
    resetWebServices();
    resetContentServices();
    corelib::commonUI::resetForTests();
    popupManager().reset();
    configManager().reset();
    corelib::coreapp().resetForTests();
    corelib::uiMaker().reset();
    translations().create();
    preferences().resetToDefaults();
    resetGlobals();
    resetDragState();
    // Last: the two above read the configuration, which must be built afresh
    // with the next run's branches.
    gameConfLoader().reset();
}

}  // namespace app
