/*
 * Drives the runner's one player object, which moves forward at its speed while fingers set a
 * destination for it to chase. init takes the current constants, builds the sprite and resets the
 * run; without constants the touch and frame methods do nothing. touchListener records only where
 * to go, and onEveryFrame does the moving, after running the active bonuses. The frame's result is
 * 0 when frozen, -1 when the endless gauge is empty and 1 otherwise. speedSave holds the run's
 * base speed, from which boosts are computed and to which restoreSpeed returns.
 */
#include "app/game/player.h"

#include <algorithm>
#include <cmath>

#include "corelib/coreapp.h"
#include "corelib/ui/objectData.h"
#include "engine/log.h"

namespace app::runner {

namespace {

const engine::Logger llog("PLAYER");

std::string num(double n) { return engine::Value(n).asString(); }

const corelib::ModuleRegistration reg(Player::kModule,
                                      [] { return engine::Value::handle(player()); });

}  // namespace

double Constants::points(const std::string& type) const {
    auto it = SCORE_POINTS.find(type);
    return it == SCORE_POINTS.end() ? 0 : it->second;
}

double Constants::gaugeEffect(const std::string& type) const {
    auto it = GAUGE_EFFECT.find(type);
    return it == GAUGE_EFFECT.end() ? 0 : it->second;
}

// Returned by reference so that a caller can install a set of constants. A player keeps the set it
// took until its next init.
std::shared_ptr<const Constants>& runnerConstants() {
    static std::shared_ptr<const Constants> c;
    return c;
}

engine::Value requireValue(const std::string& name) {
    if (!corelib::CoreApp::hasModule(name)) {
        engine::log("[RUNNER] no module " + name);
        return engine::Value();
    }
    return corelib::coreapp().require(name);
}

void logWrongModule(const std::string& name) {
    engine::log("[RUNNER] module " + name + " is not of the kind the runner calls");
}

std::shared_ptr<Player> player() {
    // One instance serves the module and direct callers alike, so its state outlives a run and
    // init has to reset it.
    static auto p = std::make_shared<Player>();
    return p;
}

bool Player::endless() const {
    // An empty ENDLESS is ruled out first, or a run started without a mode would match it.
    return c_ && !c_->MODE.ENDLESS.empty() && currentStage == c_->MODE.ENDLESS;
}

void Player::init(PhysicsWorld, std::shared_ptr<PlayerUI> playerUi, const engine::Value& params,
                  double speedRatioX, double gaugeMultiplier) {
    c_ = runnerConstants();
    if (!c_) {
        llog("no runner constants");
        return;
    }
    const Constants& c = *c_;
    ui = std::move(playerUi);
    engine::Value custom = params.get("custom");
    // Dropped first, so that a skin that fails to load does not leave the last run's sprite in
    // use.
    sprite.reset();
    turbo.reset();
    if (auto skin = requireModule<PlayerSkin>("scripts.game.playerSkin")) {
        SkinSprite s = skin->loadSprite(c.LINE_HEIGHT, custom.get("skin"), custom.get("hat"));
        sprite = s.sprite;
        turbo = s.turbo;
    }
    if (!sprite) {
        llog("no player sprite");
        // An empty group stands in, so the run can still move and collide without a picture.
        sprite = std::make_shared<engine::Group>();
    }
    sprite->x = c.PLAYER_X;
    // Starts on the third lane, or on the last when there are fewer.
    sprite->y = c.LINES_Y.size() >= 3 ? c.LINES_Y[2] : (c.LINES_Y.empty() ? 0 : c.LINES_Y.back());
    sprite->rotation = 0;
    sprite->alpha = 1;
    xShift = c.PLAYER_X;
    origin = {sprite->x, sprite->y};
    if (engine::physics::isStarted()) {
        engine::physics::BodyOptions o;
        auto circle = [](double radius, engine::physics::CollisionFilter f) {
            engine::physics::Element e;
            e.density = 1;
            e.friction = 0.3;
            e.bounce = 0.3;
            e.radius = radius;
            e.filter = f;
            return e;
        };
        // Two circles on one body: the larger meets pick-ups, the smaller obstacles, so coins are
        // caught from further away than obstacles hit.
        o.elements = {circle(17, c.FILTER_PLAYER_BONUS_COLLISION),
                      circle(10, c.FILTER_PLAYER_HITBOX_COLLISION)};
        engine::physics::addBody(sprite, o);
    }

    name = "player";
    levelTime = 0;
    score = 0;
    speed = {c.PLAYER_SPEED_MAX.x * speedRatioX, c.PLAYER_SPEED_MAX.y};
    speedSave = speed;
    speedSaveKnown = true;
    multiplicator.coin = 1;
    multiplicator.math = 1;
    hitted = false;
    activateBonus.clear();
    stats = {};
    isAccelerating = false;
    isInQuestionZone = false;
    nextQuestionVoid = false;
    blinkCount = -1;
    // Has to be set before endless() is asked, since that compares it.
    currentStage = params.get("mode").asString();
    if (endless()) {
        gauge = c.PLAYER_GAUGE_MAX;
        gaugeTime = c.PLAYER_GAUGE_DEPLETE_EVERY;
        gaugeMult = gaugeMultiplier;
    }
    xDest.reset();
    yDest.reset();
    // A new run starts afresh: no blink, ramp or finger of the last run.
    invincibleTimer = 0;
    timerBooster = 0;
    speedGoalX = speed.x;
    speedGoalXstep = 0;
    touchLast.reset();
    touch.reset();
}

bool Player::touchListener(const engine::TouchEvent& e) {
    if (!c_ || !sprite) return true;
    using engine::TouchPhase;
    switch (e.phase) {
        case TouchPhase::Began:
            touchLast = engine::Point{e.x, e.y};
            touch = touchLast;
            // The height is steered from here: yDest is this y plus the finger's whole vertical
            // travel.
            origin = {sprite->x, sprite->y};
            xDest = sprite->x;
            break;
        case TouchPhase::Moved:
            if (!touchLast) break;
            // The x destination grows by each move's own step, because the player also advances
            // between events. At a ratio of 1.5, a finger going from 100 to 110 to 130 adds 15,
            // then 30.
            xDest = xDest.value_or(sprite->x) + (e.x - touchLast->x) * c_->PLAYER_CONTROL_RATIO;
            yDest = origin.y + (e.y - touchLast->y) * c_->PLAYER_CONTROL_RATIO;
            touchLast->x = e.x;  // its y stays where the finger went down
            touch = engine::Point{e.x, e.y};
            break;
        case TouchPhase::Ended:
            touchLast.reset();
            touch.reset();
            xDest.reset();  // yDest stays: the player still reaches the last height asked for
            break;
        default:
            break;
    }
    return true;
}

int Player::onEveryFrame(double dt, double gameGroupX) {
    if (!c_ || !sprite) return 1;
    const Constants& c = *c_;
    // The ids are copied because a bonus receives the player and may change activateBonus while it
    // runs.
    std::vector<std::string> active;
    for (const auto& [id, b] : activateBonus) active.push_back(id);
    if (!active.empty()) {
        auto bonus = requireModule<Bonus>("scripts.game.bonus");
        for (const auto& id : active)
            if (bonus) bonus->genericBonus(*this, dt, id);
    }
    // Leaves before any movement, blinking or gauge drain, so all of them pause. The bonuses have
    // already had their turn, which lets the freeze itself run out.
    if (isBonusActive(c.BONUS_FREEZE)) return 0;

    if (endless()) {
        // The distance is the group's x with its sign turned: -1234.6 scores 1234.
        score = std::floor(-gameGroupX);
        updateScoreUI();
    }
    double factor = 1;
    if (auto it = activateBonus.find(c.BONUS_SLOW_ALL); it != activateBonus.end())
        factor = it->second.effect;
    const double dx = speed.x * dt * factor;
    sprite->x += dx;
    // The destination travels forward with the player, so the distance left to steer is unchanged
    // by the run itself.
    if (xDest) *xDest += dx;

    if (invincibleTimer > 0) {
        ++blinkCount;
        // Switches between 1 and 0.3 on each frame while the timer lasts.
        sprite->alpha = sprite->alpha > 0.65 ? 0.3 : 1;
        invincibleTimer -= dt;
        if (invincibleTimer <= 0) {
            blinkCount = -1;
            sprite->alpha = 1;
        }
    }

    if (timerBooster > 0) {
        timerBooster -= dt;
        speed.x += speedGoalXstep * dt;
        // Passing the goal or running out of time lands on the goal exactly.
        if (speed.x > speedGoalX || timerBooster < 0) speed.x = speedGoalX;
    }

    const double yMin = c.LINES_Y.empty() ? 0 : c.LINES_Y.front() + c.LINE_HEIGHT / 2;
    const double yMax = c.LINES_Y.empty() ? 0 : c.LINES_Y.back() - c.LINE_HEIGHT / 2;
    // Moves one coordinate towards its destination by at most speed.y * dt, on either axis. The
    // tilt closes half the gap on each call: with a limit of 20 and the destination far enough
    // below, the rotation goes 10, 15, 17.5.
    auto steer = [&](double& value, double dest, bool inBounds) {
        if (dest == value) return;
        const double distance = std::fabs(dest - value);
        const double step = std::min(speed.y * dt, distance);
        const double tilt = std::min(distance, c.PLAYER_ROTATION_MAX);
        if (dest < value) {
            value -= step;
            if (inBounds) sprite->rotation += (-tilt - sprite->rotation) / 2;
        } else {
            value += step;
            sprite->rotation += (tilt - sprite->rotation) / 2;
        }
        // The last step lands on the destination itself, so that "reached" holds.
        if (step >= distance) value = dest;
    };
    if (xDest) steer(sprite->x, *xDest, true);
    if (yDest) steer(sprite->y, *yDest, *yDest >= yMin && *yDest <= yMax);
    // The equality can be trusted because steer ends on the destination itself.
    if (!xDest && (!yDest || *yDest == sprite->y)) sprite->rotation = 0;

    if (c.PLAYER_GAUGE_DEPLETE_EVERY > 0) return updateGauge(std::nullopt, dt);
    return 1;
}

void Player::updateScoreUI() {
    if (ui && ui->score) ui->score->setText(num(score));
}

void Player::updateScore(double points) {
    if (!c_ || endless()) return;  // the endless run's score is the distance
    // Penalties cannot take the score below zero.
    score = std::max(0.0, score + points);
    updateScoreUI();
    if (ui && ui->multiplicator)
        ui->multiplicator->setText(multiplicator.coin > 1 ? "Combo x " + num(multiplicator.coin)
                                                          : "");
    // A call with 0 points refreshes the texts without a pop-up.
    if (points != 0)
        if (auto fx = requireModule<GameFX>("scripts.game.gameFX")) fx->showPopScore(*this, points);
}

double Player::multiplicatorForCoin(double coins) const {
    double m = 1;
    if (!c_) return m;
    // The last tier that fits wins, so the tiers must be listed in rising order. With 3 coins for
    // x2 and 6 for x3, 2 coins give 1, 4 give 2 and 7 give 3.
    for (const auto& tier : c_->PLAYER_COLLECTIBLE_COMBO)
        if (tier.successive <= coins) m = tier.multiplicator;
    return m;
}

int Player::updateGauge(const std::optional<std::string>& type, std::optional<double> dt) {
    if (!c_ || !endless()) return 1;
    const Constants& c = *c_;
    // An event's type takes precedence over elapsed time; a call gives one or the other.
    if (type) {
        double change = c.gaugeEffect(*type);
        // The run's multiplier weighs only on wrong answers.
        if (*type == c.TYPE.ANSWER_BAD) change *= gaugeMult;
        gauge += change;
        llog("player gauge " + num(gauge));
    } else if (dt) {
        gaugeTime -= *dt;
        // At most one unit drains per call, and the countdown then restarts in full.
        if (gaugeTime <= 0) {
            gauge -= 1;
            gaugeTime = c.PLAYER_GAUGE_DEPLETE_EVERY;
        }
    }
    // The inner max keeps the upper bound from falling below the lower one, which clamp does not
    // allow.
    gauge = std::clamp(gauge, 0.0, std::max(0.0, c.PLAYER_GAUGE_MAX));
    if (ui && ui->gauge) ui->gauge->setText(num(gauge));
    return gauge <= 0 ? -1 : 1;
}

void Player::setSpeed(std::optional<Speed> s) { speed = s.value_or(Speed{}); }

void Player::accelerateUntilAnswer() {
    if (!c_) return;
    isAccelerating = true;
    // Computed from the saved speed, so repeated calls do not compound: 200 with a boost of 2
    // stays at 400.
    Speed boosted{speedSave.x * c_->PLAYER_SPEED_BOOST, speedSave.y * c_->PLAYER_SPEED_BOOST};
    llog("Accelerating : from " + num(speed.x) + " to " + num(boosted.x));
    speed = boosted;
    if (turbo) {
        turbo->isVisible = true;
        turbo->play();
    }
}

void Player::restoreSpeed() {
    if (!c_) return;
    // While isAccelerating is set the boosted speed comes back, so the flag must be cleared first
    // to return to the base speed.
    if (isAccelerating) {
        speed = {speedSave.x * c_->PLAYER_SPEED_BOOST, speedSave.y * c_->PLAYER_SPEED_BOOST};
    } else if (speedSaveKnown) {
        if (turbo) {
            turbo->isVisible = false;
            turbo->pause();
        }
        speed = speedSave;
        llog("restore speed to " + num(speed.x));
    }
}

void Player::resetSpeed() {
    // speedSave is left alone, so a later restoreSpeed still returns to the run's own speed.
    if (c_) speed = c_->PLAYER_SPEED_INIT;
}

bool Player::genericOnBonus(const engine::TouchEvent& e) {
    // Only one bonus can run at a time: a tap does nothing while another is active.
    if (!c_ || !activateBonus.empty() || !e.target) return true;
    const corelib::ObjectData* data = corelib::findObjectData(e.target);
    const std::string id = data ? data->fields.get("bonus").asString() : std::string();
    auto bar = requireModule<BonusUI>("scripts.game.bonusUI");
    auto record = c_->BONUS.find(id);
    if (!bar || id.empty() || record == c_->BONUS.end()) return true;
    auto entry = bar->get(id);
    // A bonus missing from the bar, or showing its inactive cover, cannot be used.
    if (!entry || (entry->inactiveBonusUI && entry->inactiveBonusUI->isVisible)) return true;
    bar->removeOneBonus(id);
    bar->inactiveBonus();
    llog("genericOnBonus " + record->second.label);
    // Adding the entry is what starts the bonus: the next onEveryFrame finds it and runs it.
    activateBonus[id] = record->second;
    return true;
}

}  // namespace app::runner
