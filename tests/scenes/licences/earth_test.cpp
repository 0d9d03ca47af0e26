/*
 * Opens the planet scene on made-up word records and checks it against fixed positions, speeds and
 * times as the clock is advanced by hand. A test lists its words, writes their records and
 * pictures, starts the app and then opens the planet, in that order, since the planet is built
 * from what was written. From there touches go in at screen points worked out from the live
 * objects, and results are read from the scene's fields, the log, the audio manager and the
 * recorded scene openings. The fixture classes build on one another: word lookups and popup
 * presses at the base, then sky taps, then a one-word popup. Some tests call TearDown and SetUp
 * themselves to give each case of a table a fresh app.
 */
#include "scenes/licences/earth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "corelib/ui/sideBar.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "support/testGame.h"
#include "words_fixture.h"

using engine::Table;
using engine::Value;
using scenes::words::Earth;
using scenes::words::PlanetSpin;

namespace {

// The helpers report problems without stopping the calling test: an ASSERT inside a void helper
// returns from that helper alone, and openEarth uses EXPECT so that it can return a value.
class EarthTest : public WordsFixture {
  protected:
    Earth* openEarth(Value params = Value(Table::make())) {
        auto* e = open<Earth>(Earth::kName, params);
        EXPECT_NE(e, nullptr);
        return e;
    }
    // Gives null when the planet made no item for the word, for example one without a position.
    // The pointer goes into the scene's own itemTable, so it holds only while the scene and that
    // table last.
    const Earth::Item* item(Earth& e, const std::string& name) {
        for (auto& i : e.itemTable)
            if (i.word["name"].asString() == name) return &i;
        return nullptr;
    }
    // Builds the parameters of a return from a game, shaped as data.items[1].id, which the planet
    // reads to open a popup without a tap.
    static Value returningParams(const std::string& id) {
        Value item(Table::make());
        item.set("id", id);
        Value data(Table::make());
        data.set("items", Value(Table::array({item})));
        Value p(Table::make());
        p.set("data", data);
        return p;
    }
    // Taps a word's picture and lets the popup drop (the touch sound is absent).
    void tapWord(Earth& e, const std::string& name) {
        auto* i = item(e, name);
        ASSERT_NE(i, nullptr);
        tapObject(i->picture);
        h->advance(1000);
    }
    // Where a popup button is on the screen.
    engine::Point at(Earth& e, const std::string& id, int row = 0) {
        // Row 0 accepts the first button with the id. A row must be given where an id occurs
        // twice: "back" stands in row 1 of the main menu and again in row 2 of the sub-menu.
        // Button places are relative to the popup's group, hence the conversion to screen
        // coordinates.
        if (e.popup)
            for (auto& b : e.popup->buttons)
                if (b.id == id && (row == 0 || b.row == row))
                    return e.popup->group->localToContent(b.x, b.y);
        ADD_FAILURE() << "no button " << id;
        return {};
    }
    // Only taps; the caller advances the clock as far as the button's effect needs. If the button
    // is missing, the failure is recorded and the tap lands at the default point.
    void press(Earth& e, const std::string& id, int row = 0) {
        auto p = at(e, id, row);
        h->tap(p.x, p.y);
    }
};

TEST_F(EarthTest, WordsStandInTheirLayerAtTheirPlace) {
    // Of these seven words two must be left out: "noposition" has no position and "nopicture"
    // loses its file below. The five others each have a row in the table of cases.
    list({"top", "nolayer", "back", "front", "noposition", "nopicture", "tilted"});
    word("top", R"({"size": {"width": 120, "height": 180},
        "position": {"angle": -90, "radius": 1, "scale": 1, "layer": 5}})",
         120, 180);
    word("nolayer", R"({"size": {"width": 200, "height": 100},
        "position": {"angle": 0, "radius": 1.5, "scale": 0.5}})",
         200, 100);
    word("back", wordJson("back", 90, 0));
    word("front", wordJson("front", 180, 2));
    word("noposition", R"({"size": {"width": 200, "height": 200}})");
    word("nopicture", wordJson("nopicture", 45));
    std::filesystem::remove(res_ / wordDir("nopicture") / "front.png");
    word("tilted", R"({"size": {"width": 100, "height": 100}, "position": {"angle": 30,
        "radius": 1, "scale": 2, "rotation": 15, "anchorX": 0.5, "anchorY": 1}})",
         100, 100);
    start();
    auto* e = openEarth();
    ASSERT_NE(e, nullptr);
    const double W = e->W;
    struct Case {
        const char* name;
        engine::Group* layer;
        double x, y, tilt, scale;
    };
    // The distance from the centre is radius * W / 2 plus half the picture's unscaled height:
    // "nolayer" gets 1.5 * W / 2 + 50 from a height of 100, although its scale is 0.5. The tilt is
    // angle + 90 + rotation, so "tilted" gives 30 + 90 + 15 = 135 and "back" gives 90 + 90 = 180.
    const Case cases[] = {
        // Layer 5 and no layer stand between the planet's two pictures; -90 is upright on top.
        {"top", e->activityObjectsGroupMid.get(), 0, -(W / 2 + 90), 0, 1},
        {"nolayer", e->activityObjectsGroupMid.get(), 1.5 * W / 2 + 50, 0, 90, 0.5},
        {"back", e->activityObjectsGroupBack.get(), 0, W / 2 + 100, 180, 1},
        {"front", e->activityObjectsGroupFront.get(), -(W / 2 + 100), 0, 270, 1},
        {"tilted", e->activityObjectsGroupMid.get(), (W / 2 + 50) * std::cos(M_PI / 6),
         (W / 2 + 50) * std::sin(M_PI / 6), 135, 2},
    };
    // Equal sizes show that the two incomplete words made no item, which the loop by name would
    // not notice.
    ASSERT_EQ(e->itemTable.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* i = item(*e, c.name);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->group->parent(), c.layer);
        EXPECT_NEAR(i->group->x, c.x, 1e-6);
        EXPECT_NEAR(i->group->y, c.y, 1e-6);
        EXPECT_NEAR(i->group->rotation, c.tilt, 1e-6);
        EXPECT_DOUBLE_EQ(i->picture->xScale, c.scale);
    }
    EXPECT_DOUBLE_EQ(item(*e, "tilted")->picture->anchorY, 1);
    EXPECT_TRUE(h->logged("[EARTH] missing picture content/words/Fimbo/nopicture/front.png"));
    // The planet's pictures and the layers stand at the middle of the bottom edge.
    EXPECT_DOUBLE_EQ(e->earthGroup->x, engine::display::contentWidth() / 2.0);
    EXPECT_DOUBLE_EQ(e->earthGroup->y, engine::display::contentHeight());
    EXPECT_EQ(pushes, 1);
}

// Step 1 moves the picture and step 2 its group, so the two run side by side on different objects
// and can be measured apart.
TEST_F(EarthTest, TheFirstHalfOfAPingPongTurnsHalfTheWay) {
    list({"a"});
    word("a", wordJson("a", -90, 1, R"(, "animation": [
        {"rotation": 20, "delay": 600, "easing": "outQuad"},
        {"y": -30, "delay": 300, "easing": "noSuchEasing"},
        {"x": 500, "delay": 100}])"));
    start();
    auto* e = openEarth();
    auto* a = item(*e, "a");
    ASSERT_NE(a, nullptr);
    const double restY = -(e->W / 2 + 100), restX = a->group->x;
    // Step 2 (the group) is linear for an unknown easing: half way at half time.
    h->advance(150 - 2 * 1000.0 / 30);
    // The tolerance follows from the speed: 30 px in 300 ms is 3.33 px in a frame of 33.3 ms.
    EXPECT_NEAR(a->group->y, restY - 15, 3.4);  // a frame at most; outQuad would be 7.5 further
    h->advance(450);                            // 600 ms
    // Step 1 (the picture): rest + 10 after its first half, then down to rest - 10.
    EXPECT_NEAR(a->picture->rotation, 10, 0.6);
    // After 600 ms the group has gone 30 px up and come back, two legs of 300 ms.
    EXPECT_NEAR(a->group->y, restY, 1.2);
    // From here each leg lasts 600 ms and swings the full 20 degrees, between +10 and -10; only
    // the first leg was half as wide.
    h->advance(600);
    EXPECT_NEAR(a->picture->rotation, -10, 0.6);
    h->advance(600);
    EXPECT_NEAR(a->picture->rotation, 10, 0.6);
    // A third step is ignored.
    EXPECT_DOUBLE_EQ(a->group->x, restX);
}

// Works on PlanetSpin alone, without a scene: moved returns the turn for a finger position, and
// frame the turn for one frame.
TEST_F(EarthTest, SpinFollowsDragsFlingsAndFreezing) {
    // Per frame: a right fling slows to the auto-rotation speed, a left one to a halt.
    PlanetSpin s;
    s.addAutoRotate();
    // The x given to began is the reference for the moves that follow, which are measured from it
    // and not from one another.
    s.began(600);
    EXPECT_NEAR(s.moved(670), 70 / 5.0 * 0.015, 1e-12);  // 0.21
    s.ended();
    // Inertia adds a constant step per frame, it does not scale the speed: here 0.21 - 0.07 =
    // 0.14.
    EXPECT_NEAR(s.frame(), 0.14, 1e-12);  // below 0.22: one inertia frame
    EXPECT_FALSE(s.inertiaStep);
    EXPECT_DOUBLE_EQ(s.frame(), 0.15);

    s.began(600);
    // A third of 1000 px to the left gives -333.3 / 5 * 0.015 = -1, a round speed to count frames
    // from.
    EXPECT_NEAR(s.moved(600 - 1000 / 3.0), -1, 1e-12);
    s.ended();
    // The limit of 100 keeps a fling that does not stop from hanging the test.
    std::vector<double> turns;
    while (s.inertiaStep && turns.size() < 100) turns.push_back(s.frame());
    // At 0.07 a frame, -1 needs 15 frames to pass zero: the 14th gives -1 + 0.98 = -0.02, still to
    // the left, and the 15th gives 0.05, which ends the inertia.
    ASSERT_EQ(turns.size(), 15u);
    for (size_t i = 0; i < 14; ++i) EXPECT_LT(turns[i], 0) << i;
    EXPECT_NEAR(turns[14], 0.05, 1e-9);
    EXPECT_DOUBLE_EQ(s.frame(), 0.15);

    // A move at the start point stops auto-rotation without a turn; a release
    // there brings it back at once.
    s.began(300);
    EXPECT_DOUBLE_EQ(s.moved(300), 0);
    EXPECT_DOUBLE_EQ(s.frame(), 0);
    // Going out to 350 and back to 300 leaves the last move at zero, and that last move alone sets
    // the release speed. There is no inertia to run through, so auto-rotation is back in the very
    // next frame.
    s.moved(350);
    s.moved(300);
    s.ended();
    EXPECT_FALSE(s.inertiaStep);
    EXPECT_DOUBLE_EQ(s.frame(), 0.15);

    s.freeze();
    EXPECT_DOUBLE_EQ(s.frame(), 0);
    // Unfreezing twice must neither add the speed up nor switch it off: the turn is 0.15, as after
    // a single call.
    s.unfreeze();
    s.unfreeze();
    EXPECT_DOUBLE_EQ(s.frame(), 0.15);
}

TEST_F(EarthTest, DraggingTheSkyTurnsThePlanetAndItGoesOn) {
    series(1);
    start();
    auto* e = openEarth();
    const double r0 = e->earthGroup->rotation;
    h->advance(1000);  // 30 frames of auto-rotation
    // Thirty frames of 0.15 make 4.5 degrees; the tolerance allows for one frame more or less.
    EXPECT_NEAR(e->earthGroup->rotation - r0, 30 * 0.15, 0.16);
    // Each move turns by its distance from the start; a release at 70 leaves 0.21.
    h->touchBegan(600, 150);
    h->frames(1);
    double r = e->earthGroup->rotation;
    h->touchMoved(650, 150);
    h->touchMoved(670, 150);
    // Both moves are measured from 600 and both are applied, so the turn is 0.15 + 0.21 = 0.36,
    // more than a single move to 670 would give.
    EXPECT_NEAR(e->earthGroup->rotation - r, (50 + 70) / 5.0 * 0.015, 1e-9);
    r = e->earthGroup->rotation;
    h->frames(3);  // dragging: nothing turns by itself
    EXPECT_DOUBLE_EQ(e->earthGroup->rotation, r);
    h->touchEnded(670, 150);
    h->frames(1);
    EXPECT_NEAR(e->earthGroup->rotation - r, 0.14, 1e-9);
    h->frames(1);
    // The second frame after the release is already auto-rotation: 0.14 + 0.15 = 0.29.
    EXPECT_NEAR(e->earthGroup->rotation - r, 0.29, 1e-9);
}

TEST_F(EarthTest, AWordTapFreezesThePlanetUntilThePopupCloses) {
    series(2);
    start();
    auto* e = openEarth();
    tapWord(*e, "w1");
    ASSERT_TRUE(e->popup);
    EXPECT_TRUE(e->interactionMask);
    EXPECT_TRUE(h->logged("analytics event  = popup"));
    EXPECT_NEAR(e->popup->group->y, engine::display::contentHeight() / 2.0, 1e-6);
    // Taken with the popup open, as the reference for both checks: no turn while it stays, a turn
    // soon after it closes.
    const double r = e->earthGroup->rotation;
    h->drag({{300, 200}, {500, 200}, {700, 200}});  // the mask takes it
    h->advance(2000);
    EXPECT_DOUBLE_EQ(e->earthGroup->rotation, r);
    // The main back closes the popup: the planet turns again at once.
    press(*e, "back", 1);
    h->advance(100);
    // Only 100 ms have passed, and the popup needs up to 700 ms to go away, so the turning does
    // not wait for the end of its closing movement.
    EXPECT_GT(e->earthGroup->rotation, r);
    EXPECT_FALSE(h->logged("no game engine defined"));
    h->advance(600);
    EXPECT_FALSE(e->popup);
    EXPECT_FALSE(e->interactionMask);
    EXPECT_TRUE(recordedScenes().empty());
}

TEST_F(EarthTest, AReturningWordOpensItsPopupAgain) {
    series(3);
    start();
    struct Case {
        const char* label;
        Value params;
        const char* popupWord;  // "" for none
    };
    Value noItems(Table::make());
    noItems.set("data", Value(Table::make()));
    const Case cases[] = {{"a word on the planet", returningParams("w2"), "w2"},
                          {"a word gone from it", returningParams("gone"), ""},
                          {"data without items", noItems, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Leaving the planet and removing its scene makes the next opening build it again with
        // this case's parameters and without the popup of the case before.
        engine::composer().gotoScene("scenes.barrier.words");
        h->frames(2);
        engine::composer().removeScene(Earth::kName);
        auto* e = openEarth(c.params);
        ASSERT_NE(e, nullptr);
        const double r = e->earthGroup->rotation;
        // An empty name is the table's mark for a case that must open no popup.
        if (*c.popupWord) {
            ASSERT_TRUE(e->popup);
            EXPECT_EQ(e->popup->item.word["name"].asString(), c.popupWord);
            // Fading in over 800 ms, the planet still.
            EXPECT_NEAR(e->popup->group->alpha, 2 * 1000.0 / 30 / 800, 0.05);
            // Two frames into the fade the alpha is about 66.7 / 800 = 0.083; another 800 ms take
            // it past the end.
            h->advance(800);
            EXPECT_DOUBLE_EQ(e->popup->group->alpha, 1);
            EXPECT_DOUBLE_EQ(e->earthGroup->rotation, r);
        } else {
            EXPECT_FALSE(e->popup);
            h->advance(500);
            EXPECT_GT(e->earthGroup->rotation, r);
        }
    }
}

}  // namespace

namespace {

class EarthSkyTest : public EarthTest {
  protected:
    void tapMoon(Earth& e) { tapObject(e.moon); }
};

TEST_F(EarthSkyTest, TheMoonSwitchesDayAndNightAndRestsTwoSeconds) {
    series(1);
    start();
    auto* e = openEarth();
    // The positions in this list carry meaning for the tests: index 4 is a far cloud, and the
    // front clouds are looked for from index 22 on.
    ASSERT_EQ(e->clouds.size(), 30u);
    ASSERT_EQ(e->planets.size(), 5u);
    // Before their layer turns, the night planets' places lie at 0, 72, ... degrees.
    const double side[] = {132, 172, 176, 172, 176};
    // The expected place comes from the scene's own polarToCartesian, so this checks the sizes,
    // angles and radius handed to it rather than the formula.
    for (int i = 0; i < 5; ++i) {
        auto p = e->polarToCartesian(side[i], i * 72, 1.2);
        EXPECT_NEAR(e->planets[size_t(i)].registeredX, p.x, 1e-9) << i;
        EXPECT_NEAR(e->planets[size_t(i)].registeredY, p.y, 1e-9) << i;
        EXPECT_FALSE(e->planets[size_t(i)].tappable);
    }
    // The fifth far cloud keeps to its sector, 150 to 180 degrees.
    const double tilt = e->clouds[4].obj->rotation - 90;
    // An upright object at angle a is rotated by a + 90, as the words are, so taking 90 off the
    // rotation gives back the angle.
    EXPECT_GE(tilt, 150);
    EXPECT_LE(tilt, 180);

    tapMoon(*e);
    EXPECT_EQ(e->skyState, Earth::Sky::NIGHT);
    h->advance(1000);
    tapMoon(*e);  // within 2000 ms: nothing
    EXPECT_EQ(e->skyState, Earth::Sky::NIGHT);
    // This is 2600 ms after the first tap but only 1600 ms after the ignored one. The next tap
    // works, so an ignored tap does not start the two seconds again.
    h->advance(1600);
    for (auto& c : e->clouds) {
        EXPECT_FALSE(c.tappable);
        // By night the clouds are gathered at the centre of their layer, while the planets have
        // moved out to their registered places.
        EXPECT_DOUBLE_EQ(c.obj->x, 0);
    }
    for (auto& p : e->planets) {
        EXPECT_TRUE(p.tappable);
        EXPECT_NEAR(p.obj->x, p.registeredX, 1e-6);
    }
    EXPECT_DOUBLE_EQ(e->sky->y, engine::display::contentHeight() / 2.0);
    tapMoon(*e);
    EXPECT_EQ(e->skyState, Earth::Sky::DAY);
    h->advance(2600);
    for (auto& c : e->clouds) EXPECT_TRUE(c.tappable);
    for (auto& p : e->planets) EXPECT_FALSE(p.tappable);
}

TEST_F(EarthSkyTest, ACloudTapDuringItsBounceDoesNothing) {
    series(1);
    start();
    auto* e = openEarth();
    // A front cloud on the screen.
    Earth::SkyObject* cloud = nullptr;
    // Takes the first front cloud whose centre is well inside the screen, so that the tap can
    // reach it.
    for (size_t i = 22; i < e->clouds.size() && !cloud; ++i) {
        auto c = centre(e->clouds[i].obj);
        if (c.x > 100 && c.x < 1100 && c.y > 150 && c.y < 400) cloud = &e->clouds[i];
    }
    ASSERT_NE(cloud, nullptr);
    auto obj = cloud->obj;
    const double rest = cloud->registeredScale;
    tapObject(obj);
    h->advance(100);
    EXPECT_GT(obj->xScale, rest);
    tapObject(obj);
    h->advance(350);  // the first bounce is over; a second would still run
    // 450 ms after the first tap the scale must be exactly at rest. A bounce begun by the second
    // tap would be only 350 ms old and still under way.
    EXPECT_NEAR(obj->xScale, rest, 1e-9);
    // cancel returns how many tweens it ended, so zero means that none was left on the cloud.
    EXPECT_EQ(engine::runtime().tweens().cancel(obj.get()), 0);
}

TEST_F(EarthSkyTest, TheSaucerWaitsAtNightAndLeavesByDay) {
    series(1);
    start();
    auto* e = openEarth();
    const double startX = -126;
    EXPECT_DOUBLE_EQ(e->ovni->x, startX);
    // 20 s is more than the longest wait of 15 s, so a wait running by day would have moved the
    // saucer from its start.
    h->advance(20000);
    EXPECT_DOUBLE_EQ(e->ovni->x, startX);  // no crossing by day
    tapObject(e->moon);
    // Long enough for the moon to accept a tap again after 2000 ms, yet short of the earliest
    // crossing at 5 s.
    h->advance(2100);
    tapObject(e->moon);  // back to day before the wait of 5 s at least is over
    // Shows that the wait begun at night was dropped and does not fire later by day.
    h->advance(20000);
    EXPECT_DOUBLE_EQ(e->ovni->x, startX);
    EXPECT_DOUBLE_EQ(e->ovni->y, 0.1 * engine::display::contentHeight());
    // Night again: a new wait of 5 to 15 s, then a crossing of 5000 ms.
    tapObject(e->moon);
    bool crossed = false;
    // Steps of 100 ms find the start of the crossing closely, and 200 of them cover 20 s, beyond
    // the longest wait.
    for (int i = 0; i < 200 && !crossed; ++i) {
        h->advance(100);
        crossed = e->ovni->x > startX;
    }
    EXPECT_TRUE(crossed);
    // The crossing was noticed after it began, so a full 5000 ms more surely brings it to its end.
    h->advance(5000);
    EXPECT_GT(e->ovni->x, engine::display::contentWidth());
}

TEST_F(EarthSkyTest, MusicFollowsTheSoundSettingAndTheSky) {
    series(1);
    start();
    // Set before the planet opens, so that the scene starts silent and music stays empty.
    app::preferences().set("soundEnabled", false);
    auto* e = openEarth();
    auto& audio = corelib::audioManager();
    EXPECT_TRUE(e->music.empty());
    tapObject(e->moon);
    EXPECT_EQ(e->skyState, Earth::Sky::NIGHT);
    EXPECT_TRUE(e->music.empty());
    // The moon's sound is requested even with the sound setting off; only the music is held back.
    EXPECT_TRUE(audio.hasBeenRequested("Assets/audio/common/moon.wav"));
    // The side bar, pulled out, switches the sound on: the night music starts.
    ASSERT_TRUE(e->sideBar);
    // The closed bar shows just its tip at the left, so the drag starts 10 px inside its right
    // edge and pulls 210 px to the right.
    auto tip = e->sideBar->contentBounds();
    const double y = (tip.yMin + tip.yMax) / 2;
    h->drag({{tip.xMax - 10, y}, {tip.xMax + 60, y}, {tip.xMax + 200, y}});
    h->advance(600);
    auto sound = corelib::sideBar::button(*e->sideBar, 3);
    ASSERT_TRUE(sound);
    tapObject(sound);
    h->advance(500);
    EXPECT_TRUE(app::preferences().byName("soundEnabled").truthy());
    // The sky was turned to night while the sound was off, and the music that starts is chosen
    // from the sky's present state.
    EXPECT_EQ(e->music, "Assets/audio/common/music_home_night.mp3");
    EXPECT_TRUE(audio.isActive(e->music));
}

}  // namespace

namespace {

class EarthPopupTest : public EarthTest {
  protected:
    // One word "w" with these letters and picture size, its popup opened by a tap.
    Earth* popupOn(const std::string& loc = "cat", int w = 200, int hgt = 200,
                   const std::string& extra = "") {
        // The record and the picture get the same size, so the expected preview scale can be
        // worked out from w and hgt. Anything in extra must begin with a comma, as it is put into
        // the JSON after the position.
        list({"w"});
        word("w",
             R"({"loc": {"en": ")" + loc + R"("}, "size": {"width": )" + std::to_string(w) +
                 R"(, "height": )" + std::to_string(hgt) +
                 R"(}, "position": {"angle": -90, "radius": 1, "scale": 1})" + extra + "}",
             w, hgt);
        start();
        auto* e = openEarth();
        tapWord(*e, "w");
        return e;
    }
    static constexpr const char* kVoice1 = "Assets/audio/en/popup_do_you_want_to_draw.mp3";
    static constexpr const char* kDraw1 = "Assets/audio/en/drawing_i_can_show_you_how_to_draw.mp3";
    Value launched(const std::string& scene) {
        // Gives the data of the latest opening of the scene, or an empty Value when there was
        // none; callers check isTable before reading fields.
        auto v = opened(scene);
        return v.empty() ? Value() : v.back()["data"];
    }
};

TEST_F(EarthPopupTest, LettersLeaveBlanksAndAreCappedThePreviewFitsThePanel) {
    struct Case {
        const char* loc;
        int w, h;
        std::vector<int> letters;  // the pieces that have a picture
        double scale, preview;
    };
    // Letters keep scale 0.15 until the row gets too long: twenty letters share 690 px, so 690 /
    // 20 / 512 = 0.067. The preview is 268 / height, divided by 1.5 once the width is twice the
    // height: 400 x 200 gives 0.893, while 398 x 200 stays at 1.34.
    const Case cases[] = {
        {"ab cd", 200, 200, {1, 2, 4, 5}, 0.15, 268.0 / 200},
        {"abcdefghijklmnopqrst", 400, 200, {}, 690.0 / 20 / 512, 268.0 / 200 / 1.5},
        {"a_b", 398, 200, {1, 3}, 0.15, 268.0 / 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loc);
        auto* e = popupOn(c.loc, c.w, c.h);
        ASSERT_TRUE(e->popup && e->popup->letters);
        auto& letters = *e->popup->letters;
        // An empty list of letters means that all characters have a picture, so the text's length
        // is the count.
        const size_t count = c.letters.empty() ? std::string(c.loc).size() : c.letters.size();
        EXPECT_EQ(letters.numChildren(), count);
        auto first = letters.findByName("earth.popup.letter1");
        ASSERT_TRUE(first);
        EXPECT_NEAR(first->xScale, c.scale, 1e-9);
        // A letter takes its 512 px picture at the given scale plus a gap of 3 px, which is 79.8
        // px at 0.15. A blank makes no object but keeps its place: in "ab cd" the piece numbered 4
        // stands three steps from the first.
        const double step = 512 * c.scale + 3;
        for (int i : c.letters) {
            auto l = letters.findByName("earth.popup.letter" + std::to_string(i));
            ASSERT_TRUE(l) << i;
            EXPECT_NEAR(l->x - first->x, (i - 1) * step, 1e-6) << i;
        }
        EXPECT_NEAR(e->popup->preview->xScale, c.preview, 1e-9);
        // The row is centred on the panel, a tenth of its height below the middle.
        auto b = letters.contentBounds();
        EXPECT_NEAR((b.xMin + b.xMax) / 2, engine::display::contentWidth() / 2.0, 1);
        // A new app for each case. The SetUp after the last case is matched by the TearDown that
        // the test framework runs at the end.
        TearDown();
        SetUp();
    }
}

TEST_F(EarthPopupTest, ASlideOffAButtonLaunchesNothingACancelledTouchLaunches) {
    auto* e = popupOn();
    auto bonordre = at(*e, "bonordre");
    h->touchBegan(bonordre.x, bonordre.y);
    h->frames(1);
    auto preview = centre(e->popup->preview);
    h->touchMoved(preview.x, preview.y);
    h->touchEnded(preview.x, preview.y);
    // Longer than the 1200 ms after which the other tests find a launch, so a late one would be
    // seen too.
    h->advance(1500);
    EXPECT_TRUE(recordedScenes().empty());
    EXPECT_TRUE(e->popup->tutorial);
    EXPECT_FALSE(h->logged("no game engine defined"));

    auto colorier = at(*e, "colorier");
    h->touchBegan(colorier.x, colorier.y);
    h->frames(1);
    // A cancelled touch on the button counts as a release there and launches the game.
    engine::runtime().input().touch(engine::TouchPhase::Cancelled, 0, colorier.x, colorier.y);
    h->advance(1200);
    Value data = launched("scenes.canvas.maincanvas");
    ASSERT_TRUE(data.isTable());
    EXPECT_EQ(data["dotsFilePath"].asString(), "content/dots/Fimbo/all/w.json");
}

TEST_F(EarthPopupTest, DrawingDuringTheFirstVoiceStopsItAndItsBounces) {
    auto* e = popupOn();
    auto& audio = corelib::audioManager();
    h->advance(2100);  // the name (absent) at once, then 2000 ms
    ASSERT_TRUE(audio.isActive(kVoice1));
    press(*e, "dessiner");
    h->advance(1100);
    EXPECT_FALSE(audio.isActive(kVoice1));
    EXPECT_EQ(e->tutorialVoice, kDraw1);
    EXPECT_TRUE(audio.isActive(kDraw1));
    EXPECT_FALSE(h->logged("no game engine defined"));
    // The main row is hidden and none of its bounces comes; the video button bounces.
    Earth::Button* colorier = nullptr;
    Earth::Button* video = nullptr;
    for (auto& b : e->popup->buttons) {
        if (b.id == "colorier") colorier = &b;
        if (b.id == "video") video = &b;
    }
    ASSERT_TRUE(colorier && video);
    EXPECT_FALSE(colorier->shown);
    EXPECT_TRUE(video->shown);
    double videoPeak = 1;
    // 120 frames are 4 s, time enough for a bounce of the main row to show if its timers were
    // still running.
    for (int i = 0; i < 120; ++i) {
        h->frames(1);
        EXPECT_DOUBLE_EQ(colorier->group->xScale, 1);
        // A bounce comes back to scale 1, so only the highest value over all the frames proves
        // that it took place.
        videoPeak = std::max(videoPeak, video->group->xScale);
    }
    EXPECT_GT(videoPeak, 2);
}

TEST_F(EarthPopupTest, WritingGetsTheWordsRecordWithTheFileAndTheLaunchFields) {
    auto* e = popupOn("cat", 200, 200, R"(, "title": {"en": "Cat"}, "licence": "ignored")");
    // Written after the popup has opened, so the launch must read the file at that point. Its
    // "path" and "title" clash with other sources on purpose: the title beats the word record's,
    // and the path is overwritten by the launch's own.
    write(wordDir("w") + "lettergrattage.json",
          R"({"leftWidth": 140, "topHeight": 150, "path": "elsewhere", "title": {"en": "Kitty"}})");
    // Kept to compare its loc table with the launched one. Both hold the same text, so the check
    // for inequality is about identity, not contents.
    Value word = e->popup->item.word;
    press(*e, "ecrire");
    h->advance(1200);
    Value d = launched("scenes.games.lettergrattage");
    ASSERT_TRUE(d.isTable());
    for (const char* key : {"wordBanner", "topWord", "itemSquare"})
        EXPECT_TRUE(d[key].truthy()) << key;
    EXPECT_EQ(d["path"].asString(), "content/words/Fimbo/w");
    EXPECT_EQ(d["dir"].asString(), "ResourceDirectory");
    EXPECT_EQ(d["leftWidth"].asNumber(), 140);
    EXPECT_EQ(d["title"]["en"].asString(), "Kitty");
    EXPECT_EQ(d["name"].asString(), "w");
    EXPECT_EQ(d["licence"].asString(), "Fimbo");  // the word record's own
    ASSERT_EQ(d["items"].size(), 1u);
    Value item = d["items"].at(1);
    EXPECT_EQ(item["id"].asString(), "w");
    EXPECT_EQ(item["img"].asString(), "content/words/Fimbo/w/front.png");
    EXPECT_EQ(item["audio"].asString(), "content/words/Fimbo/w/en/name.mp3");
    EXPECT_EQ(item["loc"]["en"].asString(), "cat");
    // A copy in depth: the planet's word keeps its own records.
    EXPECT_NE(d["loc"], word["loc"]);
    EXPECT_FALSE(d["dotsFilePath"].truthy());
    EXPECT_TRUE(h->logged("logging event  = ecrire:w"));
}

TEST_F(EarthPopupTest, AGameFileThatCannotBeReadStillLaunches) {
    struct Case {
        const char* label;
        const char* file;  // written under the word folder; null: none
        const char* text;
        const char* line;
    };
    // Writing "spell.json/x" makes spell.json a directory: the path exists but is no file, which
    // is a different log line from a missing path.
    const Case cases[] = {
        {"missing", nullptr, "", "[EARTH] path is not valid"},
        {"a folder", "spell.json/x", "{}", "[EARTH] file is not valid"},
        {"broken", "spell.json", "{\"a\": ", "[EARTH] file does not decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* e = popupOn();
        if (c.file) write(wordDir("w") + c.file, c.text);
        press(*e, "bonordre");
        h->advance(1200);
        EXPECT_TRUE(h->logged(c.line));
        Value d = launched("scenes.games.spell");
        ASSERT_TRUE(d.isTable());
        EXPECT_EQ(d["path"].asString(), "content/words/Fimbo/w");
        // The launch still carries its path and the word's item; only the fields from the game
        // file are absent.
        EXPECT_EQ(d["items"].size(), 1u);
        TearDown();
        SetUp();
    }
}

TEST_F(EarthPopupTest, TheVideoAndTheSubMenusBackOpenNoScene) {
    auto* e = popupOn();
    press(*e, "dessiner");
    h->advance(800);
    press(*e, "video");
    ASSERT_TRUE(e->videoLayer);
    EXPECT_FALSE(h->logged("no game engine defined"));
    EXPECT_TRUE(h->logged("analytics event  = video"));
    h->advance(300);
    // The word has no video here: the alert says why; the child closes it.
    ASSERT_FALSE(engine::native::alerts().empty());
    EXPECT_EQ(engine::native::alerts().back().title, "Error!");
    tapObject(h->find("alertButton1"));
    EXPECT_FALSE(engine::native::alertOpen());
    // A touch on the backdrop in the first second does nothing, later it ends the video.
    EXPECT_TRUE(e->videoLayer);
    h->advance(1000);
    h->tap(100, 100);
    h->advance(100);
    EXPECT_FALSE(e->videoLayer);
    EXPECT_TRUE(e->popup);
    // Row 2 picks the sub-menu's back, which returns to the main row without closing the popup as
    // the back of row 1 does.
    press(*e, "back", 2);
    h->advance(200);
    EXPECT_FALSE(h->logged("no game engine defined"));
    EXPECT_TRUE(recordedScenes().empty());
    // The main row is shown again, row 2 is hidden, and the buttons from row 7 up stay hidden.
    for (auto& b : e->popup->buttons) EXPECT_EQ(b.shown, b.row != 2 && b.row < 7) << b.row;
}

TEST_F(EarthPopupTest, TheSideBarLeavesWithThePopupOpenBeneath) {
    auto* e = popupOn();
    h->advance(2100);
    ASSERT_EQ(e->tutorialVoice, kVoice1);
    auto tip = e->sideBar->contentBounds();
    const double y = (tip.yMin + tip.yMax) / 2;
    h->drag({{tip.xMax - 10, y}, {tip.xMax + 60, y}, {tip.xMax + 200, y}});
    h->advance(600);
    tapObject(corelib::sideBar::button(*e->sideBar, 1));
    h->advance(800);
    EXPECT_TRUE(e->tutorialVoice.empty());
    auto gate = opened("scenes.barrier.words");
    ASSERT_EQ(gate.size(), 1u);
    // The bar does not open the parents' page directly: the barrier scene opens first and gets the
    // page as its target.
    EXPECT_EQ(gate[0]["target"].asString(), "scenes.parents.home");
    EXPECT_TRUE(e->popup);
}

TEST_F(EarthPopupTest, AGameOnTheFrameComesBackToTheSamePopup) {
    // The test game must be in place before the app starts and the popup launches the scene.
    host("scenes.games.spell", [] { return std::make_unique<testsupport::TestGame>(); });
    series(3);
    start();
    auto* e = openEarth();
    tapWord(*e, "w2");
    press(*e, "bonordre");
    // Asked anew at each use, because there is no game until the launch has built its scene.
    auto game = [] { return testsupport::TestGame::current(); };
    // Waits at most 30 s for the game to become playable; a tap before canPlay would come too
    // early.
    for (int i = 0; i < 300 && !(game() && game()->frame && game()->frame->canPlay); ++i)
        h->advance(100);
    ASSERT_TRUE(game() && game()->frame && game()->frame->canPlay);
    EXPECT_EQ(game()->contentData["items"].at(1)["id"].asString(), "w2");
    tapObject(game()->cards.at(0));
    for (int i = 0; i < 300 && !settledOn(Earth::kName); ++i) h->advance(100);
    ASSERT_TRUE(settledOn(Earth::kName));
    // The planet is looked up again, since the scene behind the earlier pointer may have been
    // removed while the game was on.
    auto* back = dynamic_cast<Earth*>(engine::composer().find(Earth::kName));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->popup);
    EXPECT_EQ(back->popup->item.word["name"].asString(), "w2");
    h->advance(900);
    EXPECT_DOUBLE_EQ(back->popup->group->alpha, 1);
}

}  // namespace
