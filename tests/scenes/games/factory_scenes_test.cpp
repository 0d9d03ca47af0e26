// The connect-the-dots and spot-the-difference scenes on their sample entries:
// the frame's options, the object placed and started by the countdown, a game
// won (object stopped, then "win"), and leaving by back (stopped, destroyed,
// and built anew on the next visit).
#include <algorithm>
#include <string>

#include "app/gameFactory/connectdots.h"
#include "app/gameFactory/differences.h"
#include "games_fixture.h"
#include "scenes/games/connectdots.h"
#include "scenes/games/differences.h"

namespace {

using app::gameFactory::ConnectDots;
using app::gameFactory::Differences;
using engine::Value;

// The helpers play through real touches at positions read from the live object, so they need an
// opened scene whose countdown has already started the object.
class FactoryScenes : public PhysicsGames {
  protected:
    // The midpoint of the content bounds is in the coordinates that h->drag takes, wherever the
    // dot's parent group lies.
    static engine::Point centre(const engine::DisplayObject& o) {
        auto b = o.contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    // Draws every sequence dot to dot, as a finger would.
    void drawAll(ConnectDots& cd) {
        // Each pass draws one sequence, reading cd.dots afresh. currentSequence is 0 until the
        // countdown ends, so an earlier call draws nothing. The guard stops after 20 passes, so a
        // drag that is not accepted fails the caller's checks instead of looping forever.
        for (int guard = 0; guard < 20 && !cd.won && cd.currentSequence > 0; ++guard) {
            std::vector<engine::Point> path;
            for (auto& d : cd.dots) path.push_back(centre(*d.circle));
            if (path.empty()) break;
            h->drag(path);
            // Two frames pass before won, currentSequence and the dots are read again.
            h->frames(2);
        }
    }
    void findAll(Differences& d) {
        for (auto& s : d.spots) {
            // A spot's x and y are local to pictureGroup, while a tap needs content coordinates.
            auto p = d.pictureGroup->localToContent(s.x, s.y);
            h->tap(p.x, p.y);
        }
    }
};

TEST_F(FactoryScenes, TheFrameHasNoCharacterClockOrScoreAndTheObjectStartsAtPlay) {
    struct Case {
        std::string fullid, scene;
    };
    for (const Case& c : {Case{"games.Rix.connectdots4", scenes::ConnectDotsScene::kName},
                          Case{"games.Sindo.differences1", scenes::DifferencesScene::kName}}) {
        SCOPED_TRACE(c.scene);
        // The scene writes its options into this same table, so they are read back through e once
        // the scene is open.
        Value e = entry(c.fullid);
        auto* s = open<app::gameFactory::FactoryScene>(c.scene, e);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->game);
        // The expected name is what follows the last dot of the scene's name:
        // "scenes.games.ecriture" would give "ecriture".
        EXPECT_EQ(s->game->engineName(), c.scene.substr(c.scene.rfind('.') + 1));
        EXPECT_EQ(e.get("character"), Value(false));
        EXPECT_EQ(e.get("timer"), Value(false));
        EXPECT_EQ(e.get("showscore"), Value(false));
        EXPECT_EQ(e.get("showPaper"), Value(true));
        EXPECT_EQ(e.get("leftWidth").asNumber(), 250);
        EXPECT_EQ(e.get("topHeight").asNumber(), 200);
        EXPECT_TRUE(e.get("onWin").isFunction());
        EXPECT_TRUE(e.get("settings").isTable());
        EXPECT_EQ(s->frame->front, nullptr);
        EXPECT_EQ(s->frame->HUDScore, nullptr);
        EXPECT_FALSE(s->frame->roundedRect->isVisible);
        EXPECT_EQ(s->game->getView()->parent(), s->frame->activityLayer.get());
        // Only connect-the-dots has a sheet and sequences; for the other case the cast gives null
        // and the block is skipped.
        if (auto* cd = dynamic_cast<ConnectDots*>(s->game.get())) {
            EXPECT_NEAR(s->game->getView()->x, engine::display::contentWidth() / 2, 1);
            auto* scene = dynamic_cast<scenes::ConnectDotsScene*>(s);
            ASSERT_TRUE(scene->sheet);
            EXPECT_EQ(scene->sheet->parent(), s->frame->activityLayer.get());
            const auto& kids = s->frame->activityLayer->children();
            // Children are drawn in list order, so a lower index puts the sheet beneath the dots.
            EXPECT_LT(std::find(kids.begin(), kids.end(), scene->sheet) - kids.begin(),
                      std::find(kids.begin(), kids.end(), s->game->getView()) - kids.begin());
            EXPECT_EQ(cd->currentSequence, 0);
            // 4100 ms carries the game past the countdown, which moves currentSequence from 0 to
            // 1.
            h->advance(4100);
            EXPECT_EQ(cd->currentSequence, 1);
        }
        pressBack();
    }
}

TEST_F(FactoryScenes, AWonGameIsStoppedBeforeTheFrameEndsIt) {
    {
        auto* s = open<scenes::ConnectDotsScene>(scenes::ConnectDotsScene::kName,
                                                 entry("games.Rix.connectdots4"));
        ASSERT_NE(s, nullptr);
        h->advance(4100);
        auto* cd = dynamic_cast<ConnectDots*>(s->game.get());
        ASSERT_NE(cd, nullptr);
        drawAll(*cd);
        // The win is checked only once the reveal has had its kRevealMs, with 100 ms to spare.
        h->advance(ConnectDots::kRevealMs + 100);
        ASSERT_TRUE(cd->won);
        EXPECT_EQ(s->frame->endType, "win");
        ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
        EXPECT_EQ(endScreen()->endtype, "win");
    }
    {
        auto* s = open<scenes::DifferencesScene>(scenes::DifferencesScene::kName,
                                                 entry("games.Sindo.differences1"));
        ASSERT_NE(s, nullptr);
        h->advance(4100);
        auto* d = dynamic_cast<Differences*>(s->game.get());
        ASSERT_NE(d, nullptr);
        // Without spots, findAll would tap nothing and the comparison of the two sizes below would
        // hold as 0 == 0.
        ASSERT_FALSE(d->spots.empty());
        findAll(*d);
        h->frames(2);
        EXPECT_TRUE(d->won);
        EXPECT_EQ(d->found.size(), d->spots.size());
        EXPECT_EQ(s->frame->endType, "win");
        ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
        EXPECT_EQ(endScreen()->endtype, "win");
    }
}

TEST_F(FactoryScenes, ConnectTheDotsWithoutADrawableSequenceEndsAsBack) {
    // No value, an empty list, a number instead of a list, and a sequence of a single dot, which
    // leaves no line to draw.
    for (const char* basedots : {"null", "[]", "20", R"([{"sequence": [[10, 10]]}])"}) {
        SCOPED_TRACE(basedots);
        Value e = entry("games.Rix.connectdots4");
        // get returns a handle on the nested table, so this set changes e itself.
        e.get("settings").set("basedots", engine::parseJson(basedots));
        expectNothingToPlay(scenes::ConnectDotsScene::kName, e, "no sequence of two dots or more");
    }
}

TEST_F(FactoryScenes, BackStopsAndDestroysTheObjectAndTheNextVisitBuildsItAnew) {
    auto* s = open<scenes::DifferencesScene>(scenes::DifferencesScene::kName,
                                             entry("games.Sindo.differences1"));
    ASSERT_NE(s, nullptr);
    h->advance(4100);
    auto* d = dynamic_cast<Differences*>(s->game.get());
    ASSERT_NE(d, nullptr);
    auto p = d->pictureGroup->localToContent(d->spots[0].x, d->spots[0].y);
    h->tap(p.x, p.y);
    // One found spot gives the first object a state that the second visit must not show.
    ASSERT_EQ(d->found.size(), 1u);
    // Weak pointers watch the object and its view without keeping them alive. The raw s and d must
    // not be used after pressBack, since the scene is gone by then.
    std::weak_ptr<app::gameFactory::BaseGame> first = s->game;
    std::weak_ptr<engine::Group> firstView = s->game->getView();
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
    EXPECT_FALSE(engine::composer().isLoaded(scenes::DifferencesScene::kName));
    EXPECT_TRUE(first.expired()) << "the object lives on after the scene";
    // A view still held elsewhere is accepted if it has left the display tree; the test for expiry
    // comes first, so lock() is not null when its parent is read.
    EXPECT_TRUE(firstView.expired() || !firstView.lock()->parent());

    auto* again = open<scenes::DifferencesScene>(scenes::DifferencesScene::kName,
                                                 entry("games.Sindo.differences1"));
    ASSERT_NE(again, nullptr);
    auto* d2 = dynamic_cast<Differences*>(again->game.get());
    ASSERT_NE(d2, nullptr);
    EXPECT_TRUE(d2->found.empty());
    EXPECT_FALSE(d2->won);
}

}  // namespace
