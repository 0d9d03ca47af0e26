/*
 * Connects the core library, the configuration manager and the content services to the app's
 * managers and the engine by filling their hook tables. The hooks are lambdas that look up their
 * target when called, not when installed, so wiring can come before the configuration and the core
 * library are set up. It happens in two steps: the kit's hooks are set during static
 * initialisation, the others when runEntryPoint calls wireServices. The two functions at the end,
 * openGate and fadeToHomeScene, are navigation steps that hooks here use too.
 */
#include "app/main/wiring.h"

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/configManager.h"
#include "app/core/contentServices.h"
#include "app/core/refManager.h"
#include "app/core/sceneManager.h"
#include "app/core/screenManager.h"
#include "app/core/tools.h"
#include "app/game/prepare.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/popupManager.h"
#include "corelib/appHooks.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/coreutils.h"
#include "corelib/net/netCore.h"
#include "corelib/net/netHooks.h"
#include "corelib/tools/Utilities.h"
#include "corelib/ui/commonUi.h"
#include "engine/avlib.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/timer.h"
#include "engine/videoview.h"

namespace app {

namespace {
engine::Logger llog("WIRING");

// A missing or non-string entry gives an empty string, which openGate takes as "not configured".
std::string sceneKey(const char* key) {
    Value v = gameConf().get("scenes").get(key);
    return v.isString() ? v.strRef() : std::string();
}

// The product's web page, which the desktop opens for a store page: configuration
// `storePageUrls`, keyed by store id or Android package. The package names the other
// app when one is given (a badge); the id is then this app's own.
std::string storeWebPage(const std::string& id, const std::string& package) {
    Value pages = gameConf().get("storePageUrls");
    // The package comes first, so a badge for another app opens that app's page. If the package
    // has no page of its own, the id's page is used; with an empty package only the id is looked
    // up.
    for (const std::string& key : {package, id}) {
        if (key.empty()) continue;
        Value v = pages.get(key);
        if (v.isString() && !v.strRef().empty()) return v.strRef();
    }
    return {};
}

void wireUiHooks() {
    // Built as a fresh set and handed over whole, so a hook not assigned here keeps the default of
    // UiHooks.
    corelib::UiHooks h;
    h.showActivityIndicator = [](bool on) { engine::native::setActivityIndicator(on); };
    h.startTimer = [](int ms, std::function<void()> fn) {
        engine::performWithDelay(ms, std::move(fn));
    };
    h.showAlert = [](const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, std::function<void(int)> onClick) {
        engine::native::showAlert(title, message, buttons, std::move(onClick));
    };
    h.openStorePage = [](const std::string& id, const std::string& package) {
        engine::native::StorePage page;
        page.iOSAppId = id;
        page.androidAppPackageName = package;
        page.supportedAndroidStores = {"google"};
        // Empty when neither key has a page; the store ids are passed on all the same.
        page.webPage = storeWebPage(id, package);
        return engine::native::showStorePage(page);
    };
    h.isDebugUser = [] { return corelib::debugUser(); };
    h.text = [](const std::string& key) { return _t(key); };
    corelib::setUiHooks(std::move(h));
}

void wireNetHooks() {
    // A reference to the core library's own table, changed in place: a hook not assigned here
    // keeps the value it had. This differs from the UI hooks, which are handed over as a whole
    // set.
    auto& h = corelib::netHooks();
    h.addPopup = [](const std::string& text, std::function<void()> onClose,
                    const std::string& titleImage, double w, double hgt) {
        popupManager().addPopup(text, std::move(onClose), titleImage, w, hgt);
    };
    h.addDebugPopup = [](const std::string& text) { popupManager().addDebugPopup(text); };
    h.nativeAlert = [](const std::string& title, const std::string& message,
                       const std::vector<std::string>& buttons, std::function<void(int)> onClick) {
        engine::native::showAlert(title, message, buttons, std::move(onClick));
    };
    // The core library's own forms (debug users only; the store behind "upgrade").
    h.debugPopup = [](const std::string& text) { corelib::debugPopup(text); };
    h.upgradePopup = [](const std::string& message) { corelib::upgradePopup(message); };
    h.openGate = [] { openGate(); };
    h.setConfig = [](const Value& payload) { configManager().setConfig(payload); };
    h.appStore = [] { return corelib::Utilities::appStore(); };
    h.translate = [](const std::string& key) { return _t(key); };
    // "en" is the fallback passed to getLanguage.
    h.language = [] { return translations().getLanguage("en"); };
    h.preference = [](const std::string& key) { return preferences().get(key); };
    h.currentScene = [] { return sceneManager().getSceneName("current"); };
    // Switches the indicator on and returns the function that switches it off. The caller has to
    // keep and call that function, or the indicator stays on. Calls aren't counted here, so the
    // first one to finish turns it off for overlapping ones as well.
    h.showLoading = [] {
        engine::native::setActivityIndicator(true);
        return std::function<void()>([] { engine::native::setActivityIndicator(false); });
    };
}

// Gives the configuration manager its way to the network. runEntryPoint wires this before it calls
// configManager().init(), so the hooks are in place when the start-up work begins.
void wireConfigManager() {
    ConfigManager::Hooks h;
    h.connexionIsUp = [] { return corelib::netCore().connexionIsUp(); };
    h.ws = [](const std::string& name, const Value& params, ConfigManager::Callback ok,
              ConfigManager::Callback fail) {
        corelib::netCore().ws(name, params, std::move(ok), std::move(fail));
    };
    configManager().setHooks(std::move(h));
}

void wireContentServices() {
    auto& s = contentServices();
    s.screenUpdate = [](const Value& event) { screenManager().update(event); };
    // The empty string stands in the title image's place: popups from the content services have
    // none. The whole-number sizes go to the same addPopup that the net hooks call with doubles.
    s.addPopup = [](const std::string& text, std::function<void()> ok, int w, int h) {
        popupManager().addPopup(text, std::move(ok), "", w, h);
    };
    s.alert = [](const std::string& title, const std::string& message, const std::string& button) {
        engine::native::showAlert(title, message, {button});
    };
    s.fadeToHome = [](const Value& params) { fadeToHomeScene(params); };
    // Analytics lives from the content set-up on; events before it are dropped.
    s.logEvent = [](const std::string& event, const std::string& label) {
        if (corelib::hasAnalyticsManager())
            corelib::analyticsManager().logEvent(event, Value(), Value(label));
    };
    // With a base folder, source is a file name to be resolved there; without one it goes to the
    // player unchanged.
    s.playVideo = [](const std::string& source, std::optional<engine::BaseDir> base,
                     std::function<void(bool)> done) {
        std::string target = source;
        if (base) {
            auto p = engine::files::path(source, *base);
            if (!p) {
                llog("no video file " + source);
                // Nothing plays in this case, and done(false) runs before playVideo returns, so a
                // caller must be ready for its callback during the call itself.
                if (done) done(false);
                return;
            }
            target = *p;
        }
        engine::video::playFullScreen(
            target,
            [done](bool completed) {
                // done is optional, and calling an empty std::function throws, hence the test here
                // and above.
                if (done) done(completed);
            },
            true);
    };
}

void wireUiKit() {
    corelib::commonUI::setContentStarter(
        [](const std::string& fullid) { contentManager().startContent(fullid); });
    // The prefix of the id decides the work: "videos.x" starts loading the libraries and then
    // leaves at the games test, "games.x" goes on to the preparer, and an id with another prefix
    // does nothing.
    corelib::commonUI::setContentPreparer([](const std::string& fullid) {
        // A video's libraries open while its tile bounces.
        if (fullid.starts_with("videos.")) engine::av::loadInBackground();
        // Only games prepare; their entry is read as the start reads it next.
        if (!fullid.starts_with("games.")) return;
        const Value e = contentManager().getAvailableData(fullid);
        // The entry may be absent, which isn't a table, or lack an engine name; without that name
        // there is no scene to ask gameScene for.
        if (e.isTable() && e.get("type").asString() == "games" && e.get("gameEngine").isString()) {
            // Its picture drawn now, so that the preparer decodes the one the game shows.
            Value p = e;
            if (Value picture = contentManager().drawPictureAhead(e); picture.isTable()) {
                // The picture is set on a deep copy, so the entry read from the content manager
                // stays as it was. When no picture comes back, the entry itself is passed on.
                p = engine::deepCopy(e);
                p.set("imageData", picture);
            }
            gamePrepare::prepare(ContentManager::gameScene(e.get("gameEngine").asString()), p);
        }
    });
    corelib::commonUI::setAbProvider(
        [](const std::string& test) { return corelib::netCore().getAb(test); });
    popupManager().setDebugUserCheck([] { return corelib::debugUser(); });
}

// The kit's reads of the app. Filled before main, as the text table installs
// its text source: every program with the app (the tests and benches too)
// reads the same configuration, texts and preferences through the kit.
void wireKitHooks() {
    // Only lambdas are stored at this point. The order in which static objects of different source
    // files are built isn't fixed, so calling a manager directly here could reach one that isn't
    // ready.
    corelib::AppHooks h;
    h.conf = [] { return gameConf(); };
    h.getConf = [](const std::string& name, const Value& override) {
        return gameConfLoader().getConf(name, override);
    };
    h.getSubConf = [](const std::string& name, const std::string& sub,
                      const std::string& defaults) {
        return gameConfLoader().getSubConf(name, sub, defaults);
    };
    h.screenW = [] { return gameConfLoader().screenW(); };
    h.screenH = [] { return gameConfLoader().screenH(); };
    h.text = [](std::string_view key) { return _t(key); };
    h.upperText = [](std::string_view key) { return _T(key); };
    h.language = [](const std::string& def) { return translations().getLanguage(def); };
    h.contextLanguage = [](const std::string& context, const std::string& def) {
        return translations().getContextLanguage(context, def);
    };
    h.secondaryLanguage = [](const std::string& def) {
        return translations().getSecondaryLanguage(def);
    };
    h.preference = [](const std::string& key) { return preferences().get(key); };
    // Saves after each change, so a preference set through the kit doesn't wait for a later save.
    // A caller changing many values pays for one save per value.
    h.setPreference = [](const std::string& key, const Value& value) {
        auto& prefs = preferences();
        prefs.set(key, value);
        prefs.save();
    };
    // Folder and font have to be read at call time: runEntryPoint chooses both long after this
    // hook was installed, and a value captured here would stay at its early state.
    h.contentDir = [] { return globals().CONTENT_DIR; };
    h.font = [] { return globals().fawnFont; };
    h.storeRef = [](const std::string& name, const engine::DisplayObjectRef& obj,
                    const std::string& scene) { refManager::store(name, obj, scene); };
    h.getRef = [](const std::string& name, const std::string& scene) {
        return refManager::get(name, scene);
    };
    h.cleanRef = [](const std::string& name, const std::string& scene) {
        refManager::clean(name, scene);
    };
    corelib::setAppHooks(std::move(h));
}
// The constant exists for its initialiser: the comma expression runs wireKitHooks for its effect
// and then yields true.
const bool kitHooksWired = (wireKitHooks(), true);

}  // namespace

void openGate(const std::string& target) {
    const std::string gate = sceneKey("barrier");
    if (gate.empty()) {
        llog("no gate scene configured (scenes.barrier)");
        // Without a configured gate the call ends with the log line and the current scene stays.
        return;
    }
    Value params(engine::Table::make());
    // An empty target is left out of the parameters, so the gate scene finds no such key instead
    // of an empty string.
    if (!target.empty()) params.set("target", target);
    sceneManager().gotoScene(gate, "", 0, params);
}

void fadeToHomeScene(const Value& params) { tools::fadeToHome({}, params); }

// The kit's hooks are not among these calls because kitHooksWired has installed them by then. The
// start runs this before loading the configuration, so nothing here may depend on configured
// values; hooks that need them read them when called.
void wireServices() {
    wireUiHooks();
    wireNetHooks();
    wireConfigManager();
    wireContentServices();
    wireUiKit();
}

}  // namespace app
