// Players of the action and physics games: the ball trap, slicing, the three
// runners (jumping, steering into the right card, steering into the answer of a
// sum) and the fishing hook.
#include <cmath>
#include <limits>

#include "app/game/gameScene.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "scenes/games/balltrap.h"
#include "scenes/games/cubes.h"
#include "scenes/games/ninja.h"
#include "scenes/games/plateformer.h"
#include "scenes/games/smartrace.h"
#include "walker/players/moves.h"

namespace {

using namespace walker::moves;
using engine::Point;

// Where a finger pulled back from the ball throws it through the basket's
// mouth from above, clear of the rim and the backboard: the child's aim,
// taken from the path the preview dots draw. Nullopt when no pull does.
std::optional<Point> aimAtBasket(const scenes::BallTrap& g, Point ball) {
    using scenes::BallTrap;
    auto box = [](const engine::DisplayObject& o) { return o.contentBounds(); };
    const auto mouth = box(*g.detector), rim = box(*g.rim), board = box(*g.backboard);
    const double r = BallTrap::ballRadius + 4;
    const double mouthX = (mouth.xMin + mouth.xMax) / 2, mouthY = (mouth.yMin + mouth.yMax) / 2;
    auto clear = [&](Point q, const engine::Bounds& b) {
        const double dx = std::max({b.xMin - q.x, 0.0, q.x - b.xMax});
        const double dy = std::max({b.yMin - q.y, 0.0, q.y - b.yMax});
        return dx * dx + dy * dy > r * r;
    };
    std::optional<Point> best;
    double bestMiss = 8;  // the ball must fall within 8 of the mouth's middle
    for (double fx = 5; fx <= std::min(ball.x - 2, 300.0); fx += 5)
        for (double fy = -300; fy <= 300; fy += 5) {
            const Point finger{ball.x - fx, ball.y + fy};
            const Point v = BallTrap::launchVelocity(ball, finger.x, finger.y);
            Point prev = ball;
            for (int n = 1; n < 400; ++n) {
                const Point q = BallTrap::getTrajectoryPoint(ball, v, n);
                if (!clear(q, rim) || !clear(q, board)) break;
                if (prev.y < mouthY && q.y >= mouthY) {
                    const double x = prev.x + (q.x - prev.x) * (mouthY - prev.y) / (q.y - prev.y);
                    if (std::abs(x - mouthX) < bestMiss) {
                        bestMiss = std::abs(x - mouthX);
                        best = finger;
                    }
                    break;
                }
                if (q.x > board.xMax || q.y > mouth.yMax + 400) break;
                prev = q;
            }
        }
    return best;
}

// Pulls each ball back along the aim and lets go, until five baskets.
void playBallTrap(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::BallTrap>();
    if (!g) return;
    int throws = 0;
    for (; throws < 20 && !ended(p) && g->basketCount < scenes::BallTrap::scoreTarget; ++throws) {
        std::shared_ptr<scenes::BallTrap::Ball> ball;
        if (!advanceUntil(
                p,
                [&] {
                    ball = g->balls.empty() ? nullptr : g->balls.back();
                    return ball && engine::physics::bodyOf(ball->image.get()) &&
                           engine::physics::bodyOf(ball->image.get())->type() ==
                               engine::physics::BodyType::Kinematic &&
                           ball->image->xScale > 0.9 * ball->image->yScale && !ball->held;
                },
                3000))
            break;
        p.app.advance(scenes::BallTrap::popInMs + 100);
        const Point at{ball->image->x, ball->image->y};
        const auto finger = aimAtBasket(*g, at);
        if (!finger) {
            p.note("balltrap: no throw reaches the basket");
            return;
        }
        drag(p, at, *finger, 6);
        advanceUntil(
            p, [&] { return ball->isCounted; }, 4000, 100);
    }
    p.note("balltrap: " + std::to_string(throws) + " throws, " + std::to_string(g->basketCount) +
           " baskets");
}
WALKER_PLAYER("scenes.games.balltrap", playBallTrap);

// Swipes through the asked picture once it flies well up the screen.
void playNinja(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::Ninja>();
    if (!g) return;
    const double H = engine::display::contentHeight();
    int slices = 0;
    for (int guard = 0; guard < 40 && !ended(p); ++guard) {
        std::shared_ptr<scenes::Ninja::Target> answer;
        auto flying = [&] {
            answer = nullptr;
            if (!g->frame->canPlay) return false;
            for (auto& [n, t] : g->tiles)
                if (t->isAnswer && t->image && shown(*t->image)) {
                    const Point c = centre(*t->image);
                    if (c.y < 0.6 * H && c.y > 0.15 * H) answer = t;
                }
            return answer != nullptr;
        };
        if (!advanceUntil(p, flying, 12000, 1000.0 / 30)) break;
        const int question = g->questionNumber;
        const double a = g->assetSize;
        auto& in = engine::runtime().input();
        Point c = centre(*answer->image);
        in.touch(engine::TouchPhase::Began, 0, c.x - 0.8 * a, c.y);
        p.app.frames(1);
        c = centre(*answer->image);
        in.touch(engine::TouchPhase::Moved, 0, c.x, c.y + 3);
        p.app.frames(1);
        c = centre(*answer->image);
        in.touch(engine::TouchPhase::Moved, 0, c.x + 0.8 * a, c.y + 6);
        p.app.frames(2);
        in.touch(engine::TouchPhase::Ended, 0, c.x + 0.8 * a, c.y + 6);
        p.app.frames(1);
        ++slices;
        advanceUntil(
            p, [&] { return g->questionNumber != question; }, 4000, 100);
    }
    p.note("ninja: " + std::to_string(slices) + " swipes");
}
WALKER_PLAYER("scenes.games.ninja", playNinja);

std::shared_ptr<scenes::Runner::Card> rightCard(const scenes::Runner& g) {
    for (auto& c : g.cards)
        if (c->isAnswer) return c;
    return nullptr;
}

Point onScreen(const engine::DisplayObject& o) {
    return o.parent() ? o.parent()->localToContent(o.x, o.y) : Point{o.x, o.y};
}

// Stays on the ground for a low answer and jumps in time for a high one.
void playPlatform(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::Plateformer>();
    if (!g) return;
    const scenes::Runner::Card* jumpedFor = nullptr;
    int jumps = 0;
    for (int f = 0; f < 30 * 300 && !ended(p); ++f) {
        auto right = rightCard(*g);
        if (right && right.get() != jumpedFor && right->number == 1 && g->validMove &&
            g->jumpState == "none" && g->character) {
            const double ahead = onScreen(*right->group).x - onScreen(*g->character).x;
            if (ahead < 240 && ahead >= 200) {
                p.app.tap(800, 650);
                jumpedFor = right.get();
                ++jumps;
            }
        }
        p.app.frames(1);
    }
    p.note("plateformer: " + std::to_string(jumps) + " jumps");
}
WALKER_PLAYER("scenes.games.plateformer", playPlatform);

// Drags the character up or down to the right card of each question.
void playRace(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::SmartRace>();
    if (!g) return;
    const scenes::Runner::Card* steered = nullptr;
    auto& in = engine::runtime().input();
    int drags = 0;
    for (int f = 0; f < 30 * 240 && !ended(p); ++f) {
        if (!g->cards.empty() && g->cards.front().get() != steered && g->character) {
            steered = g->cards.front().get();
            if (auto right = rightCard(*g)) {
                // The finger's move is the character's, in screen units.
                const double dy = onScreen(*right->group).y - onScreen(*g->character).y;
                in.touch(engine::TouchPhase::Began, 0, 900, 400);
                p.app.frames(1);
                in.touch(engine::TouchPhase::Moved, 0, 900, 400 + dy);
                p.app.frames(30);
                in.touch(engine::TouchPhase::Ended, 0, 900, 400 + dy);
                ++drags;
            }
        }
        p.app.frames(1);
    }
    p.note("smartrace: " + std::to_string(drags) + " drags");
}
WALKER_PLAYER("scenes.games.smartrace", playRace);

// No end: lowers the hook among the fish, then leaves by the back button.
void playFishing(walker::Play& p) {
    if (!waitForPlay(p)) return;
    auto* g = scene<scenes::Cubes>();
    if (g && g->hook && g->hook->body) {
        const Point from = centre(*g->hook->body);
        drag(p, from, {from.x, engine::display::contentHeight() * 0.75}, 10);
        p.app.advance(1500);
    }
    back(p);
}
WALKER_PLAYER("scenes.games.cubes", playFishing);

// The value of a sum as its question line writes it ("6-2"); nullopt for anything else.
std::optional<double> sumOf(const std::string& line) {
    double total = 0, term = 0;
    int sign = 1;
    bool digits = false;
    for (char ch : line) {
        if (ch >= '0' && ch <= '9') {
            term = term * 10 + (ch - '0');
            digits = true;
        } else if (ch == '+' || ch == '-') {
            if (!digits) return std::nullopt;
            total += sign * term;
            term = 0;
            digits = false;
            sign = ch == '+' ? 1 : -1;
        } else if (ch != ' ') {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    return total + sign * term;
}

// Starts the run with a release, then steers as a child reading the screen does:
// along the middle lane while the sum comes, then, once the answers' previews
// show, onto the lane of the one that the sum gives; at the end, "OK".
void playSumsRace(walker::Play& p) {
    using app::runner::GameScene;
    auto* g = scene<GameScene>();
    if (!g || !advanceUntil(
                  p, [&] { return g->loaded(); }, 5000))
        return;
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    p.app.tap(W / 2, H / 2);
    auto sprite = p.app.find("runner.player");
    auto line = std::dynamic_pointer_cast<engine::Text>(p.app.find("runner.question"));
    if (!sprite || !line) return;
    const double middle = engine::display::contentHeight() / 2;
    double lane = middle;
    int drags = 0;
    for (int t = 0; t < 1500 && scene<GameScene>() == g && !g->endGameGroup; ++t) {
        double want = lane;
        const auto value = sumOf(line->text());
        if (value && g->physicPopAnswers) {
            for (const auto& preview : *g->physicPopAnswers) {
                auto text = std::dynamic_pointer_cast<engine::Text>(
                    findAll(dynamic_cast<engine::Group&>(*preview),
                            [](const engine::DisplayObject& o) {
                                return o.name == "runner.previewText";
                            })
                        .front());
                if (text && sumOf(text->text()) == value) want = centre(*preview).y;
            }
        }
        const double y = centre(*sprite).y;
        if (std::abs(want - y) > 8) {
            drag(p, {W / 2, H / 2}, {W / 2, H / 2 + (want - y)}, 6);
            ++drags;
        }
        lane = want;
        p.app.advance(100);
    }
    if (!g->endGameGroup) {
        p.note("sums race: no end after " + std::to_string(drags) + " drags");
        return;
    }
    p.note("sums race: " + std::to_string(drags) + " drags, score " +
           std::to_string(int(app::runner::player()->score)));
    p.app.advance(500);
    tapVisible(p, p.app.find("runner.endOk"));
    p.app.advance(1000);
}
WALKER_PLAYER("scripts.game.gameScene", playSumsRace);

}  // namespace
