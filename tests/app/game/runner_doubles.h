// Small recording stand-ins for what the runner game leans on outside the app
// (level manager, object factory, player UI, effects, loader, theme loader,
// bonus bar, bonus steps, skin) and a set of constants, registered under their
// module names. Each app start gets fresh doubles (the registry's loaders run
// again); RunnerDoubles::get() gives the ones of the current start.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game/gameScene.h"
#include "app/game/player.h"
#include "corelib/coreapp.h"
#include "corelib/ui/objectData.h"
#include "engine/display.h"
#include "engine/timer.h"

namespace runnertest {

using namespace app::runner;
using engine::Table;
using engine::Value;

// Replaces the modules around the runner with doubles that do little and note what they were
// asked. registerRunnerDoubles() gives the module registry loaders that read RunnerDoubles::get(),
// so the game and the test work on the same objects. A level record goes through the level manager
// into its question lists and the factory's pending list; the factory turns descriptions into
// world objects and passes touches to the handler it got in init. RunnerDoubles::forget() before a
// start gives empty records. The constants are small round numbers, so expected results can be
// worked by hand.
inline std::shared_ptr<Constants> constants() {
    auto c = std::make_shared<Constants>();
    c->TYPE.MATH = "math";
    c->TYPE.WALL = "wall";
    c->TYPE.MOBILE = "mobile";
    c->TYPE.COLLECTABLE = "coin";
    c->TYPE.BOOSTER = "booster";
    c->TYPE.ANSWER_GOOD = "answer_good";
    c->TYPE.ANSWER_BAD = "answer_bad";
    c->MOBILE_TYPE.VERTICAL = "vertical";
    c->MODE.ENDLESS = "endless";
    c->MOBILE_SPEED = 40;
    c->SCORE_POINTS = {{"math", 5}, {"answer", 50}, {"wall", -30}, {"mobile", -20}, {"coin", 10}};
    c->GOOD_ANSWER_CONSECUTIVE = {"Bien", "Bravo", "Super"};
    c->PLAYER_SPEED_DEBOOST = 0.5;
    c->PLAYER_SPEED_OBSTACLE_TIME = 1;
    c->PLAYER_BOOSTER_TIME = 1;
    c->PLAYER_HIT_INVINCIBLE_TIME = 0.5;
    c->TOPBAR_HEIGHT = 60;
    c->BOTTOM_BAR_HEIGHT = 60;
    c->BONUS_SLOW_CHRONO = "slowChrono";
    c->BONUS_SLOW_ALL = "slowAll";
    c->BONUS_FREEZE = "freeze";
    c->BONUS_TURN_COINS = "turnCoins";
    c->BONUS_OBSTACLE = "shield";
    c->BONUS_OBSTACLE_SCORE = "shieldScore";
    c->BONUS = {{"slowChrono", {0.5, "Slow clock"}}, {"slowAll", {0.5, "Slow all"}},
                {"freeze", {0, "Freeze"}},           {"turnCoins", {1, "Coins"}},
                {"shield", {1, "Shield"}},           {"shieldScore", {1, "Gold shield"}}};
    // Lanes count from 1, so lane 3 is at y 350. The steps between lanes equal LINE_HEIGHT and the
    // two have to change together.
    c->LINES_Y = {150, 250, 350, 450, 550};
    c->LINE_HEIGHT = 100;
    c->PLAYER_X = 200;
    c->PLAYER_SPEED_MAX = {300, 600};
    c->PLAYER_SPEED_INIT = {150, 600};
    c->PLAYER_SPEED_BOOST = 2;
    c->PLAYER_ROTATION_MAX = 20;
    c->PLAYER_CONTROL_RATIO = 1;
    // Each pair is a number of coins and the factor reached with it: 3 coins give 2, 6 give 3.
    c->PLAYER_COLLECTIBLE_COMBO = {{3, 2}, {6, 3}};
    c->PLAYER_GAUGE_MAX = 10;
    c->PLAYER_GAUGE_DEPLETE_EVERY = 1;
    // Signed changes to the gauge. The player scales a wrong answer by its gaugeMult, so -2 costs
    // 3 at 1.5.
    c->GAUGE_EFFECT = {{"wall", -3},       {"mobile", -3},     {"coin", 1},
                       {"answer_good", 2}, {"answer_bad", -2}, {"answer", 0}};
    return c;
}

// One showBigText call as it was asked for; color is empty when the caller chose none.
struct BigText {
    std::string text;
    std::optional<engine::Color> color;
};

// Gives the runner real text objects to write to, so tests read the text a player would see. The
// show and hide calls only leave a record.
class FakeUI : public PlayerUI {
  public:
    FakeUI() {
        group = engine::display::newGroup(nullptr);
        // Takes the group off the display at once. The shared pointer keeps it alive, and the
        // texts below are still added to it.
        group->removeSelf();
        auto text = [&](const char* name) {
            engine::TextOptions o;
            o.text = "";
            auto t = engine::display::newText(group.get(), o, 600, 30);
            t->name = name;
            return t;
        };
        question = text("runner.question");
        questionLabel = text("runner.questionLabel");
        score = text("runner.score");
        multiplicator = text("runner.multiplicator");
        gauge = text("runner.gauge");
        engine::widget::ButtonOptions b;
        b.shape = "rect";
        b.width = b.height = 40;
        b.x = 1150;
        b.y = 30;
        buttonMenu = engine::widget::newButton(group.get(), b);
        // The ids listed here are also the keys of pauseMenu, so a new entry has to be added to
        // both.
        PAUSE_MENU = {{"resume"}, {"quit"}};
        pauseMenu = {{"resume", std::make_shared<PauseButton>()},
                     {"quit", std::make_shared<PauseButton>()}};
    }
    void showUI(bool level, bool endless) override { shown.push_back({level, endless}); }
    void updateChronometer(double seconds) override { chrono = seconds; }
    void showPauseUI() override { ++pauseShown; }
    void hidePauseUI() override { ++pauseHidden; }
    void showAntiCheatUI() override { ++antiCheatShown; }

    std::vector<std::pair<bool, bool>> shown;
    // Stays -1 until the first updateChronometer call.
    double chrono = -1;
    int pauseShown = 0, pauseHidden = 0, antiCheatShown = 0;
};

class FakeFX : public GameFX {
  public:
    void showBigText(const std::string& text, std::optional<engine::Color> color,
                     std::function<void()> onShow, std::function<void()> onGone,
                     std::optional<double> timeMs) override {
        texts.push_back({text, color});
        // onShow runs inside the call, while onGone waits for the engine's timer, 500 ms unless
        // timeMs says otherwise. A test has to let that time pass before it sees what follows.
        if (onShow) onShow();
        if (onGone) engine::performWithDelay(timeMs.value_or(500), std::move(onGone));
    }
    // Keeps the points as given, before any clamping of the score, so a penalty of -50 shows up
    // whole.
    void showPopScore(Player&, double points) override { pops.push_back(points); }
    std::vector<BigText> texts;
    std::vector<double> pops;
    // Looks for the exact text among all those asked for so far, including ones already gone.
    bool saw(const std::string& t) const {
        for (const auto& b : texts)
            if (b.text == t) return true;
        return false;
    }
};

// Counts both calls apart, so a test can tell a loader still open (more shows than hides) from one
// that was never shown.
class FakeLoader : public LoadGameScene {
  public:
    void showLoader() override { ++shows; }
    void hideLoader() override { ++hides; }
    int shows = 0, hides = 0;
};

// Builds the least scenery that scrolling needs: a background layer with its data, and three
// ground tiles in the world.
class FakeTheme : public ThemeLoader {
  public:
    void loadTheme(engine::Group& view, const Value& themeFile,
                   std::vector<std::shared_ptr<engine::DisplayObject>>& grounds,
                   std::shared_ptr<engine::Group> world, std::optional<double>) override {
        file = themeFile;
        layer = engine::display::newGroup(&view);
        auto& d = corelib::objectData(*layer).fields;
        d.set("distanceRatio", 0.5);
        // The width of the two 1200-wide backgrounds below, centred at 600 and 1800, which
        // together cover 0 to 2400.
        d.set("totalX", 2400);
        d.set("consecutiveBg", true);
        for (int i = 0; i < 2; ++i)
            engine::display::newRect(layer.get(), 600 + 1200 * i, 375, 1200, 750);
        for (int i = 0; i < 3; ++i) {
            auto tile = engine::display::newRect(world.get(), 300 + 600 * i, 700, 600, 40);
            tile->anchorX = 0;
            // The tile was made about its centre. With the anchor now at the left edge x has to be
            // set again, so the tiles start at 0, 600 and 1200 and meet without gaps.
            tile->x = 600 * i;
            grounds.push_back(tile);
        }
        // Inserted after the layer, so the world is drawn in front of the background.
        view.insert(world);
    }
    Value file;
    std::shared_ptr<engine::Group> layer;
};

// Stands in for the bonus bar. Entries exist only for ids a test has passed to button(); get()
// gives null for others.
class FakeBonusUI : public BonusUI {
  public:
    std::shared_ptr<Entry> get(const std::string& id) override {
        auto it = entries.find(id);
        return it == entries.end() ? nullptr : it->second;
    }
    void removeOneBonus(const std::string& id) override { used.push_back(id); }
    void inactiveBonus() override {
        active = false;
        ++inactiveCalls;
    }
    void activeBonus() override { active = true; }
    void setCallbackTouch(std::function<bool(const engine::TouchEvent&)> h) override {
        handler = std::move(h);
    }
    // A bar button carrying the bonus id, as the bar's own buttons do.
    engine::DisplayObjectRef button(const std::string& id) {
        auto b = engine::display::newRect(nullptr, 0, 0, 10, 10);
        // The id travels in the button's own data, because a touch event brings only the target
        // object.
        corelib::objectData(*b).fields.set("bonus", id);
        auto e = std::make_shared<Entry>();
        e->inactiveBonusUI = engine::display::newRect(nullptr, 0, 0, 10, 10);
        // Hidden means the bonus can be used; a test shows the marker to make the button refuse.
        e->inactiveBonusUI->isVisible = false;
        // A second button() call for the same id replaces the entry, and with it the marker that
        // get() hands out.
        entries[id] = e;
        return b;
    }
    // Sends a touch down to the handler and returns its answer, or false when no handler has been
    // set.
    bool press(const engine::DisplayObjectRef& b) {
        engine::TouchEvent e;
        e.phase = engine::TouchPhase::Began;
        e.target = b.get();
        return handler && handler(e);
    }
    std::map<std::string, std::shared_ptr<Entry>> entries;
    std::vector<std::string> used;
    std::function<bool(const engine::TouchEvent&)> handler;
    bool active = true;
    int inactiveCalls = 0;
};

// A bonus lasts `seconds` of frame time, then its step removes it.
class FakeBonus : public Bonus {
  public:
    void genericBonus(Player& p, double dt, const std::string& id) override {
        ++steps[id];
        // Despite its name, left adds up the time spent. With seconds at 0.25 and frames of 0.1,
        // the third step reaches 0.3 and ends the bonus.
        if ((left[id] += dt) >= seconds) {
            // The entry goes during the call, so the caller must not count on it still being there
            // afterwards.
            p.activateBonus.erase(id);
            // Lets a later use of the same bonus count from 0 again.
            left.erase(id);
        }
    }
    // So large that no bonus ends by itself unless a test lowers it.
    double seconds = 1e9;
    std::map<std::string, int> steps;
    std::map<std::string, double> left;
};

// Returns a plain 60 by 60 body in a named group and keeps the last request in asked, so tests can
// check the skin and hat passed on.
class FakeSkin : public PlayerSkin {
  public:
    SkinSprite loadSprite(double lineHeight, const Value& skin, const Value& hat) override {
        asked = {lineHeight, skin.asString(), hat.asString()};
        SkinSprite s;
        s.sprite = engine::display::newGroup(nullptr);
        s.sprite->removeSelf();
        auto body = engine::display::newRect(s.sprite.get(), 0, 0, 60, 60);
        body->name = "runner.playerBody";
        s.sprite->name = "runner.player";
        return s;
    }
    struct {
        double lineHeight = 0;
        std::string skin, hat;
    } asked;
};

// Declared early because the level manager points to the factory. The manager's functions come
// after the factory's class, since they use its members.
class FakeFactory;

// Questions and objects from the level record: `questions` ({numbers, answer}),
// `objects` (descriptions with x, type, lane, ...) and `answers` (per question,
// the preview descriptions); the endless run makes more on demand.
class FakeLevelManager : public LevelManager {
  public:
    void generateLevel(const Value& level) override;
    void initInfinite(const Value& level) override;
    void generateInfiniteLevel() override;
    // Set by RunnerDoubles::get(). fill() follows this pointer, so a manager made alone needs it
    // set before it takes a level with objects.
    std::shared_ptr<FakeFactory> factory;
    int generated = 0, infinite = 0, more = 0;
};

class FakeFactory : public PhysicObjectFactory {
  public:
    void init(std::shared_ptr<engine::Group> w, std::shared_ptr<WorldObjects> l, PhysicsWorld,
              CollisionHandler c, Value s, const Value& t) override {
        world = std::move(w);
        // The list shared with the game: objects made here are added to it, so init has to come
        // before any object is made.
        live = std::move(l);
        onCollision = std::move(c);
        // fill() pushes onto this list, so a later init replaces what it had filled.
        pending = std::move(s);
        theme = t;
    }
    // Turns one description into an object with a 50 by 50 view. Fields left out get defaults:
    // lane 3, one lane high, gaugeMult 1.
    std::shared_ptr<WorldObject> newPhysicObjectWithSkeleton(const Value& d) override {
        const auto& c = *runnerConstant();
        auto o = std::make_shared<WorldObject>();
        o->type = d.get("type").asString();
        const int lane = int(d.get("lane").asInt(3));
        // Only the place on screen is clamped: lane 7 is drawn at y 550, as lane 5 is, while lign
        // below keeps 7.
        o->view = engine::display::newRect(world.get(), d.get("x").asNumber(),
                                           c.LINES_Y[size_t(std::clamp(lane, 1, 5) - 1)], 50, 50);
        o->view->name = "runner." + o->type;
        o->number = d.get("number");
        o->questionIndex = int(d.get("questionIndex").asInt(0));
        o->name = d.get("name").asString();
        o->lign = lane;
        o->lignHeight = int(d.get("lanes").asInt(1));
        o->mobileType = d.get("mobileType").asString();
        o->speedXRatio = d.get("speedXRatio").asNumber();
        o->gaugeMult = d.get("gaugeMult").asNumber(1);
        if (o->type == c.TYPE.ANSWER)
            o->background = engine::display::newRect(world.get(), o->view->x, o->view->y, 60, 60);
        // Stores the last state asked for each coin. The function captures the factory, which must
        // still exist when it is called.
        if (o->type == c.TYPE.COLLECTABLE)
            o->setPlume = [this](WorldObject& coin, int state) { looks[&coin] = state; };
        // built keeps each object for the tests, even after the game has dropped it from live.
        built.push_back(o);
        live->push_back(o);
        return o;
    }
    // Goes through the description path as well, so coins made during play land in built and live
    // too.
    std::shared_ptr<WorldObject> newPhysicObject(double x, int lane,
                                                 const std::string& type) override {
        Value d(Table::object({{"x", x}, {"lane", lane}, {"type", type}, {"name", "bonus coin"}}));
        return newPhysicObjectWithSkeleton(d);
    }
    std::shared_ptr<engine::DisplayObject> newPopAnswerObject(const Value& d) override {
        // Each preview stands 100 further right than the one before: 400, 500, 600.
        auto r =
            engine::display::newRect(nullptr, 400 + 100 * double(previews.size()), 400, 60, 40);
        r->name = "runner.preview";
        // Handed back outside the display tree, for the caller to place.
        r->removeSelf();
        previews.push_back(d);
        return r;
    }
    // The player's sprite meets an object, as the physics world reports it.
    void touch(const std::shared_ptr<WorldObject>& o, const engine::DisplayObject* player,
               const std::string& phase = "began") {
        engine::physics::CollisionEvent e;
        e.phase = phase;
        e.self = o->view.get();
        // The event holds a plain pointer while tests pass the sprite as const, hence the cast.
        e.other = const_cast<engine::DisplayObject*>(player);
        onCollision(o, e);
    }
    // Searches in the order of making and also finds objects no longer live; null when the type
    // was never made.
    std::shared_ptr<WorldObject> firstOf(const std::string& type) const {
        for (const auto& o : built)
            if (o->type == type) return o;
        return nullptr;
    }
    static std::shared_ptr<const Constants> runnerConstant() { return runnerConstants(); }

    std::shared_ptr<engine::Group> world;
    std::shared_ptr<WorldObjects> live;
    CollisionHandler onCollision;
    Value pending, theme;
    std::vector<std::shared_ptr<WorldObject>> built;
    std::vector<Value> previews;
    std::map<const WorldObject*, int> looks;
};

// Loads a level record into the manager and the factory. Both kinds of run use it, so they read
// the same record layout.
inline void fill(FakeLevelManager& m, const Value& level) {
    // Copied deeply, so that questions added or changed during a run do not alter the test's
    // record.
    m.questions = engine::deepCopy(level.get("questions"));
    m.skeletonAnswers = engine::deepCopy(level.get("answers"));
    m.themeFile = level.get("themeFile");
    m.startingSpeedXRatio = level.get("speedRatio").asNumber(0.5);
    m.startingGaugeMult = level.get("gaugeMult").asNumber(1.5);
    const Value objects = level.get("objects");
    // Tables count from 1, so the loop includes size() itself.
    for (size_t i = 1; i <= objects.size(); ++i)
        m.factory->pending.push(engine::deepCopy(objects.at(i)));
}
inline void FakeLevelManager::generateLevel(const Value& level) {
    ++generated;
    fill(*this, level);
}
inline void FakeLevelManager::initInfinite(const Value& level) {
    ++infinite;
    fill(*this, level);
}
// Adds one question and one empty answer list on each call, which keeps the two lists in step.
inline void FakeLevelManager::generateInfiniteLevel() {
    ++more;
    questions.push(
        Value(Table::object({{"numbers", Value(Table::array({"1", "+", "1"}))}, {"answer", 2}})));
    skeletonAnswers.push(Value(Table::make()));
}

// The set of doubles for one start. ui begins null because the FakeUI constructor already makes
// display objects, which the others do only when called.
struct RunnerDoubles {
    std::shared_ptr<FakeLevelManager> levelManager = std::make_shared<FakeLevelManager>();
    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
    std::shared_ptr<FakeUI> ui;
    std::shared_ptr<FakeFX> fx = std::make_shared<FakeFX>();
    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    std::shared_ptr<FakeTheme> theme = std::make_shared<FakeTheme>();
    std::shared_ptr<FakeBonusUI> bonusUI = std::make_shared<FakeBonusUI>();
    std::shared_ptr<FakeBonus> bonus = std::make_shared<FakeBonus>();
    std::shared_ptr<FakeSkin> skin = std::make_shared<FakeSkin>();

    // The doubles of the current start, made on the first require.
    static std::shared_ptr<RunnerDoubles>& current() {
        // A static inside an inline function is one object for the whole program, so all test
        // files including this header share it.
        static std::shared_ptr<RunnerDoubles> d;
        return d;
    }
    static RunnerDoubles& get() {
        if (!current()) {
            current() = std::make_shared<RunnerDoubles>();
            // The two are made separately by their initialisers and are joined here, so that the
            // level's objects reach this factory.
            current()->levelManager->factory = current()->factory;
        }
        return *current();
    }
    // References from an earlier get() are invalid after this. Doubles that the game still holds
    // live on through their own shared pointers.
    static void forget() { current().reset(); }
};

// Registers the doubles under the modules' names (once per test binary).
inline void registerRunnerDoubles() {
    // The initialiser runs on the first call only, so each SetUp may call this function freely.
    static const bool done = [] {
        auto reg = [](const char* name, auto pick) {
            corelib::CoreApp::registerModule(
                name, [pick] { return Value::handle(pick(RunnerDoubles::get())); });
        };
        reg("scripts.game.levelManager", [](RunnerDoubles& d) {
            // Cast to the interface first, so the handle carries the type the game knows and not
            // the double's.
            return std::static_pointer_cast<LevelManager>(d.levelManager);
        });
        reg("scripts.game.physicObjectFactory", [](RunnerDoubles& d) {
            return std::static_pointer_cast<PhysicObjectFactory>(d.factory);
        });
        reg("scripts.game.playerUI", [](RunnerDoubles& d) {
            // Makes the UI on first demand; one that a test has already put there is kept.
            if (!d.ui) d.ui = std::make_shared<FakeUI>();
            return std::static_pointer_cast<PlayerUI>(d.ui);
        });
        reg("scripts.game.gameFX",
            [](RunnerDoubles& d) { return std::static_pointer_cast<GameFX>(d.fx); });
        reg("scripts.game.loadGameScene",
            [](RunnerDoubles& d) { return std::static_pointer_cast<LoadGameScene>(d.loader); });
        reg("scripts.game.themeLoader",
            [](RunnerDoubles& d) { return std::static_pointer_cast<ThemeLoader>(d.theme); });
        reg("scripts.game.bonusUI",
            [](RunnerDoubles& d) { return std::static_pointer_cast<BonusUI>(d.bonusUI); });
        reg("scripts.game.bonus",
            [](RunnerDoubles& d) { return std::static_pointer_cast<Bonus>(d.bonus); });
        reg("scripts.game.playerSkin",
            [](RunnerDoubles& d) { return std::static_pointer_cast<PlayerSkin>(d.skin); });
        return true;
    }();
    (void)done;
}

}  // namespace runnertest
