/*
 * The game runs in a loop: popBall puts a motionless ball on the left, ballLauncher turns the
 * touch on it into a velocity and sets its body free, and one second after the throw popBall is
 * called again. The court and the basket are static bodies on the frame's activity layer, so the
 * frame is built before them. preCollision watches the basket's mouth, counts the balls and ends
 * the game at the target. The balls list ties these together: it finds the ball behind a colliding
 * picture and keeps the age order by which the oldest is dropped.
 */
#include "scenes/games/balltrap.h"

#include <cmath>

#include "app/game/starUiEffect.h"
#include "engine/easing.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes {

using engine::Point;
namespace display = engine::display;
namespace physics = engine::physics;

namespace {

const engine::Logger blog("BALLTRAP");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }

std::shared_ptr<engine::Rect> staticRect(engine::Group* layer, double x, double y, double w,
                                         double h, double friction, double bounce) {
    auto r = display::newRect(layer, x, y, w, h);
    r->setFillColor({1, 1, 1, 1});
    physics::BodyOptions o;
    o.type = physics::BodyType::Static;
    physics::Element el;
    el.friction = friction;
    el.bounce = bounce;
    o.elements = {el};
    physics::addBody(r, o);
    return r;
}

}  // namespace

void BallTrap::onCreate() {
    tutorial = "balltrap";
    contentData.set("timer", false);
    contentData.set("showscore", true);
    // Its own gravity; the world goes when the scene hides.
    usePhysics(0, gravityValue, WorldAtHide::stop);
    auto& f = buildFrame();
    f.setTarget(scoreTarget);
    buildDecor();
    buildBasket();
}

// The first ball waits for the starter's callback; later ones are asked for by the throw before
// them.
void BallTrap::onShow() {
    frame->startStarter([this] { popBall(); });
}

// ---------------------------------------------------------------- the court

void BallTrap::buildDecor() {
    auto* layer = frame->activityLayer.get();
    // Half of the ground lies below the screen.
    staticRect(layer, W() / 2, H(), W(), H() / 20, 1, 0.3)->name = "ground";
    staticRect(layer, 0, H() / 2, W() / 20, H(), 1, 0.3)->name = "leftWall";
    staticRect(layer, W(), H() / 2, W() / 20, H(), 1, 0.3)->name = "rightWall";
}

// The three shapes share the bottom edge P.y. With a radius of 30, width is 120, the inner edges
// of rim and backboard lie 100 apart and the mouth between them is 80 wide, 10 clear of each side,
// so a ball of 60 cannot drop through without touching it.
void BallTrap::buildBasket() {
    auto* layer = frame->activityLayer.get();
    const double width = 4 * ballRadius, element = 20;
    const Point P{0.85 * W(), 0.5 * H()};
    backboard = staticRect(layer, P.x, P.y - 90, element, 180, 1, 0.5);
    backboard->name = "backboard";
    rim = staticRect(layer, P.x - width, P.y - 15, element, 30, 1, 0.5);
    rim->name = "rim";
    // The mouth: balls pass through it, and the first pass of each counts.
    detector = staticRect(layer, P.x - width / 2, P.y - 5, width - 2 * element, 10, 0, 0);
    detector->name = "basketMouth";
    detector->alpha = 0;
    if (auto* body = physics::bodyOf(detector.get()))
        body->setPreCollisionListener(
            [this](const physics::CollisionEvent& e) { preCollision(e); });
}

void BallTrap::preCollision(const physics::CollisionEvent& e) {
    // Done before the tests below, so that a ball already counted, or one arriving after the fifth
    // basket, also passes through the mouth instead of bouncing off it.
    if (e.setEnabled) e.setEnabled(false);
    std::shared_ptr<Ball> ball;
    for (auto& b : balls)
        if (b->image.get() == e.other) ball = b;
    if (!ball || ball->isCounted || basketCount >= scoreTarget) return;
    if (auto star = app::starUiEffect::create(detector->x, detector->y, 0.8, false))
        frame->activityLayer->insert(star);
    ball->isCounted = true;
    ++basketCount;
    frame->addScore(1);
    if (basketCount == scoreTarget) won();
}

// ---------------------------------------------------------------- balls

void BallTrap::popBall() {
    // The delayed call from a throw can come after the last basket; it then adds nothing.
    if (basketCount == scoreTarget || !frame || !frame->activityLayer) return;
    if (balls.size() > maxBallsOnScreen) {
        balls.front()->image->removeSelf();
        balls.erase(balls.begin());
    }
    auto img = display::newImage(frame->activityLayer.get(), ballPath);
    if (!img) {
        blog("no ball picture " + std::string(ballPath));
        return;
    }
    auto ball = std::make_shared<Ball>();
    ball->image = img;
    img->name = "ball";
    img->x = 0.2 * W();
    img->y = H() / 2;
    // Brings the picture to the body's diameter: one 120 wide gets scale 0.5, so it shows 60 wide.
    const double scale = img->width() > 0 ? 2 * ballRadius / img->width() : 1;
    img->xScale = img->yScale = scale;
    physics::BodyOptions o;
    o.type = physics::BodyType::Kinematic;  // held still until thrown
    physics::Element el;
    el.density = 1;
    el.bounce = 0.5;
    el.friction = 0.3;
    el.radius = ballRadius;
    o.elements = {el};
    physics::addBody(img, o);
    balls.push_back(ball);

    // Grows from 0.05 up to the scale set above, so that scale must be in place before the tween
    // starts.
    engine::TweenParams grow;
    grow.props = {{"xScale", 0.05}, {"yScale", 0.05}};
    grow.time = popInMs;
    grow.easing = engine::easing::outBack;
    tweenFrom(img, grow);

    // The list owns the ball; a weak reference keeps the listener from holding on to one that was
    // dropped.
    std::weak_ptr<Ball> weak = ball;
    ball->launcher = onTouch([this, weak](const engine::TouchEvent& e) {
        auto b = weak.lock();
        return b && ballLauncher(b, e);
    });
}

// The pull is reversed and multiplied: a finger 40 left of and 20 below the ball gives (100, -50),
// to the right and up.
Point BallTrap::launchVelocity(Point p, double x, double y) {
    return {(p.x - x) * launchPowerMult, (p.y - y) * launchPowerMult};
}

// Began decides whether the touch holds this ball, Moved redraws the preview, and whatever phase
// follows throws it.
bool BallTrap::ballLauncher(const std::shared_ptr<Ball>& ball, const engine::TouchEvent& e) {
    using engine::TouchPhase;
    if (e.phase == TouchPhase::Began) {
        if (!frame || !frame->canPlay) return false;
        ball->from = {ball->image->x, ball->image->y};
        // Only a touch on the ball's square takes it (its edge too, whatever the last
        // bits of the subtraction).
        const double reach = ballRadius + 1e-9;
        ball->held = std::abs(e.x - ball->from.x) <= reach && std::abs(e.y - ball->from.y) <= reach;
        return ball->held;
    }
    if (!ball->held) return false;
    if (e.phase == TouchPhase::Moved) {
        hidePrediction();
        if (enableHelper) updatePrediction(ball->from, launchVelocity(ball->from, e.x, e.y));
        return true;
    }
    hidePrediction();
    const Point v = launchVelocity(ball->from, e.x, e.y);
    if (auto* body = physics::bodyOf(ball->image.get())) {
        // A kinematic body ignores gravity, so it turns dynamic before it gets its speed.
        body->setType(physics::BodyType::Dynamic);
        body->setLinearVelocity(v.x, v.y);
    }
    ball->held = false;
    after(ballPopDelay, [this] { popBall(); });
    // A thrown ball no longer listens, so it cannot be caught and thrown again in flight.
    stopListening(ball->launcher);
    ball->launcher = 0;
    return true;
}

// ---------------------------------------------------------------- preview

Point BallTrap::getTrajectoryPoint(Point p, Point v, int n) {
    // Gravity adds speed at each step, so the fall is the sum 1 + 2 + ... + n times 20/30: after 3
    // steps 6 * 20/30 = 4, after 45 steps 690.
    const double t = 1.0 / 30;  // one physics step a frame
    return {p.x + n * t * v.x, p.y + n * t * v.y + 0.25 * (n * n + n) * 2 * gravityValue * t};
}

void BallTrap::updatePrediction(Point p, Point v) {
    // The dots are made once and moved: the preview follows the finger every frame.
    if (dots.empty())
        for (int i = 0; i < nbPredictionPoints; ++i) {
            auto c = display::newCircle(frame->activityLayer.get(), 0, 0, 5);
            c->alpha = 0.5;
            c->setFillColor({1, 1, 1, 1});
            c->name = "predictionDot";
            dots.push_back(c);
        }
    for (int i = 1; i <= nbPredictionPoints; ++i) {
        // Every third step gets a dot, so the 15 dots reach step 45, or 1.5 s of flight.
        const Point at = getTrajectoryPoint(p, v, 3 * i);
        auto& d = dots[size_t(i - 1)];
        d->x = at.x;
        d->y = at.y;
        d->isVisible = true;
        // Balls made after the dots would otherwise be drawn over them.
        if (auto* parent = d->parent()) parent->toFront(d.get());
    }
}

void BallTrap::hidePrediction() {
    for (auto& d : dots) d->isVisible = false;
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.balltrap", scenes::BallTrap);
