// Players of the letter and word games: the word searches, writing the word
// letter by letter, reading (words onto pictures), spelling, dot to dot, and
// the two letter editors, which have no end.
#include "app/game/dotManager.h"
#include "app/game/letterCurves.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "scenes/games/ecriture.h"
#include "scenes/games/grid.h"
#include "scenes/games/lettergrattage.h"
#include "scenes/games/letterreader.h"
#include "scenes/games/read.h"
#include "scenes/games/spell.h"
#include "scenes/games/write.h"
#include "walker/players/moves.h"

namespace {

using namespace walker::moves;
using engine::Point;

// Presses on each hidden word's first letter and drags across to its last.
void playWordSearch(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::Grid>();
    if (!g) return;
    int found = 0;
    for (const auto& w : std::vector(g->words)) {
        if (ended(p)) break;
        if (!w.placed || w.cells.empty()) continue;
        std::vector<Point> pts;
        for (auto& c : w.cells) pts.push_back(g->centreOf(c));
        p.app.drag(pts);
        p.app.advance(1200);
        ++found;
    }
    p.note("word search: " + std::to_string(found) + " words swiped");
}
WALKER_PLAYER("scenes.games.grid", playWordSearch);
WALKER_PLAYER("scenes.games.ecriture", playWordSearch);

// Scratches each letter's lines along the guide, one touch a line, in the
// order the arrows show.
void playLetterScratch(walker::Play& p) {
    namespace dots = app::dotManager;
    auto* g = scene<scenes::LetterGrattage>();
    if (!g) return;
    int lines = 0;
    for (int guard = 0; guard < 200 && !ended(p) && !g->hasWon; ++guard) {
        if (!advanceUntil(
                p, [&] { return (g->playing && !g->transitioninProgress) || g->hasWon; }, 60000,
                200))
            break;
        if (g->hasWon) break;
        std::vector<Point> pts;
        for (auto* d : dots::getCurrentDotSequence(true))
            pts.push_back(g->guideContainer->localToContent(d->x, d->y));
        if (pts.empty()) {
            p.app.advance(200);
            continue;
        }
        p.app.drag(pts);
        ++lines;
    }
    p.note("letter scratch: " + std::to_string(lines) + " lines scratched");
}
WALKER_PLAYER("scenes.games.lettergrattage", playLetterScratch);

// Traces each letter of the word with one finger, keeping it on the arrow's
// point as the arrow runs ahead along the strokes.
void playLetterTrace(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::LetterReader>();
    if (!g || !g->gameMode) {
        back(p);
        return;
    }
    auto& in = engine::runtime().input();
    int letters = 0;
    for (int guard = 0; guard < 12 && !ended(p) && g->currentLetterId && !g->hasWon; ++guard) {
        if (!advanceUntil(
                p, [&] { return g->frame->canPlay && g->editor; }, 4000))
            break;
        const size_t id = g->currentLetterId;
        auto t = app::letterCurves::currentDot(g->editor->curves, g->progress);
        if (!t) break;
        in.touch(engine::TouchPhase::Began, 0, t->x, t->y);
        for (int i = 0; i < 3000 && g->frame->canPlay && g->progress < 1; ++i) {
            t = app::letterCurves::currentDot(g->editor->curves, g->progress);
            if (!t) break;
            in.touch(engine::TouchPhase::Moved, 0, t->x, t->y);
        }
        in.touch(engine::TouchPhase::Ended, 0, t ? t->x : 0, t ? t->y : 0);
        p.app.frames(1);
        ++letters;
        advanceUntil(
            p, [&] { return g->currentLetterId != id || g->hasWon; },
            scenes::LetterReader::kBounceMs + 500);
    }
    p.note("letter trace: " + std::to_string(letters) + " letters traced");
}
WALKER_PLAYER("scenes.games.letterreader", playLetterTrace);

// Drags each word's label onto its picture, in small moves over the board.
void playRead(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::Read>();
    if (!g) return;
    int pairs = 0;
    for (int guard = 0; guard < 12 && !ended(p) && !g->objects.empty(); ++guard) {
        std::shared_ptr<scenes::Read::Token> label, picture;
        for (auto& t : g->objects)
            if (t->kind == "txt" && !label) label = t;
        if (!label) break;
        for (auto& t : g->objects)
            if (t->kind == "img" && t->id == label->id) picture = t;
        if (!picture) break;
        trace(p, {centre(*label->obj), centre(*picture->obj)});
        p.app.advance(800);
        ++pairs;
    }
    p.note("read: " + std::to_string(pairs) + " words matched");
}
WALKER_PLAYER("scenes.games.read", playRead);

// Once the jumbled letters are in, drags the letter each slot spells onto it.
void playSpell(walker::Play& p) {
    auto* g = scene<scenes::Spell>();
    if (!g) return;
    auto lettersIn = [&] {
        return g->jumbled && !g->jumbled->letters.empty() &&
               g->jumbled->letters[0].picture->alpha > 0.3;
    };
    if (!advanceUntil(p, lettersIn, 60000, 250)) return;
    int placed = 0;
    for (size_t i = 0; g->slots && i < g->slots->letters.size() && !ended(p); ++i) {
        if (i < g->filled.size() && g->filled[i]) continue;
        const std::string want = g->slots->letters[i].letter;
        scenes::Spell::Piece* piece = nullptr;
        for (auto& q : g->pieces)
            if (!piece && !q->placed && q->letter.letter == want) piece = q.get();
        if (!piece) {
            p.note("spell: no letter \"" + want + "\" to drag");
            return;
        }
        const Point from = piece->letter.picture->localToContent(0, 0);
        const Point to = g->slots->letters[i].picture->localToContent(0, 0);
        drag(p, from, to, 10);
        p.app.advance(300);
        ++placed;
    }
    p.note("spell: " + std::to_string(placed) + " letters placed");
}
WALKER_PLAYER("scenes.games.spell", playSpell);

// Draws each sequence from dot to dot in one stroke, a bend between dots
// keeping the finger off the others.
void playDotToDot(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* w = scene<scenes::Write>();
    if (!w) return;
    int strokes = 0;
    for (int guard = 0; guard < 20 && !ended(p) && !w->revealed; ++guard) {
        if (!advanceUntil(
                p, [&] { return !w->dots.empty(); }, 3000))
            break;
        std::vector<Point> pts;
        for (size_t k = w->currentDot; k < w->dots.size(); ++k) {
            if (k > w->currentDot) {
                const Point a = w->dots[k - 1], b = w->dots[k];
                pts.push_back({(a.x + b.x) / 2 + 1, (a.y + b.y) / 2 + 1});
            }
            pts.push_back(w->dots[k]);
        }
        const size_t before = w->current;
        p.app.drag(pts);
        ++strokes;
        advanceUntil(
            p, [&] { return w->current != before || w->revealed; }, 1000);
    }
    p.note("write: " + std::to_string(strokes) + " strokes");
}
WALKER_PLAYER("scenes.games.write", playDotToDot);

// The letter editors have no end: a look, then the back button.
void leaveEditor(walker::Play& p) {
    p.app.advance(1500);
    back(p);
}
WALKER_PLAYER("scenes.games.letterreader2", leaveEditor);
WALKER_PLAYER("scenes.games.letterreader3", leaveEditor);

}  // namespace
