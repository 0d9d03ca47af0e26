/*
 * Checks the home screen from its placing arithmetic up to real mouse input. The HomeModel tests
 * call the pure functions with numbers; the HomeTest ones start a few invented series through the
 * fixture, open the scene and touch it on a virtual clock; the HomeByMouse ones run the sample
 * product through the window's input path. The plots are children of a ground layer that scrolls
 * as one, while each plot that leaves one end of the ring is put back at the other. Most
 * expectations therefore compare the layer's x, a plot's x within it, or the sum of both.
 */
#include "scenes/licences/licenses2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/input.h"
#include "engine/log.h"
#include "home_fixture.h"
#include "scenes/licences/activities.h"
#include "support/appHarness.h"
#include "support/windowMouse.h"

using engine::Value;
using scenes::home::Licenses2;
namespace home = scenes::home;
namespace display = engine::display;

namespace {

// Functions and not constants, because the display has a size to read only once the harness is
// running.
double hw() { return display::contentWidth() / 2.0; }
double hh() { return display::contentHeight() / 2.0; }

// Adds the home's own measurements to the fixture. Each test calls start() with its series and
// then openHome(); the Plot references handed out below point into the scene's licencePlots, so
// they hold only as long as that list is not rebuilt.
class HomeTest : public HomeFixture {
  protected:
    Licenses2* openHome() { return open<Licenses2>(Licenses2::kName); }
    // Screen x of a plot's centre, and a y inside the plot pictures.
    double screenX(const Licenses2& s, const Licenses2::Plot& p) {
        // A plot's x is relative to the ground layer, which rests at hw(): a plot at 460 shows at
        // hw() + 460 until the ground scrolls.
        return s.groundLayer->x + p.group->x;
    }
    // The plots stand with their bottom edge at 1.8 x hh(), so 60 px higher lands on the picture.
    double plotY() { return 1.8 * hh() - 60; }
    std::vector<std::string> order(const Licenses2& s) {
        std::vector<std::string> ids;
        for (const auto& p : s.licencePlots) ids.push_back(p.data["id"].asString());
        return ids;
    }
    const Licenses2::Plot& plotOf(const Licenses2& s, const std::string& id) {
        for (const auto& p : s.licencePlots)
            if (p.data["id"].asString() == id) return p;
        // Throwing ends the test at once, where a reference to nothing would make it fail
        // somewhere less clear.
        throw std::runtime_error("no plot " + id);
    }
    int opensOf(const std::string& scene) {
        int n = 0;
        // The comparison adds 1 or 0, so this counts the requests recorded by the hooks and not
        // the scenes really shown.
        for (const auto& o : opened) n += o.scene == scene;
        return n;
    }
};

// Place k goes outward from the centre in steps of 460, odd places to the right and even ones to
// the left: k = 3 is the second step right, 2 x 460 = 920.
TEST(HomeModel, PlacesAndCounts) {
    EXPECT_EQ(home::plotX(0), 0);
    EXPECT_EQ(home::plotX(1), 460);
    EXPECT_EQ(home::plotX(2), -460);
    EXPECT_EQ(home::plotX(3), 920);
    EXPECT_EQ(home::plotX(4), -920);
    // The extra plots use the same 460 step from a start of 250, which falls between the plots at
    // 0 and 460, but go left first: 250 - 460 = -210, then 250 + 460 = 710.
    for (auto [k, x] :
         std::vector<std::pair<int, double>>{{0, 250}, {1, -210}, {2, 710}, {3, -670}, {4, 1170}})
        EXPECT_EQ(home::extraPlotX(k), x) << k;
    // n x 460 (+460 when even) over 2048 per pair of blocks.
    for (auto [n, blocks] :
         std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {4, 4}, {5, 4}, {8, 6}, {10, 6}})
        EXPECT_EQ(home::groundBlockCount(n), blocks) << n;
}

// Each move is a distance in pixels and a duration in milliseconds. The distances and the
// durations are summed separately before dividing, and the result is held between -4 and 4.
TEST(HomeModel, GlideSpeedIsNetDistanceOverDurationClamped) {
    using M = home::Move;
    // -300 px over 150 ms is -2. The next two would be -6 and 25 without the clamp.
    EXPECT_DOUBLE_EQ(home::glideSpeed({{-100, 50}, {-200, 100}}), -2);
    EXPECT_DOUBLE_EQ(home::glideSpeed({{-300, 50}}), -4);
    EXPECT_DOUBLE_EQ(home::glideSpeed({{500, 20}}), 4);
    // There and back cancel out: a finger that returns to where it was leaves no glide, however
    // fast it moved.
    EXPECT_DOUBLE_EQ(home::glideSpeed({{50, 100}, {-50, 100}}), 0);
    // Moves that took no time at all give no glide rather than a division by zero.
    EXPECT_EQ(home::glideSpeed({M{120, 0}, M{30, 0}}), 0);
    EXPECT_EQ(home::glideSpeed({}), 0);
}

// An entry reads type.series.number. Its 1-based position in the list becomes its mark, and the
// series in the middle gets a type for its plot.
TEST(HomeModel, MarksGivePositionsAndTheFirstTypeOfEachSeries) {
    Value file = engine::parseJson(
        R"({"newContent": ["games.circus.12", "videos.circus.3", "books.farm.1", "misc.zoo.2",
                           "nodots"], "new": ["ignored.x.y"]})");
    Value m = home::buildMarks(file);
    EXPECT_EQ(m["newcontent"]["games.circus.12"].asNumber(), 1);
    EXPECT_EQ(m["newcontent"]["videos.circus.3"].asNumber(), 2);
    EXPECT_EQ(m["newcontent"]["books.farm.1"].asNumber(), 3);
    EXPECT_FALSE(m["newcontent"]["ignored.x.y"].truthy());
    // The series circus is listed under games and then under videos; the first one wins.
    EXPECT_EQ(m["newplots"]["circus"].asString(), "game");
    EXPECT_EQ(m["newplots"]["farm"].asString(), "book");
    EXPECT_EQ(m["newplots"]["zoo"].asString(), "misc");
    // Three series from five entries: circus counts once, and "nodots" names no series. The file's
    // own "new" list adds nothing.
    EXPECT_EQ(m["newplots"].asTable()->keyCount(), 3u);
    EXPECT_EQ(home::buildMarks(Value(engine::Table::make()))["new"].size(), 0u);
}

// The priorities are given out of order to show that the list is sorted. From 9 down to 1 the
// series take places 0 to 4, at 0, 460, -460, 920 and -920, which read from left to right gives
// p1, p5, p9, p7, p3.
TEST_F(HomeTest, PlotsStandByPriorityOutwardFromTheCentre) {
    start({{"p5", 5}, {"p9", 9}, {"p1", 1}, {"p7", 7}, {"p3", 3}});
    auto* s = openHome();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(order(*s), (std::vector<std::string>{"p1", "p5", "p9", "p7", "p3"}));
    EXPECT_EQ(plotOf(*s, "p1").group->x, -920);
    EXPECT_EQ(plotOf(*s, "p5").group->x, -460);
    EXPECT_EQ(plotOf(*s, "p9").group->x, 0);
    EXPECT_EQ(plotOf(*s, "p7").group->x, 460);
    EXPECT_EQ(plotOf(*s, "p3").group->x, 920);
    EXPECT_TRUE(plotOf(*s, "p7").first);  // the second placed
    // The plots are numbered from 1, so with five of them the ends are 1 and 5.
    EXPECT_EQ(s->firstPlot, 1);
    EXPECT_EQ(s->lastPlot, 5);
    // As groundBlockCount(5) gives. The distant layer has its own number of pieces.
    EXPECT_EQ(s->bgBits.size(), 4u);
    EXPECT_EQ(s->backBits.size(), 3u);
    // The centre plot stands on the ground, bottom at 0.8 of halfH below the centre.
    auto b = plotOf(*s, "p9").group->contentBounds();
    EXPECT_NEAR(b.yMax, 1.8 * hh(), 1);
    EXPECT_NEAR((b.xMin + b.xMax) / 2, hw(), 1);
    h->screenshot((h->dataDir() + "/home.png"));
}

// The skipped series are dropped before places are given out. Otherwise b, fourth by priority,
// would stand at place 3, x = 920, and leave holes at 460 and -460.
TEST_F(HomeTest, SeriesWithoutPlotOrPictureAreSkippedAndTheOthersCloseUp) {
    start({{"a", 9}, {"noplot", 8, false}, {"nopic", 7, true, false}, {"b", 6}});
    auto* s = openHome();
    EXPECT_EQ(order(*s), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(plotOf(*s, "b").group->x, 460);
    EXPECT_TRUE(h->logged("[LIC2] series noplot has no plot record"));
}

// With an empty ring there is no nearest plot and no step to take, so the arrows, a drag and the
// per-frame wrapping must each cope with a count of zero.
TEST_F(HomeTest, WithoutAnyPlotTheArrowsAndScrollingDoNothing) {
    start({{"noplot", 8, false}});
    auto* s = openHome();
    ASSERT_EQ(s->plotCount, 0);
    ASSERT_NE(s->rightArrow, nullptr);
    // The arrows are placed relative to the middle of the screen, hence the half width and half
    // height added to get a touch position.
    h->tap(s->rightArrow->x + hw(), s->rightArrow->y + hh());
    h->tap(s->leftArrow->x + hw(), s->leftArrow->y + hh());
    EXPECT_EQ(s->offsetNeeded, 0);
    h->drag({{600, 300}, {500, 300}, {200, 300}});
    h->advance(3000);  // the ground still wraps
    EXPECT_EQ(h->currentScene(), Licenses2::kName);
}

TEST_F(HomeTest, TapOpensTheSeriesAndADragDoesNot) {
    start({{"top", 9}, {"next", 7}, {"third", 5}});
    auto* s = openHome();
    h->tap(hw(), plotY());
    // An ASSERT, because opened.back() below is undefined on an empty list.
    ASSERT_EQ(opensOf("scenes.licences.activities"), 1);
    const auto& o = opened.back();
    EXPECT_EQ(o.params["license"].asString(), "top");
    EXPECT_EQ(o.params["activity"].asString(), "videos");
    EXPECT_EQ(o.effect, "crossFade");
    EXPECT_EQ(o.time, 2000);

    // A drag past the tap threshold that comes back to end on the same plot,
    // however slowly, opens nothing; a finger's wobble within it is a tap.
    auto slowly = [&](std::vector<double> xs) {
        h->touchBegan(hw(), plotY());
        h->frames(1);
        for (double x : xs) {
            h->touchMoved(hw() + x, plotY());
            h->frames(1);
        }
        h->touchEnded(hw(), plotY());
        h->frames(1);
    };
    // The finger strays up to 25 px, which makes this a drag; the later call strays 6 px and stays
    // a tap.
    slowly({5, 10, 15, 20, 25, 15, 5, 0});
    EXPECT_EQ(opensOf("scenes.licences.activities"), 1);
    EXPECT_FALSE(s->holdsFocus);  // the release gives the focus back
    // Lets the ground settle first, so that the plot is back under the centre for the next tap.
    h->advance(2000);
    slowly({3, 6, 3});
    EXPECT_EQ(opensOf("scenes.licences.activities"), 2);
}

TEST_F(HomeTest, DragGlidesOnAndSlowsDown) {
    start({{"a", 9}, {"b", 7}, {"c", 5}, {"d", 3}});
    auto* s = openHome();
    double x0 = s->groundLayer->x, back0 = s->backLayer->x;
    h->touchBegan(900, 300);
    // The clock is read at the press and again just before the release, the same span over which
    // the scene measures the drag.
    double t0 = h->rt().now();
    h->frames(1);
    h->touchMoved(800, 300);
    h->frames(1);
    h->touchMoved(700, 300);
    h->frames(1);
    double t1 = h->rt().now();
    h->touchEnded(600, 300);
    EXPECT_NEAR(s->groundLayer->x, x0 - 300, 1e-9);
    // The layer behind follows at 0.4 of the ground's movement, which gives the sense of depth:
    // 300 px of ground is 120 px of background.
    EXPECT_NEAR(s->backLayer->x - back0, 0.4 * (s->groundLayer->x - x0), 1e-6);
    // Three frames at 30 a second are about 100 ms, so -300 px gives about -3 px per millisecond,
    // within the limit of -4.
    EXPECT_NEAR(s->speed, std::max(-4.0, -300 / (t1 - t0)), 1e-9);
    double v = s->speed;
    h->frames(1);
    EXPECT_LT(s->groundLayer->x, x0 - 300);  // it glides on
    // Each frame keeps 94% of the speed, so -3 becomes -2.82 after one frame.
    EXPECT_NEAR(s->speed, v * 0.94, 1e-9);
    h->advance(5000);
    EXPECT_EQ(s->speed, 0);
    EXPECT_FALSE(s->holdsFocus);
    // It has settled with a plot at the centre.
    EXPECT_EQ(s->offsetNeeded, 0);
    // The second value of getCurrentLicence() is how far the nearest plot stands from the centre;
    // zero means that the glide ended on a plot and not between two.
    EXPECT_NEAR(s->getCurrentLicence().second, 0, 1e-6);
}

TEST_F(HomeTest, FastDragIsClampedAndATapDuringTheGlideStopsItAndIsTaken) {
    start({{"a", 9}, {"b", 7}, {"c", 5}});
    auto* s = openHome();
    h->touchBegan(900, plotY());
    h->frames(1);
    // About 600 px in 33 ms would be -18, far beyond the limit.
    h->touchEnded(300, plotY());  // 600 px in one frame
    EXPECT_DOUBLE_EQ(s->speed, -4);
    EXPECT_EQ(opensOf("scenes.licences.activities"), 0) << "a drag is no tap";
    h->frames(2);
    // Two frames of slowing leave roughly 4 x 0.94 x 0.94 = 3.5, so the ground is still clearly
    // moving when the tap comes.
    ASSERT_GT(std::abs(s->speed), 0.5);
    // A tap on whichever plot glides under the finger stops the ground and opens it.
    std::string under;
    // Which plot has arrived under the finger depends on the glide, so it is looked up and not
    // named.
    for (const auto& p : s->licencePlots) {
        auto b = p.group->contentBounds();
        if (b.xMin < hw() && hw() < b.xMax) under = p.data["id"].asString();
    }
    ASSERT_FALSE(under.empty());
    h->touchBegan(hw(), plotY());
    // The press itself stops the ground, before any frame runs. The plot under the finger is then
    // still the same one at the release.
    EXPECT_EQ(s->speed, 0);
    double x = s->groundLayer->x;
    h->frames(1);
    EXPECT_NEAR(s->groundLayer->x, x, 1e-9);
    h->touchEnded(hw(), plotY());
    h->frames(1);
    ASSERT_EQ(opensOf("scenes.licences.activities"), 1);
    EXPECT_EQ(opened.back().params["license"].asString(), under);
}

// offsetNeeded holds the distance the ground still has to travel, negative for the right arrow
// because the ground moves left. From left to right the ring here is c, a, b, d, with a at the
// centre.
TEST_F(HomeTest, ArrowsStepOnePlotAtOnceAndEveryPressCounts) {
    start({{"a", 9}, {"b", 7}, {"c", 5}, {"d", 3}});
    auto* s = openHome();
    double x0 = s->groundLayer->x;
    double ax = s->rightArrow->x + hw(), ay = s->rightArrow->y + hh();
    h->touchBegan(ax, ay);
    EXPECT_EQ(s->offsetNeeded, -460);
    h->touchEnded(ax, ay);
    EXPECT_EQ(s->offsetNeeded, -460) << "one step per press, not one per touch event";
    h->frames(1);
    // A fifth of 460 is 92.
    EXPECT_NEAR(s->groundLayer->x, x0 - 92, 1e-9);  // a fifth of the way at once
    h->frames(30);                                  // a second
    // Taking a fifth of the rest for 30 frames would still leave about half a pixel, so this also
    // checks that the step is finished exactly and the offset cleared.
    EXPECT_EQ(s->offsetNeeded, 0);
    EXPECT_NEAR(screenX(*s, plotOf(*s, "b")), hw(), 1e-9);

    // Left twice: b -> a -> c (the ring wraps round the left end).
    double lx = s->leftArrow->x + hw(), ly = s->leftArrow->y + hh();
    h->tap(lx, ly);
    h->frames(130);
    EXPECT_NEAR(screenX(*s, plotOf(*s, "a")), hw(), 1e-9);
    h->tap(lx, ly);
    h->frames(130);
    EXPECT_NEAR(screenX(*s, plotOf(*s, "c")), hw(), 1e-9);

    // A second press while the ground moves steps on from where it was going:
    // c -> a -> b (right twice, round the ring's right end).
    h->tap(ax, ay);
    h->frames(2);
    // The new step is added to what is left of the first one, for 920 px in total. Replacing the
    // rest instead would stop the ground between two plots.
    h->tap(ax, ay);
    h->frames(40);
    EXPECT_NEAR(screenX(*s, plotOf(*s, "b")), hw(), 1e-9);

    // A press on the ground stops a step; its release settles on the plot then
    // nearest the centre.
    h->tap(ax, ay);
    // Only a small part of the 460 px is covered by now, so b is still the nearest plot and the
    // release brings it back, not on to the next one.
    h->frames(1);
    h->touchBegan(300, 300);
    EXPECT_EQ(s->offsetNeeded, 0);
    h->touchEnded(300, 300);
    h->frames(40);
    EXPECT_NEAR(screenX(*s, plotOf(*s, "b")), hw(), 1e-9);
}

// Moves the ground directly, far enough to go round several times: 60 x 97 = 5820 px one way and
// 140 x 113 = 15820 px back, where six plots at 460 make a ring of 2760.
TEST_F(HomeTest, ScrollingFarBringsEveryPlotBackInOrder) {
    start({{"a", 9}, {"b", 7}, {"c", 5}, {"d", 3}, {"e", 2}, {"f", 1}});
    auto* s = openHome();
    // Sorted by x, since a wrapped plot changes its position on the ground and the list need not
    // reflect that by itself.
    auto ringOrder = [&] {
        std::vector<std::pair<double, std::string>> v;
        for (auto& p : s->licencePlots) v.push_back({p.group->x, p.data["id"].asString()});
        std::sort(v.begin(), v.end());
        std::vector<std::string> ids;
        for (auto& [x, id] : v) ids.push_back(id);
        return ids;
    };
    // Which plot is leftmost depends on where the scrolling stopped. Turning the list until "a"
    // comes first leaves just the order round the ring to compare.
    auto cyclic = [](std::vector<std::string> v) {
        auto it = std::find(v.begin(), v.end(), "a");
        std::rotate(v.begin(), it, v.end());
        return v;
    };
    auto start0 = cyclic(ringOrder());
    size_t blocks = s->bgBits.size();
    for (int i = 0; i < 60; ++i) s->moveBy(-97);
    EXPECT_EQ(cyclic(ringOrder()), start0);
    for (int i = 0; i < 140; ++i) s->moveBy(113);
    EXPECT_EQ(cyclic(ringOrder()), start0);
    // Blocks that leave one end are used again at the other; a changed count would mean that
    // scrolling creates or loses some.
    EXPECT_EQ(s->bgBits.size(), blocks);
    // The ground still covers the screen.
    for (size_t i = 1; i < s->bgBits.size(); ++i)
        EXPECT_NEAR(s->bgBits[i]->x - s->bgBits[i - 1]->x, s->blockWidth, 1e-6);
    // A block's x is its middle, so half a width is added to reach the outer edges.
    double left = s->groundLayer->x + s->bgBits.front()->x - s->blockWidth / 2;
    double right = s->groundLayer->x + s->bgBits.back()->x + s->blockWidth / 2;
    EXPECT_LE(left, 0);
    EXPECT_GE(right, display::contentWidth());
}

// Of the six records, "droid" and "odd" fail their conditions on Android and "missing" has no
// picture. The three that remain take the first three gaps without leaving holes for the others.
TEST_F(HomeTest, ExtraPlotsStandInTheGapsAndFollowTheMarkedPlot) {
    write("conf/fakelicences.json", R"([
      {"id": "news", "type": "image", "path": "Assets/home/home_sun.png", "callback": "gotoLatestNews"},
      {"id": "droid", "type": "image", "path": "Assets/home/home_sun.png", "condition": "notAndroid"},
      {"id": "odd", "type": "image", "path": "Assets/home/home_sun.png", "condition": "iosOnly"},
      {"id": "album", "type": "image", "path": "Assets/home/home_sun.png", "callback": "gotoAlbum",
       "float": false},
      {"id": "scene", "type": "image", "path": "Assets/home/home_sun.png", "callback": "cleanAll",
       "scene": "scenes.some.where", "float": false},
      {"id": "missing", "type": "image", "path": "Assets/home/none.png"}
    ])");
    // Set before the scene opens, since the conditions are tested while the extra plots are built.
    platform = "Android";
    start({{"a", 9}, {"b", 7}, {"c", 5}, {"d", 3}, {"e", 1}});
    auto* s = openHome();
    ASSERT_EQ(s->extraPlots.size(), 3u);
    std::map<std::string, double> at;
    for (auto& x : s->extraPlots) at[x.record["id"].asString()] = x.group->x;
    EXPECT_EQ(at["news"], 250);
    EXPECT_EQ(at["album"], -210);
    EXPECT_EQ(at["scene"], 710);
    EXPECT_TRUE(h->logged("[LIC2] missing - no plot, skipping"));
    // Only the home's three methods can be named; another name keeps the scene only.
    for (auto& x : s->extraPlots) {
        if (x.record["id"].asString() == "scene") {
            Value cb = x.record["callback"];
            EXPECT_TRUE(cb.isNil() || cb.isFunction());
        }
    }

    // The news plot acts at its release.
    auto& news = *std::find_if(s->extraPlots.begin(), s->extraPlots.end(),
                               [](auto& x) { return x.record["id"].asString() == "news"; });
    h->advance(100);
    // Measured just before the tap, because an extra plot may float unless its record says
    // otherwise.
    auto b = news.obj->contentBounds();
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    h->advance(900);
    EXPECT_EQ(opensOf("news"), 1);
    EXPECT_EQ(s->groundLayer->x, hw());  // it never scrolls the ground

    // The plot right of the centre carries the mark; the extra plots follow it.
    const auto& marked = plotOf(*s, "b");
    // x within the ground layer. Scrolling moves the layer, so this value changes only when the
    // plot itself is put round to the other end.
    double mx = marked.group->x;
    bool moved = false;
    // At most 80 x 50 = 4000 px, more than the 5 x 460 = 2300 px of the whole ring, so the marked
    // plot has to wrap before the loop runs out.
    for (int i = 0; i < 80 && !moved; ++i) {
        s->moveBy(-50);
        moved = marked.group->x != mx;
    }
    ASSERT_TRUE(moved);
    // Each extra plot keeps its fixed offset from the marked plot; one left behind would end up
    // away from its gap.
    for (auto& x : s->extraPlots) EXPECT_EQ(x.group->x, marked.group->x + x.offset);
}

// A callback name that is not one of the home's own is dropped, so a configuration file cannot
// call an arbitrary function; the record's scene still works.
TEST_F(HomeTest, ExtraPlotWithAnUnknownCallbackKeepsItsScene) {
    write("conf/fakelicences.json", R"([
      {"id": "scene", "type": "image", "path": "Assets/home/home_sun.png", "callback": "cleanAll",
       "scene": "scenes.some.where", "float": false}])");
    start({{"a", 9}});
    auto* s = openHome();
    ASSERT_EQ(s->extraPlots.size(), 1u);
    EXPECT_TRUE(s->extraPlots[0].record["callback"].isNil());
    auto b = s->extraPlots[0].obj->contentBounds();
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    h->advance(700);
    // The message proves that the tap did ask for the scene. Since none has that name, the home
    // stays where it is.
    EXPECT_TRUE(h->logged("no scene named \"scenes.some.where\""));
    EXPECT_EQ(h->currentScene(), Licenses2::kName);
}

// The flags change with the tap, while the pictures take up to 2500 ms to follow: sun and moon
// fade across, and both skies slide by one screen height.
TEST_F(HomeTest, TheSunSwitchesToNightAndBack) {
    start({{"a", 9}});
    auto* s = openHome();
    ASSERT_TRUE(s->isDay);
    ASSERT_NE(s->sun, nullptr);
    EXPECT_EQ(s->moon->alpha, 0);
    // Taken while the sun is in place. The same point is tapped again at night, when the sun has
    // faded, and must still switch back.
    auto b = s->sun->contentBounds();
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_TRUE(s->isNight);
    h->advance(2500);
    EXPECT_NEAR(s->moon->alpha, 1, 1e-9);
    EXPECT_NEAR(s->sun->alpha, 0, 1e-9);
    EXPECT_NEAR(s->nightGroup->y, hh(), 1e-6);
    EXPECT_NEAR(s->daySky->y, display::contentHeight() + hh(), 1e-6);
    // By night the clouds wait 200 px below the screen, out of sight.
    for (auto& c : s->clouds) EXPECT_NEAR(c.obj->y, display::contentHeight() + 200, 1e-6);
    h->screenshot(h->dataDir() + "/night.png");
    h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    EXPECT_TRUE(s->isDay);
    h->advance(2500);
    EXPECT_NEAR(s->sun->alpha, 1, 1e-9);
    EXPECT_NEAR(s->nightGroup->y, -hh(), 1e-6);
    EXPECT_NEAR(s->daySky->y, hh(), 1e-6);
    // The clouds are never at rest by day, so each one is checked to be within 10 px of its base
    // height.
    for (auto& c : s->clouds) EXPECT_NEAR(c.obj->y, c.baseY, 10.01);  // bobbing again
}

// A download in progress may be writing to the temporary folder, so the show leaves pack.zip alone
// while downloadBusy is set and removes it at the next show once it is not.
TEST_F(HomeTest, EachShowEmptiesTheTemporaryFolderUnlessADownloadHoldsTheSlot) {
    start({{"a", 9}});
    engine::files::writeFile("pack.zip", "data", engine::BaseDir::Temporary);
    downloadBusy = true;
    openHome();
    EXPECT_TRUE(engine::files::exists("pack.zip", engine::BaseDir::Temporary));
    EXPECT_EQ(checkUpdates, 1);
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(configs, 1);
    EXPECT_EQ(events, std::vector<std::string>{Licenses2::kName});
    downloadBusy = false;
    // Asking for the scene that is already current shows it again, which runs the work of a show a
    // second time; the count of pushes confirms it.
    engine::composer().gotoScene(Licenses2::kName);  // shown again
    h->frames(2);
    EXPECT_FALSE(engine::files::exists("pack.zip", engine::BaseDir::Temporary));
    EXPECT_EQ(pushes, 2);
    // The set-up's callback brings the child home only when elsewhere.
    updateCallback();
    EXPECT_EQ(opened.size(), 0u);
}

// The first voice is due 1500 ms after the show, hence the looks at 1400 and at 1600 ms.
TEST_F(HomeTest, VoicesAreHeardOncePerInstallationThenOnlyTheMusic) {
    start({{"a", 9}});
    auto& am = corelib::audioManager();
    openHome();
    std::string intro1 = corelib::commonUI::voicePath("intro_1");
    std::string music = "Assets/audio/music.mp3";
    ASSERT_TRUE(am.isCoreSound(intro1));
    h->advance(1400);
    EXPECT_FALSE(am.hasBeenRequested(intro1));
    h->advance(200);
    EXPECT_TRUE(am.hasBeenRequested(intro1));
    EXPECT_FALSE(am.isActive(music));
    h->advance(20000);  // both voices end, the music follows
    EXPECT_TRUE(am.hasBeenRequested(corelib::commonUI::voicePath("intro_2")));
    EXPECT_TRUE(am.isActive(music));

    // The next run of the same installation: the music 1500 ms after the show.
    engine::composer().gotoScene("scenes.demo");
    h->frames(2);
    ASSERT_TRUE(engine::composer().removeScene(Licenses2::kName));
    am.reset();
    am.loadData();
    opened.clear();
    openHome();
    h->advance(1600);
    EXPECT_TRUE(am.isActive(music));
    // A handle of 0 means that the voice was not even loaded this time.
    EXPECT_EQ(am.handle(intro1), 0);
}

}  // namespace

namespace {

// The built-in Fimbo animation reaches well past the right of its tent; the
// tent still stands on its place and stays there while the frames turn.
TEST_F(HomeTest, AnAnimationReachingPastItsTentLeavesTheTentCentred) {
    start({{"a", 9}, {"Fimbo", 7}, {"c", 5}});
    auto* s = openHome();
    const auto& fimbo = plotOf(*s, "Fimbo");
    ASSERT_GT(fimbo.group->numChildren(), 1u);  // picture and animation
    // The picture is the first child of the group and the animation comes after it.
    auto tent = [&] { return fimbo.group->children().front()->contentBounds(); };
    auto all = fimbo.group->contentBounds();
    // Both sides subtract the plot's centre, so this compares right edges: the animation has to
    // stick out by more than 20 px for the test to mean anything.
    ASSERT_GT(all.xMax - hw() - 460, tent().xMax - hw() - 460 + 20);  // reaches past
    h->tap(s->rightArrow->x + hw(), s->rightArrow->y + hh());
    h->frames(130);
    // Six looks, seven frames apart, catch the animation at different frames.
    for (int i = 0; i < 6; ++i) {
        auto b = tent();
        EXPECT_NEAR((b.xMin + b.xMax) / 2, hw(), 0.5);
        EXPECT_NEAR(b.yMax, 1.8 * hh(), 0.5);
        h->frames(7);
    }
}

}  // namespace

namespace {

// The wheel behind the plots turns at its configured half a degree a frame, in
// steps of a degree fifteen times a second (each step draws it and the sky
// behind it again).
TEST_F(HomeTest, TheWheelTurnsAtItsSpeedInFifteenStepsASecond) {
    start({{"a", 9}, {"b", 7}});
    auto* s = openHome();
    ASSERT_FALSE(s->backBits.empty());
    auto wheel = corelib::objectOf(corelib::objectData(*s->backBits[0]).fields.get("wheel"));
    ASSERT_TRUE(wheel);
    const double start = wheel->rotation;
    int steps = 0;
    double last = start;
    for (int i = 0; i < 60; ++i) {
        h->frames(1);
        // The comma keeps both actions under the if, so last is updated only when the wheel has
        // moved.
        if (wheel->rotation != last) ++steps, last = wheel->rotation;
    }
    EXPECT_NEAR(wheel->rotation - start, 30, 0.5);
    EXPECT_EQ(steps, 30);
}

// The switch to day schedules the clouds' return a second later. The last tap has to cancel it, or
// the clouds would rise into the night sky.
TEST_F(HomeTest, AQuickSecondSwitchOfTheSkyTakesOverTheOneUnderWay) {
    start({{"a", 9}});
    auto* s = openHome();
    ASSERT_FALSE(s->clouds.empty());
    auto b = s->sun->contentBounds();
    double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    h->tap(x, y);  // night
    h->advance(300);
    h->tap(x, y);  // day again, its clouds due back after a second
    h->advance(100);
    h->tap(x, y);  // and night before they have started
    EXPECT_TRUE(s->isNight);
    // Long past that second, so a return that was not cancelled would show here.
    h->advance(4000);
    for (auto& c : s->clouds) EXPECT_NEAR(c.obj->y, display::contentHeight() + 200, 1e-6);
    EXPECT_NEAR(s->moon->alpha, 1, 1e-9);
    EXPECT_NEAR(s->nightGroup->y, hh(), 1e-6);
}

// The finger goes down on the home but is lifted on another scene, so the home gets no release.
// Leaving has to clear the drag, or the focus it holds would swallow the next tap.
TEST_F(HomeTest, ADragCutShortByASceneChangeDoesNotSwallowTheFirstTapBack) {
    start({{"a", 9}, {"b", 7}});
    realScenes = true;
    auto* s = openHome();
    h->touchBegan(300, plotY());
    h->frames(1);
    h->touchMoved(250, plotY());
    h->frames(1);
    ASSERT_TRUE(s->holdsFocus);
    // The series screen opens while the finger is still down (a set-up's
    // return, a timer); the child comes back later.
    ASSERT_TRUE(engine::composer().gotoScene("scenes.licences.activities", "", 0, Value()));
    h->advance(500);
    h->touchEnded(250, plotY());  // lifted on the other screen
    h->frames(1);
    ASSERT_TRUE(engine::composer().gotoScene(Licenses2::kName, "", 0, Value()));
    h->advance(500);
    ASSERT_EQ(h->currentScene(), Licenses2::kName);
    EXPECT_FALSE(s->holdsFocus);
    int before = opensOf("scenes.licences.activities");
    // The aborted drag moved the ground, so the tap goes to where plot a is now and not to the
    // centre.
    h->tap(screenX(*s, plotOf(*s, "a")), plotY());
    EXPECT_EQ(opensOf("scenes.licences.activities"), before + 1);
}

}  // namespace

namespace {

TEST_F(HomeTest, TheProcessWideFunctionsOfTheHome) {
    start({{"a", 9}, {"b", 7}});
    auto* s = openHome();
    EXPECT_EQ(home::activity(), "none");
    int before = configs;
    home::refreshHome();
    // refreshHome() asks for the configuration again, which the fixture's hook counts.
    EXPECT_EQ(configs, before + 1);

    // Redrawn for another activity: the same plots, from the start position,
    // and one drag still moves the ground once.
    h->drag({{600, 300}, {500, 300}});
    h->advance(2000);
    Value target(engine::Table::make()), event(engine::Table::make());
    target.set("activity", "games");
    event.set("target", target);
    home::switchActivity(event);
    EXPECT_EQ(home::activity(), "games");
    EXPECT_EQ(order(*s), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s->groundLayer->x, hw());
    h->touchBegan(600, 300);
    h->touchMoved(590, 300);
    // Ten pixels of finger must give ten of ground. A touch listener left over from before the
    // redraw would make it twenty.
    EXPECT_NEAR(s->groundLayer->x, hw() - 10, 1e-9);
    h->touchEnded(590, 300);
    // An event without a target falls back to "none".
    home::switchActivity(Value(engine::Table::make()));
    EXPECT_EQ(home::activity(), "none");

    Value data(engine::Table::make());
    data.set("now", 2e9);
    home::updateConfig(data);
    const auto& c = home::serverClock();
    EXPECT_EQ(c.servernow, 2e9);
    // The difference is server time minus local time, so adding it to the local clock gives the
    // server's.
    EXPECT_NEAR(c.serverdiff, 2e9 - c.localtime, 1e-6);
    EXPECT_GT(c.localtime, 0);
    EXPECT_EQ(c.nexttirage, 1e20);
    EXPECT_EQ(c.timeremaining, -1);
    home::moveRight();
}

}  // namespace

// ---- The sample product's home, driven by a mouse through the window's input path.

namespace {

// Runs the sample product and clicks as a user would, so hit testing takes part too. SetUp waits
// for the home and then keeps a plain pointer to it, which the tests use throughout. Points to
// press are searched for on screen and not written down, since what covers what depends on the
// product's pictures.
class HomeByMouse : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::AppOptions o;
        o.branches = std::vector<std::string>{"autoskip"};
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        app = std::make_unique<testsupport::AppHarness>(o);
        ASSERT_TRUE(app->waitFor(Licenses2::kName, 120000));
        app->advance(1500);
        home = dynamic_cast<Licenses2*>(engine::composer().find(Licenses2::kName));
        ASSERT_TRUE(home);
        mouse = std::make_unique<testsupport::WindowMouse>();
    }
    void TearDown() override {
        // Released in the reverse order of creation, the mouse before the app it sends its input
        // to.
        mouse.reset();
        app.reset();
    }

    static bool holds(const engine::DisplayObjectRef& hit, const engine::DisplayObject& group) {
        // The object hit is usually a child of the group in question, so the search climbs through
        // the parents until it meets the group or runs out.
        for (auto* o = hit.get(); o; o = o->parent())
            if (o == &group) return true;
        return false;
    }
    engine::DisplayObjectRef hitAt(engine::Point p) const {
        return engine::runtime().input().hitTest(p.x, p.y);
    }
    // The first point of a grid over the band whose top object belongs to `group`
    // and to no extra or series plot unless `group` is one.
    std::optional<engine::Point> pointOn(const engine::DisplayObject& group, double y0,
                                         double y1) const {
        // A grid of 20 px steps, from x = 700 so that a drag of 480 px to the left stays on the
        // screen.
        for (double y = y0; y <= y1; y += 20)
            for (double x = 700; x <= 1100; x += 20) {
                auto hit = hitAt({x, y});
                if (!hit || !holds(hit, group)) continue;
                // A series plot is part of the ground layer, so a hit on it also counts as a hit
                // on the ground. This second check keeps a drag meant for the bare ground from
                // starting on a plot.
                bool onPlot = false;
                for (const auto& p : home->licencePlots)
                    onPlot |= &group != p.group.get() && holds(hit, *p.group);
                for (const auto& e : home->extraPlots)
                    onPlot |= &group != e.group.get() && holds(hit, *e.group);
                if (!onPlot) return engine::Point{x, y};
            }
        return std::nullopt;
    }
    // A point on the lower part of the plot nearest the centre, where nothing covers it.
    engine::Point onCentrePlot(std::string* id = nullptr) const {
        // getCurrentLicence() counts from 1, the vector from 0.
        const auto& p = home->licencePlots[size_t(home->getCurrentLicence().first - 1)];
        if (id) *id = p.data["id"].asString();
        auto b = p.group->contentBounds();
        engine::Point at{(b.xMin + b.xMax) / 2, b.yMax - 60};
        EXPECT_TRUE(holds(hitAt(at), *p.group)) << "the plot is covered at its sign";
        return at;
    }
    // At rest means no glide, no arrow step pending and a plot exactly at the centre; any one of
    // these alone can hold while the ground is moving.
    bool centred() const {
        return home->speed == 0 && home->offsetNeeded == 0 &&
               std::abs(home->getCurrentLicence().second) < 1e-6;
    }

    std::unique_ptr<testsupport::AppHarness> app;
    Licenses2* home = nullptr;
    std::unique_ptr<testsupport::WindowMouse> mouse;
};

// Whatever lies under the mouse, a drag has to move the ground by the same distance and open
// nothing, although some of the starting points would open a scene if clicked.
TEST_F(HomeByMouse, TheGroundFollowsTheMouseFromAnywhereAndADragOpensNothing) {
    for (const char* where : {"sky", "ground strip", "stand", "extra plot"}) {
        // 480 px in 60 steps of 16 ms is 0.5 px per millisecond, in 10 steps 3.
        for (int steps : {60, 10}) {  // slow and fast, 16 ms apart
            std::optional<engine::Point> from;
            const std::string w = where;
            if (w == "sky") from = pointOn(*home->skyGroup, 100, 300);
            if (w == "ground strip") from = pointOn(*home->groundLayer, 740, 790);
            if (w == "stand") from = onCentrePlot();
            if (w == "extra plot")
                for (const auto& e : home->extraPlots) {
                    auto b = e.obj->contentBounds();
                    engine::Point c{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
                    if (!from && c.x > 500 && c.x < 1150 && c.y > 50 && holds(hitAt(c), *e.group))
                        from = c;
                }
            ASSERT_TRUE(from) << "no " << where << " to start a drag from";
            // Read anew for each drag, as the glide before it has left the ground elsewhere.
            const double x0 = home->groundLayer->x;
            mouse->press(from->x, from->y);
            app->advance(16);
            for (int i = 1; i <= steps; ++i) {
                mouse->moveTo(from->x - 480.0 * i / steps, from->y);
                app->advance(16);
            }
            app->frames(1);
            EXPECT_NEAR(home->groundLayer->x - x0, -480, 2) << where << ", " << steps << " steps";
            mouse->release(from->x - 480, from->y);
            // Long enough for the glide to die out and for a scene opened by mistake to appear.
            app->advance(5000);
            EXPECT_TRUE(app->settled(Licenses2::kName))
                << where << " opened " << app->currentScene();
            EXPECT_TRUE(centred()) << where << ": the glide settles on a plot";
        }
    }
}

TEST_F(HomeByMouse, ArrowsScrollAtOnceAndAClickDuringAScrollIsTaken) {
    auto arrow = home->rightArrow->contentBounds();
    const engine::Point right{(arrow.xMin + arrow.xMax) / 2, (arrow.yMin + arrow.yMax) / 2};
    double x0 = home->groundLayer->x;
    mouse->click(right.x, right.y);
    app->advance(1000);
    EXPECT_NEAR(home->groundLayer->x - x0, -460, 1e-6);
    EXPECT_TRUE(centred());

    // Two clicks in a row: two plots.
    x0 = home->groundLayer->x;
    // The second click comes without waiting for the first step to finish; both have to count, 2 x
    // 460 = 920.
    mouse->click(right.x, right.y);
    mouse->click(right.x, right.y);
    app->advance(1000);
    EXPECT_NEAR(home->groundLayer->x - x0, -920, 1e-6);
    EXPECT_TRUE(centred());

    // A click on a stand while the ground moves opens that stand.
    mouse->click(right.x, right.y);
    std::string id;
    // The plot is chosen after the arrow's click and its id is noted, so the test can compare it
    // with the series that opens.
    const engine::Point at = onCentrePlot(&id);
    mouse->click(at.x, at.y);
    ASSERT_TRUE(app->waitFor("scenes.licences.activities", 5000));
    auto* series = dynamic_cast<scenes::home::Activities*>(
        engine::composer().find("scenes.licences.activities"));
    ASSERT_TRUE(series);
    EXPECT_EQ(series->licence, id);
}

// Covers two moments when a first click could be swallowed: after an arrow has scrolled the
// ground, and after a return from a series.
TEST_F(HomeByMouse, NoClickIsLostAfterTheArrowsOrOnComingBack) {
    auto arrow = home->leftArrow->contentBounds();
    mouse->click((arrow.xMin + arrow.xMax) / 2, (arrow.yMin + arrow.yMax) / 2);
    app->advance(1000);
    std::string id;
    engine::Point at = onCentrePlot(&id);
    mouse->click(at.x, at.y);
    ASSERT_TRUE(app->waitFor("scenes.licences.activities", 5000)) << "the first click opens it";

    ASSERT_TRUE(app->open(Licenses2::kName));
    app->advance(1500);
    // Looked up again, because the plot under the centre and its place on screen are not assumed
    // to be the same after the return.
    at = onCentrePlot(&id);
    mouse->click(at.x, at.y);
    EXPECT_TRUE(app->waitFor("scenes.licences.activities", 5000)) << "the first click back home";
}

}  // namespace
