/*
 * Carves a random maze out of a full grid of hedges and lets the child drag a figure through it to
 * a star. Cells and inner hedges are numbered from 1, row by row, and hedges live in two tables,
 * upright and flat. openWalls() opens just enough of them to join all cells without a loop, and
 * the road kept in takenRoad relies on that. While dragging, onBoardTouch() passes moves to
 * checkDecalValue(), which shifts the figure within the limits of its cell and calls stepInto()
 * when the finger enters an open neighbour. Touches count only once the starter has finished and
 * the figure exists.
 */
#include "scenes/games/maze.h"

#include <cmath>

#include "app/core/contentServices.h"
#include "app/tools/tutoCursor.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::BaseDir;
namespace display = engine::display;

namespace {

const engine::Logger glog("GRID");

long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

}  // namespace

// ---------------------------------------------------------------- creation

void Maze::onCreate() {
    // Set before buildFrame(), which takes its options from the record.
    contentData.set("timer", false);
    contentData.set("character", false);
    contentData.set("showscore", false);
    tutorial = "read";
    auto& f = buildFrame();

    const double W = display::contentWidth(), H = display::contentHeight();
    const double halfW = W / 2, halfH = H / 2;
    // With the shift of 50 to the right, the board runs from x = 135 to W - 35 and from y = 20 to
    // H - 20 on a screen of any size.
    const double boardW = W - 170, boardH = H - 40;
    pw = boardW / nbcolumn;
    ph = boardH / nblines;
    // The origin is the centre of cell 1, not the board's corner, hence the added half cell.
    originX = halfW + 50 - boardW / 2 + pw / 2;
    originY = halfH - boardH / 2 + ph / 2;

    // The board grows about the screen centre: its group sits there.
    // The board, floor and hedges, is what the finger moves on.
    boardGroup = display::newGroup(f.activityLayer.get());
    boardGroup->name = "mazeBoard";
    boardGroup->x = halfW;
    boardGroup->y = halfH;
    boardGroup->xScale = boardGroup->yScale = 0.1;
    // Hedges are positioned in cell coordinates but drawn in the board group, whose zero is the
    // screen centre; this offset converts between the two. At full scale the pictures then line up
    // with cellGroup.
    const double ox = originX - halfW, oy = originY - halfH;  // origin in the board group

    board = picture(boardGroup.get(), "Assets/game/background.jpg", BaseDir::Resources, boardW,
                    boardH, {0.55, 0.8, 0.45, 1});
    board->x = 50;
    board->y = 0;
    board->name = "mazeFloor";

    auto hedgePicture = [&](double x, double y, double length, bool upright) {
        auto h = picture(boardGroup.get(), "Assets/game/haie.png", BaseDir::Resources, length,
                         hedgeDepth, {0.2, 0.55, 0.2, 1});
        h->x = ox + x;
        h->y = oy + y;
        // The picture is laid out lengthwise and turned about its centre, so x and y mean the
        // middle of the hedge either way.
        if (upright) h->rotation = 90;
        return h;
    };
    // The outer hedges are in neither table, so carving can never open them.
    for (int c = 0; c < nbcolumn; ++c) {
        borderHedges.push_back(hedgePicture(c * pw, -ph / 2, pw, false));
        borderHedges.push_back(hedgePicture(c * pw, (nblines - 0.5) * ph, pw, false));
    }
    for (int l = 0; l < nblines; ++l) {
        borderHedges.push_back(hedgePicture(-pw / 2, l * ph, ph, true));
        borderHedges.push_back(hedgePicture((nbcolumn - 0.5) * pw, l * ph, ph, true));
    }

    cellGroup = display::newGroup(f.activityLayer.get());
    cellGroup->x = originX;
    cellGroup->y = originY;
    for (int i = 1; i <= nbCells; ++i) {
        Cell& c = pathTable[i];
        c = Cell{};
        c.index = i;
        c.crossed = i == startingCell;
        c.rect = display::newRect(cellGroup.get(), cellX(i), cellY(i), pw, ph);
        c.rect->alpha = 0;  // a place, never drawn nor hit
    }

    // With 5 columns there are 4 upright hedges to a line, so upright hedge 5 is the first of the
    // second line, at x = pw / 2, y = ph. Flat hedges go 5 to a line: flat hedge 5 lies under cell
    // 5, at x = 4 * pw, y = ph / 2.
    for (int k = 1; k <= nbHedges; ++k) {
        Hedge& v = VWallTable[k];
        v = Hedge{};
        v.index = k;
        v.x = ((k - 1) % (nbcolumn - 1)) * pw + pw / 2;
        v.y = double((k - 1) / (nbcolumn - 1)) * ph;
        v.picture = hedgePicture(v.x, v.y, ph, true);
        Hedge& h = HWallTable[k];
        h = Hedge{};
        h.index = k;
        h.x = ((k - 1) % nbcolumn) * pw;
        h.y = double((k - 1) / nbcolumn) * ph + ph / 2;
        h.picture = hedgePicture(h.x, h.y, pw, false);
    }

    // Needs both hedge tables filled, and has to run before the limits of the starting cell are
    // worked out from the opened hedges.
    openWalls();
    takenRoad = {startingCell};
    currentPlayerCase = startingCell;
    updatePositionLimites(startingCell);

    boardListener_ = engine::onTouch(
        boardGroup, [this](const engine::TouchEvent& e) { return onBoardTouch(e); });

    tween(
        boardGroup,
        {.props = {{"xScale", 1}, {"yScale", 1}}, .time = 1000, .easing = engine::easing::outBack});
    // The board takes 1000 ms to grow; the figure and the star sit in another group that does not
    // grow with it, so they wait until it is in place.
    after(1200, [this] { popPlayer(); });
}

void Maze::onShow() {
    after(1000, [this] {
        if (frame) frame->startStarter([this] { playerCanPlay(); });
    });
}

void Maze::onDestroy() {
    // After a win the handle is already 0, as stepInto() has removed the listener.
    if (boardListener_) engine::runtime().input().removeListener(boardListener_);
    boardListener_ = 0;
    pulse_.reset();
    footStepsTable.clear();
    borderHedges.clear();
    for (auto& c : pathTable) c.rect.reset();
    for (auto& h : VWallTable) h.picture.reset();
    for (auto& h : HWallTable) h.picture.reset();
    player.reset();
    star.reset();
    board.reset();
    cellGroup.reset();
    boardGroup.reset();
}

engine::DisplayObjectRef Maze::picture(engine::Group* g, const std::string& path, BaseDir base,
                                       double w, double h, engine::Color fallback) {
    // A file that is absent and one that fails to load both end in the coloured shape, so callers
    // can place the result without testing it. They set the position themselves; the shape starts
    // at (0, 0).
    if (engine::files::exists(path, base))
        if (auto img = display::newImageRect(g, path, base, w, h)) return img;
    glog("no picture \"" + path + "\"; a plain shape stands in");
    auto r = display::newRect(g, 0, 0, w, h);
    r->setFillColor(fallback);
    return r;
}

// ---------------------------------------------------------------- carving

std::optional<int> Maze::checkPath(int c) {
    std::vector<int> candidates;
    auto consider = [&](int n, WallRef wall) {
        if (pathTable[n].isVisited) return;
        pathTable[n].wallTodestroy = wall;
        candidates.push_back(n);
    };
    // The column tests stop a step from wrapping round: with 5 columns, cells 5 and 6 follow each
    // other in number but are not neighbours.
    if (columnOf(c) > 0) consider(c - 1, {true, leftHedge(c)});
    if (columnOf(c) < nbcolumn - 1) consider(c + 1, {true, rightHedge(c)});
    if (c > nbcolumn) consider(c - nbcolumn, {false, aboveHedge(c)});
    if (c <= nbCells - nbcolumn) consider(c + nbcolumn, {false, belowHedge(c)});
    if (candidates.empty()) return std::nullopt;
    return candidates[size_t(rnd(1, (long long)candidates.size()) - 1)];
}

void Maze::openWalls() {
    const int s = int(rnd(1, nbCells));
    pathTable[s].isVisited = true;
    std::vector<int> path{s};
    int current = s;
    // Each pass opens one hedge and joins one new cell, so nbCells - 1 passes reach them all: 4
    // cells take 3 openings. One more would make a loop and give two routes between some cells.
    for (int step = 1; step < nbCells; ++step) {
        std::optional<int> next = checkPath(current);
        // At a dead end the visited cells are tried again from the newest back, and the next
        // branch grows from the first one that still has a free neighbour.
        for (auto it = path.rbegin(); !next && it != path.rend(); ++it) next = checkPath(*it);
        if (!next) {  // cannot happen on a connected board
            glog("carving stopped after " + std::to_string(step - 1) + " hedges");
            return;
        }
        Cell& c = pathTable[*next];
        c.isVisited = true;
        Hedge& h = hedge(c.wallTodestroy);
        h.opened = true;
        // The hedge is only made invisible; the opened flag is what movement goes by.
        if (h.picture) h.picture->alpha = 0;
        current = *next;
        path.push_back(current);
    }
}

// Each flag adds 0 or 1. After a complete carving the total is nbCells - 1.
int Maze::openedCount() const {
    int n = 0;
    for (int k = 1; k <= nbHedges; ++k) n += VWallTable[k].opened + HWallTable[k].opened;
    return n;
}

// Sets how far the figure's centre may go in cell i: a closed hedge gives a limit clampGap short
// of it, an open one gives none. Were the gap 40, a closed hedge at x = 150 on the left would make
// minX 190. A side on the outer border has no table entry and keeps its former value; there
// cellAt() returns 0 beyond the board, which stops the move.
void Maze::updatePositionLimites(int i) {
    if (columnOf(i) > 0) {
        const Hedge& h = VWallTable[leftHedge(i)];
        minX = h.opened ? std::nullopt : std::optional<double>(h.x + clampGap);
    }
    if (columnOf(i) < nbcolumn - 1) {
        const Hedge& h = VWallTable[rightHedge(i)];
        maxX = h.opened ? std::nullopt : std::optional<double>(h.x - clampGap);
    }
    if (lineOf(i) > 0) {
        const Hedge& h = HWallTable[aboveHedge(i)];
        minY = h.opened ? std::nullopt : std::optional<double>(h.y + clampGap);
    }
    if (lineOf(i) < nblines - 1) {
        const Hedge& h = HWallTable[belowHedge(i)];
        maxY = h.opened ? std::nullopt : std::optional<double>(h.y - clampGap);
    }
}

// ---------------------------------------------------------------- avatar and star

void Maze::popPlayer() {
    // This runs from a timer, and onDestroy() may have dropped the group by then.
    if (!cellGroup) return;
    const double side = ph - 20;
    const std::string licence = contentData.get("licence").asString();
    const std::string head = app::contentPath() + "/interface/" + licence + "/all/headfront.png";
    // The licence becomes part of a file path, so it is used only if it is not empty and passes as
    // a single path component.
    if (!licence.empty() && app::safeComponent(licence))
        player =
            picture(cellGroup.get(), head, BaseDir::Resources, side, side, {0.95, 0.75, 0.3, 1});
    else
        player = picture(cellGroup.get(), "", BaseDir::Resources, side, side, {0.95, 0.75, 0.3, 1});
    player->name = "mazePlayer";
    player->x = cellX(startingCell);
    player->y = cellY(startingCell);
    player->xScale = player->yScale = 0.1;
    tween(player, {.props = {{"xScale", 1}, {"yScale", 1}},
                   .time = 1000,
                   .easing = engine::easing::outBack,
                   .onComplete = [this] { twinklePlayer(); }});

    star = picture(cellGroup.get(), "Assets/game/etoile.png", BaseDir::Resources, side, side,
                   {1, 0.85, 0.2, 1});
    star->name = "mazeStar";
    star->x = cellX(endingCell);
    star->y = cellY(endingCell);
    star->xScale = star->yScale = 0.1;
    tween(
        star,
        {.props = {{"xScale", 1}, {"yScale", 1}}, .time = 1000, .easing = engine::easing::outBack});
    // The star was added later and would otherwise cover the figure when the two meet.
    player->parent()->toFront(player.get());

    app::tutoCursor::Options o;
    o.object = player;
    o.objectGroup = cellGroup;
    o.cursorStart = "BOT";
    o.action = "SWIP";
    o.cursorType = "GIANT";
    o.objectFollow = true;
    // The demonstration swipe must follow a real passage: one cell to the right if that hedge is
    // open, otherwise one cell down.
    const bool right = VWallTable[rightHedge(startingCell)].opened;
    o.swipDistX = std::vector<double>{right ? pw : 0};
    o.swipDistY = std::vector<double>{right ? 0 : ph};
    o.repeatAnim = 1;
    o.licence = contentData.get("licence").asString();
    o.animSpeed = 5;
    o.replaceObjectOnEnd = true;
    app::tutoCursor::createCursor(o);
}

void Maze::twinklePlayer() {
    if (!player) return;
    if (pulse_) pulse_->cancel();
    // The pulse is relative to the current scale, so starting it from a half-grown figure would
    // leave the size drifting with each restart.
    player->xScale = player->yScale = 1;
    pulse_ = tween(player, {.props = {engine::by("xScale", 0.85), engine::by("yScale", 0.85)},
                            .time = 1200,
                            .iterations = 0,
                            .easing = engine::easing::continuousLoop});
}

void Maze::playerCanPlay() { touchActivated = true; }

// ---------------------------------------------------------------- dragging

int Maze::cellAt(double lx, double ly) const {
    // Adding a half moves zero from the centre of cell 1 to its corner. A point at (pw, 0) gives u
    // = 1.5 and v = 0.5, so 0 * nbcolumn + 1 + 1 = cell 2. Zero means no cell: off the board or
    // exactly on a line between cells.
    const double u = lx / pw + 0.5, v = ly / ph + 0.5;
    if (u <= 0 || v <= 0 || u >= nbcolumn || v >= nblines) return 0;
    if (u == std::floor(u) || v == std::floor(v)) return 0;  // on a border line
    return int(std::floor(v)) * nbcolumn + int(std::floor(u)) + 1;
}

bool Maze::onBoardTouch(const engine::TouchEvent& e) {
    if (!touchActivated || !player || !isShown()) return false;
    const engine::Point at = cellGroup->contentToLocal(e.x, e.y);
    switch (e.phase) {
        case engine::TouchPhase::Began:
            // A drag starts anywhere in the figure's cell, not just on its picture. The pulse
            // stops and the scale returns to 1, so the figure keeps its size under the finger.
            if (cellAt(at.x, at.y) == currentPlayerCase) {
                drawing = true;
                if (pulse_) pulse_->cancel();
                pulse_.reset();
                player->xScale = player->yScale = 1;
            }
            break;
        case engine::TouchPhase::Moved:
            if (drawing) checkDecalValue(e.x, e.y);
            break;
        default:  // ended, cancelled
            drawing = false;
            twinklePlayer();
            break;
    }
    return true;
}

void Maze::checkDecalValue(double fx, double fy) {
    const engine::Point centre = cellGroup->localToContent(player->x, player->y);
    // A finger that has run too far ahead no longer pulls the figure; it has to come back within
    // maxDecal, which also prevents skipping over cells.
    if (std::hypot(fx - centre.x, fy - centre.y) >= maxDecal) return;
    const engine::Point at = cellGroup->contentToLocal(fx, fy);
    const int j = cellAt(at.x, at.y);
    if (j == 0) return;
    // The figure is moved with the limits of the cell it is still in, and only then is a step
    // considered. The step depends on the finger's cell: behind a closed hedge the tests below
    // fail and the figure just stays pressed against it.
    playerMove(at.x, at.y);
    const int i = currentPlayerCase;
    // The column test rejects i + 1 when it is the first cell of the next line. The angles turn a
    // footprint that points up at 0.
    if (j == i + 1 && columnOf(j) > 0 && VWallTable[leftHedge(j)].opened)
        stepInto(j, 90);
    else if (j == i - 1 && columnOf(j) < nbcolumn - 1 && VWallTable[rightHedge(j)].opened)
        stepInto(j, -90);
    else if (j == i + nbcolumn && HWallTable[aboveHedge(j)].opened)
        stepInto(j, 180);
    else if (j == i - nbcolumn && HWallTable[belowHedge(j)].opened)
        stepInto(j, 0);
}

void Maze::playerMove(double lx, double ly) {
    double x = lx, y = ly;
    // A limit without a value leaves that side free.
    if (maxX) x = std::min(x, *maxX);
    if (minX) x = std::max(x, *minX);
    if (maxY) y = std::min(y, *maxY);
    if (minY) y = std::max(y, *minY);
    player->x = x;
    player->y = y;
}

void Maze::stepInto(int j, double rotation) {
    const int i = currentPlayerCase;
    // A crossed cell is one on the present road. As the maze has no loops, an open crossed
    // neighbour can only be the cell the figure came from, so entering it means going back one
    // step. The cell being left is uncrossed, so entering it again counts as forward.
    const bool back = pathTable[j].crossed;
    if (back) {
        removeFootSteps();
        pathTable[i].crossed = false;
    }
    if (j == endingCell) {
        drawing = false;
        // Further touches must not move the figure or win a second time. Clearing the handle keeps
        // onDestroy() from removing the listener again.
        if (boardListener_) engine::runtime().input().removeListener(boardListener_);
        boardListener_ = 0;
        glog("the star is reached");
        won();
    }
    if (!back) {
        // The footprint goes on the last cell of takenRoad, which is still the one being left;
        // pushing j first would put it under the figure.
        applyFootsteps(rotation);
        takenRoad.push_back(j);
    }
    pathTable[j].crossed = true;
    currentPlayerCase = j;
    updatePositionLimites(j);
}

void Maze::applyFootsteps(double rotation) {
    const int i = takenRoad.back();
    const double side = ph - 60;
    auto step = picture(cellGroup.get(), "Assets/game/footsteps.png", BaseDir::Resources, side,
                        side, {0.45, 0.3, 0.15, 1});
    step->x = cellX(i);
    step->y = cellY(i);
    step->rotation = rotation;
    step->name = "mazeFootstep";
    // New pictures are added on top, so the figure is raised above the footprint again.
    cellGroup->toFront(player.get());
    footStepsTable.push_back(step);
}

void Maze::removeFootSteps() {
    if (!footStepsTable.empty()) {
        footStepsTable.back()->removeSelf();
        footStepsTable.pop_back();
    }
    // The starting cell always stays on the road, so applyFootsteps() can rely on
    // takenRoad.back(). There is one footprint fewer than cells on the road.
    if (takenRoad.size() > 1) takenRoad.pop_back();
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.maze", scenes::Maze);
