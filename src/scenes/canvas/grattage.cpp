/*
 * Runs a scratching game: strokes paint a picture over a cover, and dots spread over the picture
 * measure how much has been uncovered. Creation settles the content record and calls build, which
 * chooses picture and cover, scales them to the screen, stacks the layers, creates the brush and
 * buttons, places the dots and only then lets the brush listen. The picture's scale and area size,
 * set in build, are the common frame for the paint, the border strips and the dots. A restart is
 * clean followed by build, while hiding and destroying use clean alone and also fade the music
 * out.
 */
#include "scenes/canvas/grattage.h"

#include <algorithm>
#include <cmath>

#include "app/core/contentServices.h"
#include "app/core/imageManager.h"
#include "app/core/refManager.h"
#include "app/game/activityEnd.h"
#include "app/game/contentNumbers.h"
#include "app/game/dotManager.h"
#include "app/game/paintManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/picture.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "engine/tween.h"

namespace scenes::canvas {

using engine::BaseDir;
using engine::Point;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("GRATTAGE");

double screenW() { return display::contentWidth(); }
double screenH() { return display::contentHeight(); }

// The record of the previous creation, for a visit that brings none.
Value& lastRecord() {
    // Shared by all objects of this class, so the record outlives the scene that stored it.
    static Value v;
    return v;
}

// The container is centred on the screen and its children are placed from that centre, which is
// why the touch conversion in build subtracts half the screen. It is detached at once, so that the
// inserts in build alone decide the stacking.
std::shared_ptr<engine::Container> fullScreen(const char* name) {
    auto c = display::newContainer(nullptr, screenW(), screenH());
    c->removeSelf();
    c->x = screenW() / 2;
    c->y = screenH() / 2;
    c->name = name;
    return c;
}

}  // namespace

Grattage::Grattage() : ConfiguredScene(kName) { app::sceneManager().setupScene(*this); }

// Puts a dot at the centre of each square cell, counted from the top left corner of an area
// centred on (0, 0). With a spacing of 40, a width of 100 gives 3 columns at -30, 10 and 50:
// rounding up can bring the last one onto the edge but not past it. The list is empty when a side
// is shorter than half a spacing.
std::vector<Point> Grattage::gridDots(double w, double h) {
    // Halves round up.
    const long n = long(std::floor(w / dotspace + 0.5)), m = long(std::floor(h / dotspace + 0.5));
    std::vector<Point> out;
    if (n <= 0 || m <= 0) return out;
    out.reserve(size_t(n * m));
    for (long i = 1; i <= n; ++i)
        for (long j = 1; j <= m; ++j)
            out.push_back({dotspace * double(i) - w / 2 - dotspace / 2,
                           dotspace * double(j) - h / 2 - dotspace / 2});
    return out;
}

void Grattage::onCreate(const engine::SceneEvent& e) {
    Value data = e.params.get("data");
    if (data.isTable()) {
        // The data parameter only decides which record is used; the values come from _contentData.
        // Without that parameter, the remembered record goes before _contentData.
        record = _contentData;
    } else if (lastRecord().isTable()) {
        record = lastRecord();
    } else {
        record = _contentData.isTable() ? _contentData : Value(Table::make());
    }
    lastRecord() = record;
    Value lic = e.params.get("license");
    // A licence in the scene's parameters wins over the one in the record.
    licence = lic.isString() ? lic.strRef() : record.get("licence").asString();
    build();
}

// Loads the entry's own picture and takes its size from the loaded texture. The texture fields
// change only on success, so choosePicture can try another source after a failure.
bool Grattage::ownPicture() {
    auto name = checkedFile(record, "textureFile", "front.png");
    if (!name) return false;
    const std::string file = inFolder(record, *name);
    const BaseDir dir = recordDir(record);
    if (!app::safePath(file)) {
        llog("refusing the picture " + file + ": not a plain path");
        return false;
    }
    auto sel = engine::textures::loadForDisplay(file, dir);
    if (!sel.texture) return false;
    texture = file;
    textureDir = dir;
    textureWidth = sel.contentWidth;
    textureHeight = sel.contentHeight;
    return true;
}

// Accepts a picture described by a table. Unlike ownPicture it loads nothing: the size comes from
// the table, so both sides must be above 0 and the file must exist. The fields are again set only
// at the end.
bool Grattage::bankPicture(const Value& pic) {
    if (!pic.isTable() || !pic.get("filename").isString()) return false;
    std::string file = pic.get("filename").strRef();
    if (pic.get("path").isString() && !pic.get("path").strRef().empty())
        file = pic.get("path").strRef() + "/" + file;
    if (!app::safePath(file)) {
        llog("refusing the bank picture " + file + ": not a plain path");
        return false;
    }
    const BaseDir dir = app::baseDirOf(pic.get("dir")).value_or(app::contentDir());
    namespace cn = app::contentNumbers;
    const std::string where = "the bank picture " + file;
    const double w = cn::sizeOr(pic, "width", 0, where), h = cn::sizeOr(pic, "height", 0, where);
    if (w <= 0 || h <= 0 || !engine::files::exists(file, dir)) return false;
    texture = file;
    textureDir = dir;
    textureWidth = w;
    textureHeight = h;
    return true;
}

// Settles the picture to uncover and the cover over it. A local entry uses its own picture for
// both; otherwise the picture comes from the bank or a fallback and the cover is kSand. hasPicture
// starts false, so every failing return leaves it so, and buildButtons then offers no restart.
bool Grattage::choosePicture() {
    hasPicture = false;
    if (record.get("imageSource").asString() == "local") {
        if (!ownPicture()) return false;
        cover = texture;
        coverDir = textureDir;
        return hasPicture = true;
    }
    Value pic;
    try {
        // If this throws, pic stays nil, bankPicture refuses it and the fallbacks below get their
        // turn.
        pic = app::imageManager().getRandomDownloadedImageData(licence.empty() ? "none" : licence,
                                                               "png43");
    } catch (const std::exception& ex) {
        llog(std::string("no bank picture: ") + ex.what());
    }
    if (!bankPicture(pic)) {
        // No bank, or none of its pictures here yet: the entry's own picture,
        // else the one the content manager put into the record.
        llog("no bank picture of " + licence + " on the device");
        if (!ownPicture() && !bankPicture(record.get("imageData"))) return false;
    }
    cover = kSand;
    coverDir = BaseDir::Resources;
    return hasPicture = true;
}

// Called on creation and again by restart, which runs clean first. The order inside matters: the
// area size comes before the layers, the brush before the buttons that are entered in its
// settings, and the dots before the first touch.
void Grattage::build() {
    ++builds;
    // The old brush goes before its layers are replaced, which ends its listening, timers and
    // tweens.
    brush.reset();
    strips.clear();
    coverRect.reset();
    configLayer = display::newGroup(nullptr);
    configLayer->removeSelf();
    configLayer->name = "grattage.configLayer";

    if (!choosePicture()) {
        llog("nothing to scratch: only the back button");
        buildButtons();
        view->insert(configLayer);
        return;
    }
    // Written before the brush receives the record and before the back button can pass it on, so
    // that both carry the picture really chosen.
    record.set("texture", texture);
    record.set("textureDir", engine::baseDirName(textureDir));
    record.set("textureWidth", textureWidth);
    record.set("textureHeight", textureHeight);
    record.set("bgtexturePath", cover);
    record.set("bgtextureDir", engine::baseDirName(coverDir));

    // The tighter side decides: on a 1200 by 800 screen a picture of 800 by 600 gets 0.95 * 1.333,
    // about 1.267, and so an area of about 1013 by 760.
    scale = 0.95 * std::min(screenW() / textureWidth, screenH() / textureHeight);
    areaWidth = textureWidth * scale;
    areaHeight = textureHeight * scale;
    // The strokes are painted with the picture itself at the scale of the area, so a stroke shows
    // the part of the picture that belongs at that place.
    app::paintManager::setFill(app::paintManager::ImagePaint{texture, textureDir}, textureWidth,
                               textureHeight);
    app::paintManager::setScale(scale);

    groupingLayer = display::newGroup(nullptr);
    groupingLayer->removeSelf();
    groupingLayer->name = "grattage.groupingLayer";
    baseLayer = fullScreen("grattage.baseLayer");
    paintLayer = fullScreen("grattage.paintLayer");
    overlayLayer = fullScreen("grattage.overlayLayer");
    maskLayer = fullScreen("grattage.maskLayer");
    coverRect = display::newRect(baseLayer.get(), 0, 0, areaWidth, areaHeight);
    coverRect->fill = engine::Paint::image(cover, coverDir);
    // A cover that is the picture itself is drawn faint whatever blurBg says:
    // at full strength it would hide nothing, and scratching would reveal nothing.
    const bool faint =
        record.get("blurBg").truthy() || (cover == texture && coverDir == textureDir);
    coverRect->alpha = faint ? 0.15 : 1;
    coverRect->name = "grattage.cover";
    auto veil = display::newRect(overlayLayer.get(), 0, 0, areaWidth, areaHeight);
    veil->alpha = 0.01;  // practically invisible, it still takes touches
    groupingLayer->insert(baseLayer);
    groupingLayer->insert(paintLayer);

    BrushStroke::Settings s;
    // On a 1200 by 800 screen a touch at (600, 400) becomes (0, 0), the middle of the layers.
    s.convert = [](double x, double y) { return Point{x - screenW() / 2, y - screenH() / 2}; };
    s.lineWidth = brushWidth;
    s.winTest = true;
    s.celebrationParent = configLayer;
    // The merged image has the size of the full-screen layers, not of the picture, so it takes
    // their place without a change of scale.
    s.flatWidth = screenW();
    s.flatHeight = screenH();
    s.contentData = record;
    brush = std::make_unique<BrushStroke>(BrushStroke::Layers{baseLayer, paintLayer, groupingLayer},
                                          std::move(s));

    buildButtons();
    // Above the paint layer, so that the border strips hide strokes that run past the picture's
    // edge.
    groupingLayer->insert(overlayLayer);
    groupingLayer->insert(maskLayer);
    setupDots();
    // Under the buttons, which take their touches first; the celebration above all.
    view->insert(groupingLayer);
    // buildButtons has already put the buttons into the view; this second insert lifts them above
    // the grouping layer.
    if (backBtn) view->insert(backBtn);
    if (restartBtn) view->insert(restartBtn);
    view->insert(configLayer);
    // Last, so that no stroke can begin before the dots are in place.
    brush->listen();
}

// Also serves the screen without a picture, where brush and groupingLayer are null and only the
// back button is made.
void Grattage::buildButtons() {
    std::weak_ptr<bool> alive = alive_;
    Value over(Table::make());
    over.set("align", "bottom|left");
    backBtn = corelib::commonUI::backButton(
        [this, alive] {
            if (!alive.expired()) app::activityEnd::openEndScene(record, "back");
        },
        false, over);
    if (backBtn) {
        view->insert(backBtn);
        if (backBtn->name.empty()) backBtn->name = "backBtn";
        app::refManager::store("backBtn", backBtn, kRefScene);
    }
    if (hasPicture && record.get("showReload").truthy()) {
        restartBtn = corelib::commonUI::restartButton([this, alive] {
            if (!alive.expired()) restart();
        });
        if (restartBtn) {
            view->insert(restartBtn);
            // Stacks the button on top of the back button: with that one at y 790, 100 high and
            // scaled by 0.8, this one gets y 710.
            if (backBtn) restartBtn->y = backBtn->y - backBtn->height() * std::abs(backBtn->yScale);
            restartBtn->name = "restartBtn";
            app::refManager::store("restartBtn", restartBtn, kRefScene);
        }
    }
    app::refManager::store("configLayer", configLayer, kRefScene);
    if (groupingLayer) app::refManager::store("groupingLayer", groupingLayer, kRefScene);
    if (brush) {
        brush->settings.fadedButtons = {backBtn, restartBtn};
        brush->settings.winRemovedButtons = {restartBtn, backBtn};
    }
}

// Frames the picture with border strips, then gives the dot manager its points, from the record's
// file or from gridDots. It needs the mask layer, the scale and the area size from build.
void Grattage::setupDots() {
    // The border picture, measured once.
    std::string border = kBorder;
    BaseDir borderDir = BaseDir::Resources;
    // A missing, refused or unsafe bgTexture leaves the default border in place; one that passes
    // but fails to load falls back to it below.
    if (record.get("bgTexture").truthy()) {
        if (auto name = checkedFile(record, "bgTexture")) {
            const std::string file = inFolder(record, *name);
            if (app::safePath(file)) {
                border = file;
                borderDir = recordDir(record);
            }
        }
    }
    auto sel = engine::textures::loadForDisplay(border, borderDir);
    if (!sel.texture && border != kBorder) {
        llog("no border picture " + border + ": the default one");
        border = kBorder;
        borderDir = BaseDir::Resources;
        sel = engine::textures::loadForDisplay(border, borderDir);
    }
    const double bw = sel.contentWidth, bh = sel.contentHeight;
    // vSpace is the width left beside the picture and hSpace the height left above and below. With
    // an area of 1013 by 760 on a 1200 by 800 screen they are 187 and 40, so the strips are about
    // 93 wide at the sides and 20 high at top and bottom.
    const double vSpace = screenW() - areaWidth, hSpace = screenH() - areaHeight;
    auto strip = [&](double x, double y, double w, double h, double sx, double sy, double ox,
                     double oy, const char* name) {
        auto r = display::newRect(maskLayer.get(), x, y, w, h);
        r->fill = engine::Paint::image(border, borderDir);
        r->fill.scaleX = sx;
        r->fill.scaleY = sy;
        r->fill.x = ox;
        r->fill.y = oy;
        r->name = name;
        strips.push_back(r);
    };
    const double hw = screenW() / 2, hh = screenH() / 2;
    if (vSpace > 1 && bw > 0) {
        const double w = vSpace / 2;
        // The factor bw / w undoes the squeezing of the border into the narrow strip: a border
        // 1200 wide in a strip of 93 is scaled by about 12.9. The offsets have opposite signs, so
        // the two sides show opposite parts of it.
        strip(-hw + w / 2, 0, w, screenH(), bw / w, 1, -0.5 + w / screenW(), 0, "grattage.left");
        strip(hw - w / 2, 0, w, screenH(), bw / w, 1, 0.5 - w / screenW(), 0, "grattage.right");
    }
    if (hSpace > 1 && bh > 0) {
        const double h = hSpace / 2;
        strip(0, -hh + h / 2, screenW(), h, 1, bh / h, 0, -0.5 + h / screenH(), "grattage.top");
        strip(0, hh - h / 2, screenW(), h, 1, bh / h, 0, 0.5 - h / screenH(), "grattage.bottom");
    }

    std::vector<Point> points;
    Value dots = readDots(record);
    // Dots made over another picture than the one shown (a word's drawing mask)
    // are placed in that picture's frame, fitted into the area and centred;
    // otherwise they are in the shown picture's pixels from its top-left corner.
    double ds = scale, ox = -areaWidth / 2, oy = -areaHeight / 2;
    if (auto frameName = checkedFile(record, "dotsFrame")) {
        const auto frameFile = std::optional<std::string>(inFolder(record, *frameName));
        // The frame picture is read for its size alone and is not displayed.
        auto bytes = engine::files::readFile(*frameFile, recordDir(record));
        const auto head = bytes ? engine::picture::read(*bytes) : engine::picture::Header{};
        if (head.ok() && head.width > 0 && head.height > 0) {
            // In an area of 1013 by 760, a frame of 1000 by 500 gives ds 1.013, and its corner (0,
            // 0) lands at about (-507, -253), leaving equal room above and below.
            ds = std::min(areaWidth / head.width, areaHeight / head.height);
            ox = -double(head.width) * ds / 2;
            oy = -double(head.height) * ds / 2;
        } else {
            llog("the dots frame " + *frameFile + " gives no size; the picture's is used");
        }
    }
    size_t outside = 0;
    for (size_t i = 1; i <= dots.size(); ++i) {
        Value p = dots.at(i);
        const Point at{ox + ds * p.get("x").asNumber(), oy + ds * p.get("y").asNumber()};
        // A dot off the picture could never be scratched: the game would not end.
        if (std::abs(at.x) > areaWidth / 2 || std::abs(at.y) > areaHeight / 2) {
            ++outside;
            continue;
        }
        points.push_back(at);
    }
    if (outside)
        llog(record.get("fullid").asString("the entry") + ": " + std::to_string(outside) + " of " +
             std::to_string(dots.size()) + " dots lie off the picture, left out");
    // Reached both without a dots file and when every dot fell outside, so the game still has
    // something to count.
    if (points.empty()) points = gridDots(areaWidth, areaHeight);
    app::dotManager::setLayer(maskLayer);
    app::dotManager::setDebugMode(false);
    // The points are measured from the screen's centre, the same frame the brush's convert gives
    // for touches, so strokes and dots can be compared directly.
    app::dotManager::setDots(points);
}

// Takes down what build made, for restart, hide and destroy. The brush goes first, so no touch or
// timer of its own reaches dots or layers that are being dropped. It can run twice in a row, as on
// hide and then destroy, because the buttons are tested and the pointers are reset.
void Grattage::clean() {
    brush.reset();
    app::dotManager::cleanUp();
    for (auto* b : {&backBtn, &restartBtn})
        if (*b) {
            engine::runtime().tweens().cancel(b->get());
            (*b)->removeSelf();
            b->reset();
        }
    app::refManager::cleanAll(kRefScene);
    groupingLayer.reset();
    configLayer.reset();
}

void Grattage::restart() {
    // The music plays on: only the drawing starts again.
    clean();
    // The picture is chosen afresh, so an entry fed from the bank may come back with another one.
    build();
}

void Grattage::onShow(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    Value music = record.get("backgroundMusic");
    if (!music.isString() || music.strRef().empty()) return;
    // Kept so that onHide and onDestroy know what to fade; it stays empty for an entry without
    // music.
    music_ = music.strRef();
    auto& audio = corelib::audioManager();
    audio.preloadSound(music_, recordDir(record));
    Value opts(Table::make());
    opts.set("loops", -1);
    audio.play(music_, opts);
}

void Grattage::onHide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        if (!music_.empty()) corelib::audioManager().fadeoutAndKill(music_);
        // Cleared so that onDestroy does not fade the same music a second time.
        music_.clear();
        clean();
        return;
    }
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void Grattage::onDestroy(const engine::SceneEvent&) {
    *alive_ = false;
    if (!music_.empty()) corelib::audioManager().fadeoutAndKill(music_);
    music_.clear();
    clean();
}

}  // namespace scenes::canvas

// The name must equal kName, by which onHide removes the scene.
KIDSAPP_SCENE("scenes.canvas.grattage", scenes::canvas::Grattage);
