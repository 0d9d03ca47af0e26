// The factory's fixed table of engines and the base every object shares: the
// defaults, the picture and its sizes, the view, and fresh objects each time.
#include "app/gameFactory/gameFactory.h"

#include <gtest/gtest.h>

#include "app/constants.h"
#include "app/gameFactory/connectdots.h"
#include "app/gameFactory/differences.h"
#include "app/gameFactory/factory_fixture.h"
#include "corelib/kit_fixture.h"

namespace {

using app::gameFactory::BaseGame;
using engine::Table;
using engine::Value;

// Checks how a game object fills in its entry record, sizes and places its picture, and how
// newGame turns an engine name into an object. Plain adds nothing but an engine name, so the tests
// that use it exercise the base class alone. A picture is written before each test, withPicture
// points a record at it, and the tests read results both from the object and from the record that
// defaults or coreinit filled. Views go onto the shared stage, so the tests that build objects
// take them down and expect no children left.
struct Plain : BaseGame {
    const char* engineName() const override { return "plain"; }
};

class GameFactoryTest : public kittest::KitFixture {
  protected:
    void SetUp() override {
        KitFixture::SetUp();
        // At 300 by 200 the picture matches neither the 800 by 600 fallback nor the sizes given in
        // the cases, so a wrong source of the size shows up.
        writePicture("pics", 300, 200, 50, [](int, int) { return engine::Color{0.5, 0.5, 0.5}; });
    }
    // The default argument is evaluated at each call, so calls without a record never share a
    // table. A record passed in gets these three keys overwritten.
    static Value withPicture(Value rec = Value(Table::make())) {
        rec.set("dir", "DocumentsDirectory");
        rec.set("path", "pics");
        rec.set("imageName", "img.png");
        return rec;
    }
};

TEST_F(GameFactoryTest, AnEmptyRecordGetsEveryDefault) {
    Plain p;
    Value d = p.defaults();
    EXPECT_EQ(d.get("dir"), Value(engine::baseDirName(app::globals().CONTENT_DIR)));
    EXPECT_EQ(d.get("path"), Value(""));
    EXPECT_EQ(d.get("format"), Value("image"));
    EXPECT_EQ(d.get("imageName"), Value("img.jpg"));
    EXPECT_EQ(d.get("imageX"), Value(0));
    EXPECT_EQ(d.get("imageY"), Value(0));
    EXPECT_EQ(p.imagepath, "/img.jpg");
    // "/img.jpg" is not there: no picture, and the size stays 800 by 600.
    EXPECT_FALSE(p.image);
    EXPECT_TRUE(d.get("image").isNil());
    EXPECT_EQ(d.get("width"), Value(800));
    EXPECT_EQ(d.get("height"), Value(600));
    EXPECT_EQ(p.parameters, d);
    // Without callbacks of their own, winning and losing only log.
    d.get("onWin").call();
    d.get("onLoose").call();
    EXPECT_TRUE(engine::logcapture::contains("NO WIN CALLBACK DEFINED"));
    EXPECT_TRUE(engine::logcapture::contains("NO LOOSE CALLBACK DEFINED"));
}

// A given width or height wins, then the screen in the full format, then the picture's own pixels,
// and 800 by 600 is the last resort. Each axis is settled on its own: the last case gives width
// 500 and no height, and ends at 500 by 600.
TEST_F(GameFactoryTest, TheSizeIsThePicturesTheScreensInFullFormatAndAGivenOneStays) {
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    struct Case {
        bool picture;
        const char* format;
        Value width, height;
        double w, h;
    } cases[] = {
        {true, "image", Value(), Value(), 300, 200},
        {true, "full", Value(), Value(), W, H},
        {false, "full", Value(), Value(), W, H},
        {true, "image", Value(500), Value(400), 500, 400},
        {true, "full", Value(500), Value(400), 500, 400},
        {false, "image", Value(500), Value(), 500, 600},
    };
    for (const auto& c : cases) {
        Value rec = c.picture ? withPicture() : Value(Table::make());
        rec.set("format", c.format);
        // A nil value here counts as a size not given, so the fallbacks apply.
        rec.set("width", c.width);
        rec.set("height", c.height);
        Plain p;
        p.defaults(rec);
        EXPECT_EQ(rec.get("width"), Value(c.w)) << c.picture << c.format;
        EXPECT_EQ(rec.get("height"), Value(c.h)) << c.picture << c.format;
        // The picture's presence does not depend on where the size came from: a given size still
        // loads it, and the full format does not need it.
        EXPECT_EQ(bool(p.image), c.picture);
        p.coredelete();
    }
}

TEST_F(GameFactoryTest, TheViewHoldsThePictureAtItsPlaceOnTheScreensCentre) {
    Value rec = withPicture();
    rec.set("imageX", 30);
    rec.set("imageY", -20);
    Plain p;
    p.coreinit(rec);
    ASSERT_TRUE(p.getView());
    ASSERT_TRUE(p.image);
    EXPECT_EQ(p.image->parent(), p.getView().get());
    EXPECT_EQ(rec.get("image").handleAs<engine::DisplayObject>(), p.image);
    // The middle of the bounds is compared, so the check holds whatever the picture's size: imageX
    // 30 puts it 30 beyond the screen's middle, and imageY -20 takes 20 off the y.
    auto b = p.image->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, engine::display::contentWidth() / 2.0 + 30, 1e-6);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, engine::display::contentHeight() / 2.0 - 20, 1e-6);
    p.deleteGame();
    EXPECT_FALSE(p.getView());
    EXPECT_FALSE(p.image);
    EXPECT_EQ(engine::display::stage().numChildren(), 0u);

    // A name that would leave the entry's folder is never read.
    Value bad = withPicture();
    bad.set("imageName", "../../pics/img.png");
    Plain q;
    q.coreinit(bad);
    EXPECT_FALSE(q.image);
    // A file that is merely absent would leave the image empty too; the log line is what shows
    // that the name itself was refused.
    EXPECT_TRUE(engine::logcapture::contains("picture name refused"));
}

TEST_F(GameFactoryTest, OnlyTheTwoKnownEnginesBuildAnything) {
    for (const Value& name : {Value(), Value(""), Value("puzzle"), Value("../connectdots"),
                              Value("scripts.gameFactory.connectdots"), Value(7)}) {
        Value rec(Table::make());
        // Nil leaves the key out altogether, which is the case logged as no gameEngine given.
        if (!name.isNil()) rec.set("gameEngine", name);
        EXPECT_FALSE(app::gameFactory::newGame(rec)) << name.asString();
    }
    EXPECT_FALSE(app::gameFactory::newGame());
    EXPECT_EQ(engine::display::stage().numChildren(), 0u);
    EXPECT_TRUE(engine::logcapture::contains("no game object for the engine \"puzzle\""));
    EXPECT_TRUE(engine::logcapture::contains("no gameEngine given"));
}

TEST_F(GameFactoryTest, EachCallGivesAFreshObjectThatPlaysItsOwnGame) {
    std::string err;
    Value settings = engine::parseJson(
        R"({"basedots": [{"sequence": [[10, 10], [100, 10]]}, {"sequence": [[5, 5], [9, 9]]}]})",
        &err);
    Value dotsEntry = withPicture(Value(Table::object({{"gameEngine", "connectdots"}})));
    dotsEntry.set("settings", settings);
    auto first = app::gameFactory::newGame(dotsEntry);
    ASSERT_TRUE(dynamic_cast<app::gameFactory::ConnectDots*>(first.get()));
    first->startFn()();
    // A plain pointer into the object that first owns, valid only while first holds it.
    auto* cd1 = dynamic_cast<app::gameFactory::ConnectDots*>(first.get());
    EXPECT_EQ(cd1->currentSequence, 1);

    Value diffEntry = withPicture(Value(Table::object({{"gameEngine", "differences"}})));
    diffEntry.set("dots", engine::parseJson(R"([{"x": 20, "y": 20, "radius": 10}])"));
    auto diff = app::gameFactory::newGame(diffEntry);
    auto* d = dynamic_cast<app::gameFactory::Differences*>(diff.get());
    ASSERT_TRUE(d);
    d->validateSpot(1, d->spots[0].left);
    EXPECT_EQ(d->found.size(), 1u);

    // Built from the same entry while the first object is in mid-game, so progress has to live in
    // each object and not in the entry.
    auto second = app::gameFactory::newGame(dotsEntry);
    auto* cd2 = dynamic_cast<app::gameFactory::ConnectDots*>(second.get());
    ASSERT_TRUE(cd2);
    // Both objects are alive here, so the second cannot have reused the first one's address.
    EXPECT_NE(cd2, cd1);
    EXPECT_NE(second->getView(), first->getView());
    EXPECT_EQ(cd2->currentSequence, 0);  // not started yet
    EXPECT_TRUE(cd2->dots.empty());
    // The first one plays on where it was.
    EXPECT_EQ(cd1->currentSequence, 1);
    EXPECT_EQ(cd1->dots.size(), 2u);
    EXPECT_TRUE(first->getView()->isOnStage());
    second->start();
    EXPECT_EQ(cd2->dots.size(), 2u);
    // The list copies the shared pointers, so the objects outlive the loop; it is destroy() that
    // empties the stage.
    for (auto& g : {first, diff, second}) g->destroy();
    EXPECT_EQ(engine::display::stage().numChildren(), 0u);
}

}  // namespace
