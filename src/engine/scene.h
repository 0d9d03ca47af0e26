// Scenes: named screens with create, show (will/did), hide (will/did) and
// destroy, a registry by dotted name, transitions with effects, recycling, and
// an overlay layer above every scene that survives scene changes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/value.h"

namespace engine {

class Group;
class Tween;

enum class ScenePhase { None, Will, Did };

struct SceneEvent {
    std::string name;                     // "create", "show", "hide", "destroy"
    ScenePhase phase = ScenePhase::None;  // Will/Did for show and hide
    Value params;                         // the params given to gotoScene
    bool isWill() const { return phase == ScenePhase::Will; }
    bool isDid() const { return phase == ScenePhase::Did; }
    const char* phaseName() const;  // "will", "did" or ""
};

class Scene {
  public:
    virtual ~Scene();
    virtual void create(const SceneEvent& e) {}
    virtual void show(const SceneEvent& e) {}
    virtual void hide(const SceneEvent& e) {}
    virtual void destroy(const SceneEvent& e) {}

    // The scene's display group, made before create and removed after destroy.
    std::shared_ptr<Group> view;
    const std::string& sceneName() const { return name_; }

  private:
    friend class SceneManager;
    std::string name_;
};

using SceneFactory = std::function<std::unique_ptr<Scene>()>;

// The table of scenes by dotted name ("scenes.games.memory"); usable from static
// initialisers. A second registration of a name replaces the first.
void registerScene(const std::string& name, SceneFactory factory);
bool isSceneRegistered(const std::string& name);
// The factory registered under the name (empty when none), and its removal:
// what a test needs to put back a registration it replaced.
SceneFactory sceneFactory(const std::string& name);
void unregisterScene(const std::string& name);
std::vector<std::string> registeredScenes();

// In a scene's .cpp: KIDSAPP_SCENE("scenes.games.memory", MemoryScene);
#define KIDSAPP_SCENE_CAT2(a, b) a##b
#define KIDSAPP_SCENE_CAT(a, b) KIDSAPP_SCENE_CAT2(a, b)
#define KIDSAPP_SCENE(NAME, TYPE)                                     \
    static const bool KIDSAPP_SCENE_CAT(kidsappSceneReg_, __LINE__) = \
        (::engine::registerScene(NAME, [] { return std::make_unique<TYPE>(); }), true)

enum class SceneEffect {
    None,
    Fade,
    CrossFade,
    Zoom,
    ZoomOutIn,
    ZoomInOut,
    SlideLeft,
    SlideRight,
    SlideUp,
    SlideDown,
    FromLeft,
    FromRight,
    FromTop,
    FromBottom,
};
// "fade", "crossFade", "slideLeft", "fromRight", "zoomOutIn", ...; unknown: None.
SceneEffect sceneEffectByName(const std::string& name);

struct GotoOptions {
    SceneEffect effect = SceneEffect::None;
    double time = 500;  // ms of the transition (ignored for None)
    Value params;
};

// From a loose record {effect = "fade", time = 400, params = {...}}.
GotoOptions gotoOptions(const Value& record);

class SceneManager {
  public:
    SceneManager();
    ~SceneManager();

    // Goes to a scene: create (when not loaded), the current scene's hide(will),
    // the new scene's show(will), the transition, hide(did), show(did); a fade sends
    // hide(did) halfway, once the scene going has faded out. Going to
    // the current scene hides and shows it again. A name no scene has logs a line
    // and gives false; nothing changes. Called from a scene handler during another
    // change (a splash moving on in its create), it runs once that change is made.
    // A transition still running is finished at once first.
    bool gotoScene(const std::string& name, GotoOptions opts = {});
    bool gotoScene(const std::string& name, const std::string& effect, double time,
                   Value params = {});

    // Destroys a hidden scene's view (destroy event). shouldRecycle keeps the
    // scene object, so the next visit creates it again on the same object.
    // Removing the current scene is refused (false).
    bool removeScene(const std::string& name, bool shouldRecycle = false);
    void removeHidden(bool shouldRecycle = false);

    // When on, the scene left by a scene change is recycled once hidden.
    bool recycleOnSceneChange = false;

    std::string currentName() const;  // "" before the first scene
    std::string previousName() const;
    // The params the current and the previous scene were last shown with.
    const Value& currentParams() const { return currentParams_; }
    const Value& previousParams() const { return previousParams_; }
    Scene* current() const;
    Scene* find(const std::string& name) const;  // a loaded scene object
    bool isLoaded(const std::string& name) const;
    bool hasView(const std::string& name) const;
    bool inTransition() const { return transition_ != nullptr; }

    // Scenes are drawn in the scene layer; the overlay layer lies above them.
    std::shared_ptr<Group> sceneLayer();
    std::shared_ptr<Group> overlayLayer();

    // The last lifecycle events as "name:event[:phase]" ("menu:show:will"), for tests.
    std::vector<std::string> history;

    // Steps a running transition; called by the runtime each frame.
    void update(double now);

  private:
    struct Entry {
        std::unique_ptr<Scene> scene;
        bool created = false;
    };
    struct Transition;
    Entry* entry(const std::string& name) const;
    bool go(const std::string& name, GotoOptions opts);
    void runQueued();
    void send(Scene& s, const char* event, ScenePhase phase, const Value& params);
    void leaveFrom(Transition& t);
    void finishTransition();
    void destroyView(const std::string& name, bool keepObject);
    void flushRemovals();
    void ensureLayers();

    std::map<std::string, Entry> loaded_;
    std::string current_, previous_;
    Value currentParams_, previousParams_;
    std::unique_ptr<Transition> transition_;
    std::shared_ptr<Group> sceneLayer_, overlayLayer_;
    std::vector<std::pair<std::string, bool>> pendingRemoval_;  // name, keep object
    bool going_ = false;  // inside gotoScene: a nested call waits for it
    std::unique_ptr<std::pair<std::string, GotoOptions>> queued_;
    int dispatching_ = 0;
};

// Shorthands on the process-wide runtime.
SceneManager& composer();
bool gotoScene(const std::string& name, GotoOptions opts = {});

}  // namespace engine
