// The display core: layers and their ranges, the animation rules (loop,
// reverse, stay, show, removal, replace), sprites against still pictures, the
// help sprites, and media that is missing or refused.
#include "scenes/bookreader/main_display.h"

#include <algorithm>
#include <set>

#include "engine/log.h"
#include "reader_fixture.h"
#include "scenes/bookreader/story_constant.h"

namespace {

using namespace scenes::bookreader;
using engine::DisplayObjectRef;

// Each test gets its own page group on the stage, while the display core behind mainDisplay() is
// shared. What a test shows is therefore built by display() and cleaned again in TearDown().
class DisplayCoreTest : public readertest::ReaderFixture {
  protected:
    static constexpr const char* kFolder = "content/books/T/d";

    void SetUp() override {
        ReaderFixture::SetUp();
        mainDisplay().initialize(story_constant(), kFolder, "1", engine::BaseDir::Caches);
        picture(std::string(kFolder) + "/Animation/dot.png", 30, 30);
        sheet(std::string(kFolder) + "/Animation/four.png", 4);
    }
    void TearDown() override {
        // A test may end with an animation still looping, so the group is cleaned while it is
        // alive and before the base fixture is torn down.
        mainDisplay().cleanGroup(group.get());
        group.reset();
        ReaderFixture::TearDown();
    }

    // A story page group of the page record whose animationList is given.
    void display(const std::string& animations, double ratio = 1) {
        // The text is spliced into the array as it stands: it may hold several records separated
        // by commas, and an empty string gives a page without animations.
        auto d = parseDescription(
            engine::parseJson(R"({"pagesInfo": [{"animationList": [)" + animations + "]}]}"),
            "[TEST] ");
        // A fatal assertion leaves only this helper, not the calling test, which would go on with
        // the page and group of an earlier call.
        ASSERT_TRUE(d);
        page = d->pagesInfo.at(0);
        // A second call drops the previous group without cleaning it, so a test that displays in a
        // loop has to call cleanGroup() itself between rounds.
        group = std::make_shared<PageGroup>();
        engine::display::stage().insert(group->group);
        // Layers are centred on this zone: one that is 1031 wide is shifted by (1024 - 1031) / 2 =
        // -3.5.
        group->zoneWidth = 1024;
        group->zoneHeight = 501;
        mainDisplay().displayGroup(page, group, DisplayMode::Story, StoryPageInfo{1, ratio});
    }
    // Animations are counted from 1 here, as in launchAnimation(). A number outside the list makes
    // at() throw instead of reading past the end.
    AnimationRun& anim(int n) { return *group->animationArray.at(size_t(n - 1)); }
    DisplayObjectRef obj(int n) { return anim(n).displayObject; }

    PageRecord page;
    std::shared_ptr<PageGroup> group;
};

// A move from (100, 100) to (300, 100) of layer 1 (which the zone shows as it is).
const std::string kMove = R"("asset": "dot.png", "layer": 1, "startpos": {"x": 100, "y": 100},
    "endpos": {"x": 300, "y": 100}, "time": 1000, "startevent": false)";

TEST_F(DisplayCoreTest, LoopWithReverseGoesThereAndBackForEver) {
    // kMove has no braces of its own, so that each test can append its rules before closing the
    // record. Its "startevent": false lets the run begin with the display.
    display("{" + kMove + R"(, "loop": true, "reverse": true})");
    // The first numbers are steps, not moments: the checks fall at 500, 1000, 1500, 2000, 3000 and
    // 4000 ms. There and back takes 2000 ms, so 3000 is at the far end and 4000 at the start.
    const std::pair<double, double> track[] = {{500, 200}, {500, 300},  {500, 200},
                                               {500, 100}, {1000, 300}, {1000, 100}};
    double t = 0;
    for (auto [step, x] : track) {
        h->advance(step);
        t += step;
        // The move covers 0.2 px per ms, so 8 px allow for 40 ms, a little more than one frame.
        EXPECT_NEAR(obj(1)->x, x, 8) << "at " << t << " ms";
    }
    EXPECT_TRUE(anim(1).isPlaying);
}

TEST_F(DisplayCoreTest, LoopAloneStartsOverFromTheStartEveryRun) {
    display("{" + kMove + R"(, "loop": true})");
    // 960 ms into the run x is about 100 + 0.2 * 960 = 292. At 1020 ms the second run is 20 ms old
    // and x is near 104.
    h->advance(960);
    EXPECT_GT(obj(1)->x, 280);
    h->advance(60);  // the run ended: back at the start, and on again
    EXPECT_LT(obj(1)->x, 110);
    h->advance(950);
    EXPECT_GT(obj(1)->x, 280);
}

TEST_F(DisplayCoreTest, ReverseRunsThereAndBackOnceThenFollowsItsRule) {
    struct Case {
        const char* rule;
        bool kept, playing;
    };
    // Without a rule the object goes away after the way back. With `show` it remains and counts as
    // stopped, while `stay` leaves isPlaying set although nothing moves any more.
    for (const Case& c : {Case{"", false, false}, Case{R"(, "show": true)", true, false},
                          Case{R"(, "stay": true)", true, true}}) {
        SCOPED_TRACE(c.rule);
        display("{" + kMove + R"(, "reverse": true, "endalpha": 0.2)" + c.rule + "}");
        h->advance(1000);
        ASSERT_TRUE(obj(1));
        EXPECT_NEAR(obj(1)->x, 300, 8);
        EXPECT_NEAR(obj(1)->alpha, 0.2, 0.02);
        // 1520 ms in all, so 520 ms of the way back are done: 300 - 104 = 196.
        h->advance(520);
        ASSERT_TRUE(obj(1));
        EXPECT_NEAR(obj(1)->x, 200, 10);  // on its way back
        h->advance(520);
        EXPECT_EQ(bool(obj(1)), c.kept);
        EXPECT_EQ(anim(1).isPlaying, c.playing);
        // Compared without tolerance, because the end of the run has to put back the exact start
        // values and not those of the last frame.
        if (c.kept) {
            EXPECT_DOUBLE_EQ(obj(1)->x, 100);
            EXPECT_DOUBLE_EQ(obj(1)->alpha, 1);
        }
        // The next round's display() replaces the group, so this one is cleaned first.
        mainDisplay().cleanGroup(group.get());
    }
}

TEST_F(DisplayCoreTest, AStayAnimationKeepsItsEndAndCannotBeLaunchedAgain) {
    // The record now holds "startevent" twice, and the test relies on the later true winning over
    // the false in kMove.
    display("{" + kMove + R"(, "stay": true, "startevent": true})");
    EXPECT_FALSE(obj(1));  // waits for an event, and has no `show`
    mainDisplay().launchAnimation(*group, 1);
    h->advance(1100);
    EXPECT_DOUBLE_EQ(obj(1)->x, 300);
    // Emptying the log first ties the message to the second launch.
    h->clearLog();
    mainDisplay().launchAnimation(*group, 1);
    EXPECT_TRUE(h->logged("[MAIN DISPLAY] anim is already launched"));
    h->advance(1100);
    EXPECT_DOUBLE_EQ(obj(1)->x, 300);
    // Positions that hold no animation.
    mainDisplay().launchAnimation(*group, 2);
    EXPECT_TRUE(h->logged("[MAIN DISPLAY] error with anim index : 2"));
}

TEST_F(DisplayCoreTest, AShowAnimationStandsAtItsStartAndComesBackAfterEachRun) {
    display("{" + kMove + R"(, "show": true, "startevent": true, "startalpha": 0.5})");
    ASSERT_TRUE(obj(1));
    EXPECT_DOUBLE_EQ(obj(1)->x, 100);
    EXPECT_DOUBLE_EQ(obj(1)->alpha, 0.5);
    EXPECT_FALSE(anim(1).isPlaying);
    mainDisplay().launchAnimation(*group, 1);
    h->advance(500);
    EXPECT_NEAR(obj(1)->x, 200, 8);
    h->advance(550);
    EXPECT_DOUBLE_EQ(obj(1)->x, 100);
    EXPECT_FALSE(anim(1).isPlaying);
    // Displaying the page again starts its animations afresh from their records.
    mainDisplay().launchAnimation(*group, 1);
    // About 300 ms into the run x is near 160, so finding 100 below shows that the new display
    // gave up the run and did not continue it.
    h->advance(300);
    // Called directly, since the helper would build a new group and the point is to display into
    // the one already in use.
    mainDisplay().displayGroup(page, group, DisplayMode::Story, StoryPageInfo{1, 1});
    EXPECT_DOUBLE_EQ(obj(1)->x, 100);
    EXPECT_FALSE(anim(1).isPlaying);
}

TEST_F(DisplayCoreTest, ASpriteWhoseFramesAreShorterThanItsTimeCyclesUntilTheTimer) {
    // One pass of the four frames takes 500 ms, but the run lasts 2000 ms, so the frames have to
    // repeat.
    display(R"({"asset": "four.png", "layer": 2, "startpos": {"x": 512, "y": 250},
        "time": 2000, "timeanim": 500, "startevent": false})");
    ASSERT_TRUE(anim(1).isSpriteSheet);
    // This reference of its own keeps the sprite usable whatever the animation does with its
    // displayObject.
    auto sprite = anim(1).sprite;
    // Placed on layer 2 (1031 by 506) of the 1024 by 501 zone.
    EXPECT_DOUBLE_EQ(sprite->x, 512 + (1024 - 1031) / 2.0);
    EXPECT_DOUBLE_EQ(sprite->y, 250 + (501 - 506) / 2.0);
    std::set<int> seen;
    // 50 frames are about 1667 ms, which is more than three passes yet short of the timer. The 400
    // ms added later cross the 2000 ms mark.
    for (int i = 0; i < 50; ++i) {
        h->frames(1);
        seen.insert(sprite->frameInSequence());
    }
    EXPECT_EQ(seen.size(), 4u);  // more than one pass, and still there
    EXPECT_TRUE(obj(1));
    h->advance(400);
    EXPECT_FALSE(obj(1));  // the timer ended the run; no rule keeps it
}

TEST_F(DisplayCoreTest, ASpritePlayedOnceEndsWithItsFramesAndABounceComesBack) {
    display(R"({"asset": "four.png", "layer": 1, "startpos": {"x": 50, "y": 50}, "time": 400,
                "stay": true, "startevent": false},
               {"asset": "four.png", "layer": 1, "startpos": {"x": 50, "y": 50}, "time": 400,
                "reverse": true, "stay": true, "startevent": false})");
    // Without "timeanim" the frames share the whole 400 ms. At 600 ms the first sprite has
    // finished, and the second is halfway through its return, which ends at 800 ms.
    h->advance(600);
    EXPECT_EQ(anim(1).sprite->frameInSequence(), 4);  // stopped on its last frame
    EXPECT_FALSE(anim(1).sprite->isPlaying());
    EXPECT_TRUE(anim(2).sprite->isPlaying());  // on its way back
    h->advance(400);
    EXPECT_EQ(anim(2).sprite->frameInSequence(), 1);
    EXPECT_FALSE(anim(2).sprite->isPlaying());
}

TEST_F(DisplayCoreTest, MissingOrRefusedMediaShowsNothingOrAStillPicture) {
    write(std::string(kFolder) + "/Animation/broken.json", "{\"frames\": ");
    picture(std::string(kFolder) + "/Animation/broken.png", 40, 20);
    write(std::string(kFolder) + "/Animation/lost.json", "");  // its picture is missing
    display(R"({"asset": "dot.png", "layer": 1, "startpos": {"x": 1, "y": 1}, "time": 100,
                "show": true},
               {"asset": "broken.png", "layer": 1, "startpos": {"x": 1, "y": 1}, "time": 100,
                "show": true},
               {"asset": "none.png", "layer": 1, "startpos": {"x": 1, "y": 1}, "time": 100,
                "show": true},
               {"asset": "../d/Animation/dot.png", "layer": 1, "startpos": {"x": 1, "y": 1},
                "time": 100, "show": true},
               {"asset": "dot.png", "layer": 9, "startpos": {"x": 1, "y": 1}, "time": 100,
                "show": true})");
    EXPECT_TRUE(obj(1));
    EXPECT_FALSE(anim(1).isSpriteSheet);
    ASSERT_TRUE(obj(2));  // an unusable frame list: the still picture
    EXPECT_FALSE(anim(2).isSpriteSheet);
    // The full width of the picture file, so no frame was cut out of it.
    EXPECT_EQ(obj(2)->width(), 40);
    EXPECT_FALSE(obj(3));
    EXPECT_FALSE(obj(4));  // refused: as if missing
    // A missing file would leave the object empty as well; only this log line tells a refused name
    // from it.
    EXPECT_TRUE(h->logged("refused media name \"../d/Animation/dot.png\""));
    EXPECT_FALSE(obj(5));
    EXPECT_TRUE(h->logged("FATAL ERROR : no layer 9"));
    // Launching one without an object neither places nor runs it.
    mainDisplay().launchAnimation(*group, 3);
    EXPECT_FALSE(anim(3).isPlaying);
}

TEST_F(DisplayCoreTest, AReplacePictureTakesTheLayersPicture) {
    picture(std::string(kFolder) + "/1_story_1_4.png", 1075, 526);
    picture(std::string(kFolder) + "/Animation/lit.png", 1075, 526, 0xffffcc00);
    display(R"({"asset": "lit.png", "layer": 4, "startpos": {"x": 10, "y": 10}, "time": 500,
                "replace": true, "stay": true},
               {"asset": "dot.png", "layer": 4, "startpos": {"x": 10, "y": 10}, "time": 500,
                "show": true})",
            1.2);
    auto& l4 = group->layerArray.at(3);
    auto old = l4.elementArray.at(0);
    // Holding the old picture here keeps it alive after the replacement, so that its lost parent
    // can be checked.
    ASSERT_TRUE(old);
    EXPECT_DOUBLE_EQ(old->xScale, 1.2);  // scaled by the ratio, as is the page group
    EXPECT_DOUBLE_EQ(group->group->xScale, 1.2);
    mainDisplay().launchAnimation(*group, 1);
    EXPECT_FALSE(old->parent());
    EXPECT_EQ(l4.elementArray.at(0), obj(1));
    // The replacement stands at the centre of the zone, (1024 / 2, 501 / 2), and its own startpos
    // of (10, 10) is not used.
    EXPECT_DOUBLE_EQ(obj(1)->x, 512);
    EXPECT_DOUBLE_EQ(obj(1)->y, 250.5);
    EXPECT_EQ(l4.group->child(0), obj(1));  // in the picture's place, below the others
}

TEST_F(DisplayCoreTest, LayerRangesComeFromTheirPicturesAndBoundTheMoves) {
    picture(std::string(kFolder) + "/1_story_1_1.jpg", 1024, 501);
    picture(std::string(kFolder) + "/1_story_1_6.png", 1100, 600);
    display("");
    auto& L = group->layerArray;
    ASSERT_EQ(L.size(), 6u);
    EXPECT_EQ(L[0].maxXMove, 0);  // the back layer never moves
    // A range is half of what the picture has beyond the zone: (1100 - 1024) / 2 = 38 across and
    // (600 - 501) / 2 = 49.5 down.
    EXPECT_EQ(L[5].maxXMove, 38);
    EXPECT_EQ(L[5].maxYMove, 49.5);
    EXPECT_EQ(L[4].maxXMove, (1127 - 1024) / 2.0);  // no picture: the nominal extent
    EXPECT_TRUE(h->logged("no picture for layer 5 of page 1"));
    EXPECT_EQ(group->group->numChildren(), 7u);  // six layers and the UI layer on top
    EXPECT_EQ(group->group->child(6), group->uiLayer);

    // Shares beyond 1 or -1 are clamped, so 2 and -2 stop at the ends of the range.
    mainDisplay().parallaxMoveCorePct(2, -2, *group);
    EXPECT_EQ(L[5].group->x, 38);
    EXPECT_EQ(L[5].group->y, -49.5);
    EXPECT_EQ(L[0].group->x, 0);
    // The reset makes the present offsets the start of the next move. The drag below therefore
    // counts from 38 and -49.5, not from 0.
    mainDisplay().parallaxReset(*group);
    mainDisplay().parallaxMoveCore(-125, 100, *group);  // half of 250 and of 200
    EXPECT_EQ(L[5].group->x, 38 - 19);
    EXPECT_EQ(L[4].group->x, 51.5 - 25.75);
    EXPECT_EQ(L[5].group->y, -49.5 + 24.75);
}

TEST_F(DisplayCoreTest, HelpSpritesAndTheBlowPicture) {
    display("");
    InteractionRecord touch;
    touch.interactiontype = InteractionType::TouchPos;
    touch.layer = 3;
    touch.position = engine::Point{100, 200};
    // The cast gives null for a plain picture, so the assertion also proves that this help is an
    // animated sprite.
    auto help = std::dynamic_pointer_cast<engine::Sprite>(mainDisplay().showHelp(touch, *group));
    ASSERT_TRUE(help);
    // Over every layer (in front of a nearer layer's trees), moving with its own.
    const auto& layer = group->layerArray.at(2);
    ASSERT_TRUE(layer.helps);
    EXPECT_EQ(help->parent(), layer.helps.get());
    const auto& kids = group->group->children();
    // The helps group sits directly below the UI layer, and so above the six picture layers.
    EXPECT_EQ(std::find(kids.begin(), kids.end(), layer.helps) - kids.begin(),
              std::find(kids.begin(), kids.end(), group->uiLayer) - kids.begin() - 1);
    EXPECT_DOUBLE_EQ(help->x, 100 + (1024 - 1044) / 2.0);
    mainDisplay().parallaxMoveCorePct(1, 1, *group);
    EXPECT_NE(layer.group->x, 0);
    // Being outside its layer's group, the helps group has to be moved along with it, or the hint
    // would drift off its spot during a drag.
    EXPECT_EQ(layer.helps->x, layer.group->x);
    EXPECT_EQ(layer.helps->y, layer.group->y);
    mainDisplay().parallaxMoveCorePct(0, 0, *group);
    EXPECT_EQ(help->numFrames(), 31);
    EXPECT_TRUE(help->isPlaying());
    h->advance(3000 * 2.5);
    EXPECT_TRUE(help->isPlaying());  // for ever

    InteractionRecord blow;
    blow.interactiontype = InteractionType::Blow;
    auto pic = mainDisplay().showHelp(blow, *group);
    ASSERT_TRUE(pic);
    // A blow has no position or layer, so its picture goes on the UI layer, centred across the
    // content width.
    EXPECT_EQ(pic->parent(), group->uiLayer.get());
    EXPECT_DOUBLE_EQ(pic->x, engine::display::contentWidth() / 2.0);
    EXPECT_DOUBLE_EQ(pic->y, 501 - 80);

    // The page has six layers; a number beyond them yields no help object and a log entry.
    touch.layer = 8;
    EXPECT_FALSE(mainDisplay().showHelp(touch, *group));
    EXPECT_TRUE(h->logged("FATAL ERROR : no layer 8 for the help of a touchPos interaction"));
}

}  // namespace
