// The win celebration on a small resources folder: its timing, the touch that
// closes it, the sticker hand-over, and the pictures it falls back on.
#include "app/game/winAnimation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "app/ui/stickerWinScreen.h"
#include "corelib/coreapp.h"
#include "engine/backend.h"
#include "engine/files.h"
#include "engine/renderer.h"
#include "support/harness.h"
#include "support/redrawn.h"

namespace {

namespace fs = std::filesystem;
namespace win = app::winAnimation;

int countNamed(const engine::Group& g, const std::string& name) {
    int n = 0;
    for (const auto& c : g.children()) {
        if (c->name == name) ++n;
        if (auto* inner = dynamic_cast<const engine::Group*>(c.get()))
            n += countNamed(*inner, name);
    }
    return n;
}

using testsupport::largestDifference;

class Celebration : public ::testing::Test {
  protected:
    // Series "Both" has win.png and gamefront.png, "Front" only gamefront.png,
    // "None" neither.
    void SetUp() override {
        res_ = fs::temp_directory_path() /
               ("kidsapp_win_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(res_);
        fs::create_directories(res_ / "conf");
        fs::create_directory_symlink(fs::path(KIDSAPP_TEST_RESOURCES) / "Assets", res_ / "Assets");
        const fs::path pics = fs::path(KIDSAPP_TEST_RESOURCES) / "content/interface/Quendor/all";
        for (auto [series, files] : {std::pair<const char*, std::vector<const char*>>{
                                         "Both", {"win.png", "gamefront.png"}},
                                     {"Front", {"gamefront.png"}}}) {
            const fs::path dir = res_ / "content/interface" / series / "all";
            fs::create_directories(dir);
            for (const char* f : files) fs::copy_file(pics / f, dir / f);
        }
        testsupport::HarnessOptions o;
        o.resources = res_.string();
        h = std::make_unique<testsupport::Harness>(o);
        conf(true, "Both");
        app::contentManager().resetForTests();
        parent = engine::display::newGroup();
    }
    void TearDown() override {
        win::setStickerWinLauncher(nullptr);
        parent.reset();
        h.reset();
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        fs::remove_all(res_);
    }
    void conf(bool confetti, const std::string& series) {
        std::ofstream(res_ / "conf/core.json")
            << R"({"contentPath": "content", "endGameConfetti": )" << (confetti ? "true" : "false")
            << R"(, "monoLicence": ")" << series << "\"}";
        app::GameConf::instance().reset();
        app::gameConfLoader().load();
    }
    void start(const std::string& item = "") {
        win::Options o;
        o.parent = parent;
        o.item_won = item;
        o.onComplete = [this] { ++completed; };
        win::winEffect(o);
    }
    void touchAt(double ms) {
        h->advance(ms - elapsed);
        elapsed = ms;
        h->touchBegan(600, 400);
        h->touchEnded(600, 400);
    }
    void until(double ms) {
        h->advance(ms - elapsed);
        elapsed = ms;
    }

    std::unique_ptr<testsupport::Harness> h;
    fs::path res_;
    std::shared_ptr<engine::Group> parent;
    int completed = 0;
    double elapsed = 0;
};

TEST_F(Celebration, WithoutTouchItHandsOverAfter5500ms) {
    start();
    ASSERT_TRUE(h->find("winAnimation"));
    EXPECT_EQ(countNamed(*parent, "ray"), 14);
    ASSERT_TRUE(h->find("confetti"));
    EXPECT_EQ(h->find("confetti")->getProperty("pieces"), 240);
    until(1000);
    // Zoomed in: the picture is 275 wide, the veil half white.
    auto pic = h->find("winPicture");
    ASSERT_TRUE(pic);
    EXPECT_NEAR(pic->contentBounds().width(), 275, 1);
    EXPECT_NEAR(h->find("winVeil")->alpha, 0.5, 0.01);
    until(5450);
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(h->find("winAnimation"));
    until(5550);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h->find("winAnimation"));
    until(9000);
    EXPECT_EQ(completed, 1);
}

TEST_F(Celebration, ATouchClosesItOnlyAfter1200ms) {
    start();
    touchAt(1100);  // too early: nothing
    until(1290);
    EXPECT_EQ(completed, 0);
    touchAt(1300);  // closes at once
    touchAt(1500);  // a second one during the closing does nothing
    until(1790);
    EXPECT_EQ(completed, 0);
    until(1810);
    EXPECT_EQ(completed, 1);
    until(6000);  // the 5000 ms limit was cancelled
    EXPECT_EQ(completed, 1);
}

TEST_F(Celebration, AWonStickerTakesTheCompletionToTheStickerReward) {
    std::vector<std::string> launched;
    win::setStickerWinLauncher([&](const win::Options& o) {
        launched.push_back(o.item_won);
        EXPECT_EQ(o.parent, parent);
        o.onComplete();
    });
    start("items.Both.pack1.apple");
    until(5600);
    EXPECT_EQ(launched, std::vector<std::string>{"items.Both.pack1.apple"});
    EXPECT_EQ(completed, 1);  // called once, by the sticker reward

    // By default the sticker reward takes it, and completes when it ends.
    win::setStickerWinLauncher(nullptr);
    start("items.Both.pack1.pear");
    until(11200);
    EXPECT_TRUE(h->logged("[STICKER WIN] sticker items.Both.pack1.pear won"));
    EXPECT_TRUE(h->find("stickerWin"));
    EXPECT_EQ(completed, 1);
    app::stickerWinScreen::closeScreen();
    EXPECT_EQ(completed, 2);
}

TEST_F(Celebration, PicturesFallBackAndTheBannerMayStandAlone) {
    struct Case {
        const char* series;
        bool confetti;
        bool picture;
    };
    for (const Case& c : {Case{"Both", false, true}, Case{"Front", false, true},
                          Case{"None", false, false}, Case{"", true, false}}) {
        SCOPED_TRACE(c.series);
        conf(c.confetti, c.series);
        completed = 0;
        elapsed = 0;
        start();
        EXPECT_EQ(h->find("winPicture") != nullptr, c.picture);
        ASSERT_TRUE(h->find("winBanner"));
        EXPECT_EQ(countNamed(*parent, "ray"), c.confetti ? 14 : 0);
        until(1000);
        EXPECT_NEAR(h->find("winBanner")->contentBounds().width(), 600 * 0.75, 1);
        // The same timing, rays or not.
        until(5450);
        EXPECT_EQ(completed, 0);
        until(5550);
        EXPECT_EQ(completed, 1);
    }
}

// Confetti dropped into the running celebration fall from their delay for
// their duration, each at its own place, and are gone at the end of the fall.
TEST_F(Celebration, ConfettiFallFromTheirDelayAndGoAtTheEndOfTheirFall) {
    start();
    until(100);
    auto& layer = static_cast<engine::Group&>(*h->find("confettiLayer"));
    ASSERT_EQ(layer.numChildren(), 1u);  // the celebration's party
    win::confettiParty(12, 400, 400, 0, 11, 24, 6, 10);
    win::confettiParty(5, 300, 300, 200, 11, 24, 6, 10);
    ASSERT_EQ(layer.numChildren(), 3u);
    const auto early = layer.children()[1], late = layer.children()[2];
    EXPECT_EQ(early->getProperty("pieces"), 12);
    until(150);
    EXPECT_EQ(early->getProperty("falling"), 12);
    const engine::Bounds b = early->contentBounds();
    EXPECT_GT(b.yMin, -80);
    EXPECT_LT(b.yMax, engine::display::contentHeight() * 0.3);
    until(320);  // every delay of the second party (up to 200 ms) has passed
    EXPECT_EQ(late->getProperty("falling"), 5);
    EXPECT_GT(early->contentBounds().yMin, b.yMin + 100);
    until(520);
    EXPECT_EQ(early->getProperty("pieces"), 0);
    until(620);
    EXPECT_EQ(late->getProperty("pieces"), 0);
}

// The veil at half strength, blended straight into the pixels, shows what
// cairo's fill of it shows, fading in, settled, and on screens whose content
// area ends between pixels (its border pixels covered in part).
TEST_F(Celebration, TheVeilShowsWhatCairosFillShows) {
    conf(false, "None");
    namespace display = engine::display;
    const double w = display::contentWidth(), hh = display::contentHeight();
    // Upright boxes of one colour under it: cairo's on either path.
    const engine::Color colours[] = {
        {0.9, 0.1, 0.2, 1}, {0.1, 0.6, 0.3, 1}, {0.2, 0.3, 0.9, 0.5}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        display::newRect(parent.get(), w * (i + 0.5) / 4 + 0.3, hh / 2, w / 4, hh * 0.9)
            ->setFillColor(colours[i]);
    start();
    h->find("winPictureLayer")->isVisible = false;
    for (double ms : {500.0, 1100.0}) {
        until(ms);
        for (auto [pw, ph] : {std::pair{1200, 800}, {1200, 751}, {1023, 767}}) {
            SCOPED_TRACE(std::to_string(ms) + " ms, " + std::to_string(pw) + "x" +
                         std::to_string(ph));
            engine::Renderer r(pw, ph);
            const auto straight = testsupport::redrawn(r);
            engine::setOwnCompositors(false);
            const auto plain = testsupport::redrawn(r);
            h->find("winVeil")->isVisible = false;
            const auto bare = testsupport::redrawn(r);
            h->find("winVeil")->isVisible = true;
            engine::setOwnCompositors(true);
            EXPECT_GT(largestDifference(straight, bare), 60);
            EXPECT_LE(largestDifference(straight, plain), 1);
        }
    }
}

TEST_F(Celebration, NothingMoreHappensOnceItsParentIsGone) {
    start();
    until(500);
    parent->removeSelf();
    until(7000);
    EXPECT_EQ(completed, 0);
}

}  // namespace
