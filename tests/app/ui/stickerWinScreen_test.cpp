// The sticker reward on the sample product: its ends (back, the end timer, the
// album button), the sticker's taps, the word on its plate, the row (a set
// wider than its panel drawn smaller to show whole on it), and the
// ids it refuses.
#include "app/ui/stickerWinScreen.h"

#include "app/Languages/translations.h"
#include "app/gameConf/gameConf.h"
#include "corelib/net/netCore.h"
#include "engine/texture.h"
#include "sticker_fixture.h"

namespace {

namespace sws = app::stickerWinScreen;
using engine::Table;
using engine::Value;

using StickerReward = StickerFixture;

TEST_F(StickerReward, BackDuringTheDropCompletesOnceAndNoChestEverShows) {
    launch("items.Quendor.pack1.apple");
    ASSERT_TRUE(h->find("stickerWin.back"));
    until(500);
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    EXPECT_EQ(completed, 1);
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));  // a second press: nothing more
    until(3000);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(chest().sprite, nullptr);
    EXPECT_FALSE(h->find("stickerWin.chest"));
}

// The backdrop is the product's picture stretched over the screen, dropping
// from above it.
TEST_F(StickerReward, TheBackdropPictureDropsOntoTheWholeScreen) {
    launch("items.Quendor.pack1.apple");
    auto bg = std::dynamic_pointer_cast<engine::Image>(h->find("stickerWin.backdrop"));
    ASSERT_TRUE(bg);
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    EXPECT_LE(bg->contentBounds().yMax, 1);
    until(sws::kDropMs + 100);
    const engine::Bounds b = bg->contentBounds();
    EXPECT_NEAR(b.xMin, 0, 0.5);
    EXPECT_NEAR(b.yMin, 0, 0.5);
    EXPECT_NEAR(b.xMax, W, 0.5);
    EXPECT_NEAR(b.yMax, H, 0.5);
}

TEST_F(StickerReward, WithoutTapsTheStickerFliesAndTheEndTimerCompletesOnce) {
    launch("items.Quendor.pack1.apple");
    until(900);
    EXPECT_EQ(chest().sprite, nullptr);  // the chest comes at 1000 ms
    winMultiTap();
    untilFlightReady();
    const double ready = since();
    // 4000 ms after the row arrived the sticker flies by itself...
    until(ready + 3900);
    EXPECT_FALSE(seq().flown);
    until(ready + 4100);
    EXPECT_TRUE(seq().flown);
    EXPECT_EQ(seq().collection_item, nullptr);
    // ... and 4000 ms later the sequence ends, once, even with a back between.
    until(ready + 7900);
    EXPECT_EQ(completed, 0);
    until(ready + 8200);
    EXPECT_EQ(completed, 1);
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    EXPECT_EQ(completed, 1);

    // Back, then the end timer: one call.
    launch("items.Quendor.pack1.apple");
    winMultiTap();
    untilFlightReady();
    tapNow(seq().imageWon);
    ASSERT_TRUE(seq().flown);
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    EXPECT_EQ(completed, 1);
    h->advance(5000);
    EXPECT_EQ(completed, 1);
}

TEST_F(StickerReward, TheStickerFliesAtATapOnlyOnceItsRowHasArrived) {
    launch("items.Quendor.pack1.cat");
    winMultiTap();
    untilBouncing();
    tapNow(seq().imageWon);  // the row is not there yet
    h->frames(2);
    EXPECT_FALSE(seq().flown);
    EXPECT_EQ(seq().row, nullptr);
    untilFlightReady();
    const double ready = since();
    h->advance(300);
    auto target = seq().collection_item;
    auto greyed = target->img;
    tapNow(seq().imageWon);
    EXPECT_TRUE(seq().flown);
    const double tapped = since();
    // The picture lands on its greyed place in the row, which fades away.
    h->advance(sws::kFlightMs + 100);
    EXPECT_EQ(seq().imageWon->parent(), target.get());
    const auto a = seq().imageWon->contentBounds(), b = greyed->contentBounds();
    EXPECT_NEAR(a.xMin, b.xMin, 1);
    EXPECT_NEAR(a.width(), b.width(), 1);
    EXPECT_NEAR(greyed->alpha, 0.01, 1e-6);
    // The automatic flight does nothing now; the end comes 4000 ms after the tap.
    until(ready + 4100);
    EXPECT_EQ(completed, 0);
    until(tapped + 3900);
    EXPECT_EQ(completed, 0);
    until(tapped + 4100);
    EXPECT_EQ(completed, 1);
}

TEST_F(StickerReward, TheAlbumButtonLeavesForTheAlbumAndNeverCompletes) {
    launch("items.Quendor.pack1.duck");
    winMultiTap();
    untilBouncing();
    auto button = seq().albumButton;
    ASSERT_TRUE(button);
    EXPECT_NEAR(button->xScale, 0.7, 1e-9);
    tapNow(button);  // still rising: not yet
    h->frames(2);
    EXPECT_FALSE(seq().leftForAlbum);
    ASSERT_TRUE(waitFor([this] { return seq().albumArmed; }));
    EXPECT_FALSE(seq().flown);
    tapNow(button);
    EXPECT_TRUE(seq().leftForAlbum);
    EXPECT_EQ(seq().collection_item, nullptr);
    ASSERT_TRUE(waitFor([] { return settled("scenes.album.collection"); }, 3000));
    h->advance(10000);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(seq().flown);
}

TEST_F(StickerReward, AnOwnedStickerShowsGreyedInItsRowUntilThePictureCoversIt) {
    Value user(Table::make());
    user.set("items", Value(Table::array({"items.Quendor.pack1.egg", "items.Quendor.pack1.ball"})));
    corelib::netCore().userReceived(user);
    launch("items.Quendor.pack1.egg");
    winMultiTap();
    untilFlightReady();
    auto row = seq().row;
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->items.at("egg")->effected);    // won, though owned
    EXPECT_FALSE(row->items.at("ball")->effected);  // owned
    EXPECT_TRUE(row->items.at("apple")->effected);  // not owned
    EXPECT_EQ(row->items.at("egg")->img->filter->name, app::collectionManager::kFilterName);
    // Inside the clip, which starts at the picture's left and spans the row.
    EXPECT_NEAR(seq().rowClip->xScale, 0.7, 1e-9);
    EXPECT_NEAR(row->x, 3, 1e-6) << "a row that holds its sticker whole stays where it stops";
}

TEST_F(StickerReward, ASetWiderThanItsPanelIsDrawnSmallerSoThatEveryStickerShowsOnIt) {
    // "kite" ends a set of eight, wider than the panel at its full size; "fish"
    // sits within it; the first set ("egg") fits as it is.
    struct Case {
        const char* id;
        bool fitted;
    };
    for (const Case c :
         {Case{"items.Quendor.pack1.kite", true}, Case{"items.Quendor.pack1.fish", true},
          Case{"items.Quendor.pack1.egg", false}}) {
        SCOPED_TRACE(c.id);
        launch(c.id);
        winMultiTap();
        untilFlightReady();
        auto row = seq().row;
        ASSERT_TRUE(row);
        ASSERT_GT(row->numChildren(), 0u);
        const auto panel = row->child(0)->contentBounds();  // the row's dark panel
        const auto clip = seq().rowClip->contentBounds();
        EXPECT_GE(panel.xMin, clip.xMin);
        EXPECT_LE(panel.xMax, clip.xMax);
        for (const auto& [name, item] : row->items) {
            SCOPED_TRACE(name);
            const auto b = item->contentBounds();
            EXPECT_GE(b.xMin, panel.xMin);
            EXPECT_LE(b.xMax, panel.xMax);
            EXPECT_GE(b.yMin, panel.yMin);
            EXPECT_LE(b.yMax, panel.yMax);
        }
        const double scale = row->item->parent()->xScale;
        if (c.fitted)
            EXPECT_LT(scale, 1);
        else
            EXPECT_EQ(scale, 1) << "a set that fits keeps its size";
        // The picture lands on its place in the row, whole on the panel.
        tapNow(seq().imageWon);
        h->advance(sws::kFlightMs + 100);
        const auto a = seq().imageWon->contentBounds();
        EXPECT_GE(a.xMin, panel.xMin);
        EXPECT_LE(a.xMax, panel.xMax);
        ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    }
}

TEST_F(StickerReward, ALongWordShrinksOnePointAtATimeAndNoFurtherThanTen) {
    struct Case {
        const char* text;
        bool fits;  // at some size of 10 or more
    };
    for (const Case& c : {Case{"Kite", true}, Case{"A kite flying over the hills", true},
                          Case{"An extraordinarily, unbelievably, impossibly long name for one "
                               "small kite high up in the sky over the hills",
                               false}}) {
        SCOPED_TRACE(c.text);
        app::translations().setText("kite", "en", c.text);
        launch("items.Quendor.pack1.kite");
        winMultiTap();
        ASSERT_TRUE(waitFor([this] { return seq().word != nullptr; }));
        auto word = seq().word;
        const double room = seq().wordBg->width() - 6, size = word->size();
        if (std::string(c.text) == "Kite") {
            EXPECT_EQ(size, 70);
        } else if (c.fits) {
            EXPECT_LT(size, 70);
            EXPECT_LE(word->width(), room);
            word->setSize(size + 1);
            EXPECT_GT(word->width(), room);  // one point more would not fit
        } else {
            EXPECT_EQ(size, sws::kMinWordSize);
            EXPECT_GT(word->width(), room);
        }
        ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    }
}

TEST_F(StickerReward, IdsThatAreNotStickersShowNothingAndCompleteAtOnce) {
    for (const char* id :
         {"", "items.Quendor.pack1", "items.Quendor.pack1.apple.x", "items..pack1.apple",
          "items.Quendor..apple", "items.Quendor.pack1.", "things.Quendor.pack1.apple",
          "items.Quendor/../x.pack1.apple", "items.Quendor.pack1.a\\b", "items.Quendor.pack1.\x01",
          "items.Quendor.pack1..."}) {
        SCOPED_TRACE(id);
        const auto before = sws::current();
        launch(id);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(sws::current(), before);  // no sequence started
        EXPECT_FALSE(h->find("stickerWin"));
    }
    // An item name with accents is a name like any other.
    launch(
        "items.Quendor.pack1.p\xc3\xaa"
        "che");
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(h->find("stickerWin"));
    EXPECT_EQ(seq().name,
              "p\xc3\xaa"
              "che");
}

TEST_F(StickerReward, WithoutAPictureTheChestStaysOpenAndBackEnds) {
    launch("items.Quendor.pack1.zebra");
    winMultiTap();
    h->advance(3000);
    EXPECT_TRUE(h->logged("[STICKER WIN] no picture for items.Quendor.pack1.zebra"));
    EXPECT_EQ(seq().imageWon, nullptr);
    EXPECT_EQ(seq().row, nullptr);
    EXPECT_EQ(chest().sprite->sequence(), "open");
    h->advance(10000);
    EXPECT_EQ(completed, 0);
    ASSERT_TRUE(h->tapNamed("stickerWin.back"));
    EXPECT_EQ(completed, 1);
}

TEST_F(StickerReward, WhenNoCollectionListsTheStickerTheEndFollowsTheReveal) {
    // Tillow's pack has pictures but no collection.
    launch("items.Tillow.pack1.apple");
    winMultiTap();
    untilBouncing();
    const double bouncing = since();
    h->advance(3000);
    EXPECT_EQ(seq().row, nullptr);
    EXPECT_FALSE(h->find("stickerWin.rowClip"));
    EXPECT_TRUE(seq().albumArmed);
    until(bouncing + 3900);
    EXPECT_EQ(completed, 0);
    until(bouncing + 4100);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(seq().flown);
}

TEST_F(StickerReward, WithoutTheCollectionPlotThereIsNoAlbumButton) {
    app::gameConf().set(
        "fakelicences",
        Value(Table::array(
            {Value(Table::object({{"id", "news"}, {"path", "Assets/home/fake_news.png"}}))})));
    launch("items.Quendor.pack1.apple");
    winMultiTap();
    untilFlightReady();
    EXPECT_EQ(seq().albumButton, nullptr);
    EXPECT_FALSE(h->find("stickerWin.album"));
    // The row still comes, right of the screen's middle by nothing, and the sticker flies.
    ASSERT_TRUE(seq().row);
    tapNow(seq().imageWon);
    EXPECT_TRUE(seq().flown);
}

// A reward played to its end and closed keeps no picture: none of its own, and
// the second and third visits leave exactly what the first left (the backdrop
// once stayed decoded after every visit).
TEST_F(StickerReward, EveryVisitLeavesThePicturesAsTheVisitBeforeDid) {
    std::vector<size_t> bytes, live;
    for (int visit = 0; visit < 3; ++visit) {
        launch("items.Quendor.pack1.apple");
        winMultiTap();
        untilFlightReady();
        tapNow(seq().imageWon);
        ASSERT_TRUE(waitFor([this] { return completed == 1; }));
        parent->removeSelf();
        parent.reset();
        h->frames(30);
        bytes.push_back(engine::textures::memoryInUse());
        live.push_back(engine::textures::liveCount());
        // Its screen gone, the ended sequence holds none of its pictures (the
        // backdrop at screen size stayed until the next reward).
        for (const auto& p : engine::textures::heldPictures())
            EXPECT_EQ(p.key.find("interface/collection/all/"), std::string::npos)
                << p.key << " held after visit " << visit + 1;
        EXPECT_TRUE(seq().ended());
        EXPECT_FALSE(seq().background);
    }
    EXPECT_EQ(bytes[2], bytes[1]);
    EXPECT_EQ(live[2], live[1]);
    EXPECT_LE(bytes[1], bytes[0]);
}

}  // namespace
