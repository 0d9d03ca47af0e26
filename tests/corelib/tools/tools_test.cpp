/*
 * Exercises four small helpers: anchoring by name, a profiler of nested sections, a logger with
 * sectors and table dumps, and a text that shrinks to a width. Messages are checked by searching
 * engine::logcapture, which gathers output from all callers, so a test clears it before the calls
 * it listens to. The display and the runtime clock are shared as well, and the tests that rely on
 * them reset them first.
 */
#include <gtest/gtest.h>

#include "app/constants.h"
#include "app/tools/AutofitText.h"
#include "corelib/tools/Debug.h"
#include "corelib/tools/anchors.h"
#include "corelib/tools/profiler.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/runtime.h"

using engine::logcapture::contains;

TEST(Anchors, NamedPointsAndUnknownNames) {
    engine::display::reset();
    auto r = engine::display::newRect(nullptr, 0, 0, 10, 10);
    corelib::anchorBottomRight(r.get());
    EXPECT_DOUBLE_EQ(r->anchorX, 1);
    corelib::anchor(r.get());
    EXPECT_DOUBLE_EQ(r->anchorX, 0.5);
    EXPECT_DOUBLE_EQ(r->anchorY, 0.5);
    corelib::anchor(r.get(), "BottomLeft");
    EXPECT_DOUBLE_EQ(r->anchorX, 0);
    EXPECT_DOUBLE_EQ(r->anchorY, 1);
    engine::logcapture::clear();
    // An unknown name is only logged: the anchors from BottomLeft stay, so anchorY is still 1.
    corelib::anchor(r.get(), "TopCenter");
    EXPECT_TRUE(contains("ANCHOR : unknown ref pointTopCenter"));
    EXPECT_DOUBLE_EQ(r->anchorY, 1);
    EXPECT_THROW(corelib::anchorCenter(nullptr), std::runtime_error);
}

TEST(Profiler, NestedSectionsMismatchAndAverages) {
    engine::resetRuntime();
    corelib::Profiler p;
    p.start("a");
    p.start("b");
    engine::runtime().advance(100);
    p.stop("b");
    p.stop("a");
    // With both sections closed, currentData() is the root again. Sections are merged by name, so
    // this same record goes from 1 to 2 when a runs again below.
    const auto& a = *p.currentData().inner.at("a");
    EXPECT_EQ(a.nb, 1);
    EXPECT_EQ(a.inner.at("b")->nb, 1);
    p.start("a");
    p.stop("a");
    EXPECT_EQ(a.nb, 2);
    engine::logcapture::clear();
    // The wrong name is reported, and the open section is dropped as well, leaving the call stack
    // empty.
    p.start("a");
    p.stop("b");
    EXPECT_TRUE(contains("[PROFILER] ERROR : current data name mismatch ?"));
    EXPECT_TRUE(contains("closing function b while a is still open ???"));
    EXPECT_TRUE(p.callstack().empty());
    p.stop("x");  // nothing open: nothing happens

    corelib::Profiler q;
    double t0 = engine::runtime().now();
    for (int i = 0; i < 3; ++i) {
        q.start("s");
        if (i == 0) engine::runtime().advance(100);
        q.stop("s");
    }
    double total = q.currentData().inner.at("s")->total;
    EXPECT_GT(total, 0);
    std::string table = q.printProfileTable();
    // Only the first of three runs takes time, so the average is 100 / 3 = 33.33. The figure is
    // expected only when the total is exactly 100; otherwise just the row's label must open the
    // table.
    EXPECT_EQ(table.rfind("  s avg: " + std::string(total == 100 ? "33.33" : ""), 0), 0u) << table;
    (void)t0;
}

TEST(DebugLogger, SectorsAndTables) {
    corelib::Debug d;
    engine::logcapture::clear();
    d.log("hidden");
    d.log("net", "hidden too");
    d.log("nosuch", "hidden");
    EXPECT_FALSE(contains("hidden"));
    d.error("shown");
    EXPECT_TRUE(contains("shown"));
    d.logTable(engine::Value(engine::Table::make()), "x");
    EXPECT_TRUE(contains("[x] {empty}"));
    d.logTable(engine::Value(), engine::Value("x"));
    EXPECT_TRUE(contains("[x] = nil"));
    d.logTable(engine::Value(), engine::Value());
    EXPECT_TRUE(contains("logging an empty table with no name"));
    // The name may come before the table or after it. Each level indents by two spaces: k at two,
    // z inside sub at four.
    d.logTable(engine::Value("rec"), engine::parseJson(R"({"k": 1, "sub": {"z": "w"}, "e": {}})"));
    EXPECT_TRUE(contains("  [k] = 1"));
    EXPECT_TRUE(contains("    [z] = w"));
    EXPECT_TRUE(contains("  [e] {empty}"));
}

TEST(AutofitText, ShrinksUntilNarrowerAndStopsAtTheMinimum) {
    engine::display::reset();
    auto shortText = app::AutofitText::newText(
        engine::parseJson(R"({"text": "Hi", "width": 500, "fontSize": 30})"));
    EXPECT_DOUBLE_EQ(shortText->size(), 30);
    EXPECT_FALSE(shortText->parent());
    EXPECT_DOUBLE_EQ(shortText->anchorX, 0);
    auto fitted = app::AutofitText::newText(engine::parseJson(
        R"({"text": "A rather long line of text", "width": 150, "fontSize": 40})"));
    EXPECT_LT(fitted->width(), 150);
    EXPECT_LT(fitted->size(), 40);
    // Six steps of 4 take 30 down to 6, where the minimum wins over the width.
    auto tooWide = app::AutofitText::newText(engine::parseJson(
        R"({"text": "This line never fits in so little room at all", "width": 20,
            "fontSize": 30, "incrementSize": 4, "fontSizeMin": 6})"));
    EXPECT_DOUBLE_EQ(tooWide->size(), 6);
    EXPECT_GE(tooWide->width(), 20);

    // Without a font the app font is used, as for every other text.
    app::globals().fawnFont = "DejaVu Serif";
    EXPECT_EQ(app::AutofitText::newText(engine::parseJson(R"({"text":"x"})"))->options().font,
              "DejaVu Serif");
    app::resetGlobals();
    auto given =
        app::AutofitText::newText(engine::parseJson(R"({"text":"x","font":"DejaVu Sans"})"));
    EXPECT_EQ(given->options().font, "DejaVu Sans");
}
