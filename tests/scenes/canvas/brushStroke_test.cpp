// The strokes shared by the canvases, driven on the colouring canvas with
// touches: what a stroke draws, the merge into one picture past 1000 segments,
// and the win road (offline, online, with the service failing).
#include <cmath>

#include "canvas_fixture.h"
#include "engine/files.h"
#include "engine/nativeui.h"

namespace {

using engine::BaseDir;
using engine::Point;
using scenes::canvas::BrushStroke;
using scenes::canvas::MainCanvas;

class CanvasStrokes : public testsupport::CanvasApp {
  protected:
    static bool within(const engine::DisplayObject& o, const engine::Group& g) {
        for (auto* p = o.parent(); p; p = p->parent())
            if (p == &g) return true;
        return false;
    }
    // The house without dots: no win test, so strokes only pile up.
    MainCanvas* openWithoutDots() {
        engine::Value rec = entry("games.Quendor.canvas1");
        rec.set("dotsFilePath", "content/games/Quendor/canvas1/none.json");
        auto* c = openCanvas(rec);
        if (c) {
            EXPECT_FALSE(c->brush->settings.winTest);
        }
        return c;
    }
    // n + 1 distinct points to and fro over the drawing area: n segments.
    static std::vector<Point> zigzag(const MainCanvas& c, int n, double shift = 0) {
        std::vector<Point> pts;
        for (int i = 0; i <= n; ++i)
            pts.push_back({c.portX - 150 + (i % 2) * 300, c.portY - 150 + shift + i * 0.25});
        return pts;
    }
    // Feeds the touches; the frame that handles them follows.
    void feed(const std::vector<Point>& pts) {
        auto& in = engine::runtime().input();
        in.touch(engine::TouchPhase::Began, 0, pts.front().x, pts.front().y);
        for (size_t i = 1; i < pts.size(); ++i)
            in.touch(engine::TouchPhase::Moved, 0, pts[i].x, pts[i].y);
        in.touch(engine::TouchPhase::Ended, 0, pts.back().x, pts.back().y);
        app->frames(1);
    }
    // Rows over the whole drawing area, close enough for the brush to cover it.
    void scrubDrawing(const MainCanvas& c) {
        scrub({c.portX - c.portWidth / 2 + 5, c.portY - c.portHeight / 2 + 5,
               c.portX + c.portWidth / 2 - 5, c.portY + c.portHeight / 2 - 5},
              c.brush->settings.lineWidth * 0.6);
    }
};

TEST_F(CanvasStrokes, AStrokeLaysADabPerPointAndAQuadPerSegmentRepeatsAddNothing) {
    auto* c = openWithoutDots();
    ASSERT_NE(c, nullptr);
    const Point a{c->portX - 100, c->portY}, b{c->portX + 100, c->portY};
    // Repeated moves at one point add no segment.
    stroke({a, a, b, b, b, {b.x, b.y + 40}});
    ASSERT_EQ(c->brush->brushStrokesTable.size(), 1u);
    EXPECT_EQ(c->brush->strokeCounter, 2);
    EXPECT_EQ(c->brush->brushStrokesTable[0]->numChildren(), 5u);  // dab, then quad + dab twice
    EXPECT_FALSE(c->brush->validTouchActive);
    // The paint shows on the screen along the stroke, in the first colour.
    const engine::Color p = pixel((a.x + b.x) / 2, a.y);
    EXPECT_NEAR(p.r, 22 / 255.0, 0.05);
    EXPECT_NEAR(p.b, 1, 0.05);
}

TEST_F(CanvasStrokes, ATouchBegunOnAnotherObjectDrawsNothingOverTheCanvas) {
    auto* c = openWithoutDots();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->cursor);
    // The slider's cursor holds the touch, dragged right across the drawing: the
    // brush widens to its largest, and nothing is painted.
    const auto cb = c->cursor->contentBounds();
    const Point start{(cb.xMin + cb.xMax) / 2, (cb.yMin + cb.yMax) / 2};
    stroke({start, {start.x + 100, c->portY}, {start.x + 400, c->portY - 100}}, true);
    EXPECT_EQ(c->paintLayer->numChildren(), 0u);
    EXPECT_TRUE(c->brush->brushStrokesTable.empty());
    EXPECT_EQ(c->brush->settings.lineWidth, MainCanvas::maxLineWidth);
    // And back past the left end: exactly the smallest width.
    const auto cb2 = c->cursor->contentBounds();
    const Point at{(cb2.xMin + cb2.xMax) / 2, (cb2.yMin + cb2.yMax) / 2};
    stroke({at, {at.x - 500, at.y}});
    EXPECT_EQ(c->brush->settings.lineWidth, MainCanvas::minLineWidth);
    EXPECT_EQ(c->paintLayer->numChildren(), 0u);
}

TEST_F(CanvasStrokes, PastAThousandSegmentsTheDrawingMergesIntoOnePictureUnchanged) {
    auto* c = openWithoutDots();
    ASSERT_NE(c, nullptr);
    auto& b = *c->brush;
    // A stale file numbered 0 is not the first merge's to delete.
    ASSERT_TRUE(engine::files::writeFile(BrushStroke::tempFileName(0), "x", BaseDir::Temporary));

    feed(zigzag(*c, 1000));
    app->frames(3);
    EXPECT_EQ(b.strokeCounter, 1000);
    EXPECT_EQ(b.tempFileCount, 0);  // exactly 1000: no merge
    EXPECT_EQ(c->paintLayer->numChildren(), 1u);

    // The screen before the merge (the last segment lies apart from the probes).
    const Point probes[] = {{c->portX - 150, c->portY - 150}, {c->portX, c->portY - 100},
                            {c->portX + 150, c->portY - 40},  {c->portX - 60, c->portY + 60},
                            {c->portX - 250, c->portY + 200}, {c->portX + 300, c->portY - 200}};
    std::vector<engine::Color> before;
    for (const auto& p : probes) before.push_back(pixel(p.x, p.y));
    // One more segment: the merge follows the stroke's end.
    feed({{c->portX - 200, c->portY + 160}, {c->portX + 200, c->portY + 200}});
    app->frames(2);
    ASSERT_EQ(b.tempFileCount, 1);
    EXPECT_TRUE(engine::files::exists(BrushStroke::tempFileName(1), BaseDir::Temporary));
    EXPECT_TRUE(engine::files::exists(BrushStroke::tempFileName(0), BaseDir::Temporary));
    EXPECT_EQ(b.strokeCounter, 0);
    EXPECT_TRUE(b.brushStrokesTable.empty());
    EXPECT_EQ(c->paintLayer->numChildren(), 0u);
    EXPECT_FALSE(engine::native::activityIndicatorVisible());
    // The base layer holds the merged picture and stays under the paint layer.
    EXPECT_EQ(c->groupingLayer->children()[0], c->baseLayer);
    EXPECT_EQ(c->groupingLayer->children()[1], c->paintLayer);
    for (size_t i = 0; i < std::size(probes); ++i) {
        const engine::Color now = pixel(probes[i].x, probes[i].y);
        EXPECT_NEAR(now.r, before[i].r, 0.03) << i;
        EXPECT_NEAR(now.g, before[i].g, 0.03) << i;
        EXPECT_NEAR(now.b, before[i].b, 0.03) << i;
    }

    // The second merge deletes the first file.
    feed(zigzag(*c, 1001, 60));
    app->frames(2);
    EXPECT_EQ(b.tempFileCount, 2);
    EXPECT_FALSE(engine::files::exists(BrushStroke::tempFileName(1), BaseDir::Temporary));
    EXPECT_TRUE(engine::files::exists(BrushStroke::tempFileName(2), BaseDir::Temporary));
    EXPECT_EQ(c->paintLayer->numChildren(), 0u);
}

// The paint layer keeps what its strokes drew: drawn frame by frame, with the
// eraser over the paint and through a merge, the screen is the full redraw's.
TEST_F(CanvasStrokes, DrawnFrameByFrameTheKeptStrokesShowWhatARedrawShows) {
    auto* c = openWithoutDots();
    ASSERT_NE(c, nullptr);
    // The drawing (the tools around it are no strokes of its).
    const engine::Bounds area{c->portX - c->portWidth / 2, c->portY - c->portHeight / 2,
                              c->portX + c->portWidth / 2, c->portY + c->portHeight / 2};
    engine::Renderer live;
    live.render();
    liveStroke(live, zigzag(*c, 40));
    ASSERT_EQ(c->brush->strokeCounter, 40);
    ASSERT_TRUE(app->tapNamed("canvas.eraser"));
    app->frames(1);
    live.render();
    std::vector<Point> across;
    for (int i = 0; i <= 30; ++i) across.push_back({c->portX - 150 + i * 10, c->portY - 140 + i});
    liveStroke(live, across);
    EXPECT_EQ(apartFromRedraw(live, area), 0);
    EXPECT_EQ(live.keptPictures(), 1u);
    EXPECT_GT(live.stats().kept, 2 * 70);  // each shape drawn once into the picture
    EXPECT_EQ(live.stats().keptDropped, 0);

    // Past 1000 segments the strokes merge into the base layer's picture: the kept
    // one is dropped with them, and the screen stays as it was.
    ASSERT_TRUE(app->tapNamed("canvas.pencil1"));
    feed(zigzag(*c, 1000, 40));
    for (int i = 0; i < 4; ++i) {
        app->frames(1);
        live.render();
    }
    ASSERT_EQ(c->brush->tempFileCount, 1);
    EXPECT_EQ(c->paintLayer->numChildren(), 0u);
    EXPECT_GE(live.stats().keptDropped, 1);
    EXPECT_EQ(apartFromRedraw(live, area), 0);
    liveStroke(live, zigzag(*c, 10, 80));
    EXPECT_EQ(apartFromRedraw(live, area), 0);
}

TEST_F(CanvasStrokes, OfflineTheWinCelebratesAtOnceAndNoStrokeFollows) {
    auto* c = openCanvas(entry("games.Quendor.canvas1"));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->brush->settings.winTest);
    ASSERT_GT(app::dotManager::dotCount(), 100u);
    auto& server = testsupport::localService();
    server.clearRequests();
    scrubDrawing(*c);
    EXPECT_TRUE(c->brush->ended);
    EXPECT_EQ(c->brush->tempFileCount, 0);  // a won stroke is not merged
    app->frames(2);
    auto win = app->find("winAnimation");
    ASSERT_TRUE(win);
    EXPECT_TRUE(within(*win, *c->groupingLayer));
    EXPECT_FALSE(c->backBtn->parent());
    EXPECT_FALSE(c->snapshotBtn->parent());
    EXPECT_FALSE(c->brush->listening());
    // A new stroke paints nothing.
    const size_t shapes = c->paintLayer->numChildren();
    stroke({{c->portX, c->portY}, {c->portX + 50, c->portY + 50}});
    EXPECT_EQ(c->paintLayer->numChildren(), shapes);
    ASSERT_TRUE(ended());
    EXPECT_EQ(endtype(), "win");
    EXPECT_EQ(endParams.get("data").get("fullid").asString(), "games.Quendor.canvas1");
    EXPECT_EQ(server.requestCount("activityend"), 0u);
}

TEST_F(CanvasStrokes, OnlineTheWinIsReportedWithNoItemsAndAFailureGoesOnLikeASuccess) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing service" : "service up");
        auto& server = goOnline();
        if (failing) {
            auto fault = devserver::Fault::httpStatus(500);
            fault.replyPatch = {{"response", nullptr}};
            fault.delayMs = 300;  // answered after the checks of the wait below
            server.setFault("activityend", fault);
        } else {
            server.setFault("activityend", devserver::Fault::slow(300));
        }
        auto* c = openCanvas(entry("games.Quendor.canvas1"));
        ASSERT_NE(c, nullptr);
        scrubDrawing(*c);
        ASSERT_TRUE(c->brush->ended);
        // The celebration waits for the reply (or its failure).
        EXPECT_FALSE(app->find("winAnimation"));
        EXPECT_TRUE(c->backBtn->parent());
        ASSERT_TRUE(app->runUntil([&] { return app->find("winAnimation") != nullptr; }, 20000));
        EXPECT_FALSE(c->backBtn->parent());
        auto req = server.lastRequest("activityend");
        ASSERT_TRUE(req);
        EXPECT_EQ(req->params.value("activity", ""), "games.Quendor.canvas1");
        EXPECT_EQ(req->params.value("endtype", ""), "win");
        EXPECT_TRUE(req->params["items"].is_array() && req->params["items"].empty());
        if (!reach("scenes.endGame", 20000) && app->find("stickerWin.back")) {
            ASSERT_TRUE(app->tapNamed("stickerWin.back"));
            ASSERT_TRUE(ended());
        }
        EXPECT_EQ(endtype(), "win");
        EXPECT_EQ(server.requestCount("activityend"), 1u);
        park();
    }
}

}  // namespace
