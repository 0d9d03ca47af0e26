/*
 * Runs selectImage against a synthetic camera and photo library and checks the saved file and the
 * result handed to the callback. A call only places a request; the picture arrives when the test
 * calls answer(), just as a user would take time to choose. It is then written to the temporary
 * folder under the target name, and the callback receives the path, the directory and the display
 * object. A test must therefore call selectImage, then answer, and only then look at results.
 */
#include "app/tools/workshopTools.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../corelib/ui/ui_fixture.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/objectData.h"
#include "engine/files.h"

namespace wt = app::workshopTools;
using engine::Table;
using engine::Value;

namespace {

// A synthetic camera and library: each answers with a generated picture (or
// nothing when the parent cancels) and records what it was asked.
class WorkshopToolsTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        wt::PhotoSource s;
        s.hasCamera = [this] { return hasCamera; };
        s.pick = [this](const wt::PhotoRequest& r,
                        std::function<void(engine::DisplayObjectRef)> done) {
            requests.push_back(r);
            // The request is a reference that may be gone by the time the answer runs, so the
            // camera flag and done are copied in. cancel and the library size are read through
            // this, at the moment of answering.
            pending = [this, done, camera = r.camera] {
                if (cancel) return done(nullptr);
                // The two sources differ in size and colour, so a saved width of 320 shows that
                // the camera was used.
                const int w = camera ? 320 : libraryW, h = camera ? 240 : libraryH;
                std::vector<std::uint32_t> px(size_t(w) * h, camera ? 0xff2080ff : 0xffff8020);
                auto p = engine::files::root(engine::BaseDir::Temporary) + "/synthetic.png";
                // w * 4 is the length of a row in bytes, four per pixel. If saving fails, the
                // assertion leaves this lambda and done is not called.
                ASSERT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, p));
                auto img =
                    engine::display::newImage(nullptr, "synthetic.png", engine::BaseDir::Temporary);
                // Takes the image off the display so that it arrives without a parent; img keeps
                // it alive.
                img->removeSelf();
                done(img);
            };
        };
        wt::setPhotoSource(s);
    }
    void TearDown() override {
        // The source's functions capture this fixture, so an empty one replaces them before it
        // goes.
        wt::setPhotoSource({});
        UiFixture::TearDown();
    }
    // An empty argument leaves its key out altogether, which is how the tests reach the defaults:
    // fallback.png as target and library as type.
    Value params(const std::string& target, const std::string& type = "") {
        Value p(Table::make());
        if (!target.empty()) p.set("target", target);
        if (!type.empty()) p.set("type", type);
        p.set("callback", Value([this](const engine::Args& a) {
                  results.push_back(a.at(0));
                  return Value();
              }));
        return p;
    }
    void answer() {
        ASSERT_TRUE(pending);
        // The answer is taken out and pending cleared before it runs, so one request can be
        // answered only once and a second answer() fails the assertion. A moved-from std::function
        // has no guaranteed state, hence the explicit nullptr.
        auto f = std::move(pending);
        pending = nullptr;
        f();
    }
    std::filesystem::path tmp(const std::string& name) {
        return std::filesystem::path(engine::files::root(engine::BaseDir::Temporary)) / name;
    }
    bool hasCamera = true, cancel = false;
    int libraryW = 400, libraryH = 300;
    std::vector<wt::PhotoRequest> requests;
    std::function<void()> pending;
    std::vector<Value> results;
};

TEST_F(WorkshopToolsTest, LibraryPickIsSavedAsFallbackAndHandedBack) {
    auto button = engine::display::newRect(nullptr, 1000, 100, 80, 40);
    Value p = params("");
    p.set("source", corelib::objectValue(button));
    wt::selectImage(p);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].camera);
    // The anchor is the source button's bounds: centre 1000 less half of 80 gives 960, and centre
    // 100 plus half of 40 gives 120.
    EXPECT_DOUBLE_EQ(requests[0].anchor.xMin, 960);
    EXPECT_DOUBLE_EQ(requests[0].anchor.yMax, 120);
    EXPECT_TRUE(results.empty());  // later, through the callback
    answer();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].get("path").asString(), "fallback.png");
    EXPECT_EQ(app::baseDirOf(results[0].get("directory")), engine::BaseDir::Temporary);
    auto photo = corelib::objectOf(results[0].get("object"));
    ASSERT_TRUE(photo);
    // The picture handed back is already centred on the screen.
    EXPECT_DOUBLE_EQ(photo->x, engine::display::contentWidth() / 2);
    EXPECT_DOUBLE_EQ(photo->y, engine::display::contentHeight() / 2);
    auto saved = engine::textures::load("fallback.png", engine::BaseDir::Temporary);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 400);
    EXPECT_EQ(wt::lastParams().get("type").asString(), "library");
}

TEST_F(WorkshopToolsTest, CameraPageIsAJpegAtFullResolution) {
    wt::selectImage(params("page.jpg", "camera"));
    ASSERT_TRUE(requests.back().camera);
    answer();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].get("path").asString(), "page.jpg");
    std::ifstream f(tmp("page.jpg"), std::ios::binary);
    unsigned char magic[2] = {};
    f.read(reinterpret_cast<char*>(magic), 2);
    // A JPEG file begins with the bytes FF D8, so this proves the format follows the .jpg ending
    // and is not just a renamed PNG.
    EXPECT_EQ(magic[0], 0xFF);
    EXPECT_EQ(magic[1], 0xD8);
    auto saved = engine::textures::load("page.jpg", engine::BaseDir::Temporary);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 320);
    EXPECT_EQ(saved->height(), 240);

    hasCamera = false;  // no camera: the library instead
    wt::selectImage(params("page.jpg", "camera"));
    EXPECT_FALSE(requests.back().camera);
}

TEST_F(WorkshopToolsTest, PhotoKeepsItsResolutionInASmallWindow) {
    engine::display::configure(600, 400);  // half a unit per pixel
    // The photo has twice as many pixels each way as the window. A file captured from the screen
    // could not hold them, so the full size proves the photo's own pixels were saved.
    libraryW = 1200;
    libraryH = 800;
    wt::selectImage(params("page.jpg"));
    answer();
    ASSERT_EQ(results.size(), 1u);
    auto saved = engine::textures::load("page.jpg", engine::BaseDir::Temporary);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 1200);
    EXPECT_EQ(saved->height(), 800);
}

TEST_F(WorkshopToolsTest, CancelFailedSaveAndMissingCallbackCallNothing) {
    cancel = true;
    wt::selectImage(params("cover.png"));
    // The source answers with null, which must leave neither a result nor a file behind.
    answer();
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(std::filesystem::exists(tmp("cover.png")));

    // The target cannot be written (a folder takes its name): no callback
    // with a path to a file that is not there.
    cancel = false;
    // The inner folder keeps taken.png from being empty, so even a plain remove of the target
    // would fail.
    std::filesystem::create_directories(tmp("taken.png") / "x");
    wt::selectImage(params("taken.png"));
    answer();
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(engine::logcapture::contains("[WSHOP TOOLS] could not save taken.png"));

    Value noCallback(Table::make());
    wt::selectImage(noCallback);
    // The two requests are those of the calls above: without a callback, the photo source is not
    // asked at all.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_TRUE(engine::logcapture::contains(
        "ERROR : NO CALLBACK DEFINED FOR WORKSHOP TOOLS SELECT IMAGE"));
}

}  // namespace
