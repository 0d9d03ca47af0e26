/*
 * Sizes the play area, cuts a picture into vertical strips, and runs the dragging and the closing
 * count. onCreate has the game fill in the picture, n, slices and labels through prepare() before
 * anything is built; resetGame then deals the strips into slots. A strip's currentPos and its
 * place in pieceArray must agree, so moveStrip changes them together. The end of a drag checks the
 * order, and once it is right playNext walks the slots by callbacks up to won(). OrderPuzzle
 * supplies a bank picture and the spoken numbers.
 */
#include "scenes/games/orderpuzzle.h"

#include <cmath>

#include "app/constants.h"
#include "app/core/imageManager.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/texture.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;
namespace display = engine::display;

namespace {

long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

// Components that are missing or not numbers count as 0, so without a usable "textcolor" the
// labels are opaque black.
engine::Color textColour() {
    Value c = app::gameConf().get("textcolor");
    auto comp = [&](size_t i) {
        Value v = c.isTable() ? c.at(i) : Value();
        return v.isNumber() ? v.asNumber() : 0.0;
    };
    return {comp(1), comp(2), comp(3), 1};
}

}  // namespace

// ---------------------------------------------------------------- creation

void StripPuzzle::onCreate() {
    tutorial = "puzzle";
    if (!contentData.get("settings").isTable()) contentData.set("settings", engine::Table::make());
    const double SW = display::contentWidth(), SH = display::contentHeight();
    // Margins of 250 left, 10 right, 200 above and 10 below, the figures the frame gets further
    // down. On a 1024 by 768 screen A is 764, B is 558 and the centre is (632, 479).
    A = SW - 260;
    B = SH - 210;
    cx = left + A / 2;
    cy = 200 + B / 2;

    // Comes before the options because "cols" takes slices from it. When it fails the frame is
    // still built, but no strips are dealt.
    const bool ok = prepare();

    const double r0 = std::min((SH - 210) / 600, (SW - 260) / 800);
    contentData.set("character", false);
    contentData.set("timer", false);
    contentData.set("showscore", false);
    contentData.set("leftWidth", left);
    contentData.set("rightWidth", 10);
    contentData.set("topHeight", 200);
    contentData.set("groundHeight", 10);
    contentData.set("cols", slices);
    contentData.set("lines", 1);
    contentData.set("rect_width", 800 * r0);
    contentData.set("rect_height", 600 * r0);
    contentData.set("corner_radius", 0);
    if (ok) writePictureOptions();
    buildFrame();
    if (ok) resetGame();
}

// Needs the frame, because addPieces puts the strips into its activityLayer. Without a picture
// there are no strips and the starter is not run.
void StripPuzzle::resetGame() {
    stopAll();
    solved = false;
    won_ = false;
    addPieces();
    if (strips.empty()) return;
    after(200, [this] {
        if (frame) frame->startStarter();
    });
}

void StripPuzzle::onHide() { stopped_ = true; }

void StripPuzzle::onDestroy() {
    stopped_ = true;
    strips.clear();
    pieceArray.clear();
    puzzleImage.reset();
}

// ---------------------------------------------------------------- strips

void StripPuzzle::addPieces() {
    for (auto& s : strips)
        if (s->group) s->group->removeSelf();
    strips.clear();
    pieceArray.clear();
    if (puzzleImage) puzzleImage->removeSelf();
    puzzleImage.reset();

    auto tex = engine::textures::load(picture, pictureBase);
    if (!tex || n < 1 || slices < 1) {
        log()("no picture \"" + picture + "\" to cut; no strips");
        return;
    }
    const double w = tex->width(), h = tex->height();
    // The smaller ratio makes the whole picture fit. An 800 by 600 picture in a 764 by 558 area
    // gives r 0.93, W 744 and H 558; six slices are then 124 wide, with slot 1 centred at 250 + 62
    // = 312.
    r = std::min(B / h, A / w);
    W = r * w;
    H = r * h;
    c = W / slices;

    puzzleImage = display::newImage(frame->activityLayer.get(), picture, pictureBase);
    if (puzzleImage) {
        puzzleImage->x = cx;
        puzzleImage->y = cy - 100;
        puzzleImage->xScale = puzzleImage->yScale = r;
        puzzleImage->isVisible = false;
    }

    for (int k = 1; k <= n; ++k) {
        preloadVoice(k);
        buildStrip(k);
    }

    // Each slot in turn takes a strip drawn among those left.
    std::vector<std::shared_ptr<Strip>> left = strips;
    pieceArray.assign(size_t(n), nullptr);
    for (int slot = 1; slot <= n; ++slot) {
        size_t pick = size_t(rnd(1, (long long)left.size()) - 1);
        // One strip alone can only stand in slot 1: the draw is not repeated then.
        if (slot == 1 && keepFirstOut() && left.size() > 1)
            while (left[pick]->target == 1) pick = size_t(rnd(1, (long long)left.size()) - 1);
        auto s = left[pick];
        left.erase(left.begin() + long(pick));
        s->currentPos = slot;
        s->group->x = i2x(slot);
        pieceArray[size_t(slot - 1)] = s;
    }
}

void StripPuzzle::buildStrip(int k) {
    auto s = std::make_shared<Strip>();
    s->target = k;
    s->currentPos = k;
    s->label = size_t(k - 1) < labels.size() ? labels[size_t(k - 1)] : "";
    s->group = display::newGroup(frame->activityLayer.get());
    s->group->name = "strip" + std::to_string(k);
    s->group->x = i2x(k);
    s->group->y = cy - 100;

    // The k-th slice: the picture stretched `slices` times across the strip and
    // shifted to it; drawn once into a picture of its own.
    auto slice = display::newRect(s->group.get(), 0, 0, c, H);
    engine::Paint fill = engine::Paint::image(picture, pictureBase);
    fill.scaleX = slices;
    // With six slices, k = 1 gives -0.417, so the rectangle's middle shows 0.083 of the picture's
    // width, the middle of the first sixth.
    fill.x = (k - 0.5) / slices - 0.5;  // the slice's centre shows 0.5 + offset of the picture
    slice->fill = fill;
    engine::Bounds covered;
    if (auto tex = display::renderToTexture(*slice, &covered)) {
        slice->removeSelf();
        // The covered corners are converted to the group's own coordinates before the image takes
        // their size and middle. If rendering fails, the filled rectangle itself stays as img.
        const engine::Point a = s->group->contentToLocal(covered.xMin, covered.yMin);
        const engine::Point b = s->group->contentToLocal(covered.xMax, covered.yMax);
        auto img = display::newImageFromTexture(s->group.get(), tex, b.x - a.x, b.y - a.y);
        img->x = (a.x + b.x) / 2;
        img->y = (a.y + b.y) / 2;
        s->img = img;
    } else {
        s->img = slice;
    }
    s->border = display::newRect(s->group.get(), 0, 0, c, H);
    s->border->fill = engine::Paint{};
    s->border->stroke = engine::Paint::gradient({1, 1, 1, 1}, {1, 1, 1, 0.2}, "down");
    s->border->strokeWidth = 3;

    s->tab = display::newRect(s->group.get(), 0, H / 2 + 50, c, 100);
    s->tab->setFillColor({1, 1, 1, 1});
    engine::TextOptions o;
    o.text = s->label;
    o.font = app::globals().fawnFont;
    o.fontSize = 70;
    s->nb_txt = display::newText(s->group.get(), o, 0, H / 2 + 50);
    s->nb_txt->setFillColor(textColour());

    // The strip holds its drag, so callbacks holding the strip by shared pointer would keep both
    // alive. Once the strips are cleared, lock() can return null.
    std::weak_ptr<Strip> weak = s;
    s->drag =
        drag(s->group,
             {.began =
                  [weak](const engine::TouchEvent&) {
                      auto st = weak.lock();
                      if (!st) return;
                      st->group->parent()->toFront(st->group.get());
                      st->isFocus = true;
                      st->markX = st->group->x;
                  },
              .moved =
                  [this, weak](const engine::TouchEvent& e) {
                      if (auto st = weak.lock()) moveStrip(st, st->markX + e.x - e.xStart);
                  },
              .ended =
                  [this, weak](const engine::TouchEvent& e) {
                      auto st = weak.lock();
                      if (!st) return;
                      moveStrip(st, st->markX + e.x - e.xStart);
                      st->isFocus = false;
                      glideTo(*st);
                      // The order is checked only on release, so a strip passing through the right
                      // slot does not end the game. Clearing canPlay makes accept refuse new drags
                      // during the closing count.
                      if (!solved && isSolved()) {
                          solved = true;
                          if (frame) frame->canPlay = false;
                          onSolved();
                          puzzleFinished();
                      }
                  },
              .accept = [this](const engine::TouchEvent&) { return frame && frame->canPlay; }});
    strips.push_back(s);
}

// Swaps as soon as the dragged strip's centre enters another slot, without waiting for the
// release. With slots 124 wide from 250, slot 3 starts at 498: a strip jumping from slot 1 to x =
// 500 trades with slot 3 and leaves slot 2 alone.
void StripPuzzle::moveStrip(const std::shared_ptr<Strip>& s, double x) {
    x = limitX(x);
    s->group->x = x;
    const int to = x2i(x);
    if (to == s->currentPos || to < 1 || to > n) return;
    // The strip standing there takes the dragged strip's former slot.
    auto other = pieceArray[size_t(to - 1)];
    // Has to come before s->currentPos is overwritten, or the former slot is lost. Afterwards
    // pieceArray[p - 1] again holds the strip whose currentPos is p. The dragged strip itself
    // stays under the finger until release.
    other->currentPos = s->currentPos;
    pieceArray[size_t(s->currentPos - 1)] = other;
    glideTo(*other);
    s->currentPos = to;
    pieceArray[size_t(to - 1)] = s;
}

void StripPuzzle::glideTo(Strip& s) {
    // An earlier glide would go on pulling x toward the old slot.
    if (s.glide) s.glide->cancel();
    s.glide = tween(s.group, {.props = {{"x", i2x(s.currentPos)}}, .time = 500});
}

bool StripPuzzle::isSolved() const {
    // An empty board would otherwise pass the loop and count as solved.
    if (pieceArray.empty()) return false;
    for (size_t k = 0; k < pieceArray.size(); ++k)
        if (!pieceArray[k] || pieceArray[k]->target != int(k + 1)) return false;
    return true;
}

// ---------------------------------------------------------------- the finishing sequence

void StripPuzzle::puzzleFinished() { playNext(1); }

// Handles one slot and leaves k + 1 to the voice's callback, so the voice sets the pace, not the
// pulse. The chain ends quietly once the scene is hidden or stopped.
void StripPuzzle::playNext(int k) {
    if (stopped_ || !isShown()) return;
    if (k > n) {
        sayEnd(guard([this] {
            // Tested again because the end voice may finish after the scene has gone; won_ lets
            // won() run once per round.
            if (stopped_ || !isShown() || won_ || !puzzleImage) return;
            won_ = true;
            won();
        }));
        return;
    }
    auto s = pieceArray[size_t(k - 1)];
    tween(s->nb_txt, {.props = {engine::by("xScale", 2), engine::by("yScale", 2)},
                      .time = 1000,
                      .easing = engine::easing::continuousLoop});
    // The voice starts halfway through the 1000 ms pulse, and the label turns green at the pulse's
    // end.
    after(500, [this, k] { sayStrip(k, guard([this, k] { playNext(k + 1); })); });
    std::weak_ptr<Strip> weak = s;
    after(1000, [this, weak] {
        if (auto st = weak.lock()) hidePiece(*st);
    });
}

// Only the tab and the outline go; the slice and its number stay, so neighbouring slices join
// without lines between them.
void StripPuzzle::hidePiece(Strip& s) {
    s.nb_txt->setFillColor(engine::rgb255(50, 255, 114));
    s.tab->alpha = 0;
    s.border->isVisible = false;
}

// ---------------------------------------------------------------- the picture strip puzzle

namespace {
const engine::Logger olog("ORDERPUZZLE");
}

const engine::Logger& OrderPuzzle::log() const { return olog; }

// "columns" in the settings wins over the entry's "cols". Six strips are used when neither is
// given or when count() yields no value.
bool OrderPuzzle::prepare() {
    Value settings = contentData.get("settings");
    const char* key = settings.get("columns").isNil() ? "cols" : "columns";
    Value cols = key == std::string("cols") ? contentData.get("cols") : settings.get("columns");
    n = 6;
    if (!cols.isNil()) n = app::contentNumbers::count(cols, 1, 64, {entryName(), key}).value_or(6);
    slices = n;
    for (int k = 1; k <= n; ++k) labels.push_back(std::to_string(k));

    const Value license = params.get("license");
    const std::string licence =
        license.isString() ? license.asString() : contentData.get("licence").asString();
    // Throws for a series without an image bank (the scene is then not built).
    pictureRecord = app::imageManager().getRandomDownloadedImageData(licence, "png43");
    if (!pictureRecord.isTable()) {
        olog("no picture of " + licence + "'s bank on the device");
        return false;
    }
    picture = pictureRecord.get("path").asString() + "/" + pictureRecord.get("filename").asString();
    pictureBase = app::baseDirOf(pictureRecord.get("dir")).value_or(BaseDir::Resources);
    return true;
}

void OrderPuzzle::writePictureOptions() {
    contentData.set("texture", picture);
    contentData.set("textureDir", pictureRecord.get("dir"));
    contentData.set("textureWidth", pictureRecord.get("width"));
    contentData.set("textureHeight", pictureRecord.get("height"));
}

void OrderPuzzle::preloadVoice(int k) { corelib::commonUI::preloadVoiceItem(std::to_string(k)); }

void OrderPuzzle::sayStrip(int k, std::function<void()> done) {
    corelib::commonUI::voiceItem(std::to_string(k), std::move(done));
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.orderpuzzle", scenes::OrderPuzzle);
