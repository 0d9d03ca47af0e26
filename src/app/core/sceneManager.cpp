/*
 * Runs scenes whose layout is a table from configuration. SceneWrapper turns a dotted scene name
 * into a configuration id, loads the layout into a ConfiguredScene and hands it to the engine
 * through a factory. The engine then drives the scene: create turns method names in the layout
 * into calls and builds the base, each coming show builds the ui, and destroy takes objects off
 * the display. Methods must be set before create, since names are resolved there. Subclass hooks
 * run after the built-in work and before the added handlers.
 */
#include "app/core/sceneManager.h"

#include <set>

#include "app/gameConf/gameConf.h"
#include "corelib/coreutils.h"
#include "corelib/ui/uiMaker.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app {

namespace {
const engine::Logger llog("sceneManager");

void removeFromDisplay(const DisplayObjectRef& obj) {
    if (obj && obj->parent()) obj->removeSelf();
}
}  // namespace

SceneWrapper& sceneManager() {
    static SceneWrapper w;
    return w;
}

ConfiguredScene::ConfiguredScene(std::string name) : _scenename(std::move(name)) {
    // Starts as an empty table, so a scene without a loaded layout can still be walked and
    // queried.
    objdata = Value(engine::Table::make());
}

// Calls made from the layout hold only a weak pointer to this flag and can outlive the scene in
// layout tables. Once it is false or gone they return nil and don't touch the dead scene.
ConfiguredScene::~ConfiguredScene() { *alive_ = false; }

void ConfiguredScene::setMethod(const std::string& name, Method fn) {
    methods_[name] = std::move(fn);
}

bool ConfiguredScene::hasMethod(const std::string& name) const { return methods_.count(name) > 0; }

Value ConfiguredScene::callMethod(const std::string& name, const Value& arg) {
    auto it = methods_.find(name);
    // An unknown name gives nil, which looks the same as a method that returned nil; hasMethod
    // tells the two apart.
    if (it == methods_.end()) return Value();
    return it->second(*this, arg);
}

void ConfiguredScene::on(const std::string& event, Handler fn) {
    handlers_[event].push_back(std::move(fn));
}

void ConfiguredScene::runHandlers(const std::string& event, const SceneEvent& e) {
    auto it = handlers_.find(event);
    if (it == handlers_.end()) return;
    // Iterates over a copy because a handler may call on() for the same event, and growing the
    // vector would invalidate the loop. A handler added that way first runs at the next event.
    auto copy = it->second;
    for (auto& h : copy) h(*this, e);
}

void ConfiguredScene::convertLayout() {
    // Tables already visited, by address. A table reachable by two paths is converted once, and a
    // cycle in the layout ends the recursion.
    std::set<const engine::Table*> seen;
    std::weak_ptr<bool> alive = alive_;
    std::function<void(const Value&)> walk = [&](const Value& v) {
        auto t = v.asTable();
        if (!t || !seen.insert(t.get()).second) return;
        for (const auto& item : t->items()) walk(item);
        for (const auto& key : t->keys()) {
            Value item = t->get(key);
            if ((key == "filler" || key == "callback") && item.isString()) {
                std::string name = item.strRef();
                if (!hasMethod(name)) {
                    llog(std::string(key == "filler" ? "no filler in scene called "
                                                     : "no callback in scene called ") +
                         name);
                    // The text stays in place when the scene has no such method, and the walk goes
                    // on with the next key.
                    continue;
                }
                ConfiguredScene* self = this;
                // After this the entry is no longer a string, so a second convertLayout passes
                // over it. The method is looked up by name at call time, so replacing it with
                // setMethod later takes effect here too.
                t->set(key, Value([self, alive, name](const engine::Args& a) -> Value {
                           auto live = alive.lock();
                           if (!live || !*live) return Value();
                           return self->callMethod(name, a.empty() ? Value() : a[0]);
                       }));
            } else {
                walk(item);
            }
        }
    };
    walk(objdata);
}

Value ConfiguredScene::setContentData(const Value& recordIn) {
    Value record = recordIn.isTable() ? recordIn : Value(engine::Table::make());
    corelib::tableMerge(record, objdata);
    // The first non-nil value is kept: if create brings path "a" and a later show brings "b",
    // _path stays "a".
    if (_path.isNil()) _path = record.get("path");
    if (_licence.isNil()) _licence = record.get("licence");
    record.set("managedBySceneManager", true);
    _contentData = record;
    return record;
}

ConfiguredScene& ConfiguredScene::drawBase(const Value& localIn) {
    Value local = localIn.isTable() ? localIn : Value(engine::Table::make());
    // A contentpath or licence given by the caller wins over the scene's own, whereas sceneName is
    // overwritten below.
    if (local.get("contentpath").isNil()) local.set("contentpath", _path);
    if (local.get("licence").isNil()) local.set("licence", _licence);
    local.set("sceneName", _scenename);
    auto& maker = corelib::uiMaker();
    // The builder's current scene is set for the duration of the build and cleared at the end.
    // Both branches must reach clearCurrentScene, so an early return in between would leave this
    // scene set.
    maker.setCurrentScene(_scenename);
    Value desc = objdata.get("base");
    if (desc.isTable()) {
        base = maker.makeObject(desc, Value(), local);
        if (base && view) view->insert(base);
        // Maps element names of the built base to method names: {"title": "fillTitle"} calls
        // fillTitle with the element "title". Elements that weren't built and methods the scene
        // lacks are skipped silently.
        Value fillers = objdata.get("fillers").get("base");
        if (base && fillers.isTable()) {
            auto& od = corelib::objectData(*base);
            for (const auto& [element, method] : fillers.asTable()->entries()) {
                auto el = od.element(element);
                if (el && method.isString() && hasMethod(method.strRef()))
                    callMethod(method.strRef(), corelib::objectValue(el));
            }
        }
    } else {
        llog("no objdata for " + _scenename);
    }
    maker.clearCurrentScene();
    return *this;
}

ConfiguredScene& ConfiguredScene::drawUI(const Value& localIn) {
    llog("calling scene drawUI");
    Value local = localIn.isTable() ? localIn : Value(engine::Table::make());
    local.set("sceneName", _scenename);
    auto& maker = corelib::uiMaker();
    maker.setCurrentScene(_scenename);
    Value desc = objdata.get("ui");
    if (desc.isTable()) {
        ui = maker.makeObject(desc, Value(), local);
        if (ui && view) view->insert(ui);
    }
    maker.clearCurrentScene();
    return *this;
}

void ConfiguredScene::clean() {
    removeFromDisplay(bgGroup);
    removeFromDisplay(ui);
    corelib::uiMaker().sceneDone(_scenename);
}

void ConfiguredScene::hideUI() {
    if (uiGroup && uiGroup->isVisible) uiGroup->isVisible = false;
}

// The order matters: convertLayout comes first so that the builder meets functions and not names,
// and setContentData precedes drawBase, which reads _path and _licence. Hooks and handlers get a
// copy of the event whose params are a table even when none were passed.
void ConfiguredScene::create(const SceneEvent& e) {
    convertLayout();
    llog("scene create base");
    Value params = e.params.isTable() ? e.params : Value(engine::Table::make());
    Value data = params.get("data");
    setContentData(data.isTable() ? data : Value(engine::Table::make()));
    drawBase();
    SceneEvent own = e;
    own.params = params;
    onCreate(own);
    runHandlers("create", own);
}

void ConfiguredScene::show(const SceneEvent& e) {
    SceneEvent own = e;
    // Only the "will" phase merges content and builds the ui. onShow and the handlers run for any
    // show event, so they must check isWill themselves if they should act once; outside that phase
    // params arrive as sent and may be nil.
    if (e.isWill()) {
        own.params = e.params.isTable() ? e.params : Value(engine::Table::make());
        Value data = own.params.get("data");
        setContentData(data.isTable() ? data : Value(engine::Table::make()));
        drawUI();
    }
    onShow(own);
    runHandlers("show", own);
}

void ConfiguredScene::hide(const SceneEvent& e) {
    onHide(e);
    runHandlers("hide", e);
}

void ConfiguredScene::destroy(const SceneEvent& e) {
    // Runs before the hooks, so onDestroy and the "destroy" handlers find bgGroup and ui already
    // off the display.
    clean();
    onDestroy(e);
    runHandlers("destroy", e);
}

std::string SceneWrapper::configurationId(const std::string& sceneName) {
    auto parts = corelib::split(sceneName, "%.");
    if (parts.empty()) return sceneName;
    if (parts.size() == 1) return parts[0];
    if (parts.size() == 2) return parts[1];
    // Parts after the third are ignored: "scenes.parents.home.top" gives "parents|home".
    return parts[1] + "|" + parts[2];
}

void SceneWrapper::setupScene(ConfiguredScene& scene) {
    Value layout = gameConfLoader().getMultiConf(configurationId(scene._scenename));
    scene.objdata = layout.isTable() ? layout : Value(engine::Table::make());
}

std::unique_ptr<ConfiguredScene> SceneWrapper::newScene(const std::string& name) {
    auto s = std::make_unique<ConfiguredScene>(name);
    setupScene(*s);
    return s;
}

void SceneWrapper::registerScene(const std::string& name,
                                 std::function<void(ConfiguredScene&)> setup) {
    // The factory keeps a pointer to this wrapper, which must therefore outlive the registration.
    // setup runs after the layout is loaded and before create, so it can change objdata and its
    // methods are there when names are resolved.
    engine::registerScene(name, [this, name, setup]() -> std::unique_ptr<engine::Scene> {
        auto s = newScene(name);
        if (setup) setup(*s);
        return s;
    });
}

bool SceneWrapper::removeScene(const std::string& name) {
    return engine::composer().removeScene(name, false);
}

bool SceneWrapper::gotoScene(const std::string& name, const std::string& effect, double time,
                             Value params) {
    return engine::composer().gotoScene(name, effect, time, std::move(params));
}

std::string SceneWrapper::getSceneName(const std::string& which) const {
    // Any text other than "previous" asks for the current scene.
    return which == "previous" ? engine::composer().previousName()
                               : engine::composer().currentName();
}

engine::SceneManager& SceneWrapper::engineScenes() const { return engine::composer(); }

}  // namespace app
