// The stroke file: what is read is what is written back (UTF-8 letters, letters
// of no list, empty lines, the file's order), and what cannot be used.
#include "app/game/letterStrokes.h"

#include <gtest/gtest.h>

#include "engine/files.h"
#include "support/appHarness.h"

namespace {

using app::letterStrokes::Strokes;
namespace ls = app::letterStrokes;

TEST(LetterStrokes, EverythingReadIsWrittenBackInTheFilesOrder) {
    const char* text = R"({"z": [[[1, 2], [3, 4]], []], "\u00e9": [[[256, 256]]], "\u0153": [[]],
                           "a": [[[10.5, 20]]]})";
    const Strokes s = ls::parse(text);
    ASSERT_EQ(s.letters().size(), 4u);
    EXPECT_EQ(s.letters()[0].first, "z");
    EXPECT_EQ(s.letters()[1].first, "\xc3\xa9");  // é, two bytes from 195
    EXPECT_EQ(s.letters()[2].first, "\xc5\x93");  // a letter no list names
    ASSERT_EQ(s.find("z")->size(), 2u);
    EXPECT_TRUE((*s.find("z"))[1].empty());  // an empty line stays
    EXPECT_DOUBLE_EQ((*s.find("a"))[0][0].x, 10.5);
    EXPECT_EQ(s.find("b"), nullptr);

    const Strokes back = ls::parse(ls::toText(s));
    ASSERT_EQ(back.letters().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.letters()[i].first, s.letters()[i].first);
        ASSERT_EQ(back.letters()[i].second.size(), s.letters()[i].second.size());
        for (size_t j = 0; j < s.letters()[i].second.size(); ++j)
            EXPECT_EQ(back.letters()[i].second[j].size(), s.letters()[i].second[j].size());
    }
    // Indented, and a replaced letter keeps its place.
    EXPECT_NE(ls::toText(s).find("\n  "), std::string::npos);
    Strokes t = s;
    t.set("\xc3\xa9", {{{1, 1}}, {}});
    t.set("b", {});
    EXPECT_EQ(t.letters()[1].first, "\xc3\xa9");
    EXPECT_EQ(t.letters()[1].second.size(), 2u);
    EXPECT_EQ(t.letters().back().first, "b");
    EXPECT_EQ(ls::toText(Strokes()), "{}\n");
}

TEST(LetterStrokes, WhatCannotBeUsedIsLeftOutAndTheRestKept) {
    struct Case {
        const char* text;
        size_t letters;
    };
    for (const Case& c :
         {Case{"", 0}, Case{"{\"a\": [[[1, 2]]", 0}, Case{"[1, 2]", 0}, Case{"\"a\"", 0},
          Case{R"({"a": 3, "b": [[[1, 2]]]})", 1}, Case{R"({"a": {"x": 1}})", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ls::parse(c.text).letters().size(), c.letters);
    }
    // Points that are not two numbers of the grid (with a grid of margin) go;
    // their line stays, so line numbers hold.
    const Strokes s = ls::parse(R"({"a": [[[1], [1, "x"], [5, 6], 7, [1e300, 5], [5, -513],
        [1024, -512]], "no line", [[8, 9]]]})");
    ASSERT_EQ(s.find("a")->size(), 3u);
    ASSERT_EQ((*s.find("a"))[0].size(), 2u);
    EXPECT_DOUBLE_EQ((*s.find("a"))[0][0].y, 6);
    EXPECT_DOUBLE_EQ((*s.find("a"))[0][1].x, 1024);
    EXPECT_TRUE((*s.find("a"))[1].empty());
}

TEST(LetterStrokes, TheEditorsCopyWinsAndAFolderInTheWayFailsTheSave) {
    testsupport::AppHarness h;
    // The shipped copy has every letter a to z.
    const Strokes shipped = ls::readResources();
    for (char c = 'a'; c <= 'z'; ++c) EXPECT_NE(shipped.find(std::string(1, c)), nullptr) << c;
    EXPECT_EQ(ls::readForEditing().letters().size(), shipped.letters().size());

    Strokes mine;
    mine.set("q", {{{1, 2}}, {}});
    ASSERT_TRUE(ls::writeDocuments(mine));
    const Strokes again = ls::readForEditing();
    ASSERT_EQ(again.letters().size(), 1u);
    EXPECT_EQ(again.find("q")->size(), 2u);

    // A folder where the file should be: nothing written, false, a log line.
    ASSERT_TRUE(engine::files::remove(ls::kDocumentsPath, engine::BaseDir::Documents));
    ASSERT_TRUE(engine::files::makeDir(ls::kDocumentsPath, engine::BaseDir::Documents));
    h.clearLog();
    EXPECT_FALSE(ls::writeDocuments(mine));
    EXPECT_TRUE(h.logged("[LETTERS] cannot write letters2.json"));
    // And the editor falls back to the shipped copy.
    EXPECT_EQ(ls::readForEditing().letters().size(), shipped.letters().size());
}

}  // namespace
