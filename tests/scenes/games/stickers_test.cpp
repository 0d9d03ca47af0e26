// The sticker board on the sample app: stickers made from the strip by a tap
// and by a downward drag, the strip scrolling sideways, the trash judged by a
// sticker's size before any pinch, a sticker carried by the point a finger
// holds, "Cancel", the snapshot into the photo library, an entry without items,
// and leaving.
#include "scenes/games/stickers.h"

#include "app/Languages/translations.h"
#include "engine/camera.h"
#include "engine/files.h"
#include "engine/nativeui.h"
#include "games_fixture.h"
#include "scenes/photobooth/albumIndex.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::TouchPhase;
using engine::Value;
using scenes::Stickers;

class StickerBoard : public PhysicsGames {
  protected:
    Stickers* openBoard(Value e = Value()) {
        if (e.isNil()) e = entry("games.Rix.stickers2");
        auto* g = open<Stickers>(Stickers::kName, e);
        if (g) h->frames(2);
        return g;
    }
    void touch(TouchPhase ph, int id, double x, double y) {
        engine::runtime().input().touch(ph, id, x, y);
    }
    static double W() { return engine::display::contentWidth(); }
    static double H() { return engine::display::contentHeight(); }
    // A sticker of the first strip picture pulled straight down, then carried
    // by a finger to (x, y) and let go there.
    std::shared_ptr<Stickers::Sticker> pullDown(Stickers& g, double x, double y) {
        touch(TouchPhase::Began, 1, 70, 100);
        touch(TouchPhase::Moved, 1, 70, 140);
        touch(TouchPhase::Moved, 1, 70, 300);
        touch(TouchPhase::Ended, 1, 70, 300);
        if (g.stickers.empty()) return nullptr;
        auto s = g.stickers.back();
        touch(TouchPhase::Began, 1, 70, 300);
        touch(TouchPhase::Moved, 1, x, y);
        touch(TouchPhase::Ended, 1, x, y);
        return s;
    }
};

TEST_F(StickerBoard, ATapOnAStripPictureLeavesAStickerThereOverTheStrip) {
    auto* g = openBoard();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->pictures.size(), 8u);
    h->tap(190, 100);
    ASSERT_EQ(g->stickers.size(), 1u);
    auto& s = *g->stickers[0]->group;
    EXPECT_DOUBLE_EQ(s.x, 190);
    EXPECT_DOUBLE_EQ(s.y, 100);
    // The sticker, not the strip, is on top there.
    auto top = engine::runtime().input().hitTest(190, 100);
    bool onSticker = false;
    for (auto* o = top.get(); o; o = o->parent()) onSticker |= o == &s;
    EXPECT_TRUE(onSticker);
}

TEST_F(StickerBoard, ADownwardDragCarriesTheStickerASidewaysOneScrollsTheStrip) {
    auto* g = openBoard();
    ASSERT_NE(g, nullptr);
    touch(TouchPhase::Began, 1, 70, 100);
    touch(TouchPhase::Moved, 1, 75, 130);
    touch(TouchPhase::Moved, 1, 300, 450);
    touch(TouchPhase::Ended, 1, 300, 450);
    ASSERT_EQ(g->stickers.size(), 1u);
    EXPECT_DOUBLE_EQ(g->stickers[0]->group->x, 300);
    EXPECT_DOUBLE_EQ(g->stickers[0]->group->y, 450);
    EXPECT_DOUBLE_EQ(g->strip->getContentPosition().x, 0);

    // Sideways: the strip takes the touch; the sticker made at the start stays there.
    touch(TouchPhase::Began, 2, 430, 100);
    touch(TouchPhase::Moved, 2, 436, 102);  // within 10 of the start: nothing yet
    EXPECT_DOUBLE_EQ(g->strip->getContentPosition().x, 0);
    touch(TouchPhase::Moved, 2, 530, 110);
    touch(TouchPhase::Moved, 2, 600, 110);
    EXPECT_NE(g->strip->getContentPosition().x, 0);
    ASSERT_EQ(g->stickers.size(), 2u);
    EXPECT_DOUBLE_EQ(g->stickers[1]->group->x, 430);
    EXPECT_DOUBLE_EQ(g->stickers[1]->group->y, 100);
    touch(TouchPhase::Ended, 2, 600, 110);
    EXPECT_EQ(g->stickers.size(), 2u);
}

TEST_F(StickerBoard, OneCornerInTheTrashRemovesAStickerJudgedByItsSizeBeforeAPinch) {
    auto* g = openBoard();
    ASSERT_NE(g, nullptr);
    // The trash box spans 128 up and left of (W - 5, H - 110), edges included.
    const double tx = W() - 5, ty = H() - 110;
    EXPECT_TRUE(Stickers::check_diagonale(100, 100, tx - 128 - 50, ty - 128 - 50));  // one corner
    EXPECT_FALSE(Stickers::check_diagonale(100, 100, tx - 128 - 51, ty - 128 - 50));
    EXPECT_TRUE(Stickers::check_diagonale(100, 100, tx + 50, ty + 50));
    EXPECT_FALSE(Stickers::check_diagonale(100, 100, tx + 51, ty));

    // Dropped from the strip (its last picture) with one corner on the trash.
    const double lastX = 70 + 120 * 7;
    touch(TouchPhase::Began, 1, lastX, 100);
    touch(TouchPhase::Moved, 1, lastX + 20, 200);
    touch(TouchPhase::Moved, 1, tx - 128 - 50, ty - 128 - 50);
    EXPECT_EQ(g->stickers.size(), 1u);
    touch(TouchPhase::Ended, 1, tx - 128 - 50, ty - 128 - 50);
    EXPECT_TRUE(g->stickers.empty());

    // Placed, then moved there with a finger.
    auto s = pullDown(*g, 500, 400);
    ASSERT_NE(s, nullptr);
    touch(TouchPhase::Began, 3, 500, 400);
    touch(TouchPhase::Moved, 3, tx - 150, ty - 150);
    touch(TouchPhase::Ended, 3, tx - 128 - 50, ty - 128 - 50);
    EXPECT_TRUE(g->stickers.empty());
    EXPECT_EQ(h->find("multitouch.dot"), nullptr);

    // Enlarged four times with two fingers, then carried by the second one
    // (which holds it 10 right of its centre, 40 once enlarged) and let go
    // where only the larger box would reach the trash: it stays.
    s = pullDown(*g, 500, 400);
    touch(TouchPhase::Began, 4, 490, 400);
    touch(TouchPhase::Began, 5, 510, 400);  // over the first finger's dot: still the sticker's
    ASSERT_EQ(s->gestures->dots.size(), 2u);
    touch(TouchPhase::Moved, 5, 570, 400);
    EXPECT_NEAR(s->group->xScale, 4, 1e-9);
    touch(TouchPhase::Ended, 4, 490, 400);
    const double x = tx - 128 - 75 + 40, y = ty - 128 - 75;
    touch(TouchPhase::Moved, 5, x, y);
    touch(TouchPhase::Ended, 5, x, y);
    ASSERT_EQ(g->stickers.size(), 1u);
    EXPECT_DOUBLE_EQ(s->group->x, x - 40);
    EXPECT_DOUBLE_EQ(s->group->y, y);
}

TEST_F(StickerBoard, SeveralStickersFollowTheirOwnFingersAtOnce) {
    auto* g = openBoard();
    ASSERT_NE(g, nullptr);
    auto a = pullDown(*g, 300, 400);
    auto b = pullDown(*g, 700, 400);
    touch(TouchPhase::Began, 1, 300, 400);
    touch(TouchPhase::Began, 2, 700, 400);
    touch(TouchPhase::Moved, 1, 310, 420);
    touch(TouchPhase::Moved, 2, 690, 380);
    touch(TouchPhase::Ended, 1, 310, 420);
    touch(TouchPhase::Ended, 2, 690, 380);
    EXPECT_DOUBLE_EQ(a->group->x, 310);
    EXPECT_DOUBLE_EQ(a->group->y, 420);
    EXPECT_DOUBLE_EQ(b->group->x, 690);
    EXPECT_DOUBLE_EQ(b->group->y, 380);
    EXPECT_DOUBLE_EQ(a->group->xScale, 1);
}

TEST_F(StickerBoard, AStickerHeldOffItsMiddleStaysUnderTheFingerAndWhereItIsLetGo) {
    auto* g = openBoard();
    ASSERT_NE(g, nullptr);
    // The ball (the third strip picture), a disc that fills its box, pulled down.
    const double ballX = 70 + 120 * 2;
    touch(TouchPhase::Began, 1, ballX, 100);
    touch(TouchPhase::Moved, 1, ballX, 140);
    touch(TouchPhase::Moved, 1, ballX, 300);
    touch(TouchPhase::Ended, 1, ballX, 300);
    ASSERT_EQ(g->stickers.size(), 1u);
    auto& s = *g->stickers[0]->group;
    h->frames(2);
    // Taken left of its middle, where a sticker running ahead would uncover the board.
    const auto b = s.contentBounds();
    engine::Point at{std::round(b.xMin + 0.3 * b.width()), std::round((b.yMin + b.yMax) / 2)};
    const engine::Point held = s.contentToLocal(at.x, at.y);
    const auto before = around(at, {8, 16});
    ASSERT_GT(difference(before, std::vector(before.size(), before.front())), 0.01)
        << "the look about the finger must show the picture's marks";
    touch(TouchPhase::Began, 2, at.x, at.y);
    auto underFinger = [&](const char* when) {
        SCOPED_TRACE(when);
        const engine::Point p = s.localToContent(held.x, held.y);
        EXPECT_NEAR(p.x, at.x, 1e-6);
        EXPECT_NEAR(p.y, at.y, 1e-6);
        EXPECT_LT(difference(around(at, {8, 16}), before), 0.02)
            << "the screen under the finger changed";
    };
    for (engine::Point step : {engine::Point{12, 0}, {30, 25}, {-45, 10}, {160, -70}, {3, 2}}) {
        at = {at.x + step.x, at.y + step.y};
        touch(TouchPhase::Moved, 2, at.x, at.y);
        underFinger("moving");
    }
    // Lifted a little on from its last move.
    at = {at.x + 7, at.y - 5};
    touch(TouchPhase::Ended, 2, at.x, at.y);
    underFinger("lifted");
    EXPECT_EQ(g->stickers.size(), 1u);
    EXPECT_DOUBLE_EQ(s.xScale, 1);
}

TEST_F(StickerBoard, CancelEmptiesTheBoardAndKeepsTheStrip) {
    auto* g = openBoard();
    ASSERT_NE(g, nullptr);
    pullDown(*g, 300, 400);
    pullDown(*g, 500, 400);
    ASSERT_EQ(g->stickers.size(), 2u);
    ASSERT_TRUE(h->tapNamed("stickers.cancel"));
    h->advance(500);
    EXPECT_TRUE(g->stickers.empty());
    EXPECT_EQ(g->stickersLayer->numChildren(), 0u);
    EXPECT_EQ(g->pictures.size(), 8u);
    EXPECT_TRUE(g->stripLayer->isVisible);
    // The board takes stickers again.
    EXPECT_NE(pullDown(*g, 300, 400), nullptr);
}

TEST_F(StickerBoard, ASnapshotAddsOnePictureToTheLibraryAndLeavesTheAlbumAlone) {
    auto* g = openBoard();
    ASSERT_NE(g, nullptr);
    pullDown(*g, 300, 400);
    ASSERT_TRUE(h->tapNamed("stickers.cameraButton"));
    h->advance(300);
    EXPECT_FALSE(g->stripLayer->isVisible);
    EXPECT_FALSE(g->backButton->isVisible);
    EXPECT_EQ(g->trash->alpha, 0);
    EXPECT_EQ(g->cancelButton->alpha, 0);
    h->advance(400);
    EXPECT_EQ(engine::photos::list().size(), 1u);
    EXPECT_FALSE(engine::files::exists("album", BaseDir::Documents));
    ASSERT_FALSE(engine::native::alerts().empty());
    EXPECT_EQ(engine::native::alerts().back().title, app::_t("success"));
    EXPECT_TRUE(g->stripLayer->isVisible);
    EXPECT_TRUE(g->cameraButton->isVisible);
    EXPECT_EQ(g->trash->alpha, 1);
    EXPECT_EQ(g->cancelButton->alpha, 1);
}

TEST_F(StickerBoard, AnEntryWithoutItemsShowsAnEmptyStripAndBackEndsMultiTouchAndTheWorld) {
    ASSERT_FALSE(engine::runtime().input().multitouch());
    Value e = entry("games.Rix.stickers2");
    e.set("items", Value());
    auto* g = openBoard(e);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(engine::runtime().input().multitouch());
    EXPECT_TRUE(engine::physics::isStarted());
    EXPECT_EQ(engine::physics::gravity().y, 0);
    EXPECT_TRUE(g->pictures.empty());
    h->tap(70, 100);
    EXPECT_TRUE(g->stickers.empty());
    ASSERT_TRUE(h->tapNamed("stickers.back"));
    h->advance(1500);
    ASSERT_NE(endScreen(), nullptr);
    EXPECT_EQ(endScreen()->endtype, "back");
    // Both end with the board.
    EXPECT_FALSE(engine::runtime().input().multitouch());
    EXPECT_FALSE(engine::physics::isStarted());
}

}  // namespace
