// The picture loader against a loopback bucket: pictures on the device, a
// missing one downloaded behind its placeholder, error answers never filed, a
// broken kept file replaced, bad names refused.
#include "corelib/tools/safeLoader.h"

#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "../ui/ui_fixture.h"
#include "app/constants.h"
#include "corelib/ui/tiles.h"
#include "engine/services.h"

namespace fs = std::filesystem;
namespace sl = corelib::safeLoader;
using engine::Value;

namespace {

// Runs a small HTTP server inside the test process and points the configuration at it. The server
// answers by picture name, so a test chooses the kind of answer through the id it asks for. Tile
// state is shared beyond one test and is cleared on both sides.
class SafeLoaderTest : public UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Writing to a connection the other side has closed raises SIGPIPE, which would end the
        // whole test process; ignored, it becomes an ordinary write error.
        std::signal(SIGPIPE, SIG_IGN);
        app::resetGlobals();
        corelib::commonUI::resetTilesForTests();
        std::vector<std::uint32_t> px(40 * 30, 0xff00c000);
        auto p = dir_ / "bucket.png";
        // The row length is 40 * 4 = 160 bytes. The encoded file is kept in memory, both as the
        // server's answer and for comparing sizes later.
        ASSERT_TRUE(engine::textures::savePixels(px.data(), 40, 30, 160, p.string()));
        std::ifstream f(p, std::ios::binary);
        png_.assign(std::istreambuf_iterator<char>(f), {});
        server_.Get(R"(/bucket/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string key = req.matches[1];
            std::lock_guard lock(requestsMu_);
            // The name is noted before the answer is chosen, so failed requests are counted too.
            requests_.push_back(key);
            if (key == "games.a.memory.png" || key == "news.a.b.jpg")
                res.set_content(png_, "image/png");
            else if (key == "games.a.errorpage.png")
                res.set_content("<html>oops</html>", "text/html");  // 200, not a picture
            else if (key == "games.a.moved.png") {
                // A 304 has no body and lies below the 4xx range, so a loader that looked just for
                // 400 and above would take it for a success.
                res.status = 304;
            } else {
                res.status = 404;
                res.set_content("<html>not found</html>", "text/html");
            }
        });
        server_.set_keep_alive_max_count(1);
        // The system picks a free port, so binding has to come before core.json is written,
        // because the address in s3Root contains that port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        writeRes("conf/core.json",
                 R"({"contentPath": "content", "font": "DejaVu Sans",
                     "languages": {"available": ["en"], "default": "en"},
                     "s3Root": "http://127.0.0.1:)" +
                     std::to_string(port_) + R"(/bucket/"})");
        // Comes after core.json is written, so that the address of this test's server is the one
        // in use.
        app::GameConf::instance().reset();
    }
    void TearDown() override {
        // Stopping makes the listening call return, and only then can the join finish. A
        // std::thread destroyed while still joinable would end the process.
        server_.stop();
        thread_.join();
        corelib::commonUI::resetTilesForTests();
        UiFixture::TearDown();
    }
    fs::path caches() const { return dir_ / "data" / "caches"; }
    void settle() {
        // The number of polls is limited, so a stuck download makes a test fail and does not hang
        // it.
        for (int i = 0; i < 200 && engine::services::busy(); ++i) engine::services::poll(20);
        advance(600);
    }
    static engine::Group& group(const engine::DisplayObjectRef& o) {
        // The cast is unchecked, so this is for placeholders, which are groups. A picture found on
        // the device comes back as an Image.
        return static_cast<engine::Group&>(*o);
    }
    static bool hasImage(const engine::Group& g) {
        for (auto& c : g.children())
            if (dynamic_cast<engine::Image*>(c.get())) return true;
        return false;
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string png_;
    // Filled by the server's threads; read through requests().
    std::vector<std::string> requests_;
    mutable std::mutex requestsMu_;
    // Gives a copy taken under the lock, so tests can read it while the server is still answering.
    std::vector<std::string> requests() const {
        std::lock_guard lock(requestsMu_);
        return requests_;
    }
};

TEST_F(SafeLoaderTest, PicturesOnTheDeviceContentFirst) {
    picture("thumb/games.a.local.png", 20, 20);
    auto img = sl::loadThumb("games.a.local", 100, 70);
    ASSERT_TRUE(img);
    EXPECT_NEAR(img->width(), 100, 1e-9);
    EXPECT_TRUE(requests().empty());
    // a content id: the quick path, else its path under content/
    picture("content/games/a/b/thumb.png", 10, 10);
    EXPECT_TRUE(sl::load("games.a.b.thumb.png"));
    // There is no file for this id in either place, and load then gives nothing, where loadThumb
    // would give a placeholder.
    EXPECT_FALSE(sl::load("games.a.c.thumb.png"));
    EXPECT_FALSE(sl::loadLocalImage("../conf/core.json"));
}

TEST_F(SafeLoaderTest, MakePathRecords) {
    // The name splits at its dots into games, fimbo, memory, thumb and png. The first three make
    // the full id, the quick path is one flat file named after it, and the long path turns the
    // dots into folders.
    Value r = sl::makePath("games.fimbo.memory.thumb.png", 10, 20);
    EXPECT_EQ(r.get("fullid").asString(), "games.fimbo.memory");
    EXPECT_EQ(r.get("quickpath").asString(), "thumb/games.fimbo.memory.png");
    EXPECT_EQ(r.get("path").asString(), "content/games/fimbo/memory/thumb.png");
    EXPECT_EQ(r.get("name").asString(), "games.fimbo.memory.thumb");
    EXPECT_EQ(r.get("type").asString(), "games");
    EXPECT_EQ(r.get("extension").asString(), "png");
    EXPECT_EQ(r.get("bits").size(), 5u);
    EXPECT_EQ(sl::makePath("news.a.b.jpg").get("quickpath").asString(), "images/news.a.b.jpg");
    // Two parts are too few for a full id, and without one there is no quick path either.
    EXPECT_TRUE(sl::makePath("games.x").get("fullid").isNil());
    EXPECT_TRUE(sl::makePath("games.x").get("quickpath").isNil());
}

TEST_F(SafeLoaderTest, MissingPictureIsDownloadedBehindItsPlaceholderOnce) {
    // The picture is not on the device, so this returns a placeholder group and starts the
    // download. The same group is filled later.
    auto ph = sl::loadThumb("games.a.memory", 80, 60);
    ASSERT_TRUE(ph);
    auto& g = group(ph);
    EXPECT_EQ(g.numChildren(), 2u);                             // white rectangle and the name
    EXPECT_FALSE(sl::downloadThumb("games.a.memory", 80, 60));  // already pending
    // a news picture into its own folder, at the same time
    Value o(engine::Table::make());
    o.set("name", "news.a.b");
    o.set("ext", "jpg");
    o.set("dir", "images");
    o.set("text", "Hello");
    // Every report before the end reaches the request's progressCallback.
    std::vector<std::string> reports;
    o.set("progressCallback", Value([&](const engine::Args& a) {
              if (!a.empty()) reports.push_back(a[0].get("phase").asString());
              return Value();
          }));
    EXPECT_TRUE(sl::downloadImage(o));
    settle();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), "began");
    for (const auto& r : reports) EXPECT_TRUE(r == "began" || r == "progress") << r;
    EXPECT_TRUE(fs::exists(caches() / "thumb" / "games.a.memory.png"));
    EXPECT_TRUE(fs::exists(caches() / "images" / "news.a.b.jpg"));
    // The picture must end up in its folder alone, with no copy left at the top of the caches.
    EXPECT_FALSE(fs::exists(caches() / "games.a.memory.png"));
    // The group handed out at the start now holds the picture, so a screen already showing it need
    // not ask again.
    EXPECT_TRUE(hasImage(g));
    // One request for each picture: the second call for games.a.memory was turned away while the
    // first was pending.
    EXPECT_EQ(requests().size(), 2u);
    // next time from the device
    EXPECT_TRUE(dynamic_cast<engine::Image*>(sl::loadThumb("games.a.memory", 80, 60).get()));
    EXPECT_EQ(requests().size(), 2u);
}

TEST_F(SafeLoaderTest, ErrorAnswersAreNeverFiledAsPictures) {
    // These stand for a 404 with a page, a 200 with a page and a 304 with no body. The status
    // alone would let the second one through, so the content has to be checked as well.
    for (const char* id : {"games.a.gone", "games.a.errorpage", "games.a.moved"}) {
        engine::logcapture::clear();
        auto ph = sl::loadThumb(id, 80, 60);
        ASSERT_TRUE(ph) << id;
        settle();
        EXPECT_FALSE(fs::exists(caches() / "thumb" / (std::string(id) + ".png"))) << id;
        EXPECT_FALSE(fs::exists(caches() / (std::string(id) + ".png"))) << id;
        EXPECT_FALSE(hasImage(group(ph))) << id;
        EXPECT_EQ(group(ph).numChildren(), 2u) << id;  // the placeholder stays
        EXPECT_TRUE(engine::logcapture::contains("download failed")) << id;
        // The pending mark must go after a failure too, because downloadThumb refuses a picture
        // that is still marked.
        EXPECT_FALSE(corelib::commonUI::isDownloadPending(std::string(id) + ".png"));
    }
    EXPECT_TRUE(engine::logcapture::contains("HTTP status 304"));
}

TEST_F(SafeLoaderTest, KeptFileThatDoesNotDecodeIsReplaced) {
    fs::create_directories(caches() / "thumb");
    // Forty bytes cover the signature and the 25 bytes of the IHDR chunk, 33 in all. The file
    // begins like a proper PNG and fails only when it is decoded.
    std::ofstream(caches() / "thumb" / "games.a.memory.png") << png_.substr(0, 40);
    auto ph = sl::loadThumb("games.a.memory", 80, 60);
    ASSERT_TRUE(ph);
    ASSERT_FALSE(dynamic_cast<engine::Image*>(ph.get()));  // a placeholder, not the broken file
    settle();
    // The full size shows that the broken file was replaced, not kept or added to.
    EXPECT_EQ(fs::file_size(caches() / "thumb" / "games.a.memory.png"), png_.size());
    EXPECT_TRUE(hasImage(group(ph)));
}

TEST_F(SafeLoaderTest, NamesFromOutsideDataAreRefused) {
    // These are a step to the parent folder, a path separator, an empty name and a control
    // character.
    for (const char* bad : {"../games.a", "a/b", "", "x\ny"}) {
        EXPECT_FALSE(sl::loadThumb(bad, 10, 10)) << bad;
        EXPECT_FALSE(sl::downloadThumb(bad, 10, 10)) << bad;
    }
    Value o(engine::Table::make());
    o.set("name", "ok");
    // The name is fine, so the refusal comes from the folder alone. After that the folder is put
    // right and the extension is the bad part.
    o.set("dir", "../../documents");
    EXPECT_FALSE(sl::downloadImage(o));
    o.set("dir", "thumb");
    o.set("ext", "png/../../x");
    EXPECT_FALSE(sl::downloadImage(o));
    EXPECT_FALSE(sl::load("games.a.b.thumb.png/../../x"));
    // Waiting first means a request that slipped out late would still be counted.
    settle();
    EXPECT_TRUE(requests().empty());
}

}  // namespace
