// The mini-game frame on the sample app: its layout and defaults, the
// countdown, the clock, the back button, the end of a game (once) and the
// physics walls.
#include "app/game/mainGame.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "corelib/tools/timerManager.h"
#include "engine/physics.h"
#include "engine/scene.h"
#include "game_fixture.h"

namespace {

using app::MainGame;
using engine::Table;
using engine::Value;
using testsupport::TestGame;
namespace physics = engine::physics;

int countNamed(const engine::Group& g, const std::string& name) {
    int n = 0;
    for (const auto& c : g.children()) {
        if (c->name == name) ++n;
        if (auto* inner = dynamic_cast<const engine::Group*>(c.get()))
            n += countNamed(*inner, name);
    }
    return n;
}

class MainGameFrame : public GameFixture {
  protected:
    // A frame in a group of its own on the stage.
    std::shared_ptr<MainGame> frameOn(Value data, const std::string& mode = "free") {
        layer = engine::display::newGroup();
        return MainGame::create(layer.get(), mode, data);
    }
    std::shared_ptr<engine::Group> layer;
};

TEST_F(MainGameFrame, AnEmptyRecordReceivesEveryDefaultAndTheFrameItsLayout) {
    Value data(Table::make());
    data.set("licence", "Quendor");
    auto f = frameOn(data);
    for (const char* key :
         {"character", "timer", "showscore", "side", "background", "woodroundedrect"})
        EXPECT_TRUE(data.get(key).asBool()) << key;
    EXPECT_EQ(data.get("dir").asString(), "ResourceDirectory");  // the offline content folder
    EXPECT_EQ(data.get("leftWidth").asNumber(), 260);
    EXPECT_EQ(data.get("rightWidth").asNumber(), 10);
    EXPECT_EQ(data.get("topHeight").asNumber(), 90);
    EXPECT_EQ(data.get("groundHeight").asNumber(), 10);
    EXPECT_EQ(MainGame::currentData().asTable(), data.asTable());

    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_FALSE(f->canPlay);
    ASSERT_TRUE(f->front);
    ASSERT_TRUE(f->bulle);
    EXPECT_FALSE(f->bulle->isVisible);
    // The character stands in the left margin, bottom-left; the bubble on its head.
    auto fb = f->front->contentBounds();
    EXPECT_NEAR(fb.xMin, 0, 0.5);
    EXPECT_NEAR(fb.yMax, H, 0.5);
    EXPECT_LE(fb.xMax, 255.5);
    EXPECT_NEAR(f->bulle->contentBounds().yMax, fb.yMin + 5, 0.5);
    // Walls: left, right, ground, top bar.
    auto wb = [&](int i) { return f->wall[size_t(i)]->contentBounds(); };
    EXPECT_NEAR(wb(app::leftWallIndex).xMax, 260, 0.01);
    EXPECT_NEAR(wb(app::rightWallIndex).xMin, W - 10, 0.01);
    EXPECT_NEAR(wb(app::groundIndex).yMin, H - 10, 0.01);
    EXPECT_NEAR(wb(app::topBarIndex).yMax, 90, 0.01);
    // The play-area frame, hidden, centred on the play area 5 lower.
    EXPECT_FALSE(f->roundedRect->isVisible);
    EXPECT_NEAR(f->roundedRect->x, 260 + (W - 270) / 2, 0.01);
    EXPECT_NEAR(f->roundedRect->y, 90 + (H - 100 + 10) / 2, 0.01);
    EXPECT_NEAR(f->roundedRect->width(), W - 270, 0.01);
    // With the clock the score sits 180 right of the centre; the clock shows 00 : 00.
    ASSERT_TRUE(f->HUDScore && f->HUDtimer);
    EXPECT_NEAR(f->HUDScore->group->x, W / 2 + 180, 0.01);
    EXPECT_EQ(f->HUDScore->scoreText->text(), "0");
    EXPECT_EQ(f->HUDtimer->timerText->text(), "00 : 00");
    EXPECT_FALSE(f->grid);
}

TEST_F(MainGameFrame, OptionsChangeTheLayout) {
    // A 6 by 6 checkerboard lights 18 cells, the top-left one first.
    Value data(Table::make());
    data.set("grid", Value(Table::make()));
    data.set("timer", false);
    data.set("targetScore", 5);
    auto f = frameOn(data);
    ASSERT_TRUE(f->grid);
    EXPECT_EQ(countNamed(*f->grid, "cell"), 18);
    EXPECT_EQ(data.get("grid").get("rows").asNumber(), 6);
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    const double cw = (W - 270) / 6, ch = (H - 100) / 6;
    auto first = f->grid->child(1)->contentBounds();
    EXPECT_NEAR(first.xMin, 260, 0.01);
    EXPECT_NEAR(first.yMin, 90, 0.01);
    EXPECT_NEAR(first.width(), cw, 0.01);
    EXPECT_NEAR(first.height(), ch, 0.01);
    // Without clock the score is centred; a target given as option reads 0/5 until a redraw.
    EXPECT_NEAR(f->HUDScore->group->x, W / 2, 0.01);
    EXPECT_FALSE(f->HUDtimer);
    EXPECT_EQ(f->HUDScore->scoreText->text(), "0/5");
    f->addScore(2);
    EXPECT_EQ(f->HUDScore->scoreText->text(), "2 / 5");
    EXPECT_FALSE(f->front);  // no series: no character

    // showscore false hides the score and the score calls do nothing.
    Value quiet(Table::make());
    quiet.set("showscore", false);
    quiet.set("rightWidth", 30);
    auto g = frameOn(quiet);
    EXPECT_FALSE(g->HUDScore);
    g->setTarget(3);
    g->addScore(1);
    EXPECT_EQ(g->rightWidth, 30);
    // A word search's margin stays its own: the next frame has the default.
    EXPECT_EQ(frameOn(Value(Table::make()))->rightWidth, 10);
}

TEST_F(MainGameFrame, ResetActivityLayerKeepsOnlyTheMarkedObjects) {
    Value data(Table::make());
    data.set("licence", "Quendor");
    data.set("grid", Value(Table::make()));
    auto f = frameOn(data);
    const size_t kept = f->activityLayer->numChildren();  // walls, character, bubble, frame, grid
    EXPECT_EQ(kept, 8u);
    auto loose = engine::display::newRect(f->activityLayer.get(), 0, 0, 10, 10);
    auto group = engine::display::newGroup(f->activityLayer.get());
    auto markedInside = engine::display::newRect(group.get(), 0, 0, 10, 10);
    MainGame::setDontRemove(*markedInside);
    auto mine = engine::display::newRect(f->activityLayer.get(), 0, 0, 10, 10);
    MainGame::setDontRemove(*mine);
    f->resetActivityLayer();
    EXPECT_EQ(f->activityLayer->numChildren(), kept + 1);
    EXPECT_FALSE(loose->isOnStage());
    EXPECT_FALSE(markedInside->isOnStage());  // it goes with its group
    EXPECT_TRUE(mine->isOnStage());
    EXPECT_TRUE(f->grid->isOnStage());
}

TEST_F(MainGameFrame, AnItemQuestionWaitsOnTheBubbleUntilItIsShown) {
    Value data(Table::make());
    data.set("licence", "Quendor");
    auto f = frameOn(data);
    Value item = entry().get("items").at(1);
    const std::string id = item.get("id").asString();
    f->setQuestion("Find it", item);
    ASSERT_TRUE(f->item);
    EXPECT_FALSE(f->item->isVisible);
    EXPECT_FALSE(f->bulle->isVisible);
    // The item's name (showItemName) above the bubble, on its panel.
    EXPECT_EQ(f->HUDQuestion->text(), app::_t(id));
    ASSERT_TRUE(f->txtbg);
    EXPECT_LT(f->HUDQuestion->y, f->bulle->contentBounds().yMin);
    EXPECT_NEAR(f->item->contentBounds().height(), f->bulle->contentBounds().height() * 0.6, 0.5);
    f->showQuestion();
    for (auto& o : {f->bulle, f->item, engine::DisplayObjectRef(f->txtbg),
                    engine::DisplayObjectRef(f->HUDQuestion)})
        EXPECT_TRUE(o->isVisible);
    // The picture is not kept by a reset of the activity layer.
    f->resetActivityLayer();
    EXPECT_FALSE(f->item);

    // A frame without character takes the text, not the picture.
    auto plain = frameOn(Value(Table::make()));
    plain->setQuestion("Find it", item);
    EXPECT_FALSE(plain->item);
    EXPECT_TRUE(plain->questionActive);
}

TEST_F(MainGameFrame, TheTargetWinNeedsTheTargetOr1000) {
    struct Case {
        double target, score;
        bool wins;
    };
    for (const Case& c :
         {Case{0, 999, false}, Case{0, 1000, true}, Case{5, 4, false}, Case{5, 5, true}}) {
        auto f = frameOn(Value(Table::make()));
        if (c.target > 0) f->setTarget(c.target);
        f->setScore(c.score);
        EXPECT_EQ(f->checkTargetWin(), c.wins) << c.target << " " << c.score;
        EXPECT_EQ(f->endType, c.wins ? "win" : "");
    }
}

TEST_F(MainGameFrame, TheCountdownStartsPlayAfter4000ms) {
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    auto& f = *g->frame;
    auto sprite = [&] { return std::dynamic_pointer_cast<engine::Sprite>(h->find("countdown")); };
    ASSERT_TRUE(sprite());
    struct Step {
        double at;
        int frame;
        int pre, start;
        bool canPlay;
    };
    const Step steps[] = {{0, 1, 0, 0, false},
                          {1000, 2, 0, 0, false},
                          {2000, 3, 0, 0, false},
                          {3000, 4, 1, 0, false},
                          {4000, 0, 1, 1, true}};
    double now = 0;
    for (const auto& s : steps) {
        h->advance(s.at - now + 1);
        now = s.at + 1;
        if (s.frame)
            EXPECT_EQ(sprite() ? sprite()->frameInSequence() : 0, s.frame) << s.at;
        else
            EXPECT_FALSE(sprite()) << "the sprite is gone at " << s.at;
        EXPECT_EQ(g->preStarts, s.pre) << s.at;
        EXPECT_EQ(g->starts, s.start) << s.at;
        EXPECT_EQ(f.canPlay, s.canPlay) << s.at;
    }
    EXPECT_TRUE(h->find("backBtn")->isVisible);
    // The clock counts up from 0, a second a tick.
    h->advance(2000);
    EXPECT_EQ(f.HUDtimer->timerText->text(), "00 : 02");
    // A hidden back button stays transparent.
    f.hideBackBtn();
    EXPECT_EQ(h->find("backBtn")->alpha, 0);
}

TEST_F(MainGameFrame, BackBeforeGoEndsTheGameWithBack) {
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    h->advance(1500);
    ASSERT_TRUE(h->tapNamed("backBtn"));
    h->frames(2);
    auto* end = endScreen();
    ASSERT_NE(end, nullptr) << engine::composer().currentName();
    EXPECT_EQ(end->endtype, "back");
    EXPECT_EQ(end->record.get("fullid").asString(), "games.Quendor.memory5");
    // The game scene removed itself; nothing of the countdown runs later.
    EXPECT_FALSE(engine::composer().isLoaded(TestGame::kName));
    h->advance(5000);
    EXPECT_EQ(engine::composer().currentName(), scenes::EndGame::kName);
}

TEST_F(MainGameFrame, TimeModeTimesOutAfter60sOnlyWithTheClock) {
    Value e = entry();
    e.set("testMode", "time");
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->frame->HUDtimer->timerText->text(), "01 : 00");
    h->advance(4000 + 59000 + 100);
    EXPECT_EQ(engine::composer().currentName(), TestGame::kName);
    EXPECT_EQ(g->frame->HUDtimer->timerText->text(), "00 : 01");
    h->advance(1000);
    auto* end = endScreen();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->endtype, "timeout");

    // Time mode with the clock off runs no clock and never times out.
    Value quiet = entry();
    quiet.set("testMode", "time");
    quiet.set("timer", false);
    auto* g2 = openGame(quiet);
    ASSERT_NE(g2, nullptr);
    h->advance(70000);
    EXPECT_EQ(engine::composer().currentName(), TestGame::kName);
    EXPECT_TRUE(g2->frame->canPlay);
}

TEST_F(MainGameFrame, EndGameActsOnceAndNotAfterTheHUDIsGone) {
    auto* g = openGame(entry());
    ASSERT_NE(g, nullptr);
    h->advance(4100);
    g->frame->endGame("win");
    g->frame->endGame("win");
    g->frame->endGame("back");
    EXPECT_EQ(g->frame->endType, "win");
    EXPECT_EQ(countNamed(*g->frame->HUDLayer, "winAnimation"), 1);
    EXPECT_FALSE(h->find("backBtn"));
    EXPECT_FALSE(g->frame->canPlay);

    // A frame whose HUD was removed by its game ends nothing.
    auto f = frameOn(Value(Table::make()));
    f->removeHUD();
    f->endGame("back");
    EXPECT_TRUE(f->endType.empty());
    EXPECT_FALSE(f->hasHUD());
}

TEST_F(MainGameFrame, EndGameBeforeTheCountdownOnAFrameWithoutClockStillEnds) {
    // The letter games' dot editor has neither countdown nor clock.
    Value e = entry();
    e.set("timer", false);
    e.set("testNoCountdown", true);
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->frame->HUDtimer);
    g->frame->endGame("back");
    h->frames(2);
    auto* end = endScreen();
    ASSERT_NE(end, nullptr) << engine::composer().currentName();
    EXPECT_EQ(end->endtype, "back");
}

TEST_F(MainGameFrame, AWinDuringTheCountdownNeverStartsTheGame) {
    Value e = entry();
    e.set("backgroundMusic", "Assets/game/win.mp3");
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    h->advance(2500);
    g->frame->endGame("win");
    h->advance(2000);  // past the countdown's end
    EXPECT_EQ(g->starts, 0);
    EXPECT_EQ(g->preStarts, 0);
    EXPECT_FALSE(g->frame->canPlay);
    EXPECT_EQ(g->frame->HUDtimer->timerText->text(), "00 : 00");
    EXPECT_FALSE(h->find("countdown"));
    EXPECT_TRUE(MainGame::lastMusicPath().empty());
    // The celebration goes on to the end screen 5500 ms after the win.
    h->advance(3600);
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "win");
}

TEST_F(MainGameFrame, PhysicsWallsHoldAndTheGroundBouncesLikeTheSides) {
    Value e = entry();
    e.set("testPhysics", true);
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    g->frame->setWall(true);
    const engine::Color red{1, 0, 0, 1};
    g->frame->setWall(false, &red, app::topBarIndex);
    EXPECT_TRUE(g->frame->wall[app::topBarIndex]->isVisible);
    EXPECT_FALSE(physics::bodyOf(g->frame->wall[app::topBarIndex].get()));
    for (int i : {app::leftWallIndex, app::rightWallIndex, app::groundIndex})
        EXPECT_TRUE(physics::bodyOf(g->frame->wall[size_t(i)].get())) << i;

    // A ball without bounce of its own dropped on the ground comes back up.
    const double H = engine::display::contentHeight();
    auto ball = engine::display::newCircle(g->frame->activityLayer.get(), 600, H - 200, 10);
    physics::Element el;
    el.radius = 10;
    physics::BodyOptions o;
    o.elements = {el};
    auto body = physics::addBody(ball, o);
    ASSERT_TRUE(body);
    bool rose = false;
    for (int i = 0; i < 90 && !rose; ++i) {
        h->frames(1);
        rose = body->linearVelocity().y < -1 && ball->y > H - 100;
    }
    EXPECT_TRUE(rose) << "no bounce off the ground";
    EXPECT_TRUE(std::isfinite(ball->y));

    // Without physics the walls lose their bodies and hide.
    g->frame->setWall(false);
    for (int i : {app::leftWallIndex, app::rightWallIndex, app::groundIndex}) {
        EXPECT_FALSE(physics::bodyOf(g->frame->wall[size_t(i)].get())) << i;
        EXPECT_FALSE(g->frame->wall[size_t(i)]->isVisible) << i;
    }
}

TEST_F(MainGameFrame, AGameAfterAZeroGravitySceneFallsAtTheDefaultGravity) {
    // An earlier scene floats things and leaves its world paused.
    physics::start();
    physics::setGravity(0, 0);
    physics::pause();
    Value e = entry();
    e.set("testPhysics", true);
    auto* g = openGame(e);
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(physics::gravity().y, 9.8f);
    auto ball = engine::display::newCircle(g->frame->activityLayer.get(), 600, 100, 10);
    ASSERT_TRUE(physics::addBody(ball));
    h->advance(1000);
    // About 9.8 / 2 metres of 30 units in a second.
    EXPECT_GT(ball->y, 100 + 120);
    EXPECT_LT(ball->y, 100 + 170);
}

}  // namespace
