/*
 * Moves the program from one named screen to the next. A process-wide table maps names to
 * factories, and the objects they make are kept in loaded_ with their views. gotoScene lets one
 * change run at a time and parks a later request in queued_. From there go sends the opening
 * events and records a Transition, update moves the two views on each frame, and finishTransition
 * sends the closing events. Handlers may call back into the manager, so going_ holds back nested
 * changes and dispatching_ holds back removals until they have returned.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace engine {

namespace {
const Logger llog("COMPOSER");

// The table is built on the first call, so scenes can register from static initialisers of other
// files, whatever order those run in.
std::map<std::string, SceneFactory>& registry() {
    static std::map<std::string, SceneFactory> r;
    return r;
}

// Leaves isVisible alone: the callers set it themselves, true for a scene coming in and false for
// one going.
void resetView(DisplayObject& v) {
    v.x = v.y = 0;
    v.xScale = v.yScale = 1;
    v.alpha = 1;
}
}  // namespace

Scene::~Scene() = default;

const char* SceneEvent::phaseName() const {
    switch (phase) {
        case ScenePhase::Will:
            return "will";
        case ScenePhase::Did:
            return "did";
        default:
            return "";
    }
}

void registerScene(const std::string& name, SceneFactory factory) {
    registry()[name] = std::move(factory);
}
bool isSceneRegistered(const std::string& name) { return registry().count(name) > 0; }
// Gives a copy, so the factory stays usable after the name is replaced or unregistered.
SceneFactory sceneFactory(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? SceneFactory() : it->second;
}
void unregisterScene(const std::string& name) { registry().erase(name); }
std::vector<std::string> registeredScenes() {
    std::vector<std::string> out;
    for (auto& [n, f] : registry()) out.push_back(n);
    return out;
}

SceneEffect sceneEffectByName(const std::string& name) {
    static const std::pair<const char*, SceneEffect> table[] = {
        {"fade", SceneEffect::Fade},
        {"crossFade", SceneEffect::CrossFade},
        {"zoom", SceneEffect::Zoom},
        {"zoomOutIn", SceneEffect::ZoomOutIn},
        {"zoomInOut", SceneEffect::ZoomInOut},
        {"slideLeft", SceneEffect::SlideLeft},
        {"slideRight", SceneEffect::SlideRight},
        {"slideUp", SceneEffect::SlideUp},
        {"slideDown", SceneEffect::SlideDown},
        {"fromLeft", SceneEffect::FromLeft},
        {"fromRight", SceneEffect::FromRight},
        {"fromTop", SceneEffect::FromTop},
        {"fromBottom", SceneEffect::FromBottom},
    };
    // The match is exact and case-sensitive: "fade" gives Fade, while "Fade" matches no row and
    // ends as None.
    for (auto& [n, e] : table)
        if (name == n) return e;
    // The zoom variants with fades behave as zooms here.
    if (name.rfind("zoom", 0) == 0) return SceneEffect::Zoom;
    // "zoomOutInFade" was caught by its prefix above and became Zoom; a name such as "flip" gets
    // here and means a change without animation.
    return SceneEffect::None;
}

GotoOptions gotoOptions(const Value& record) {
    GotoOptions o;
    if (record.get("effect").isString())
        o.effect = sceneEffectByName(record.get("effect").strRef());
    o.time = record.get("time").asNumber(o.time);
    o.params = record.get("params");
    return o;
}

// State of a change under way. Scenes are held by name and looked up again when needed, so one
// removed midway is simply not found; the views are shared, so they last as long as the transition
// uses them.
struct SceneManager::Transition {
    SceneEffect effect;
    // update divides by time. go finishes a change at once when its time is zero or less, so such
    // a value is not used as a divisor.
    double start, time;
    std::string from, to;
    std::shared_ptr<Group> fromView, toView;
    Value params;
    bool fromLeft = false;  // the scene going is hidden already (a fade's first half is over)
};

SceneManager::SceneManager() = default;
SceneManager::~SceneManager() = default;

// The layers are made on first use, since the constructor touches no display object. The shared
// pointers keep both groups alive when the stage lets go of them.
void SceneManager::ensureLayers() {
    Group& stage = display::stage();
    if (!sceneLayer_) {
        sceneLayer_ = display::newGroup(&stage);
        sceneLayer_->name = "sceneLayer";
    }
    if (!overlayLayer_) {
        overlayLayer_ = display::newGroup(&stage);
        overlayLayer_->name = "overlayLayer";
    }
    // The stage may have been emptied (tests): put the layers back, overlay on top.
    if (sceneLayer_->parent() != &stage) stage.insert(0, sceneLayer_);
    if (overlayLayer_->parent() != &stage) stage.insert(overlayLayer_);
}

std::shared_ptr<Group> SceneManager::sceneLayer() {
    ensureLayers();
    return sceneLayer_;
}
std::shared_ptr<Group> SceneManager::overlayLayer() {
    ensureLayers();
    return overlayLayer_;
}

// Points into a std::map, so the result stays valid while other scenes are added or removed, and
// until this name is erased.
SceneManager::Entry* SceneManager::entry(const std::string& name) const {
    auto it = loaded_.find(name);
    return it == loaded_.end() ? nullptr : const_cast<Entry*>(&it->second);
}

// Records the event before calling the handler, so history shows an outer event ahead of those its
// handler causes. dispatching_ counts nested handlers; flushRemovals does nothing until it is back
// to zero, which keeps a scene from being deleted inside its own handler.
void SceneManager::send(Scene& s, const char* event, ScenePhase phase, const Value& params) {
    SceneEvent e{event, phase, params};
    std::string line = s.sceneName() + ":" + event;
    if (phase != ScenePhase::None) line += std::string(":") + e.phaseName();
    history.push_back(line);
    // Trimmed in bulk: the 401st line drops the oldest 200 and leaves 201, so the vector is not
    // shifted on each event.
    if (history.size() > 400) history.erase(history.begin(), history.begin() + 200);
    ++dispatching_;
    runtime().guard("scene " + s.sceneName() + " " + event, [&] {
        if (e.name == "create")
            s.create(e);
        else if (e.name == "show")
            s.show(e);
        else if (e.name == "hide")
            s.hide(e);
        else
            s.destroy(e);
    });
    --dispatching_;
}

bool SceneManager::gotoScene(const std::string& name, const std::string& effect, double time,
                             Value params) {
    GotoOptions o;
    o.effect = sceneEffectByName(effect);
    o.time = time;
    o.params = std::move(params);
    return gotoScene(name, std::move(o));
}

// True means the request was accepted, not that the scene is showing: a queued one returns before
// its factory has run, and a failure there does not reach this caller.
bool SceneManager::gotoScene(const std::string& name, GotoOptions opts) {
    if (!entry(name) && !isSceneRegistered(name)) {
        llog("no scene named \"" + name + "\"");
        return false;
    }
    if (going_) {
        // The last request wins; it runs when the change under way is made.
        queued_ = std::make_unique<std::pair<std::string, GotoOptions>>(name, std::move(opts));
        return true;
    }
    going_ = true;
    bool ok = go(name, std::move(opts));
    going_ = false;
    runQueued();
    return ok;
}

// A loop, not recursion: when the scene just entered asks for another in its create, that request
// is taken up in the next round.
void SceneManager::runQueued() {
    while (queued_ && !going_) {
        // Taken out of the slot before it runs, so a request made by its handlers lands in an
        // empty queued_ and is not lost.
        auto q = std::move(queued_);
        going_ = true;
        go(q->first, std::move(q->second));
        going_ = false;
    }
}

// The callers set going_ around this. When no scene object can be made it gives false with
// current_ unchanged, though a transition that was running has been finished by then.
bool SceneManager::go(const std::string& name, GotoOptions opts) {
    // Closes the earlier change first, so its hide(did) and show(did) precede the events of this
    // one. The lookup follows because finishing can also remove loaded scenes.
    if (transition_) finishTransition();
    Entry* e = entry(name);
    if (!e) {
        auto it = registry().find(name);
        if (it == registry().end()) return false;
        std::unique_ptr<Scene> made;
        bool ok = runtime().guard("scene " + name + " factory", [&] { made = it->second(); });
        if (!ok || !made) {
            llog("scene \"" + name + "\" could not be made");
            return false;
        }
        // The entry is added after the factory has succeeded, so a failed one leaves no empty
        // scene for entry() to find.
        made->name_ = name;
        e = &loaded_[name];
        e->scene = std::move(made);
    }
    ensureLayers();
    Scene& next = *e->scene;

    if (name == current_ && e->created) {
        // Going to the shown scene again: it hides and shows once more.
        send(next, "hide", ScenePhase::Will, opts.params);
        send(next, "hide", ScenePhase::Did, opts.params);
        // previous_ stays as it is and no Transition is made, so the effect and time of the
        // request have no influence here.
        currentParams_ = opts.params;
        if (next.view) next.view->isVisible = true;
        send(next, "show", ScenePhase::Will, opts.params);
        send(next, "show", ScenePhase::Did, opts.params);
        flushRemovals();
        return true;
    }

    if (!next.view) {
        next.view = display::newGroup(sceneLayer_.get());
        next.view->name = name;
    } else {
        sceneLayer_->insert(next.view);  // on top of the other scenes
    }
    // An effect writes just the properties it animates, so the others must start from their
    // defaults: FromLeft sets x and relies on y, scale and alpha.
    resetView(*next.view);
    next.view->isVisible = true;
    if (!e->created) {
        // Marked before the event, so create is not sent again on the next visit even if the
        // handler fails.
        e->created = true;
        send(next, "create", ScenePhase::None, opts.params);
    }

    std::string old = current_;
    Entry* oldEntry = old.empty() ? nullptr : entry(old);
    // Both will events go out before current_ moves on, so a handler asking currentName() still
    // gets the scene being left.
    if (oldEntry && oldEntry->scene) send(*oldEntry->scene, "hide", ScenePhase::Will, opts.params);
    send(next, "show", ScenePhase::Will, opts.params);
    if (!old.empty()) {
        previous_ = old;
        previousParams_ = currentParams_;
    }
    // From here removeScene refuses the new scene and accepts the old one, although the animation
    // has yet to run.
    current_ = name;
    currentParams_ = opts.params;

    auto t = std::make_unique<Transition>();
    t->effect = opts.effect;
    t->start = runtime().now();
    t->time = opts.time;
    t->from = old;
    t->to = name;
    t->fromView = oldEntry && oldEntry->scene ? oldEntry->scene->view : nullptr;
    t->toView = next.view;
    // The did events still to come carry the params of this change, also the hide(did) of the
    // scene that was shown with others.
    t->params = opts.params;
    transition_ = std::move(t);
    if (opts.effect == SceneEffect::None || opts.time <= 0)
        finishTransition();
    else
        update(runtime().now());
    // The first screen shows before the rest of start-up runs.
    runtime().renderFirstScreen();
    return true;
}

void SceneManager::update(double now) {
    // Runs even without a transition, to pick up removals put off during a handler that nothing
    // has flushed since.
    flushRemovals();
    if (!transition_) return;
    Transition& t = *transition_;
    // With a start of 1000 and a time of 400, a now of 1100 gives 0.25; a late frame is held at 1.
    double p = std::clamp((now - t.start) / t.time, 0.0, 1.0);
    if (p >= 1) {
        // Handlers of the end of a change may ask for the next one.
        going_ = true;
        finishTransition();
        going_ = false;
        runQueued();
        return;
    }
    double W = runtime().contentWidth(), H = runtime().contentHeight();
    DisplayObject* a = t.fromView.get();
    DisplayObject* b = t.toView.get();
    switch (t.effect) {
        case SceneEffect::Fade:
            // The halves do not overlap: at p = 0.25 the old view has alpha 0.5 and the new one 0,
            // at p = 0.75 the new one has 0.5.
            if (p < 0.5) {
                if (a) a->alpha = 1 - 2 * p;
                b->alpha = 0;
                break;
            }
            b->alpha = 2 * p - 1;
            // Done once per fade. If a slow frame jumps from the first half straight to the end,
            // this is skipped and finishTransition sends the hide(did).
            if (!t.fromLeft) {
                // Faded out, the scene going is not seen again: it is hidden now, so
                // that what it holds can go before the next one's pictures come in.
                leaveFrom(t);
                if (transition_.get() != &t) return;  // a handler changed scenes
            }
            break;
        case SceneEffect::CrossFade:
            if (a) a->alpha = 1 - p;
            b->alpha = p;
            break;
        // The slides move both views edge to edge: with W = 1000 and p = 0.25 the old one is at
        // -250 and the new one at 750.
        case SceneEffect::SlideLeft:
            if (a) a->x = -W * p;
            b->x = W * (1 - p);
            break;
        case SceneEffect::SlideRight:
            if (a) a->x = W * p;
            b->x = -W * (1 - p);
            break;
        case SceneEffect::SlideUp:
            if (a) a->y = -H * p;
            b->y = H * (1 - p);
            break;
        case SceneEffect::SlideDown:
            if (a) a->y = H * p;
            b->y = -H * (1 - p);
            break;
        // The From effects leave the old view in place and bring the new one in over it, which
        // works because go put it on top.
        case SceneEffect::FromLeft:
            b->x = -W * (1 - p);
            break;
        case SceneEffect::FromRight:
            b->x = W * (1 - p);
            break;
        case SceneEffect::FromTop:
            b->y = -H * (1 - p);
            break;
        case SceneEffect::FromBottom:
            b->y = H * (1 - p);
            break;
        // The three names share one motion: the old view shrinks and fades while the new one grows
        // and appears.
        case SceneEffect::Zoom:
        case SceneEffect::ZoomOutIn:
        case SceneEffect::ZoomInOut: {
            // Scaled about the centre of the content area.
            auto zoom = [&](DisplayObject* v, double s) {
                v->xScale = v->yScale = std::max(s, 0.001);
                // With W = 1000 and s = 0.5 this gives 250, so the half-size content spans 250 to
                // 750 and stays centred.
                v->x = W / 2 * (1 - s);
                v->y = H / 2 * (1 - s);
            };
            if (a) {
                zoom(a, 1 - p);
                a->alpha = 1 - p;
            }
            zoom(b, p);
            b->alpha = p;
            break;
        }
        case SceneEffect::None:
            break;
    }
}

// Sets fromLeft before the event: a handler that removes scenes can end the transition from
// inside, and finishTransition must not send hide(did) a second time.
void SceneManager::leaveFrom(Transition& t) {
    t.fromLeft = true;
    // Moving the view out leaves fromView null, so later frames and finishTransition no longer
    // touch it.
    if (auto view = std::move(t.fromView)) {
        resetView(*view);
        view->isVisible = false;
    }
    Entry* from = t.from.empty() ? nullptr : entry(t.from);
    if (!from || !from->scene) return;
    // A change asked for by the handler runs once it returns.
    going_ = true;
    send(*from->scene, "hide", ScenePhase::Did, t.params);
    going_ = false;
    flushRemovals();  // a scene removing itself goes before the next frame is drawn
    runQueued();
}

void SceneManager::finishTransition() {
    if (!transition_) return;
    // Taken out of the member first, so a handler that leads back here finds no transition and
    // returns, while t keeps the names and params alive for both events.
    auto t = std::move(transition_);
    if (t->fromView) {
        resetView(*t->fromView);
        t->fromView->isVisible = false;
    }
    if (t->toView) resetView(*t->toView);
    Entry* from = t->from.empty() ? nullptr : entry(t->from);
    Entry* to = entry(t->to);
    if (from && from->scene && !t->fromLeft) send(*from->scene, "hide", ScenePhase::Did, t->params);
    if (to && to->scene) send(*to->scene, "show", ScenePhase::Did, t->params);
    // Recycling drops the view but keeps the object loaded, so its members survive until the next
    // visit creates the view anew.
    if (recycleOnSceneChange && from && t->from != current_) {
        if (dispatching_ > 0)
            pendingRemoval_.emplace_back(t->from, true);
        else
            destroyView(t->from, true);
    }
    flushRemovals();
}

// The destroy event goes out while the view still exists, so the handler can use it. Clearing
// created makes the next visit send create again; without keepObject that visit calls the factory
// too. A scene that was never created gets no event.
void SceneManager::destroyView(const std::string& name, bool keepObject) {
    Entry* e = entry(name);
    if (!e) return;
    if (e->created && e->scene) {
        send(*e->scene, "destroy", ScenePhase::None, Value());
        if (e->scene->view) {
            e->scene->view->removeSelf();
            e->scene->view.reset();
        }
        e->created = false;
    }
    if (!keepObject) loaded_.erase(name);
}

void SceneManager::flushRemovals() {
    if (dispatching_ > 0) return;
    while (!pendingRemoval_.empty()) {
        // Copied and erased before the call, because a destroy handler may append further removals
        // to the vector; the loop then handles those as well.
        auto [name, keep] = pendingRemoval_.front();
        pendingRemoval_.erase(pendingRemoval_.begin());
        // The scene was entered again after its removal was asked for, so the request is dropped.
        if (name == current_) continue;
        destroyView(name, keep);
    }
}

bool SceneManager::removeScene(const std::string& name, bool shouldRecycle) {
    if (!entry(name)) return false;
    if (name == current_) {
        llog("not removing \"" + name + "\": it is the current scene");
        return false;
    }
    // A scene still on its way out gets its hide(did) before destroy. Once a fade has passed its
    // middle that event is out already, and the transition may go on without it.
    if (transition_ && transition_->from == name && !transition_->fromLeft) finishTransition();
    if (!entry(name)) return true;  // recycled while finishing
    if (dispatching_ > 0) {
        // Called from one of the scene's own handlers: removed once that returns.
        pendingRemoval_.emplace_back(name, shouldRecycle);
        return true;
    }
    destroyView(name, shouldRecycle);
    return true;
}

void SceneManager::removeHidden(bool shouldRecycle) {
    if (transition_) finishTransition();
    // Names are collected first, since removing a scene can erase from the map being walked.
    std::vector<std::string> names;
    for (auto& [n, e] : loaded_)
        if (n != current_) names.push_back(n);
    for (auto& n : names) removeScene(n, shouldRecycle);
}

std::string SceneManager::currentName() const { return current_; }
std::string SceneManager::previousName() const { return previous_; }
// loaded_ owns the object: the pointer is good until the scene is removed without recycling.
Scene* SceneManager::current() const {
    Entry* e = entry(current_);
    return e ? e->scene.get() : nullptr;
}
Scene* SceneManager::find(const std::string& name) const {
    Entry* e = entry(name);
    return e ? e->scene.get() : nullptr;
}
bool SceneManager::isLoaded(const std::string& name) const { return entry(name) != nullptr; }
// False for a recycled scene, for which isLoaded still gives true.
bool SceneManager::hasView(const std::string& name) const {
    Entry* e = entry(name);
    return e && e->scene && e->scene->view;
}

SceneManager& composer() { return runtime().scenes(); }
bool gotoScene(const std::string& name, GotoOptions opts) {
    return runtime().scenes().gotoScene(name, std::move(opts));
}

}  // namespace engine
