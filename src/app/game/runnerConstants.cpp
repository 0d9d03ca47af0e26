/*
 * Builds the runner's table of values and keeps one shared copy that fits the height of the
 * content area. useAppRunnerConstants checks the stored lanes against the current height and has
 * makeRunnerConstants build a new table when they do not fit. laneY and laneAt then convert
 * between lane numbers and heights through the LINES_Y of the table they are given, so they need
 * one that has been filled.
 */
#include "app/game/runnerConstants.h"

#include <algorithm>
#include <cmath>

#include "engine/display.h"

namespace app::runner {

namespace {

// The player's two circles meet what they are meant for only: the large one
// coins, sums, answers, boosters and the finish, the small one obstacles.
constexpr std::uint16_t kPlayerBonus = 0x2, kPickups = 0x4, kPlayerHitbox = 0x8, kObstacles = 0x10;

}  // namespace

std::shared_ptr<Constants> makeRunnerConstants(double screenW, double screenH) {
    auto c = std::make_shared<Constants>();
    c->TYPE.MATH = "math";
    c->TYPE.ANSWER = "answer";
    c->TYPE.WALL = "wall";
    c->TYPE.MOBILE = "mobile";
    c->TYPE.COLLECTABLE = "coin";
    c->TYPE.BOOSTER = "booster";
    c->TYPE.ANSWER_GOOD = "answer_good";
    c->TYPE.ANSWER_BAD = "answer_bad";
    c->MOBILE_TYPE.VERTICAL = "vertical";
    c->MODE.ENDLESS = "endless";
    c->MOBILE_SPEED = 30;
    // The keys repeat the TYPE strings set above, so a changed type name has to change here and in
    // GAUGE_EFFECT too.
    c->SCORE_POINTS = {{"math", 5}, {"answer", 50}, {"wall", -20}, {"mobile", -20}, {"coin", 10}};
    c->GOOD_ANSWER_CONSECUTIVE = {};
    c->PLAYER_SPEED_DEBOOST = 0.5;
    c->PLAYER_SPEED_OBSTACLE_TIME = 1;
    c->PLAYER_BOOSTER_TIME = 1;
    c->PLAYER_HIT_INVINCIBLE_TIME = 1;
    c->TOPBAR_HEIGHT = 80;
    c->BOTTOM_BAR_HEIGHT = 100;
    c->BONUS_SLOW_CHRONO = "slowChrono";
    c->BONUS_SLOW_ALL = "slowAll";
    c->BONUS_FREEZE = "freeze";
    c->BONUS_TURN_COINS = "turnCoins";
    c->BONUS_OBSTACLE = "shield";
    c->BONUS_OBSTACLE_SCORE = "shieldScore";
    c->BONUS = {{"slowChrono", {0.5, "slow clock"}}, {"slowAll", {0.5, "slow motion"}},
                {"freeze", {0, "freeze"}},           {"turnCoins", {1, "coins"}},
                {"shield", {1, "shield"}},           {"shieldScore", {1, "gold shield"}}};
    // Five lanes between the top bar and the bonus bar.
    const double top = c->TOPBAR_HEIGHT, bottom = screenH - c->BOTTOM_BAR_HEIGHT;
    // On a screen 768 high the lanes share 80 to 668, so each is 117.6 high and the first centre
    // lies at 138.8. The minimum of 40 takes over when less than 200 is left between the bars.
    c->LINE_HEIGHT = std::max(40.0, (bottom - top) / 5);
    for (int i = 0; i < 5; ++i) c->LINES_Y.push_back(top + c->LINE_HEIGHT * (i + 0.5));
    // A width of 1024 gives 204.8; from 1300 on the value stays at 260.
    c->PLAYER_X = std::min(260.0, screenW * 0.2);
    c->PLAYER_SPEED_MAX = {400, 900};
    c->PLAYER_SPEED_INIT = {240, 900};
    c->PLAYER_SPEED_BOOST = 1.8;
    c->PLAYER_ROTATION_MAX = 15;
    c->PLAYER_CONTROL_RATIO = 1;
    c->PLAYER_COLLECTIBLE_COMBO = {{3, 2}, {6, 3}};
    c->PLAYER_GAUGE_MAX = 10;
    c->PLAYER_GAUGE_DEPLETE_EVERY = 2;
    c->GAUGE_EFFECT = {{"wall", -2},       {"mobile", -2},     {"coin", 0.5},
                       {"answer_good", 3}, {"answer_bad", -2}, {"answer", 0}};
    c->FILTER_PLAYER_BONUS_COLLISION = {kPlayerBonus, kPickups, 0};
    c->FILTER_PLAYER_HITBOX_COLLISION = {kPlayerHitbox, kObstacles, 0};
    return c;
}

void useAppRunnerConstants() {
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    auto& c = runnerConstants();
    // The stored table fits when the lower edge of its last lane meets the top of the bottom bar;
    // half a unit of tolerance absorbs rounding. The emptiness test has to come first, because
    // back() on an empty vector is undefined.
    if (c && !c->LINES_Y.empty() && c->BOTTOM_BAR_HEIGHT > 0 &&
        std::abs(c->LINES_Y.back() + c->LINE_HEIGHT / 2 - (H - c->BOTTOM_BAR_HEIGHT)) < 0.5)
        return;
    c = makeRunnerConstants(W, H);
}

double laneY(const Constants& c, int lane) {
    if (c.LINES_Y.empty()) return 0;
    // Lane 0 reads the first centre and lane 9 of five the last. The empty case has returned
    // already, since clamp must not get an upper bound of 0 below its lower bound of 1.
    return c.LINES_Y[size_t(std::clamp(lane, 1, int(c.LINES_Y.size())) - 1)];
}

// A height exactly between two lanes goes to the smaller number, because a later lane must be
// strictly nearer to win. Without lanes the answer is 1.
int laneAt(const Constants& c, double y) {
    int best = 1;
    for (size_t i = 0; i < c.LINES_Y.size(); ++i)
        if (std::abs(c.LINES_Y[i] - y) < std::abs(laneY(c, best) - y)) best = int(i + 1);
    return best;
}

double bonusSeconds(const std::string& bonusId) { return bonusId == "freeze" ? 3 : 6; }

}  // namespace app::runner
