// The workshop screens, with a known user from the online branch against the
// local web service where the content manager must keep that user's workshop
// index, and offline where a book record is enough.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/net/netManager.h"
#include "engine/camera.h"
#include "scenes/media_fixture.h"
#include "support/localService.h"

namespace testsupport {

inline AppOptions onlineMedia(const std::string& dataDir) {
    AppOptions o;
    o.branches = std::vector<std::string>{"online", "autoskip"};
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    o.dataDir = dataDir;
    const int port = localService().port();
    o.beforeStart = [port] { app::gameConfLoader().setSettings(localServiceSettings(port)); };
    return o;
}

class WorkshopApp : public MediaApp {
  protected:
    // The online app on a fresh data folder, logged in by its device id.
    void startOnline() {
        namespace fs = std::filesystem;
        ASSERT_TRUE(localService().running());
        std::string tmpl = (fs::temp_directory_path() / "kidsapp-workshop-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        data_ = tmpl;
        startApp(onlineMedia(data_));
        ASSERT_TRUE(app::networkManager().getUserId().truthy()) << "no user after the login";
    }
    void TearDown() override {
        MediaApp::TearDown();
        if (!data_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(data_, ec);
        }
    }

    // A book record as the content manager makes it, with pictures for its
    // first `pages` pages in the documents folder, that many complete pages
    // unless pageNb says otherwise.
    engine::Value sampleBook(int pages, const std::string& language = "en", int pageNb = -1) {
        const std::string path = "content/books/usertest/book1";
        for (int n = 1; n <= pages; ++n)
            copyIn("Assets/samples/photo1.jpg",
                   path + "/img/page_" + (n < 10 ? "0" : "") + std::to_string(n) + ".jpg",
                   engine::BaseDir::Documents);
        engine::files::makeDir(path + "/mp3/" + language, engine::BaseDir::Documents);
        engine::Value book = engine::parseJson(R"({"fullid": "workshop.usertest.book1",
            "id": "book1", "licence": "usertest", "source": "usertest", "type": "books",
            "sourcetype": "workshop", "prefix": "page_", "status": "WIP", "img": "jpg",
            "audio": "mp3", "pageNb": 0, "path": "content/books/usertest/book1"})");
        book.set("languages", engine::Value(engine::Table::array({engine::Value(language)})));
        book.set("title", engine::Value(engine::Table::object({{language, "Sample"}})));
        book.set("pageNb", pageNb < 0 ? pages : pageNb);
        return book;
    }

    // A picture in the photo library for the pickers.
    static void libraryPicture() {
        ASSERT_TRUE(
            engine::photos::saveFile("Assets/samples/library.png", engine::BaseDir::Resources));
    }
    void tapCentre(const engine::DisplayObjectRef& o) {
        ASSERT_TRUE(o);
        auto b = o->contentBounds();
        app->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // A tile bounces before it acts; a second bounce waits for the first.
    void tapTile(const std::string& name) {
        auto o = app->find(name);
        ASSERT_TRUE(o) << name;
        tapCentre(o);
        app->advance(450);
    }
    void typeInto(const std::shared_ptr<engine::native::TextField>& field,
                  const std::string& text) {
        ASSERT_TRUE(field);
        tapCentre(field);
        ASSERT_TRUE(field->hasFocus());
        field->setText("");
        engine::native::typeText(text);
    }

    std::string data_;
};

}  // namespace testsupport
