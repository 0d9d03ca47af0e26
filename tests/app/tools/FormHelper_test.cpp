// Form fields: the checks, trimming, the masks, the floating entry and the shake.
#include "app/tools/FormHelper.h"

#include <gtest/gtest.h>

#include "engine/nativeui.h"
#include "engine/scene.h"
#include "support/harness.h"

namespace {

namespace form = app::FormHelper;

// The cases fix the edges of the pattern: the last part runs from two to four letters (.co and
// .info pass, .c and .abcde fail), doubled dots pass on both sides of the @, and an underscore
// fails. Nothing is trimmed here, so a leading space makes an otherwise good address fail.
TEST(FormHelper, EmailAddresses) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (auto c :
         {Case{"parent@mail.test", true}, Case{"Parent.Name@Mail.TEST", true},
          Case{"a.b%c+d-e@x.y.z.info", true}, Case{"a@b.co", true}, Case{"a..b@c..d.ef", true},
          Case{"a@b.c", false}, Case{"a@b.abcde", false}, Case{"a_b@c.de", false},
          Case{"a@b@c.de", false}, Case{"@b.de", false}, Case{"a@.de", false}, Case{"a@bde", false},
          Case{"a@b.d-e", false}, Case{" a@b.de", false}, Case{"", false}}) {
        EXPECT_EQ(form::isValidEmail(c.text), c.ok) << c.text;
    }
}

// Digits may follow letters but can't stand alone, so Mum2 passes and 2024 fails. Of the accented
// letters tried, the small ones pass and the capitals fail; spaces, hyphens and apostrophes are
// refused too.
TEST(FormHelper, Nicknames) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (auto c :
         {Case{"Mum2", true}, Case{"zoe", true}, Case{"No\u00ebl", true},
          Case{"\u00e0\u00e2\u00e7\u00e9\u00e8\u00ea\u00eb\u00ee\u00ef", true}, Case{"2024", false},
          Case{"\u00c9lise", false}, Case{"No\u00cbl", false}, Case{"Mum 2", false},
          Case{" Mum", false}, Case{"Jean-Paul", false}, Case{"O'Hara", false}, Case{"", false}}) {
        EXPECT_EQ(form::isValidNickname(c.text), c.ok) << c.text;
    }
}

TEST(FormHelper, Trim) {
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{
             {"  a b  ", "a b"}, {"\t\na\r\n", "a"}, {"   ", ""}, {"", ""}, {"x", "x"}})
        EXPECT_EQ(app::trim(in), out) << in;
}

class FloatingEntry : public ::testing::Test {
  protected:
    // Clears the shared font setting so that each test builds its fields with the same default.
    void SetUp() override { form::setFont(std::nullopt); }

    form::FieldRef place(form::FieldRef f) {
        engine::display::stage().insert(f);
        return f;
    }
    // Taps the field, types into the floating entry and submits.
    void enter(const form::FieldRef& f, const std::string& text, bool clear = true) {
        auto b = f->contentBounds();
        h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        // A fatal assertion in a helper leaves only the helper; the test that called it goes on
        // with its next check.
        ASSERT_TRUE(h.find("floatingEntry"));
        auto* input = engine::native::keyboardFocus();
        ASSERT_TRUE(input);
        // The entry opens with the stored value in it, so without this the typed text would join
        // the old one.
        if (clear) input->setText("");
        engine::native::typeText(text);
        engine::native::pressKey("return");
        h.frames(1);
    }

    testsupport::Harness h;
};

TEST_F(FloatingEntry, StoresTheTrimmedTextAndMasksPasswordsByByte) {
    auto email = place(form::newEmailField(600, 200, "E-mail"));
    auto pass = place(form::newPasswordField(600, 300, "Password"));
    EXPECT_EQ(email->fieldText, "");
    EXPECT_EQ(email->text->text(), "");
    EXPECT_EQ(email->inputType, "email");
    EXPECT_TRUE(pass->isSecure);

    enter(email, "  Parent@Mail.test  ");
    EXPECT_EQ(email->fieldText, "Parent@Mail.test");
    EXPECT_EQ(email->text->text(), "Parent@Mail.test");
    EXPECT_FALSE(h.find("floatingEntry")) << "closed at the submit";
    // Blanks trim to an empty string, and that replaces the stored address; an empty submit is not
    // ignored.
    enter(email, "   ");
    EXPECT_EQ(email->fieldText, "");

    enter(pass, "abc");
    EXPECT_EQ(pass->text->text(), "***");
    // The mask has one star per byte: the accented letter takes two bytes in UTF-8, so three
    // characters give 1 + 1 + 2 = 4 stars.
    enter(pass, "ab\u00e9");
    EXPECT_EQ(pass->text->text(), "****");
    EXPECT_EQ(pass->fieldText, "ab\u00e9");

    // Opened again, the native field holds the real value, hidden; kept as it is.
    auto b = pass->contentBounds();
    // Tapped by hand, since enter would clear the entry before its text could be read.
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    auto* input = engine::native::keyboardFocus();
    ASSERT_TRUE(input);
    EXPECT_EQ(input->text(), "ab\u00e9");
    EXPECT_TRUE(input->isSecure);
    EXPECT_EQ(input->inputType, engine::native::InputType::Default);
    engine::native::pressKey("return");
    h.frames(1);
    EXPECT_EQ(pass->fieldText, "ab\u00e9");
    EXPECT_EQ(pass->text->text(), "****");
}

TEST_F(FloatingEntry, TakesEveryTouchWhileOpenAndClosesOnce) {
    auto email = place(form::newEmailField(600, 200, "E-mail"));
    auto other = place(form::newTextField(600, 400, "Nickname"));
    auto b = email->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    ASSERT_TRUE(engine::native::keyboardFocus());
    // Holds shared ownership, because the field is still used after the entry has closed and a
    // bare pointer could dangle by then.
    auto input = std::static_pointer_cast<engine::native::TextField>(
        engine::native::keyboardFocus()->shared_from_this());
    EXPECT_EQ(input->inputType, engine::native::InputType::Email);
    auto ob = other->contentBounds();
    h.tap((ob.xMin + ob.xMax) / 2, (ob.yMin + ob.yMax) / 2);
    EXPECT_EQ(engine::native::keyboardFocus(), input.get()) << "the field below was reached";
    engine::native::typeText("x@y.zz");
    // Losing the keyboard ends it like a submit; a later submit changes nothing.
    engine::native::setKeyboardFocus(nullptr);
    EXPECT_EQ(email->fieldText, "x@y.zz");
    EXPECT_FALSE(h.find("floatingEntry"));
    input->setText("other@y.zz");
    input->submit();
    EXPECT_EQ(email->fieldText, "x@y.zz");
}

TEST_F(FloatingEntry, AnchorsApplyToTheWholeFieldAndTheShakeComesBack) {
    // Anchor 1 puts the right edge of the whole field at x = 800. The label sits left of the box,
    // so the left edge lies beyond the box's width plus 10.
    auto f = place(form::newEmailField(800, 200, "E-mail", 1, 0.5));
    auto b = f->contentBounds();
    EXPECT_NEAR(b.xMax, 800, 0.5);
    EXPECT_LT(b.xMin, 800 - form::boxWidth - 10) << "the label is part of the field";
    EXPECT_LT(f->label->contentBounds().xMax, f->rect->contentBounds().xMin);

    form::errorShakeField(f, 800);
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        h.advance(100);
        seen.push_back(f->x);
    }
    // One leg per 100 of time: 10 to the left, 10 to the right, twice over, then back to 800. The
    // tolerance of 3.5 lets a sample miss the end of a leg slightly, yet still tells 790, 800 and
    // 810 apart.
    std::vector<double> want{790, 810, 790, 810, 800};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(seen[i], want[i], 3.5) << i;
    h.advance(200);
    EXPECT_DOUBLE_EQ(f->x, 800);
}

}  // namespace
