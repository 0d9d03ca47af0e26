/*
 * Builds the still pictures that frame a screen (layered backgrounds, logos, series art, banners,
 * a subtitle) along with a desaturating filter and a mask that swallows input. Most builders
 * follow one path: read the configuration or a data record, look for a picture in one or more
 * folders, fall back to something plainer, then scale, anchor and place the result. Scale has to
 * be settled before any placement that depends on the scaled height. Apart from the mask, which is
 * kept and handed out again, a builder makes new objects when it is called. Sizes come from the
 * app hooks, so a finished object doesn't follow a later screen change.
 */
#include "corelib/ui/commonUiFrame.h"

#include <algorithm>
#include <stdexcept>

#include "corelib/appHooks.h"
#include "corelib/coreutils.h"
#include "corelib/tools/anchors.h"
#include "corelib/ui/colors.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/uiMaker.h"
#include "engine/input.h"
#include "engine/log.h"

namespace corelib {

namespace {
double screenW() { return corelib::appHooks().screenW(); }
double screenH() { return corelib::appHooks().screenH(); }
// Overwrites both scales with one value, so an earlier stretch or mirroring (a negative scale) is
// lost.
void scaleTo(engine::DisplayObject& o, double s) { o.xScale = o.yScale = s; }
// The one mask of the process; this reference keeps it alive between uses until resetLoadMask
// drops it.
engine::DisplayObjectRef mask_;

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Group;
using engine::Value;

const engine::Logger flog("COMMONUI");
constexpr const char* kAssets = "Assets/";
constexpr const char* kParentsSheet = "Assets.inscription.spritesheet_parents";
constexpr const char* kParentsPath = "inscription/spritesheet_parents.png";
constexpr BaseDir kContentDir = BaseDir::Caches;

Value conf(const char* key) { return corelib::appHooks().conf().get(key); }
std::string contentPath() { return conf("contentPath").asString("content"); }
// Ends in a slash so that callers append a bare file name: with no contentPath set, licence "abc"
// gives "content/interface/abc/all/".
std::string interfaceFolder(const std::string& licence) {
    return contentPath() + "/interface/" + licence + "/all/";
}
std::string interfaceLanguage() {
    const auto& h = corelib::appHooks();
    return h.contextLanguage("interface", h.language("en"));
}
std::string appFont() { return conf("font").asString("DejaVu Sans"); }
// App pictures are named relative to the asset folder.
std::string asset(const std::string& path) {
    // rfind with position 0 can only match at the start, so this is a prefix test. A path that
    // already has the prefix comes back unchanged, and applying the function twice does no harm.
    return path.rfind(kAssets, 0) == 0 ? path : kAssets + path;
}
// An empty string counts as not given, just like a value of another type, so the value_or defaults
// and the fallback chains of the callers apply to both.
std::optional<std::string> textOf(const Value& v) {
    if (v.isString() && !v.strRef().empty()) return v.strRef();
    return std::nullopt;
}
// Configured colours are 1-based lists in 0..255, while the engine and def use 0..1: a component
// of 51 becomes 0.2. A component that isn't a number takes that of def. A table always yields an
// opaque colour; without a table def is returned whole, alpha included.
engine::Color color255(const Value& list, engine::Color def) {
    if (!list.isTable()) return def;
    auto comp = [&](size_t i, double d) {
        Value v = list.at(i);
        return v.isNumber() ? v.asNumber() / 255 : d;
    };
    return {comp(1, def.r), comp(2, def.g), comp(3, def.b), 1};
}
// abs keeps the height positive for an object flipped by a negative yScale.
double scaledHeight(const engine::DisplayObject& o) { return o.height() * std::abs(o.yScale); }

// A picture when the folder has it (no log line for a plain miss), sized when w, h > 0.
DisplayObjectRef pictureIn(const std::string& path, BaseDir base, double w = 0, double h = 0) {
    if (!engine::files::exists(path, base)) return nullptr;
    if (w > 0 && h > 0) return engine::display::newImageRect(nullptr, path, base, w, h);
    return engine::display::newImage(nullptr, path, base);
}
// From the content folder, then the read-only resources.
DisplayObjectRef contentPicture(const std::string& path, double w = 0, double h = 0) {
    if (auto p = pictureIn(path, kContentDir, w, h)) return p;
    return pictureIn(path, BaseDir::Resources, w, h);
}

DisplayObjectRef sheetFrame(const std::string& module, const std::string& path,
                            const std::string& frame) {
    // Only the file path gets the asset prefix; the module name is passed as it stands. A sheet
    // that doesn't load gives null without a line from here, whereas an unknown frame, or a sheet
    // without a frame index, is logged.
    auto sheet = uiMaker().loadSheet(module, asset(path));
    if (!sheet || !sheet->sheet) return nullptr;
    auto row = sheet->frameIndex ? sheet->frameIndex(frame) : std::nullopt;
    if (!row) {
        flog("no frame " + frame + " in " + module);
        return nullptr;
    }
    return engine::display::newImageFromSheet(nullptr, sheet->sheet, *row);
}

// Both "fill" and "fit" cover the screen; they differ in that "fill" also anchors and centres the
// object. A name not listed here leaves the natural size. The object must not be null, since
// bestFill dereferences it.
void applyLayerFit(const DisplayObjectRef& o, const std::string& fit) {
    if (fit == "fill")
        commonUI::bestFill(o);
    else if (fit == "fit")
        commonUI::bestFit(o);
    else if (fit == "fillwidth")
        commonUI::fillWidth(o);
    else if (fit == "fitwidth")
        commonUI::fitWidth(o);
}

// Has to run after applyLayerFit: the bottom and top rules use the scaled height, and the position
// that "fill" sets is replaced here. An unlisted name keeps the current position.
void applyLayerAlign(const DisplayObjectRef& o, const std::string& align) {
    if (align == "center")
        commonUI::alignCenter(o);
    else if (align == "bottom")
        commonUI::alignBottomCenter(o);
    else if (align == "top")
        commonUI::alignTopCenter(o);
}
}  // namespace

namespace commonUI {

engine::DisplayObjectRef bestFit(const engine::DisplayObjectRef& o) {
    // Null passes through, and an object without a size stays as it is, which also avoids dividing
    // by zero.
    if (!o || o->width() <= 0 || o->height() <= 0) return o;
    // The larger ratio covers both sides and lets one overflow: 400 x 400 on a 1024 x 768 screen
    // has ratios 2.56 and 1.92, so it becomes 1024 x 1024.
    scaleTo(*o, std::max(screenW() / o->width(), screenH() / o->height()));
    return o;
}

engine::DisplayObjectRef fitWidth(const engine::DisplayObjectRef& o) {
    if (!o || o->width() <= 0) return o;
    scaleTo(*o, screenW() / o->width());
    return o;
}

engine::DisplayObjectRef fillWidth(const engine::DisplayObjectRef& o) {
    if (!o || o->width() <= 0) return o;
    // On a screen 1024 wide, an object 512 wide gets scale 2 and one 2000 wide gets 1, so a wide
    // object is not shrunk and any earlier scale is reset.
    scaleTo(*o, o->width() < screenW() ? screenW() / o->width() : 1);
    return o;
}

engine::DisplayObjectRef bestFill(const engine::DisplayObjectRef& img, double w, double h) {
    bool screen = w < 0 && h < 0;
    if (w < 0) w = screenW();
    if (h < 0) h = screenH();
    anchorCenter(img.get());
    // A picture without a size skips the scaling but is still anchored and, for a screen-sized
    // box, centred.
    if (img->width() > 0 && img->height() > 0)
        scaleTo(*img, std::max(w / img->width(), h / img->height()));
    if (screen || (w == screenW() && h == screenH())) {
        img->x = screenW() / 2;
        img->y = screenH() / 2;
    }
    return img;
}

DisplayObjectRef alignCenter(const DisplayObjectRef& o) {
    anchorCenter(o.get());
    o->x = 0;
    o->y = 0;
    return o;
}

DisplayObjectRef alignBottomCenter(const DisplayObjectRef& o) {
    anchorCenter(o.get());
    o->x = 0;
    // With a screen 768 high and a scaled height of 200, y is 384 - 100 = 284; the lower edge then
    // lies at 384, half a screen below the origin.
    o->y = screenH() / 2 - scaledHeight(*o) / 2;
    return o;
}

DisplayObjectRef alignTopCenter(const DisplayObjectRef& o) {
    anchorCenter(o.get());
    o->x = 0;
    o->y = scaledHeight(*o) / 2 - screenH() / 2;
    return o;
}

DisplayObjectRef makeSheetObject(const Value& layer) {
    // Each missing key is filled in separately, so a layer that names its own sheet also needs its
    // own path, or it is paired with the parents' picture.
    return sheetFrame(textOf(layer.get("sheetName")).value_or(kParentsSheet),
                      textOf(layer.get("path")).value_or(kParentsPath),
                      textOf(layer.get("framename")).value_or("footer"));
}

DisplayObjectRef makeGradientObject(const Value& layer) {
    double w = layer.get("width").asNumber(screenW());
    double h = layer.get("height").asNumber(screenH());
    auto r = engine::display::newRect(nullptr, 0, 0, w, h);
    auto sky = color::skyBlue;
    // The layer's colours are in 0..255 but the fallbacks passed here are already in 0..1. With
    // nothing configured the gradient runs from sky blue to white.
    r->fill = engine::Paint::gradient(color255(layer.get("color1"), {sky[0], sky[1], sky[2], 1}),
                                      color255(layer.get("color2"), {1, 1, 1, 1}),
                                      textOf(layer.get("direction")).value_or("down"));
    return r;
}

DisplayObjectRef makeImageObject(const Value& layer) {
    // The path is used as configured, without the asset prefix that the sheet layers get.
    std::string path = layer.get("path").asString();
    auto base = corelib::baseDirOf(layer.get("dir")).value_or(BaseDir::Resources);
    auto img = engine::display::newImage(nullptr, path, base);
    if (!img) flog("missing background picture " + path);
    return img;
}

std::shared_ptr<Group> BottomFill() {
    auto g = engine::display::newGroup();
    g->anchorChildren = true;
    anchorCenter(g.get());
    Value layers = conf("defaultBackground");
    // Lists are 1-based. The table test comes before size(), so with no configured list the loop
    // doesn't run and the group stays empty.
    for (size_t i = 1; layers.isTable() && i <= layers.size(); ++i) {
        Value layer = layers.at(i);
        if (!layer.isTable()) continue;
        // "all" is replaced by the screen's size before the layer is built, because
        // makeGradientObject reads these keys as numbers.
        if (layer.get("height").asString() == "all") layer.set("height", screenH());
        if (layer.get("width").asString() == "all") layer.set("width", screenW());
        std::string type = textOf(layer.get("type")).value_or("none");
        DisplayObjectRef o;
        if (type == "sheet")
            o = makeSheetObject(layer);
        else if (type == "gradient")
            o = makeGradientObject(layer);
        else if (type == "image")
            o = makeImageObject(layer);
        // Covers an unknown type as well as a missing picture; the align step would dereference a
        // null object.
        if (!o) continue;
        applyLayerFit(o, layer.get("fit").asString());
        applyLayerAlign(o, textOf(layer.get("align")).value_or("center"));
        g->insert(o);
        // Offsets are added last because aligning assigns x and y outright and would erase them.
        o->y += layer.get("yoffset").asNumber(0);
        o->x += layer.get("xoffset").asNumber(0);
    }
    g->x = screenW() / 2;
    g->y = screenH() / 2;
    return g;
}

std::shared_ptr<Group> SimpleBottomFill() {
    auto g = engine::display::newGroup();
    g->anchorChildren = true;
    auto sky = color::skyBlue;
    auto r = engine::display::newRect(g.get(), 0, 0, screenW(), screenH());
    r->fill = engine::Paint::gradient({sky[0], sky[1], sky[2], 1}, {1, 1, 1, 1}, "down");
    anchorBottomCenter(r.get());
    // The sky and the footer both hang from the group's origin by the middle of their lower edge,
    // so widening the footer leaves that edge in place. Without the footer frame the gradient
    // stands alone.
    r->x = r->y = 0;
    if (auto footer = sheetFrame(kParentsSheet, kParentsPath, "footer")) {
        g->insert(footer);
        anchorBottomCenter(footer.get());
        footer->x = footer->y = 0;
        fillWidth(footer);
    }
    anchorBottomCenter(g.get());
    g->x = screenW() / 2;
    g->y = screenH();
    return g;
}

std::shared_ptr<Group> BGFill(bool simple) {
    auto g = engine::display::newGroup();
    g->anchorChildren = true;
    std::string path = asset(simple ? "common/bg_langue.jpg" : "common/home.jpg");
    if (auto img = engine::display::newImage(g.get(), path, BaseDir::Resources)) {
        double s = 1;
        if (img->width() > 0 && img->width() < screenW()) s = screenW() / img->width();
        // Tests the height as already scaled for the width, but computes the new scale from the
        // natural height. On 1024 x 768, a 512 x 256 picture first gets 2 (height 512, too low),
        // then 3, ending at 1536 x 768. The second scale is always larger than the first, so the
        // width stays covered. A picture larger than the screen keeps scale 1.
        if (img->height() > 0 && img->height() * s < screenH()) s = screenH() / img->height();
        scaleTo(*img, s);
    } else {
        flog("missing sky picture " + path);
    }
    anchorBottomCenter(g.get());
    g->x = screenW() / 2;
    g->y = screenH();
    return g;
}

std::shared_ptr<Group> commonSceneBackground() {
    auto g = engine::display::newGroup();
    g->insert(TopLogo());
    g->insert(BottomFill());
    return g;
}

namespace {
// A series picture from dir, else (for the content folder) the resources; outside
// any group until the caller places it. Null, with a line, when in neither.
DisplayObjectRef seriesPicture(const std::string& license, const std::string& path, BaseDir base,
                               double w, double h) {
    auto p = pictureIn(path, base, w, h);
    // Only the content folder has a fallback; a caller that asks for another folder gets a picture
    // from there or null.
    if (!p && base == kContentDir) p = pictureIn(path, BaseDir::Resources, w, h);
    if (!p) {
        flog("series " + license + " lacks " + path);
        return nullptr;
    }
    p->removeSelf();
    return p;
}
}  // namespace

DisplayObjectRef seriesBackground(const std::string& license, const std::string& context,
                                  std::optional<BaseDir> dir) {
    // In magazine mode the caller's context is ignored and "bg_games.jpg" is used.
    std::string ctx = conf("magazineMode").truthy() ? "games" : context;
    auto bg = seriesPicture(license, interfaceFolder(license) + "bg_" + ctx + ".jpg",
                            dir.value_or(kContentDir), 1200, 800);
    if (!bg) return nullptr;
    anchorCenter(bg.get());
    bg->x = screenW() / 2;
    bg->y = screenH() / 2;
    return bg;
}

DisplayObjectRef seriesTitle(const std::string& license, std::optional<BaseDir> dir) {
    auto title =
        seriesPicture(license, interfaceFolder(license) + "title_" + interfaceLanguage() + ".png",
                      dir.value_or(kContentDir), 360, 153.6);
    if (!title) return nullptr;
    anchorCenter(title.get());
    title->x = screenW() / 2;
    // The width of 360 gives y = 90; at a height of 153.6 the upper edge is then 13.2 below the
    // top of the screen.
    title->y = title->width() / 4;
    return title;
}

std::pair<DisplayObjectRef, DisplayObjectRef> licenceScene(const std::string& license,
                                                           const std::string& context,
                                                           std::optional<BaseDir> dir) {
    auto bg = seriesBackground(license, context, dir);
    anchorCenter(bg.get());  // a missing background breaks the contract
    auto title = seriesTitle(license, dir);
    if (!title) throw std::runtime_error("MISSING SERIES TITLE FOR " + license);
    return {bg, title};
}

DisplayObjectRef TopLogo() {
    DisplayObjectRef logo;
    if (conf("appLogo").truthy()) {
        Value logos = conf("logos");
        auto name = textOf(logos.get(interfaceLanguage()));
        // English stands in for a language without a logo entry. If that name or its file is
        // missing too, the plain logo below is tried.
        if (!name) name = textOf(logos.get("en"));
        if (name) logo = pictureIn(asset("common/" + *name + ".png"), BaseDir::Resources);
    } else {
        logo = sheetFrame("Assets.home.home2", "home/home2.png", "title");
    }
    // The home sheet has no title frame: the app's plain logo stands in.
    if (!logo) logo = pictureIn(asset("common/logo.png"), BaseDir::Resources);
    if (!logo) {
        flog("no logo picture");
        // An empty group keeps the result non-null, so callers can insert it without a check.
        logo = engine::display::newGroup();
    }
    anchorCenter(logo.get());
    logo->x = screenW() / 2;
    logo->y = scaledHeight(*logo) / 2 + 5;
    return logo;
}

DisplayObjectRef loadBG(Group* layer, const Value& contentData) {
    const std::string file = "background.jpg";
    DisplayObjectRef bg;
    // The wood flag shuts out the entry's own and its series' pictures: when the wood picture is
    // missing, the plain rectangle follows directly.
    if (contentData.get("woodBackground").truthy()) {
        bg = contentPicture(asset("game/" + file));
        if (!bg) flog("missing the app's game background");
    } else {
        // Goes from the most specific picture to the most general, and each step runs only if the
        // previous one found nothing.
        if (auto path = textOf(contentData.get("path"))) bg = contentPicture(*path + "/" + file);
        if (!bg)
            if (auto lic = textOf(contentData.get("licence")))
                bg = contentPicture(interfaceFolder(*lic) + file);
        if (!bg) bg = pictureIn(asset("game/" + file), BaseDir::Resources);
    }
    if (!bg) {
        auto r = engine::display::newRect(nullptr, 0, 0, screenW(), screenH());
        r->setFillColor({0.9, 0.6, 0.5});
        bg = r;
    }
    if (layer) layer->insert(bg);
    // bestFill writes screen coordinates into x and y, so the picture lands centred only if layer
    // itself sits unscaled at the screen's origin.
    return bestFill(bg);
}

std::shared_ptr<Group> tagline(const Value& data) {
    auto g = engine::display::newGroup();
    g->anchorChildren = true;
    engine::TextOptions o;
    o.text = data.get("text").asString();
    o.font = textOf(data.get("font")).value_or(appFont());
    o.fontSize = data.get("size").asNumber(20);
    // The default leaves 20 free on each side of the centred text before it wraps.
    o.width = data.get("width").asNumber(screenW() - 40);
    o.align = engine::TextAlign::Center;
    auto text = engine::display::newText(g.get(), o, 0, 0);
    Value c = conf("textcolor");
    if (c.isTable())
        text->setFillColor({c.at(1).asNumber(), c.at(2).asNumber(), c.at(3).asNumber(), 1});
    if (data.get("background").truthy()) {
        auto back = addBackGround(g, objectValue(text));
        (void)back;
    }
    // taglineText finds the text object under this key; the two must change together.
    objectData(*g).fields.set("text", objectValue(text));
    anchorTopCenter(g.get());
    g->x = screenW() / 2;
    g->y = g->height() / 2 + 5;
    g->rotation = data.get("rotation").asNumber(0);
    return g;
}

std::shared_ptr<engine::Text> taglineText(const Group& banner) {
    // Gives null for a group that carries no data or whose "text" field is not a text object.
    auto* d = findObjectData(&banner);
    return d ? std::dynamic_pointer_cast<engine::Text>(objectOf(d->fields.get("text"))) : nullptr;
}

DisplayObjectRef subTitle(Group* group) {
    Value sub = conf("subtitle");
    DisplayObjectRef o;
    if (sub.get("hide").truthy()) {
        // A hidden subtitle is still an object, placed and inserted like the others, so callers
        // need no special case.
        o = engine::display::newGroup();
    } else {
        if (sub.get("usesImage").truthy()) {
            Value titles = conf("titles");
            auto name = textOf(titles.get(interfaceLanguage()));
            if (!name) name = textOf(titles.get("default"));
            if (!name) name = textOf(titles.get("en"));
            std::string path = asset(textOf(sub.get("path")).value_or("common/"));
            if (name) o = pictureIn(path + *name + ".png", BaseDir::Resources);
            if (!o) flog("no subtitle picture; the text stands in");
        }
        // Reached both when no picture is wanted and when the wanted one is missing.
        if (!o) {
            engine::TextOptions t;
            t.text = corelib::appHooks().text("games_books_videos");
            t.font = appFont();
            t.fontSize = 36;
            auto text = engine::display::newText(nullptr, t, 0, 0);
            text->setFillColor({0.859375, 0.18359375, 0.18359375});
            o = text;
        }
    }
    anchorCenter(o.get());
    // Only x is set; the vertical place is left to the caller.
    o->x = screenW() / 2;
    o->rotation = sub.get("rotation").asNumber(5);
    if (group) group->insert(o);
    return o;
}

// The group is not used here: getLogo does the inserting, and only when a logo was made.
engine::DisplayObjectRef getConfLogo(engine::Group*) {
    Value d(engine::Table::make());
    d.set("type", "logo");
    return uiMaker().makeObject(d);
}

engine::DisplayObjectRef getLogo(engine::Group* group) {
    auto logo = getConfLogo(group);
    if (logo && group) group->insert(logo);
    return logo;
}

}  // namespace commonUI

void registerDelight(const std::string& name) {
    // The order of the stages matters: applyDelight addresses them by number, filter1 being the
    // desaturation and filter2 the brightness. Swapping them here would swap the two intensities
    // there.
    engine::defineCompositeFilter(name, {"filter.desaturate", "filter.brightness"});
}

void applyDelight(engine::DisplayObject& obj, double desat, double lighten,
                  const std::string& name) {
    registerDelight(name);
    obj.filter =
        engine::Filter{name, {{"filter1.intensity", desat}, {"filter2.intensity", lighten}}};
}

engine::DisplayObjectRef loadMask() {
    // Later calls return the first mask as it was built, so its listeners are added once, and
    // changes of configuration or screen size show only after resetLoadMask.
    if (mask_) return mask_;
    Value conf = corelib::appHooks().getConf("loadMask", Value());
    Value base = conf.get("base");
    if (base.isTable()) mask_ = uiMaker().makeObject(base);
    // Also reached when a configured base yields no object.
    if (!mask_) {
        // No configured look: a faint veil over the whole screen.
        auto r =
            engine::display::newRect(nullptr, screenW() / 2, screenH() / 2, screenW(), screenH());
        r->setFillColor({0, 0, 0, 1});
        r->alpha = 0.3;
        mask_ = r;
    }
    // Returning true marks the event as handled, so it stops at the mask. Touches and taps are
    // delivered separately, hence the two listeners.
    engine::onTouch(mask_, [](const engine::TouchEvent&) { return true; });
    engine::onTap(mask_, [](const engine::TapEvent&) { return true; });
    return mask_;
}

// Drops only this reference; a mask that is still in a group is not taken off the screen here.
void resetLoadMask() { mask_.reset(); }

}  // namespace corelib
