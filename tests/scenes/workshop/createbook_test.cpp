// The new-book form: its refusals, the language buttons, the cover from the
// photo library, books made by a known user (each with its cover, the last one
// opening its page editor), and offline without an account the device's own book.
#include "scenes/workshop/createbook.h"

#include <gtest/gtest.h>

#include "corelib/ui/commonUi.h"
#include "scenes/workshop/editbookpage.h"
#include "scenes/workshop/workshop.h"
#include "scenes/workshop/workshop_fixture.h"

namespace {

using engine::BaseDir;
using engine::Table;
using engine::Value;
using scenes::workshop::CreateBook;
using scenes::workshop::EditBookPage;

class CreateBookForm : public testsupport::WorkshopApp {
  protected:
    CreateBook* openForm() {
        return open<CreateBook>(CreateBook::kName, Value(Table::object({{"booktype", "new"}})));
    }
    bool lit(const CreateBook& f, const std::string& code) {
        return corelib::commonUI::isOn(*f.languageButtons.at(code)).truthy();
    }
    std::string alertTitle() {
        auto* a = openAlert();
        return a ? a->title : "";
    }
    void closeAlert() { ASSERT_TRUE(app->tapNamed("alertButton1")); }
};

TEST_F(CreateBookForm, RefusalsThenBooksWithTheirCoverAndTheLastOneOpensItsEditor) {
    startOnline();
    libraryPicture();
    auto* f = openForm();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->languageButtons.size(), 5u);
    EXPECT_TRUE(lit(*f, "en"));
    EXPECT_FALSE(lit(*f, "de"));

    tapTile("createbook.start");
    EXPECT_EQ(alertTitle(), app::_t("missing_title"));
    EXPECT_EQ(openAlert()->message, app::_t("please_define_a_title"));
    closeAlert();
    typeInto(f->titleField, "   ");  // blanks are a title
    tapTile("createbook.start");
    EXPECT_EQ(alertTitle(), app::_t("missing_cover"));
    EXPECT_EQ(openAlert()->message, app::_t("please_define_a_cover"));
    closeAlert();
    auto& cm = app::contentManager();
    EXPECT_EQ(cm.loadWorkshopContent()["currentBook"].asNumber(), 0);

    tapTile("createbook.select_cover");
    ASSERT_TRUE(app->runUntil([&] { return f->coverPicked; }, 1000));
    EXPECT_EQ(f->coverGroup->numChildren(), 1u);
    EXPECT_TRUE(engine::files::exists(CreateBook::kCover, BaseDir::Temporary));
    tapTile("createbook.lang.de");
    EXPECT_EQ(f->language, "de");
    EXPECT_TRUE(lit(*f, "de"));
    EXPECT_FALSE(lit(*f, "en"));

    // Made twice by hand: two books, each numbered and with the cover.
    Value one = f->startBook(), two = f->startBook();
    ASSERT_TRUE(one.isTable() && two.isTable());
    EXPECT_EQ(one["id"].asString(), "book1");
    EXPECT_EQ(two["id"].asString(), "book2");
    for (const Value& b : {one, two}) {
        EXPECT_TRUE(engine::files::exists(b["path"].asString() + "/cover.png", BaseDir::Documents));
        EXPECT_EQ(b["languages"].size(), 1u);
        EXPECT_EQ(b["languages"].at(1).asString(), "de");
        EXPECT_EQ(b["title"]["de"].asString(), "   ");
        EXPECT_TRUE(b["author"].isNil());  // left empty
    }

    typeInto(f->authorField, "Ann");
    tapTile("createbook.start");
    ASSERT_TRUE(reach(EditBookPage::kName, 1000));
    auto* editor = current<EditBookPage>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->book["id"].asString(), "book3");
    EXPECT_EQ(editor->book["author"].asString(), "Ann");
    EXPECT_EQ(editor->language, "de");
    EXPECT_EQ(editor->current, 1);
    Value index = cm.loadWorkshopContent();
    EXPECT_EQ(index["currentBook"].asNumber(), 3);
    EXPECT_TRUE(index[editor->book["fullid"].asString()].isTable());

    // The editor's moves reach the user's index.
    tapTile("editbookpage.select_image");
    ASSERT_TRUE(app->runUntil([&] { return editor->picture != nullptr; }, 1000));
    tapTile("editbookpage.nextPage");
    EXPECT_EQ(editor->current, 2);
    index = engine::parseJson(
        engine::files::readFile(cm.getWorkshopContentFile()->first, BaseDir::Documents)
            .value_or(""));
    EXPECT_EQ(index[editor->book["fullid"].asString()]["pageNb"].asNumber(), 1);
}

TEST_F(CreateBookForm, OfflineWithoutAnAccountStartMakesTheBookForTheDevicesOwnUser) {
    startApp();
    libraryPicture();
    // From the workshop's create tile, as a child gets there.
    ASSERT_NE(open<scenes::workshop::Workshop>(scenes::workshop::Workshop::kName), nullptr);
    tapTile("workshop.create");
    ASSERT_TRUE(reach(CreateBook::kName, 1000));
    auto* f = current<CreateBook>();
    ASSERT_NE(f, nullptr);
    typeInto(f->titleField, "Zoo");
    tapTile("createbook.select_cover");
    ASSERT_TRUE(app->runUntil([&] { return f->coverPicked; }, 1000));
    tapTile("createbook.start");
    ASSERT_TRUE(reach(EditBookPage::kName, 1000)) << app->currentScene();
    EXPECT_EQ(openAlert(), nullptr);
    auto* editor = current<EditBookPage>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->book["fullid"].asString(), "workshop.userdevice.book1");
    const std::string path = editor->book["path"].asString();
    EXPECT_EQ(path, "content/books/userdevice/book1");
    EXPECT_TRUE(engine::files::exists(path + "/content.json", BaseDir::Documents));
    EXPECT_TRUE(engine::files::exists(path + "/cover.png", BaseDir::Documents));
    // The hub lists it beside the create tile.
    auto* hub = open<scenes::workshop::Workshop>(scenes::workshop::Workshop::kName);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->tiles.size(), 2u);
}

TEST_F(CreateBookForm, ABookInProgressDrawsNothingAndBackGoesHome) {
    startApp();
    auto* f =
        open<CreateBook>(CreateBook::kName, Value(Table::object({{"bookInfo", sampleBook(0)}})));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->page, nullptr);
    EXPECT_EQ(f->titleField, nullptr);
    park();
    f = openForm();
    tapTile("createbook.back");
    EXPECT_TRUE(reach(app::gameConfLoader().HOMESCREEN(), 2000));
    // The fields leave with the form.
    EXPECT_EQ(app->find("createbook.title"), nullptr);
}

// The photo tile is no dead tap: without a camera here it takes the cover from
// the library, as the cover tile does.
TEST_F(CreateBookForm, TakePhotoGivesTheCoverFromTheLibraryWithoutACamera) {
    startApp();
    libraryPicture();
    auto* f = openForm();
    ASSERT_NE(f, nullptr);
    tapTile("createbook.take_photo");
    ASSERT_TRUE(app->runUntil([&] { return f->coverPicked; }, 1000));
    EXPECT_EQ(f->coverGroup->numChildren(), 1u);
    EXPECT_TRUE(engine::files::exists(CreateBook::kCover, BaseDir::Temporary));
}

}  // namespace
