/*
 * Builds display objects from JSON descriptions through uiMaker() and checks their size, place,
 * touch behaviour and registration. A test hands a description to makeObject, then reads the
 * returned object, the record objectData keeps for it, or the captured log, where several bad
 * inputs are reported instead of thrown. The builder is one shared instance, so the current scene,
 * the element registry and the placeholder rules carry over from call to call within a test.
 * Expected numbers rest on the fixture's 1200 x 800 screen, whose centre is 600, 400.
 */
#include "corelib/ui/uiMaker.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "ui_fixture.h"

using corelib::objectData;
using corelib::uiMaker;
using engine::Value;

namespace {
// Adds nothing of its own; the subclass gives these tests their suite name while set-up, tear-down
// and helpers come from UiFixture.
class UiMakerTest : public UiFixture {};
}  // namespace

TEST_F(UiMakerTest, DefaultsCompleteTheDescriptionInPlaceAndAnEmptyGroup) {
    // Kept in a variable because makeObject writes the defaults into the description it is given,
    // and they are read back from it below.
    Value d = json("{}");
    auto g = uiMaker().makeObject(d);
    ASSERT_TRUE(g);
    EXPECT_STREQ(g->typeName(), "group");
    EXPECT_EQ(d["type"].asString(), "group");
    EXPECT_EQ(d["dir"].asString(), "ResourceDirectory");
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Group>(g)->numChildren(), 0u);

    // These two descriptions throw instead of giving null: a type that does not exist, and an
    // animation that names a sheet but no path.
    EXPECT_THROW(uiMaker().makeObject(json(R"({"type": "wheel"})")), std::runtime_error);
    EXPECT_THROW(uiMaker().makeObject(json(R"({"type": "animation", "sheet": "Assets.x"})")),
                 std::runtime_error);
}

// The placeholders differ in how often they are replaced: {contentpath} once, {licence} at each
// place it occurs. {content} needs no local value, so it is filled even when the others stay as
// they are.
TEST_F(UiMakerTest, PlaceholdersFollowTheirRules) {
    Value d = json(R"({"type": "group", "a": "{contentpath}/x/{contentpath}",
                       "b": ["{licence}-{licence}", {"c": "{lang}/{content}/y"}],
                       "n": 4})");
    Value local = json(R"({"contentpath": "P", "licence": "L", "lang": "fr"})");
    // The walk goes down into arrays and nested tables, while a number such as n passes through
    // unchanged. Arrays count from 1, so at(1) is the text and at(2) the table.
    Value f = uiMaker().fillPlaceholders(d, local);
    EXPECT_EQ(f["a"].asString(), "P/x/{contentpath}");
    EXPECT_EQ(f["b"].at(1).asString(), "L-L");
    EXPECT_EQ(f["b"].at(2)["c"].asString(), "fr/content/y");
    EXPECT_EQ(f["n"].asNumber(), 4);
    EXPECT_EQ(d["a"].asString(), "{contentpath}/x/{contentpath}");  // a copy

    // With a null Value for the local names, an unknown placeholder keeps its braces instead of
    // turning into an empty text.
    Value none = uiMaker().fillPlaceholders(d, Value());
    EXPECT_EQ(none["b"].at(1).asString(), "{licence}-{licence}");
    EXPECT_EQ(none["b"].at(2)["c"].asString(), "{lang}/content/y");
    EXPECT_EQ(none["a"].asString(), "{contentpath}/x/{contentpath}");

    // A group element pulling its base from a file gets only "{content}" in what the file adds.
    writeRes("conf/piece.json", R"({"type": "group", "fromFile": "{licence}:{content}"})");
    // The second argument is the place of the screen centre, left null here; the third holds the
    // local placeholder values. The element's own field is filled from them, but the text that
    // piece.json adds keeps {licence}.
    auto g = uiMaker().makeObject(
        json(R"({"elements": ["e"], "e": {"conf": "piece", "own": "{licence}"}})"), Value(),
        json(R"({"licence": "L"})"));
    auto e = objectData(*g).element("e");
    ASSERT_TRUE(e);
    EXPECT_EQ(objectData(*e).objdata["own"].asString(), "L");
    EXPECT_EQ(objectData(*e).objdata["fromFile"].asString(), "{licence}:content");
}

// The box is the screen unless the description gives another. A gradient serves as the test object
// because its size comes from the description and no picture has to be written.
TEST_F(UiMakerTest, FitTable) {
    // Each ratio is box side over object side. For 600 x 200 they are 1200 / 600 = 2 and 800 / 200
    // = 4, so fill gives 4. The fillwidth and fillheight rows never shrink: a width of 2400 would
    // need 0.5 and gets 1.
    struct Case {
        const char* fit;
        double w, h, scaleBefore, expected;
    } cases[] = {
        {"fill", 600, 200, 1, 4},      // larger of 2 and 4
        {"fill", 1200, 900, 3, 3},     // covers and matches one side: left alone
        {"fit", 1200, 900, 3, 1},      // larger ratio in every case
        {"fitwidth", 600, 100, 2, 2},  // scale 2 then fit: the fit's scale
        {"fitheight", 600, 100, 1, 8},  {"fillwidth", 2400, 100, 1, 1},  // wider than the box: 1
        {"fillwidth", 300, 100, 1, 4},  {"fillheight", 100, 1600, 1, 1},
        {"fillheight", 100, 200, 1, 4}, {"stretch", 100, 200, 2, 2},  // unknown: nothing
    };
    for (const auto& c : cases) {
        // A new description for each row, since makeObject writes into the one it gets and values
        // from one row must not reach the next.
        Value d = json("{}");
        d.set("type", "gradient");
        d.set("width", c.w);
        d.set("height", c.h);
        d.set("color1", Value(engine::Table::array({0, 0, 0})));
        d.set("color2", Value(engine::Table::array({255, 255, 255})));
        // The scale is set before the fit so that the rows can show which one wins: fitwidth
        // replaces 2 by its own 2 instead of multiplying to 4, while an unknown fit leaves the
        // scale at 2.
        d.set("scale", c.scaleBefore);
        d.set("fit", c.fit);
        auto o = uiMaker().makeObject(d);
        EXPECT_DOUBLE_EQ(o->xScale, c.expected) << c.fit << " " << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(o->yScale, c.expected) << c.fit;
    }
    // Comes from the stretch row: an unknown fit name is logged and the object is still built.
    EXPECT_TRUE(engine::logcapture::contains("[UIMAKER] not fit"));
    // fitWidth/fitHeight give the box.
    auto o = uiMaker().makeObject(json(
        R"({"type":"gradient","width":100,"height":50,"color1":[0,0,0],"color2":[0,0,0],
            "fit":"fitwidth","fitWidth":300})"));
    // 300 / 100 = 3; measured against the screen's width it would have been 12.
    EXPECT_DOUBLE_EQ(o->xScale, 3);
}

// Screen names place the object against the edges or centre of the screen, target names against
// another registered object. In both cases half the object's own size enters the sum, because x
// and y give its centre.
TEST_F(UiMakerTest, AlignTableAndTargets) {
    // Makes a 100 x 50 rectangle, so the half sizes in the sums below are 50 and 25. The extra
    // text is placed right after the last field and must therefore begin with a comma.
    auto rect = [&](const std::string& extra) {
        return uiMaker().makeObject(
            json(R"({"type":"gradient","width":100,"height":50,"color1":[0,0,0],"color2":[0,0,0])" +
                 extra + "}"));
    };
    // A later name changes only its own axis: center sets 600, 400, then top replaces y by 25 + 7
    // = 32 and leaves x alone. Margins count at the edges but not for center, and an axis that no
    // name touches stays 0.
    struct Case {
        const char* align;
        double x, y;
    } cases[] = {
        {"center", 600, 400}, {"center|top", 600, 25 + 7}, {"center|bottom", 600, 800 - 25 - 7},
        {"left", 50 + 3, 0},  {"right", 1200 - 50 - 3, 0}, {"top|left|bogus", 53, 32},
    };
    for (const auto& c : cases) {
        // The raw string stops just after the opening quote of the align value; the name and the
        // closing quote are added behind it.
        auto o = rect(std::string(R"(,"margins":{"x":3,"y":7},"align":")") + c.align + "\"");
        EXPECT_DOUBLE_EQ(o->x, c.x) << c.align;
        EXPECT_DOUBLE_EQ(o->y, c.y) << c.align;
        // With the anchor in the middle, the position is the centre of the object, which is why
        // its half width and height appear in the expected values.
        EXPECT_DOUBLE_EQ(o->anchorX, 0.5);
    }
    // An unknown name in the list is logged and passed over; top and left from the same row still
    // took effect.
    EXPECT_TRUE(engine::logcapture::contains("align bogus not found"));
    // A screen centre given by the caller moves the screen-edge names.
    auto c = uiMaker().makeObject(
        json(R"({"type":"gradient","width":100,"height":50,"color1":[0,0,0],"color2":[0,0,0],
                 "align":"center"})"),
        json(R"({"x": 100, "y": 50})"));
    // The centre comes from the second argument instead of the screen's 600.
    EXPECT_DOUBLE_EQ(c->x, 100);

    // Targets: margins missing in one axis count 0; under then left keeps y.
    uiMaker().setCurrentScene("s");
    // The target can be found by its id only because a scene is current: an object built with no
    // scene at all is not registered.
    auto t = rect(R"(,"id":"target","x":600,"y":300)");
    // The y is the target's 300, plus its half height 25, the margin 10 and the object's own half
    // height 25, which gives 360. The name left still means the screen's left edge, so x is 50 and
    // not a place beside the target.
    auto u = rect(R"(,"alignTarget":"target","margins":{"y":10},"align":"under|left")");
    EXPECT_DOUBLE_EQ(u->y, 300 + 25 + 10 + 25);
    EXPECT_DOUBLE_EQ(u->x, 50);
    // Half of each width sets the two side by side, at 600 + 50 + 50 = 700, and y is taken over
    // from the target.
    auto r = rect(R"(,"alignTarget":"target","align":"rightof")");
    EXPECT_DOUBLE_EQ(r->x, 600 + 50 + 50);
    EXPECT_DOUBLE_EQ(r->y, 300);
    // Puts the object on the target's centre and then adds the margins, which may be negative.
    auto o = rect(R"(,"alignTarget":"target","margins":{"x":5,"y":-5},"align":"on")");
    EXPECT_DOUBLE_EQ(o->x, 605);
    EXPECT_DOUBLE_EQ(o->y, 295);
    // A target built later is not found: the object stays put.
    auto early = rect(R"(,"x":7,"y":8,"alignTarget":"later","align":"over")");
    // Registering the target now does not move the earlier object, because the alignment was
    // worked out once, while that object was being built.
    rect(R"(,"id":"later")");
    EXPECT_DOUBLE_EQ(early->x, 7);
    EXPECT_DOUBLE_EQ(early->y, 8);
    EXPECT_TRUE(engine::logcapture::contains("no target found for align, target was later"));
    // alignObjects by mode number and a text naming no mode ("on").
    uiMaker().alignObjects(early, Value("target"), Value(2), 4);
    // Mode 2 places the object above the target, at 250. Had the argument 4 been used as the
    // margin, y would be 246.
    EXPECT_DOUBLE_EQ(early->y, 300 - 25 - 0 - 25);  // its margins (0) win over the argument
    // The target may be given as the object itself instead of its id. A mode text that is not
    // known acts as "on", so both centres coincide.
    uiMaker().alignObjects(early, t, Value("sideways"));
    EXPECT_DOUBLE_EQ(early->x, 600);
    EXPECT_DOUBLE_EQ(early->y, 300);
}

// The registry maps a scene name to a table of names, and each of those to an object. An element
// is entered twice, under its bare name and under its parent's id, a dot and its name, so equal
// bare names in one scene would meet in the same entry.
TEST_F(UiMakerTest, ElementRegistryPerScene) {
    auto& m = uiMaker();
    Value btn = json(R"({"type":"button","id":"play",
        "on":{"type":"group","elements":["inner"],"inner":{"type":"group"}},
        "over":{"type":"group"}, "callback": null})");
    // While a scene is current, objects and their nested elements are registered under it. It is
    // cleared again after the build so that the objects made further down do not land in "menu".
    m.setCurrentScene("menu");
    auto b = m.makeObject(btn);
    m.clearCurrentScene();
    const auto& reg = m.sceneElements().at("menu");
    // The registry holds the very object that makeObject returned, not a copy.
    EXPECT_EQ(reg.at("play"), b);
    EXPECT_TRUE(reg.count("on") && reg.count("over") && reg.count("play.on") &&
                reg.count("play.over"));
    EXPECT_TRUE(reg.count("on.inner"));  // the nested group's id, never three parts
    EXPECT_FALSE(reg.count("play.on.inner"));
    // The pressed look is built along with the button but starts fully transparent; it fades in
    // when the button is touched.
    EXPECT_DOUBLE_EQ(objectData(*b).element("over")->alpha, 0);
    EXPECT_EQ(objectData(*b).sceneName, "menu");
    // A null callback is only logged, and the button is built and registered all the same.
    EXPECT_TRUE(engine::logcapture::contains("no callback defined for button"));

    // An explicit scene argument registers the group, not its elements.
    auto g = m.makeObject(json(R"({"id":"g","elements":["e","missing"],"e":{}})"), Value(), Value(),
                          "explicit");
    EXPECT_TRUE(m.sceneElements().at("explicit").count("g"));
    // Passing the scene as an argument does not make it the current one, so the elements built
    // inside the group have no scene to be entered in.
    EXPECT_FALSE(m.sceneElements().at("explicit").count("e"));
    // A name listed in elements with no description under that key is logged and skipped, which
    // leaves e as the only child.
    EXPECT_TRUE(engine::logcapture::contains("no element missing defined in group"));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Group>(g)->numChildren(), 1u);
    // The description's sceneName is used when no argument names one; a later id wins.
    auto first = m.makeObject(json(R"({"id":"dup","sceneName":"other"})"));
    // The second object takes over the registry entry for the same id and scene. The first one
    // still exists as an object of its own, but can no longer be found by name.
    auto second = m.makeObject(json(R"({"id":"dup","sceneName":"other"})"));
    EXPECT_EQ(m.findElement("dup", "other"), second);
    EXPECT_NE(first, second);
    // No scene at all: not registered.
    m.makeObject(json(R"({"id":"loose"})"));
    EXPECT_FALSE(m.findElement("loose"));

    // sceneDone without a name empties "none" only.
    m.makeObject(json(R"({"id":"n"})"), Value(), Value(), "none");
    m.sceneDone();
    EXPECT_FALSE(m.findElement("n"));
    EXPECT_TRUE(m.findElement("play", "menu"));
    m.sceneDone("menu");
    // The scene's table is emptied but its entry stays, so at() does not throw here.
    EXPECT_TRUE(m.sceneElements().at("menu").empty());
}

TEST_F(UiMakerTest, ImagesSheetsAnimationsTextsAndMissingPictures) {
    // The picture is 200 x 100, which the sizes and scales below are worked out from.
    picture("Assets/pic.png", 200, 100);
    auto& m = uiMaker();
    // With both sides given, the object takes exactly that size, even if the picture's proportions
    // change.
    auto both = m.makeObject(json(R"({"path":"Assets/pic.png","width":50,"height":60})"));
    EXPECT_DOUBLE_EQ(both->width(), 50);
    EXPECT_DOUBLE_EQ(both->height(), 60);
    // With only the width given, 100 / 200 = 0.5 is used for both axes and the proportions stay.
    auto wOnly = m.makeObject(json(R"({"path":"Assets/pic.png","width":100})"));
    EXPECT_DOUBLE_EQ(wOnly->xScale, 0.5);
    EXPECT_DOUBLE_EQ(wOnly->yScale, 0.5);

    // Emptied so that the message looked for below can only come from the next call.
    engine::logcapture::clear();
    // A picture that cannot be found gives a null object and a log line, not an exception, so
    // callers have to test the result.
    EXPECT_FALSE(m.makeObject(json(R"({"path":"Assets/none.png"})")));
    EXPECT_TRUE(engine::logcapture::contains("[UIMAKER] missing image Assets/none.png"));
    // Inside a group, an element whose picture is not there is left out, and the group is still
    // made with the rest.
    auto g = m.makeObject(json(R"({"elements":["a","b"],"a":{"path":"Assets/none.png"},
                                   "b":{"path":"Assets/pic.png"}})"));
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Group>(g)->numChildren(), 1u);
    EXPECT_FALSE(objectData(*g).element("a"));

    sheet("Assets.game.strip", 16, 20, 10);
    // The frame name goes through the sheet's frameIndex table: f3 stands for frame 3.
    auto frame = m.makeObject(json(
        R"({"type":"sheet","sheet":"Assets.game.strip","path":"Assets/game/strip.png","framename":"f3"})"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Image>(frame)->frame(), 3);
    // The picture is there but the sheet descriptor is not, and this too gives null.
    EXPECT_FALSE(m.makeObject(json(
        R"({"type":"sheet","sheet":"Assets.game.nosuch","path":"Assets/game/strip.png","framename":"f3"})")));

    // 16 frames at 24 fps: the sequence lasts 666 ms, looping.
    auto anim = std::dynamic_pointer_cast<engine::Sprite>(m.makeObject(json(
        R"({"type":"animation","sheet":"Assets.game.strip","path":"Assets/game/strip.png",
            "frames":16,"fps":24,"autoplay":true})")));
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->isPlaying());
    // The description names no sequence; this is the name the builder gives it.
    EXPECT_EQ(anim->sequence(), "anim");
    // At 660 ms, 660 * 24 / 1000 = 15.84, so fifteen whole frames have passed and the sixteenth is
    // showing. Ten more milliseconds go beyond the 666 ms of one round, and the sequence is back
    // at its first frame.
    engine::display::animateSprites(660);
    EXPECT_EQ(anim->frameInSequence(), 16);
    engine::display::animateSprites(10);
    EXPECT_EQ(anim->frameInSequence(), 1);

    writeRes("conf/core.json", R"({"font": "DejaVu Sans"})");
    auto t = std::dynamic_pointer_cast<engine::Text>(m.makeObject(
        json(R"({"type":"text","text":{"fr":"Bonjour","en":"élan"},"caps":true,"size":30,
                 "fillColor":[255,0,0]})")));
    ASSERT_TRUE(t);
    // A text given as a table by language uses the "en" entry, and caps also drops the accent from
    // the capital letter.
    EXPECT_EQ(t->text(), "ELAN");
    EXPECT_DOUBLE_EQ(t->size(), 30);
    // Colours in a description run from 0 to 255, the tint from 0 to 1.
    EXPECT_DOUBLE_EQ(t->tint().r, 1);
    EXPECT_DOUBLE_EQ(t->tint().g, 0);
}

// start_frame and frames come from layout files: a number out of any range
// (1e300 too, which no integer holds), a count below one or a text is logged
// and the default 1 is used; a run past the sheet's last frame is cut there.
TEST_F(UiMakerTest, AnimationFramesOutsideTheSheetAreLoggedAndFallBack) {
    sheet("Assets.game.strip", 16, 20, 10);
    // The two fields fall back separately: a start of 1e300 with 4 frames still plays 4 frames,
    // only from frame 1. In the last row the frames 10 to 16 remain, and 16 - 10 + 1 = 7.
    struct Case {
        // Put in as the last part of the JSON object, after a comma that is already there, so it
        // has none at either end.
        const char* fields;
        int start, count;
        const char* log;  // null: nothing logged
    } cases[] = {
        {R"("start_frame":3,"frames":4)", 3, 4, nullptr},
        {R"("start_frame":1e300,"frames":4)", 1, 4,
         "start_frame 1e+300 is not one of its 16 frames"},
        {R"("start_frame":-1e300,"frames":4)", 1, 4, "start_frame -1e+300 is not one of its"},
        {R"("start_frame":17)", 1, 1, "start_frame 17 is not one of its 16 frames"},
        {R"("start_frame":"two")", 1, 1, "start_frame \"two\" is not one of its"},
        {R"("frames":1e300)", 1, 1, "frames 1e+300 is not a frame count; 1 used"},
        {R"("frames":-1e300)", 1, 1, "frames -1e+300 is not a frame count"},
        {R"("frames":0)", 1, 1, "frames 0 is not a frame count; 1 used"},
        {R"("frames":-5)", 1, 1, "frames -5 is not a frame count; 1 used"},
        {R"("frames":"many")", 1, 1, "frames \"many\" is not a frame count; 1 used"},
        {R"("start_frame":10,"frames":10)", 10, 7,
         "frames 10 from frame 10 run past the sheet's 16 frames; 7 used"},
    };
    for (const auto& c : cases) {
        // Without this, a message from an earlier row could satisfy a later one, and the row that
        // expects silence would not pass after a failing one.
        engine::logcapture::clear();
        auto anim = std::dynamic_pointer_cast<engine::Sprite>(uiMaker().makeObject(
            json(std::string(R"({"type":"animation","sheet":"Assets.game.strip",)"
                             R"("path":"Assets/game/strip.png","fps":24,)") +
                 c.fields + "}")));
        ASSERT_TRUE(anim) << c.fields;
        EXPECT_EQ(anim->frame(), c.start) << c.fields;
        EXPECT_EQ(anim->numFrames(), c.count) << c.fields;
        // The message begins with the sheet's name, so a log line can be traced to its layout. A
        // row without a message must leave no animation line at all.
        if (c.log)
            EXPECT_TRUE(engine::logcapture::contains(std::string("[UIMAKER] animation "
                                                                 "Assets.game.strip: ") +
                                                     c.log))
                << c.fields;
        else
            EXPECT_FALSE(engine::logcapture::contains("[UIMAKER] animation")) << c.fields;
    }
}

TEST_F(UiMakerTest, LogoTakesTheLanguageRecordAndTheDescriptionsDir) {
    picture("Assets/common/logo.png", 300, 100);
    // The sample language is English, for which there is no record, so "default" applies: 150 /
    // 300 = 0.5. The "fr" width of 60 would have given 0.2.
    writeRes("conf/logo.json", R"({"default": {"path": "Assets/common/logo.png", "width": 150,
                                               "dir": "DocumentsDirectory"},
                                   "fr": {"width": 60}})");
    auto logo = uiMaker().makeObject(json(R"({"type":"logo","id":"logo","x":10})"), Value(),
                                     Value(), "home");
    ASSERT_TRUE(logo);  // read from the resources although the record names documents
    EXPECT_DOUBLE_EQ(logo->xScale, 0.5);
    // The x comes from the description, which is combined with the record read from logo.json.
    EXPECT_DOUBLE_EQ(logo->x, 10);
    EXPECT_EQ(uiMaker().findElement("logo", "home"), logo);
}

TEST_F(UiMakerTest, LogoKeepsItsOwnAlignmentUnlessTheDescriptionGivesOne) {
    picture("Assets/common/logo.png", 300, 100);
    writeRes("conf/logo.json", R"({"default": {"path": "Assets/common/logo.png",
                                               "align": "center|top", "margins": {"y": 5}}})");
    auto logo = uiMaker().makeObject(json(R"({"type":"logo"})"));
    ASSERT_TRUE(logo);
    EXPECT_DOUBLE_EQ(logo->x, 600);
    EXPECT_DOUBLE_EQ(logo->y, 55);  // half its height plus the margin
    auto placed = uiMaker().makeObject(json(R"({"type":"logo","align":"bottom"})"));
    ASSERT_TRUE(placed);
    // 800 - 50 = 750. The record's margin of 5 is not applied once the description brings its own
    // align; with it, y would be 745.
    EXPECT_DOUBLE_EQ(placed->y, 750);
}

// After a short press the callback comes about 900 ms after the release, after a long one about
// 200 ms. Until then the button takes no new touch.
TEST_F(UiMakerTest, PressAndReleaseTiming) {
    // Holds the runtime's time at each call, so the delay can be measured as well as the number of
    // calls.
    std::vector<double> calls;
    int beneath = 0;
    // Covers the whole screen and is made before the button, so it lies beneath and counts only
    // the touches that the button lets through.
    auto under = engine::display::newRect(nullptr, 600, 400, 1200, 800);
    engine::onTouch(under, [&](const engine::TouchEvent& e) {
        if (e.phase == engine::TouchPhase::Began) ++beneath;
        return true;
    });
    Value d = json(R"({"type":"button","x":600,"y":400,
        "on":{"type":"gradient","width":100,"height":100,"color1":[0,0,0],"color2":[0,0,0]},
        "over":{"type":"gradient","width":100,"height":100,"color1":[9,9,9],"color2":[0,0,0]}})");
    // A function cannot be written in JSON, so it is put into the description after parsing.
    d.set("callback", Value([&](const engine::Args&) -> Value {
              calls.push_back(engine::runtime().now());
              return Value();
          }));
    auto b = uiMaker().makeObject(d);
    auto over = objectData(*b).element("over");
    press(600, 400);
    advance(100);
    EXPECT_NEAR(over->alpha, 0.5, 0.1);  // half way through its 200 ms fade-in
    double releasedAt = engine::runtime().now();
    release(600, 400);
    press(600, 400);  // during the pending release: passes beneath
    release(600, 400);
    // One touch and not two: the first press was taken by the button and only the second one came
    // through.
    EXPECT_EQ(beneath, 1);
    // 850 ms is still short of the 900 ms delay; the next step brings the total to 950 ms. The 35
    // ms tolerance leaves room for the runtime's time steps.
    advance(850);
    EXPECT_TRUE(calls.empty());
    advance(100);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NEAR(calls[0] - releasedAt, 900, 35);
    // By the time the callback has run, the pressed look has faded out again.
    EXPECT_NEAR(over->alpha, 0, 1e-9);

    // Held 800 ms or more: 200 ms after the release. A cancel counts as a release.
    press(600, 400);
    advance(900);
    releasedAt = engine::runtime().now();
    release(600, 400, true);
    advance(300);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NEAR(calls[1] - releasedAt, 200, 35);

    // Without animations the callback comes at the release; without `over` the object scales.
    Value plain = json(R"({"type":"gradient","width":50,"height":50,"color1":[0,0,0],
        "color2":[0,0,0],"x":100,"y":100,"animateOnTouch":false,"scale":2})");
    // The same function value serves this button too, so the calls list goes on counting over all
    // buttons of the test.
    plain.set("callback", d["callback"]);
    auto p = uiMaker().makeObject(plain);
    press(100, 100);
    release(100, 100);
    // No time is advanced between release and check, so the callback must have run within the
    // release itself.
    EXPECT_EQ(calls.size(), 3u);
    // The scale from the description is kept as the object's starting scale.
    EXPECT_DOUBLE_EQ(objectData(*p).startScale, 2);

    Value scaling = json(R"({"type":"gradient","width":50,"height":50,"color1":[0,0,0],
        "color2":[0,0,0],"x":300,"y":100,"animateOnTouch":true})");
    scaling.set("callback", d["callback"]);
    auto s = uiMaker().makeObject(scaling);
    press(300, 100);
    advance(250);
    // While held, the object stands at 1.2 times its size; after the release it returns to 1.
    EXPECT_NEAR(s->xScale, 1.2, 1e-9);
    release(300, 100);
    advance(1000);
    EXPECT_NEAR(s->xScale, 1, 1e-9);
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(UiMakerTest, SceneActionAndUpdate) {
    struct Target : engine::Scene {};
    // Scenes are made by name through a registered factory, so the name must be known before the
    // touch asks for it.
    engine::registerScene("scenes.test.target", [] { return std::make_unique<Target>(); });
    auto o = uiMaker().makeObject(json(R"({"type":"gradient","width":50,"height":50,
        "color1":[0,0,0],"color2":[0,0,0],"x":100,"y":100,"scene":"scenes.test.target",
        "sceneParams":{"k":1},"update":{"rotation":1,"alpha":"x"}})"));
    // The scene name in the description has been turned into a callback, which then takes the same
    // path as one given by the caller.
    EXPECT_TRUE(objectData(*o).objdata["callback"].isFunction());
    press(100, 100);
    release(100, 100);
    advance(900);
    EXPECT_EQ(engine::composer().currentName(), "scenes.test.target");
    ASSERT_TRUE(objectData(*o).update);
    // Each call adds the given amount once, whatever the time argument: two calls with 0 turn the
    // object by 2. Advancing the runtime above did not call it, or the rotation would be higher.
    objectData(*o).update(0);
    objectData(*o).update(0);
    EXPECT_DOUBLE_EQ(o->rotation, 2);
    // The text given for alpha is not a number and leaves the property alone.
    EXPECT_DOUBLE_EQ(o->alpha, 1);
    auto g = uiMaker().makeObject(json(R"({"update":{"rotation":1}})"));
    EXPECT_FALSE(objectData(*g).update);  // groups take no update
}
