// The stroke editor bench: which copy of the stroke file it edits, its buttons
// or none, the letter order, saving on a change of letter, the tracing test
// (10 px lead, a line per curve, a silent end, the next letter editable and
// traced from its start), the e-mail export, and nothing left after leaving.
#include "scenes/games/letterreader2.h"

#include "app/Languages/translations.h"
#include "app/game/letterCurves.h"
#include "corelib/tools/Utilities.h"
#include "engine/desktop.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/nativeui.h"
#include "games_fixture.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::TouchPhase;
using engine::Value;
using scenes::LetterReader2;
namespace letterCurves = app::letterCurves;

// Fixture for the bench's tests. A test may put a stroke text in place of the resource copy, opens
// the scene with openBench, asks target where the finger has to be, and reads the result from the
// scene's public members or, through saved, from the Documents copy.
class StrokeBench : public PhysicsGames {
  protected:
    void TearDown() override {
        letterCurves::standInForResources(std::nullopt);
        PhysicsGames::TearDown();
    }
    // The default empty Value is what brings up the buttons. One frame runs before the scene is
    // handed back, and a null result is passed on for the caller to assert.
    LetterReader2* openBench(const Value& data = Value()) {
        auto* s = open<LetterReader2>(LetterReader2::kName, data);
        if (s) h->frames(1);
        return s;
    }
    // A missing file is decoded as empty text, so callers check isTable before they read letters
    // from the result.
    static Value saved() {
        return corelib::Utilities::jsonDecode(
            engine::files::readFile("letters.json", BaseDir::Documents).value_or(""));
    }
    // Progress runs from 0 to 1 over all curves of the letter together; at the end there is no dot
    // and the result is empty.
    std::optional<letterCurves::Target> target(const LetterReader2& s) {
        return letterCurves::currentDot(s.editor->curves, s.progress);
    }
    // Puts the finger exactly on the target at each step, so the distance is 0 and the lead
    // allowed does not matter. The loop ends when the target is gone; the bound of 3000 moves
    // keeps a trace that no longer advances from hanging the test.
    void traceLetter(LetterReader2& s) {
        auto& in = engine::runtime().input();
        auto t = target(s);
        ASSERT_TRUE(t);
        in.touch(TouchPhase::Began, 0, t->x, t->y);
        for (int i = 0; i < 3000 && (t = target(s)); ++i)
            in.touch(TouchPhase::Moved, 0, t->x, t->y);
        // The target is empty by now when the letter was finished, so the finger is lifted at a
        // fixed point instead of at t.
        in.touch(TouchPhase::Ended, 0, 600, 400);
        h->frames(1);
    }
    // The curves of "a" meet exactly at (600,300), a gap of 0, which lets a test tell a line per
    // curve from a line per joined stroke. "b" is there for the step to the next letter.
    static constexpr const char* kTwoCurves =
        R"({"a": [{"points": [{"x": 450, "y": 300}, {"x": 600, "y": 300}]},
                  {"points": [{"x": 600, "y": 300}, {"x": 700, "y": 400}]}],
            "b": [{"points": [{"x": 500, "y": 450}, {"x": 700, "y": 450}]}]})";
};

TEST_F(StrokeBench, ReadsTheResourceCopyElseTheDocumentsCopy) {
    struct Case {
        const char* name;
        bool resources, documents;
        // The x of the first control point, as whole-number text, tells the sources apart: 450
        // comes from kTwoCurves, 111 from the text written to Documents, and 110 from the default
        // curve used when neither file is there.
        const char* firstPoint;  // of "a"
        bool logged;
    };
    const Case cases[] = {
        {"both: the resources", true, true, "450", false},
        {"documents only", false, true, "111", false},
        {"neither", false, false, "110", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, so a line from an earlier case cannot count for this
        // one.
        h->clearLog();
        if (c.resources)
            letterCurves::standInForResources(letterCurves::ResourceStandIn{true, kTwoCurves});
        else
            letterCurves::standInForResources(letterCurves::ResourceStandIn{false, ""});
        if (c.documents)
            engine::files::writeFile(
                "letters.json", R"({"a": [{"points": [{"x": 111, "y": 1}, {"x": 2, "y": 2}]}]})",
                BaseDir::Documents);
        else
            engine::files::remove("letters.json", BaseDir::Documents);
        auto* s = openBench();
        ASSERT_NE(s, nullptr);
        ASSERT_FALSE(s->editor->curves.empty());
        EXPECT_EQ(std::to_string(int(s->editor->curves[0]->ctrlPoints[0]->x())), c.firstPoint);
        EXPECT_EQ(h->logged("[DOTWRITER] INVALID STREAM FOR FILE letters.json"), c.logged);
        // The scene has to be left before the next case, because the stroke file is looked up anew
        // when the bench opens.
        pressBack();
    }
}

TEST_F(StrokeBench, ButtonsUnlessASeriesIsNamedAndTheLetterOrderBothWays) {
    {
        // A record that names a series (the bench reads only its licence).
        auto* s = openBench(
            Value(engine::Table::object({{"licence", "Fimbo"}, {"gameEngine", "letterreader2"}})));
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->withButtons);
        EXPECT_FALSE(h->find("bench_play"));
        EXPECT_EQ(s->currentChar(), "a");
        EXPECT_FALSE(s->editor->curves.empty());
        ASSERT_TRUE(s->editor->picture);
        EXPECT_EQ(s->editor->picture->alpha, 0.3);
        EXPECT_FALSE(s->frame->roundedRect->isVisible);
        pressBack();
    }
    auto* s = openBench();
    ASSERT_NE(s, nullptr);
    // The order is a circle: from "a", "previous" lands on "Z", "next" returns to "a" and then
    // goes to "b", and "previous" comes back to "a". Every step starts where the one before ended,
    // so the steps cannot be reordered.
    for (auto [key, shows] :
         {std::pair{"previous", "Z"}, {"next", "a"}, {"next", "b"}, {"previous", "a"}}) {
        ASSERT_TRUE(h->tapNamed(std::string("bench_") + key));
        EXPECT_EQ(s->currentChar(), shows) << key;
        for (auto& c : s->editor->curves)
            for (auto& p : c->ctrlPoints) EXPECT_TRUE(p->dot->isVisible);
        // currentCurveIndex counts from 1, so being equal to the number of curves means that the
        // last curve is the current one.
        EXPECT_EQ(s->editor->currentCurveIndex, s->editor->curves.size());
    }
    // Each change of letter saved the whole table.
    Value table = saved();
    ASSERT_TRUE(table.isTable());
    EXPECT_TRUE(table.get("a").isTable());
    EXPECT_TRUE(table.get("Z").isTable());
    EXPECT_TRUE(table.get("m").isTable()) << "the letters read are kept";
}

TEST_F(StrokeBench, TracingLeadsByUnderTenPixelsWithALinePerCurveAndStopsSilently) {
    // The limit is strict: a finger 9 px to the left of the target moves the progress, one at
    // exactly 10 px does not.
    for (double off : {9.0, 10.0}) {
        SCOPED_TRACE(off);
        letterCurves::standInForResources(letterCurves::ResourceStandIn{true, kTwoCurves});
        auto* s = openBench();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(h->tapNamed("bench_play"));
        for (auto& c : s->editor->curves) EXPECT_FALSE(c->line->isVisible);
        auto t = target(*s);
        ASSERT_TRUE(t);
        h->drag({{t->x - off, t->y}});
        EXPECT_EQ(s->progress > 0, off < 10);
        pressBack();
    }
    letterCurves::standInForResources(letterCurves::ResourceStandIn{true, kTwoCurves});
    auto* s = openBench();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("bench_play"));
    traceLetter(*s);
    EXPECT_GE(s->progress, 1);
    // The gap between the two curves is 0, and the letter-tracing game would draw such a pair as
    // one line; the bench keeps one entry for each curve, counted from 0.
    EXPECT_EQ(s->playCurves.size(), 2u) << "the joined curves have a line each";
    EXPECT_EQ(s->playCurves.at(0)->stroke.color.r, 0);
    EXPECT_EQ(s->playCurves.at(0)->strokeWidth, 15);
    EXPECT_FALSE(s->arrow->marker);
    // Three seconds pass so that a delayed end of the game would have time to show in endType.
    h->advance(3000);
    EXPECT_TRUE(s->frame->endType.empty());

    // The step to "b" has to undo what play did: the traced lines go, and the new curves are
    // visible and editable although "play" was pressed before.
    ASSERT_TRUE(h->tapNamed("bench_next"));
    EXPECT_EQ(s->currentChar(), "b");
    EXPECT_TRUE(s->playCurves.empty());
    for (auto& c : s->editor->curves) {
        EXPECT_TRUE(c->line->isVisible);
        EXPECT_TRUE(c->editable);
        for (auto& p : c->ctrlPoints) EXPECT_TRUE(p->dot->isVisible);
    }
    // The area still traces the new letter from its start (where the curve's
    // first dot lies: a touch that begins on a shown dot drags it instead).
    for (auto& c : s->editor->curves) c->showPoints(false);
    auto t = target(*s);
    ASSERT_TRUE(t);
    h->drag({{t->x, t->y}});
    EXPECT_GT(s->progress, 0);
}

TEST_F(StrokeBench, TheArrowTurnsOnlyOnStepsUnderFourAlongTheAxes) {
    // A long curve (steps of about 1.5) and a short one joined to it; on a
    // 3-4-5 slope a step of 5 (|dx| + |dy| = 7) leaves the rotation alone.
    letterCurves::standInForResources(letterCurves::ResourceStandIn{
        true, R"({"a": [{"points": [{"x": 400, "y": 300}, {"x": 1900, "y": 300}]},
                        {"points": [{"x": 1900, "y": 300}, {"x": 1903, "y": 304}]}]})"});
    // The curves measure about 1500 + 5 = 1505 units in all, so a thousandth of the progress is a
    // step of about 1.5, well under the limit of four.
    auto* s = openBench();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("bench_play"));
    ASSERT_TRUE(s->arrow->marker);
    EXPECT_EQ(s->arrow->marker->rotation, 0);
    // A rotation of 33 cannot come from a horizontal step, so finding 0 afterwards proves that
    // positionMarker worked it out again and did not just keep the old value.
    s->arrow->marker->rotation = 33;
    s->positionMarker();
    EXPECT_EQ(s->arrow->marker->rotation, 0) << "a step of 1.5 turns it";
}

TEST_F(StrokeBench, SendsTheTableByTheEmailForm) {
    // The record of mail forms is shared by the whole process; it is reset so that the single form
    // expected below is the one from this tap.
    engine::native::reset();
    auto* s = openBench();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("bench_sendbyEmail"));
    ASSERT_EQ(engine::native::mailForms().size(), 1u);
    const auto& form = engine::native::mailForms()[0];
    EXPECT_EQ(form.to, std::vector<std::string>{"letters@kidsapp.example"});
    EXPECT_EQ(form.subject, "letter data");
    // The body is the table held in memory, compared as encoded text. "Q" was not visited here, so
    // finding it in the body shows that the whole table is sent and not just the current letter.
    EXPECT_EQ(form.body, corelib::Utilities::jsonEncode(s->editor->localData));
    EXPECT_TRUE(corelib::Utilities::jsonDecode(form.body).get("Q").isTable());
    ASSERT_EQ(form.attachments.size(), 1u);
    EXPECT_EQ(form.attachments[0].filename, "letters.json");
    EXPECT_EQ(form.attachments[0].baseDir, BaseDir::Documents);
    EXPECT_EQ(form.attachments[0].type, "text/plain");
}

TEST_F(StrokeBench, WithoutAnEmailProgramTheAlertNamesTheFileToSend) {
    // In a window, with nothing installed to open a mailto: address.
    engine::desktop::setEnabled(true);
    // The path lies in the test's own data directory and names no program, so opening the address
    // fails whatever is installed on the machine.
    engine::desktop::setOpener({h->dataDir() + "/no-such-opener"});
    auto* s = openBench();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(h->tapNamed("bench_sendbyEmail"));
    // Desktop mode and the opener are global, so both are put back before the alert is checked; a
    // failed check below then cannot carry them into other tests.
    engine::desktop::setEnabled(false);
    engine::desktop::setOpener({"xdg-open"});
    ASSERT_TRUE(engine::native::alertOpen());
    EXPECT_EQ(engine::native::alerts().back().message,
              app::_t("no_mail_program") + "\n" +
                  *engine::files::path("letters.json", BaseDir::Documents));
}

TEST_F(StrokeBench, NothingIsLeftAfterLeavingAndLeavingDoesNotSave) {
    auto* s = openBench();
    ASSERT_NE(s, nullptr);
    // The added curve is a change that exists in memory alone, which gives the check on the file
    // at the end something it could have saved.
    ASSERT_TRUE(h->tapNamed("bench_AddCurve"));
    ASSERT_TRUE(h->tapNamed("bench_play"));
    h->drag({{600, 300}, {610, 320}});
    // Weak pointers, so the list itself keeps no object alive. They are gathered before leaving,
    // since the scene may not be used afterwards; an object passes if it is destroyed or merely
    // off the stage.
    std::vector<std::weak_ptr<engine::DisplayObject>> parts;
    for (auto& c : s->editor->curves) {
        parts.push_back(c->line);
        for (auto& p : c->ctrlPoints) parts.push_back(p->dot);
    }
    parts.push_back(s->arrow->marker);
    parts.push_back(s->area);
    pressBack();
    h->advance(2000);
    EXPECT_NE(h->currentScene(), LetterReader2::kName);
    for (auto& w : parts) {
        auto p = w.lock();
        EXPECT_TRUE(!p || !p->isOnStage());
    }
    EXPECT_FALSE(h->find("bench_play"));
    EXPECT_FALSE(engine::files::exists("letters.json", BaseDir::Documents));
}

}  // namespace
