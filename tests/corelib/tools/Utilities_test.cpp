/*
 * Exercises the text, digest, table and sprite sheet helpers, the store hook, the records handed
 * out by require and the table printer. The plain helpers are called directly, while the sheet
 * tests first write JSON into the engine's folders and then have the helper read it back. Results
 * are judged by return values, by exceptions or by captured log lines. Where the complete log is
 * compared, it has to be cleared just before the call.
 */
#include "corelib/tools/Utilities.h"

#include <gtest/gtest.h>

#include "../../app/conf_fixture.h"
#include "corelib/coreutils.h"
#include "corelib/tools/debugTablePrint.h"

namespace U = corelib::Utilities;
using engine::Value;

TEST(Utilities, FormEncodingRoundTrips) {
    // Every pair is checked in both directions. A line feed goes out as CR LF, %0D%0A, and must
    // come back as a single \n; the dot is escaped too, and é goes out as its two UTF-8 bytes.
    const std::pair<std::string, std::string> cases[] = {
        {"a b", "a+b"},           {"a+b", "a%2Bb"}, {"x.y", "x%2Ey"},
        {"l1\nl2", "l1%0D%0Al2"}, {"é", "%C3%A9"},  {"", ""},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(U::urlEncode(plain), encoded);
        EXPECT_EQ(U::urlDecode(encoded), plain);
    }
    // Lower case hex is accepted, and the result need not be valid UTF-8: %e9 becomes the lone
    // byte E9. %zz holds no hex digits and %4 is one digit short.
    EXPECT_EQ(U::urlDecode("%e9%zz%4"), "\xE9%zz%4");  // bad escapes stay as they are
    // Text that does not parse gives nil, not an exception, and nil encodes to an empty string,
    // not to null.
    EXPECT_TRUE(U::jsonDecode("{oops").isNil());
    EXPECT_EQ(U::jsonEncode(Value()), "");
}

TEST(Utilities, Sha1DigestIsLowerCaseHex) {
    EXPECT_EQ(U::sha1Digest("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(U::sha1Digest(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(Utilities, TableLengthCountsBothParts) {
    EXPECT_EQ(U::tablelength(engine::parseJson(R"({"a":1,"b":2})")), 2u);
    // Three array items and two named keys give 3 + 2 = 5; an array length alone would give 3.
    auto t = engine::Table::array({1, 2, 3});
    t->set("a", 1);
    t->set("b", 2);
    EXPECT_EQ(U::tablelength(Value(t)), 5u);
}

class SheetTest : public ConfFixture {};

TEST_F(SheetTest, ConvertSpriteSheetInfo) {
    std::string frames;
    // Rows run f11.png, f10.png and so on down to f1.png, then last. So i = 0 is f11 with index 1,
    // i = 10 is f1 with index 11, and last gets 12. Sorting by name would give other numbers.
    for (int i = 0; i < 12; ++i) {
        // Names out of alphabetical order; the file's order decides the numbers.
        std::string name = (i == 11) ? "last" : "f" + std::to_string(11 - i) + ".png";
        if (i) frames += ",";
        frames +=
            R"({"filename":")" + name + R"(","frame":{"x":)" + std::to_string(i * 10) +
            R"(,"y":0,"w":10,"h":20},"spriteSourceSize":{"x":1,"y":2},"sourceSize":{"w":12,"h":24}})";
    }
    engine::files::writeFile("anim.json",
                             R"({"frames":[)" + frames + R"(],"meta":{"size":{"w":120,"h":20}}})",
                             engine::BaseDir::Documents);
    Value d = U::convertSpriteSheetInfo("anim.json");
    EXPECT_EQ(d["getFrameCount"]().asInt(), 12);
    EXPECT_EQ(d["getFrameIndex"]("f11").asInt(), 1);
    EXPECT_EQ(d["getFrameIndex"]("f1").asInt(), 11);
    EXPECT_EQ(d["getFrameIndex"]("last").asInt(), 12);
    // Names are stored without their .png, so a lookup that still carries it finds nothing.
    EXPECT_TRUE(d["getFrameIndex"]("f11.png").isNil());
    Value sheet = d["getSheet"]();
    EXPECT_EQ(sheet["sheetContentWidth"].asInt(), 120);
    // Rows count from 1, so this is the one made with i = 2, at x = 2 * 10 = 20.
    Value f3 = sheet["frames"].at(3);
    EXPECT_EQ(
        engine::toJson(f3),
        R"({"x":20,"y":0,"width":10,"height":20,"sourceX":1,"sourceY":2,"sourceWidth":12,"sourceHeight":24})");

    engine::files::writeFile("noframes.json", "{}", engine::BaseDir::Documents);
    EXPECT_THROW(U::convertSpriteSheetInfo("noframes.json"), std::runtime_error);
    EXPECT_THROW(U::convertSpriteSheetInfo("missing.json"), std::runtime_error);
    EXPECT_TRUE(engine::logcapture::contains("Error when open file : "));
}

TEST_F(SheetTest, AppStoreUsesTheConfiguredId) {
    std::vector<std::string> opened;
    corelib::UiHooks hooks;
    hooks.openStorePage = [&](const std::string& id, const std::string& pkg) {
        opened.push_back(id + "/" + pkg);
        return true;
    };
    corelib::setUiHooks(hooks);
    corelib::coreapp().conf = engine::parseJson(R"({"ios_id":"12345"})");
    // With no arguments the id comes from ios_id and the package stays empty, giving "12345/".
    // Arguments win over the configuration, giving "777/org.x".
    U::appStore();
    U::appStore("777", "org.x");
    EXPECT_EQ(opened, (std::vector<std::string>{"12345/", "777/org.x"}));
    EXPECT_TRUE(engine::logcapture::contains("showing popup with id 12345"));
    // The hook refers to the local vector, so it has to be taken out before the test returns; a
    // later store call would write into a dead object.
    corelib::setUiHooks({});
}

TEST_F(SheetTest, ModuleRecordsOfferEveryOperation) {
    Value u = corelib::coreapp().require("tools.Utilities");
    for (const char* f :
         {"sha1Digest", "jsonEncode", "jsonDecode", "urlEncode", "urlDecode",
          "extractJsonDataAtPath", "convertSpriteSheetInfo", "tablelength", "appStore"})
        EXPECT_TRUE(u[f].isFunction()) << f;
    EXPECT_EQ(u["sha1Digest"]("abc").strRef(), "a9993e364706816aba3e25717850c26c9cd0d89d");
    engine::files::writeFile("d.json", R"({"k":[1,2]})", engine::BaseDir::Temporary);
    EXPECT_EQ(u["extractJsonDataAtPath"]("d.json", "TemporaryDirectory")["k"].size(), 2u);
    EXPECT_TRUE(u["extractJsonDataAtPath"]("d.json").isNil());  // documents by default

    Value p = corelib::coreapp().require("tools.debugTablePrint");
    ASSERT_TRUE(p["tprint"].isFunction());
    engine::logcapture::clear();
    p["tprint2"]("t", engine::parseJson(R"({"a":1})"));
    EXPECT_EQ(engine::logcapture::lines(), (std::vector<std::string>{"tableName : t", "a: 1"}));
}

// The same reader as the app's own descriptors: a trailing ".png" only goes, and a
// rectangle outside the texture leaves its row in place with nothing to draw.
TEST_F(SheetTest, FrameListReadsAsTheDescriptorsDo) {
    engine::files::writeFile(
        "two.json",
        R"({"frames":[{"filename":"a.png.png","frame":{"x":0,"y":0,"w":1,"h":1}},)"
        R"({"filename":"b","frame":{"x":1,"y":0,"w":1,"h":1}},)"
        R"({"filename":"b.png","frame":{"x":2,"y":0,"w":1,"h":1}},)"
        R"({"filename":"png.pngs","frame":{"x":0,"y":0,"w":1,"h":1}},)"
        R"({"filename":"wide.png","frame":{"x":2,"y":0,"w":5,"h":1}},)"
        R"({"filename":"huge.png","frame":{"x":0,"y":0,"w":1e300,"h":1}}],)"
        R"("meta":{"size":{"w":3,"h":1}}})",
        engine::BaseDir::Documents);
    // The texture is 3 by 1. Row 5 starts at x = 2 and is 5 wide, so it would end at 7, and row 6
    // has a width no int can hold. Both lose their names but still count, which keeps the numbers
    // of the other rows steady.
    Value d = U::convertSpriteSheetInfo("two.json");
    // One .png is cut from a.png.png, which leaves a.png as the stored name.
    EXPECT_EQ(d["getFrameIndex"]("a.png").asInt(), 1);
    EXPECT_TRUE(d["getFrameIndex"]("a").isNil());
    EXPECT_EQ(d["getFrameIndex"]("b").asInt(), 3);  // the later of two equal names
    EXPECT_EQ(d["getFrameIndex"]("png.pngs").asInt(), 4);
    EXPECT_TRUE(d["getFrameIndex"]("wide").isNil());
    EXPECT_TRUE(d["getFrameIndex"]("huge").isNil());
    EXPECT_EQ(d["getFrameCount"]().asInt(), 6);
    Value wide = d["getSheet"]()["frames"].at(5);
    EXPECT_EQ(wide["width"].asInt(), 0);
    EXPECT_TRUE(engine::logcapture::contains("two.json: row 5 left out"));

    engine::files::writeFile("nosize.json", R"({"frames":[],"meta":{"size":{"w":1e300,"h":4}}})",
                             engine::BaseDir::Documents);
    EXPECT_THROW(U::convertSpriteSheetInfo("nosize.json"), std::runtime_error);
}

TEST(DebugTablePrint, NestedRecordsIndentByTwoBlanks) {
    engine::logcapture::clear();
    corelib::tprint(engine::parseJson(R"({"a":1,"b":{"c":true}})"));
    EXPECT_EQ(engine::logcapture::lines(), (std::vector<std::string>{"a: 1", "b: ", "  c: true"}));
    engine::logcapture::clear();
    auto t = engine::Table::make();
    // The table holds itself under "self". The printer writes the key and does not go down into it
    // again.
    t->set("self", Value(t));
    corelib::tprint2("cyc", Value(t));  // a cycle does not loop
    EXPECT_EQ(engine::logcapture::lines(), (std::vector<std::string>{"tableName : cyc", "self: "}));
}
