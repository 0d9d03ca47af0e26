// The news viewer on the sample product (news ids 1, 2, 3, 9 and 10), driven
// with fingers on the virtual clock: swipes, the thumbnail strip, the light
// bulb's text panel and pictures still on their way.
#include "scenes/image/image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../licences/browseApp.h"
#include "engine/display.h"

namespace {

using browsetest::BrowseApp;
using engine::Table;
using engine::Value;
using scenes::image::ImageScene;
namespace display = engine::display;

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }
double stripY() { return 0.9 * H(); }

struct NewsApp : BrowseApp {
    ImageScene* viewer() { return scene<ImageScene>(ImageScene::kName); }
    // Opened as the home's news plot opens it.
    ImageScene* openOn(int id) {
        app::contentManager().startContent("news.img." + std::to_string(id));
        EXPECT_TRUE(waitFor(ImageScene::kName));
        h->advance(600);  // the picture's fade-in
        return viewer();
    }
    // Another entry in the open viewer, as a tap or a swipe brings it.
    void show(int id) {
        viewer()->updateScene(
            app::contentManager().getAvailableData("news.img." + std::to_string(id)));
        h->advance(600);
    }
    int shownId() { return std::stoi(viewer()->entry.get("id").asString()); }
    // More news in the catalogue, without pictures of their own.
    void addNews(int from, int to) {
        Value byId = app::contentManager().data.get("tree").get("news").get("img");
        for (int n = from; n <= to; ++n) {
            std::string id = std::to_string(n);
            Value e(Table::make());
            e.set("id", id);
            e.set("type", "news");
            e.set("licence", "img");
            e.set("fullid", "news.img." + id);
            e.set("path", "news/img/" + id);
            Value text(Table::make());
            text.set("en", "Extra " + id);
            e.set("text", text);
            byId.set(id, e);
        }
    }
    engine::DisplayObjectRef thumb(const std::string& fullid) {
        for (auto& [id, t] : viewer()->thumbs)
            if (id == fullid) return t;
        return nullptr;
    }
};

std::string caption(const engine::DisplayObjectRef& placeholder) {
    auto* g = dynamic_cast<engine::Group*>(placeholder.get());
    auto* t = g && g->numChildren() > 1 ? dynamic_cast<engine::Text*>(g->child(1).get()) : nullptr;
    return t ? t->text() : "";
}

TEST(NewsViewer, SwipesHoldAtTheEndsSwitchPast200PxMidMoveAndSkipMissingIds) {
    NewsApp a;
    auto* v = a.openOn(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->maxID, 10);
    struct Case {
        int from;
        double dx;
        int to;
    };
    // Ids 4 to 8 do not exist: 3 and 9 are neighbours both ways.
    for (auto c : {Case{1, -300, 1}, Case{10, 300, 10}, Case{1, 200, 1}, Case{1, 201, 2},
                   Case{2, 201, 3}, Case{3, 201, 9}, Case{9, -201, 3}, Case{9, 201, 10},
                   Case{10, -201, 9}, Case{2, -201, 1}}) {
        a.show(c.from);
        auto pic = a.viewer()->picture;
        const double x0 = pic->x;
        const double sx = c.dx > 0 ? 300 : 900;
        a.down(sx, 300);
        a.move(sx + c.dx / 2, 300);
        a.move(sx + c.dx, 300);
        // A switch comes during the move, before the finger is lifted.
        EXPECT_EQ(a.shownId(), c.to) << c.from << " by " << c.dx;
        if (c.to == c.from) {
            const bool held = (c.dx < 0 && c.from == 1) || (c.dx > 0 && c.from == 10);
            EXPECT_DOUBLE_EQ(pic->x, held ? x0 : x0 + c.dx) << c.from << " by " << c.dx;
        }
        a.up(sx + c.dx, 300);
        a.h->advance(600);
        EXPECT_EQ(a.shownId(), c.to);
        EXPECT_DOUBLE_EQ(a.viewer()->picture->x, W() / 2);
    }
}

TEST(NewsViewer, AReleasedShortDragReturnsIn200Ms) {
    NewsApp a;
    auto* v = a.openOn(2);
    auto pic = v->picture;
    a.down(600, 300);
    a.move(750, 300);
    EXPECT_DOUBLE_EQ(pic->x, W() / 2 + 150);
    a.up(750, 300);
    a.h->advance(100);
    EXPECT_GT(pic->x, W() / 2);
    EXPECT_LT(pic->x, W() / 2 + 150);
    a.h->advance(150);
    EXPECT_DOUBLE_EQ(pic->x, W() / 2);
    EXPECT_EQ(a.shownId(), 2);
}

TEST(NewsViewer, TheShownThumbnailDoesNothingAnotherCrossFadesInPlace) {
    NewsApp a;
    auto* v = a.openOn(3);
    auto tapThumb = [&](const std::string& fullid) {
        auto t = a.thumb(fullid);
        ASSERT_TRUE(t) << fullid;
        a.tapObject(t);
    };
    a.h->clearLog();
    auto before = v->picture;
    tapThumb("news.img.3");
    a.h->advance(600);
    EXPECT_EQ(v->picture, before);
    EXPECT_FALSE(a.h->logged("trying to start"));

    tapThumb("news.img.9");
    EXPECT_EQ(a.shownId(), 9);
    EXPECT_TRUE(a.h->logged("trying to start news.img.9"));
    // In place: the new picture fades in at the centre while the old one fades out there.
    EXPECT_DOUBLE_EQ(v->picture->x, W() / 2);
    EXPECT_LT(v->picture->alpha, 1);
    EXPECT_DOUBLE_EQ(before->x, W() / 2);
    a.h->advance(600);
    EXPECT_DOUBLE_EQ(v->picture->alpha, 1);
    EXPECT_FALSE(before->parent());
    EXPECT_TRUE(v->highlight->isVisible);
    EXPECT_DOUBLE_EQ(v->highlight->x, a.thumb("news.img.9")->x);

    // Also once other entries were shown, the shown thumbnail stays still.
    a.h->clearLog();
    before = v->picture;
    tapThumb("news.img.9");
    a.h->advance(600);
    EXPECT_EQ(v->picture, before);
    EXPECT_FALSE(a.h->logged("trying to start"));
}

TEST(NewsViewer, AFlungStripGlidesSlowingSixPercentAFrameStopsAtItsEndsAndSpringsBack) {
    NewsApp a;
    a.addNews(11, 16);  // eleven thumbnails: wider than the screen
    auto* v = a.openOn(16);
    auto strip = v->strip;
    const double bo = v->buttonOffset, leftEnd = W() - bo - v->stripWidth();
    ASSERT_LT(leftEnd, 0);
    EXPECT_DOUBLE_EQ(strip->x, bo);

    // A gentle fling to the left: 20 px a frame.
    a.down(800, stripY());
    for (int i = 1; i <= 3; ++i) a.move(800 - 20 * i, stripY());
    a.up(740, stripY());
    EXPECT_LT(v->speed, 0);
    std::vector<double> xs{strip->x};
    for (int i = 0; i < 40; ++i) {
        a.h->frames(1);
        xs.push_back(strip->x);
    }
    for (size_t i = 2; i < 20; ++i)
        EXPECT_NEAR((xs[i] - xs[i - 1]) / (xs[i - 1] - xs[i - 2]), 0.94, 1e-9) << i;
    a.h->advance(6000);
    EXPECT_EQ(v->speed, 0);
    const double rest = strip->x;
    a.h->advance(500);
    EXPECT_DOUBLE_EQ(strip->x, rest);
    EXPECT_GT(rest, leftEnd);

    // A hard fling to the left stops at once at the strip's right end.
    a.down(900, stripY());
    for (int i = 1; i <= 3; ++i) a.move(900 - 150 * i, stripY());
    a.up(450, stripY());
    a.h->advance(3000);
    EXPECT_DOUBLE_EQ(strip->x, leftEnd);
    EXPECT_EQ(v->speed, 0);

    // A fling to the right past the rest offset keeps a fifth of the overshoot,
    // then springs back.
    a.down(300, stripY());
    for (int i = 1; i <= 3; ++i) a.move(300 + 200 * i, stripY());
    a.up(900, stripY());
    const double speed = v->speed;
    ASSERT_GT(speed, 0);
    bool over = false;
    for (int i = 0; i < 60 && !over; ++i) {
        const double x = strip->x, s = v->speed;
        a.h->frames(1);
        if (strip->x > bo) {
            over = true;
            EXPECT_NEAR(strip->x - bo, (x + s * 1000.0 / 30 - bo) / 5, 0.5);
            EXPECT_LT(v->speed, 0);
        }
    }
    EXPECT_TRUE(over);
    a.h->advance(4000);
    EXPECT_NEAR(strip->x, bo, 1);
    EXPECT_GE(strip->x, bo);
}

TEST(NewsViewer, AStripThatFitsStaysAtItsRestOffsetWhateverTheFling) {
    NewsApp a;
    auto* v = a.openOn(10);
    ASSERT_LE(v->buttonOffset + v->stripWidth(), W());
    const double bo = v->buttonOffset;
    for (double dir : {-1.0, 1.0}) {
        a.down(600, stripY());
        for (int i = 1; i <= 3; ++i) a.move(600 + dir * 150 * i, stripY());
        a.up(600 + dir * 450, stripY());
        a.h->advance(3000);
        EXPECT_DOUBLE_EQ(v->strip->x, bo) << dir;
    }
}

TEST(NewsViewer, ASecondBulbTapMidSlideStillEndsDownAndShown) {
    NewsApp a;
    auto* v = a.openOn(3);
    const double rest = -H() / 2 + 50;
    EXPECT_DOUBLE_EQ(v->panel->y, rest);
    EXPECT_EQ(v->title->text(), "WHAT IS NEW, PART 3");
    EXPECT_FALSE(v->details->isVisible);
    a.tapObject(v->bulb);
    a.h->advance(250);
    EXPECT_FALSE(v->tipShown);
    a.tapObject(v->bulb);  // mid-slide: the same slide again
    a.h->advance(300);
    EXPECT_FALSE(v->tipShown);
    a.h->advance(300);
    EXPECT_TRUE(v->tipShown);
    EXPECT_DOUBLE_EQ(v->panel->y, H() / 2);
    EXPECT_TRUE(v->details->isVisible);
    EXPECT_EQ(v->details->text(), "TAP THE BULB TO READ MORE, TAP IT AGAIN TO CLOSE.");

    a.tapObject(v->bulb);
    a.h->advance(600);
    EXPECT_FALSE(v->tipShown);
    EXPECT_DOUBLE_EQ(v->panel->y, rest);
    EXPECT_FALSE(v->details->isVisible);

    // An entry without details shows an empty area; a swipe puts the panel to rest.
    a.tapObject(v->bulb);
    a.h->advance(600);
    a.down(300, 300);
    a.move(400, 300);
    a.move(520, 300);
    a.up(520, 300);
    EXPECT_EQ(a.shownId(), 9);
    EXPECT_FALSE(v->tipShown);
    EXPECT_DOUBLE_EQ(v->panel->y, rest);
    a.tapObject(v->bulb);
    a.h->advance(600);
    EXPECT_EQ(v->details->text(), "");
}

TEST(NewsViewer, PicturesStillOnTheirWayShowTheirCaptionOnEveryVisit) {
    NewsApp a;
    a.addNews(11, 11);  // no picture, no thumbnail: both fetched
    app::gameConf().set("s3Bucket", "news-test");
    std::vector<std::string> fetched;
    corelib::commonUI::setFetcher([&](const std::string& url, const std::string&,
                                      std::function<void(const Value&)>,
                                      std::function<void(bool)>) {
        fetched.push_back(url);  // never answered: the files stay on their way
    });

    auto* v = a.openOn(11);
    EXPECT_EQ(caption(v->picture), "EXTRA 11");
    EXPECT_EQ(caption(a.thumb("news.img.11")), "news.img.11");
    EXPECT_EQ(fetched.size(), 2u);

    // Back on the entry before its picture came: its caption again, not nothing.
    a.show(10);
    a.show(11);
    ASSERT_TRUE(v->picture);
    EXPECT_EQ(caption(v->picture), "EXTRA 11");
    EXPECT_TRUE(v->picture->parent());
    EXPECT_EQ(fetched.size(), 2u);

    // Leaving by the home button while the bulb still has bounces to come.
    a.h->clearLog();
    a.tapObject(v->backBtn);
    EXPECT_TRUE(a.waitFor(a.home));
    a.h->advance(7000);
    EXPECT_FALSE(a.h->logged("unhandled"));
    EXPECT_FALSE(engine::composer().find(ImageScene::kName));

    // A new visit: the strip's thumbnail still on its way shows its caption too.
    v = a.openOn(10);
    auto t = a.thumb("news.img.11");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->parent());
    EXPECT_EQ(caption(t), "news.img.11");
    EXPECT_EQ(fetched.size(), 2u);
}

}  // namespace
