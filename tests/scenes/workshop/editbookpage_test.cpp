// The page editor on a book record: a new page needs its picture before the
// next one, the moves and the growing page count, the trimmed texts and their
// file, the page files' names, the recorded voice and its preview, "back"
// without saving, and an editor opened without a book.
#include "scenes/workshop/editbookpage.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/tools/popupManager.h"
#include "corelib/ui/commonUi.h"
#include "engine/recording.h"
#include "scenes/workshop/workshop_fixture.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;
using scenes::workshop::EditBookPage;

// Works the page editor by taps and typed text, then checks the outcome twice: in the open
// screen's state and in the files under the book's folder. A test opens the editor on a sample
// record, gives the page a picture, text or voice, and moves or previews, which is what saves. The
// text file and the record are then read back from disk. Where a test opens the editor a second
// time, park() comes in between.
const std::string kBook = "content/books/usertest/book1";

class PageEditor : public testsupport::WorkshopApp {
  protected:
    void SetUp() override {
        startApp();
        libraryPicture();
    }
    void TearDown() override {
        // The switch belongs to the recording module and not to the fixture. Turning it off here
        // also covers a test that stopped early at a failed ASSERT.
        engine::recording::test::useFedInput(false);
        testsupport::WorkshopApp::TearDown();
    }
    EditBookPage* editor(const Value& book) {
        return open<EditBookPage>(EditBookPage::kName, Value(Table::object({{"bookInfo", book}})));
    }
    static bool on(const engine::DisplayObjectRef& lamp) {
        return corelib::commonUI::isOn(*lamp).truthy();
    }
    // Reads the disk at each call, so it shows what has been saved and not what is in the text
    // box.
    static Value texts() {
        return engine::parseJson(
            engine::files::readFile(kBook + "/en.json", BaseDir::Documents).value_or(""));
    }
    // The picture arrives some time after the tap, hence the wait. It is meant for a page without
    // a picture: with one already there, the condition would hold at once.
    void pickPicture(EditBookPage& e) {
        tapTile("editbookpage.select_image");
        ASSERT_TRUE(app->runUntil([&] { return e.picture != nullptr; }, 1000));
    }
};

TEST_F(PageEditor, ANewPageNeedsItsPictureBeforeTheNextOneAndTheTextIsSavedTrimmed) {
    auto* e = editor(sampleBook(0));
    ASSERT_NE(e, nullptr);
    // The editor opens on the page after the last counted one: 0 pages give page 1, and further
    // down 2 give 3 and 9 give 10.
    EXPECT_EQ(e->current, 1);
    EXPECT_FALSE(on(e->textLight));
    EXPECT_FALSE(on(e->imageLight));
    EXPECT_FALSE(on(e->voiceLight));

    tapTile("editbookpage.nextPage");
    auto* a = openAlert();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->title, app::_t("missing_cover"));
    EXPECT_EQ(a->message, app::_t("please_define_page_picture_first"));
    ASSERT_TRUE(app->tapNamed("alertButton1"));
    // The refusal leaves both the page and the page count where they were.
    EXPECT_EQ(e->current, 1);
    EXPECT_EQ(e->book["pageNb"].asNumber(), 0);

    typeInto(e->textBox, "  Once upon a time \n");
    pickPicture(*e);
    EXPECT_TRUE(on(e->imageLight));
    // File names pad the page number to two digits, while the keys of the text file do not:
    // page_01.jpg goes with "page_1".
    EXPECT_TRUE(engine::files::exists(kBook + "/img/page_01.jpg", BaseDir::Documents));
    // The picture covers the screen.
    auto pb = e->picture->contentBounds();
    EXPECT_LE(pb.xMin, 0.5);
    EXPECT_LE(pb.yMin, 0.5);

    tapTile("editbookpage.nextPage");
    EXPECT_EQ(e->current, 2);
    // Moving on is what counts the page, from 0 to 1. The same number must be in the record on
    // disk, which is checked below.
    EXPECT_EQ(e->book["pageNb"].asNumber(), 1);
    EXPECT_EQ(texts()["page_1"].asString(), "Once upon a time");
    Value record = engine::parseJson(
        engine::files::readFile(kBook + "/content.json", BaseDir::Documents).value_or(""));
    EXPECT_EQ(record["pageNb"].asNumber(), 1);
    // Page 2 is new, so nothing of page 1 may remain: the lamp is off and the box is empty.
    EXPECT_FALSE(on(e->imageLight));
    EXPECT_EQ(e->textBox->text(), "");

    tapTile("editbookpage.previousPage");
    EXPECT_EQ(e->current, 1);
    EXPECT_EQ(e->textBox->text(), "Once upon a time");
    EXPECT_TRUE(on(e->textLight));
    EXPECT_TRUE(on(e->imageLight));
    tapTile("editbookpage.previousPage");  // not below page 1, but saved
    EXPECT_EQ(e->current, 1);
    EXPECT_EQ(texts()["page_2"].asString(), "");

    // The preview shows the text just typed, not the one the page opened with.
    typeInto(e->textBox, "The end");
    tapTile("editbookpage.previewPage");
    ASSERT_TRUE(e->previewing);
    EXPECT_EQ(e->previewText->text(), "The end");
    // Opening the preview also saves, so the file already has the new text before the preview is
    // closed.
    EXPECT_EQ(texts()["page_1"].asString(), "The end");
    tapTile("editbookpage.close");
    EXPECT_FALSE(e->previewing);
}

TEST_F(PageEditor, ABookOfTwoPagesOpensAtTheThirdWhichCountsOnceItHasAPicture) {
    auto* e = editor(sampleBook(2));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->current, 3);
    pickPicture(*e);
    // Going backwards counts the new page as well: with its picture, page 3 raises the count from
    // 2 to 3 while the editor moves to page 2.
    tapTile("editbookpage.previousPage");
    EXPECT_EQ(e->book["pageNb"].asNumber(), 3);
    EXPECT_EQ(e->current, 2);
    EXPECT_TRUE(on(e->imageLight));
}

TEST_F(PageEditor, PageTenHasTwoDigitsAndAVoiceIsRecordedThenPlayedInThePreview) {
    auto* e = editor(sampleBook(9));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->current, 10);
    pickPicture(*e);
    EXPECT_TRUE(engine::files::exists(kBook + "/img/page_10.jpg", BaseDir::Documents));
    tapTile("editbookpage.previewPage");  // saves
    EXPECT_TRUE(texts()["page_10"].isString());
    EXPECT_TRUE(e->previewing);
    EXPECT_FALSE(e->editGroup->isVisible);
    EXPECT_FALSE(e->textBox->isVisible);
    tapTile("editbookpage.close");
    EXPECT_FALSE(e->previewing);
    EXPECT_TRUE(e->textBox->isVisible);

    park();
    // Comes before the editor opens. Without fed input the record tile is expected to be dimmed,
    // as the microphone test below shows.
    engine::recording::test::useFedInput(true);
    e = editor(sampleBook(1, "en"));
    ASSERT_EQ(e->current, 2);
    tapTile("editbookpage.recordVoice");
    ASSERT_TRUE(e->recording && e->recording->isRecording());
    // As many samples as the rate per second, so the tone lasts one second; the 1200 ms wait after
    // the preview opens relies on that.
    std::vector<float> tone(engine::Recording::kSampleRate);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(i * 0.06);
    engine::recording::test::feed(tone.data(), tone.size());
    app->advance(100);
    // The same tile that closes a preview ends the recording here, and the voice file is expected
    // once it has been tapped.
    tapTile("editbookpage.close");
    EXPECT_EQ(e->recording, nullptr);
    EXPECT_TRUE(engine::files::exists(kBook + "/mp3/en/page_02.aif", BaseDir::Documents));
    EXPECT_TRUE(on(e->voiceLight));

    // The preview plays it and goes back to editing at its end.
    tapTile("editbookpage.previewPage");
    EXPECT_TRUE(e->previewing);
    app->advance(1200);
    EXPECT_FALSE(e->previewing);

    // Android keeps its own recording format.
    app::contentServices().platformName = [] { return std::string("Android"); };
    tapTile("editbookpage.recordVoice");
    // A quarter of the samples, 0.25 s, is enough here because only the file's name is checked.
    engine::recording::test::feed(tone.data(), tone.size() / 4);
    app->advance(100);
    tapTile("editbookpage.close");
    EXPECT_TRUE(engine::files::exists(kBook + "/mp3/en/page_02.3gp", BaseDir::Documents));
    // Puts back the replaced platform name, which would otherwise still say Android after this
    // test.
    app::resetContentServices();
}

TEST_F(PageEditor, WithoutAMicrophoneRecordShowsUnavailableAndATapSaysWhy) {
    auto* e = editor(sampleBook(1, "en"));
    ASSERT_NE(e, nullptr);
    auto record = app->find("editbookpage.recordVoice");
    ASSERT_TRUE(record);
    // Dimmed, but the tile still takes the tap, which brings up a popup with the reason.
    EXPECT_EQ(record->alpha, 0.3);
    tapTile("editbookpage.recordVoice");
    EXPECT_FALSE(e->previewing) << "no preview opens to record nothing";
    EXPECT_EQ(e->recording, nullptr);
    ASSERT_TRUE(app::popupManager().popupActive);
    EXPECT_EQ(app::popupManager().currentPopup.get("text").asString(), app::_t("no_microphone"));
    EXPECT_FALSE(engine::files::exists(kBook + "/mp3/en/page_02.aif", BaseDir::Documents));
    EXPECT_FALSE(on(e->voiceLight));
}

TEST_F(PageEditor, AnEmptyTextIsStoredEmptyAndBackLeavesWithoutSaving) {
    // The third argument makes the editor open on page 1; without it the same one-page book opens
    // on page 2.
    auto* e = editor(sampleBook(1, "en", 0));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->current, 1);
    tapTile("editbookpage.previewPage");
    tapTile("editbookpage.close");
    // Checked before the value, to tell a text stored as empty from one that is absent.
    ASSERT_TRUE(texts()["page_1"].isString());
    EXPECT_EQ(texts()["page_1"].asString(), "");
    park();
    e = editor(sampleBook(1, "en", 0));
    EXPECT_FALSE(on(e->textLight));
    typeInto(e->textBox, "never saved");
    // Neither a move nor a preview came after the typing, so the file must still have the empty
    // text saved earlier.
    tapTile("editbookpage.back");
    EXPECT_TRUE(reach(app::gameConfLoader().HOMESCREEN(), 2000));
    EXPECT_EQ(texts()["page_1"].asString(), "");
    EXPECT_EQ(app->find("editbookpage.textBox"), nullptr);
}

TEST_F(PageEditor, WithoutABookOrWithAnUnsafeFolderTheEditorGoesHome) {
    Value unsafe = sampleBook(0);
    // The path climbs out of the books folder; the record is otherwise the usual sample, so the
    // refusal comes from the path alone.
    unsafe.set("path", "../../elsewhere");
    for (Value params : {Value(Table::make()), Value(Table::object({{"bookInfo", unsafe}}))}) {
        ASSERT_TRUE(engine::composer().gotoScene(EditBookPage::kName, "", 0, params));
        EXPECT_TRUE(reach(app::gameConfLoader().HOMESCREEN(), 2000));
        park();
    }
    // Both cases end on the home screen, so only these two log lines show that each was turned
    // away for its own reason.
    EXPECT_TRUE(app->logged("[EDIT BOOK PAGE] no book to edit"));
    EXPECT_TRUE(app->logged("[EDIT BOOK PAGE] refused book folder ../../elsewhere"));
}

}  // namespace
