/*
 * Draws a fixed grid and turns each accepted swipe into one slide of all blocks. resetGame leads
 * to startGame after a second, and touches are heard only once the frame's starter has finished.
 * From touchDrag a swipe goes to slide, which moves the records in gameGrid first and then has
 * reposition glide the shapes after them. Swipes are turned away while transitionInProgress is
 * set.
 */
#include "scenes/games/swipemaze.h"

#include <cmath>

#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

namespace display = engine::display;

namespace {

const engine::Logger slog("SWIPEMAZE");

struct Kind {
    bool slideable;
    engine::Color ground;
};
Kind kindOf(int code) {
    switch (code) {
        case 2:
            return {true, {0.7, 0.2, 0.2, 1}};
        case 3:
            return {true, {0.2, 0.2, 0.7, 1}};
        default:
            return {false, {0.2, 0.2, 0.2, 1}};
    }
}

}  // namespace

void SwipeMaze::onCreate() {
    tutorial = "maze";
    const double W = display::contentWidth(), H = display::contentHeight();
    // The tighter direction decides. With 700 units of free width, 700 / 6 is floored to 116, and
    // times 0.9 gives 104.4.
    assetSize = std::min(std::floor((W - app::leftWallWidth - app::rightWallWidth) / size) * 0.9,
                         std::floor((H - app::groundHeight - app::topBarHeight) / size) * 0.9);
    contentData.set("grid", engine::Value());
    contentData.set("timer", false);
    auto& f = buildFrame();
    f.setTarget(2);
    resetGame();
}

void SwipeMaze::onDestroy() {
    for (auto& line : gameGrid)
        for (auto& sq : line) sq = Square{};
}

// Gives the centre of column i, line j. For a half width of 400 and s = 100, column 1 lies at 400
// - 300 + 50 = 150 and column 6 at 650. The 3 is half of size, so it must change with it, as must
// the 6 * s in drawLevel.
engine::Point SwipeMaze::ijtoxy(int i, int j) const {
    const double halfW = display::contentWidth() / 2.0, halfH = display::contentHeight() / 2.0;
    const double s = assetSize;
    return {halfW - 3 * s + (i - 1) * s + s / 2, halfH - 3 * s + (j - 1) * s + s / 2};
}

void SwipeMaze::resetGame() {
    stopAll();
    after(1000, [this] { startGame(); });
}

void SwipeMaze::startGame() {
    drawLevel();
    transitionInProgress = false;
    gliding_ = 0;
    if (frame) frame->startStarter([this] { playerCanPlay(); });
}

void SwipeMaze::drawLevel() {
    auto* layer = frame->activityLayer.get();
    const double s = assetSize;
    auto back = display::newRect(layer, display::contentWidth() / 2.0,
                                 display::contentHeight() / 2.0, 6 * s, 6 * s);
    back->setFillColor({1, 1, 1, 0.2});
    back->setStrokeColor({1, 1, 1, 1});
    back->strokeWidth = 1;
    for (int j = 1; j <= size; ++j)
        for (int i = 1; i <= size; ++i) {
            const int code = content[size_t(j - 1)][size_t(i - 1)];
            const engine::Point at = ijtoxy(i, j);
            auto sq = display::newRect(layer, at.x, at.y, s, s);
            Square& rec = gameGrid[size_t(j)][size_t(i)];
            // Floor squares are drawn but keep this blank record, which lets blocks slide over
            // them; a wall stores its shape and so counts as occupied.
            rec = Square{};
            if (code == 1) {
                sq->setFillColor({0.1, 0.1, 0.1, 0.5});
                rec = {sq, code, kindOf(code).slideable, kindOf(code).ground};
                continue;
            }
            sq->setFillColor({1, 1, 1, 0.01});
            sq->setStrokeColor({1, 1, 1, 1});
            sq->strokeWidth = 1;
            if (code == 2 || code == 3) {
                auto block = display::newRect(layer, at.x, at.y, 0.9 * s, 0.9 * s);
                block->setFillColor(kindOf(code).ground);
                block->name = code == 2 ? "swipeRedBlock" : "swipeBlueBlock";
                rec = {block, code, kindOf(code).slideable, kindOf(code).ground};
            }
        }
}

void SwipeMaze::playerCanPlay() {
    onTouch([this](const engine::TouchEvent& e) { return touchDrag(e); });
}

// ---------------------------------------------------------------- sliding

void SwipeMaze::moveV(int dir) {
    // j is fixed and i changes, so blocks move left or right along a line. For dir = -1 the fourth
    // line {1, 0, 0, 0, 3, 1} takes its blue block from column 5 to column 2, against the wall.
    for (int j = 1; j <= size; ++j)
        for (int k = 0; k < size - 1; ++k) {
            // Taken from the side the blocks move towards, so they stop in a row.
            int i = dir > 0 ? size - 1 - k : 2 + k;
            if (!gameGrid[size_t(j)][size_t(i)].slideable) continue;
            while (i + dir >= 1 && i + dir <= size &&
                   gameGrid[size_t(j)][size_t(i + dir)].empty()) {
                gameGrid[size_t(j)][size_t(i + dir)] = gameGrid[size_t(j)][size_t(i)];
                gameGrid[size_t(j)][size_t(i)] = Square{};
                i += dir;
            }
        }
}

void SwipeMaze::moveH(int dir) {
    for (int i = 1; i <= size; ++i)
        for (int k = 0; k < size - 1; ++k) {
            int j = dir > 0 ? size - 1 - k : 2 + k;
            if (!gameGrid[size_t(j)][size_t(i)].slideable) continue;
            while (j + dir >= 1 && j + dir <= size &&
                   gameGrid[size_t(j + dir)][size_t(i)].empty()) {
                gameGrid[size_t(j + dir)][size_t(i)] = gameGrid[size_t(j)][size_t(i)];
                gameGrid[size_t(j)][size_t(i)] = Square{};
                j += dir;
            }
        }
}

void SwipeMaze::reposition() {
    // Counts the glides under way. Blocks travel different distances, so the last to arrive
    // reopens play; if none moved, the next swipe is taken at once.
    gliding_ = 0;
    for (int j = 1; j <= size; ++j)
        for (int i = 1; i <= size; ++i) {
            Square& sq = gameGrid[size_t(j)][size_t(i)];
            if (!sq.slideable || !sq.obj) continue;
            const engine::Point at = ijtoxy(i, j);
            // A slide changes only one coordinate, so the sum is the distance. At 100 ms a square,
            // three squares take 300 ms.
            const double travel = std::abs(sq.obj->x - at.x) + std::abs(sq.obj->y - at.y);
            if (travel < 1e-9) continue;
            ++gliding_;
            tween(sq.obj, {.props = {{"x", at.x}, {"y", at.y}},
                           .time = travel / assetSize * 100,
                           .onComplete = [this] {
                               if (--gliding_ <= 0) transitionInProgress = false;
                           }});
        }
    transitionInProgress = gliding_ > 0;
}

void SwipeMaze::slide(bool horizontal, int dir) {
    slog(std::string("slide ") +
         (horizontal ? (dir > 0 ? "right" : "left") : (dir > 0 ? "down" : "up")));
    if (horizontal)
        moveV(dir);
    else
        moveH(dir);
    reposition();
}

bool SwipeMaze::touchDrag(const engine::TouchEvent& e) {
    if (transitionInProgress) {
        // A finger held down through the glide can't start another slide; a new touch has to
        // begin.
        touchActive = false;
        return true;
    }
    if (e.phase == engine::TouchPhase::Began) {
        touchActive = true;
        return true;
    }
    if (!touchActive) return true;
    const double dx = e.x - e.xStart, dy = e.y - e.yStart;
    if (std::abs(dx) > hMargin && std::abs(dy) < lMargin) {
        touchActive = false;
        slide(true, dx > 0 ? 1 : -1);
    } else if (std::abs(dy) > hMargin && std::abs(dx) < lMargin) {
        touchActive = false;
        slide(false, dy > 0 ? 1 : -1);
    } else if (e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled) {
        touchActive = false;
        // Swipes too short or slanted for the tests above are settled on release, by the axis that
        // leads by more than 30. (120, 50) slides right and (40, -90) slides up, while (80, 70)
        // does nothing.
        const double lead = std::abs(dx) - std::abs(dy);
        if (std::abs(lead) > lMargin) {
            if (lead > 0)
                slide(true, dx > 0 ? 1 : -1);
            else
                slide(false, dy > 0 ? 1 : -1);
        }
    }
    return true;
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.swipemaze", scenes::SwipeMaze);
