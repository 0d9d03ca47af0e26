/*
 * Builds the colouring screen from its record and joins tools, paint and win test. The background
 * step fixes the port, the rectangle that the drawing layers, the touch conversion and the
 * snapshot share; base, paint, line art, mask and controls are then stacked over it in one group.
 * Choosing a tool sets the fill in paintManager, the slider writes the width into the brush's
 * settings, and the brush turns touches into strokes through convertXY(). The win test is switched
 * on only when both a colour mask and a dots table load. Leaving the screen stops music, timers
 * and tweens and drops the brush, while callbacks check a weak pointer to alive_ before they use
 * the scene.
 */
#include "scenes/canvas/maincanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/refManager.h"
#include "app/core/sceneManager.h"
#include "app/game/activityEnd.h"
#include "app/game/contentNumbers.h"
#include "app/game/dotManager.h"
#include "app/game/paintManager.h"
#include "app/game/snapshot.h"
#include "app/game/starUiEffect.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "engine/tween.h"

namespace scenes::canvas {

using engine::Color;
using engine::Point;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("MAINCANVAS");

const Color kBuiltIn[] = {
    engine::rgb255(22, 0, 255),  engine::rgb255(138, 43, 226),  engine::rgb255(244, 164, 96),
    engine::rgb255(92, 64, 51),  engine::rgb255(205, 102, 29),  engine::rgb255(189, 183, 107),
    engine::rgb255(124, 252, 0), engine::rgb255(240, 128, 128), engine::rgb255(255, 165, 0)};
const Color kSliderBrown{0.49411764705882355, 0.3215686274509804, 0.16470588235294117};
// The preview's centre is at 285, its right end at 310. At the widest line its radius grows to
// 37.5, so its left edge, 247.5, still clears the track's end at 200.
constexpr double kPreviewX = 200 + 75 + 10;
constexpr double kPreviewRadius = 25;
constexpr double kPotScale = 0.21;
// The back arrow holds the bottom-left corner up to here, with a margin.
constexpr double kBackArrowRight = 15 + 90 + 15;
constexpr double kPencilScale = 0.5;
constexpr double kTipOffset = 62;

double screenW() { return display::contentWidth(); }
double screenH() { return display::contentHeight(); }

// The record's colours (0..255 lists), with dark grey appended; the built-in
// ones without them.
std::vector<Color> colorsOf(const Value& record) {
    // The result is never empty, which build() relies on when it reads colors[0].
    std::vector<Color> out;
    Value list = record.get("colors");
    const std::string where = record.get("fullid").asString("the entry");
    // The list counts from 1. An entry without a usable colour is skipped and the rest close up:
    // if entry 2 of 3 fails, the result holds entries 1 and 3, then the dark grey.
    for (size_t i = 1; i <= list.size(); ++i) {
        auto c = app::contentNumbers::colour(list.at(i), 255,
                                             {where, "colors[" + std::to_string(i) + "]"});
        if (c) out.push_back({c->r, c->g, c->b, 1});
    }
    if (!out.empty()) {
        out.push_back(engine::rgb255(30, 30, 30));
        return out;
    }
    // A record with no list at all is a normal case and stays silent; only a list that is there
    // but yields nothing is logged.
    if (!list.isNil()) llog(where + ": field \"colors\" gives no usable colour; the built-in ones");
    return {std::begin(kBuiltIn), std::end(kBuiltIn)};
}

// For switches that are on by default: a missing value or one of another type counts as true, and
// only a boolean false turns the feature off.
bool notFalse(const Value& v) { return !(v.isBool() && !v.asBool()); }

// Line art in shades of grey multiplied over an opaque picture darkens it
// exactly as its darkness laid over in black: a copy made so once is drawn
// plainly, with no multiply on every frame. Art within a few levels of grey
// (ink lines) goes the same way; coloured art gives null and is multiplied.
std::shared_ptr<engine::Image> greyArtAsOverlay(const std::string& file, engine::BaseDir dir) {
    auto sel = engine::textures::loadForDisplay(file, dir);
    // Null covers both a file that did not load and coloured art; loadDrawing() then tries the
    // plain image for either.
    if (!sel.texture) return nullptr;
    const engine::Texture& t = *sel.texture;
    auto out = engine::textures::create(t.width(), t.height());
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            // Premultiplied: multiply gives D·(1 − a + c) per channel c, black
            // over at alpha A gives D·(1 − A): A = a − c.
            const std::uint32_t p = t.pixel(x, y);
            const int a = int(p >> 24), r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff),
                      b = int(p & 0xff);
            // One pixel whose channels differ by more than 8 levels rejects the whole picture,
            // since black alone could not reproduce its tint.
            if (std::abs(r - g) > 8 || std::abs(g - b) > 8 || std::abs(r - b) > 8) return nullptr;
            // Opaque grey 100 gives 255 - 100 = 155, and black at 155/255 leaves 100/255 of the
            // paint, just as multiplying would. Opaque white and fully transparent pixels both
            // give 0.
            const int k = std::clamp(a - (r + g + b) / 3, 0, 255);
            // Only the alpha byte is filled: premultiplied black has zero in its colour channels
            // at any alpha.
            out->data()[size_t(y) * size_t(t.width()) + size_t(x)] = std::uint32_t(k) << 24;
        }
    // Takes the content size from the loaded selection, not the pixel count, so loadDrawing() can
    // scale this copy like an ordinary image.
    return std::make_shared<engine::Image>(out, sel.contentWidth, sel.contentHeight);
}

}  // namespace

MainCanvas::~MainCanvas() { *alive_ = false; }

// ---------------------------------------------------------------- building

void MainCanvas::create(const engine::SceneEvent& e) {
    record = e.params.get("data");
    // An empty table lets each lookup fall back to its default and gives loadDrawing() something
    // to write the mask size into.
    if (!record.isTable()) record = Value(Table::make());
    build();
}

// The order matters: the background sets the port that the layers use, the layers create the brush
// that the slider, drawing and buttons configure, and the pots are placed by the finished slider.
void MainCanvas::build() {
    brush.reset();
    tools.clear();
    chosen = -1;
    pulsing_ = -1;
    maskScale = 0;

    // The share of the width kept for tools, at most 0.9 so that a tenth is left to draw on. With
    // 0.2 on a 1000-wide screen, tools get 0 to 200 and the sheet is centred at 600.
    toolsSize = std::min(app::contentNumbers::fractionOr(
                             record, "toolsSize", 0.2, record.get("fullid").asString("the entry")),
                         0.9);
    pots = record.get("pots").isBool() && record.get("pots").asBool();
    colors = colorsOf(record);
    // Set before the slider is built, because its preview circle reads the current fill. It is
    // also the colour of the first pencil, which buildTools() marks as chosen.
    app::paintManager::setFill(Color{colors[0].r, colors[0].g, colors[0].b, 1});

    buildBackground();
    buildLayers();
    buildSlider();
    loadDrawing();
    buildTools();
    buildButtons();

    // Base and paint are already in the group, so these go above them in this order: line art,
    // mask, then the controls, which the mask must not cover.
    groupingLayer->insert(overlayLayer);
    groupingLayer->insert(maskLayer);
    groupingLayer->insert(configLayer);
    view->insert(groupingLayer);
    brush->listen();
}

void MainCanvas::buildBackground() {
    // The picture drawn at the screen's size (an image rather than a filled
    // rectangle: the renderer keeps a copy at that size).
    engine::DisplayObjectRef bg;
    if (!record.get("whiteBg").truthy())
        bg = display::newImageRect(view.get(), "Assets/game/background.jpg",
                                   engine::BaseDir::Resources, screenW(), screenH());
    // Reached both when a white background is asked for and when the picture fails to load.
    if (!bg) {
        auto clear = display::newRect(view.get(), 0, 0, screenW(), screenH());
        clear->setFillColor({1, 1, 1, 0});  // the app's white backdrop shows
        bg = clear;
    }
    bg->x = screenW() / 2;
    bg->y = screenH() / 2;
    bg->name = "canvas.background";

    // The whole screen is the port when the record switches the sheet off; otherwise the values
    // are replaced below.
    portWidth = screenW();
    portHeight = screenH();
    portX = screenW() / 2;
    portY = screenH() / 2;
    if (!notFalse(record.get("backSheet"))) return;
    sheet = display::newImage(view.get(), "Assets/game/back_sheet.png");
    double s = 1;
    if (sheet) {
        // The smaller ratio makes the sheet fit both ways. A 900 by 650 sheet on a 1000 by 700
        // screen with toolsSize 0.2 gets min(800/900, 600/650), about 0.89.
        s = std::min(screenW() * (1 - toolsSize) / sheet->width(),
                     (screenH() - 100) / sheet->height());
        sheet->xScale = sheet->yScale = s;
    } else {
        // Without the picture, 900 by 650 stands in for its size, so the port is still laid out.
        s = std::min(screenW() * (1 - toolsSize) / 900, (screenH() - 100) / 650);
    }
    // The drawing takes the sheet's drawing part, beside its turned top-right corner.
    const double sheetX = screenW() / 2 * (1 + toolsSize);
    // On whole units: the drawing's kept pictures land on the screen's pixels.
    portWidth = 2 * std::round(app::kSheetDrawingW * s / 2);
    // Rounding the half and doubling it keeps the size even, so the edges, half a size from the
    // centre, are whole too: 433.4 becomes 2 * 217 = 434.
    portHeight = 2 * std::round(app::kSheetDrawingH * s / 2);
    portX = std::round(sheetX + app::kSheetDrawingDX * s);
    // Raised by 50: a sheet at most screenH - 100 high then leaves the bottom 100 units to the
    // slider, whose centre is 50 above the edge.
    portY = screenH() / 2 - 50;
    if (sheet) {
        sheet->x = sheetX;
        sheet->y = portY;
    }
}

void MainCanvas::buildLayers() {
    groupingLayer = display::newGroup(nullptr);
    // Detached right after creation, as are the layers below; the shared pointers keep them until
    // they are inserted in their stacking order.
    groupingLayer->removeSelf();
    groupingLayer->name = "canvas.groupingLayer";
    auto container = [&](const char* name) {
        auto c = display::newContainer(nullptr, portWidth, portHeight);
        c->removeSelf();
        c->x = portX;
        c->y = portY;
        c->name = name;
        return c;
    };
    baseLayer = container("canvas.baseLayer");
    paintLayer = container("canvas.paintLayer");
    overlayLayer = container("canvas.overlayLayer");
    maskLayer = container("canvas.maskLayer");
    configLayer = display::newGroup(nullptr);
    configLayer->removeSelf();
    // The origin is the screen's centre, which is why controls placed in this layer subtract half
    // the screen's width and height from their screen position.
    configLayer->x = screenW() / 2;
    configLayer->y = screenH() / 2;
    configLayer->name = "canvas.configLayer";
    groupingLayer->insert(baseLayer);
    groupingLayer->insert(paintLayer);
    createBlankBase();

    BrushStroke::Settings s;
    std::weak_ptr<bool> alive = alive_;
    // Captures the scene directly: the brush that holds this function is owned by the scene.
    s.convert = [this](double x, double y) { return convertXY(x, y); };
    s.lineWidth = 27;
    s.winTest = false;  // on once dots are loaded
    s.celebrationParent = groupingLayer;
    s.flatWidth = portWidth;
    s.flatHeight = portHeight;
    s.contentData = record;
    brush = std::make_unique<BrushStroke>(BrushStroke::Layers{baseLayer, paintLayer, groupingLayer},
                                          std::move(s));
}

void MainCanvas::createBlankBase() {
    baseLayer->removeAll();
    // Null on the call from buildLayers(), which comes before the brush is made.
    if (brush) {
        // The brush's own list of stroke groups is emptied along with the layer, so it keeps no
        // strokes that are no longer shown.
        for (auto& g : brush->brushStrokesTable)
            if (g) g->removeSelf();
        brush->brushStrokesTable.clear();
    }
    paintLayer->removeAll();
    auto blank = display::newRect(baseLayer.get(), 0, 0, portWidth, portHeight);
    blank->setFillColor({1, 1, 1, 0.1});
    blank->name = "canvas.blankBase";
}

void MainCanvas::buildSlider() {
    // Without the slider, cursor and preview stay null and the brush keeps its starting width;
    // setLineWidth() checks for both.
    if (!notFalse(record.get("showSlider"))) return;
    slider = display::newGroup(configLayer.get());
    slider->name = "canvas.slider";
    // The track, the cursor's range and the preview: 0 .. 310 across, centred.
    slider->x = portX - (kPreviewX + kPreviewRadius) / 2 - screenW() / 2;
    slider->y = screenH() - 50 - screenH() / 2;
    auto track = display::newRect(slider.get(), sliderWidth / 2, 0, sliderWidth, 10);
    track->setFillColor(kSliderBrown);
    auto img = display::newImage(slider.get(), "Assets/game/cursor.png");
    if (img) {
        // Only shrinks: a cursor picture of 80 or less keeps its size.
        if (img->height() > 80) img->xScale = img->yScale = 80 / img->height();
        cursor = img;
    } else {
        auto r = display::newRoundedRect(slider.get(), 0, 0, 40, 80, 15);
        r->setFillColor({0.95, 0.95, 0.95});
        cursor = r;
    }
    cursor->name = "canvas.cursor";
    preview = display::newCircle(slider.get(), kPreviewX, 0, kPreviewRadius);
    preview->name = "canvas.preview";
    preview->setFillColor(app::paintManager::color());
    // Puts cursor and preview in step with the brush: width 27 places the cursor at 200 * 22 / 70,
    // about 63.
    setLineWidth(brush->settings.lineWidth);

    // Shared, so the position stored when a drag begins is still there for its later events.
    auto startX = std::make_shared<double>(0);
    std::weak_ptr<bool> alive = alive_;
    engine::onTouch(cursor, [this, alive, startX](const engine::TouchEvent& e) {
        if (alive.expired() || !cursor) return false;
        if (e.phase == engine::TouchPhase::Began) {
            *startX = cursor->x;
            // Keeps the drag on the cursor when the finger slides off it; any phase other than
            // began or moved releases it.
            engine::setFocus(cursor, e.id);
        } else if (e.phase == engine::TouchPhase::Moved) {
            // Moves by the finger's travel from the start of the drag, so the cursor does not jump
            // to the point touched.
            const double x = std::clamp(*startX + (e.x - e.xStart), 0.0, sliderWidth);
            // Linear from 5 to 75 along the track: the middle, x = 100, gives 40. setLineWidth()
            // moves the cursor by the inverse formula.
            setLineWidth(minLineWidth + (maxLineWidth - minLineWidth) * x / sliderWidth);
        } else {
            engine::setFocus(nullptr, e.id);
        }
        return true;
    });
}

void MainCanvas::setLineWidth(double w) {
    w = std::clamp(w, minLineWidth, maxLineWidth);
    if (brush) brush->settings.lineWidth = w;
    if (cursor) cursor->x = sliderWidth * (w - minLineWidth) / (maxLineWidth - minLineWidth);
    // The circle is 50 across unscaled, so this shows it exactly as wide as the line.
    if (preview) preview->xScale = preview->yScale = w / 50;
}

void MainCanvas::loadDrawing() {
    const engine::BaseDir dir = recordDir(record);
    // Line art, multiplied over the paint so its lines stay dark.
    const std::string art = inFolder(record, "back.png");
    if (auto grey = greyArtAsOverlay(art, dir)) {
        overlayLayer->insert(grey);
        lineArt = grey;
    } else {
        lineArt = display::newImage(overlayLayer.get(), art, dir);
        if (lineArt) lineArt->blendMode = engine::BlendMode::Multiply;
    }
    if (lineArt) {
        // The smaller ratio, so the whole line art lies inside the port with its proportions kept;
        // the mask below takes the larger one and covers the port.
        const double k = std::min(portWidth / lineArt->width(), portHeight / lineArt->height());
        lineArt->xScale = lineArt->yScale = k;
    } else {
        llog("no line art in " + inFolder(record, ""));
        lineArt = display::newRect(overlayLayer.get(), 0, 0, screenW(), screenH());
        lineArt->blendMode = engine::BlendMode::Multiply;
    }
    lineArt->name = "canvas.lineArt";

    auto mask = display::newImage(maskLayer.get(), inFolder(record, "color_mask.png"), dir);
    // Leaving here keeps maskScale at 0 and the brush's winTest false; colouring works as usual.
    if (!mask) {
        llog("no colour mask: the drawing has no win test");
        return;
    }
    colorMask = mask;
    mask->name = "canvas.colorMask";
    const double mw = mask->width(), mh = mask->height();
    record.set("maskWidth", mw);
    record.set("maskHeight", mh);
    // An 800 by 600 port with a 1000 by 800 mask gives max(0.8, 0.75) = 0.8.
    maskScale = std::max(portWidth / mw, portHeight / mh);
    mask->xScale = mask->yScale = maskScale;

    Value dots = readDots(record);
    if (!dots.isTable()) return;
    // The dots' scale stops at 1.11 while the mask keeps its own.
    const double r = std::min(maskScale, 1.11);
    std::vector<Point> points;
    points.reserve(dots.size());
    for (size_t i = 1; i <= dots.size(); ++i) {
        Value p = dots.at(i);
        // A dot without two numeric coordinates is dropped and the others still count.
        if (!p.get("x").isNumber() || !p.get("y").isNumber()) continue;
        // Dots are measured from the mask's top-left corner and turned into offsets from its
        // centre. With a mask 1000 wide at scale 0.8, x = 250 becomes 200 - 400 = -200.
        points.push_back({r * p.get("x").asNumber() - mw * maskScale / 2,
                          r * p.get("y").asNumber() - mh * maskScale / 2});
    }
    app::dotManager::setLayer(maskLayer);
    app::dotManager::setDebugMode(false);
    app::dotManager::setDots(points);
    brush->settings.winTest = true;
}

void MainCanvas::buildTools() {
    const double hw = screenW() / 2, hh = screenH() / 2;
    std::weak_ptr<bool> alive = alive_;
    if (pots) {
        std::vector<std::shared_ptr<engine::Image>> row;
        double total = 0;
        for (const auto& c : colors) {
            auto pot = display::newImage(configLayer.get(), "Assets/canvas/painting_pot.png");
            // Skipped before both lists are filled, so row[i] and tools[i] stay the same pot; the
            // touch handler uses one index for both.
            if (!pot) continue;
            pot->xScale = pot->yScale = kPotScale;
            pot->setFillColor(c);
            total += pot->width() * kPotScale + (row.empty() ? 0 : 5);
            row.push_back(pot);
            Tool t;
            t.object = pot;
            t.color = c;
            t.pot = true;
            t.restScale = kPotScale;
            tools.push_back(t);
        }
        // The row ends left of the brush-size slider (the cursor's leftmost place)
        // and starts right of the back arrow.
        double left = hw - total / 2;
        if (slider) {
            const double cursorHalf = cursor ? cursor->width() * cursor->xScale / 2 : 20;
            // With the slider's origin at 400 on the screen, a cursor half-width of 20 and a row
            // of 200, the row starts at 160. A row too long for the gap starts at the back arrow's
            // margin instead.
            left = std::max(kBackArrowRight, slider->x + hw - cursorHalf - 20 - total);
        }
        for (size_t i = 0; i < row.size(); ++i) {
            auto& pot = row[i];
            const double w = pot->width() * kPotScale, h = pot->height() * kPotScale;
            pot->x = left + w / 2 - hw;
            pot->y = screenH() - 10 - h / 2 - hh;
            pot->name = "canvas.pot" + std::to_string(i + 1);
            left += w + 5;
            engine::onTouch(pot, [this, alive, i](const engine::TouchEvent& e) {
                if (alive.expired()) return false;
                // Touching the chosen pot again does nothing, so its sound and pulse are not
                // restarted.
                if (e.phase == engine::TouchPhase::Began && long(i) != chosen) {
                    touchPot(i);
                    choose(i);
                }
                // Unlike the pencils, a pot keeps the touch in every phase, so no stroke starts
                // under it.
                return true;
            });
        }
        // chosen is still -1 here: the first colour is already the fill, but the first touch on
        // any pot, its own included, gets the sound and pulse.
        return;
    }

    std::vector<std::shared_ptr<engine::Group>> pencils;
    double pencilH = 0;
    for (const auto& c : colors) {
        auto pencil = display::newGroup(configLayer.get());
        auto body = display::newImage(pencil.get(), "Assets/game/crayon.png");
        if (body) {
            body->xScale = body->yScale = kPencilScale;
            body->setFillColor(c);
            pencilH = std::max(pencilH, body->height() * kPencilScale);
        }
        if (auto tip = display::newImage(pencil.get(), "Assets/game/crayon_bois.png")) {
            tip->xScale = tip->yScale = kPencilScale;
            tip->x = kTipOffset;
        }
        pencils.push_back(pencil);
    }
    // Gives the column a spacing when no pencil body could be loaded.
    if (pencilH <= 0) pencilH = 25;
    const double column = double(pencils.size()) * pencilH + double(pencils.size() - 1) * 5;
    for (size_t i = 0; i < pencils.size(); ++i) {
        auto& p = pencils[i];
        Tool t;
        t.object = p;
        t.color = colors[i];
        // Centres the column vertically, 30 from the left edge. Ten pencils 25 high make a column
        // of 295, so the first lies at y = -135 and the next at -105.
        t.rest = {30 - hw, hh - column / 2 + pencilH / 2 + double(i) * (pencilH + 5) - hh};
        t.out = {t.rest.x + 50, t.rest.y};
        p->x = t.rest.x;
        p->y = t.rest.y;
        p->name = "canvas.pencil" + std::to_string(i + 1);
        tools.push_back(t);
    }
    if (auto rubber = display::newImage(configLayer.get(), "Assets/game/rubber.png")) {
        Tool t;
        t.object = rubber;
        // The eraser is chosen like a pencil and paints opaque white.
        t.color = {1, 1, 1, 1};
        t.eraser = true;
        // Wholly on the screen at rest too, its bottom 10 above the edge.
        t.rest = {kBackArrowRight + rubber->width() / 2 - hw,
                  screenH() - 10 - rubber->height() / 2 - hh};
        t.out = {t.rest.x, t.rest.y - 30};
        rubber->x = t.rest.x;
        rubber->y = t.rest.y;
        rubber->name = "canvas.eraser";
        tools.push_back(t);
    }
    for (size_t i = 0; i < tools.size(); ++i)
        engine::onTap(tools[i].object, [this, alive, i](const engine::TapEvent&) {
            if (alive.expired()) return false;
            if (long(i) != chosen) choose(i);
            return false;  // pencils answer taps only: the touch still reaches the canvas
        });
    // Placed straight at its out position, with no slide; build() has already set its colour as
    // the fill.
    if (!tools.empty()) {
        chosen = 0;
        tools[0].object->x = tools[0].out.x;
        tools[0].object->y = tools[0].out.y;
    }
}

void MainCanvas::choose(size_t index) {
    if (index >= tools.size()) return;
    const Color c = tools[index].color;
    app::paintManager::setFill(Color{c.r, c.g, c.b, 1});
    if (preview) preview->setFillColor({c.r, c.g, c.b, 1});
    activatePencilKey(index);
}

void MainCanvas::activatePencilKey(size_t index) {
    chosen = long(index);
    for (size_t i = 0; i < tools.size(); ++i) {
        const auto& t = tools[i];
        // Pots never get rest and out positions; sliding them would send them to the layer's
        // origin.
        if (t.pot || !t.object) continue;
        const Point to = i == index ? t.out : t.rest;
        // A quick second choice may find the last slide still running, and two tweens would pull
        // the same x and y.
        engine::runtime().tweens().cancel(t.object.get());
        engine::TweenParams p;
        p.props = {{"x", to.x}, {"y", to.y}};
        p.time = 250;
        engine::tweenTo(t.object, p);
    }
}

void MainCanvas::touchPot(size_t index) {
    auto& audio = corelib::audioManager();
    audio.preloadSound(kPotSound);
    Value opts(Table::make());
    // Captures nothing from the scene, since the sound may finish after the scene is gone.
    opts.set("onComplete", Value([](const engine::Args&) {
                 corelib::audioManager().unloadSound(kPotSound);
                 return Value();
             }));
    audio.play(kPotSound, opts);
    const auto& pot = tools[index].object;
    if (auto star = app::starUiEffect::create(pot->x, pot->y, 0.5, false))
        configLayer->insert(star);
    // Stops the previous pot's pulse, wherever it is in its cycle, and gives it the size of the
    // new pot. This must come before the new pot's own tween, while that one is still at its rest
    // scale.
    if (pulsing_ >= 0 && size_t(pulsing_) < tools.size()) {
        auto& before = tools[size_t(pulsing_)].object;
        engine::runtime().tweens().cancel(before.get());
        before->xScale = pot->xScale;
        before->yScale = pot->yScale;
    }
    pulsing_ = long(index);
    engine::TweenParams p;
    // Relative changes: from the rest scale 0.21 the pulse aims at 0.46.
    p.props = {engine::by("xScale", 0.25), engine::by("yScale", 0.25)};
    p.time = 1200;
    p.iterations = 0;  // endless
    p.easing = engine::easing::continuousLoop;
    engine::tweenTo(pot, p);
}

void MainCanvas::buildButtons() {
    const double hw = screenW() / 2, hh = screenH() / 2;
    std::weak_ptr<bool> alive = alive_;
    if (notFalse(record.get("snapshot"))) {
        auto cam = display::newImageRect(configLayer.get(), "Assets/common/icon_camera.png",
                                         engine::BaseDir::Resources, 128, 128);
        if (cam) {
            cam->xScale = cam->yScale = 0.9;
            cam->anchorX = 0.5;
            // Anchored by its top edge, so y places that edge 5 below the top of the screen; x is
            // the middle of the tool strip.
            cam->anchorY = 0;
            cam->x = screenW() * toolsSize / 2 - hw;
            cam->y = 5 - hh;
            cam->name = "snapshotBtn";
            engine::onTap(cam, [this, alive](const engine::TapEvent&) {
                if (!alive.expired()) goSave();
                return true;
            });
            snapshotBtn = cam;
            app::refManager::store("snapshotBtn", cam, kRefScene);
        }
    }
    Value over(Table::make());
    over.set("align", "bottom|left");
    backBtn = corelib::commonUI::backButton(
        [this, alive] {
            if (!alive.expired()) app::activityEnd::openEndScene(record, "back");
        },
        false, over);
    if (backBtn) {
        configLayer->insert(backBtn);
        // The button arrives in screen coordinates; the shift keeps it in the same place inside
        // the centred layer.
        backBtn->x -= hw;
        backBtn->y -= hh;
        if (backBtn->name.empty()) backBtn->name = "backBtn";
        app::refManager::store("backBtn", backBtn, kRefScene);
    }
    app::refManager::store("configLayer", configLayer, kRefScene);
    app::refManager::store("groupingLayer", groupingLayer, kRefScene);
    // Set last, once both buttons have been made; snapshotBtn is null when the record turns the
    // camera off.
    brush->settings.winRemovedButtons = {snapshotBtn, backBtn};
}

// ---------------------------------------------------------------- actions

Point MainCanvas::convertXY(double x, double y) const {
    // A finger over the tool strip is held at its right border, then measured from the port's
    // centre. On a 1000-wide screen with toolsSize 0.2 and portX 600, x = 150 becomes 200 and
    // gives -400.
    x = std::clamp(x, screenW() * toolsSize, screenW());
    y = std::clamp(y, 0.0, screenH());
    return {x - portX, y - portY};
}

void MainCanvas::goSave() {
    // The games' snapshot: the picture is the drawing area, and the alert says
    // whether it was written.
    std::weak_ptr<bool> alive = alive_;
    app::snapshot::Host host;
    host.view = view.get();
    // The snapshot's delays go into timers_, so removeAll() can cancel a capture still pending
    // when the screen is left.
    host.after = [this, alive](double ms, std::function<void()> fn) {
        timers_.push_back(engine::performWithDelay(ms, [alive, fn] {
            if (!alive.expired()) fn();
        }));
    };
    const engine::Bounds area{portX - portWidth / 2, portY - portHeight / 2, portX + portWidth / 2,
                              portY + portHeight / 2};
    app::snapshot::goSave(host, {.hide = {},
                                 .clear = {},
                                 .save =
                                     [this, area] {
                                         // A failed capture is passed on as false and not counted
                                         // in snapshots.
                                         if (!engine::photos::saveScreenRegion(area)) return false;
                                         ++snapshots;
                                         return true;
                                     },
                                 .area = area});
}

// ---------------------------------------------------------------- lifecycle

void MainCanvas::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    if (pots) {
        // A non-empty music_ also tells hide() that there is music to stop; with pencils it stays
        // empty.
        music_ = kMusic;
        auto& audio = corelib::audioManager();
        audio.preloadSound(music_);
        Value opts(Table::make());
        // -1 repeats the music without end, until hide() fades it out.
        opts.set("loops", -1);
        audio.play(music_, opts);
    }
    corelib::commonUI::tutorial("color");
}

// Called when hiding and again on destroy. The second run finds the timers, brush and slider
// already released, and the remaining steps can be repeated.
void MainCanvas::removeAll() {
    for (auto& t : timers_)
        if (t) t->cancel();
    timers_.clear();
    // A chosen pot pulses endlessly, so its tween would not end by itself.
    for (auto& t : tools)
        if (t.object) engine::runtime().tweens().cancel(t.object.get());
    brush.reset();
    if (slider) slider->removeSelf();
    slider.reset();
    app::refManager::cleanAll(kRefScene);
}

void MainCanvas::hide(const engine::SceneEvent& e) {
    // Clears up while the scene is on its way out; the scene itself is removed only once it is off
    // the screen, in the did phase.
    if (e.isWill()) {
        if (!music_.empty()) corelib::audioManager().fadeoutAndKill(music_);
        music_.clear();
        removeAll();
        return;
    }
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void MainCanvas::destroy(const engine::SceneEvent&) {
    *alive_ = false;
    removeAll();
}

}  // namespace scenes::canvas

// The name must equal kName, which hide() uses to remove the scene.
KIDSAPP_SCENE("scenes.canvas.maincanvas", scenes::canvas::MainCanvas);
