/*
 * Each cell of a fixed grid owns the tile standing on it, and moves are made by handing tiles from
 * cell to cell and then sliding their pictures to the new place. A swap locks the board and, once
 * the slide is over, calls checkAssetToRemove; that removes runs and calls refillAsset, which
 * schedules the next check, until a check finds nothing and unlocks. Cell pointers are kept in the
 * selection, the tiles and the hints, so the grid must not be resized while they are in use. A
 * frame listener counts down to the next hint while the board is unlocked.
 */
#include "scenes/games/candycrush.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "app/core/contentServices.h"
#include "app/game/gameTools.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger clog("CANDYCRUSH");

double boardW() { return display::contentWidth() - app::leftWallWidth - app::rightWallWidth; }
double boardH() { return display::contentHeight() - CandyCrush::bottomMargin - app::topBarHeight; }

}  // namespace

// ---------------------------------------------------------------- creation

void CandyCrush::onCreate() {
    items_ = entryItems();
    preloadItemSounds();
    // The names voiceItem speaks, kept with the scene's sounds so that they go at hide.
    for (const auto& item : items_)
        if (auto id = item.get("id").asString(); !id.empty())
            preloadSound(corelib::commonUI::voiceItemPath(id), app::contentDir());
    // The extra 1 gives at least 5 places, so maxLines is never 0 even without items. Seven items
    // give 40 places, 6 lines and 6.67 columns, of which 6 are used; maxColumns keeps its fraction
    // for the spacing, which leaves the rest of the width free on the right.
    maxTile = typeFactor * int(items_.size() + 1);
    maxLines = int(std::floor(std::sqrt(double(maxTile))));
    maxColumns = double(maxTile) / maxLines;
    columns = int(std::floor(maxColumns));

    Value grid(engine::Table::make());
    grid.set("rows", maxLines);
    grid.set("cols", maxColumns);
    contentData.set("grid", grid);
    contentData.set("timer", false);
    assetSize =
        std::min(0.9 * std::floor(boardW() / maxColumns), 0.9 * std::floor(boardH() / maxLines));
    tutorial = "candy";
    locked = false;
    auto& f = buildFrame();
    resetGame();
    f.setTarget(target);
}

void CandyCrush::onShow() {
    won = false;
    // With -1 the first frame counts as 0 s, so time spent hidden does not bring the hint nearer.
    previousTime_ = -1;
    onEnterFrame([this](const engine::FrameEvent& e) {
        const double dt = previousTime_ < 0 ? 0 : (e.time - previousTime_) / 1000.0;
        previousTime_ = e.time;
        // previousTime_ is already updated here, so the time under the lock is dropped rather than
        // added in one jump at unlocking.
        if (locked || activityList.empty()) return;
        timeBeforeSolution -= dt;
        if (timeBeforeSolution <= 0) {
            findSolution();
            timeBeforeSolution = maxTimeBeforeSolution;
        }
    });
}

void CandyCrush::onHide() {
    // Voices still queued then play nothing: their sounds are gone.
    unloadSounds();
}

// The selection and the solutions point into activityList, so they go together with it.
void CandyCrush::onDestroy() {
    activityList.clear();
    items_.clear();
    tileSelected = nullptr;
    activityDragged.reset();
    lastSolutions.clear();
}

engine::Point CandyCrush::cellCentre(int line, int column) const {
    const double W = boardW(), H = boardH();
    return {app::leftWallWidth + W * (column - 0.5) / maxColumns,
            app::topBarHeight + H - H * (line - 0.5) / maxLines};
}

// Null off the board or before the grid exists; callers use this to skip neighbours beyond an
// edge.
CandyCrush::Cell* CandyCrush::cell(int line, int column) {
    if (line < 1 || line > maxLines || column < 1 || column > columns) return nullptr;
    if (size_t(line) > activityList.size()) return nullptr;
    return &activityList[size_t(line - 1)][size_t(column - 1)];
}

void CandyCrush::resetGame() {
    won = false;
    stopAll();
    tileSelected = nullptr;
    activityDragged.reset();
    // Replaces all the cells, so the pointers to old ones are cleared above.
    activityList.assign(size_t(maxLines), std::vector<Cell>(size_t(columns)));
    for (int l = 1; l <= maxLines; ++l)
        for (int c = 1; c <= columns; ++c) {
            Cell& cl = *cell(l, c);
            cl.line = l;
            cl.column = c;
            const auto p = cellCentre(l, c);
            cl.x = p.x;
            cl.y = p.y;
            cl.asset = newTile(p.x, p.y);
            if (cl.asset) cl.asset->activity = &cl;
        }
    after(1000, [this] {
        if (!frame) return;
        // Random tiles may already form runs. The first check, and the board's touches, wait for
        // the starter's callback.
        frame->startStarter([this] {
            onTouch([this](const engine::TouchEvent& e) { return boardTouch(e); });
            checkAssetToRemove();
        });
    });
}

std::shared_ptr<CandyCrush::Tile> CandyCrush::newTile(double x, double y) {
    if (items_.empty() || !frame || !frame->activityLayer) return nullptr;
    const Value& item = items_[size_t(app::gameTools::draw((long long)items_.size()) - 1)];
    auto t = std::make_shared<Tile>();
    t->id = item.get("img").asString();
    t->item = item.get("id").asString();
    t->group = display::newGroup(frame->activityLayer.get());
    t->group->name = "candyTile";
    t->group->x = x;
    t->group->y = y;
    BaseDir base = app::contentDir();
    if (!t->id.empty() && !engine::files::exists(t->id, base)) base = BaseDir::Resources;
    if (!t->id.empty() && engine::files::exists(t->id, base)) {
        t->picture = display::newImageRect(t->group.get(), t->id, base, assetSize, assetSize);
        // The brighter copy lies over the picture and stays hidden until its tile may be swapped
        // with the selected one.
        auto lit = display::newImageRect(t->group.get(), t->id, base, assetSize, assetSize);
        if (lit) {
            lit->filter = engine::Filter{"brightness", {{"intensity", 0.5}}};
            lit->isVisible = false;
            t->assetColored = lit;
        }
    }
    if (!t->picture) {
        clog("no picture \"" + t->id + "\" for a tile");
        // The place stays empty but still takes touches, so play goes on.
        auto hit = display::newRect(t->group.get(), 0, 0, assetSize, assetSize);
        hit->alpha = 0;
        hit->isHitTestable = true;
    }
    // The tile owns the group that carries this listener; a strong reference here would keep both
    // alive for good.
    std::weak_ptr<Tile> weak = t;
    engine::onTouch(t->group, [this, weak](const engine::TouchEvent& e) {
        auto tile = weak.lock();
        if (!tile || locked) return false;
        if (e.phase == engine::TouchPhase::Began)
            activityDragged = tile;
        else if (e.phase == engine::TouchPhase::Ended)
            activityDragged.reset();
        return false;  // the board's handler plays the touch
    });
    return t;
}

// ---------------------------------------------------------------- runs

void CandyCrush::checkAssetToRemove() {
    if (activityList.empty() || !frame) return;
    std::vector<std::vector<Cell*>> runs;
    // Collects the runs along one line or column, with at(i) giving its i-th cell. An empty cell
    // or another picture closes the run: in A A A B B the first B stores the three A's, and the
    // two B's are too short to be stored.
    auto walk = [&](auto at, int n) {
        std::vector<Cell*> run;
        for (int i = 1; i <= n; ++i) {
            Cell* c = at(i);
            if (c->asset && !run.empty() && run.back()->asset->id == c->asset->id) {
                run.push_back(c);
                continue;
            }
            if (int(run.size()) >= matchType) runs.push_back(run);
            run.clear();
            if (c->asset) run.push_back(c);
        }
        // A run that reaches the edge has no differing tile after it, so it is closed here.
        if (int(run.size()) >= matchType) runs.push_back(run);
    };
    for (int l = 1; l <= maxLines; ++l) walk([&](int c) { return cell(l, c); }, columns);
    for (int c = 1; c <= columns; ++c) walk([&](int l) { return cell(l, c); }, maxLines);

    bool removed = false;
    for (auto& run : runs)
        for (Cell* c : run) {
            if (!c->asset) continue;  // already gone with a crossing run
            if (frame->canPlay) corelib::commonUI::voiceItem(c->asset->item);
            c->asset->group->removeSelf();
            // activityDragged may still hold this tile; the null cell makes boardTouch and slide
            // ignore it.
            c->asset->activity = nullptr;
            c->asset.reset();
            removed = true;
        }
    // The cascade ends here. A swap that made no run also ends here, and its tiles stay where they
    // are.
    if (!removed) {
        locked = false;
        return;
    }
    timeBeforeSolution = maxTimeBeforeSolution;
    refillAsset();
    // Points go by run, not by tile: five equal tiles in a line give 1, and a line and a column
    // run crossing in one tile give 2.
    frame->addScore(double(runs.size()));
    corelib::commonUI::winSound();
    if (!won) won = frame->checkTargetWin();
}

void CandyCrush::refillAsset() {
    for (int c = 1; c <= columns; ++c) {
        std::deque<Cell*> empty;
        for (int l = 1; l <= maxLines; ++l) {
            Cell* cl = cell(l, c);
            if (!cl->asset) {
                empty.push_back(cl);
            } else if (!empty.empty()) {
                Cell* to = empty.front();
                empty.pop_front();
                to->asset = std::move(cl->asset);
                to->asset->activity = to;
                to->asset->needToMove = true;
                empty.push_back(cl);
            }
        }
        // New tiles are stacked above the board in the order of their cells, so all those of a
        // column fall equally far: in the example from 6 to 4 and from 7 to 5.
        int k = 0;
        for (Cell* cl : empty) {
            ++k;
            const auto p = cellCentre(maxLines + k, c);
            cl->asset = newTile(p.x, p.y);
            if (!cl->asset) continue;
            cl->asset->activity = cl;
            cl->asset->needToMove = true;
        }
    }
    for (auto& line : activityList)
        for (auto& cl : line)
            if (cl.asset && cl.asset->needToMove) {
                cl.asset->needToMove = false;
                slide(cl.asset, timeToSpawn);
            }
    // 600 ms outlasts the 500 ms slide, so runs are removed only after the tiles have landed.
    after(600, [this] { checkAssetToRemove(); });
}

void CandyCrush::slide(const std::shared_ptr<Tile>& t, double ms) {
    if (!t->activity) return;
    tween(t->group, engine::tweenOver({{"x", t->activity->x}, {"y", t->activity->y}}, ms));
}

// ---------------------------------------------------------------- touches

bool CandyCrush::boardTouch(const engine::TouchEvent& e) {
    // The tile's own listener sets activityDragged, so it has to run before this handler on the
    // same touch.
    if (won || !activityDragged || locked || activityList.empty()) return false;
    Cell* at = activityDragged->activity;
    if (!at) return false;
    if (e.phase == engine::TouchPhase::Began) {
        if (!tileSelected) {
            pressButtonStart(*activityDragged);
            select(*at);
        } else if (at == tileSelected) {
            pressButtonStart(*activityDragged);
            unselect();
        } else if (at->canSwitch) {
            // A tile that is neither selected nor next to the selected one leaves the selection as
            // it is.
            pressButtonStart(*activityDragged);
            switchAsset(*tileSelected, *at);
        }
        return true;
    }
    // A drag swaps once the finger is more than half a tile from the centre: with a size of 90,
    // past 45. Sideways is tested first, so it wins in a diagonal drag. The swap clears the
    // selection, so further moves of the same touch do nothing.
    if (e.phase == engine::TouchPhase::Moved && tileSelected && at == tileSelected) {
        const auto& g = *activityDragged->group;
        const double half = assetSize / 2;
        Cell* other = nullptr;
        if (e.x < g.x - half)
            other = cell(at->line, at->column - 1);
        else if (e.x > g.x + half)
            other = cell(at->line, at->column + 1);
        else if (e.y < g.y - half)
            other = cell(at->line + 1, at->column);
        else if (e.y > g.y + half)
            other = cell(at->line - 1, at->column);
        if (other && other->asset) switchAsset(*at, *other);
        return true;
    }
    return false;
}

void CandyCrush::select(Cell& c) {
    tileSelected = &c;
    for (auto [dl, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (Cell* n = cell(c.line + dl, c.column + dc); n && n->asset) {
            n->canSwitch = true;
            if (n->asset->assetColored) n->asset->assetColored->isVisible = true;
        }
}

// Clears the whole board, not just the neighbours of the selected cell: after a swap a lit tile
// already stands in the cell that was selected.
void CandyCrush::unselect() {
    tileSelected = nullptr;
    for (auto& line : activityList)
        for (auto& cl : line) {
            cl.canSwitch = false;
            if (cl.asset && cl.asset->assetColored) cl.asset->assetColored->isVisible = false;
        }
}

// Shrinks to 0.9 and grows back, 60 ms each way; a press still shrinking is cancelled first.
void CandyCrush::pressButtonStart(Tile& t) {
    if (t.press) t.press->cancel();
    auto g = t.group;
    t.press = tween(g, engine::tweenOver({{"xScale", 0.9}, {"yScale", 0.9}}, pressTime, [this, g] {
                        tween(g, engine::tweenOver({{"xScale", 1}, {"yScale", 1}}, pressTime));
                    }));
}

// Only the tiles change places; position and canSwitch stay with the cells. Each tile must know
// its new cell before slide, which reads the goal from it. The check comes after 350 ms, when the
// 250 ms slide is over.
void CandyCrush::switchAsset(Cell& a, Cell& b) {
    locked = true;
    std::swap(a.asset, b.asset);
    for (Cell* c : {&a, &b})
        if (c->asset) {
            c->asset->activity = c;
            slide(c->asset, timeToSwitch);
        }
    after(350, [this] { checkAssetToRemove(); });
    unselect();
}

// ---------------------------------------------------------------- hint

std::vector<CandyCrush::Solution> CandyCrush::searchForGoodAsset() {
    std::vector<Solution> out;
    // A window of three cells: dl, dc the step along it.
    auto window = [&](int l0, int c0, int dl, int dc) {
        Cell* w[3];
        for (int i = 0; i < 3; ++i) {
            w[i] = cell(l0 + i * dl, c0 + i * dc);
            if (!w[i] || !w[i]->asset) return;
        }
        std::map<std::string, int> kinds;
        for (auto* c : w) ++kinds[c->asset->id];
        // Three kinds hold no pair, and one kind is already a run; only two equal tiles and an odd
        // one can be completed by one swap.
        if (kinds.size() != 2) return;
        int odd = 0;
        std::string pair;
        for (auto& [k, n] : kinds)
            if (n == 2) pair = k;
        for (int i = 0; i < 3; ++i)
            if (w[i]->asset->id != pair) odd = i + 1;
        Cell* o = w[odd - 1];
        // Swapping dl and dc steps across the window: above and below for a line, left and right
        // for a column. In A B A the odd cell is the middle one, and an A right above or below it
        // completes the run.
        std::vector<Cell*> candidates = {cell(o->line + dc, o->column + dl),
                                         cell(o->line - dc, o->column - dl)};
        // An odd cell at an end has one more neighbour outside the window: in A A B followed by A,
        // swapping the last two gives three A's.
        if (odd == 1) candidates.push_back(cell(o->line - dl, o->column - dc));
        if (odd == 3) candidates.push_back(cell(o->line + dl, o->column + dc));
        for (Cell* n : candidates)
            if (n && n->asset && n->asset->id == pair) out.push_back({o, n});
    };
    for (int l = 1; l <= maxLines; ++l)
        for (int c = 1; c <= columns - 2; ++c) window(l, c, 0, 1);
    for (int c = 1; c <= columns; ++c)
        for (int l = 1; l <= maxLines - 2; ++l) window(l, c, 1, 0);
    // Overlapping windows can report the same swap twice, which makes it likelier to be drawn.
    return out;
}

// Without a possible swap nothing shakes, and the next search follows after another full wait.
void CandyCrush::findSolution() {
    lastSolutions = searchForGoodAsset();
    if (lastSolutions.empty()) return;
    const auto& s =
        lastSolutions[size_t(app::gameTools::draw((long long)lastSolutions.size()) - 1)];
    shake(s.a->asset);
    shake(s.b->asset);
}

void CandyCrush::shake(const std::shared_ptr<Tile>& t) {
    auto g = t->group;
    // +5 in half a swing, seven swings side to side ending at -10, then back to 0.
    auto swing = std::make_shared<std::function<void(int)>>();
    // The function refers to itself only weakly, as a strong reference would form a cycle and
    // never be freed. The callback of the running tween holds the strong one and so carries it
    // from swing to swing.
    std::weak_ptr<std::function<void(int)>> weakSwing = swing;
    *swing = [this, g, weakSwing](int n) {
        auto self = weakSwing.lock();
        if (!self) return;
        // Swings 1 to 7 alternate between -10 and +10, starting and ending at -10; call 8 turns
        // the tile upright. The whole shake takes 40 + 7 * 80 + 40 = 640 ms.
        if (n > maxRotateCount - 1) {
            tween(g, engine::tweenOver({{"rotation", 0}}, timeToShake / 2));
            return;
        }
        const double angle = (n % 2 == 1) ? -maxAngle : maxAngle;
        tween(g,
              engine::tweenOver({{"rotation", angle}}, timeToShake, [self, n] { (*self)(n + 1); }));
    };
    tween(g, engine::tweenOver({{"rotation", maxAngle / 2}}, timeToShake / 2,
                               [swing] { (*swing)(1); }));
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.candycrush", scenes::CandyCrush);
