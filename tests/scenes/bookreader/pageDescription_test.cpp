// The readers' page description: records read with their defaults, numbers
// from numeric texts, flags, what is left out, the media names and the checks
// that names from a description pass before they become paths.
#include "scenes/bookreader/pageDescription.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "support/harness.h"

namespace {

using namespace scenes::bookreader;
using engine::Value;

// All the calls here that take a log tag are given this one, and the log checks further down
// search for texts that begin with it, such as "[TEST] animation 1 lacks asset, skipped", so
// changing it breaks those searches.
const std::string kTag = "[TEST] ";

// A text that yields no description is reported as a non-fatal failure that quotes the text, and
// an empty Description goes back so the test can carry on. A caller therefore has to check sizes,
// or use at(), before reading a page.
Description parse(const std::string& json) {
    auto d = parseDescription(engine::parseJson(json), kTag);
    EXPECT_TRUE(d) << json;
    return d.value_or(Description{});
}

// Puts a single record into a single page, so a case spells out only the record itself. The at()
// and value() calls throw when the page, the list or the slot is missing, which stops the test
// instead of reading out of range. The record is returned as a copy, since the Description it came
// from ends with this function.
AnimationRecord oneAnimation(const std::string& record) {
    auto d = parse(R"({"pagesInfo": [{"animationList": [)" + record + "]}]}");
    EXPECT_EQ(d.pagesInfo.size(), 1u);
    return d.pagesInfo.at(0).animationList.value().at(0);
}

// The first record gives only asset, layer, startpos and time; the rest is derived. The end
// position repeats (10, 20), timeanim repeats 800, both alphas are 1 and startevent is on, while
// the other flags stay off.
TEST(PageDescription, AnAnimationRecordGetsItsDefaults) {
    AnimationRecord a = oneAnimation(
        R"({"asset": "a.png", "layer": 2, "startpos": {"x": 10, "y": 20}, "time": 800})");
    ASSERT_TRUE(a.valid);
    EXPECT_EQ(a.endpos.x, 10);
    EXPECT_EQ(a.endpos.y, 20);
    EXPECT_EQ(a.timeanim, 800);
    EXPECT_EQ(a.startalpha, 1);
    EXPECT_EQ(a.endalpha, 1);
    EXPECT_TRUE(a.startevent);
    EXPECT_FALSE(a.show || a.loop || a.reverse || a.stay || a.replace);
    // endalpha follows a given startalpha; numbers may come as texts.
    AnimationRecord b = oneAnimation(R"({"asset": "a.png", "layer": "3", "startpos": {"x": "1",
        "y": " 2.5 "}, "time": "2000", "timeanim": "500", "startalpha": "0.4"})");
    ASSERT_TRUE(b.valid);
    EXPECT_EQ(b.layer, 3);
    // The text has a blank on either side of the number and still reads as 2.5.
    EXPECT_EQ(b.startpos.y, 2.5);
    EXPECT_EQ(b.time, 2000);
    // A timeanim of its own wins over the default taken from time: it stays 500 although time is
    // 2000.
    EXPECT_EQ(b.timeanim, 500);
    EXPECT_EQ(b.endalpha, 0.4);
}

TEST(PageDescription, FlagsAreSetByAnyValueButFalseAndNull) {
    struct Case {
        // Pasted into the record as raw JSON, so the quoted "false" is a text of five letters, not
        // the boolean.
        const char* value;
        bool flag, startevent;
    };
    // `startevent` of an animation counts as false only when it is the boolean false.
    const Case cases[] = {{"true", true, true},      {"false", false, false}, {"null", false, true},
                          {"\"false\"", true, true}, {"0", true, true},       {"\"\"", true, true},
                          {"{}", true, true}};
    for (const Case& c : cases) {
        // All rows share the same expectations, so the trace is what tells which value failed.
        SCOPED_TRACE(c.value);
        const std::string v = c.value;
        AnimationRecord a =
            oneAnimation(R"({"asset": "a.png", "layer": 1, "startpos": {"x": 0,
            "y": 0}, "time": 1, "show": )" +
                         v + R"(, "loop": )" + v + R"(, "reverse": )" + v + R"(, "stay": )" + v +
                         R"(, "replace": )" + v + R"(, "startevent": )" + v + "}");
        EXPECT_EQ(a.show, c.flag);
        EXPECT_EQ(a.loop, c.flag);
        EXPECT_EQ(a.reverse, c.flag);
        EXPECT_EQ(a.stay, c.flag);
        EXPECT_EQ(a.replace, c.flag);
        EXPECT_EQ(a.startevent, c.startevent);
    }
}

// The first five animations each lack or spoil one needed field, in order: asset, layer, a numeric
// layer, the y of startpos, and time. Of the six interactions only the touch and the blow that has
// a startevent list are kept.
TEST(PageDescription, RecordsLackingWhatTheyNeedAreLoggedAndLeftOut) {
    // Earlier messages are dropped, so what is searched for at the end comes from this parse.
    engine::logcapture::clear();
    auto d = parse(R"({"mainInfo": {"number": 4, "maxPage": "2"}, "pagesInfo": [
        {"animationList": [
            {"layer": 1, "startpos": {"x": 0, "y": 0}, "time": 1},
            {"asset": "b.png", "startpos": {"x": 0, "y": 0}, "time": 1},
            {"asset": "c.png", "layer": "two", "startpos": {"x": 0, "y": 0}, "time": 1},
            {"asset": "d.png", "layer": 1, "startpos": {"x": 0}, "time": 1},
            {"asset": "e.png", "layer": 1, "startpos": {"x": 0, "y": 0}},
            {"asset": "f.png", "layer": 1, "startpos": {"x": 0, "y": 0}, "time": 1}],
         "interactionList": [
            {"interactiontype": "touch", "startevent": [
                {"eventType": "animation", "id": []},
                {"eventType": "animation", "id": ["x", 6]},
                {"eventType": "audio"},
                {"eventType": "movecamera", "id": {"x": 1}},
                {"eventType": "dance"},
                {"eventType": "nextPage"}]},
            {"interactiontype": "touchPos", "startevent": []},
            {"interactiontype": "endGame", "gameinfo": {}, "startevent": []},
            {"interactiontype": "shake", "startevent": []},
            {"interactiontype": "blow"},
            {"interactiontype": "blow", "startevent": []}]},
        "not a page",
        {}]})");
    // Each value is brought to the type of its field: the number 4 becomes the text "4", and the
    // text "2" becomes the number 2.
    EXPECT_EQ(d.mainInfo.number, "4");
    EXPECT_EQ(d.mainInfo.maxPage, 2);
    ASSERT_EQ(d.pagesInfo.size(), 3u);
    // Animations keep their slots: events name them by position.
    const auto& anims = d.pagesInfo[0].animationList.value();
    ASSERT_EQ(anims.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(anims[i].valid) << i;
    EXPECT_TRUE(anims[5].valid);
    const auto& inter = d.pagesInfo[0].interactionList.value();
    // Interactions close up, unlike animations: six go in, two remain, and the blow moves up to
    // index 1.
    ASSERT_EQ(inter.size(), 2u);
    EXPECT_EQ(inter[0].interactiontype, InteractionType::Touch);
    // Of six events, the animation event keeps the usable 6 and loses "x", and nextPage needs no
    // id. The empty id list, the audio without an id, the camera move without y and the unknown
    // "dance" fall out.
    ASSERT_EQ(inter[0].startevent.size(), 2u);
    EXPECT_EQ(inter[0].startevent[0].id, std::vector<int>{6});
    EXPECT_EQ(inter[0].startevent[1].eventType, EventType::NextPage);
    EXPECT_EQ(inter[1].interactiontype, InteractionType::Blow);
    // Messages count from 1, so "animation 1" is anims[0] and "animation 5" is anims[4].
    EXPECT_TRUE(engine::logcapture::contains("[TEST] animation 1 lacks asset, skipped"));
    EXPECT_TRUE(engine::logcapture::contains("[TEST] animation 5 lacks time, skipped"));
    EXPECT_TRUE(engine::logcapture::contains("event 1 has no animation in its id list"));
    EXPECT_TRUE(engine::logcapture::contains("unknown interactiontype \"shake\""));
    // A page that is not a record, and one without lists, show empty.
    EXPECT_FALSE(d.pagesInfo[1].animationList || d.pagesInfo[1].interactionList);
    EXPECT_FALSE(d.pagesInfo[2].textContent || d.pagesInfo[2].animationList);
    // Not a description at all.
    for (const char* bad : {"[]", "3", "\"x\"", "{}", "null"})
        EXPECT_FALSE(parseDescription(engine::parseJson(bad), kTag)) << bad;
}

TEST(PageDescription, MediaNames) {
    EXPECT_EQ(storyLayerFile("1", 2, 1), "1_story_2_1.jpg");
    EXPECT_EQ(storyLayerFile("1", 2, 6), "1_story_2_6.png");
    EXPECT_EQ(articleTileIndex(2, 3, 9), 12);
    EXPECT_EQ(articleTileFile("7", 2, articleTileIndex(2, 3, 9)), "7_article_2_12.png");
    EXPECT_EQ(articleTileFile("7", 1, 1), "7_article_1_1.jpg");
    EXPECT_EQ(frameListPath("bird.png"), "bird.json");
    EXPECT_EQ(frameListPath("png/apng.png"), "json/ajson.json");  // every "png"
    EXPECT_EQ(lightIconName("home.png"), "home_light.png");
}

TEST(PageDescription, NamesFromADescriptionPassContentDeliveryChecks) {
    struct Case {
        const char* folder;
        const char* name;
        // With true a name may hold a slash, as sub/x.png does; with false the same name is
        // refused.
        bool subfolders;
        const char* path;  // nullptr: refused
    };
    // The last three rows keep a good name and spoil the folder, which is checked as well: empty,
    // climbing, and absolute.
    const Case cases[] = {
        {"content/books/a/b", "x.png", false, "content/books/a/b/Animation/x.png"},
        {"content/books/a/b", "sub/x.png", true, "content/books/a/b/Animation/sub/x.png"},
        {"content/books/a/b", "sub/x.png", false, nullptr},
        {"content/books/a/b", "../../../x.png", true, nullptr},
        {"content/books/a/b", "/etc/passwd", true, nullptr},
        {"content/books/a/b", "a\\b.png", true, nullptr},
        {"content/books/a/b", ".hidden.png", true, nullptr},
        {"content/books/a/b", "", true, nullptr},
        {"", "x.png", true, nullptr},
        {"content/../x", "x.png", true, nullptr},
        {"/content", "x.png", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " | " + c.name);
        auto p = mediaPath(c.folder, "Animation/", c.name, c.subfolders, kTag);
        if (c.path)
            EXPECT_EQ(p.value_or("(refused)"), c.path);
        else
            EXPECT_FALSE(p);
    }
    // A layer file name built from the description's number is one component.
    EXPECT_FALSE(mediaPath("content/b", "", storyLayerFile("../1", 1, 1), false, kTag));
}

TEST(PageDescription, ReadingAFileThatIsMissingOrBroken) {
    testsupport::Harness h;
    // This text breaks off after its first key, so it fails as JSON, while the "[]" of the next
    // file parses and fails only for its shape. With none.json, which is not written, that makes
    // three failures, each with its own reason in why.
    engine::files::writeFile("content/x/d.json", "{\"mainInfo\": ", engine::BaseDir::Caches);
    engine::files::writeFile("content/x/e.json", "[]", engine::BaseDir::Caches);
    std::string why;
    EXPECT_FALSE(readDescription("content/x", "none.json", engine::BaseDir::Caches, kTag, &why));
    EXPECT_EQ(why, "cannot read content/x/none.json");
    EXPECT_FALSE(readDescription("content/x", "d.json", engine::BaseDir::Caches, kTag, &why));
    EXPECT_NE(why.find("is not valid JSON"), std::string::npos);
    EXPECT_FALSE(readDescription("content/x", "e.json", engine::BaseDir::Caches, kTag, &why));
    EXPECT_EQ(why, "content/x/e.json is not a description");
    EXPECT_FALSE(readDescription("../x", "d.json", engine::BaseDir::Caches, kTag, &why));
}

}  // namespace
