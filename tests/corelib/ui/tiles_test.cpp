/*
 * Checks how content tiles are built, tapped and given their thumbnails. The picture comes from
 * the content folder first, then from the resources, and otherwise from a download that fills a
 * placeholder. The plain fixture writes small single-colour pictures, so the number of children or
 * one rendered pixel tells which source was used. The bucket fixture adds a local HTTP server that
 * records each request. Downloads need waitDownloads to be polled, and the fade that follows needs
 * advance, so tests call them in that order.
 */
#include "corelib/ui/tiles.h"

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/constants.h"
#include "corelib/ui/commonUi.h"
#include "engine/renderer.h"
#include "engine/services.h"
#include "support/addresses.h"
#include "ui_fixture.h"

namespace ui = corelib::commonUI;
using engine::DisplayObjectRef;
using engine::Table;
using engine::Value;

namespace {

class TilesTest : public UiFixture {
  protected:
    // The base fixture comes first because the pictures are written through it. Globals, tile
    // state and configuration outlast a test, so they are reset here and again in TearDown.
    void SetUp() override {
        UiFixture::SetUp();
        app::resetGlobals();
        ui::resetForTests();
        ui::resetTilesForTests();
        // Records the ids of started entries in place of opening any content.
        ui::setContentStarter([this](const std::string& id) { started.push_back(id); });
        picture("content/interface/Fimbo/all/tile.png", 220, 154, 0xff2040c0);
        picture("content/interface/magazine/all/tile.png", 220, 154, 0xff00ff00);
        // The mask is twice the tile's 220 x 154, which is why a masked picture must carry a mask
        // scale of 0.5.
        picture("Assets/common/tilemask.png", 440, 308, 0xffffffff);
        picture("Assets/licenses/tv.png", 220, 154, 0x40000000);
        picture("Assets/licenses/starred.png", 60, 60, 0xffffd700);
    }
    void TearDown() override {
        ui::resetTilesForTests();
        ui::resetForTests();
        app::resetGlobals();
        UiFixture::TearDown();
    }
    // A configuration with extra keys (s3Root, magazineMode, ...).
    void conf(const std::string& extra) {
        // The extra text is pasted in after the last key, so it has to begin with a comma. The
        // reset afterwards drops the loaded configuration so that the new file counts.
        writeRes("conf/core.json",
                 R"({"contentPath": "content", "font": "DejaVu Sans",
                     "languages": {"available": ["en", "fr"], "default": "en"})" +
                     extra + "}");
        app::GameConf::instance().reset();
    }
    // A PNG in the content folder (caches).
    void contentPicture(const std::string& rel, int w, int h, std::uint32_t argb) {
        // One packed colour for each pixel, which makes a row w * 4 bytes long.
        std::vector<std::uint32_t> px(size_t(w) * h, argb);
        auto p = dir_ / "data" / "caches" / rel;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, p.string()));
    }
    static Value entry(const std::string& fullid, const std::string& type = "games") {
        Value e(Table::make());
        e.set("fullid", fullid);
        // The id is what follows the last dot: "games.fimbo.memory" gives "memory". Without a dot
        // rfind gives npos, and npos + 1 wraps to 0, so the whole string is taken.
        e.set("id", fullid.substr(fullid.rfind('.') + 1));
        e.set("type", type);
        e.set("licence", "Fimbo");
        return e;
    }
    // The cast is unchecked, so the object must really be a group. A magazine mode tile is a bare
    // image and must not be passed here.
    static engine::Group& group(const DisplayObjectRef& o) {
        return static_cast<engine::Group&>(*o);
    }
    // Looks at direct children only, so an image nested in a placeholder has to be asked for on
    // the placeholder itself.
    static bool hasImage(const engine::Group& g) {
        for (auto& c : g.children())
            if (dynamic_cast<engine::Image*>(c.get())) return true;
        return false;
    }
    void waitDownloads() {
        // The limit of 200 polls keeps a stuck download from hanging the run. It then returns
        // without a word, and the expectations that follow have to notice.
        for (int i = 0; i < 200 && engine::services::busy(); ++i) engine::services::poll(20);
    }
    std::vector<std::string> started;
};

TEST_F(TilesTest, ResourcesThumbnailIsShownMaskedWithMarks) {
    picture("thumb/games.fimbo.memory.png", 220, 154, 0xffff0000);
    Value e = entry("videos.fimbo.ep1", "videos");
    picture("thumb/videos.fimbo.ep1.png", 220, 154, 0xffff0000);
    e.set("star", true);
    auto t = ui::drawTile(e);
    auto& g = group(t);
    // back, picture, video mark, star
    ASSERT_EQ(g.numChildren(), 4u);
    EXPECT_TRUE(g.child(1)->mask);
    // 440 x 308 at half scale covers the 220 x 154 tile exactly.
    EXPECT_DOUBLE_EQ(g.child(1)->mask->xScale, 0.5);
    // The video mark keeps to the bottom-left quarter, off the title in the middle.
    const auto mark = g.child(2)->contentBounds();
    // The tile has not been placed, so its centre is at 0,0: left of the middle means x up to 0,
    // and below it means y from 0.
    EXPECT_LE(mark.xMax, 0 + 1e-6);
    EXPECT_GE(mark.yMin, 0 - 1e-6);
    EXPECT_DOUBLE_EQ(g.child(3)->xScale, 0.5);
    // The star is 60 wide at half scale, so 15 is half its size and it sits flush in the
    // bottom-right corner, at 95,62.
    EXPECT_DOUBLE_EQ(g.child(3)->x, 110 - 15);
    EXPECT_DOUBLE_EQ(g.child(3)->y, 77 - 15);
    EXPECT_EQ(ui::data(*t).get("fullid").asString(), "videos.fimbo.ep1");
    EXPECT_NEAR(t->width(), 220, 1e-6);

    e.set("download", true);
    e.set("star", false);
    // Only the back and the picture are left.
    EXPECT_EQ(group(ui::drawTile(e)).numChildren(), 2u);  // no video mark, no star
    EXPECT_FALSE(app::globals().magMode);
}

TEST_F(TilesTest, ContentFolderPictureWinsOverResources) {
    picture("thumb/games.fimbo.memory.png", 220, 154, 0xffff0000);
    contentPicture("thumb/games.fimbo.memory.png", 220, 154, 0xff00ff00);
    auto t = ui::drawTile(entry("games.fimbo.memory"));
    engine::display::stage().insert(t);
    t->x = 600;
    t->y = 400;
    engine::Renderer r;
    r.render();
    // The two pictures differ only in colour, so green at the tile's centre means that the content
    // folder was used and red would mean the resources.
    auto px = r.contentPixel(600, 400);
    EXPECT_GT(px.g, 0.8);
    EXPECT_LT(px.r, 0.2);
}

TEST_F(TilesTest, MagazineSeriesUsesTheDefaultBackAndUnmasksLaterTiles) {
    picture("thumb/games.fimbo.memory.png", 220, 154, 0xffff0000);
    auto t = ui::drawTile(entry("games.fimbo.memory"), "magazine");
    // Drawing a magazine tile switches this global on. It stays on, which is why the next tile
    // goes unmasked although it is drawn without a series.
    EXPECT_TRUE(app::globals().magMode);
    EXPECT_FALSE(group(t).child(1)->mask);
    Value e = entry("games.fimbo.memory");
    e.set("license", "Other");
    EXPECT_FALSE(group(ui::drawTile(e)).child(1)->mask);
    // the back is Fimbo's blue, not the magazine's green
    engine::display::stage().insert(t);
    t->x = 600;
    t->y = 400;
    // The picture covers the back, so it is hidden to let the pixel below read the back's colour.
    // The blue back has a blue part of 0xc0, about 0.75, and the green one has none.
    group(t).child(1)->isVisible = false;
    engine::Renderer r;
    r.render();
    EXPECT_GT(r.contentPixel(600, 400).b, 0.6);
}

TEST_F(TilesTest, MagazineModeTileIsTheBarePictureAndStartsItsEntry) {
    conf(R"(, "magazineMode": true)");
    picture("thumb/games.fimbo.memory.png", 100, 100, 0xffff0000);
    auto t = ui::drawTile(entry("games.fimbo.memory"));
    // There is no group here, so the tile has neither back nor marks and cannot go through the
    // group helper.
    ASSERT_TRUE(dynamic_cast<engine::Image*>(t.get()));
    // The 100 x 100 source is stretched to the fixed magazine size, so its own proportions do not
    // count.
    EXPECT_DOUBLE_EQ(t->width(), 160);
    EXPECT_DOUBLE_EQ(t->height(), 152);
    EXPECT_FALSE(t->mask);
    engine::display::stage().insert(t);
    t->x = 300;
    t->y = 300;
    press(300, 300);
    release(300, 300);
    // The start waits for the tap's animation: nothing has happened after 200 ms, and by 500 ms
    // the entry has started.
    advance(200);
    EXPECT_TRUE(started.empty());
    advance(300);
    EXPECT_EQ(started, std::vector<std::string>{"games.fimbo.memory"});
}

TEST_F(TilesTest, TapsBounceThenActLockedAgainstOtherBounces) {
    picture("thumb/games.fimbo.a.png", 220, 154);
    picture("thumb/games.fimbo.b.png", 220, 154);
    auto a = ui::drawTile(entry("games.fimbo.a"));
    Value eb = entry("games.fimbo.b");
    std::vector<std::string> got;
    Value cbData(Table::make());
    cbData.set("what", "play");
    eb.set("callbackData", cbData);
    // The callback receives the entry's callbackData as its first argument, which is how "play"
    // gets into the list.
    eb.set("callback", Value([&got](const engine::Args& args) {
               got.push_back(args.at(0).get("what").asString());
               return Value();
           }));
    auto b = ui::drawTile(eb);
    // The tiles cover x 190 to 410 and 690 to 910, so each press can reach only one of them.
    for (auto [t, x] : {std::pair{a, 300.0}, std::pair{b, 800.0}}) {
        engine::display::stage().insert(t);
        t->x = x;
        t->y = 400;
    }
    press(300, 400);
    release(300, 400);
    advance(100);
    // Proves that the first bounce is still under way when the second tile is pressed.
    EXPECT_GT(a->xScale, 1.05);
    press(800, 400);  // lost: the first tile still bounces
    release(800, 400);
    advance(400);
    EXPECT_EQ(started, std::vector<std::string>{"games.fimbo.a"});
    EXPECT_TRUE(got.empty());
    // With the first bounce over, the same press on the same tile now works, so the lock is
    // released by itself.
    press(800, 400);
    release(800, 400);
    advance(500);
    EXPECT_EQ(got, std::vector<std::string>{"play"});
    EXPECT_EQ(started.size(), 1u);  // the callback replaced the start
}

TEST_F(TilesTest, FakeTileDefaultsToMidGrey) {
    Value d(Table::make());
    d.set("label", "Draw");
    auto t = ui::fakeTile(d);
    engine::display::stage().insert(t);
    t->x = 600;
    t->y = 400;
    engine::Renderer r;
    r.render();
    // Sampled near the top-left corner, because the label in the middle would spoil the colour.
    auto px = r.contentPixel(600 - 90, 400 - 60);
    EXPECT_NEAR(px.r, 128 / 255.0, 0.02);
    EXPECT_NEAR(px.g, 128 / 255.0, 0.02);
    EXPECT_NEAR(px.b, 128 / 255.0, 0.02);
    EXPECT_TRUE(ui::data(*t).get("label").isString());
}

TEST_F(TilesTest, BadIdsAndNamesNeverBecomePaths) {
    // Covers path separators of both kinds, dot names, a control character and the empty name.
    // Dots inside a name are fine, since ordinary ids contain them.
    for (const char* bad : {"../../etc/passwd", "a/b", "..", "", "x\\y", "a\nb", "."})
        EXPECT_FALSE(ui::isSafeName(bad)) << bad;
    for (const char* good : {"games.fimbo.memory", "news.x.2017-01"})
        EXPECT_TRUE(ui::isSafeName(good)) << good;
    // A relative path may contain slashes, but it may not start with one, hold an empty part or
    // climb with "..".
    for (const char* bad : {"/etc/x.png", "a/../b.png", "a//b", "thumb\\x.png"})
        EXPECT_FALSE(ui::isSafeRelativePath(bad)) << bad;

    int fetches = 0;
    // Stands in for the network and only counts. It never reports an end, so a fetch that did
    // start would stay pending.
    ui::setFetcher([&](const std::string&, const std::string&, auto, std::function<void(bool)>) {
        ++fetches;
    });
    conf(R"(, "s3Root": "http://127.0.0.1:)" + std::to_string(testsupport::refusedPort()) +
         R"(/bucket/")");
    Value e = entry("../../../home/x");
    auto t = ui::drawTile(e);
    ASSERT_TRUE(t);
    // A refused id still gives a tile, just without a picture, so one bad entry does not leave a
    // hole in the screen.
    EXPECT_EQ(group(t).numChildren(), 1u);  // the back only
    Value o(Table::make());
    o.set("name", "ok");
    // The name is fine here and only the folder is bad, so both parts have to be checked.
    o.set("dir", "../outside");
    EXPECT_FALSE(ui::downloadImage(o));
    EXPECT_EQ(fetches, 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "home"));
    // a series name that would leave the content folder falls back to the default back
    Value e2 = entry("games.fimbo.memory");
    e2.set("license", "../../x");
    e2.set("thumbImg", "Assets/licenses/tv.png");  // on the device: no download outlives the test
    EXPECT_TRUE(ui::drawTile(e2));
    EXPECT_TRUE(engine::logcapture::contains("refused"));
}

// A loopback bucket: the thumbnail is missing, the tile shows the placeholder,
// the file is fetched and filed under thumb/, and the picture fades in.
class BucketTest : public TilesTest {
  protected:
    void SetUp() override {
        TilesTest::SetUp();
        std::vector<std::uint32_t> px(40 * 40, 0xff00c000);
        auto p = dir_ / "bucket.png";
        ASSERT_TRUE(engine::textures::savePixels(px.data(), 40, 40, 160, p.string()));
        std::ifstream f(p, std::ios::binary);
        // Kept as raw bytes, both to serve them and to compare sizes with the file that arrives.
        png_.assign(std::istreambuf_iterator<char>(f), {});
        server_.Get(R"(/bucket/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            // The path after /bucket/ is noted before the answer is chosen, so failed requests are
            // counted as well.
            requests_.push_back(req.matches[1]);
            if (req.matches[1] == "games.fimbo.memory.png")
                res.set_content(png_, "image/png");
            else
                res.status = 404;
        });
        // One request for each connection, so no idle connection keeps the server busy when it is
        // stopped.
        server_.set_keep_alive_max_count(1);
        // The system picks a free port, so parallel runs do not collide. It must be known before
        // the configuration is written below.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
        conf(R"(, "s3Root": "http://127.0.0.1:)" + std::to_string(port_) + R"(/bucket/")");
    }
    void TearDown() override {
        // Stop has to come before join, because the thread stays in its listen loop until then.
        // The join must also happen before the members go, since destroying a joinable thread ends
        // the program.
        server_.stop();
        thread_.join();
        TilesTest::TearDown();
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::string png_;
    // Filled on the server's thread, so tests read it only after waitDownloads.
    std::vector<std::string> requests_;
};

TEST_F(BucketTest, MissingThumbnailIsDownloadedIntoThePlaceholder) {
    auto t = ui::drawTile(entry("games.fimbo.memory"));
    auto& g = group(t);
    ASSERT_EQ(g.numChildren(), 2u);
    auto& placeholder = group(g.child(1));
    EXPECT_TRUE(g.child(1)->mask);
    ASSERT_EQ(placeholder.numChildren(), 2u);  // white rectangle and the full id
    // The pending mark is keyed by the file name, not by the tile, which is how a second tile of
    // the same entry finds the download already running.
    EXPECT_TRUE(ui::isDownloadPending("games.fimbo.memory.png"));

    // A second tile of the same entry meanwhile: no picture, none later.
    auto t2 = ui::drawTile(entry("games.fimbo.memory"));
    EXPECT_EQ(group(t2).numChildren(), 1u);

    waitDownloads();
    advance(600);
    EXPECT_FALSE(ui::isDownloadPending("games.fimbo.memory.png"));
    EXPECT_TRUE(
        std::filesystem::exists(dir_ / "data" / "caches" / "thumb" / "games.fimbo.memory.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "caches" / "games.fimbo.memory.png"));
    // Still two children, but not the same two: the picture has taken the place of the white
    // rectangle.
    ASSERT_EQ(placeholder.numChildren(), 2u);  // the text and the picture
    EXPECT_TRUE(hasImage(placeholder));
    EXPECT_DOUBLE_EQ(placeholder.child(1)->alpha, 1.0);
    // The served picture is only 40 x 40, so it has been scaled up to the tile.
    EXPECT_NEAR(placeholder.child(1)->width(), 220, 1e-6);
    EXPECT_EQ(group(t2).numChildren(), 1u);
    // Two tiles were drawn and one request was made.
    EXPECT_EQ(requests_, std::vector<std::string>{"games.fimbo.memory.png"});

    // next time it is on the device
    auto t3 = ui::drawTile(entry("games.fimbo.memory"));
    EXPECT_TRUE(dynamic_cast<engine::Image*>(group(t3).child(1).get()));
}

TEST_F(BucketTest, FailedDownloadKeepsThePlaceholderAndMayBeTriedAgain) {
    auto t = ui::drawTile(entry("games.fimbo.gone"));
    auto& placeholder = group(group(t).child(1));
    waitDownloads();
    advance(600);
    // The pending mark has to go after a failure too, or the next tile would be drawn without a
    // placeholder and would never ask again.
    EXPECT_FALSE(ui::isDownloadPending("games.fimbo.gone.png"));
    EXPECT_EQ(placeholder.numChildren(), 2u);
    EXPECT_FALSE(hasImage(placeholder));
    EXPECT_FALSE(
        std::filesystem::exists(dir_ / "data" / "caches" / "thumb" / "games.fimbo.gone.png"));
    auto again = ui::drawTile(entry("games.fimbo.gone"));
    EXPECT_EQ(group(again).numChildren(), 2u);  // a new placeholder, a new try
    waitDownloads();
    // One request from each of the two tiles: a failure is not remembered.
    EXPECT_EQ(requests_.size(), 2u);
}

// A kept thumbnail cut short (or overwritten) would hide the picture for good:
// the tile takes the loader's road, which downloads it again.
TEST_F(BucketTest, CorruptKeptThumbnailIsDownloadedAgain) {
    const auto kept = dir_ / "data" / "caches" / "thumb" / "games.fimbo.memory.png";
    std::filesystem::create_directories(kept.parent_path());
    // The first 40 bytes hold the PNG signature (8) and the header chunk (25) but no complete
    // image data, so the file looks like a PNG and cannot be decoded. The temporary stream closes
    // at the end of the statement, so the bytes are on disk before the tile is drawn.
    std::ofstream(kept, std::ios::binary) << png_.substr(0, 40);
    auto t = ui::drawTile(entry("games.fimbo.memory"));
    auto& g = group(t);
    ASSERT_EQ(g.numChildren(), 2u);
    ASSERT_FALSE(dynamic_cast<engine::Image*>(g.child(1).get()));  // a placeholder
    auto& placeholder = group(g.child(1));
    waitDownloads();
    advance(600);
    EXPECT_EQ(requests_, std::vector<std::string>{"games.fimbo.memory.png"});
    // The full size shows that the short file was replaced, not kept beside the new one.
    EXPECT_EQ(std::filesystem::file_size(kept), png_.size());
    EXPECT_TRUE(hasImage(placeholder));
    EXPECT_TRUE(engine::logcapture::contains("replacing thumb/games.fimbo.memory.png"));
}

TEST_F(BucketTest, ClearedListStillFilesTheDownloadButFillsNothing) {
    auto t = ui::drawTile(entry("games.fimbo.memory"));
    auto& placeholder = group(group(t).child(1));
    // Called while the download is under way: the placeholder is forgotten, but the file is still
    // worth keeping for the next tile.
    ui::clearImageList();
    waitDownloads();
    advance(600);
    EXPECT_TRUE(
        std::filesystem::exists(dir_ / "data" / "caches" / "thumb" / "games.fimbo.memory.png"));
    EXPECT_FALSE(hasImage(placeholder));
}

TEST_F(BucketTest, ScreenOfTilesRendersToPng) {
    picture("thumb/videos.fimbo.ep1.png", 220, 154, 0xffe04040);
    picture("thumb/games.fimbo.memory2.png", 220, 154, 0xff40a040);
    // One tile for each road: two from the resources, one that downloads and one whose download
    // fails and stays a placeholder.
    std::vector<Value> entries = {entry("videos.fimbo.ep1", "videos"), entry("games.fimbo.memory2"),
                                  entry("games.fimbo.memory"), entry("games.fimbo.gone")};
    entries[0].set("star", true);
    double x = 200;
    for (auto& e : entries) {
        auto t = ui::drawTile(e);
        engine::display::stage().insert(t);
        t->x = x;
        t->y = 250;
        // Steps of 260 leave 40 between tiles and put the third, the downloaded one, at 200 + 2 *
        // 260 = 720.
        x += 260;
    }
    Value f(Table::make());
    f.set("label", "New book");
    f.set("color", Value(Table::array({230, 120, 30})));
    auto ft = ui::fakeTile(f);
    engine::display::stage().insert(ft);
    ft->x = 600;
    ft->y = 550;
    waitDownloads();
    advance(600);
    engine::Renderer r;
    r.render();
    // The name is fixed, so a later run overwrites the picture.
    const std::string out =
        (std::filesystem::temp_directory_path() / "kidsapp_tiles_screen.png").string();
    std::filesystem::create_directories(std::filesystem::path(out).parent_path());
    ASSERT_TRUE(r.savePng(out));
    EXPECT_GT(r.contentPixel(720, 250).g, 0.6);  // the downloaded green thumbnail
}

}  // namespace
