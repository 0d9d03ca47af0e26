/*
 * Runs one level of a side-scrolling arithmetic runner, from loading to the end panel. create
 * settles the level and the modules, show builds the world, and the first touch leads through the
 * countdown to startRun, which attaches the frame step. Each frame scrolls the world, builds
 * objects from the pending descriptions and drops those left behind, while collisions reported
 * through the factory's callback change score, speed and the question line. Pausing and ending
 * both detach the frame and touch listeners and stop the physics. Deferred calls test a shared
 * alive token first, since they can outlast the run that made them.
 */
#include "app/game/gameScene.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/sceneManager.h"
#include "app/game/explosionSprites.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/Debug.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/tween.h"

namespace app::runner {

namespace {

using engine::Table;
using engine::Value;

const engine::Logger llog("GAMESCENE");
constexpr const char* kTweenTag = "scripts.game.gameScene";
constexpr const char* kEndScene = "scenes.endGame";

double screenW() { return engine::display::contentWidth(); }
double screenH() { return engine::display::contentHeight(); }
std::string num(double n) { return Value(n).asString(); }
constexpr const char* kLoadingScene = "scenes.loadingScreen";

Value levelOfEntry(const Value& entry) {
    // A deep copy, because folder and fullid are written into it below and the catalogue entry
    // must stay as it was.
    Value level =
        entry.get("level").isTable() ? engine::deepCopy(entry.get("level")) : Value(Table::make());
    if (!entry.get("level").isTable())
        llog("the entry " + entry.get("fullid").asString() + " has no level record");
    if (entry.get("path").isString()) level.set("folder", entry.get("path"));
    if (entry.get("fullid").isString()) level.set("fullid", entry.get("fullid"));
    return level;
}

}  // namespace

KIDSAPP_SCENE(GameScene::kName, GameScene);

// Filled by findModules as a whole or not at all, so once m_ is set the other methods use these
// pointers without testing them.
struct GameScene::Modules {
    std::shared_ptr<LevelManager> levelManager;
    std::shared_ptr<PhysicObjectFactory> factory;
    std::shared_ptr<PlayerUI> ui;
    std::shared_ptr<GameFX> fx;
    std::shared_ptr<LoadGameScene> loader;
    std::shared_ptr<ThemeLoader> themeLoader;
    std::shared_ptr<BonusUI> bonusUI;
};

// An object without a view or body counts as inactive, and setBodyActive does nothing for it.
bool WorldObject::isBodyActive() const {
    auto* b = view ? engine::physics::bodyOf(view.get()) : nullptr;
    return b && b->isActive();
}

void WorldObject::setBodyActive(bool on) {
    if (auto* b = view ? engine::physics::bodyOf(view.get()) : nullptr) b->setActive(on);
}

// ---- Lifecycle

bool GameScene::findModules() {
    auto m = std::make_shared<Modules>();
    m->levelManager = requireModule<LevelManager>("scripts.game.levelManager");
    m->factory = requireModule<PhysicObjectFactory>("scripts.game.physicObjectFactory");
    m->ui = requireModule<PlayerUI>("scripts.game.playerUI");
    m->fx = requireModule<GameFX>("scripts.game.gameFX");
    m->loader = requireModule<LoadGameScene>("scripts.game.loadGameScene");
    m->themeLoader = requireModule<ThemeLoader>("scripts.game.themeLoader");
    m->bonusUI = requireModule<BonusUI>("scripts.game.bonusUI");
    player_ = requireModule<Player>(Player::kModule);
    c_ = runnerConstants();
    if (!m->levelManager || !m->factory || !m->ui || !m->fx || !m->loader || !m->themeLoader ||
        !m->bonusUI || !player_ || !c_) {
        llog("the runner's modules or constants are missing: nothing to play");
        return false;
    }
    // Published only after everything was found. When create fails before this on a new scene,
    // show sees a null m_ and loads nothing.
    m_ = m;
    return true;
}

void GameScene::create(const engine::SceneEvent& e) {
    // A scene made again after its destroy: its own calls run again, the last
    // run's never.
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    // Where the run leads back to once it has ended.
    auto& sm = engine::composer();
    from_ = sm.currentName();
    fromParams_ = sm.currentParams();
    // A pack fetched on the way: back to the screen before the loading screen.
    if (from_ == kLoadingScene) {
        from_ = sm.previousName();
        fromParams_ = sm.previousParams();
    }
    game.levelParams = e.params.get("level");
    // Opened from its catalogue entry: the entry's level, its files below the entry's folder.
    if (!game.levelParams.isTable()) game.levelParams = levelOfEntry(e.params.get("data"));
    question = {};
    if (!findModules()) return;
    m_->loader->showLoader();
}

void GameScene::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    shown_ = true;
    if (!m_) return;
    loadGame();
    // loadGame leaves the physics paused, so they are started here. The id is compared because the
    // physics are shared, and another world may have replaced this scene's one.
    if (world_ && engine::physics::worldId() == world_) engine::physics::start();
}

void GameScene::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // From here on every guarded callback is silent, even though the scene still exists.
        shown_ = false;
        // Nothing of the run reaches a scene that has gone: frame, touches, suspend.
        removeListeners();
        return;
    }
    if (e.isDid() && world_ && engine::physics::worldId() == world_) engine::physics::stop();
    // Forgetting the id keeps destroy from stopping the physics a second time.
    world_ = 0;
}

void GameScene::destroy(const engine::SceneEvent&) {
    *alive_ = false;
    removeListeners();
    // The big texts of the effects carry the same tag, so this ends them together with the objects
    // flying away.
    engine::runtime().tweens().cancelTag(kTweenTag);
    if (worldGroup) worldGroup->removeSelf();
    worldGroup.reset();
    skeletonObjects = Value();
    physicObjects->clear();
    if (world_ && engine::physics::worldId() == world_) engine::physics::stop();
    world_ = 0;
}

// Wraps a call that may come late. The token is tested before shown_, because shown_ is read
// through this, which may no longer exist. The token is captured weakly: a scene that has gone, or
// was created again, leaves the old callbacks with an expired one.
std::function<void()> GameScene::guarded(std::function<void()> fn) {
    return [alive = std::weak_ptr<bool>(alive_), this, fn = std::move(fn)] {
        auto a = alive.lock();
        if (a && *a && shown_) fn();
    };
}

bool GameScene::endless() const {
    // An empty mode constant switches the endless mode off, whatever the level says.
    return !c_->MODE.ENDLESS.empty() && game.levelParams.get("mode").asString() == c_->MODE.ENDLESS;
}

bool GameScene::active(const std::string& id) const { return player_->isBonusActive(id); }

double GameScene::effect(const std::string& id) const {
    auto it = player_->activateBonus.find(id);
    // 1 is the neutral factor for a bonus that is not in the map.
    return it == player_->activateBonus.end() ? 1 : it->second.effect;
}

Value GameScene::currentQuestionRecord() const {
    // Questions count from 1. The clamp also keeps a negative number from wrapping to a huge index
    // in the cast.
    return m_->levelManager->questions.at(size_t(std::max(1, m_->levelManager->currentQuestion)));
}

// ---- Loading

void GameScene::loadGame() {
    const Modules& m = *m_;
    // show can run again on the same scene, so the last run is taken down first: listeners and
    // tweens before the objects they act on.
    removeListeners();
    engine::runtime().tweens().cancelTag(kTweenTag);
    if (worldGroup) worldGroup->removeSelf();
    for (auto& t : title) t->removeSelf();
    title.clear();
    endGameGroup.reset();

    worldGroup = engine::display::newGroup(view.get());
    // The factory receives this list and skeletonObjects in init below, so both must be replaced
    // before that call; the frame step reads the same two.
    physicObjects = std::make_shared<WorldObjects>();
    physicAnswers.clear();
    physicPopAnswers.reset();
    coinBonus.clear();
    grounds.clear();
    backgroundLayers.clear();
    skeletonObjects = Value(Table::make());
    question = {};
    game.onPause = false;
    game.waitingFirstTouch = true;
    game.ended = false;

    // The world is started, given no gravity and paused at once. Its id goes into world_, and
    // later calls compare it before they start, pause or stop the physics.
    engine::physics::start();
    engine::physics::setGravity(0, 0);
    engine::physics::pause();
    world_ = engine::physics::worldId();

    std::weak_ptr<bool> alive = alive_;
    // The factory passes on each collision together with the object it belongs to; the token keeps
    // late ones from reaching a dead scene.
    m.factory->init(
        worldGroup, physicObjects, world_,
        [this, alive](const std::shared_ptr<WorldObject>& o,
                      const engine::physics::CollisionEvent& ev) {
            auto a = alive.lock();
            if (a && *a) onCollision(o, ev);
        },
        skeletonObjects, game.levelParams.get("theme"));
    if (endless())
        m.levelManager->initInfinite(game.levelParams);
    else
        m.levelManager->generateLevel(game.levelParams);
    // Comes after the level was set up, because the theme file is read from the level manager.
    m.themeLoader->loadTheme(*view, m.levelManager->themeFile, grounds, worldGroup, std::nullopt);
    if (!endless()) {
        m.ui->showUI(true, false);
        std::weak_ptr<Player> p = player_;
        m.bonusUI->setCallbackTouch([p](const engine::TouchEvent& ev) {
            auto pl = p.lock();
            return pl ? pl->genericOnBonus(ev) : true;
        });
        // The bonuses stay off until the first touch has been released.
        m.bonusUI->inactiveBonus();
    } else {
        m.ui->showUI(false, true);
    }
    m.ui->onPause = nullptr;  // the pause button does nothing until the run starts

    // The player takes its starting speed and gauge factor from the level manager, so this has to
    // follow the level's generation.
    player_->init(world_, m.ui, game.levelParams, m.levelManager->startingSpeedXRatio,
                  m.levelManager->startingGaugeMult);
    // The sprite goes into the world group and scrolls with it; the interface goes into the view
    // and stays put.
    if (player_->sprite) worldGroup->insert(player_->sprite);
    if (m.ui->group) view->insert(m.ui->group);
    // A way out at every moment, the countdown and a sum included: back to where
    // the child came from.
    if (auto back = corelib::commonUI::backButton(guarded([this] { leaveRun(); }))) {
        back->name = "gameScene.back";
        view->insert(back);
    }
    updateQuestionLabel(1);

    // Background layers are recognised by a numeric distanceRatio in their object data. The frame
    // step relies on that field for each layer collected here.
    for (const auto& child : view->children()) {
        auto* data = corelib::findObjectData(child.get());
        if (data && data->fields.get("distanceRatio").isNumber()) backgroundLayers.push_back(child);
    }
    m.loader->hideLoader();
    loaded_ = true;

    // The debug switch goes straight to the end, before any title or touch listener is made.
    if (corelib::debugLogger().DEBUG_ENDGAME) {
        endGame();
        return;
    }
    const std::string text = _t("game_touch_start");
    engine::TextOptions o;
    o.text = text;
    o.font = globals().fawnFont;
    o.fontSize = 30;
    auto shadow = engine::display::newText(view.get(), o, 1, screenH() / 2 + 1);
    shadow->setFillColor(engine::rgb255(200, 200, 200));
    auto front = engine::display::newText(view.get(), o, 0, screenH() / 2);
    front->setFillColor(engine::rgb255(200, 30, 200));
    for (auto& t : {shadow, front}) {
        // Anchored at the top left, so x = 0 is the screen's left edge, with the shadow one unit
        // right and down. Both are kept in title, which the first touch empties.
        t->anchorX = t->anchorY = 0;
        title.push_back(t);
    }
    // Only touches are listened to for now. The frame listener comes with startRun, so nothing
    // moves before the countdown is over; addListeners then finds this listener set and keeps it.
    touchListener_ = engine::runtime().input().addRuntimeTouchListener(
        [this, alive](const engine::TouchEvent& ev) {
            auto a = alive.lock();
            return a && *a ? onTouch(ev) : false;
        });
}

void GameScene::updateQuestionLabel(int number) {
    auto& label = m_->ui->questionLabel;
    if (!label) return;
    const std::string of =
        endless() ? "/∞" : "/" + std::to_string(m_->levelManager->questions.size());
    label->setText(_t("game_ui_question") + " " + std::to_string(number) + of);
}

// ---- Start

bool GameScene::onTouch(const engine::TouchEvent& e) {
    if (game.waitingFirstTouch) {
        // The press and moves of the first touch are swallowed, and its release starts the run.
        // Later touches go to the player, those during the countdown included.
        if (e.phase != engine::TouchPhase::Ended) return true;
        game.waitingFirstTouch = false;
        for (auto& t : title) t->removeSelf();
        title.clear();
        m_->bonusUI->activeBonus();
        if (globals().DEBUG_NO_COUNTDOWN)
            startRun();
        else
            countdown(3);
        return true;
    }
    player_->touchListener(e);
    return true;
}

// Shows n for 1000 ms, then calls itself with n - 1: from 3 the run starts after about three
// seconds. The guard breaks the chain when the scene is hidden.
void GameScene::countdown(int n) {
    if (n == 0) {
        startRun();
        return;
    }
    m_->fx->showBigText(std::to_string(n), std::nullopt, nullptr,
                        guarded([this, n] { countdown(n - 1); }), 1000.0);
}

void GameScene::startRun() {
    // Replaces the null handler set while loading, so the pause button works from now on.
    m_->ui->onPause = guarded([this] { pauseMenu(); });
    // Without this the first frame's dt would include the whole wait for the touch and the
    // countdown.
    lastTime = engine::runtime().now();
    addListeners();
    std::weak_ptr<bool> alive = alive_;
    systemListener_ =
        engine::runtime().addSystemListener([this, alive](const engine::SystemEvent& ev) {
            auto a = alive.lock();
            if (!a || !*a) return;
            if (ev.type == engine::SystemEventType::Suspend) {
                // pauseMenu is a toggle, so calling it while already paused would resume the game
                // just as the app is suspended.
                if (!game.onPause) pauseMenu();
            } else {
                llog(std::string("system event ") + ev.name());
            }
        });
}

// ---- The frame step

void GameScene::frameStep() {
    const Constants& c = *c_;
    const Modules& m = *m_;
    Player& p = *player_;
    const double now = engine::runtime().now();
    // The clock is in milliseconds; dt, and the speeds multiplied by it, are per second.
    const double dt = (now - lastTime) / 1000;
    lastTime = now;

    // 1. Clock
    double factor = 1;
    // The first active bonus in this order wins. Slowing the chronometer leaves the world at full
    // speed, while slowing all scales both: with an effect of 0.5 and dt 0.02, the clock gains
    // 0.01 and the scroll is halved. Freezing adds no time.
    if (active(c.BONUS_SLOW_CHRONO)) {
        p.levelTime += dt * effect(c.BONUS_SLOW_CHRONO);
    } else if (active(c.BONUS_SLOW_ALL)) {
        factor = effect(c.BONUS_SLOW_ALL);
        p.levelTime += dt * factor;
    } else if (!active(c.BONUS_FREEZE)) {
        p.levelTime += dt;
    }
    m.ui->updateChronometer(p.levelTime);

    // 2. Frozen: only the bonuses' own steps
    if (active(c.BONUS_FREEZE)) {
        // The player's step returns -1 when the run is over, here and in step 5. Returning
        // afterwards keeps the world, the objects and the question where they are.
        if (p.onEveryFrame(dt, worldGroup->x) == -1) endGame();
        return;
    }

    // 3-4. The world and the background layers scroll
    const double move = p.speed.x * dt * factor;
    worldGroup->x -= move;
    // The visible range in world coordinates: with the group at x = -500 and a screen 1000 wide,
    // it runs from 500 to 1500. The steps below compare object positions with these two.
    const double left = -worldGroup->x, right = left + screenW();
    for (const auto& layer : backgroundLayers) {
        auto* g = dynamic_cast<engine::Group*>(layer.get());
        const Value fields = corelib::objectData(*layer).fields;
        const double ratio = fields.get("distanceRatio").asNumber();
        // A ratio of 0.5 scrolls a layer at half the world's speed, which makes it look farther
        // away.
        layer->x -= move * ratio;
        // A layer that is not a group still scrolls, but has no pieces to bring round.
        if (!g) continue;
        for (const auto& piece : g->children()) {
            // Pieces are placed relative to their layer, so the sum is the position on screen. One
            // that is more than its own width left of the edge is sent ahead.
            if (layer->x + piece->x >= -piece->width()) continue;
            piece->x += fields.get("totalX").asNumber() - 2;
            // Pieces that need not join up get a further random gap: one screen plus 1 to 20
            // tenths, so 1.1 to 3 screen widths.
            if (!fields.get("consecutiveBg").truthy())
                piece->x += screenW() + double(engine::runtime().random(1, 20)) * screenW() / 10;
        }
    }

    // 5. The player
    if (p.onEveryFrame(dt, worldGroup->x) == -1) {
        endGame();
        return;
    }

    // 6. Ground tiles that left the screen go after the one before them
    for (size_t i = 0; i < grounds.size(); ++i) {
        auto& tile = grounds[i];
        // A tile is moved once its x is a full width or more behind the left edge.
        if (tile->x > left - tile->width()) continue;
        // The tiles form a ring in which the first follows the last. With tiles 100 wide at 0, 100
        // and 200 and left at 100, the first goes to 200 + 100 = 300. Going in list order lets the
        // next tile build on a position already updated.
        const auto& before = grounds[i == 0 ? grounds.size() - 1 : i - 1];
        tile->x = before->x + tile->width();
    }

    // 7. The player stays on screen
    auto& s = *p.sprite;
    const double hw = s.width() / 2, hh = s.height() / 2;
    // The inner max keeps the upper bound from falling below the lower one when the sprite is
    // wider than the screen, which std::clamp does not allow. x is bounded in world coordinates,
    // so the moving screen edge pushes the player along.
    s.x = std::clamp(s.x, left + hw, std::max(left + hw, right - hw));
    s.y = std::clamp(s.y, c.TOPBAR_HEIGHT + hh,
                     std::max(c.TOPBAR_HEIGHT + hh, screenH() - c.BOTTOM_BAR_HEIGHT - hh));

    // 8. The question follows the player
    if (auto& q = m.ui->question) {
        // The question line lies in the view, so the world position is brought back to the screen.
        // It sits 25 below the player's y, or 40 above it when that would reach the bottom bar.
        q->x = s.x - left;
        q->y = s.y + 25 >= screenH() - c.BOTTOM_BAR_HEIGHT - 5 ? s.y - 40 : s.y + 25;
    }

    // 9. Build what comes within a screen of the right edge
    auto* pending = skeletonObjects.asTable().get();
    while (pending && pending->size() > 0) {
        Value desc = pending->at(1);
        // Stops at the first description that is still too far away, so the list has to be ordered
        // by x.
        if (desc.get("x").asNumber() >= right + screenW()) break;
        // Taken off the list before building, so a description the factory returns null for is not
        // tried again each frame.
        pending->removeAt(1);
        auto obj = m.factory->newPhysicObjectWithSkeleton(desc);
        // Kept by question number for step 13. When several answers share an index, the last one
        // built stays in the map.
        if (obj && obj->type == c.TYPE.ANSWER) physicAnswers[int(desc.get("index").asInt())] = obj;
    }

    // 10. The live objects
    const WorldObjects live = *physicObjects;
    for (size_t pos = 0; pos < live.size(); ++pos) {
        WorldObject& o = *live[pos];
        if (!o.view || !o.view->parent()) {  // removed from the display by other means
            o.markForRemove = true;
            continue;
        }
        const double x = o.view->x;
        if (x < left) {
            if (!o.hadTouchedPlayer) {
                if (o.type == c.TYPE.MATH) {
                    llog("missed " + o.number.asString());
                    // A missed number or sign still joins the question line, so the sum stays
                    // complete. The flag keeps a later contact from adding it again.
                    o.hadTouchedPlayer = true;
                    addToQuestion(o);
                } else if (o.type == c.TYPE.COLLECTABLE) {
                    llog("missed " + o.name);
                    // A missed coin breaks the streak and puts the coin multiplier back to 1.
                    ++p.stats.coinSumMissed;
                    p.stats.coinCurrentSuccessive = 0;
                    p.multiplicator.coin = 1;
                    p.updateScore(0);
                }
            }
            o.markForRemove = true;
            continue;
        }
        // The sum begins when its first element reaches the right edge. Until answerQuestion ends
        // the zone, the button menu is off and pausing shows the anti-cheat panel.
        if (o.type == c.TYPE.MATH && o.questionIndex == 1 && x - o.view->width() / 2 < right) {
            p.isInQuestionZone = true;
            if (m.ui->buttonMenu) m.ui->buttonMenu->setEnabled(false);
        }
        if (o.type == c.TYPE.MOBILE && !o.isForceApplied && x < right) {
            // The push is given once, on entering the screen. y grows downwards, so a vertical
            // obstacle in the lower half is sent up and one in the upper half down; the others go
            // left, towards the player.
            o.isForceApplied = true;
            double fx = 0, fy = 0;
            if (o.mobileType == c.MOBILE_TYPE.VERTICAL)
                fy = o.view->y > screenH() / 2 ? -c.MOBILE_SPEED : c.MOBILE_SPEED;
            else
                fx = -c.MOBILE_SPEED;
            const auto b = o.view->contentBounds();
            if (auto* body = engine::physics::bodyOf(o.view.get()))
                body->applyForce(fx, fy, (b.xMin + b.xMax) / 2, b.yMax);
            llog("LAUNCHING X " + num(x) + " " + num(fx) + "," + num(fy));
        }
        const bool obstacle = o.type == c.TYPE.WALL || o.type == c.TYPE.MOBILE;
        if (obstacle && active(c.BONUS_TURN_COINS)) {
            // Visibility doubles as the record of whether this obstacle was already turned into
            // coins, so the coins are made once and not every frame.
            if (o.view->isVisible) {
                o.view->isVisible = false;
                o.setBodyActive(false);
                // One coin for each lane the obstacle covers, and at least one when its height is
                // 0.
                for (int lane = o.lign; lane < o.lign + std::max(1, o.lignHeight); ++lane) {
                    auto coin = m.factory->newPhysicObject(x, lane, c.TYPE.COLLECTABLE);
                    if (!coin) continue;
                    // For the third object in the list, at lign 2 and two lanes high, the keys are
                    // 3_2_0 and 3_2_1. The coin carries its key so that a collision can take it
                    // out of coinBonus.
                    const std::string key = std::to_string(pos + 1) + "_" + std::to_string(o.lign) +
                                            "_" + std::to_string(lane - o.lign);
                    coin->bonusCoinIndex = key;
                    coinBonus[key] = coin;
                }
            }
        } else if (obstacle && !o.view->isVisible) {
            // The bonus is over: an obstacle still ahead comes back and can be hit again.
            o.view->isVisible = true;
            o.setBodyActive(true);
        }
    }

    // 11. The bonus coins go with their bonus
    if (!active(c.BONUS_TURN_COINS) && !coinBonus.empty()) {
        for (auto& [key, coin] : coinBonus)
            if (coin->view) {
                // Only view and body go here. The object stays in the list until step 10 of the
                // next frame finds it without a parent and marks it.
                engine::physics::removeBody(coin->view.get());
                coin->view->removeSelf();
            }
        coinBonus.clear();
    }

    // 12. Marked objects leave the list, and the world with it (they are behind the player for
    // good)
    std::erase_if(*physicObjects, [](const std::shared_ptr<WorldObject>& o) {
        if (!o->markForRemove) return false;
        if (o->view) {
            engine::physics::removeBody(o->view.get());
            o->view->removeSelf();
        }
        return true;
    });

    // 13. The previews go once the answers themselves come on screen
    if (physicPopAnswers) {
        // Looked up by the current question, so answers already built for a later one do not
        // remove the previews early.
        auto it = physicAnswers.find(m.levelManager->currentQuestion);
        if (it != physicAnswers.end() && it->second->view && it->second->view->x < right) {
            for (auto& preview : *physicPopAnswers) preview->removeSelf();
            physicPopAnswers.reset();
        }
    }
}

// ---- Collisions

void GameScene::flyAway(const std::shared_ptr<WorldObject>& obj, double screenY) {
    if (!obj->view) return;
    // screenY is a height in the view, but the object lives in the scrolling world, so it is
    // converted through content coordinates. x is left alone, and the object keeps its place in
    // the world while it flies.
    const double y = worldGroup->contentToLocal(0, view->localToContent(0, screenY).y).y;
    engine::TweenParams tp;
    tp.props = {{"y", y}, {"alpha", 0.3}};
    tp.time = 300;
    tp.tag = kTweenTag;
    std::weak_ptr<engine::DisplayObject> weak = obj->view;
    // The body stays until the flight ends; hadTouchedPlayer already keeps it from counting twice.
    tp.onComplete = [weak] {
        if (auto v = weak.lock()) {
            engine::physics::removeBody(v.get());
            v->removeSelf();
        }
    };
    engine::tweenTo(obj->view, tp);
}

void GameScene::onCollision(const std::shared_ptr<WorldObject>& obj,
                            const engine::physics::CollisionEvent& e) {
    // Contacts can still be reported after the end, and they must not change the final score.
    if (!obj || e.phase != "began" || !player_->sprite || game.ended) return;
    const engine::DisplayObject* other = e.other;
    // An event without other names both objects, so the one that is not this object's view is
    // taken.
    if (!other) other = e.object1 == obj->view.get() ? e.object2 : e.object1;
    if (other != player_->sprite.get() || obj->hadTouchedPlayer) return;
    // Each object counts once, and the frame step will not treat it as missed either.
    obj->hadTouchedPlayer = true;

    const Constants& c = *c_;
    const Modules& m = *m_;
    Player& p = *player_;
    // The gauge is charged by object type, except that answers replace this below with their good
    // or bad kind.
    std::string gaugeType = obj->type;

    if (obj->type == c.TYPE.MATH) {
        addToQuestion(*obj);
        // The element flies to the question line it has just been added to, or to the top when
        // there is no line.
        flyAway(obj, m.ui->question ? m.ui->question->y : 0);
        p.updateScore(c.points(c.TYPE.MATH));
    } else if (obj->type == "finish") {
        // Steering stops as soon as the text appears, and the run ends only when it has faded.
        // Frames go on in between, so the player keeps running.
        m.fx->showBigText(_t("game_poptext_finish"), std::nullopt,
                          guarded([this] { removeTouchListener(); }),
                          guarded([this] { endGame(); }), std::nullopt);
    } else if (obj->type == c.TYPE.WALL || obj->type == c.TYPE.MOBILE) {
        llog("HIT !");
        const bool shieldScore = active(c.BONUS_OBSTACLE_SCORE);
        const bool shield = active(c.BONUS_OBSTACLE);
        p.hitted = shield || shieldScore;
        // The scoring shield leaves score, speed and streak untouched. The plain shield further
        // down still takes the wall's points and starts the invincible time, but skips the
        // slowdown. Both returns also skip the gauge at the end.
        if (shieldScore) return;
        p.updateScore(c.points(obj->type));
        p.invincibleTimer = c.PLAYER_HIT_INVINCIBLE_TIME;
        if (shield) return;
        p.blinkCount = 0;
        p.stats.coinCurrentSuccessive = 0;
        p.speed.x = p.speedSave.x * c.PLAYER_SPEED_DEBOOST;
        p.speed.y = p.speedSave.y;
        p.speedGoalX = p.speedSave.x;
        p.timerBooster = c.PLAYER_SPEED_OBSTACLE_TIME;
        // The speed drops at once and climbs back in equal steps: with a saved speed of 400, a
        // factor of 0.5 and a time of 2, it falls to 200 and regains 100 per unit of time. The
        // test avoids a division by zero.
        p.speedGoalXstep = c.PLAYER_SPEED_OBSTACLE_TIME > 0
                               ? (p.speedGoalX - p.speed.x) / c.PLAYER_SPEED_OBSTACLE_TIME
                               : 0;
        if (obj->view)
            explosionSprites::createExplosion(obj->view->x, p.sprite->y, worldGroup.get());
        // Hidden through alpha, because the frame step makes any obstacle with isVisible false
        // visible again.
        if (obj->view) obj->view->alpha = 0;
        updatePlume(1);
    } else if (obj->type == c.TYPE.ANSWER) {
        // answerQuestion appends the equals sign, so finding one means this question was settled
        // by another plate. The next question's first element rebuilds the line without it.
        if (question.text.find('=') != std::string::npos) {
            llog("player already answered");
            return;
        }
        p.isAccelerating = false;
        p.restoreSpeed();
        Value q = currentQuestionRecord();
        q.set("playerAnswer", obj->number);
        const Value right = q.get("answer");
        // Writes the right answer into the line, whatever the player chose. It must run before
        // currentQuestion moves on, as it computes the next question's number from it.
        answerQuestion(right);
        // The second test compares as text, so a plate holding the string 12 matches a numeric
        // answer of 12.
        const bool isRight = obj->number == right ||
                             (obj->number.isString() && obj->number.asString() == right.asString());
        auto plate = [&](int r, int g, int b) {
            if (obj->background) obj->background->setFillColor(engine::rgb255(r, g, b));
        };
        if (isRight && !p.nextQuestionVoid) {
            plate(0, 200, 0);
            ++p.stats.mathSum;
            ++p.stats.mathCurrentSuccessive;
            p.stats.mathMaxSuccessive =
                std::max(p.stats.mathMaxSuccessive, p.stats.mathCurrentSuccessive);
            p.updateScore(c.points(c.TYPE.ANSWER));
            // The streak was just raised, so the first good answer gives 1 and reads praise 0.
            // Past the end of the list the default text is used.
            const size_t run = size_t(p.stats.mathCurrentSuccessive);
            const std::string praise = run >= 1 && run <= c.GOOD_ANSWER_CONSECUTIVE.size()
                                           ? c.GOOD_ANSWER_CONSECUTIVE[run - 1]
                                           : _t("game_poptext_good_answer_default");
            m.fx->showBigText(praise, engine::Color{1, 1, 1, 1}, nullptr, nullptr, std::nullopt);
            gaugeType = c.TYPE.ANSWER_GOOD;
        } else if (isRight) {
            // A right answer to a void question earns no points and neither lengthens nor breaks
            // the streak. The void is used up by this one question.
            p.nextQuestionVoid = false;
            m.fx->showBigText(_t("game_poptext_good_answer_null"), engine::rgb255(200, 0, 0),
                              nullptr, nullptr, std::nullopt);
            gaugeType = c.TYPE.ANSWER;
        } else {
            p.nextQuestionVoid = false;
            plate(150, 0, 0);
            p.stats.mathCurrentSuccessive = 0;
            m.fx->showBigText(_t("game_poptext_bad_answer"), engine::rgb255(200, 0, 0), nullptr,
                              nullptr, std::nullopt);
            gaugeType = c.TYPE.ANSWER_BAD;
        }
        // Advanced last, since the record and the label above were both read for the question just
        // answered.
        ++m.levelManager->currentQuestion;
    } else if (obj->type == c.TYPE.COLLECTABLE) {
        // Forgotten here so that the end of the bonus does not remove the coin in the middle of
        // its flight.
        if (!obj->bonusCoinIndex.empty()) coinBonus.erase(obj->bonusCoinIndex);
        ++p.stats.coinSum;
        ++p.stats.coinCurrentSuccessive;
        p.stats.coinMaxSuccessive =
            std::max(p.stats.coinMaxSuccessive, p.stats.coinCurrentSuccessive);
        // Taken after the streak was raised, so the coin that reaches a new level is already paid
        // at it.
        p.multiplicator.coin = p.multiplicatorForCoin(p.stats.coinCurrentSuccessive);
        p.updateScore(c.points(obj->type) * p.multiplicator.coin);
        flyAway(obj, m.ui->score ? m.ui->score->y : 0);
        const auto& tiers = c.PLAYER_COLLECTIBLE_COMBO;
        for (size_t i = 0; i < tiers.size(); ++i)
            if (tiers[i].successive > p.stats.coinCurrentSuccessive) {
                updatePlume(int(i + 1));
                break;
            }
        obj->touched = true;
    } else if (obj->type == c.TYPE.BOOSTER) {
        p.gaugeMult = obj->gaugeMult;
        const double newX = obj->speedXRatio * c.PLAYER_SPEED_MAX.x;
        // The message compares with the speed of this moment, which a hit or another booster may
        // still be changing. Equal speeds show nothing.
        if (newX > p.speed.x)
            m.fx->showBigText(_t("game_poptext_speed_up"), std::nullopt, nullptr, nullptr,
                              std::nullopt);
        else if (newX < p.speed.x)
            m.fx->showBigText(_t("game_poptext_speed_down"), std::nullopt, nullptr, nullptr,
                              std::nullopt);
        // The booster's speed becomes the saved one, to which a later hit recovers, instead of the
        // level's starting speed.
        p.speedSave = {newX, c.PLAYER_SPEED_MAX.y};
        p.speedSaveKnown = true;
        p.speedGoalX = newX;
        p.timerBooster = c.PLAYER_BOOSTER_TIME;
        p.speedGoalXstep =
            c.PLAYER_BOOSTER_TIME > 0 ? (newX - p.speed.x) / c.PLAYER_BOOSTER_TIME : 0;
        // Without a transition time the step is 0 and would never reach the goal, so the speed is
        // set directly.
        if (c.PLAYER_BOOSTER_TIME <= 0) p.speed.x = newX;
    }

    // Only the endless mode has a gauge that can end the run, and only contacts that did not
    // return earlier change it.
    if (endless() && p.updateGauge(gaugeType) == -1) endGame();
}

void GameScene::updatePlume(int state) {
    if (!m_) return;
    // The state goes to the factory as well as to the coins already in the world, leaving out
    // those already collected.
    m_->factory->plumeState = state;
    for (const auto& o : *physicObjects)
        if (o->type == c_->TYPE.COLLECTABLE && !o->touched && o->setPlume) o->setPlume(*o, state);
}

// ---- The question line

void GameScene::addToQuestion(const WorldObject& element) {
    Player& p = *player_;
    // The first element of a sum arms the tap on the player that speeds it up to the answers. A
    // listener left from an earlier sum is removed first, so one tap cannot act twice.
    if (element.questionIndex == 1 && p.sprite) {
        if (sumTapListener_) engine::runtime().input().removeListener(sumTapListener_);
        std::weak_ptr<Player> weak = player_;
        sumTapListener_ = engine::onTap(p.sprite, [weak](const engine::TapEvent& t) {
            auto pl = weak.lock();
            // Only the first tap of a series is taken; the following ones are reported as
            // unhandled.
            if (!pl || t.numTaps != 1) return false;
            llog("DOUBLE TAP !");
            pl->accelerateUntilAnswer();
            return true;
        });
    }
    // The highest index seen counts, so an element arriving late never shortens the line. With the
    // parts 3, + and 4, index 2 shows 3+.
    question.index = std::max(element.questionIndex, question.index);
    const Value numbers = currentQuestionRecord().get("numbers");
    std::string line;
    for (int i = 1; i <= question.index && size_t(i) <= numbers.size(); ++i)
        line += numbers.at(size_t(i)).asString();
    question.text = line;
    if (auto& q = m_->ui->question) {
        q->setText(question.text);
        q->anchorX = 0.5;
        q->anchorY = 0;
        q->x = c_->PLAYER_X;
    }
    // The last part completes the sum, and only then are its possible answers previewed.
    if (numbers.size() > 0 && size_t(element.questionIndex) == numbers.size()) showPopAnswers();
}

void GameScene::answerQuestion(const Value& value) {
    Player& p = *player_;
    p.isInQuestionZone = false;
    if (m_->ui->buttonMenu) m_->ui->buttonMenu->setEnabled(true);
    // A second call still leaves the question zone and enables the menu, but must not append
    // another result.
    if (question.text.find('=') != std::string::npos) return;
    if (sumTapListener_) engine::runtime().input().removeListener(sumTapListener_);
    sumTapListener_ = 0;
    p.restoreSpeed();
    question.text += " = " + value.asString();
    // Back to 0, so the next sum starts its line from its own first element.
    question.index = 0;
    auto& lm = *m_->levelManager;
    // More questions first, so that the label names the next one.
    if (endless() && size_t(lm.currentQuestion) >= lm.questions.size()) lm.generateInfiniteLevel();
    // Names the next question, but stops at the last: after question 10 of 10 the label still
    // reads 10.
    updateQuestionLabel(std::min(lm.currentQuestion + 1, int(lm.questions.size())));
    if (auto& q = m_->ui->question) {
        q->setText(question.text);
        q->anchorX = 0.5;
        q->anchorY = 0;
        q->x = c_->PLAYER_X;
    }
}

void GameScene::showPopAnswers() {
    if (!m_) return;
    llog("SHOW POP ANSWERS !");
    std::vector<std::shared_ptr<engine::DisplayObject>> previews;
    const Value answers =
        m_->levelManager->skeletonAnswers.at(size_t(m_->levelManager->currentQuestion));
    std::weak_ptr<Player> weak = player_;
    for (size_t i = 1; i <= answers.size(); ++i) {
        auto preview = m_->factory->newPopAnswerObject(answers.at(i));
        if (!preview) continue;
        // Tapping a preview speeds the player up just as tapping the player does; it does not
        // choose that answer.
        engine::onTap(preview, [weak](const engine::TapEvent& t) {
            auto pl = weak.lock();
            if (!pl || t.numTaps != 1) return false;
            llog("DOUBLE TAP !");
            pl->accelerateUntilAnswer();
            return true;
        });
        // Placed in the view, not in the world, so the previews stay still while the answers
        // approach.
        view->insert(preview);
        previews.push_back(preview);
    }
    if (physicPopAnswers)
        for (auto& old : *physicPopAnswers) old->removeSelf();
    physicPopAnswers = std::move(previews);
}

// ---- End, pause, quit

void GameScene::endGame() {
    // The finish, the gauge and the player's step can each ask for the end, and only the first
    // request counts.
    if (game.ended) return;
    game.ended = true;
    pause();
    auto params = Table::make();
    params->set("player", Value::handle(player_));
    params->set("levelManager", Value::handle(m_->levelManager));
    // The end screen's show handler takes the record and gives no panel back: the
    // run stays paused with nothing laid over it.
    if (auto factory = engine::sceneFactory(kEndScene)) {
        auto endScreen = factory();
        engine::SceneEvent ev;
        ev.name = "show";
        ev.params = Value(params);
        endRecord = ev.params;
        endScreen->show(ev);
    }
    if (m_->ui->question) m_->ui->question->isVisible = false;
    showEndPanel();
}

void GameScene::showEndPanel() {
    // The end screen's handler lays nothing over the run: the scene shows its
    // end itself, with the way back to where the child came from.
    if (endGameGroup) endGameGroup->removeSelf();
    auto group = engine::display::newGroup(view.get());
    group->name = "runner.end";
    const double W = screenW(), H = screenH();
    auto veil = engine::display::newRect(group.get(), W / 2, H / 2, W, H);
    veil->setFillColor({0, 0, 0, 0.5});
    // The run below takes no touch any more.
    engine::onTouch(veil, [](const engine::TouchEvent&) { return true; });
    // Taps are caught besides touches, so the listeners on the player and the previews below stay
    // quiet.
    engine::onTap(veil, [](const engine::TapEvent&) { return true; });
    auto panel = engine::display::newRoundedRect(group.get(), W / 2, H / 2, 520, 320, 30);
    panel->setFillColor({1, 1, 1, 0.95});
    auto text = [&](const std::string& t, double size, double y) {
        engine::TextOptions o;
        o.text = t;
        o.font = globals().fawnFont;
        o.fontSize = size;
        o.width = 480;
        o.align = engine::TextAlign::Center;
        auto label = engine::display::newText(group.get(), o);
        label->setFillColor({0.2, 0.2, 0.2, 1});
        label->x = W / 2;
        label->y = y;
        return label;
    };
    text(_t("well_done"), 44, H / 2 - 100)->name = "runner.endTitle";
    text(num(std::floor(player_->score)), 56, H / 2 - 15)->name = "runner.endScore";
    std::weak_ptr<bool> alive = alive_;
    // okButton and backButton share this exit, which tests the token because the panel's buttons
    // may call it late.
    auto leave = [this, alive] {
        auto a = alive.lock();
        if (a && *a) leaveRun();
    };
    if (auto ok = corelib::commonUI::okButton(leave)) {
        ok->name = "runner.endOk";
        ok->x = W / 2;
        ok->y = H / 2 + 95;
        group->insert(ok);
    }
    if (auto back = corelib::commonUI::backButton(leave)) {
        back->name = "runner.endBack";
        group->insert(back);
        // In the place of the run's own, which the veil hides.
        if (auto runBack = view->findByName("gameScene.back")) runBack->isVisible = false;
    }
    endGameGroup = group;
    llog("run ended: its end is shown, the game stays paused");
}

void GameScene::leaveRun() {
    // Going back needs a known origin that is not this scene and is still registered. Otherwise
    // the child lands on the home screen with no activity chosen.
    if (!from_.empty() && from_ != sceneName() && engine::isSceneRegistered(from_)) {
        sceneManager().gotoScene(from_, "", 0, fromParams_);
        return;
    }
    Value p(Table::make());
    p.set("activity", "none");
    sceneManager().gotoScene(gameConfLoader().HOMESCREEN(), "", 0, p);
}

void GameScene::addListeners() {
    std::weak_ptr<bool> alive = alive_;
    auto& rt = engine::runtime();
    // Each listener is added only when its id is 0, so the call can be repeated and nothing is
    // heard twice.
    if (!frameListener_)
        frameListener_ = rt.addEnterFrameListener([this, alive](const engine::FrameEvent&) {
            auto a = alive.lock();
            if (a && *a) frameStep();
        });
    if (!touchListener_)
        touchListener_ =
            rt.input().addRuntimeTouchListener([this, alive](const engine::TouchEvent& ev) {
                auto a = alive.lock();
                return a && *a ? onTouch(ev) : false;
            });
}

void GameScene::removeTouchListener() {
    if (touchListener_ && engine::hasRuntime())
        engine::runtime().input().removeListener(touchListener_);
    touchListener_ = 0;
}

void GameScene::removeListeners() {
    // Teardown can come after the runtime itself has gone, and there is then nothing to remove
    // from.
    if (!engine::hasRuntime()) return;
    auto& rt = engine::runtime();
    if (frameListener_) rt.removeListener(frameListener_);
    if (systemListener_) rt.removeListener(systemListener_);
    if (sumTapListener_) rt.input().removeListener(sumTapListener_);
    frameListener_ = systemListener_ = sumTapListener_ = 0;
    removeTouchListener();
}

void GameScene::pause() {
    game.onPause = true;
    m_->bonusUI->inactiveBonus();
    if (frameListener_) engine::runtime().removeListener(frameListener_);
    // The zero id is what lets addListeners attach the frame step again. The system listener
    // stays, so a suspend during a pause is still received and ignored.
    frameListener_ = 0;
    removeTouchListener();
    if (world_ && engine::physics::worldId() == world_) engine::physics::pause();
}

void GameScene::resume() {
    game.onPause = false;
    m_->bonusUI->activeBonus();
    lastTime = engine::runtime().now();  // a pause does not count as play
    addListeners();
    if (world_ && engine::physics::worldId() == world_) engine::physics::start();
}

void GameScene::pauseMenu() {
    if (!m_ || game.ended) return;  // an ended run is never resumed
    // The same call closes the menu: while paused it hides the panel and resumes, which is also
    // how the first menu entry works.
    if (game.onPause) {
        m_->ui->hidePauseUI();
        resume();
        return;
    }
    pause();
    // With a sum in progress a different panel is shown in place of the usual pause one; the
    // buttons below are bound in both cases.
    if (player_->isInQuestionZone) {
        llog("ANTICHEAT");
        m_->ui->showAntiCheatUI();
    } else {
        m_->ui->showPauseUI();
    }
    const auto& entries = m_->ui->PAUSE_MENU;
    // Entries are matched by position, 0 to resume and 1 to quit. One that is absent from the
    // menu, or has no button, is skipped.
    auto bind = [&](size_t i, std::function<void()> fn) {
        if (i >= entries.size()) return;
        auto it = m_->ui->pauseMenu.find(entries[i].varName);
        if (it != m_->ui->pauseMenu.end() && it->second) it->second->onRelease = std::move(fn);
    };
    bind(0, guarded([this] { pauseMenu(); }));
    bind(1, guarded([this] { quit(); }));
}

void GameScene::quit() {
    m_->ui->hidePauseUI();
    llog("replay");
    if (endGameGroup) endGameGroup->removeSelf();
    endGameGroup.reset();
    auto params = Table::make();
    params->set("activity", "none");
    // Leads to the home screen, not back to the scene the run was opened from as leaveRun does.
    sceneManager().gotoScene(gameConfLoader().HOMESCREEN(), "", 0, Value(params));
}

}  // namespace app::runner
