// Players of the board and picture games: pairs, match three, spot the
// difference, hidden objects and squares, shadows, the colour train, dot to
// dot and the talking picture book.
#include <cmath>

#include "app/gameFactory/connectdots.h"
#include "app/gameFactory/differences.h"
#include "scenes/games/candycrush.h"
#include "scenes/games/connectdots.h"
#include "scenes/games/differences.h"
#include "scenes/games/hiddenobject.h"
#include "scenes/games/hiddensquare.h"
#include "scenes/games/memory.h"
#include "scenes/games/picturebook.h"
#include "scenes/games/shadow.h"
#include "scenes/games/shapes.h"
#include "walker/players/moves.h"

namespace {

using namespace walker::moves;
using engine::Point;

// Turns the two cards of each picture in turn (the child remembers where each is).
void playMemory(walker::Play& p) {
    if (!waitForPlay(p)) return;
    int pairs = 0;
    while (!ended(p)) {
        auto* m = scene<scenes::Memory>();
        // A pair needs two tiles, so the loop also stops once fewer are left on the table.
        if (!m || m->tiles.size() < 2) break;
        std::shared_ptr<scenes::Memory::Tile> x, y;
        // Tiles match when they share a recto. The a != b test keeps a tile from pairing with
        // itself, and !x keeps the first pair found while the loops run on.
        for (auto& a : m->tiles)
            for (auto& b : m->tiles)
                if (!x && a != b && a->recto == b->recto) x = a, y = b;
        // The order matters: without a pair x is null and nothing is tapped, and the second card
        // is tapped only if the first could be.
        if (!x || !tapVisible(p, x->group) || !tapVisible(p, y->group)) {
            p.note("memory: a pair could not be turned");
            return;
        }
        ++pairs;
        // Waits past the reveal time, so the next search reads the tiles after this pair has been
        // shown.
        p.app.advance(scenes::Memory::kRevealMs + 800);
    }
    p.note("memory: " + std::to_string(pairs) + " pairs turned");
}
WALKER_PLAYER("scenes.games.memory", playMemory);

// Looks at the board for a swap that lines up three, touches one tile, then its neighbour.
void playCandycrush(walker::Play& p) {
    using scenes::CandyCrush;
    if (!waitForPlay(p)) return;
    // A null cell or one without an asset gives an empty id. The ids searched for below are never
    // empty, so a run stops there.
    auto idAt = [](CandyCrush& g, int l, int c) -> std::string {
        auto* cell = g.cell(l, c);
        return cell && cell->asset ? cell->asset->id : std::string();
    };
    // Tells whether (l, c) would be part of a run of three after the swap, without changing the
    // board.
    auto runAround = [&](CandyCrush& g, int l, int c, const std::string& id, int l2, int c2,
                         const std::string& id2) {
        // The board as it would be with (l, c) holding id and (l2, c2) holding id2.
        auto at = [&](int ll, int cc) {
            if (ll == l && cc == c) return id;
            if (ll == l2 && cc == c2) return id2;
            return idAt(g, ll, cc);
        };
        for (auto [dl, dc] : {std::pair{0, 1}, {1, 0}}) {
            int n = 1;
            // Counts equal tiles up to two steps each way, starting from the tile itself. In a row
            // A A B A, swapping the last two puts A in column 3: nothing matches on its right, two
            // match on its left, so n = 3.
            for (int k = 1; k < 3 && at(l + dl * k, c + dc * k) == id; ++k) ++n;
            for (int k = 1; k < 3 && at(l - dl * k, c - dc * k) == id; ++k) ++n;
            if (n >= 3) return true;
        }
        return false;
    };
    int moves = 0;
    for (; moves < 80 && !ended(p); ++moves) {
        auto* g = scene<CandyCrush>();
        if (!g) return;
        if (!advanceUntil(
                p, [&] { return !g->locked && g->frame->canPlay; }, 5000))
            break;
        CandyCrush::Cell *a = nullptr, *b = nullptr;
        for (int l = 1; l <= g->maxLines && !a; ++l)
            for (int c = 1; c <= g->columns && !a; ++c)
                for (auto [dl, dc] : {std::pair{0, 1}, {1, 0}}) {
                    const std::string x = idAt(*g, l, c), y = idAt(*g, l + dl, c + dc);
                    // Swapping equal tiles changes nothing, and an empty place has no tile to
                    // swap.
                    if (x.empty() || y.empty() || x == y) continue;
                    // Either tile may complete a run in its new place, so the swap is checked from
                    // both ends.
                    if (runAround(*g, l, c, y, l + dl, c + dc, x) ||
                        runAround(*g, l + dl, c + dc, x, l, c, y)) {
                        a = g->cell(l, c), b = g->cell(l + dl, c + dc);
                        // This leaves only the loop over directions; the !a conditions stop the
                        // two outer ones.
                        break;
                    }
                }
        if (!a) {
            p.note("candycrush: no swap lines up three");
            break;
        }
        p.app.tap(a->x, a->y);
        p.app.tap(b->x, b->y);
        p.app.advance(400);
    }
    p.note("candycrush: " + std::to_string(moves) + " swaps");
}
WALKER_PLAYER("scenes.games.candycrush", playCandycrush);

// Taps the spots straight from the game's own list, in its order, and stops early if the game
// ends.
void playDifferences(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* s = scene<scenes::DifferencesScene>();
    // The cast gives null for a missing game as well as for one of another type; both leave
    // without playing.
    auto* d = s ? dynamic_cast<app::gameFactory::Differences*>(s->game.get()) : nullptr;
    if (!d) return;
    for (auto& spot : d->spots) {
        if (ended(p)) break;
        // Spots are placed relative to the picture group, while taps need screen coordinates.
        const Point at = d->pictureGroup->localToContent(spot.x, spot.y);
        p.app.tap(at.x, at.y);
    }
    // The first number comes from the game's found list, not from the taps made, so a tap that did
    // not count shows in the report.
    p.note("differences: " + std::to_string(d->found.size()) + " of " +
           std::to_string(d->spots.size()) + " spots");
}
WALKER_PLAYER("scenes.games.differences", playDifferences);

// Taps the object the character asks for, where it shows.
void playHiddenobject(walker::Play& p) {
    if (!waitForPlay(p)) return;
    int found = 0;
    // At most 12 rounds, so a game that never ends cannot hold the walk here.
    for (int guard = 0; guard < 12 && !ended(p); ++guard) {
        auto* g = scene<scenes::HiddenObject>();
        if (!g || !g->answer || !g->answer->object) break;
        // Remembered from before the tap, so the wait below can tell when the game asks for
        // another object.
        auto answer = g->answer;
        if (!tapVisible(p, answer->object)) {
            p.note("hiddenobject: \"" + answer->text + "\" is covered everywhere");
            break;
        }
        // Counts a tap that could be made, before the game has reacted to it.
        ++found;
        advanceUntil(
            p, [&] { return g->answer != answer; }, 3000);
    }
    p.note("hiddenobject: " + std::to_string(found) + " found");
}
WALKER_PLAYER("scenes.games.hiddenobject", playHiddenobject);

// Taps the square that belongs to the model picture.
void playHiddensquare(walker::Play& p) {
    int right = 0;
    for (int guard = 0; guard < 12 && !ended(p); ++guard) {
        auto* g = scene<scenes::HiddenSquare>();
        if (!g) break;
        std::shared_ptr<scenes::HiddenSquare::Square> good;
        // Run again at each check of the wait, since squares may show or go meanwhile. It leaves
        // its choice in good for the tap; if several qualify, the last one wins.
        auto pick = [&] {
            for (auto& s : g->bits)
                if (s->good && !s->gone && shown(*s->rect)) good = s;
            return good != nullptr && g->frame->canPlay;
        };
        if (!advanceUntil(p, pick, 8000, 200)) break;
        if (!tapVisible(p, good->rect)) break;
        ++right;
        // Either sign will do: the tapped square is gone, or the whole game has finished.
        advanceUntil(
            p, [&] { return g->finished || good->gone; }, 3000);
    }
    p.note("hiddensquare: " + std::to_string(right) + " right taps");
}
WALKER_PLAYER("scenes.games.hiddensquare", playHiddensquare);

// Taps the card whose picture the silhouette shows.
void playShadow(walker::Play& p) {
    int taps = 0;
    for (int guard = 0; guard < 12 && !ended(p); ++guard) {
        auto* g = scene<scenes::Shadow>();
        if (!g) break;
        // Read before the tap, so that a higher count afterwards means a new set of cards was
        // dealt.
        const int dealt = g->setsDealt;
        if (!advanceUntil(
                p, [&] { return g->playerCanTouch && !g->switching; }, 20000, 200))
            break;
        // A card is right when its img equals that of goodItem; without such a card the player
        // gives up.
        std::shared_ptr<scenes::Shadow::Card> right;
        for (auto& c : g->itemCardTable)
            if (c->img == g->goodItem.get("img").asString()) right = c;
        if (!right || !tapVisible(p, right->group)) break;
        ++taps;
        // The score is tested too, because reaching the target ends the wait even if no further
        // set is dealt.
        advanceUntil(
            p, [&] { return g->setsDealt > dealt || g->score >= g->scoreTarget; }, 20000, 200);
    }
    p.note("shadow: " + std::to_string(taps) + " cards tapped");
}
WALKER_PLAYER("scenes.games.shadow", playShadow);

// Drags each item onto the wagon of its colour once the items have popped up.
void playShapes(walker::Play& p) {
    auto* g = scene<scenes::Shapes>();
    if (!g || !advanceUntil(
                  p, [&] { return g->canMove; }, 20000, 250))
        return;
    int placed = 0;
    // Goes over a copy of the table, so the loop stays valid even if the game changes its own
    // while items are dragged.
    for (auto it : std::vector(g->itemTable)) {
        if (ended(p)) break;
        // An item with no wagon to go to, or not on screen, is passed over and not counted.
        if (!it->goodWagons || !shown(*it->image)) continue;
        drag(p, centre(*it->image), scenes::Shapes::wagonCentre(*it->goodWagons), 6);
        p.app.advance(600);
        ++placed;
    }
    p.note("shapes: " + std::to_string(placed) + " items dragged");
    // The condition is never true, so this wait looks for no particular state: it gives the game
    // time to play out what follows the last drag.
    advanceUntil(
        p, [] { return false; }, 15000, 500);
}
WALKER_PLAYER("scenes.games.shapes", playShapes);

// Draws from dot to dot, one sequence at a time, as a finger would.
void playConnectdots(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* s = scene<scenes::ConnectDotsScene>();
    auto* cd = s ? dynamic_cast<app::gameFactory::ConnectDots*>(s->game.get()) : nullptr;
    if (!cd) return;
    int strokes = 0;
    // Each stroke draws one sequence. The loop ends when the game is won, when currentSequence is
    // no longer above zero, or after 20 strokes.
    for (; strokes < 20 && !cd->won && cd->currentSequence > 0 && !ended(p); ++strokes) {
        std::vector<Point> path;
        // Rebuilt for each stroke from the dots the game holds now, in their order: three dots
        // give a path of three screen points.
        for (auto& d : cd->dots) path.push_back(centre(*d.circle));
        if (path.empty()) break;
        trace(p, path);
        // Lets two frames pass before won and currentSequence are read again.
        p.app.frames(2);
    }
    p.note("connectdots: " + std::to_string(strokes) + " strokes");
}
WALKER_PLAYER("scenes.games.connectdots", playConnectdots);

// No end: says the word of one thing in the picture, then leaves by the back button.
void playPicturebook(walker::Play& p) {
    if (!waitForPlay(p)) return;
    // Without a zone, or when the first has no shape, the tap is skipped and the player still
    // leaves by the back button.
    if (auto* g = scene<scenes::PictureBook>(); g && !g->zones.empty())
        if (auto& z = g->zones.front(); z->shape) {
            p.app.tap(centre(*z->shape).x, centre(*z->shape).y);
            p.app.advance(500);
        }
    back(p);
}
WALKER_PLAYER("scenes.games.picturebook", playPicturebook);

}  // namespace
