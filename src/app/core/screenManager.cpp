/*
 * Takes the app from launch to its home scene. init settles the languages or opens the language
 * scene, then go shows the splash and, when online, logs in; setupContent and initDone load
 * content and texts. Meanwhile the splash registers a handler and reports the end of its animation
 * through setProgressCallback. gotoGame is where both paths meet: it proceeds once the animation
 * and the content are done, whichever finishes last. A failed login or content set-up leads to a
 * popup and, after a delay, back to go.
 */
#include "app/core/screenManager.h"

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "app/tools/popupManager.h"
#include "corelib/coreapp.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"

namespace app {

namespace {
engine::Logger llog("SCREEN MANAGER");

// Functions and tables are logged by kind only, and a value without a text form appears as "nil".
std::string describe(const Value& v) {
    if (v.isFunction()) return "function";
    if (v.isTable()) return "table";
    return v.asString("nil");
}

void logFields(const Value& event) {
    auto t = event.asTable();
    if (!t) return;
    for (const auto& [k, v] : t->entries()) llog(k + " = " + describe(v));
}

Value record(std::initializer_list<std::pair<std::string, Value>> items) {
    return Value(engine::Table::object(items));
}

bool confFlag(const char* key) { return gameConf().get(key).asBool(false); }
}  // namespace

// Each lambda looks up its manager when called, so building the defaults, as the constructor does,
// touches none of the other managers.
StartupServices StartupServices::defaults() {
    StartupServices s;
    s.connexionIsUp = [] { return networkManager().connexionIsUp(); };
    s.forceAutoLogin = [](Callback ok, Callback ko) {
        networkManager().forceAutoLogin(std::move(ok), std::move(ko));
    };
    s.getUserId = [] { return networkManager().getUserId(); };
    s.launchAnalytics = [](const Value& userId) {
        Value am = corelib::coreapp().getAnalyticsManager(userId);
        Value launch = am.get("launch");
        if (launch.isFunction()) launch.call({});
    };
    s.setupContent = [](std::function<void()> ok, std::function<void()> fail) {
        contentManager().setup([ok](const Value&) { ok(); },
                               [fail](const Value&) {
                                   // The failure callback may be empty, but the success callback
                                   // is called unchecked and must be set.
                                   if (fail) fail();
                               });
    };
    s.fillLoc = [](const std::string& lang) { contentManager().fillLoc(lang); };
    s.addPopup = [](const std::string& text, std::function<void()> onClose, double w, double h) {
        popupManager().addPopup(text, std::move(onClose), "", w, h);
    };
    s.gotoScene = [](const std::string& scene, const std::string& effect, double time,
                     const Value& params) {
        sceneManager().gotoScene(scene, effect, time, params);
    };
    s.currentScene = [] { return sceneManager().getSceneName("current"); };
    return s;
}

ScreenManager& ScreenManager::instance() {
    static ScreenManager m;
    return m;
}

ScreenManager& screenManager() { return ScreenManager::instance(); }

ScreenManager::ScreenManager() : services_(StartupServices::defaults()) {}

void ScreenManager::setServices(StartupServices s) {
    // Gaps are filled from fresh defaults and not from services_, so a replacement made by an
    // earlier call is lost unless it is passed again.
    StartupServices d = StartupServices::defaults();
    // Members left empty keep their defaults.
    if (!s.connexionIsUp) s.connexionIsUp = d.connexionIsUp;
    if (!s.forceAutoLogin) s.forceAutoLogin = d.forceAutoLogin;
    if (!s.getUserId) s.getUserId = d.getUserId;
    if (!s.launchAnalytics) s.launchAnalytics = d.launchAnalytics;
    if (!s.setupContent) s.setupContent = d.setupContent;
    if (!s.fillLoc) s.fillLoc = d.fillLoc;
    if (!s.addPopup) s.addPopup = d.addPopup;
    if (!s.gotoScene) s.gotoScene = d.gotoScene;
    if (!s.currentScene) s.currentScene = d.currentScene;
    services_ = std::move(s);
}

void ScreenManager::reset() {
    services_ = StartupServices::defaults();
    state_ = INIT;
    initialised_ = false;
    anim_ = content_ = false;
    progressHandler_ = Value();
}

void ScreenManager::load() {
    // Set before init, which can change scenes straight away.
    engine::composer().recycleOnSceneChange = confFlag("recycleOnSceneChange");
    init();
}

void ScreenManager::init() {
    if (initialised_) {
        llog("already init. Return");
        return;
    }
    state_ = INIT;
    // Set before any scene change, so a call to init from within the start-up returns at the check
    // above.
    initialised_ = true;
    anim_ = content_ = false;

    Value languages = gameConf().get("languages");
    Value available = languages.get("available");
    bool single = available.size() == 1;
    std::string def = languages.get("default").asString("en");
    auto& prefs = preferences();
    auto& tr = translations();

    // No preferences file means a first start. With exactly one available language there is
    // nothing to ask: the default is saved and the start goes on. Otherwise, also for an empty
    // list, the language scene opens and the start waits until that scene calls goCallback.
    if (!prefs.exists()) {
        if (!single) {
            selectLangScene();
            return;
        }
        tr.setPrimaryLanguage(def);
        tr.setSecondaryLanguage(def);
        for (const char* k :
             {"localisation", "primaryLanguage", "secondaryLanguage", "activityLanguage"})
            prefs.set(k, def);
        prefs.save();
        go();
        return;
    }

    prefs.loadFromFile();
    // A file without a usable primary language is asked again, as at a first start.
    std::string lang;
    if (!prefs.saved("primaryLanguage")) {
        if (!single) {
            selectLangScene();
            return;
        }
        lang = def;
    } else {
        lang = prefs.get("primaryLanguage").asString(def);
    }
    tr.setPrimaryLanguage(lang);
    // A missing secondary language follows the primary: with "fr" saved alone both become "fr",
    // and initDone then loads those texts once.
    tr.setSecondaryLanguage(
        prefs.saved("secondaryLanguage") ? prefs.get("secondaryLanguage").asString(lang) : lang);
    go();
}

void ScreenManager::selectLangScene() {
    state_ = LANG;
    services_.gotoScene("scenes.selectLangScene", "", 0, record({{"callback", goCallback()}}));
}

Value ScreenManager::goCallback() {
    // Holds a plain pointer to this object, which works because the one instance is a static that
    // lives until the program exits.
    return Value([this](const engine::Args&) -> Value {
        go();
        return Value();
    });
}

Value ScreenManager::progressCallback() {
    return Value([this](const engine::Args& a) -> Value {
        setProgressCallback(a.empty() ? Value() : a[0]);
        return Value();
    });
}

void ScreenManager::go() {
    // On a retry the splash is normally still showing. Skipping the scene change keeps it and the
    // handler it registered.
    if (services_.currentScene() != "scenes.splashScreen")
        services_.gotoScene("scenes.splashScreen", "", 0,
                            record({{"callback", progressCallback()}}));
    // States aren't reached in the order of their numbers: LOAD (3) is set here and CNX (2) later
    // in setupContent, so don't compare them with < or >.
    state_ = LOAD;
    if (confFlag("online") && services_.connexionIsUp()) {
        forward(record({{"status", _t("connecting")}}));
        services_.forceAutoLogin([this](const Value&) { setupContent(); },
                                 [this](const Value&) { failInit(); });
    } else {
        // Also taken when the app is configured online but the connection is down; setupContent
        // then decides by whether a user id is known.
        setupContent();
    }
}

void ScreenManager::setupContent() {
    state_ = CNX;
    bool online = confFlag("online");
    Value userId = services_.getUserId();
    // An online app can't go on without a user id. An offline one continues with nil, which is
    // passed on to analytics.
    if (online && userId.isNil()) {
        failInit();
        return;
    }
    services_.launchAnalytics(userId);
    Value status = record({{"status", _t("updating_content")}});
    if (!online) status.set("action", "playAnim");
    forward(status);
    services_.setupContent([this] { initDone(); }, [this] { failInit(); });
}

void ScreenManager::initDone() {
    llog("Init DONE");
    // The languages the text table actually uses: a start without a saved
    // primary language took the configured default without saving it.
    auto& tr = translations();
    std::string primary = tr.getLanguage();
    std::string secondary = tr.getSecondaryLanguage();
    if (primary.empty()) {
        Value p = preferences().get("primaryLanguage");
        if (p.isString()) primary = p.strRef();
    }
    if (secondary.empty()) {
        Value s = preferences().get("secondaryLanguage");
        if (s.isString()) secondary = s.strRef();
    }
    if (!primary.empty()) services_.fillLoc(primary);
    // Skipped when both languages are equal, so the same texts aren't loaded twice.
    if (!secondary.empty() && secondary != primary) services_.fillLoc(secondary);
    content_ = true;
    // A pct of 1 stands for a full bar. It is sent before gotoGame, while the progress screen is
    // still in place.
    forward(record({{"pct", 1}}));
    gotoGame();
}

void ScreenManager::gotoGame() {
    // With autoSkip the animation counts as finished, so content alone decides.
    if (confFlag("autoSkip")) anim_ = true;
    bool ok = true;
    // Checks both flags without stopping at the first false one, so the log shows everything the
    // start is waiting for.
    for (auto [name, holds] : {std::pair{"anim", anim_}, std::pair{"content", content_}}) {
        if (!holds) {
            llog(std::string("Cannot go to game because ") + name + " is false ");
            ok = false;
        } else {
            llog(std::string(name) + " is true ");
        }
    }
    if (!ok) return;
    llog("let's go ");
    // With both flags set, another "anim_done" would get this far again; the state check keeps the
    // home scene from being opened twice.
    if (state_ == HOME) return;
    Value license;
    if (gameConf().get("mono").truthy()) license = gameConf().get("monoLicence");
    const std::string& home = gameConfLoader().HOMESCREEN();
    llog("GOTO GAME CALLED to " + home);
    state_ = HOME;
    Value params = record({{"activity", "videos"}});
    // Left out when nil, so the home scene sees no license field unless the configuration has mono
    // switched on and a monoLicence.
    if (!license.isNil()) params.set("license", license);
    services_.gotoScene(home, "fade", 1000, params);
}

void ScreenManager::failInit() {
    services_.addPopup(
        _t("need_internet"),
        [this] {
            // delayedRetry: the splash stays; login and set-up run anew.
            engine::performWithDelay(kRetryMs, [this] { go(); });
        },
        600, 400);
}

void ScreenManager::setProgressCallback(const Value& event) {
    llog("setProgressCallback called");
    logFields(event);
    // One entry point serves two kinds of message. {name: "setStatus", status: "anim_done"}
    // reports the end of the animation, while an event with a function under "callback" registers
    // a handler.
    if (event.get("name").asString() == "setStatus" &&
        event.get("status").asString() == "anim_done") {
        anim_ = true;
        gotoGame();
    }
    Value cb = event.get("callback");
    if (cb.isFunction()) {
        // Replaces any earlier handler. It is stored before the call below, so progress events
        // sent during that call already reach the new one.
        progressHandler_ = cb;
        cb(record({{"action", "playAnim"}, {"status", _t("initializing")}}));
    }
}

void ScreenManager::updateStatus(const Value& event) {
    // Events that arrive before a screen has registered are logged and dropped, not queued for
    // later.
    if (progressHandler_.isFunction()) {
        llog("CALLING LOADING PROGRESS");
        progressHandler_(event);
    } else {
        llog("NO LOADING PROGRESS CALLBACK DEFINED");
    }
}

void ScreenManager::forward(Value event) { updateStatus(event); }

void ScreenManager::updateProgress(double pct) {
    forward(record({{"status", _t("updating_content")}, {"pct", pct}}));
}

void ScreenManager::startLoadingScreen() {
    llog("START LOADING SCREEN");
    // Passes the same registration function as the splash gets, so the loading screen takes over
    // the progress events once it registers.
    services_.gotoScene("scenes.loadingScreen", "", 0, record({{"callback", progressCallback()}}));
}

void ScreenManager::update(const Value& event) {
    if (!event.isTable()) return;
    logFields(event);
    Value n = event.get("name");
    // A name that is a string wins even if it matches no case below; type is read only when name
    // isn't a string.
    std::string name = n.isString() ? n.strRef() : event.get("type").asString();
    if (name == "progress") {
        updateStatus(event);
    } else if (name == "LOAD_START") {
        startLoadingScreen();
    } else if (name == "LOAD_PROGRESS") {
        // The registered handler itself, when there is one.
        if (progressHandler_.isFunction()) progressHandler_(event);
    }
}

}  // namespace app
