/*
 * Builds the shared buttons, menu items, lamp, language flag and sound toggle, gives them glow and
 * bounce, and plays the common sounds and voices. State of an object, such as its record, glow
 * layer and on/off value, is kept in its objectData fields under fixed names. A tap on a button
 * runs from addTapCallback through Bounce to performAction, which chooses a callback, content or a
 * scene from the record; menu items call their callback without a bounce. One lock for the whole
 * program lets a single bounce run at a time.
 */
#include "corelib/ui/commonUi.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "corelib/appHooks.h"
#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/sheetinfo.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/uiMaker.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace corelib::commonUI {

using engine::BaseDir;
using engine::Color;
using engine::DisplayObject;
using engine::Table;

namespace {

const engine::Logger klog("COMMONUI");
const std::string kAssets = "Assets/";

// ---- helpers ----

Value newRecord() { return Value(Table::make()); }
// An empty function becomes nil, so a later isFunction() test fails and nothing empty is called.
// Arguments from the caller are dropped.
Value fnValue(std::function<void()> f) {
    if (!f) return Value();
    return Value([f](const engine::Args&) {
        f();
        return Value();
    });
}
Value& fields(const DisplayObject& obj) { return objectData(obj).fields; }

// Each part that is not a number takes the default's part, which is not scaled. With scale 255,
// {0, 255, 0} gives 0, 1, 0 and the default's alpha.
Color colorOf(const Value& list, Color def, double scale = 1) {
    if (!list.isTable()) return def;
    auto comp = [&](size_t i, double d) {
        Value v = list.at(i);
        return v.isNumber() ? v.asNumber() / scale : d;
    };
    return {comp(1, def.r), comp(2, def.g), comp(3, def.b), comp(4, def.a)};
}

Color textColor() {
    return colorOf(corelib::appHooks().conf().get("textcolor"), engine::rgb255(3, 102, 136));
}

// Read from the configuration at every call, so a change of "online" shows at the next picture or
// sound.
engine::BaseDir contentDir() {
    return corelib::appHooks().conf().get("online").truthy() ? BaseDir::Caches : BaseDir::Resources;
}

std::string interfaceLanguage() {
    const auto& h = corelib::appHooks();
    return h.contextLanguage("interface", h.language("en"));
}
std::string secondaryLanguage() {
    const auto& h = corelib::appHooks();
    return h.secondaryLanguage(h.language("en"));
}

// A picture, or a grey stand-in of the same size (with a log line) when it is missing.
DisplayObjectRef pictureOr(Group* parent, const std::string& path, BaseDir base, double w,
                           double h) {
    // Callers place the result without a null check, so a file that exists but does not load must
    // also end in the grey shape.
    if (engine::files::exists(path, base)) {
        if (auto img = engine::display::newImageRect(parent, path, base, w, h)) return img;
    }
    klog("missing picture " + path + ", drawing a placeholder");
    auto r = engine::display::newRoundedRect(parent, 0, 0, w, h, std::min(w, h) * 0.1);
    r->setFillColor({0.8, 0.8, 0.8, 1});
    return r;
}

std::shared_ptr<Group> anchoredGroup(Group* parent = nullptr) {
    auto g = engine::display::newGroup(parent);
    g->anchorChildren = true;
    g->anchorX = g->anchorY = 0.5;
    return g;
}

void plainTap(const DisplayObjectRef& obj, std::function<void()> fn) {
    engine::runtime().input().addTapListener(obj, [fn](const engine::TapEvent&) {
        if (fn) fn();
        return true;
    });
}

// A menu item keeps its record and, on a tap (no bounce), calls its callback
// with callbackData (an empty record when there is none).
void setMenuAction(const DisplayObjectRef& g, const Value& rec) {
    setData(*g, rec);
    // Only the callback is acted on; a "fullid" or "scene" in the record does nothing here, unlike
    // in performAction.
    plainTap(g, [rec] {
        Value cb = rec.get("callback");
        if (cb.isFunction())
            cb.call({rec.get("callbackData").truthy() ? rec.get("callbackData") : newRecord()});
    });
}

// ---- the bounce lock ----

bool g_bounceActive = false;
// Numbers the bounces, so that a token can tell whether the lock is still its own.
int g_bounceSerial = 0;

// Held by a bounce's tweens: releasing it (at the end, on cancel, or when the
// tweens are dropped because the object left) clears the lock exactly once.
struct BounceToken {
    int serial;
    bool live = true;
    explicit BounceToken(int s) : serial(s) {}
    ~BounceToken() { release(); }
    void release() {
        // A finished or cancelled bounce releases by hand and then again from the destructor; the
        // second call has to do nothing.
        if (!live) return;
        live = false;
        // A late token from an older bounce must not open the lock of a newer one: token 4 does
        // nothing once the serial is 5.
        if (serial == g_bounceSerial) g_bounceActive = false;
    }
};

// These hooks are built on first use, so other code can install them during start-up whatever the
// order of initialisation.
std::function<void(const std::string&)>& contentStarter() {
    static std::function<void(const std::string&)> fn;
    return fn;
}
std::function<void(const std::string&)>& contentPreparer() {
    static std::function<void(const std::string&)> fn;
    return fn;
}
std::function<std::string(const std::string&)>& abProvider() {
    static std::function<std::string(const std::string&)> fn;
    return fn;
}

}  // namespace

// ---- fields ----

Value data(const DisplayObject& obj) {
    // Reading looks for existing data and gives nil or null when there is none; only writing goes
    // through fields().
    auto* d = findObjectData(&obj);
    return d ? d->fields.get("data") : Value();
}
void setData(const DisplayObject& obj, const Value& record) { fields(obj).set("data", record); }
Value isOn(const DisplayObject& obj) {
    auto* d = findObjectData(&obj);
    return d ? d->fields.get("isOn") : Value();
}
DisplayObjectRef glowLayer(const DisplayObject& obj) {
    auto* d = findObjectData(&obj);
    return d ? objectOf(d->fields.get("glowLayer")) : nullptr;
}
DisplayObjectRef background(const DisplayObject& obj) {
    auto* d = findObjectData(&obj);
    return d ? objectOf(d->fields.get("background")) : nullptr;
}
DisplayObjectRef TextField(const DisplayObject& obj) {
    auto* d = findObjectData(&obj);
    return d ? objectOf(d->fields.get("TextField")) : nullptr;
}
DisplayObjectRef element(const DisplayObject& obj, const std::string& name) {
    auto* d = findObjectData(&obj);
    return d ? objectOf(d->fields.get(name)) : nullptr;
}

// ---- bounce ----

bool bounceActive() { return g_bounceActive; }

// Grows the object to 1.2 times its scale in 200 ms, shrinks it back in another 200 ms and then
// calls onComplete. While another bounce holds the lock the call returns at once, and its
// onComplete is not called.
void Bounce(const DisplayObjectRef& obj, std::function<void()> onComplete) {
    if (g_bounceActive || !obj) return;
    g_bounceActive = true;
    auto token = std::make_shared<BounceToken>(++g_bounceSerial);
    // Taken before the tween starts, so the way back ends on the exact scale: 0.5 grows to 0.6 and
    // returns to 0.5.
    const double sx = obj->xScale, sy = obj->yScale;
    // An object that was never on the stage may bounce too; only leaving the stage counts as an
    // end.
    const bool wasOnStage = obj->isOnStage();

    // The closures hold the object weakly, so a running bounce does not keep it alive.
    std::weak_ptr<DisplayObject> weak = obj;
    engine::TweenTarget target;
    target.key = obj.get();
    target.get = [weak](const std::string& n) {
        auto o = weak.lock();
        return o ? o->getProperty(n).value_or(0) : 0;
    };
    target.set = [weak](const std::string& n, double v) {
        if (auto o = weak.lock()) o->setProperty(n, v);
    };
    // An object taken off the stage mid-bounce ends the bounce (and its lock).
    target.alive = [weak, wasOnStage] {
        auto o = weak.lock();
        return o && (!wasOnStage || o->isOnStage());
    };

    auto& tweens = engine::runtime().tweens();
    engine::TweenParams out;
    out.props = {{"xScale", sx * 1.2}, {"yScale", sy * 1.2}};
    out.time = 200;
    out.onCancel = [token] { token->release(); };
    // Holds the token and hands it to the way back, so the lock stays shut between the two halves.
    out.onComplete = [target, token, sx, sy, onComplete] {
        engine::TweenParams back;
        back.props = {{"xScale", sx}, {"yScale", sy}};
        back.time = 200;
        back.onCancel = [token] { token->release(); };
        back.onComplete = [token, onComplete] {
            // Released before the callback, which may then start a bounce of its own.
            token->release();
            if (onComplete) onComplete();
        };
        engine::runtime().tweens().to(target, std::move(back));
    };
    tweens.to(target, std::move(out));
}

void setContentStarter(std::function<void(const std::string&)> starter) {
    contentStarter() = std::move(starter);
}

void setContentPreparer(std::function<void(const std::string&)> preparer) {
    contentPreparer() = std::move(preparer);
}

void prepareContent(const std::string& fullid) {
    if (contentPreparer()) contentPreparer()(fullid);
}

// Picks one action, in this order: the callback, the content named by "fullid" or else "id", the
// scene. A record with none of them does nothing.
void performAction(const Value& recordIn) {
    Value record = recordIn.isTable() ? recordIn : newRecord();
    // Tests for the key and not its value, so data set by the caller is never replaced. A record
    // without licence and type gets the source "no_licence_no_type".
    if (!record.asTable()->has("callbackData")) {
        Value lic = record.get("licence"), type = record.get("type");
        auto src = Value(Table::make());
        src.set("source", (lic.truthy() ? tostring(lic) : std::string("no_licence")) + "_" +
                              (type.truthy() ? tostring(type) : std::string("no_type")));
        record.set("callbackData", src);
    }
    Value cb = record.get("callback");
    if (cb.isFunction()) {
        cb.call({record.get("callbackData")});
        return;
    }
    Value id = record.get("fullid").truthy() ? record.get("fullid") : record.get("id");
    if (id.truthy()) {
        if (contentStarter())
            contentStarter()(tostring(id));
        else
            klog("no content manager to start " + tostring(id));
        // Content takes precedence over a scene even when no starter is installed and only the log
        // line was written.
        return;
    }
    Value scene = record.get("scene");
    if (scene.isString()) {
        engine::GotoOptions o;
        o.params = record.get("sceneParams").isTable() ? record.get("sceneParams") : newRecord();
        engine::gotoScene(scene.asString(), o);
    }
}

// The record is read when the tap comes and again when the bounce ends, so setData may still
// change the action after the button is built.
void addTapCallback(const DisplayObjectRef& obj) {
    if (!obj) return;
    std::weak_ptr<DisplayObject> weak = obj;
    engine::runtime().input().addTapListener(obj, [weak](const engine::TapEvent&) {
        auto o = weak.lock();
        if (!o) return true;
        // The entry's screen prepares while the tile bounces.
        if (Value d = data(*o); d.isTable() && !d.get("callback").isFunction() &&
                                contentPreparer() && !bounceActive()) {
            // The same choice as in performAction, so the entry prepared is the one that starts.
            // While a bounce is running this is skipped, since Bounce would ignore the tap.
            Value id = d.get("fullid").truthy() ? d.get("fullid") : d.get("id");
            if (id.truthy()) prepareContent(tostring(id));
        }
        Bounce(o, [weak] {
            // The object may have gone during the bounce, hence the second look.
            auto o2 = weak.lock();
            if (!o2) return;
            Value d = data(*o2);
            // An object without a record gets an empty one, because performAction would otherwise
            // work on a record the object does not keep.
            if (!d.isTable()) {
                d = newRecord();
                setData(*o2, d);
            }
            performAction(d);
        });
        return true;
    });
}

// ---- glow ----

DisplayObjectRef addGlowLayer(const std::shared_ptr<Group>& obj) {
    // Captures the group as it stands, so it has to be called after the children are in place.
    // When the capture fails there is no layer, and the glow functions find nothing and do
    // nothing.
    if (!obj) return nullptr;
    // The group is moved to the middle of the content area for the capture and put back at the
    // end. Its anchors are not put back: they stay at 0.5.
    const double ox = obj->x, oy = obj->y;
    obj->anchorX = obj->anchorY = 0.5;
    obj->x = engine::display::contentWidth() / 2.0;
    obj->y = engine::display::contentHeight() / 2.0;
    // Captured into a picture in memory: through a file, each button's opening
    // encoded and decoded a PNG (the older home's four islands took 40 ms).
    DisplayObjectRef layer;
    if (auto tex = engine::display::renderToTexture(*obj)) {
        // Measured before the layer goes in, so the layer gets the size of the children alone.
        auto b = obj->localBounds();
        layer =
            engine::display::newImageFromTexture(nullptr, tex, b.xMax - b.xMin, b.yMax - b.yMin);
    }
    if (layer) {
        layer->removeSelf();
        layer->anchorX = layer->anchorY = 0.5;
        layer->filter = engine::Filter{"filter.blur", {{"size", 8}}};
        layer->blendMode = engine::BlendMode::Add;
        layer->alpha = baseGlowAlpha;
        // Stays hidden until one of the glow functions shows it.
        layer->isVisible = false;
        obj->insert(layer);
        fields(*obj).set("glowLayer", objectValue(layer));
    }
    obj->x = ox;
    obj->y = oy;
    return layer;
}

// Shows the layer at once with the alpha it has, and leaves isOn alone; turnOn is the one that
// fades in and records the state.
void activateGlowLayer(const DisplayObjectRef& obj) {
    if (auto g = obj ? glowLayer(*obj) : nullptr) g->isVisible = true;
}
void hideGlowLayer(const DisplayObjectRef& obj) {
    if (auto g = obj ? glowLayer(*obj) : nullptr) g->isVisible = false;
}
void toggleGlowLayer(const DisplayObjectRef& obj) {
    if (auto g = obj ? glowLayer(*obj) : nullptr) g->isVisible = !g->isVisible;
}

namespace {
// A negative from means starting at the present alpha. Callers cancel the layer's running tween
// first, or two tweens would write the same alpha.
void fadeGlow(const DisplayObjectRef& layer, double from, double to, double ms,
              std::function<void()> then = nullptr) {
    layer->isVisible = true;
    if (from >= 0) layer->alpha = from;
    engine::TweenParams p;
    p.props = {{"alpha", to}};
    p.time = ms;
    if (then) p.onComplete = std::move(then);
    engine::runtime().tweens().to(layer, std::move(p));
}
}  // namespace

void turnOn(const DisplayObjectRef& obj) {
    if (!obj) return;
    if (auto g = glowLayer(*obj)) {
        engine::runtime().tweens().cancel(g.get());
        fadeGlow(g, 0, 0.6, 1000);
    }
    // Recorded even without a glow layer, so toggle works on objects that have none.
    fields(*obj).set("isOn", true);
}
void turnOff(const DisplayObjectRef& obj) {
    if (!obj) return;
    if (auto g = glowLayer(*obj)) {
        engine::runtime().tweens().cancel(g.get());
        // Starts from the present alpha: switched off halfway through turnOn, at 0.3, it fades
        // from 0.3 without a jump.
        fadeGlow(g, -1, 0, 1000);
    }
    fields(*obj).set("isOn", false);
}
void toggle(const DisplayObjectRef& obj) {
    if (!obj) return;
    if (isOn(*obj).truthy())
        turnOff(obj);
    else
        turnOn(obj);
}
// Fades in for one second and out for three. It does not touch isOn, so it can be used on an
// object whatever its state.
void glowThenFade(const DisplayObjectRef& obj) {
    auto g = obj ? glowLayer(*obj) : nullptr;
    if (!g) return;
    engine::runtime().tweens().cancel(g.get());
    std::weak_ptr<DisplayObject> weak = g;
    fadeGlow(g, 0, baseGlowAlpha, 1000, [weak] {
        auto l = weak.lock();
        if (!l) return;
        fadeGlow(l, -1, 0, 3000, [weak] {
            if (auto l2 = weak.lock()) {
                l2->isVisible = false;
                // Put back because activateGlowLayer and toggleGlowLayer change only the
                // visibility and would otherwise show a layer with alpha 0.
                l2->alpha = baseGlowAlpha;
            }
        });
    });
}

namespace {
// A flash that has faded out leaves no filter behind: a filtered object is
// drawn through a layer of its own on every frame that redraws it.
void dropFadedBrightness(const std::weak_ptr<DisplayObject>& weak) {
    auto o = weak.lock();
    // Another effect may have replaced the flash by now; that one is left alone.
    if (!o || !o->filter || o->filter->name != "filter.brightness") return;
    auto it = o->filter->params.find("intensity");
    // A newer flash with an intensity above zero stays, while a filter without the number counts
    // as faded.
    if (it == o->filter->params.end() || it->second == 0) o->filter.reset();
}

// One leg runs from start to peak; with back set, a second one goes on to 0. Each takes
// buttonDelay. ShineOnce thus goes 0, 0.5, 0, and ping goes from 0.05 to 0 in a single leg.
void brightness(const DisplayObjectRef& obj, double start, double peak, bool back) {
    if (!obj) return;
    // Set before the tween, which changes the intensity of this very filter. It takes the place of
    // any filter the object had.
    obj->filter = engine::Filter{"filter.brightness", {{"intensity", start}}};
    engine::TweenParams p;
    p.props = {{"fill.effect.intensity", peak}};
    p.time = buttonDelay;
    std::weak_ptr<DisplayObject> weak = obj;
    if (back) {
        p.onComplete = [weak] {
            // The object is held weakly between the legs, so if it has gone, the second leg is
            // simply left out.
            auto o = weak.lock();
            if (!o) return;
            engine::TweenParams q;
            q.props = {{"fill.effect.intensity", 0}};
            q.time = buttonDelay;
            q.onComplete = [weak] { dropFadedBrightness(weak); };
            engine::runtime().tweens().to(o, std::move(q));
        };
    } else {
        p.onComplete = [weak] { dropFadedBrightness(weak); };
    }
    engine::runtime().tweens().to(obj, std::move(p));
}
}  // namespace

void ShineOnce(const DisplayObjectRef& obj) { brightness(obj, 0, 0.5, true); }
void ping(const DisplayObjectRef& obj) { brightness(obj, 0.05, 0, false); }
void highlight(const DisplayObjectRef&) {}

// ---- buttons ----

DisplayObjectRef imgButton(const Value& d) {
    Value rec = d.isTable() ? d : newRecord();
    const double w = rec.get("width").asNumber(230);
    // Without a height the button is square: a width of 100 gives 100 by 100, and an empty record
    // 230 by 230.
    const double h = rec.get("height").isNumber() ? rec.get("height").asNumber() : w;
    auto g = anchoredGroup();
    pictureOr(g.get(), rec.get("img").asString(), contentDir(), w, h);
    // After the picture, which the glow has to capture.
    addGlowLayer(g);
    setData(*g, rec);
    addTapCallback(g);
    return g;
}

DisplayObjectRef circleButton(const Value& d) {
    Value rec = d.isTable() ? d : newRecord();
    const double lw = rec.get("lineWidth").asNumber(20);
    const double radius = rec.get("radius").asNumber(55);
    auto g = anchoredGroup();
    // The border lies half outside the circle's edge, so the circle is drawn smaller: radius 55
    // with a line of 20 gives 45, and the border reaches out to 55. A line wider than the whole
    // button stops at radius 0.
    auto disc = engine::display::newCircle(g.get(), 0, 0, std::max(0.0, radius - lw / 2));
    // Lists here hold 0..1 fractions, unlike the 0..255 numbers of mainMenuItem and the lamp.
    disc->setFillColor(colorOf(rec.get("color"), {0.5, 0.5, 0.5, 1}));
    disc->stroke = engine::Paint::solid(colorOf(rec.get("outercolor"), {0.5, 0.5, 0.5, 1}));
    disc->strokeWidth = lw;
    finishButton(g, rec, 2 * radius);
    return g;
}

// The common end of a button, to be called once its shapes are in the group. The label goes in
// before the glow layer is captured, so the text glows as well.
void finishButton(const std::shared_ptr<Group>& g, const Value& rec, double labelWidth) {
    Value label = rec.get("label").truthy() ? rec.get("label") : rec.get("title");
    if (label.truthy()) {
        engine::TextOptions o;
        o.text = tostring(label);
        o.font = corelib::appHooks().font();
        o.fontSize = 28;
        o.width = labelWidth;
        o.align = engine::TextAlign::Center;
        auto t = engine::display::newText(g.get(), o);
        t->setFillColor({1, 1, 1, 1});
    }
    addGlowLayer(g);
    setData(*g, rec);
    addTapCallback(g);
}

DisplayObjectRef okButton(std::function<void()> functionOnRelease) {
    Value rec = newRecord();
    rec.set("label", corelib::appHooks().text("ok"));
    Color c = textColor();
    rec.set("color", Value(Table::array({c.r, c.g, c.b})));
    rec.set("outercolor", Value(Table::array({1, 1, 1})));
    // With no border the disc takes the full radius of 50.
    rec.set("lineWidth", 0);
    rec.set("radius", 50);
    // An empty function stands in for a missing one, so the record still has a callback and
    // performAction stops there.
    rec.set("callback", fnValue(functionOnRelease ? functionOnRelease : [] {}));
    return circleButton(rec);
}

DisplayObjectRef backButton(std::function<void()> callback, bool isHome,
                            const Value& additionalConf) {
    // A deep copy, because the callback set below must not end up in the shared configuration.
    Value conf =
        deepcopy(corelib::appHooks().getConf(isHome ? "homeBtn" : "backBtn", additionalConf));
    if (!conf.isTable()) conf = newRecord();
    conf.set("callback", fnValue(callback ? callback : [] {}));
    return uiMaker().makeObject(conf);
}

DisplayObjectRef restartButton(std::function<void()> callback) {
    auto img = pictureOr(nullptr, kAssets + "common/replay.png", BaseDir::Resources, 86, 113);
    img->anchorX = 0;
    img->anchorY = 1;
    img->xScale = img->yScale = 1;
    // With the anchor at the lower left corner, this puts the picture against the left edge, 10
    // above the bottom.
    img->x = 0;
    img->y = engine::display::contentHeight() - 10;
    plainTap(img, [callback] {
        if (callback) callback();
    });
    return img;
}

DisplayObjectRef mainMenuItem(const Value& d) {
    Value rec = d.isTable() ? d : newRecord();
    const double w = rec.get("width").asNumber(500), h = rec.get("height").asNumber(60);
    auto g = anchoredGroup();
    auto box = engine::display::newRoundedRect(g.get(), 0, 0, w, h, rec.get("radius").asNumber(15));
    // The colour comes as three separate numbers in 0..255.
    box->setFillColor(engine::rgb255(rec.get("r").asNumber(255), rec.get("g").asNumber(100),
                                     rec.get("b").asNumber(255)));
    engine::TextOptions o;
    o.text = corelib::appHooks().upperText(rec.get("text").truthy() ? tostring(rec.get("text"))
                                                                    : "no text");
    o.font = rec.get("font").isString() ? rec.get("font").asString() : corelib::appHooks().font();
    o.fontSize = 20;
    o.align = engine::TextAlign::Center;
    auto t = engine::display::newText(g.get(), o);
    t->setFillColor({1, 1, 1, 1});
    // No bounce and no glow layer: a tap on a menu item acts at once.
    setMenuAction(g, rec);
    return g;
}

DisplayObjectRef txtMenuItem(const Value& d) {
    Value rec = d.isTable() ? d : newRecord();
    auto g = anchoredGroup();
    engine::TextOptions o;
    o.text = corelib::appHooks().upperText(rec.get("text").truthy() ? tostring(rec.get("text"))
                                                                    : "no text");
    o.font = corelib::appHooks().font();
    o.fontSize = rec.get("fontsize").asNumber(20);
    auto t = engine::display::newText(g.get(), o);
    const Color tc = textColor();
    t->setFillColor(tc);
    fields(*g).set("TextField", objectValue(t));
    // Taken from the text alone, before anything else joins the group.
    const double tw = t->width(), th = t->height();
    if (rec.get("background").truthy()) {
        // Runs while the group holds only the text, so the backing is sized to it.
        addBackGround(g);
    } else {
        // An underline along the lower edge and a faint rectangle over the text. For a text of 100
        // by 30 the line runs from (-50, 15) to (50, 15) and the rectangle is 100 by 34.
        auto line = engine::display::newLine(g.get(), {{-tw / 2, th / 2}, {tw / 2, th / 2}});
        line->stroke = engine::Paint::solid(tc);
        line->strokeWidth = 1;
        auto hit = engine::display::newRect(g.get(), 0, 0, tw, th + 4);
        hit->setFillColor({1, 1, 1, 1});
        hit->alpha = 0.1;
    }
    setMenuAction(g, rec);
    return g;
}

DisplayObjectRef parentsCornerItem(SceneGo go) {
    Value item(Table::make());
    item.set("text", "parents_corner");
    item.set("btype", "txt");
    item.set("fontsize", 25);
    item.set("background", true);
    item.set("callback", engine::callbackValue([go = std::move(go)] {
                 // The scene names are read at the tap, not when the item is built. The barrier
                 // scene is opened first and gets the parents' scene as "target" in its
                 // parameters.
                 Value sc = corelib::appHooks().conf().get("scenes");
                 Value p(Table::make());
                 p.set("target", sc.get("parentshome"));
                 go(sc.get("barrier").asString(), "crossFade", 500, p);
             }));
    return menuItem(item);
}

// Anything but "txt", a missing btype included, gives the boxed item.
DisplayObjectRef menuItem(const Value& d) {
    return d.get("btype") == Value("txt") ? txtMenuItem(d) : mainMenuItem(d);
}

Value okTemplate() {
    return Value(Table::object({{"text", "ok"}, {"r", 6}, {"g", 195}, {"b", 73}, {"width", 200}}));
}
Value cancelTemplate() {
    return Value(
        Table::object({{"text", "cancel"}, {"r", 212}, {"g", 77}, {"b", 139}, {"width", 200}}));
}

DisplayObjectRef okCancelPair(std::function<void()> callbackOk,
                              std::function<void()> callbackCancel, const Value& d) {
    // Fresh copies each call, so one caller's fields never reach the next pair.
    Value ok = copyTable(okTemplate(), d);
    // Fields in d win over the template in both buttons, so a "text" or "width" there changes the
    // pair alike.
    Value cancel = copyTable(cancelTemplate(), d);
    // Set after the copy, so a "callback" in d cannot replace either one.
    ok.set("callback", fnValue(callbackOk ? callbackOk : [] {}));
    cancel.set("callback", fnValue(callbackCancel ? callbackCancel : [] {}));
    auto g = engine::display::newGroup();
    g->x = engine::display::contentWidth() / 2.0;
    g->y = engine::display::contentHeight() / 2.0;
    auto c = mainMenuItem(cancel);
    auto o = mainMenuItem(ok);
    g->insert(c);
    g->insert(o);
    // Items are placed by their centres: with the usual width of 200 they sit at -210 and 210,
    // which leaves 220 between them.
    c->x = -(cancel.get("width").asNumber(200) + 10);
    o->x = ok.get("width").asNumber(200) + 10;
    c->y = o->y = 0;
    // Lets a caller reach each button through element(group, "ok") or "cancel".
    fields(*g).set("ok", objectValue(o));
    fields(*g).set("cancel", objectValue(c));
    return g;
}

// ---- lamp ----

DisplayObjectRef light(const Value& d) {
    Value rec = d.isTable() ? d : newRecord();
    const double lw = rec.get("lineWidth").asNumber(20), radius = rec.get("radius").asNumber(55);
    auto g = anchoredGroup();
    auto c = engine::display::newCircle(g.get(), 0, 0, std::max(0.0, radius - lw / 2));
    c->strokeWidth = lw;
    g->blendMode = engine::BlendMode::Add;
    auto& f = fields(*g);
    // Colours are kept on the lamp itself in 0..255, so one lamp can be given others; paintLamp
    // divides them by 255 at the next switch.
    f.set("onColor", Value(Table::array({0, 255, 0})));
    f.set("onColorOuter", Value(Table::array({100, 255, 100})));
    f.set("offColor", Value(Table::array({255, 0, 0})));
    f.set("offColorOuter", Value(Table::array({255, 100, 100})));
    // paintLamp finds the disc through this field and the colours through those above, so all of
    // them have to be stored before the set() call below.
    f.set("circle", objectValue(c));
    setData(*g, rec);
    set(g, rec.get("on"));
    return g;
}

namespace {
void paintLamp(const DisplayObjectRef& lamp, bool on) {
    auto& f = fields(*lamp);
    auto c = std::dynamic_pointer_cast<engine::Shape>(objectOf(f.get("circle")));
    // An object that is no lamp has no circle; it is neither painted nor marked here.
    if (!c) return;
    c->setFillColor(colorOf(f.get(on ? "onColor" : "offColor"), {}, 255));
    c->stroke =
        engine::Paint::solid(colorOf(f.get(on ? "onColorOuter" : "offColorOuter"), {}, 255));
    f.set("isOn", on);
}
}  // namespace

void switchOn(const DisplayObjectRef& lamp) {
    if (lamp) paintLamp(lamp, true);
}
void switchOff(const DisplayObjectRef& lamp) {
    if (lamp) paintLamp(lamp, false);
}
void set(const DisplayObjectRef& lamp, const Value& state) {
    if (!lamp) return;
    if (state.truthy())
        switchOn(lamp);
    else
        switchOff(lamp);
    // Replaces the plain true or false from paintLamp with the state as it was given, so isOn
    // returns the caller's own value; nil is stored as false.
    fields(*lamp).set("isOn", state.isNil() ? Value(false) : state);
}

// ---- language flag, sound toggle ----

DisplayObjectRef langFlag(Group* group, std::function<void()> callback, double scale,
                          const std::string& path) {
    const std::string file = kAssets + path + interfaceLanguage() + ".png";
    DisplayObjectRef flag;
    if (engine::files::exists(file, BaseDir::Resources))
        flag = engine::display::newImage(group, file, BaseDir::Resources);
    // Covers both a missing file and one that did not load.
    if (!flag) {
        klog("missing picture " + file + ", drawing a placeholder");
        flag = engine::display::newRect(group, 0, 0, 120, 80);
        std::static_pointer_cast<engine::Rect>(flag)->setFillColor({0.85, 0.85, 0.85, 1});
    }
    flag->anchorX = flag->anchorY = 0.5;
    flag->xScale = flag->yScale = scale;
    // Keeps a margin of 15 in the upper right corner. The 120 by 80 placeholder at scale 0.5 has
    // its centre 45 from the right edge and 35 from the top.
    flag->x = engine::display::contentWidth() - flag->width() * scale / 2 - 15;
    flag->y = flag->height() * scale / 2 + 15;
    std::function<void()> back = callback;
    if (!back) {
        // The name is taken now, because by the time the callback runs the language scene would be
        // the current one.
        const std::string here = engine::composer().currentName();
        back = [here] {
            engine::GotoOptions o;
            o.params = newRecord();
            engine::gotoScene(here, o);
        };
    }
    std::weak_ptr<DisplayObject> weak = flag;
    engine::runtime().input().addTapListener(flag, [weak, back](const engine::TapEvent&) {
        if (auto f = weak.lock()) {
            Bounce(f, [back] {
                engine::GotoOptions o;
                o.params = newRecord();
                // The language scene gets the way back as a callback in its parameters.
                o.params.set("callback", fnValue(back));
                engine::gotoScene("scenes.selectLangScene", o);
            });
        }
        return false;
    });
    return flag;
}

DisplayObjectRef musicButton(Group* group, double scale, std::function<void()> callbackStart,
                             std::function<void()> callBackStop) {
    auto g = engine::display::newGroup(group);
    g->anchorChildren = true;
    auto sonOn = pictureOr(g.get(), kAssets + "common/son_on.png", BaseDir::Resources, 100, 100);
    auto sonOff = pictureOr(g.get(), kAssets + "common/son_off.png", BaseDir::Resources, 100, 100);
    // The names follow the action a tap takes: `off` is the picture shown while sound is on.
    fields(*g).set("off", objectValue(sonOn));
    fields(*g).set("on", objectValue(sonOff));
    g->xScale = g->yScale = scale;
    // The two pictures are never visible together; the same helper sets them at the start and
    // after each tap.
    auto show = [sonOn, sonOff](bool soundOn) {
        sonOn->isVisible = soundOn;
        sonOff->isVisible = !soundOn;
    };
    show(corelib::appHooks().preference("soundEnabled").truthy());
    std::weak_ptr<DisplayObject> weak = g;
    engine::runtime().input().addTapListener(
        g, [weak, show, callbackStart, callBackStop](const engine::TapEvent&) {
            if (auto o = weak.lock()) {
                Bounce(o, [show, callbackStart, callBackStop] {
                    const auto& h = corelib::appHooks();
                    // The preference is read afresh after the bounce, so the tap turns round
                    // whatever holds then, even if it was changed elsewhere meanwhile.
                    const bool now = !h.preference("soundEnabled").truthy();
                    show(now);
                    // Stored before the callbacks run, so that they already find the new setting.
                    h.setPreference("soundEnabled", now);
                    if (now) {
                        if (callbackStart) callbackStart();
                    } else if (callBackStop) {
                        callBackStop();
                    }
                });
            }
            return false;
        });
    return g;
}

// ---- backing, records ----

std::shared_ptr<Group> addBackGround(const std::shared_ptr<Group>& group, const Value& targetObject,
                                     const Value& colors) {
    if (!group) return group;
    // Removed before anything is measured, or a second call would size the new backing to the old
    // one.
    if (auto old = background(*group)) {
        old->removeSelf();
        fields(*group).set("background", Value());
    }
    double w, h, ax = 0.5, ay = 0.5;
    // Size and anchors come from a display object, from a record such as copyDisplayProperties
    // makes, or else from the group itself.
    if (auto obj = objectOf(targetObject)) {
        w = obj->width() * obj->xScale;
        h = obj->height() * obj->yScale;
        ax = obj->anchorX;
        ay = obj->anchorY;
    } else if (targetObject.isTable()) {
        w = targetObject.get("width").asNumber() * targetObject.get("xScale").asNumber(1);
        h = targetObject.get("height").asNumber() * targetObject.get("yScale").asNumber(1);
        ax = targetObject.get("anchorX").asNumber(0.5);
        ay = targetObject.get("anchorY").asNumber(0.5);
    } else {
        w = group->width();
        h = group->height();
        ax = group->anchorX;
        ay = group->anchorY;
    }
    Value cols = colors;
    // Fills up a short list: {0.2} becomes 0.2, 1, 1 with alpha 0.5.
    if (cols.isTable()) {
        for (size_t i = 1; i <= 3; ++i)
            if (!cols.at(i).isNumber()) cols.asTable()->setAt(i, 1);
        if (!cols.at(4).isNumber()) cols.asTable()->setAt(4, 0.5);
    }
    Color c = cols.isTable() ? colorOf(cols, {1, 1, 1, 0.5}) : Color{1, 1, 1, 0.5};
    // Larger than the target by 15 in all, which is 7.5 on each side when the anchors are in the
    // middle.
    auto rect = engine::display::newRoundedRect(nullptr, 0, 0, w + 15, h + 15, 15);
    rect->removeSelf();
    rect->setFillColor(c);
    rect->anchorX = ax;
    rect->anchorY = ay;
    // The group's own position, turned into its local coordinates, is where the backing has to sit
    // inside it.
    auto p = group->contentToLocal(group->x, group->y);
    rect->x = p.x;
    rect->y = p.y;
    // At the front of the child list, so the backing is drawn behind the rest.
    group->insert(0, rect);
    fields(*group).set("background", objectValue(rect));
    return group;
}

Value copyDisplayProperties(const DisplayObject& s) {
    return Value(Table::object({{"x", s.x},
                                {"y", s.y},
                                {"width", s.width()},
                                {"height", s.height()},
                                {"xScale", s.xScale},
                                {"yScale", s.yScale},
                                {"anchorX", s.anchorX},
                                {"anchorY", s.anchorY}}));
}

// Makes a new table from both, with the second winning: width 200 overridden by width 300 gives
// 300. Only the top level is new, as nested values are passed on as they are. An argument that is
// no table adds nothing.
Value copyTable(const Value& table1, const Value& override) {
    auto out = Table::make();
    for (const Value* src : {&table1, &override}) {
        auto t = src->asTable();
        if (!t) continue;
        for (size_t i = 1; i <= t->size(); ++i) out->setAt(i, t->at(i));
        for (const auto& [k, v] : t->entries()) out->set(k, v);
    }
    return Value(out);
}

// ---- sounds and voices ----

namespace {
// The win and wrong sounds: one copy each for the run, loaded at start.
engine::SoundHandle& coreSound(const std::string& rel) {
    static std::map<std::string, engine::SoundHandle> sounds;
    auto& s = sounds[rel];
    // Loads on first use and again after the sound was disposed of. A failed load leaves the entry
    // empty, so the next request tries once more. The returned reference stays good because map
    // entries do not move.
    if (!s || s->disposed()) s = engine::audio::loadSound(rel, BaseDir::Resources);
    return s;
}
const std::string& winPath() {
    static const std::string p = kAssets + "game/win.mp3";
    return p;
}
const std::string& wrongPath() {
    static const std::string p = kAssets + "game/wrong.mp3";
    return p;
}
}  // namespace

const engine::SoundHandle& winFile() { return coreSound(winPath()); }
const engine::SoundHandle& wrongFile() { return coreSound(wrongPath()); }

void winSound() {
    if (auto& s = winFile()) engine::audio::play(s);
}
void failSound() {
    if (auto& s = wrongFile()) engine::audio::play(s);
}

void wellDoneSound(std::function<void()> callback) {
    const std::string dir = kAssets + "audio/" + interfaceLanguage() + "/";
    auto& rt = engine::runtime();
    // One number is drawn for each kind of file. If that one motivation file is missing, the
    // choice falls to the "win" files without trying its neighbours.
    std::string rel = dir + "motivation_" + std::to_string(rt.random(1, 6)) + ".mp3";
    engine::SoundHandle s;
    if (engine::files::exists(rel, BaseDir::Resources))
        s = engine::audio::loadStream(rel, BaseDir::Resources);
    if (!s) {
        rel = dir + "win" + std::to_string(rt.random(1, 5)) + ".mp3";
        if (engine::files::exists(rel, BaseDir::Resources))
            s = engine::audio::loadStream(rel, BaseDir::Resources);
    }
    // Returns with no sound and no callback when neither file could be opened.
    if (!s) return;
    engine::audio::PlayOptions po;
    po.onComplete = [s, callback](const engine::audio::Completion&) {
        auto keep = s;
        // The stream is disposed of by a timer and not inside its own completion call; keep holds
        // the handle until then.
        engine::runtime().timers().performWithDelay(0, [keep] { engine::audio::dispose(keep); });
        if (callback) callback();
    };
    int ch = engine::audio::play(s, po);
    // The channel is known only once play has returned, so the volume is set afterwards. Numbers
    // below 1 are not channels.
    if (ch > 0) engine::audio::setVolume(voiceVol, ch);
}

std::string voicePath(const std::string& name) {
    return kAssets + "audio/" + interfaceLanguage() + "/" + name + ".mp3";
}

// Returns the path it loaded, so callers can queue exactly the same file.
std::string preloadVoicePath(const std::string& name, bool core) {
    std::string p = voicePath(name);
    audioManager().preloadSound(p, BaseDir::Resources, core);
    return p;
}

namespace {
void queueVoice(const std::string& path, std::function<void()> callback, bool forceDouble) {
    Value o = Value(Table::make());
    o.set("loops", 0);
    // Left out when there is no callback, so the options never carry a nil entry for it.
    if (callback) o.set("onComplete", fnValue(callback));
    audioManager().playVoice(path, o, forceDouble);
}
}  // namespace

void voice(const std::string& name, std::function<void()> callback, bool core, bool once) {
    queueVoice(preloadVoicePath(name, core), std::move(callback), once);
}

void tutorial(const std::string& name, std::function<void()> callback, bool core, bool) {
    // Without a provider everyone is in group "a" and hears the tutorials.
    const std::string group = abProvider() ? abProvider()("voice") : std::string("a");
    if (group == "b") {
        // Group "b" hears nothing, but the callback still runs at once, so steps waiting for the
        // voice go on.
        if (callback) callback();
        return;
    }
    voice("tuto_" + name, std::move(callback), core);
}

// Uses the secondary language, unlike voicePath, which follows the interface. With the default
// root, "apple" in "fr" is "content/loc/common/fr/apple.mp3".
std::string voiceItemPath(const std::string& name) {
    Value cp = corelib::appHooks().conf().get("contentPath");
    const std::string root = cp.isString() ? cp.asString() : std::string("content");
    return root + "/loc/common/" + secondaryLanguage() + "/" + name + ".mp3";
}

std::string preloadVoiceItem(const std::string& name, bool) {
    std::string p = voiceItemPath(name);
    audioManager().preloadSound(p, contentDir());
    // Content not found in the caches may be in the resources under the same path, so the path
    // returned is right for both.
    if (!audioManager().isLoaded(p) && contentDir() != BaseDir::Resources)
        audioManager().preloadSound(p, BaseDir::Resources);
    return p;
}

void voiceItem(const std::string& name, std::function<void()> callback) {
    queueVoice(preloadVoiceItem(name), std::move(callback), false);
}

// Gives the file name for a letter, matching the whole text: "é" becomes "eacute", while plain
// letters and longer texts only get their A to Z lowered. Accented capitals are several bytes long
// and stay as they are.
std::string getLetterName(const std::string& text) {
    static const std::pair<const char*, const char*> names[] = {
        {"ç", "ccedil"}, {"ß", "eszett"}, {"é", "eacute"}, {"ó", "oacute"}, {"í", "iacute"},
        {"è", "egrave"}, {"ñ", "ntilde"}, {"à", "agrave"}, {"ù", "ugrave"}, {"â", "acirc"},
        {"ê", "ecirc"},  {"î", "icirc"},  {"ô", "ocirc"},  {"û", "ucirc"},  {"ä", "auml"},
        {"ë", "euml"},   {"ï", "iuml"},   {"ö", "ouml"},   {"ü", "uuml"}};
    std::string lower = text;
    for (auto& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    for (const auto& [l, n] : names)
        if (lower == l) return n;
    return lower;
}

std::string letterPath(const std::string& letter) {
    std::string s = letter;
    for (auto& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    static const std::pair<const char*, const char*> folds[] = {
        {"é", "e"}, {"è", "e"}, {"ê", "e"}, {"â", "a"}, {"à", "a"}, {"ô", "o"},
        {"û", "u"}, {"ü", "u"}, {"ù", "u"}, {"î", "i"}, {"ï", "i"}, {"ç", "c"}};
    // Folding comes before getLetterName, so "é" ends as "e" and not "eacute". Letters missing
    // from this list, such as "ñ", keep their own file, "ntilde".
    for (const auto& [from, to] : folds) {
        const std::string f = from;
        // Ends because each replacement is a plain letter that cannot match again.
        for (size_t at; (at = s.find(f)) != std::string::npos;) s.replace(at, f.size(), to);
    }
    std::string lang = secondaryLanguage();
    // Folder names are in capitals: "fr" leads to "Assets/letters/FR/". The cast is needed because
    // toupper must not be given a negative char.
    for (auto& ch : lang) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    return kAssets + "letters/" + lang + "/" + getLetterName(s) + ".mp3";
}

std::string preloadVoiceLetter(const std::string& letter) {
    std::string p = letterPath(letter);
    audioManager().preloadSound(p, BaseDir::Resources);
    return p;
}

void voiceLetter(const std::string& letter, std::function<void()> callback) {
    queueVoice(preloadVoiceLetter(letter), std::move(callback), false);
}

// Gives back a sprite that is placed but not started; playing it is up to the caller. Null when
// the sheet cannot be had.
std::shared_ptr<engine::Sprite> explosion(Group* group, bool stars, const DisplayObjectRef& asset) {
    const std::string module =
        stars ? "Assets.animation.effet_win" : "Assets.animation.Explosion1_Spritesheet";
    auto sheet = corelib::loadImageSheet(module);
    if (!sheet) {
        klog("no explosion sheet: " + std::string(module));
        return nullptr;
    }
    engine::SequenceData seq;
    seq.name = "normalRun";
    seq.start = 1;
    // A sheet with fewer than 16 frames plays what it has, so the sequence never runs past its
    // end.
    seq.count = std::min(16, sheet->frameCount());
    seq.time = 0;
    seq.loopCount = 1;
    auto sprite = engine::display::newSprite(group, sheet, {seq});
    if (sprite && asset) {
        // Fits a frame of 256 by 170 inside the asset without distortion: an asset of 128 by 170
        // gives the smaller of 0.5 and 1, so 0.5.
        const double s = std::min(asset->width() / 256.0, asset->height() / 170.0);
        sprite->xScale = sprite->yScale = s;
        sprite->anchorX = asset->anchorX;
        sprite->anchorY = asset->anchorY;
        sprite->x = asset->x;
        sprite->y = asset->y;
    }
    return sprite;
}

void flash(const DisplayObjectRef&) {}

void setAbProvider(std::function<std::string(const std::string&)> provider) {
    abProvider() = std::move(provider);
}

void resetForTests() {
    // Raised so that tokens of bounces still running no longer match and cannot open a lock taken
    // after the reset.
    ++g_bounceSerial;
    g_bounceActive = false;
    contentStarter() = nullptr;
    contentPreparer() = nullptr;
    abProvider() = nullptr;
}

namespace {
const ModuleRegistration reg("ui.commonUi", [] {
    auto m = Table::make();
    m->set("Bounce", Value([](const engine::Args& a) {
               // Called without an argument it passes null, which Bounce ignores.
               Bounce(a.empty() ? nullptr : objectOf(a[0]));
               return Value();
           }));
    m->set("defaultSpace", defaultSpace);
    return Value(m);
});
}  // namespace

}  // namespace corelib::commonUI

namespace corelib {
void pingOff(const engine::DisplayObjectRef& obj) { commonUI::ping(obj); }
}  // namespace corelib
