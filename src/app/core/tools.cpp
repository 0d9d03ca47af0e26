/*
 * Covers a scene change with a white veil and turns dotted scene names into analytics events.
 * fadeToHome runs in two stages chained by tween callbacks: the veil turns opaque, then underVeil
 * removes the old objects, starts the scene change and lets the veil clear. Running veils are kept
 * in one set until dropVeil takes them out. Events go to a replaceable sink, or to the analytics
 * manager when none is set.
 */
#include "app/core/tools.h"

#include <memory>
#include <set>

#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/core/analyticsManager.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace app::tools {

using engine::Value;

engine::DisplayObjectRef homemask;

namespace {

const engine::Logger llog("TOOLS");

EventSink& sink() {
    static EventSink s;
    return s;
}

// Owns each running veil with a strong reference, while the tween callbacks hold it only weakly;
// dropVeil ends that ownership.
std::set<std::shared_ptr<engine::Rect>>& veils() {
    static std::set<std::shared_ptr<engine::Rect>> v;
    return v;
}

// erase() returns 0 for a veil already dropped, so a second call does nothing. Pass a reference
// held outside the set, as `done` does with its locked copy: one to the set's own element would
// dangle after the erase.
void dropVeil(const std::shared_ptr<engine::Rect>& veil) {
    if (veils().erase(veil) && veil->parent()) veil->removeSelf();
}

// The change under the opaque veil; runs once even when a tween is cancelled,
// so that the veil never stays over the app.
void underVeil(const std::shared_ptr<engine::Rect>& veil,
               const std::vector<engine::DisplayObjectRef>& objects, const Value& params,
               const std::string& scene) {
    for (const auto& o : objects)
        if (o && o->parent()) o->removeSelf();
    auto swallow = [](const auto&) { return true; };
    engine::onTouch(veil, swallow);
    engine::onTap(veil, swallow);
    veil->isHitTestable = true;  // even once nearly clear

    engine::TweenParams out;
    out.props = {{"alpha", 0}};
    // This is 1000 ms longer than the cross-fade requested below, so the veil is still clearing
    // when a 500 ms transition ends.
    out.time = 1500;
    std::weak_ptr<engine::Rect> weak = veil;
    auto done = [weak] {
        if (auto v = weak.lock()) dropVeil(v);
    };
    out.onComplete = done;
    out.onCancel = done;
    engine::tweenTo(veil, out);
    sceneManager().gotoScene(scene, "crossFade", 500, params);
}

}  // namespace

void fadeToHome(const std::vector<engine::DisplayObjectRef>& objects, Value params,
                std::string scene) {
    if (scene.empty()) scene = gameConfLoader().HOMESCREEN();
    if (!params.isTable()) params = Value(engine::Table::make());
    auto& loader = gameConfLoader();
    auto layer = engine::composer().overlayLayer();
    auto veil = engine::display::newRect(layer.get(), loader.screenW() / 2, loader.screenH() / 2,
                                         loader.screenW(), loader.screenH());
    veil->setFillColor({1, 1, 1, 1});
    veil->alpha = 0;
    veil->name = "fadeToHomeVeil";
    layer->toFront(veil.get());
    veils().insert(veil);

    // Shared through a pointer because onComplete and onCancel each hold their own copy of `next`;
    // a bool captured by value would not stop the second from running.
    auto fired = std::make_shared<bool>(false);
    std::weak_ptr<engine::Rect> weak = veil;
    auto next = [weak, fired, objects, params, scene] {
        if (*fired) return;
        *fired = true;
        if (auto v = weak.lock())
            underVeil(v, objects, params, scene);
        else
            sceneManager().gotoScene(scene, "crossFade", 500, params);
    };
    engine::TweenParams in;
    in.props = {{"alpha", 1}};
    in.time = 500;
    in.onComplete = next;
    in.onCancel = next;
    engine::tweenTo(veil, in);
}

void logEventScreen(const std::string& sceneName, Value params) {
    if (!params.isTable()) params = Value(engine::Table::make());
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t dot = sceneName.find('.', start);
        pieces.push_back(sceneName.substr(start, dot == std::string::npos ? dot : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // A leading or trailing dot leaves an empty piece: ".scenes.home." becomes event "scenes",
    // subtype "home". An empty name leaves no pieces at all and sends no event.
    if (!pieces.empty() && pieces.front().empty()) pieces.erase(pieces.begin());
    if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    if (pieces.empty()) {
        llog("no screen name to log");
        return;
    }
    Value subtype;
    // Pieces after the third are ignored: "a.b.c.d" gives event "a", subtype "b:c". With a single
    // piece the subtype stays nil.
    if (pieces.size() >= 2) {
        std::string s = pieces[1];
        if (pieces.size() >= 3) s += ":" + pieces[2];
        subtype = Value(s);
    }
    if (sink())
        sink()(pieces[0], params, subtype);
    else
        corelib::analyticsManager().logEvent(pieces[0], params, subtype);
}

void clearWhite() {
    if (homemask && homemask->parent()) homemask->removeSelf();
    homemask.reset();
}

// An empty function brings back the default, since logEventScreen tests the sink before calling
// it.
void setEventSink(EventSink s) { sink() = std::move(s); }

size_t activeVeils() { return veils().size(); }

}  // namespace app::tools
