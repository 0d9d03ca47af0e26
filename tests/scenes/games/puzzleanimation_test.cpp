// The animated jigsaw: always the same picture cut in 16, the scatter's places
// and turns, the flights home in their fixed order, a piece placed by hand set
// straight on its part of the picture and flown home again, every piece home
// on the picture, the finishing effect once and then the end.
#include "scenes/games/puzzleanimation.h"

#include "engine/renderer.h"
#include "games_fixture.h"

namespace {

using engine::Point;
using engine::TouchPhase;
using engine::Value;
using scenes::PuzzleAnimation;

class PuzzleAnimationGame : public PhysicsGames {
  protected:
    PuzzleAnimation* openShow(Value data = Value()) {
        if (data.isNil()) data = entry("games.Plinks.puzzleanimation4");
        return open<PuzzleAnimation>(PuzzleAnimation::kName, data);
    }
    // To the scatter's end: 200 ms, the countdown's step at 3000 ms, 16 throws.
    void toScattered(PuzzleAnimation& p) {
        h->advance(200 + 3000 + 1600 + 800);
        ASSERT_TRUE(p.frame->canPlay);
    }
    // The mean colour difference between the piece shown alone and the whole
    // picture beneath, over points of its cell's middle.
    double pictureMismatch(PuzzleAnimation& p, PuzzleAnimation::Piece& piece) {
        std::vector<std::pair<engine::DisplayObject*, bool>> was;
        for (auto& q : p.pieceArray) was.push_back({q->group.get(), q->group->isVisible});
        const bool shadow = piece.shadow->isVisible, image = p.puzzleImage->isVisible;
        for (auto& q : p.pieceArray) q->group->isVisible = q.get() == &piece;
        piece.shadow->isVisible = false;
        const double cw = p.ratio * p.iWidth / p.nbColumns, ch = p.ratio * p.iHeight / p.nbLines;
        const int line = (piece.nb - 1) / p.nbColumns, col = (piece.nb - 1) % p.nbColumns;
        const double x0 = p.centreX - p.ratio * p.iWidth / 2 + col * cw,
                     y0 = p.centreY - p.ratio * p.iHeight / 2 + line * ch;
        std::vector<Point> at;
        for (double f = 0.3; f < 0.71; f += 0.1)
            for (double g = 0.3; g < 0.71; g += 0.1) at.push_back({x0 + f * cw, y0 + g * ch});
        engine::Renderer r;
        r.render();
        std::vector<engine::Color> shown;
        for (const Point& q : at) shown.push_back(r.contentPixel(q.x, q.y));
        piece.group->isVisible = false;
        p.puzzleImage->isVisible = true;
        r.render();
        double sum = 0;
        for (size_t k = 0; k < at.size(); ++k) {
            const engine::Color c = r.contentPixel(at[k].x, at[k].y), d = shown[k];
            sum += (std::abs(c.r - d.r) + std::abs(c.g - d.g) + std::abs(c.b - d.b)) / 3;
        }
        for (auto& [g, v] : was) g->isVisible = v;
        piece.shadow->isVisible = shadow;
        p.puzzleImage->isVisible = image;
        return sum / double(at.size());
    }
    // How far the piece's picture is from its part of the whole one: its
    // outline's centre against the outline's offset shown about the picture's centre.
    static double offPlace(PuzzleAnimation& p, PuzzleAnimation::Piece& piece) {
        const auto b = piece.outline->contentBounds();
        return std::hypot((b.xMin + b.xMax) / 2 - (p.centreX + p.ratio * piece.basex),
                          (b.yMin + b.yMax) / 2 - (p.centreY + p.ratio * piece.basey));
    }
    int finishes() const {
        int n = 0;
        for (const auto& l : h->logLines())
            n += l.find("[PUZZLEANIM] every piece is in") != std::string::npos;
        return n;
    }
    // Drags a piece by (dx, dy) from a point where it is on top; false when covered.
    bool dragBy(PuzzleAnimation::Piece& piece, double dx, double dy) {
        Point at;
        if (!visiblePoint(*piece.group, at) || at.y < 50) return false;
        auto& in = engine::runtime().input();
        in.touch(TouchPhase::Began, 0, at.x, at.y);
        h->frames(1);
        in.touch(TouchPhase::Moved, 0, at.x + dx / 2, at.y + dy / 2);
        h->frames(1);
        in.touch(TouchPhase::Moved, 0, at.x + dx, at.y + dy);
        h->frames(1);
        in.touch(TouchPhase::Ended, 0, at.x + dx, at.y + dy);
        h->frames(1);
        return true;
    }
};

TEST_F(PuzzleAnimationGame, TheEntrysPictureAndSetHaveNoEffectAndThePilesAtTheCentre) {
    Value e = entry("games.Plinks.puzzleanimation4");
    e.set("set", "set1");
    Value d(engine::Table::make());
    d.set("path", "content/images");
    d.set("filename", "images.Plinks.pic1.png");
    e.set("imageData", d);
    auto* p = openShow(e);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->set, "set4");
    EXPECT_EQ(p->pieceArray.size(), 16u);
    EXPECT_EQ(p->texture, "Assets/puzzleanim/image1.png");
    EXPECT_EQ(p->centreX, engine::display::contentWidth() / 2.0);
    EXPECT_FALSE(p->frame->roundedRect->isVisible);
    for (auto& piece : p->pieceArray) {
        EXPECT_EQ(piece->group->x, p->centreX);
        EXPECT_EQ(piece->group->y, p->centreY);
    }
    // The back button shows while the show plays, and leaves it.
    h->advance(6000);
    auto back = app::MainGame::currentBackButton();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->alpha, 1);
    pressBack();
    EXPECT_TRUE(settled("scenes.endGame"));
    EXPECT_EQ(engine::composer().currentParams()["endtype"].asString(), "back");
}

// Each thrown piece lies wholly on the screen, clear of the back button, and
// the pieces over it (drawn later) cover at most a quarter of it: the child sees
// every piece.
TEST_F(PuzzleAnimationGame, TheScatterShowsEveryPieceWhollyOnTheScreenWithTurnsUpToAQuarter) {
    const std::pair<int, int> sizes[] = {{1200, 800}, {1200, 800}, {1024, 768}, {1920, 1080}};
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(std::to_string(sizes[run].first) + "x" + std::to_string(sizes[run].second));
        if (run) {
            testsupport::AppOptions o;
            o.pixelWidth = sizes[run].first;
            o.pixelHeight = sizes[run].second;
            startApp(o);
        }
        auto* p = openShow();
        ASSERT_NE(p, nullptr);
        toScattered(*p);
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        auto back = p->frame->HUDLayer->findByName("backBtn");
        ASSERT_NE(back, nullptr);
        const auto k = back->contentBounds();
        auto& layer = *p->frame->activityLayer;
        auto z = [&](const PuzzleAnimation::Piece& piece) {
            for (size_t i = 0; i < layer.numChildren(); ++i)
                if (layer.child(i) == piece.group) return i;
            return size_t(0);
        };
        auto shared = [](const engine::Bounds& a, const engine::Bounds& b) {
            const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
            const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
            return w > 0 && h > 0 ? w * h : 0.0;
        };
        for (auto& piece : p->pieceArray) {
            SCOPED_TRACE(piece->nb);
            const auto b = piece->group->contentBounds();
            EXPECT_TRUE(b.xMin >= 0 && b.yMin >= 0 && b.xMax <= W && b.yMax <= H);
            EXPECT_EQ(shared(b, k), 0) << "over the back button";
            double covered = 0;
            for (auto& other : p->pieceArray)
                if (z(*other) > z(*piece)) covered += shared(b, other->group->contentBounds());
            EXPECT_LE(covered, 0.25 * b.width() * b.height());
            EXPECT_GE(piece->group->rotation, -89);
            EXPECT_LE(piece->group->rotation, 90);
            EXPECT_EQ(piece->group->rotation, std::round(piece->group->rotation));
        }
        // The last of the order lies in front, the first at the back.
        EXPECT_GT(z(*p->pieceArray[6]), z(*p->pieceArray[0]));
    }
}

TEST_F(PuzzleAnimationGame, APiecePlacedByHandIsFlownHomeAgainToNoTurn) {
    auto* p = openShow();
    ASSERT_NE(p, nullptr);
    toScattered(*p);
    // The frontmost piece, turned, let go near its place: it is set there
    // straight, lying on the picture beneath it.
    auto& piece = *p->pieceArray[6];
    ASSERT_NE(piece.group->rotation, 0);
    const Point home = p->homeOf(piece);
    ASSERT_TRUE(dragBy(piece, home.x - piece.group->x + 20, home.y - piece.group->y));
    ASSERT_TRUE(piece.isPlaced);
    EXPECT_EQ(piece.group->x, home.x);
    EXPECT_EQ(piece.group->y, home.y);
    EXPECT_EQ(piece.group->rotation, 0);
    EXPECT_FALSE(piece.shadow->isVisible);
    EXPECT_LT(offPlace(*p, piece), 0.5);
    h->advance(1100);  // its flash over
    EXPECT_LT(pictureMismatch(*p, piece), 0.02);
    // The sixteen flights: 400 + 3000 ms each.
    h->advance(16 * 3400 - 300);
    EXPECT_EQ(p->flightsDone, 16);
    for (auto& q : p->pieceArray) {
        EXPECT_EQ(q->group->rotation, 0) << q->nb;
        const Point at = p->homeOf(*q);
        EXPECT_NEAR(q->group->x, at.x, 1e-6);
        EXPECT_NEAR(q->group->y, at.y, 1e-6);
    }
    // Home, each piece lies on the picture.
    for (auto& q : p->pieceArray) EXPECT_LT(offPlace(*p, *q), 0.5) << q->nb;
    for (size_t k : {0, 5, 15}) EXPECT_LT(pictureMismatch(*p, *p->pieceArray[k]), 0.02) << k;
    // The finish: the pieces give way to the picture, which stays a moment;
    // then the show ends, with nothing won, on the end screen's suggestions.
    h->advance(1600);
    EXPECT_TRUE(p->puzzleImage->isVisible);
    for (auto& q : p->pieceArray) EXPECT_FALSE(q->group->isVisible);
    EXPECT_EQ(finishes(), 1);
    EXPECT_TRUE(p->frame->endType.empty());
    h->advance(PuzzleAnimation::kPictureMs);
    EXPECT_TRUE(settled("scenes.endGame"));
    EXPECT_EQ(engine::composer().currentParams()["endtype"].asString(), "done");
    EXPECT_TRUE(h->find("endTile1"));
}

TEST_F(PuzzleAnimationGame, AllPlacedByHandFinishesOnceThoughTheFlightsGoOn) {
    auto* p = openShow();
    ASSERT_NE(p, nullptr);
    toScattered(*p);
    h->clearLog();
    // Fifteen already in, the last one by hand.
    for (size_t k = 0; k + 1 < 16; ++k) p->pieceArray[k]->isPlaced = true;
    auto& last = *p->pieceArray[6];
    p->pieceArray[6]->isPlaced = false;
    p->pieceArray[15]->isPlaced = true;
    ASSERT_TRUE(dragBy(last, last.fakeX - last.group->x, last.fakeY - last.group->y));
    ASSERT_TRUE(last.isPlaced);
    EXPECT_EQ(finishes(), 1);
    // The show ends once the picture has shown, flights or not.
    h->advance(1600);
    EXPECT_TRUE(p->puzzleImage->isVisible);
    h->advance(PuzzleAnimation::kPictureMs);
    EXPECT_TRUE(settled("scenes.endGame"));
    h->advance(16 * 3400);
    EXPECT_EQ(finishes(), 1);
    EXPECT_TRUE(settled("scenes.endGame"));
}

}  // namespace
