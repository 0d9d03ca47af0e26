/*
 * Lets a player trace letters along their curves, in one of two modes: a word written letter by
 * letter, or a curve editor with buttons. In the word mode the starter leads to play, which opens
 * the tracing area to touches. Each accepted touch goes to trace, which moves progress along the
 * curves while it draws the line and drops stars. When no dot is left, letterDone celebrates and,
 * after a delay, sets up the next letter and calls play again, or ends the game. The progress, the
 * lines and the last traced point belong to one letter and must be reset before another is traced.
 */
#include "scenes/games/letterreader.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/gameTools.h"
#include "app/game/letterCurves.h"
#include "app/game/starUiEffect.h"
#include "corelib/ui/commonUi.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace letterCurves = app::letterCurves;

namespace {

const engine::Logger llog("LETTERREADER");

// The editor is offered every key first; play, next, previous and cleanup have their own handling
// in editorAction.
const std::vector<std::string> kEditorKeys = {"AddPoint",      "RemovePoint", "AddCurve",
                                              "PreviousCurve", "NextCurve",   "play",
                                              "next",          "previous",    "cleanup"};

// Decides what counts as a letter: a character without a picture is a gap, left blank in the strip
// and passed over by nextLetterFrom. The path can be empty, so that is tested before the file is
// looked up.
bool hasPicture(const std::string& letter) {
    const std::string path = letterCurves::picturePath(letter);
    return !path.empty() && engine::files::exists(path, BaseDir::Resources);
}

double distance(double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); }

}  // namespace

// ---------------------------------------------------------------- creation

void LetterReader::onCreate() {
    gameMode = contentData.get("licence").truthy();
    Value table = letterCurves::readResources(llog);

    const double W = display::contentWidth(), H = display::contentHeight();
    useBoardLayout(800, 800);
    if (!contentData.get("settings").isTable()) contentData.set("settings", Value(Table::make()));
    auto& f = buildFrame();
    auto* layer = f.activityLayer.get();
    editor = std::make_unique<app::CurveEditor>(layer, llog, table);
    arrow = std::make_unique<app::TraceArrow>(layer, llog);

    // The editor opens on this letter. A word without any letter to trace also falls back on it,
    // but just for the size of the tracing area.
    std::string first = "a";
    if (gameMode) {
        chooseWord();
        drawStrip();
        // Letter ids count from 1, and 0 means that there is nothing to trace.
        currentLetterId = nextLetterFrom(0);
        if (currentLetterId) first = letters[currentLetterId - 1];
    } else {
        auto group = display::newGroup(layer);
        group->name = "letterEditorButtons";
        app::CurveEditor::buttons(group.get(), kEditorKeys,
                                  [this](const std::string& key) { editorAction(key); });
        elements.push_back(group);
    }

    // The tracing area: the first letter's picture's size, below every picture.
    double aw = 400, ah = 400;
    if (hasPicture(first))
        if (auto probe = display::newImage(nullptr, letterCurves::picturePath(first))) {
            // The probe has no parent and serves to read the picture's size; without it the area
            // is 400 by 400.
            aw = probe->width();
            ah = probe->height();
            probe->removeSelf();
        }
    area = display::newRect(layer, W / 2, H / 2, aw, ah);
    area->name = "tracingArea";
    area->setFillColor({1, 1, 1, 1});
    area->alpha = 0.01;
    // Objects collected in elements are removed together in onHide.
    elements.push_back(area);

    // The curves are not built yet; onShow does that, with a different argument for each mode.
    if (!gameMode || currentLetterId) setupLetter(first, false);
}

void LetterReader::chooseWord() {
    Value list(Table::make());
    for (auto& item : entryItems()) list.push(item);
    if (list.size() == 0) {
        llog("no items: no word to trace");
        // With noWord set the strip is not drawn and play ends no game. letters stays empty, so
        // the search for a first letter gives 0.
        noWord = true;
        return;
    }
    auto asset = app::gameTools::getGameAsset(list, kMaxWord);
    if (!asset) {
        noWord = true;
        return;
    }
    Word = asset->word;
    contentData.set("currentItem", asset->item);
    letters = app::gameTools::splitWord(Word);
    // The case chosen here also picks the pictures, as the letter's text is what picturePath gets.
    // A word split into c, A, T becomes C, a, t.
    for (size_t i = 0; i < letters.size(); ++i)
        letters[i] =
            i == 0 ? app::gameTools::upper(letters[i]) : app::gameTools::lowerAZ(letters[i]);
}

void LetterReader::drawStrip() {
    if (noWord) return;
    strip = display::newGroup(frame->activityLayer.get());
    strip->name = "wordStrip";
    double pw = 400, ph = 400;
    for (size_t i = 0; i < letters.size(); ++i) {
        std::shared_ptr<engine::Image> pic;
        if (hasPicture(letters[i])) {
            // Created before the picture so that it lies behind it, with a size of 1 by 1 until
            // the picture's is known. It goes again if the picture fails to load.
            auto back = display::newRoundedRect(strip.get(), 0, 0, 1, 1, 25);
            pic = display::newImage(strip.get(), letterCurves::picturePath(letters[i]));
            if (pic) {
                pw = pic->width();
                ph = pic->height();
                back->setWidth(0.125 * pw);
                back->setHeight(0.25 * ph);
                back->setFillColor({1, 1, 1, 1});
                // For a picture 400 wide the white cards are 50 wide and 60 apart. The place
                // follows from the index, so a gap leaves its room empty.
                back->x = pic->x = double(i) * 0.15 * pw;
                pic->xScale = pic->yScale = 0.25;
                pic->alpha = 0.2;
                pic->name = "letter" + std::to_string(i + 1);
                corelib::commonUI::preloadVoiceLetter(letters[i]);
            } else {
                back->removeSelf();
            }
        }
        // A gap adds a null entry, which keeps this list in step with letters; letterDone finds
        // the picture by the letter's id.
        stripLetters.push_back(pic);
    }
    // The item's picture over the series card, in front of the letters.
    Value item = contentData.get("currentItem");
    const std::string img = item.get("img").asString();
    std::shared_ptr<engine::Image> picture;
    if (auto base = itemFileBase(item, img)) picture = display::newImage(nullptr, img, *base);
    if (!picture) {
        llog("no picture \"" + img + "\" for the word");
    } else {
        // For a picture 400 wide x is -320. At scale 0.8 it covers 320 units, so its right edge is
        // at -160, left of the first letter at 0.
        const double x = -0.8 * picture->width();
        if (auto c = newSeriesPicture(strip.get(), "card_front.png", 1.1 * 0.8 * picture->width(),
                                      1.1 * 0.8 * picture->height()))
            c->x = x;
        strip->insert(picture);
        picture->xScale = picture->yScale = 0.8;
        picture->x = x;
    }
    // Anchors the strip by the bounds of its children, so its bottom edge rests on the bottom of
    // the screen and its middle on the centre, however many letters it has.
    strip->anchorChildren = true;
    strip->anchorX = 0.5;
    strip->anchorY = 1;
    strip->x = display::contentWidth() / 2.0;
    strip->y = display::contentHeight();
    elements.push_back(strip);
}

size_t LetterReader::nextLetterFrom(size_t id) const {
    // An id counted from 1 is also the index of the entry after it, so the search starts behind
    // the current letter. With C, a gap and t, id 1 skips index 1 and returns 3.
    for (size_t i = id; i < letters.size(); ++i)
        if (hasPicture(letters[i])) return i + 1;
    return 0;
}

void LetterReader::setupLetter(const std::string& letter, bool buildNow) {
    editor->showLetter(letter, buildNow, false);
}

// ---------------------------------------------------------------- show, hide

void LetterReader::onShow() {
    // The stars' world; it keeps its zero gravity after the scene (the physics
    // games set the gravity they need).
    if (!engine::physics::isStarted()) engine::physics::start();
    engine::physics::setGravity(0, 0);
    hasWon = false;
    frame->showRoundedRect(false);
    if (gameMode) {
        editor->editing = false;
        if (currentLetterId) editor->buildCurves(false);
        removeTraceLines();
        // The curves guide the tracing unseen, so they are hidden as soon as they are built.
        for (auto& c : editor->curves) c->show(false);
        frame->startStarter([this] { play(); });
    } else {
        editor->buildCurves(true);
    }
}

void LetterReader::onHide() {
    if (editor) editor->clearCurves();
    if (arrow) arrow->remove();
    removeTraceLines();
    for (auto& e : elements)
        if (e) e->removeSelf();
    elements.clear();
    if (editor && editor->picture) editor->picture->removeSelf();
    // The listener lives in the runtime's input, not in the scene, so it has to be taken off here.
    // Zero marks it as absent, which is what play tests before adding one.
    if (areaListener_) engine::runtime().input().removeListener(areaListener_);
    areaListener_ = 0;
}

void LetterReader::onDestroy() {
    if (frame) frame->cleanUp();
    arrow.reset();
    editor.reset();
}

// ---------------------------------------------------------------- the editor

void LetterReader::editorAction(const std::string& key) {
    if (!editor) return;
    // True means the editor has dealt with the key, and nothing of the trace is touched.
    if (editor->editAction(key)) return;
    if (key == "play")
        play();
    else if (key == "next" || key == "previous" || key == "cleanup") {
        // The trace belongs to the letter shown so far, so lines, progress and last point go
        // before the editor changes it.
        removeTraceLines();
        progress = 0;
        lastPlay.reset();
        if (key == "cleanup") {
            editor->cleanup();
        } else if (key == "next") {
            editor->next(false);
        } else {
            editor->previous(false);
        }
        // Before the first play no arrow has been placed, so there is none to move.
        if (tracing) positionMarker();
    }
}

// ---------------------------------------------------------------- tracing

void LetterReader::play() {
    if (gameMode && !currentLetterId) {
        // A word whose every character is a gap is written as soon as it starts.
        if (!noWord && !hasWon) {
            hasWon = true;
            frame->endGame("win");
        }
        return;
    }
    corelib::commonUI::voiceLetter(currentChar());
    tracing = true;
    frame->canPlay = true;
    engine::physics::setGravity(0, 0);
    removeTraceLines();
    // Tracing starts from the beginning of the letter, whether play comes from the starter, the
    // editor's button or the previous letter.
    progress = 0;
    editor->editing = false;
    for (auto& c : editor->curves) {
        c->show(false);
        c->showDebug(false);
        c->editable = false;
    }
    positionMarker();
    // Added once and kept for the letters that follow; between letters canPlay holds the touches
    // back.
    if (!areaListener_)
        areaListener_ =
            engine::onTouch(area, [this](const engine::TouchEvent& e) { return onAreaTouch(e); });
    // A letter without length has nothing to trace: it counts as traced.
    if (!letterCurves::currentDot(editor->curves, progress)) letterDone();
}

bool LetterReader::onAreaTouch(const engine::TouchEvent& e) {
    if (!frame || !frame->canPlay) return true;
    using engine::TouchPhase;
    if (e.phase == TouchPhase::Began)
        touchActive = true;
    else if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled)
        touchActive = false;
    // Moves count after a touch has begun. letterDone clears the flag, so a finger left on the
    // screen must be lifted and set down again before it traces the next letter.
    if (!touchActive) return true;
    trace(e.x, e.y);
    return true;
}

void LetterReader::trace(double fx, double fy) {
    auto t = letterCurves::currentDot(editor->curves, progress);
    if (t) lastXY = {t->x, t->y};
    // The dot runs ahead while the finger is closer than kLead, so one event can advance it by
    // many steps. A finger too far away changes nothing, which keeps the letter from being traced
    // out of order.
    while (t && distance(fx, fy, t->x, t->y) < kLead) {
        auto& line = playCurves[t->stroke];
        if (!line) {
            // The first dot of a stroke creates its line. If the last traced point is near, the
            // line starts there and the two strokes join without a gap; otherwise it starts with a
            // stub one unit long, as a line needs two points.
            if (lastPlay && distance(lastPlay->x, lastPlay->y, t->x, t->y) < kLead)
                line = display::newLine(frame->activityLayer.get(), {*lastPlay, {t->x, t->y}});
            else
                line = display::newLine(frame->activityLayer.get(),
                                        {{t->x, t->y}, {t->x + 1, t->y + 1}});
            line->strokeWidth = kTraceWidth;
            line->setStrokeColor(kTraceColour);
            // Tests the same dot again, now with its line in place, so the dot is appended below
            // and progress has not skipped it.
            continue;
        }
        // The line's points are relative to its own position, hence the subtraction.
        line->append(t->x - line->x, t->y - line->y);
        lastPlay = engine::Point{t->x, t->y};
        emitStar(*lastPlay);
        progress += kStep;
        positionMarker();
        t = letterCurves::currentDot(editor->curves, progress);
        if (t) lastXY = {t->x, t->y};
    }
    // No dot left means the end of the letter. Later touches may come here again, and letterDone
    // turns them away by canPlay.
    if (!t) letterDone();
}

void LetterReader::positionMarker() {
    arrow->place(editor->curves, progress,
                 [](double dx, double dy) { return std::hypot(dx, dy) < kTurn; });
}

void LetterReader::emitStar(engine::Point at) {
    // A star every few units along the traced path marks it.
    if (lastStar && distance(lastStar->x, lastStar->y, at.x, at.y) < kStarSpacing) return;
    lastStar = at;
    // The group is made with the first star and made anew after removeTraceLines has taken it
    // away.
    if (!stars || !stars->parent()) {
        stars = display::newGroup(frame->activityLayer.get());
        stars->name = "traceStars";
    }
    auto star = display::newImage(stars.get(), kStarPicture);
    if (!star) return;
    star->x = at.x;
    star->y = at.y;
    star->rotation = double(engine::runtime().random(-30, 30));
    star->xScale = star->yScale = 0.05;
    // outBack overshoots the final size a little before settling, so the star pops up.
    tween(star, engine::tweenOver({{"xScale", kStarScale}, {"yScale", kStarScale}}, 250,
                                  engine::easing::outBack));
}

void LetterReader::celebrateLetter() {
    // The path's stars drift off to the left and fade, and a star burst plays
    // over the letter.
    if (stars) {
        auto& tw = engine::runtime().tweens();
        for (size_t k = 0; k < stars->numChildren(); ++k) {
            auto star = stars->child(k);
            // A star may still be growing, so that tween is stopped before the one that carries it
            // off starts.
            tw.cancel(star.get());
            tween(star, engine::tweenOver({engine::by("x", -250), {"alpha", 0}}, 500,
                                          engine::easing::inQuad));
        }
    }
    const double W = display::contentWidth(), H = display::contentHeight();
    if (auto burst = app::starUiEffect::create(W / 2, H / 2, 1, false)) {
        frame->activityLayer->insert(burst);
        burst->name = "letterStarBurst";
    }
}

void LetterReader::removeTraceLines() {
    for (auto& [stroke, line] : playCurves)
        if (line) line->removeSelf();
    playCurves.clear();
    // Taking the group away removes its stars too, those still fading included.
    if (stars) stars->removeSelf();
    stars.reset();
    // Forgets the last star, so the next trace begins with one even if it starts close by.
    lastStar.reset();
}

void LetterReader::letterDone() {
    // The editor's trace stops at the letter's end: there is no word to write.
    if (!gameMode || !frame->canPlay) return;
    // Closes the area to touches and makes further calls return at the test above, so a letter is
    // celebrated once.
    frame->canPlay = false;
    celebrateLetter();
    if (currentLetterId >= 1 && currentLetterId <= stripLetters.size())
        if (auto pic = stripLetters[currentLetterId - 1]) {
            // The letter in the strip turns from faint to full and doubles in size over one
            // second, then shrinks back to 0.25 during the next.
            tween(pic, engine::tweenOver({{"alpha", 1}, {"xScale", 0.5}, {"yScale", 0.5}}, 1000));
            after(1000, [this, pic] {
                tween(pic, engine::tweenOver({{"xScale", 0.25}, {"yScale", 0.25}}, 1000));
            });
        }
    const size_t next = nextLetterFrom(currentLetterId);
    if (!next) {
        after(kBounceMs, [this] {
            // Checked again because the delay leaves time for the game to be won meanwhile, and
            // endGame must not be called twice.
            if (hasWon) return;
            hasWon = true;
            frame->endGame("win");
        });
        return;
    }
    touchActive = false;
    // Without this reset the next letter's first stroke could be joined to the end of this one if
    // the two points were close.
    lastPlay.reset();
    // The wait leaves the stars on screen for a while before they are removed. The next letter's
    // curves are built at once here, because play uses them straight away.
    after(kBounceMs, [this, next] {
        removeTraceLines();
        progress = 0;
        currentLetterId = next;
        setupLetter(letters[next - 1], true);
        play();
    });
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.letterreader", scenes::LetterReader);
