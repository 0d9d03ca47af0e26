#include "corelib/ui/sideBar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corelib/appHooks.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace corelib::sideBar {

using engine::DisplayObject;
using engine::DisplayObjectRef;
using engine::Group;
using engine::Value;

namespace {

const engine::Logger slog("SIDEBAR");

// A touch that moves less than this is a tap on the bar.
constexpr double kTapMove = 10;

struct State {
    std::weak_ptr<Group> bar;
    double in = 0, threshold = 0;
    bool tip = false;
    bool dragging = false;
    double dragStartX = 0;
    engine::TimerHandle timer;
    std::vector<DisplayObjectRef> buttons;
    // The arrow on the end that shows: it points the way the bar goes when tapped.
    std::weak_ptr<DisplayObject> hint;
    // The bar's width on screen now, with its buttons (one may reach past the picture).
    double W() const {
        auto b = bar.lock();
        return b ? b->contentBounds().width() : 0;
    }
    double closed() const { return in - W() / 2; }
    double open() const { return W() / 2; }
};

std::shared_ptr<State> stateOf(const DisplayObject& bar) {
    auto* d = findObjectData(&bar);
    if (!d) return nullptr;
    return d->fields.get("sideBarState").handleAs<State>();
}

DisplayObjectRef picture(Group* parent, const Value& spec) {
    const std::string path = spec.get("path").asString();
    const double w = spec.get("width").asNumber(100), h = spec.get("height").asNumber(100);
    const std::string rel = path.rfind("Assets/", 0) == 0 ? path : "Assets/" + path;
    if (!path.empty() && engine::files::exists(rel, engine::BaseDir::Resources))
        if (auto img = engine::display::newImageRect(parent, rel, engine::BaseDir::Resources, w, h))
            return img;
    slog("missing picture " + rel + ", drawing a placeholder");
    auto r = engine::display::newRoundedRect(parent, 0, 0, w, h, 10);
    r->setFillColor({0.75, 0.8, 0.9, 1});
    return r;
}

void stopCountdown(State& s) {
    if (s.timer) s.timer->cancel();
    s.timer.reset();
}

void slide(const std::shared_ptr<State>& s, bool toOpen);

void restartCountdown(const std::shared_ptr<State>& s) {
    stopCountdown(*s);
    std::weak_ptr<State> weak = s;
    s->timer = engine::runtime().timers().performWithDelay(kCloseAfterMs, [weak] {
        auto st = weak.lock();
        if (!st || !st->bar.lock()) return;  // removed meanwhile
        st->timer.reset();
        slide(st, false);
    });
}

void slide(const std::shared_ptr<State>& s, bool toOpen) {
    auto bar = s->bar.lock();
    if (!bar) return;
    const double target = toOpen ? s->open() : s->closed();
    if (bar->x == target) return;
    s->tip = true;
    engine::TweenParams p;
    p.props = {{"x", target}};
    p.time = kSlideMs;
    std::weak_ptr<State> weak = s;
    p.onComplete = [weak, toOpen] {
        auto st = weak.lock();
        if (!st) return;
        engine::setFocus(nullptr);
        st->tip = false;
        if (auto h = st->hint.lock()) h->xScale = toOpen ? -1 : 1;
        if (toOpen)
            restartCountdown(st);
        else
            stopCountdown(*st);
    };
    // A slide cut short (its tweens cancelled by a scene change) must not leave
    // the bar ignoring every later touch.
    p.onCancel = [weak] {
        if (auto st = weak.lock()) st->tip = false;
    };
    engine::runtime().tweens().to(bar, std::move(p));
}

void check(const DisplayObjectRef& btn, const Value& checkCb) {
    auto on = objectOf(objectData(*btn).fields.get("on"));
    auto off = objectOf(objectData(*btn).fields.get("off"));
    if (!off || !checkCb.isFunction() || !on) return;
    const bool state = checkCb.call().truthy();
    on->isVisible = state;
    off->isVisible = !state;
}

}  // namespace

std::shared_ptr<Group> create(const Value& dataIn, const Value& callbacks) {
    Value data = dataIn.isTable() ? dataIn : corelib::appHooks().getConf("sideBar", Value());
    if (!data.isTable()) data = Value(engine::Table::make());
    const Value barSpec = data.get("bar");
    const double scale = data.get("scale").asNumber(1);

    auto g = engine::display::newGroup();
    auto img = picture(g.get(), barSpec);
    g->xScale = g->yScale = scale;

    auto s = std::make_shared<State>();
    s->bar = g;
    s->in = barSpec.get("in").asNumber(0);
    s->threshold = data.get("threshold").asNumber(0);
    g->y = data.get("margin").get("y").asNumber(0) + img->height() * scale / 2;
    // Placed by the picture alone, before the buttons are added.
    g->x = s->in - img->width() * scale / 2;

    auto& f = objectData(*g).fields;
    f.set("data", data);
    f.set("sideBarState", Value::handle(s));

    auto& input = engine::runtime().input();
    auto list = data.get("buttons").asTable();
    for (size_t k = 1; list && k <= list->size(); ++k) {
        Value entry = list->at(k);
        auto btn = engine::display::newGroup(g.get());
        auto on = picture(btn.get(), entry.get("on"));
        DisplayObjectRef off;
        if (entry.get("off").isTable()) off = picture(btn.get(), entry.get("off"));
        btn->y = 0;
        const std::string id = entry.get("id").asString();
        const Value cb = callbacks.get(id), checkCb = callbacks.get(id + "_check");
        auto& bf = objectData(*btn).fields;
        bf.set("data", entry);
        bf.set("callback", cb);
        bf.set("check_callback", checkCb);
        bf.set("on", objectValue(on));
        if (off) bf.set("off", objectValue(off));
        // A touch that starts on a button never drags the bar.
        input.addTouchListener(btn, [](const engine::TouchEvent&) { return true; });
        std::weak_ptr<Group> wb = btn;
        std::weak_ptr<State> ws = s;
        input.addTapListener(btn, [wb, ws, cb, checkCb](const engine::TapEvent&) {
            auto b = wb.lock();
            auto st = ws.lock();
            if (!b || !st) return true;
            restartCountdown(st);
            commonUI::Bounce(b, [wb, cb, checkCb] {
                if (cb.isFunction()) cb.call();
                if (auto b2 = wb.lock()) check(b2, checkCb);
            });
            return true;
        });
        check(btn, checkCb);
        s->buttons.push_back(btn);
    }

    // The buttons share the part of the bar left of the end that shows when it is
    // closed, evenly spaced, each wholly on the picture (in the bar's own units).
    const double tab = scale > 0 ? s->in / scale : s->in;
    const double left = -img->width() / 2, right = img->width() / 2 - tab;
    double total = 0;
    for (auto& b : s->buttons) total += b->width();
    const double gap = std::max(5.0, (right - left - total) / double(s->buttons.size() + 1));
    double x = left + gap;
    for (auto& b : s->buttons) {
        b->x = x + b->width() / 2;
        x += b->width() + gap;
    }
    // The closed bar says it opens: an arrow on its end, pointing out.
    if (tab >= 20) {
        const double h = std::min(img->height() * 0.3, tab * 0.6);
        auto hint = engine::display::newPolygon(g.get(), img->width() / 2 - tab / 2, 0,
                                                {{-h / 3, -h / 2}, {h / 3, 0}, {-h / 3, h / 2}});
        hint->setFillColor({1, 1, 1, 0.9});
        hint->name = "sideBar.hint";
        s->hint = hint;
    }

    // A tap on the bar is the bar's (its touches open and close it): nothing under
    // it, a plot of the home, hears it.
    input.addTapListener(g, [](const engine::TapEvent&) { return true; });
    std::weak_ptr<State> ws = s;
    input.addTouchListener(g, [ws](const engine::TouchEvent& e) {
        auto st = ws.lock();
        auto bar = st ? st->bar.lock() : nullptr;
        if (!bar) return false;
        using P = engine::TouchPhase;
        if (e.phase == P::Ended || e.phase == P::Cancelled) {
            engine::setFocus(nullptr, e.id);
            st->dragging = false;
            // A tap (the finger all but still) opens the closed bar and closes the
            // open one; a drag released goes the way it went furthest.
            const bool tapped =
                std::abs(e.x - e.xStart) < kTapMove && std::abs(e.y - e.yStart) < kTapMove;
            if (!st->tip)
                slide(st, tapped ? bar->x < st->open() - 1 : bar->x >= st->in - st->W() / 4);
            return true;
        }
        if (st->tip) return true;
        if (e.phase == P::Began) {
            if (auto* parent = bar->parent()) parent->toFront(bar.get());
            engine::setFocus(bar, e.id);
            st->dragging = true;
            st->dragStartX = bar->x;
            return true;
        }
        if (!st->dragging) return false;
        const double d = e.x - e.xStart;
        double candidate = st->dragStartX + d;
        if (candidate > st->open()) {
            candidate = st->open();
            restartCountdown(st);
        }
        if (candidate < st->closed()) {
            candidate = st->closed();
            stopCountdown(*st);
        }
        if (d > 0 && candidate > st->closed() + st->threshold) {
            slide(st, true);
            return true;
        }
        if (d < 0 && candidate < st->open() - st->threshold) {
            slide(st, false);
            return true;
        }
        bar->x = candidate;
        return true;
    });
    return g;
}

bool isSliding(const DisplayObject& bar) {
    auto s = stateOf(bar);
    return s && s->tip;
}
bool countdownRunning(const DisplayObject& bar) {
    auto s = stateOf(bar);
    return s && s->timer && s->timer->state() == engine::TimerState::Running;
}
double closedX(const DisplayObject& bar) {
    auto s = stateOf(bar);
    return s ? s->closed() : 0;
}
double openX(const DisplayObject& bar) {
    auto s = stateOf(bar);
    return s ? s->open() : 0;
}
DisplayObjectRef button(const DisplayObject& bar, int k) {
    auto s = stateOf(bar);
    if (!s || k < 1 || size_t(k) > s->buttons.size()) return nullptr;
    return s->buttons[size_t(k) - 1];
}

}  // namespace corelib::sideBar
