// The scene wrapper: scenes whose layout comes from configuration. A configured
// scene builds `base` of its layout at create and `ui` at every show with the
// object builder; `filler` and `callback` names in the layout call the scene's
// named methods. Everything else is the engine's scene manager, reached as it is.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/value.h"

namespace app {

using engine::DisplayObjectRef;
using engine::SceneEvent;
using engine::Value;

class ConfiguredScene : public engine::Scene {
  public:
    explicit ConfiguredScene(std::string name);
    ~ConfiguredScene() override;

    std::string _scenename;  // dotted name ("scenes.parents.home")
    Value objdata;           // the layout (getMultiConf of the configuration id)
    DisplayObjectRef base;   // built from `base` at create
    DisplayObjectRef ui;     // built from `ui` at the latest show
    Value _contentData;      // the latest content record, merged with the layout
    Value _path, _licence;   // of the first content record
    // Set by the scene itself when it has them; clean() and hideUI() use them.
    DisplayObjectRef bgGroup, uiGroup;

    // Named methods that layouts call: a filler gets the built object, a
    // callback nothing (nil).
    using Method = std::function<Value(ConfiguredScene&, const Value&)>;
    void setMethod(const std::string& name, Method fn);
    bool hasMethod(const std::string& name) const;
    Value callMethod(const std::string& name, const Value& arg = Value());

    Value setContentData(const Value& record = Value());
    ConfiguredScene& drawBase(const Value& localData = Value());
    ConfiguredScene& drawUI(const Value& localData = Value());
    void clean();
    void hideUI();

    // The scene's own handlers; they run after the wrapper's. "create", "show",
    // "hide", "destroy".
    using Handler = std::function<void(ConfiguredScene&, const SceneEvent&)>;
    void on(const std::string& event, Handler fn);

    // Subclasses may override these instead of adding handlers.
    virtual void onCreate(const SceneEvent& e) {}
    virtual void onShow(const SceneEvent& e) {}
    virtual void onHide(const SceneEvent& e) {}
    virtual void onDestroy(const SceneEvent& e) {}

    // engine::Scene
    void create(const SceneEvent& e) final;
    void show(const SceneEvent& e) final;
    void hide(const SceneEvent& e) final;
    void destroy(const SceneEvent& e) final;

    // Replaces `filler`/`callback` texts of the layout with calls (done at create).
    void convertLayout();

  private:
    void runHandlers(const std::string& event, const SceneEvent& e);
    std::map<std::string, Method> methods_;
    std::map<std::string, std::vector<Handler>> handlers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SceneWrapper {
  public:
    // "scenes.parents.home" -> "parents|home"; "a" -> "a"; "a.b" -> "b".
    static std::string configurationId(const std::string& sceneName);

    // A configured scene with its layout loaded and the wrapper's handlers.
    std::unique_ptr<ConfiguredScene> newScene(const std::string& name);
    // Layout and handlers for an existing configured scene (its own subclass).
    void setupScene(ConfiguredScene& scene);
    // Registers a configured scene by name: `setup` adds its methods and handlers.
    void registerScene(const std::string& name, std::function<void(ConfiguredScene&)> setup);
    // Removes the named scene (view and object) through the engine.
    bool removeScene(const std::string& name);

    // The engine scene manager's members under their own names.
    bool gotoScene(const std::string& name, const std::string& effect = "", double time = 500,
                   Value params = Value());
    std::string getSceneName(const std::string& which = "current") const;  // or "previous"
    engine::SceneManager& engineScenes() const;
};

// The process-wide wrapper (`sceneManager`).
SceneWrapper& sceneManager();

}  // namespace app
