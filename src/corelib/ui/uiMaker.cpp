/*
 * Turns descriptions, which are plain tables, into display objects. makeObject takes each
 * description through fixed steps: find the scene, set defaults, fill placeholders in a copy,
 * build by type, then place, fit, align, attach touch and update behaviour, and register. Groups
 * and logos call makeObject again for their parts, so nested elements go the same way. The shared
 * state is a registry of objects per scene, which alignment searches for its target, so a target
 * named by key must be built before the object aligned to it. The registry holds its objects
 * strongly until sceneDone or reset lets them go.
 */
#include "corelib/ui/uiMaker.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "corelib/appHooks.h"
#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "corelib/tools/sheetinfo.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace corelib {

using engine::Table;

namespace {

const engine::Logger ulog("UIMAKER");

double screenW() { return corelib::appHooks().screenW(); }
double screenH() { return corelib::appHooks().screenH(); }

// The search goes on after the inserted text, so a value that contains its own placeholder is not
// expanded again and the loop ends. An empty search text would match everywhere, hence the early
// return.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
}

// A value that is not set leaves its placeholder standing in the text.
struct Fill {
    std::optional<std::string> contentpath, licence, lang, content;
    // The order lets one value contain a later placeholder: with contentpath "c/{lang}" and lang
    // "en", "{contentpath}/a.png" becomes "c/{lang}/a.png" and then "c/en/a.png".
    std::string apply(std::string s) const {
        if (contentpath) {
            // Only the first occurrence is filled, unlike the other placeholders; 13 is the length
            // of "{contentpath}".
            size_t pos = s.find("{contentpath}");
            if (pos != std::string::npos) s.replace(pos, 13, *contentpath);
        }
        if (licence) replaceAll(s, "{licence}", *licence);
        if (lang) replaceAll(s, "{lang}", *lang);
        if (content) replaceAll(s, "{content}", *content);
        return s;
    }
    // Changes the tables in place, so it must be given a copy. The set of visited tables ends the
    // walk on a table that contains itself and spares shared ones a second pass.
    void walk(const Value& v, std::set<const Table*>& seen) const {
        auto t = v.asTable();
        if (!t || !seen.insert(t.get()).second) return;
        for (auto& item : t->items()) {
            if (item.isString())
                item = Value(apply(item.strRef()));
            else
                walk(item, seen);
        }
        for (const auto& key : t->keys()) {
            Value item = t->get(key);
            if (item.isString())
                t->set(key, apply(item.strRef()));
            else
                walk(item, seen);
        }
    }
};

// Tells missing text (nullopt) from empty text. Numbers count as text, so an id of 7 is registered
// as "7".
std::optional<std::string> textOf(const Value& v) {
    if (v.isString()) return v.strRef();
    if (v.isNumber()) return v.asString();
    return std::nullopt;
}

// The channels count from 1 and run from 0 to 255; a fourth value is not read.
engine::Color colorOf(const Value& c) {
    return engine::rgb255(c.at(1).asNumber(), c.at(2).asNumber(), c.at(3).asNumber());
}

// A missing or unknown folder name means the resources.
engine::BaseDir dirOf(const Value& d) {
    return corelib::baseDirOf(d.get("dir")).value_or(engine::BaseDir::Resources);
}

engine::TweenParams tp(std::vector<engine::TweenProp> props, double time, double delay = 0) {
    engine::TweenParams p;
    p.props = std::move(props);
    p.time = time;
    p.delay = delay;
    return p;
}

// Per-object action state shared by the touch listener and the hooks.
struct ActionState {
    // Read only when the press is finally acted on, so action can replace it without touching the
    // listener.
    Value callback;
    // Negative while no press is under way on the object; moves and releases are then passed on.
    double pressTime = -1;
};

}  // namespace

// A bad descriptor and a missing image both give nullopt after a log line, so build can skip the
// object. Only SheetError is caught here; other exceptions reach the caller.
std::optional<BuilderSheet> descriptorSheet(const std::string& module, const std::string& path) {
    std::shared_ptr<const corelib::SheetInfo> info;
    try {
        info = corelib::loadSheetInfo(module);
    } catch (const corelib::SheetError& e) {
        ulog("no sheet descriptor " + module + ": " + e.what());
        return std::nullopt;
    }
    auto img =
        corelib::imageSheetFor(*info, path.empty() ? corelib::sheetTexturePath(module) : path);
    if (!img) {
        ulog("no sheet image " + path + " for " + module);
        return std::nullopt;
    }
    BuilderSheet s;
    s.sheet = img;
    // Holds the descriptor by shared pointer, so frame names can be looked up for as long as the
    // function lives.
    s.frameIndex = [info](const std::string& name) { return info->getFrameIndex(name); };
    return s;
}

// The loader is set while the one instance is constructed, so the first caller already finds it in
// place.
UiMaker& uiMaker() {
    static UiMaker m = [] {
        UiMaker made;
        made.setSheetLoader(descriptorSheet);
        return made;
    }();
    return m;
}

// Forgets the registered objects and the current scene; the sheet loader stays.
void UiMaker::reset() {
    sceneElements_.clear();
    currentScene_.reset();
}

std::optional<BuilderSheet> UiMaker::loadSheet(const std::string& module, const std::string& path) {
    if (sheetLoader_) return sheetLoader_(module, path);
    ulog("no sheet loader for " + module);
    return std::nullopt;
}

// Leaves an empty registry for the scene and so drops its references to the objects.
void UiMaker::sceneDone(const std::string& sceneName) { sceneElements_[sceneName] = {}; }

// The given scene is searched first, so an id used in several scenes finds its own. Only when it
// is absent there does any other scene that has the key answer.
DisplayObjectRef UiMaker::findElement(const std::string& key, const std::string& sceneName) const {
    auto s = sceneElements_.find(sceneName);
    if (s != sceneElements_.end()) {
        auto o = s->second.find(key);
        if (o != s->second.end()) return o->second;
    }
    for (const auto& [name, reg] : sceneElements_) {
        auto o = reg.find(key);
        if (o != reg.end()) return o->second;
    }
    return nullptr;
}

// Works on a deep copy, so one description can be built repeatedly with different values.
// {content} comes from the configuration, the other placeholders from localData.
Value UiMaker::fillPlaceholders(const Value& data, const Value& localData) const {
    Value copy = engine::deepCopy(data);
    Fill f;
    f.contentpath = textOf(localData.get("contentpath"));
    f.licence = textOf(localData.get("licence"));
    f.lang = textOf(localData.get("lang"));
    f.content = textOf(corelib::appHooks().conf().get("contentPath"));
    // walk only enters tables, so a bare string is filled here.
    if (copy.isString()) return Value(f.apply(copy.strRef()));
    std::set<const Table*> seen;
    f.walk(copy, seen);
    return copy;
}

// Must agree with the branches of build: makeObject throws for a type missing here, and a type
// listed here without a branch would yield null.
bool UiMaker::hasBuilder(const std::string& type) {
    static const std::set<std::string> known{"image", "sheet",  "animation", "gradient",
                                             "group", "button", "text",      "logo"};
    return known.count(type) > 0;
}

// The order of the steps carries meaning: a fit replaces the scale, alignment needs the final
// size, and the touch animation remembers the scale that results. An unknown type throws, while a
// missing image or sheet frame gives null and registers nothing.
DisplayObjectRef UiMaker::makeObject(const Value& dataIn, const Value& screenCenter,
                                     const Value& localData, const std::string& sceneArg) {
    // 1. the registry
    std::optional<std::string> scene;
    if (!sceneArg.empty())
        scene = sceneArg;
    else if (auto s = textOf(dataIn.get("sceneName")))
        scene = *s;
    else
        scene = currentScene_;
    // Creates an empty registry for the scene even if the build then fails.
    if (scene) sceneElements_[*scene];
    // 2. the screen centre
    double cx = screenCenter.get("x").isNumber() ? screenCenter.get("x").asNumber() : screenW() / 2;
    double cy = screenCenter.get("y").isNumber() ? screenCenter.get("y").asNumber() : screenH() / 2;
    // 3. a configuration file as the base
    Value data = dataIn.isTable() ? dataIn : Value(Table::make());
    if (auto conf = textOf(data.get("conf"))) data = corelib::appHooks().getConf(*conf, data);
    // Anything that is not a table counts as an empty description and ends up as an empty group.
    if (!data.isTable()) data = Value(Table::make());
    // 4. defaults
    if (data.get("dir").isNil()) data.set("dir", "ResourceDirectory");
    if (data.get("type").isNil()) data.set("type", data.get("path").truthy() ? "image" : "group");
    // 5. the builder
    std::string type = data.get("type").asString();
    if (!hasBuilder(type)) throw std::runtime_error("uiMaker: no builder for type " + type);
    // 6. the copy with placeholders filled
    Value d = fillPlaceholders(data, localData);
    // 7. build
    DisplayObjectRef obj = build(type, d);
    if (!obj) return nullptr;
    // 8.
    auto& od = objectData(*obj);
    od.objdata = d;
    od.type = type;
    // 9-13
    modify(*obj, d);
    // Comes after modify, so a fit mode overrides a given scale, and before align, which measures
    // the scaled size.
    fit(*obj, d);
    align(obj, d, cx, cy);
    action(obj, d);
    addUpdate(obj, d);
    // 14. registration
    if (scene) {
        od.sceneName = *scene;
        // A later object with the same id replaces the earlier one in the registry. The elements
        // of a group are registered before the group itself, since they are made during its build.
        auto& reg = sceneElements_[*scene];
        if (auto id = textOf(d.get("id"))) reg[*id] = obj;
        if (auto fid = textOf(d.get("fullid"))) reg[*fid] = obj;
    }
    return obj;
}

namespace {
// Strings are quoted so that the log tells "5" from 5.
std::string shown(const Value& v) { return v.isString() ? "\"" + v.strRef() + "\"" : v.asString(); }

// The sequence of an animation: `start_frame` must name a frame of the sheet and
// `frames` count at least one; anything else (0, -5, "many", 1e300) is logged and
// the default 1 is used. A run past the sheet's last frame is cut there.
void animationFrames(const Value& d, const std::string& module, int sheetFrames, int& start,
                     int& count) {
    // The start is settled first because the number of frames left depends on it. With 12 frames,
    // start 10 and 8 wanted, left is 12 - 10 + 1 = 3, and frames 10 to 12 are used.
    start = count = 1;
    Value sf = d.get("start_frame"), fr = d.get("frames");
    if (!sf.isNil()) {
        auto v =
            sf.isNumber() ? engine::truncatedIn<int>(sf.asNumber(), 1, sheetFrames) : std::nullopt;
        if (v)
            start = *v;
        else
            ulog("animation " + module + ": start_frame " + shown(sf) + " is not one of its " +
                 std::to_string(sheetFrames) + " frames; 1 used");
    }
    if (!fr.isNil()) {
        auto v = fr.isNumber() ? engine::truncatedIn<int>(fr.asNumber(), 1) : std::nullopt;
        const int left = sheetFrames - start + 1;
        if (!v) {
            ulog("animation " + module + ": frames " + shown(fr) + " is not a frame count; 1 used");
        } else if (*v > left) {
            ulog("animation " + module + ": frames " + std::to_string(*v) + " from frame " +
                 std::to_string(start) + " run past the sheet's " + std::to_string(sheetFrames) +
                 " frames; " + std::to_string(left) + " used");
            count = left;
        } else {
            count = *v;
        }
    }
}
}  // namespace

// Gives null, after a log line, when an image, sheet or frame is missing. It may write defaults
// into d, which is makeObject's copy.
DisplayObjectRef UiMaker::build(const std::string& type, Value& d) {
    if (type == "image") {
        std::string path = d.get("path").asString();
        auto dir = dirOf(d);
        Value w = d.get("width"), h = d.get("height");
        // With both sizes the picture is stretched to them. With one it keeps its proportions, and
        // with none its natural size.
        if (w.isNumber() && h.isNumber()) {
            auto img =
                engine::display::newImageRect(nullptr, path, dir, w.asNumber(), h.asNumber());
            if (!img) ulog("missing image " + path);
            return img;
        }
        auto img = engine::display::newImage(nullptr, path, dir);
        if (!img) {
            ulog("missing image " + path);
            return nullptr;
        }
        // Zero means no size was given. For a picture of 400 x 200 and a width of 100 the scale is
        // 0.25, which shows it at 100 x 50.
        double s = 0;
        if (w.isNumber() && img->width() > 0)
            s = w.asNumber() / img->width();
        else if (h.isNumber() && img->height() > 0)
            s = h.asNumber() / img->height();
        if (s > 0) img->xScale = img->yScale = s;
        return img;
    }
    if (type == "sheet" || type == "animation") {
        bool anim = type == "animation";
        Value fps = d.get("fps"), time = d.get("time");
        // Checked before the sheet is loaded: timing must come from a positive fps or from time.
        // An fps of zero or less counts as absent.
        if (anim && !(fps.isNumber() && fps.asNumber() > 0) && !time.isNumber())
            throw std::runtime_error("animation is missing time or fps parameters");
        std::string module = d.get("sheet").asString();
        auto sheet = loadSheet(module, d.get("path").asString());
        if (!sheet || !sheet->sheet) {
            ulog("missing sheet " + module);
            return nullptr;
        }
        if (!anim) {
            // A sheet without a lookup function has no named frames and is treated like an unknown
            // name.
            auto row =
                sheet->frameIndex ? sheet->frameIndex(d.get("framename").asString()) : std::nullopt;
            if (!row) {
                ulog("no frame " + d.get("framename").asString() + " in " + module);
                return nullptr;
            }
            return engine::display::newImageFromSheet(nullptr, sheet->sheet, *row);
        }
        engine::SequenceData seq;
        seq.name = "anim";
        animationFrames(d, module, sheet->sheet->frameCount(), seq.start, seq.count);
        // The time covers the whole run: 12 frames at 24 fps give 1000 * 12 / 24 = 500. It uses
        // the count after the cut at the sheet's end, so a shortened run keeps its frame rate.
        if (fps.isNumber() && fps.asNumber() > 0)
            seq.time = std::floor(1000.0 * seq.count / fps.asNumber());
        else
            seq.time = time.asNumber();
        seq.loopCount = 0;
        auto sprite = engine::display::newSprite(nullptr, sheet->sheet, {seq});
        if (sprite && d.get("autoplay").truthy()) sprite->play();
        return sprite;
    }
    if (type == "gradient") {
        // Without sizes the gradient covers the whole screen.
        double w = d.get("width").asNumber(screenW()), h = d.get("height").asNumber(screenH());
        auto r = engine::display::newRect(nullptr, 0, 0, w, h);
        r->setFillGradient(colorOf(d.get("color1")), colorOf(d.get("color2")),
                           d.get("direction").asString("down"));
        return r;
    }
    if (type == "group") return buildGroup(d);
    if (type == "button") {
        // Only missing keys are filled, so a description can turn the touch animation off with
        // false or name other elements.
        if (d.get("elements").isNil()) d.set("elements", Value(Table::array({"on", "over"})));
        if (d.get("animateOnTouch").isNil()) d.set("animateOnTouch", true);
        auto g = buildGroup(d);
        // The pressed look lies hidden in the group from the start; the touch animation fades it
        // in and out.
        if (auto over = objectData(*g).element("over")) over->alpha = 0;
        // The button is built all the same, but action then attaches no listener to it.
        if (!d.get("callback").truthy() && !d.get("scene").truthy())
            ulog("no callback defined for button");
        return g;
    }
    if (type == "text") {
        std::string text;
        // A text key wins over text. A text table is read in the current language, then in
        // English, and ends as "" if neither holds text.
        if (auto key = textOf(d.get("loctext"))) {
            text = corelib::appHooks().text(*key);
        } else {
            Value t = d.get("text");
            if (t.isTable()) {
                std::string lang = corelib::appHooks().language("");
                Value v = t.get(lang);
                if (!textOf(v)) v = t.get("en");
                text = textOf(v).value_or("");
            } else {
                text = textOf(t).value_or("");
            }
        }
        // After the language is chosen, so translated text is capitalised too.
        if (d.get("caps").truthy()) text = corelib::upper(text);
        engine::TextOptions o;
        o.text = text;
        o.font = textOf(d.get("font"))
                     .value_or(corelib::appHooks().conf().get("font").asString("DejaVu Sans"));
        o.fontSize = d.get("size").asNumber(20);
        o.width = d.get("width").asNumber(0);
        o.height = d.get("height").asNumber(0);
        std::string a = d.get("textalign").asString();
        o.align = a == "center"  ? engine::TextAlign::Center
                  : a == "right" ? engine::TextAlign::Right
                                 : engine::TextAlign::Left;
        return engine::display::newText(nullptr, o, 0, 0);
    }
    if (type == "logo") {
        std::string lang = corelib::appHooks().language("");
        Value logo = corelib::appHooks().getSubConf("logo", lang, "default");
        // A copy, since the keys set below would otherwise change the configuration's record.
        Value rec = logo.isTable() ? engine::deepCopy(logo) : Value(Table::make());
        // The outer description wins over the logo's record, except for the type.
        for (const auto& [k, v] : d.asTable()->entries())
            if (k != "type") rec.set(k, v);
        // The logo's own description decides its type.
        if (!logo.get("type").isNil())
            rec.set("type", logo.get("type"));
        else
            rec.set("type", Value());
        // The inner pass has no scene and no ids, so it does not register the object; the outer
        // makeObject does that under the outer description's names.
        rec.set("sceneName", Value());
        rec.set("id", Value());
        rec.set("fullid", Value());
        // What the outer description sets is applied once, by the outer steps; what only
        // the logo's record sets (its own alignment, fit, action) is applied here.
        for (const char* key : {"callback", "scene", "update", "align", "fit"})
            if (!d.get(key).isNil()) rec.set(key, Value());
        // makeObject falls back to the current scene, so it is put aside for the inner call and
        // restored afterwards.
        auto saved = currentScene_;
        currentScene_.reset();
        auto obj = makeObject(rec);
        currentScene_ = saved;
        return obj;
    }
    return nullptr;
}

// "elements" lists the keys of d to build, and its order is the stacking order. Each element is a
// full description and may be a group itself.
DisplayObjectRef UiMaker::buildGroup(Value& d) {
    auto g = engine::display::newGroup(nullptr);
    auto& od = objectData(*g);
    auto groupId = textOf(d.get("id"));
    Value elements = d.get("elements");
    for (size_t i = 1; i <= elements.size(); ++i) {
        std::string name = elements.at(i).asString();
        Value sub = d.get(name);
        if (!sub.isTable()) {
            ulog("no element " + name + " defined in group ");
            continue;
        }
        // The element's name replaces any id it had. Element "play" of group "menu" is registered
        // as "play" and "menu.play"; in a group without an id, buildGroup sets only the first.
        sub.set("id", name);
        if (groupId) sub.set("fullid", *groupId + "." + name);
        // Neither centre nor scene is handed down: the element uses its own sceneName or the
        // current scene, and aligns to the screen's centre. Its placeholders were already filled
        // with the group's.
        auto child = makeObject(sub);
        // An element that could not be built is left out and the rest of the group goes on.
        if (!child) continue;
        g->insert(child);
        od.setElement(name, child);
    }
    Value filler = d.get("filler");
    // Runs when the listed elements are in place, but before the group itself is scaled and
    // aligned.
    if (filler.isFunction()) filler(objectValue(g));
    return g;
}

// Only keys with usable values act, so whatever build set, such as a scale worked out from the
// width, stays unless it is named here.
void UiMaker::modify(DisplayObject& obj, const Value& d) {
    if (d.get("scale").isNumber()) obj.xScale = obj.yScale = d.get("scale").asNumber();
    if (d.get("x").isNumber()) obj.x = d.get("x").asNumber();
    if (d.get("y").isNumber()) obj.y = d.get("y").asNumber();
    if (d.get("rotation").isNumber()) obj.rotation = d.get("rotation").asNumber();
    if (d.get("alpha").isNumber()) obj.alpha = d.get("alpha").asNumber();
    if (d.get("anchorChildren").truthy())
        if (auto* g = dynamic_cast<engine::Group*>(&obj)) g->anchorChildren = true;
    Value fc = d.get("fillColor");
    // Groups have no fill of their own, so the colour is skipped for them.
    if (fc.isTable() && !dynamic_cast<engine::Group*>(&obj)) obj.setFillColor(colorOf(fc));
}

// Works from the unscaled size and replaces the present scale. Returns whether the mode was known
// and the object had a size.
bool UiMaker::applyFit(DisplayObject& obj, const std::string& mode, double W, double H) {
    double w = obj.width(), h = obj.height();
    // Guards the divisions below; an empty group, for example, has no width.
    if (w <= 0 || h <= 0) return false;
    double s;
    if (mode == "fill") {
        // An object that already covers the box and matches it on one side keeps its scale: 1200 x
        // 800 in a box of 1000 x 800 stays untouched. One of 500 x 200 gets max(2, 4) = 4 and is
        // drawn 2000 x 800.
        if (w >= W && h >= H && (w == W || h == H)) return true;
        s = std::max(W / w, H / h);
    } else if (mode == "fit") {
        s = std::max(W / w, H / h);
    } else if (mode == "fitwidth") {
        s = W / w;
    } else if (mode == "fitheight") {
        s = H / h;
    } else if (mode == "fillwidth") {
        // Only enlarges: in a box 1000 wide, an object of 500 gets scale 2, and a wider one gets
        // 1.
        s = w < W ? W / w : 1;
    } else if (mode == "fillheight") {
        s = h < H ? H / h : 1;
    } else {
        return false;
    }
    obj.xScale = obj.yScale = s;
    return true;
}

void UiMaker::fit(DisplayObject& obj, const Value& d) {
    std::string mode = d.get("fit").asString();
    double W = d.get("fitWidth").asNumber(screenW()), H = d.get("fitHeight").asNumber(screenH());
    // A description without a fit mode ends here as well, so this log line alone does not point to
    // an error.
    if (!applyFit(obj, mode, W, H)) ulog("not fit");
}

void UiMaker::align(const DisplayObjectRef& obj, const Value& d, double cx, double cy) {
    Value m = d.get("margins");
    if (!m.isTable()) {
        m = Value(Table::make());
        // d is const, but its table is shared with objdata, so the margins set here are the ones
        // alignObjects finds there.
        d.set("margins", m);
    }
    if (!m.get("x").isNumber()) m.set("x", 0);
    if (!m.get("y").isNumber()) m.set("y", 0);
    // Set even when no align is given, because the position formulas here and in alignObjects take
    // x and y as the object's centre.
    obj->anchorX = obj->anchorY = 0.5;
    auto spec = textOf(d.get("align"));
    if (!spec) return;
    double mx = m.get("x").asNumber(), my = m.get("y").asNumber();
    double halfW = screenW() / 2, halfH = screenH() / 2;
    // The parts apply from left to right and a later one wins on the same axis: "center|top"
    // centres x and then moves y to the top.
    for (const auto& name : split(*spec, "|")) {
        // The absolute value keeps the size positive for an object mirrored by a negative scale.
        double cw = obj->width() * std::abs(obj->xScale),
               ch = obj->height() * std::abs(obj->yScale);
        if (name == "center") {
            obj->x = cx;
            obj->y = cy;
        } else if (name == "top") {
            // On a screen 768 high with cy = 384, an object 100 high and a margin of 10 give 384 -
            // 384 + 50 + 10 = 60, so its upper edge lies at 10.
            obj->y = cy - halfH + ch / 2 + my;
        } else if (name == "bottom") {
            obj->y = cy + halfH - ch / 2 - my;
        } else if (name == "left") {
            obj->x = cx - halfW + cw / 2 + mx;
        } else if (name == "right") {
            obj->x = cx + halfW - cw / 2 - mx;
        } else if (name == "under" || name == "over" || name == "on") {
            // The empty target makes alignObjects take the key from the description's alignTarget.
            alignObjects(obj, Value(), name);
        } else if (name == "leftof") {
            alignObjects(obj, Value(), "left");
        } else if (name == "rightof") {
            alignObjects(obj, Value(), "right");
        } else {
            ulog("align " + name + " not found");
        }
    }
}

// Accepts a target as an object or as a registry key, finds the object and hands over to the other
// overload. If none is found, the object stays where it is.
DisplayObjectRef UiMaker::alignObjects(const DisplayObjectRef& obj, const Value& target,
                                       const Value& mode, double margin,
                                       const std::string& sceneName) {
    if (!obj) return obj;
    DisplayObjectRef t = objectOf(target);
    if (!t) {
        auto& od = objectData(*obj);
        std::string key =
            target.isNil() ? od.objdata.get("alignTarget").asString() : target.asString();
        // An explicit scene comes first, then the one the object was registered in, then "none";
        // findElement goes on to the other scenes by itself.
        std::string search = !sceneName.empty()      ? sceneName
                             : !od.sceneName.empty() ? od.sceneName
                                                     : "none";
        t = key.empty() ? nullptr : findElement(key, search);
        if (!t) {
            // The log lists all registered keys by scene, so a misspelt or not yet built target
            // can be spotted.
            std::string dump;
            for (const auto& [scene, reg] : sceneElements_) {
                dump += scene + ": {";
                for (const auto& [k, _] : reg) dump += k + " ";
                dump += "} ";
            }
            ulog("no such object, scene Elements is : " + dump);
            ulog("no target found for align, target was " + key);
            return obj;
        }
    }
    return alignObjects(obj, t, mode, margin);
}

DisplayObjectRef UiMaker::alignObjects(const DisplayObjectRef& obj, const DisplayObjectRef& t,
                                       const Value& mode, double margin) {
    if (!obj || !t) return obj;
    int m = 5;
    if (mode.isNumber()) {
        // Modes are 1 to 5; any other number (1e300 too) places "on" the target.
        m = engine::truncatedIn<int>(mode.asNumber(), 1, 5).value_or(5);
    } else {
        // The position in this list plus 1 is the mode number, so it must keep the order of the
        // cases below. An unknown name leaves m at 5, "on".
        static const char* names[] = {"under", "over", "right", "left", "on"};
        for (int i = 0; i < 5; ++i)
            if (mode.asString() == names[i]) m = i + 1;
    }
    Value od = objectData(*obj).objdata;
    Value margins = od.get("margins");
    // align has given objects from makeObject numeric margins, zero if need be, so the margin
    // argument counts only for objects without them.
    double mx = margins.get("x").isNumber() ? margins.get("x").asNumber() : margin;
    double my = margins.get("y").isNumber() ? margins.get("y").asNumber() : margin;
    // Starts on the target's centre, and each of the first four modes then moves one axis. The
    // coordinates are used as they stand, so both objects must share a parent or an equal origin.
    obj->x = t->x;
    obj->y = t->y;
    double tw = t->width() * std::abs(t->xScale), th = t->height() * std::abs(t->yScale);
    double cw = obj->width() * std::abs(obj->xScale), ch = obj->height() * std::abs(obj->yScale);
    switch (m) {
        case 1:
            // A target at y = 100 and 40 high, an object 20 high and a margin of 5 give 100 + 20 +
            // 5 + 10 = 135, which leaves a gap of 5 between the edges.
            obj->y = t->y + th / 2 + my + ch / 2;
            break;
        case 2:
            obj->y = t->y - th / 2 - my - ch / 2;
            break;
        case 3:
            obj->x = t->x + tw / 2 + mx + cw / 2;
            break;
        case 4:
            obj->x = t->x - tw / 2 - mx - cw / 2;
            break;
        default:
            obj->x = t->x + mx;
            obj->y = t->y + my;
    }
    return obj;
}

void UiMaker::action(const DisplayObjectRef& obj, const Value& d) {
    // Without a callback or a scene the object gets no listeners, so touches are not handled here.
    if (!d.get("callback").truthy() && !d.get("scene").truthy()) return;
    if (!d.get("callback").truthy()) {
        // A scene change is turned into an ordinary callback, so the touch code below knows one
        // kind of action only. A given callback wins over the scene.
        std::string scene = d.get("scene").asString();
        Value params = d.get("sceneParams");
        d.set("callback", Value([scene, params](const engine::Args&) -> Value {
                  engine::composer().gotoScene(scene, "crossFade", 500, params);
                  return Value();
              }));
    }
    auto& od = objectData(*obj);
    // The press animation grows from this scale and the release returns to it, so it has to be
    // read after the fit.
    od.startScale = obj->xScale;
    bool animate = d.get("animateOnTouch").truthy();
    // The hooks and listeners are kept with the object; a strong reference in them would keep the
    // object alive for ever.
    std::weak_ptr<DisplayObject> weak = obj;
    // Hooks that already exist are kept, so an object can bring its own animation.
    if (animate && !od.animateIn) {
        od.animateIn = [weak] {
            auto o = weak.lock();
            if (!o) return;
            auto& data = objectData(*o);
            // With an "over" element the press fades that in on top; without one the whole object
            // grows by a fifth.
            if (auto over = data.element("over")) {
                if (auto* g = dynamic_cast<engine::Group*>(o.get())) g->toFront(over.get());
                engine::tweenTo(over, tp({{"alpha", 1}}, 200));
            } else {
                engine::tweenTo(
                    o, tp({{"xScale", 1.2 * data.startScale}, {"yScale", 1.2 * data.startScale}},
                          200));
            }
        };
    }
    if (animate && !od.animateOut) {
        od.animateOut = [weak](std::function<void()> cb, double delay) {
            auto o = weak.lock();
            if (!o) return;
            auto& data = objectData(*o);
            if (auto over = data.element("over")) {
                engine::TweenParams p = tp({{"alpha", 0}}, 200, delay);
                engine::tweenTo(over, p);
                // A timer runs the callback once the fade is over, whether or not the tween gets
                // to its end.
                engine::performWithDelay(delay + 200, [cb] { cb(); });
            } else {
                engine::TweenParams p =
                    tp({{"xScale", data.startScale}, {"yScale", data.startScale}}, 200, delay);
                // Both ends of the tween call cb, so an interrupted animation does not swallow the
                // action. The releasePending check in run makes a second call do nothing.
                p.onComplete = cb;
                p.onCancel = cb;
                engine::tweenTo(o, p);
            }
        };
    }
    if (od.hasAction) {
        // Built again on the same object (a logo): only the callback changes.
        if (auto st = od.fields.get("_action").handleAs<ActionState>())
            st->callback = d.get("callback");
        return;
    }
    od.hasAction = true;
    auto state = std::make_shared<ActionState>();
    state->callback = d.get("callback");
    // Stored with the object so that a later action call on it reaches the same state the listener
    // captured.
    od.fields.set("_action", Value::handle(state));
    // Claims the tap that goes with a handled touch, except while a release is still being worked
    // off.
    engine::onTap(obj, [weak](const engine::TapEvent&) {
        auto o = weak.lock();
        return o && !objectData(*o).releasePending;
    });
    engine::onTouch(obj, [weak, state](const engine::TouchEvent& e) {
        auto o = weak.lock();
        if (!o) return false;
        auto& data = objectData(*o);
        // From the release until the callback runs, new touches are passed on, so quick repeated
        // presses run the action once.
        if (data.releasePending) return false;
        switch (e.phase) {
            case engine::TouchPhase::Began:
                // Focus brings the later events of this touch here even when the finger leaves the
                // object.
                engine::setFocus(o, e.id);
                if (data.animateIn) data.animateIn();
                state->pressTime = engine::runtime().now();
                return true;
            case engine::TouchPhase::Moved:
                if (state->pressTime < 0) return false;  // a touch it never had or gave up
                if (std::hypot(e.x - e.xStart, e.y - e.yStart) >
                    engine::runtime().input().tapMoveLimit) {
                    // A drag is never a tap: the object lets go, and the touch goes on
                    // to what lies beneath (the home's ground scrolls under its plots).
                    state->pressTime = -1;
                    engine::setFocus(nullptr, e.id);
                    // The look goes back at once, with an empty callback, since a drag runs no
                    // action.
                    if (data.animateOut) data.animateOut([] {}, 0);
                    return false;
                }
                return true;
            case engine::TouchPhase::Ended:
            case engine::TouchPhase::Cancelled: {
                // Only the release of a press on this object acts.
                if (state->pressTime < 0) return false;
                double now = engine::runtime().now();
                double held = now - state->pressTime;
                state->pressTime = -1;
                engine::setFocus(nullptr, e.id);
                // Must be set before animateOut starts, because run returns without acting when it
                // finds the flag down.
                data.releasePending = true;
                // Keeps the pressed look for at least 800 from the start of the press. Held for
                // 300, it waits 500 more; held for 1000, it does not wait. The closing animation
                // of 200 comes on top.
                double wait = std::max(800 - held, 0.0);
                auto run = [weak, state] {
                    // The flag is checked only while the object lives; if it vanished during the
                    // wait, for instance with its screen, the callback still runs.
                    if (auto o2 = weak.lock()) {
                        auto& d2 = objectData(*o2);
                        if (!d2.releasePending) return;
                        d2.releasePending = false;
                    }
                    Value cb = state->callback;
                    if (cb.isFunction())
                        cb();
                    else
                        ulog("callback is not a function: " + cb.asString());
                };
                // Without an animation the action runs at once and the wait does not apply.
                if (data.animateOut)
                    data.animateOut(run, wait);
                else
                    run();
                return true;
            }
        }
        return true;
    });
}

// An update already set is kept, and groups get none from their own description. The inner pass
// for a logo may therefore have supplied it before the outer one comes by.
void UiMaker::addUpdate(const DisplayObjectRef& obj, const Value& d) {
    auto& od = objectData(*obj);
    Value upd = d.get("update");
    if (od.update || od.type == "group" || !upd.isTable()) return;
    std::weak_ptr<DisplayObject> weak = obj;
    // The time argument is ignored, so the amounts are per call: {rotation = 2} turns the object
    // by 2 each time.
    od.update = [weak, upd](double) {
        auto o = weak.lock();
        if (!o) return;
        for (const auto& [k, v] : upd.asTable()->entries()) {
            if (!v.isNumber()) continue;
            // A property that cannot be read counts as 0.
            o->setProperty(k, o->getProperty(k).value_or(0) + v.asNumber());
        }
    };
}

namespace {
// Numbers are not turned into text here: an argument that is missing or not a string gives "".
std::string textArg(const engine::Args& a, size_t i) {
    return a.size() > i && a[i].isString() ? a[i].strRef() : "";
}
Value arg(const engine::Args& a, size_t i) { return a.size() > i ? a[i] : Value(); }

// Makes the builder available under a module name as a table of functions, which all work on the
// one uiMaker() and its registry. Missing arguments arrive as nil values.
const ModuleRegistration reg("ui.uiMaker", [] {
    using engine::Args;
    auto m = Table::make();
    m->set("makeObject", Value(engine::Function([](const Args& a) {
               return objectValue(
                   uiMaker().makeObject(arg(a, 0), arg(a, 1), arg(a, 2), textArg(a, 3)));
           })));
    m->set("alignObjects", Value(engine::Function([](const Args& a) {
               Value target = arg(a, 1);
               auto obj = objectOf(arg(a, 0));
               // Without an object to move the result is nil, and nothing is logged.
               if (!obj) return Value();
               // An object as target needs no lookup, so the scene argument matters only for a
               // key.
               if (auto t = objectOf(target))
                   return objectValue(
                       uiMaker().alignObjects(obj, t, arg(a, 2), arg(a, 3).asNumber(0)));
               return objectValue(uiMaker().alignObjects(obj, target, arg(a, 2),
                                                         arg(a, 3).asNumber(0), textArg(a, 4)));
           })));
    m->set("findElement", Value(engine::Function([](const Args& a) {
               // Without a scene the search begins in "none" and then goes through all scenes.
               std::string scene = textArg(a, 1);
               return objectValue(
                   uiMaker().findElement(textArg(a, 0), scene.empty() ? "none" : scene));
           })));
    m->set("sceneDone", Value(engine::Function([](const Args& a) {
               // Without a name only the scene "none" is emptied.
               std::string scene = textArg(a, 0);
               uiMaker().sceneDone(scene.empty() ? "none" : scene);
               return Value();
           })));
    return Value(m);
});
}  // namespace

}  // namespace corelib
