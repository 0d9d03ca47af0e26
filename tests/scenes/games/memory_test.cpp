// The memory game on the sample product: the deal's rows and sizes, the cards
// settling inside the walls whatever gravity the scene before left, turning
// and the reveal, matching by picture, the win, a burst that ends after the
// child left, and an entry without items.
#include "scenes/games/memory.h"

#include <map>

#include "app/core/ContentManager.h"
#include "corelib/tools/audioManager.h"
#include "games_fixture.h"

namespace {

using engine::Table;
using engine::Value;
using scenes::Memory;

// Tests chain these helpers: openMemory starts a game, toPlay waits until cards may be turned,
// pairOf chooses two cards, and turn or findAll plays them through real taps.
class MemoryGame : public PhysicsGames {
  protected:
    Memory* openMemory(const Value& data) { return open<Memory>(Memory::kName, data); }

    // Past the deal and the countdown (1000 + 2 x cards, then 4000 ms), cards at rest.
    void toPlay(Memory& m) {
        // The countdown is 4000 ms, so 4100 leaves 100 ms of margin. With 16 cards the wait is
        // 1000 + 32 + 4100 = 5132 ms.
        h->advance(1000 + 2.0 * m.maxTile + 4100);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(m.frame->canPlay);
    }

    // Two cards still in play: matching (same picture) or not.
    static std::pair<std::shared_ptr<Memory::Tile>, std::shared_ptr<Memory::Tile>> pairOf(
        Memory& m, bool matching) {
        // x != y compares pointers, so a card is never paired with itself. The returned
        // shared_ptrs keep both cards alive after the game drops them from tiles.
        for (auto& x : m.tiles)
            for (auto& y : m.tiles)
                if (x != y && (x->recto == y->recto) == matching) return {x, y};
        // Both pointers are null when no such pair is left, for instance when a mismatch is asked
        // for and one picture remains.
        return {};
    }

    // True means the tap found a visible spot on the card, not that the card turned: a tap during
    // the countdown also returns true.
    bool turn(Memory::Tile& t) { return tapVisible(*t.group); }

    // Plays every pair; false when a card could not be reached.
    bool findAll(Memory& m) {
        // Each matched pair leaves tiles, which ends the loop. With no cards left at the start,
        // the result is true at once.
        while (!m.tiles.empty()) {
            auto [x, y] = pairOf(m, true);
            if (!x || !turn(*x) || !turn(*y)) return false;
            h->advance(Memory::kRevealMs + 800);  // the reveal, then the bursts
        }
        return true;
    }

    // An entry of items over pictures of the sample: {id, picture}.
    static Value entryOf(const std::vector<std::pair<std::string, std::string>>& items) {
        // Only the items are replaced; the rest of the sample entry stays as it is.
        Value e = entry("games.Quendor.memory7");
        Value list(Table::make());
        for (const auto& [id, pic] : items) {
            Value item(Table::make());
            item.set("id", id);
            item.set("img", "content/items/Quendor/pack1/" + pic + ".png");
            // The sound path carries the id, so two items with the same picture can still be told
            // apart by their audio.
            item.set("audio", "content/loc/common/en/" + id + ".mp3");
            list.push(item);
        }
        e.set("items", list);
        return e;
    }
};

TEST_F(MemoryGame, TheDealLaysTheCardsInRowsBeforeTheyFall) {
    struct Case {
        size_t items;
        std::vector<int> rows;  // cards per row, top first
    };
    // Five items make 10 cards: floor(sqrt(10)) = 3 rows, filled 4, 3, 3. Seven make 14, also 3
    // rows: 5, 5, 4. One item makes 2 cards in a single row.
    for (const Case& c : {Case{5, {4, 3, 3}}, Case{6, {4, 4, 4}}, Case{7, {5, 5, 4}}, Case{1, {2}},
                          Case{8, {4, 4, 4, 4}}}) {
        SCOPED_TRACE(c.items);
        auto* m = openMemory(withItems(entry("games.Quendor.memory7"), c.items));
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->tiles.size(), 2 * c.items) << "every card is dealt at once";
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        const double lines = std::floor(std::sqrt(2.0 * c.items));
        // Left fractional on purpose: 10 cards in 3 rows give 3.33 columns, and the expected size
        // divides the width by that, not by 4.
        const double cols = 2.0 * c.items / lines;
        EXPECT_EQ(m->tileSize,
                  std::min(std::floor((W - 270) * 0.8 / cols), std::floor((H - 10) * 0.8 / lines)));
        std::map<int, int> perRow;
        std::map<std::string, int> perPicture;
        for (auto& t : m->tiles) {
            // Inverts the layout: row r sits at H / 4 + 5 + r * 1.1 * tileSize. This works only
            // because no time has been advanced since opening, so the cards have not fallen yet.
            const int row = int(std::lround((t->group->y - H / 4 - 5) / (1.1 * m->tileSize)));
            ++perRow[row];
            ++perPicture[t->recto];
            EXPECT_FALSE(t->faceUp);
            EXPECT_TRUE(t->back->isVisible);
            EXPECT_FALSE(t->front->isVisible || t->picture->isVisible);
        }
        // The map iterates by ascending row number, which gives the counts top first, as Case
        // lists them.
        std::vector<int> rows;
        for (auto& [r, n] : perRow) rows.push_back(n);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(perPicture.size(), c.items);
        for (auto& [pic, n] : perPicture) EXPECT_EQ(n, 2) << pic;
        EXPECT_EQ(m->frame->HUDScore->scoreText->text(), "0 / " + std::to_string(c.items));
        pressBack();
    }
}

TEST_F(MemoryGame, CardsComeToRestInsideTheWallsWhateverGravityTheSceneBeforeLeft) {
    const std::vector<std::string> before = {"none", "a world at zero gravity",
                                             "zero gravity without a world"};
    for (const auto& b : before) {
        SCOPED_TRACE(b);
        if (b == "a world at zero gravity") {
            // The hook makes the plain test game start physics with no gravity. It is shared
            // state, so it is cleared once that game is open, or later test games would run it
            // too.
            testsupport::TestGame::hostHook() = [](testsupport::TestGame& g) {
                g.usePhysics(0, 0);
            };
            ASSERT_NE(openGame(entry()), nullptr);
            testsupport::TestGame::hostHook() = nullptr;
            ASSERT_EQ(engine::physics::gravity().y, 0);
        } else if (b == "zero gravity without a world") {
            engine::physics::setGravity(0, 0);
        }
        auto* m = openMemory(entry("games.Quendor.memory7"));
        ASSERT_NE(m, nullptr);
        // Checked before any time passes: opening the game must itself set gravity, whatever value
        // was left behind.
        EXPECT_FLOAT_EQ(engine::physics::gravity().y, 9.8);
        h->advance(8000);
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        ASSERT_EQ(m->tiles.size(), 16u);
        double lowest = 0;
        // y grows downwards, so the largest yMax belongs to the lowest card. One card on the
        // ground is enough, as others may rest on top of it.
        for (auto& t : m->tiles) lowest = std::max(lowest, t->group->contentBounds().yMax);
        EXPECT_GT(lowest, H - app::groundHeight - 10) << "nothing lies on the ground";
        for (auto& t : m->tiles) {
            auto bounds = t->group->contentBounds();
            // The 15 units of slack on each side allow for small overlaps with the walls and
            // ground.
            EXPECT_GT(bounds.xMin, app::leftWallWidth - 15) << t->id;
            EXPECT_LT(bounds.xMax, W - app::rightWallWidth + 15) << t->id;
            EXPECT_LT(bounds.yMax, H - app::groundHeight + 15) << t->id;
            auto* body = engine::physics::bodyOf(t->group.get());
            ASSERT_NE(body, nullptr);
            auto v = body->linearVelocity();
            EXPECT_LT(std::hypot(v.x, v.y), 5) << t->id << " still moving";
        }
        pressBack();
    }
}

TEST_F(MemoryGame, DuringTheRevealAThirdCardOrTheSelectedOneAgainDoesNothing) {
    auto* m = openMemory(entry("games.Quendor.memory7"));
    ASSERT_NE(m, nullptr);
    // Nothing turns during the countdown.
    h->advance(2000);
    ASSERT_TRUE(turn(*m->tiles.front()));
    EXPECT_FALSE(m->tiles.front()->faceUp);
    toPlay(*m);

    // A mismatch is needed here, so that the reveal ends with both cards turned back rather than
    // removed.
    auto [x, y] = pairOf(*m, false);
    ASSERT_TRUE(x && y);
    ASSERT_TRUE(turn(*x));
    EXPECT_TRUE(x->faceUp && x->front->isVisible && x->picture->isVisible && !x->back->isVisible);
    EXPECT_TRUE(corelib::audioManager().hasBeenRequested(x->audio));
    ASSERT_TRUE(turn(*x));  // the selected card again
    EXPECT_TRUE(x->faceUp);
    // The second tap must not add the card again, since a card held twice would match its own
    // picture.
    EXPECT_EQ(m->currentSelection.size(), 1u);
    ASSERT_TRUE(turn(*y));
    EXPECT_TRUE(y->faceUp);
    EXPECT_FALSE(m->frame->canPlay);
    std::shared_ptr<Memory::Tile> third;
    // Cards lie in a heap and some may be covered, so the third card must have a visible point to
    // tap. The point itself is not used.
    for (auto& t : m->tiles)
        if (t != x && t != y) {
            engine::Point at;
            if (visiblePoint(*t->group, at)) third = t;
        }
    ASSERT_TRUE(third);
    ASSERT_TRUE(turn(*third));
    ASSERT_TRUE(turn(*x));
    EXPECT_FALSE(third->faceUp);
    EXPECT_TRUE(x->faceUp && y->faceUp);
    EXPECT_EQ(m->currentSelection.size(), 2u);

    // Not a pair: both turn back after the reveal, and play goes on.
    h->advance(Memory::kRevealMs);
    EXPECT_FALSE(x->faceUp || y->faceUp);
    EXPECT_TRUE(x->back->isVisible && !x->picture->isVisible);
    EXPECT_TRUE(m->frame->canPlay);
    EXPECT_TRUE(m->currentSelection.empty());
    EXPECT_EQ(m->tiles.size(), 16u);
    EXPECT_EQ(m->tilesFound, 0);
}

TEST_F(MemoryGame, CardsMatchByPictureAcrossItems) {
    // Two items share a picture: any two of their four cards are a pair.
    auto* m = openMemory(entryOf({{"cat", "cat"}, {"kitten", "cat"}, {"duck", "duck"}}));
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    std::shared_ptr<Memory::Tile> cat, kitten;
    // Both cards have the same recto, so the audio path decides. The slash and dot in "/cat." pin
    // the whole file name.
    for (auto& t : m->tiles)
        if (t->audio.find("kitten") != std::string::npos)
            kitten = t;
        else if (t->audio.find("/cat.") != std::string::npos)
            cat = t;
    ASSERT_TRUE(cat && kitten);
    ASSERT_TRUE(turn(*cat));
    ASSERT_TRUE(turn(*kitten));
    h->advance(Memory::kRevealMs + 100);
    EXPECT_EQ(m->tilesFound, 1);
    EXPECT_EQ(m->frame->HUDScore->scoreText->text(), "1 / 3");
    // Three items deal six cards, and the found pair leaves tiles while its bursts are still
    // playing.
    EXPECT_EQ(m->tiles.size(), 4u);
    // The body is gone at once too. The test's own pointer to the card keeps its group valid for
    // this lookup.
    EXPECT_FALSE(engine::physics::bodyOf(cat->group.get()));
    // The other two cat cards still make a pair; then the duck ends it.
    h->advance(800);
    ASSERT_TRUE(findAll(*m));
    EXPECT_EQ(m->tilesFound, 3);
    EXPECT_EQ(m->frame->endType, "win");
}

TEST_F(MemoryGame, FindingTheLastPairWinsOnce) {
    // With one item the first pair is also the last, so findAll below has nothing to do. With four
    // it plays the other three pairs.
    for (size_t items : {size_t(1), size_t(4)}) {
        SCOPED_TRACE(items);
        auto* m = openMemory(withItems(entry("games.Quendor.memory7"), items));
        ASSERT_NE(m, nullptr);
        toPlay(*m);
        auto [x, y] = pairOf(*m, true);
        ASSERT_TRUE(turn(*x));
        ASSERT_TRUE(turn(*y));
        h->advance(Memory::kRevealMs + 100);
        // The bursts play at the cards' place; play comes back when they end.
        EXPECT_FALSE(m->frame->canPlay);
        // After a pair that is not the last, play resumes. After the last one canPlay stays false,
        // as checked further down.
        if (items > 1) {
            h->advance(800);
            EXPECT_TRUE(m->frame->canPlay);
            EXPECT_TRUE(m->frame->endType.empty());
        }
        ASSERT_TRUE(findAll(*m));
        h->advance(800);
        EXPECT_EQ(m->tilesFound, int(items));
        EXPECT_TRUE(m->hasWon);
        EXPECT_EQ(m->frame->endType, "win");
        EXPECT_FALSE(m->frame->canPlay);
        ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 15000));
        EXPECT_EQ(endScreen()->endtype, "win");
    }
}

TEST_F(MemoryGame, ABurstThatEndsAfterTheChildLeftDoesNotEndTheGame) {
    auto* m = openMemory(withItems(entry("games.Quendor.memory7"), 1));
    ASSERT_NE(m, nullptr);
    toPlay(*m);
    // Kept now because endType is read after the scene is unloaded, when m can no longer be used.
    auto frame = m->frame;
    // One item deals exactly two cards, so these two are a pair without a search.
    ASSERT_TRUE(turn(*m->tiles[0]));
    ASSERT_TRUE(turn(*m->tiles[1]));
    // Stops 40 ms after the reveal: the pair is counted, but the win, which waits for the bursts,
    // is not declared yet.
    h->advance(Memory::kRevealMs + 40);
    ASSERT_EQ(m->tilesFound, 1);  // the last pair's bursts are playing
    // Away to the home in a slow fade, during which the bursts end.
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "fade", 1500);
    h->advance(3000);
    EXPECT_TRUE(frame->endType.empty());
    EXPECT_FALSE(engine::composer().isLoaded(Memory::kName));
    EXPECT_TRUE(settled(app::gameConfLoader().HOMESCREEN()));
    EXPECT_FALSE(engine::physics::isStarted());
}

TEST_F(MemoryGame, AnEntryWithoutItemsShowsNoughtOfNoughtAndOnlyTheBackButtonLeaves) {
    Value e = entry("games.Quendor.memory7");
    e.set("items", Value(Table::make()));
    auto* m = openMemory(e);
    ASSERT_NE(m, nullptr);
    // Limits the log check below to what is written after opening.
    h->clearLog();
    // Long enough to pass the countdown and show that zero found out of zero is not taken as a
    // win.
    h->advance(20000);
    EXPECT_TRUE(m->tiles.empty());
    EXPECT_EQ(m->frame->HUDScore->scoreText->text(), "0 / 0");
    EXPECT_TRUE(m->frame->canPlay);
    EXPECT_TRUE(m->frame->endType.empty());
    EXPECT_FALSE(h->logged("[MEMORY]"));
    pressBack();
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
}

TEST_F(MemoryGame, TheSamplesCardPicturesAndANonSquarePicture) {
    auto* m = openMemory(entry("games.Quendor.memory7"));
    ASSERT_NE(m, nullptr);
    h->clearLog();
    h->advance(100);
    EXPECT_FALSE(h->logged("[MEMORY]"));
    const double box = m->tileSize - m->a - m->b - 20;
    bool sawFish = false;
    for (auto& t : m->tiles) {
        EXPECT_NE(std::dynamic_pointer_cast<engine::Image>(t->back), nullptr);
        EXPECT_NE(std::dynamic_pointer_cast<engine::Image>(t->front), nullptr);
        // Fatal, unlike the two checks above, because the picture's size and position are read
        // next.
        ASSERT_NE(std::dynamic_pointer_cast<engine::Image>(t->picture), nullptr) << t->recto;
        EXPECT_EQ(t->back->width(), m->tileSize);
        EXPECT_EQ(t->picture->width(), box);
        const bool fish = t->recto.find("/fish.") != std::string::npos;
        sawFish |= fish;
        // The fish's picture is 3:2; the others are square.
        EXPECT_EQ(t->picture->height(), fish ? box * 200 / 300 : box) << t->recto;
        EXPECT_EQ(t->picture->y, fish ? 0 : -m->a / 2 - 5) << t->recto;
    }
    // Without a fish among the cards, the non-square checks above would pass without testing
    // anything.
    EXPECT_TRUE(sawFish);
}

}  // namespace
