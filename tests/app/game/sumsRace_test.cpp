// The runner game with sums on the sample product: opened from its tile on
// Sindo's games page, raced as a child does (a release to start, drags to change
// lanes, reading the sum and the answers' previews), to its end panel and back
// to the page; the pause menu and the bonus bar as a child uses them.
#include <gtest/gtest.h>

#include <cmath>

#include "app/Languages/translations.h"
#include "app/game/gameScene.h"
#include "app/game/player.h"
#include "corelib/ui/objectData.h"
#include "engine/display.h"
#include "scenes/licences/browseApp.h"

namespace {

using app::runner::GameScene;
using engine::Value;

constexpr const char* kFullid = "games.Sindo.mathrunner5";

std::string textOf(const engine::DisplayObjectRef& o) {
    auto t = std::dynamic_pointer_cast<engine::Text>(o);
    return t ? t->text() : "";
}

struct SumsRace : ::testing::Test {
    void SetUp() override {
        Value p(engine::Table::make());
        p.set("license", "Sindo");
        p.set("activity", "games");
        ASSERT_TRUE(a.open("scenes.licences.activities", p));
        auto tile = a.h->find(std::string("tile.") + kFullid);
        ASSERT_TRUE(tile) << "no tile on Sindo's games page";
        a.press(tile);
        ASSERT_TRUE(a.h->runUntil([] { return a_settled(); }, 10000))
            << "on " << a.h->currentScene();
        g = dynamic_cast<GameScene*>(engine::composer().current());
        ASSERT_TRUE(g && g->loaded());
    }
    static bool a_settled() { return testsupport::AppHarness::settled(GameScene::kName); }

    double W() const { return engine::display::contentWidth(); }
    double H() const { return engine::display::contentHeight(); }
    std::shared_ptr<engine::Text> line() const {
        return std::dynamic_pointer_cast<engine::Text>(a.h->find("runner.question"));
    }
    double playerY() const { return a.centre(a.h->find("runner.player")).y; }
    // A finger down in the sky, moved by dy, lifted: the player follows it.
    void steer(double dy) {
        a.down(W() / 2, H() / 2);
        for (int i = 1; i <= 6; ++i) a.move(W() / 2, H() / 2 + dy * i / 6);
        a.up(W() / 2, H() / 2 + dy);
    }
    // The preview showing `value`, once the previews are up.
    engine::DisplayObjectRef preview(const std::string& value) const {
        if (!g->physicPopAnswers) return nullptr;
        for (const auto& p : *g->physicPopAnswers)
            for (const auto& c : dynamic_cast<engine::Group&>(*p).children())
                if (c->name == "runner.previewText" && textOf(c) == value) return p;
        return nullptr;
    }
    // Races on until the whole sum is on the line and its answers' previews show.
    bool untilPreviews(const std::string& sum, double maxMs = 30000) {
        return a.h->runUntil(
            [&] { return line()->text() == sum && g->physicPopAnswers.has_value(); }, maxMs);
    }
    // Onto the lane of the answer showing `value`, and on until the line says it.
    void answer(const std::string& value) {
        auto p = preview(value);
        ASSERT_TRUE(p) << "no preview " << value;
        steer(a.centre(p).y - playerY());
        ASSERT_TRUE(
            a.h->runUntil([&] { return line()->text().find(" = ") != std::string::npos; }, 15000))
            << "no answer met; the line says " << line()->text();
    }

    browsetest::BrowseApp a;
    GameScene* g = nullptr;
};

TEST_F(SumsRace, ATileOpensTheRaceWhichIsWonAnswerByAnswerAndLeadsBackToThePage) {
    // Waiting for a release, in words of the text packs.
    ASSERT_EQ(g->title.size(), 2u);
    EXPECT_EQ(g->title[1]->text(), "Touch the screen to start");
    EXPECT_EQ(textOf(a.h->find("runner.questionLabel")), app::_t("game_ui_question") + " 1/3");
    a.h->tap(W() / 2, H() / 2);
    EXPECT_FALSE(g->game.waitingFirstTouch);

    // Each sum: its line grows as its elements pass, then its answers show at the
    // right edge on their lanes; the child steers into the right one.
    const char* sums[][2] = {{"2+3", "5"}, {"6-2", "4"}, {"4+4", "8"}};
    for (const auto& [sum, right] : sums) {
        ASSERT_TRUE(untilPreviews(sum))
            << "no answers for " << sum << "; the line says " << line()->text();
        ASSERT_EQ(g->physicPopAnswers->size(), 3u);
        answer(right);
        EXPECT_EQ(line()->text(), std::string(sum) + " = " + right);
        auto met = g->physicAnswers.at(app::runner::player()->stats.mathSum);
        ASSERT_TRUE(met && met->background);
    }
    EXPECT_EQ(app::runner::player()->stats.mathSum, 3);
    EXPECT_EQ(textOf(a.h->find("runner.questionLabel")), app::_t("game_ui_question") + " 3/3");

    // The finish line ends the run: its panel shows the score and leads back.
    ASSERT_TRUE(a.h->runUntil([&] { return g->endGameGroup != nullptr; }, 30000));
    const double score = app::runner::player()->score;
    EXPECT_GE(score, 150) << "three right answers";
    EXPECT_EQ(textOf(a.h->find("runner.endScore")), Value(std::floor(score)).asString());
    a.press(a.h->find("runner.endOk"));
    EXPECT_TRUE(a.h->runUntil(
        [] { return testsupport::AppHarness::settled("scenes.licences.activities"); }, 5000))
        << "on " << a.h->currentScene();
    EXPECT_EQ(engine::composer().currentParams().get("license").asString(), "Sindo");
}

TEST_F(SumsRace, TheBackArrowLeadsBackToThePageEvenBeforeTheStartAndAtTheNextRaceToo) {
    for (int race = 1; race <= 2; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        if (race == 2) {
            a.press(a.h->find(std::string("tile.") + kFullid));
            ASSERT_TRUE(a.h->runUntil([] { return a_settled(); }, 10000));
        }
        auto* s = dynamic_cast<GameScene*>(engine::composer().current());
        ASSERT_TRUE(s && s->game.waitingFirstTouch);
        a.press(a.h->find("gameScene.back"));
        EXPECT_TRUE(a.h->runUntil(
            [] { return testsupport::AppHarness::settled("scenes.licences.activities"); }, 5000))
            << "on " << a.h->currentScene();
    }
}

TEST_F(SumsRace, AWrongAnswerScoresNothingTheLineShowsTheRightOneAndTheRunGoesOn) {
    a.h->tap(W() / 2, H() / 2);
    ASSERT_TRUE(untilPreviews("2+3"));
    answer("4");
    EXPECT_EQ(line()->text(), "2+3 = 5") << "the line shows the right answer";
    EXPECT_EQ(app::runner::player()->stats.mathSum, 0);
    EXPECT_TRUE(a.h->find("runner.bigText"));
    EXPECT_EQ(textOf(a.h->find("runner.questionLabel")), app::_t("game_ui_question") + " 2/3");
    EXPECT_FALSE(g->game.ended);
}

TEST_F(SumsRace, ThePauseMenuResumesOrLeavesAndABonusIsTakenFromTheBar) {
    a.h->tap(W() / 2, H() / 2);
    a.h->advance(500);
    // Pause: the world stops under the menu; "Go on" runs it again.
    a.press(a.h->find("runner.pause"));
    ASSERT_TRUE(g->game.onPause);
    const double x = g->worldGroup->x;
    EXPECT_TRUE(a.h->find("runner.pauseScreen")->isVisible);
    a.h->advance(1000);
    EXPECT_EQ(g->worldGroup->x, x);
    a.press(a.h->find("runner.resume"));
    EXPECT_FALSE(g->game.onPause);
    a.h->advance(500);
    EXPECT_LT(g->worldGroup->x, x);

    // The shield: taken once, the bar greys out while it runs.
    auto shield = a.h->find("runner.bonus.shield");
    ASSERT_TRUE(shield);
    a.tapObject(shield);
    EXPECT_TRUE(app::runner::player()->isBonusActive("shield"));
    a.h->advance(7000);
    EXPECT_FALSE(app::runner::player()->isBonusActive("shield")) << "a bonus lasts a while";
    a.tapObject(shield);
    EXPECT_FALSE(app::runner::player()->isBonusActive("shield")) << "none left";

    // Inside a sum the pause button rests; out of it, "Leave the race" goes home.
    ASSERT_TRUE(untilPreviews("2+3"));
    a.press(a.h->find("runner.pause"));
    EXPECT_FALSE(g->game.onPause);
    answer("5");
    // "Leave the race": the home.
    a.press(a.h->find("runner.pause"));
    a.press(a.h->find("runner.quit"));
    EXPECT_TRUE(a.h->runUntil([&] { return testsupport::AppHarness::settled(a.home); }, 5000))
        << "on " << a.h->currentScene();
}

}  // namespace
