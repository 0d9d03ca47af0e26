// The tilt picture screen: its four layers, the shifts by depth, the
// orientation and the rounding of the tilt, the drag of the whole picture and
// the back key.
#include "scenes/articles/basearticle.h"

#include <gtest/gtest.h>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/gravity.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "support/harness.h"

namespace {

using scenes::articles::BaseArticle;

engine::Value homeParams;
class HomeStandIn : public engine::Scene {
    void create(const engine::SceneEvent& e) override { homeParams = e.params; }
};

class BaseArticleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::HarnessOptions o;
        // 1200 by 900 is 4:3, so a height of 800 gives a width of 1066.67, taken as 1067. The
        // centre used throughout is therefore 533.5 by 400.
        o.pixelWidth = 1200;
        o.pixelHeight = 900;  // a content area of 1067 by 800
        h = std::make_unique<testsupport::Harness>(o);
        app::GameConf::instance().reset();
        // Loaded before HOMESCREEN() is asked for below, since the home's name comes from this
        // configuration.
        app::gameConfLoader().load();
        app::resetGlobals();
        orientation = "landscapeLeft";
        // The lambda reads the fixture's member on each call and captures this, so TearDown resets
        // gravity before the fixture is gone.
        corelib::gravity::setOrientationSource([this] { return orientation; });
        home = app::gameConfLoader().HOMESCREEN();
        savedHome = engine::sceneFactory(home);
        engine::registerScene(home, [] { return std::make_unique<HomeStandIn>(); });
        homeParams = engine::Value();
        engine::composer().gotoScene(BaseArticle::kName);
        h->frames(2);
        s = dynamic_cast<BaseArticle*>(engine::composer().find(BaseArticle::kName));
        // A fatal failure here makes gtest skip the test body, so the tests can use s without
        // checking it; TearDown still runs.
        ASSERT_TRUE(s);
    }
    void TearDown() override {
        if (savedHome)
            engine::registerScene(home, savedHome);
        else
            engine::unregisterScene(home);
        corelib::gravity::resetForTests();
        h.reset();
        app::resetGlobals();
        app::GameConf::instance().reset();
    }
    // Takes gravity along the device's axes, which are swapped against the landscape screen:
    // deviceY drives the horizontal shift and deviceX the vertical one.
    void tilt(double deviceX, double deviceY) {
        engine::AccelerometerEvent e;
        e.xGravity = deviceX;
        e.yGravity = deviceY;
        engine::runtime().dispatchAccelerometer(e);
    }

    std::unique_ptr<testsupport::Harness> h;
    BaseArticle* s = nullptr;
    std::string orientation, home;
    engine::SceneFactory savedHome;
};

TEST_F(BaseArticleTest, FourLayersOfTheMagazineArtBackToFront) {
    auto main = s->mainGroup();
    EXPECT_DOUBLE_EQ(main->x, 1067 / 2.0);
    EXPECT_DOUBLE_EQ(main->y, 400);
    ASSERT_EQ(main->numChildren(), 4u);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        auto& l = s->layer(i);
        EXPECT_EQ(main->child(size_t(i - 1)), l.group);
        // Depths run 100, 70, 40, 10 from back to front, while the picture files are numbered the
        // other way: layer 1 shows couche4 and layer 4 shows couche1.
        EXPECT_EQ(l.depth, 130 - 30 * i);
        auto pic = std::dynamic_pointer_cast<engine::Image>(l.group->child(0));
        ASSERT_TRUE(pic);
        const std::string path = std::string(app::MAG_FOLDER) + BaseArticle::kStem + "_couche" +
                                 std::to_string(5 - i) + ".png";
        EXPECT_EQ(pic->texture(), engine::textures::load(path, engine::BaseDir::Resources));
        EXPECT_EQ(pic->x, 0);
    }
    // Lying flat: the layers at 0 and the marker at the centre.
    tilt(0, 0);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s->layer(i).group->x, 0);
    EXPECT_DOUBLE_EQ(s->marker()->x, 1067 / 2.0);
    EXPECT_DOUBLE_EQ(s->marker()->y, 400);
    EXPECT_EQ(s->marker()->radius(), 20);
}

TEST_F(BaseArticleTest, NearerLayersShiftMoreAndTheOrientationInvertsBoth) {
    tilt(0.2, 0.1);  // the screen's x follows the device's y gravity
    // Shift is half the screen times the tilt times 5 / depth: 533.5 * 0.1 * 5 / 10 = 26.675 in
    // front, and a tenth of that at depth 100.
    EXPECT_NEAR(s->layer(4).group->x, 26.675, 1e-9);
    EXPECT_NEAR(s->layer(1).group->x, 2.6675, 1e-9);
    // 40 down would show its edge: the picture reaches 30 past the screen's.
    EXPECT_NEAR(s->layer(4).group->y, 30, 1e-9);
    // 400 * 0.2 * 5 / 40 = 10, below the limit of 30, so this layer moves by its full amount.
    EXPECT_NEAR(s->layer(3).group->y, 400 * 0.2 * 5 / 40, 1e-9);
    EXPECT_NEAR(s->marker()->x, 1067 / 2.0 * 1.1, 1e-9);
    EXPECT_NEAR(s->marker()->y, 400 * 1.2, 1e-9);
    orientation = "landscapeRight";
    tilt(0.2, 0.1);
    // The same tilt with the signs turned; the limit holds on this side too, with -40 cut to -30.
    EXPECT_NEAR(s->layer(4).group->x, -26.675, 1e-9);
    EXPECT_NEAR(s->layer(4).group->y, -30, 1e-9);
    EXPECT_NEAR(s->marker()->x, 1067 / 2.0 * 0.9, 1e-9);
}

TEST_F(BaseArticleTest, TheTiltIsRoundedDownToHundredths) {
    struct Case {
        double gravity, rounded;
    };
    // Down means towards minus infinity: -0.011 becomes -0.02, where cutting off the digits would
    // give -0.01.
    for (const Case& c : {Case{-0.011, -0.02}, Case{0.019, 0.01}, Case{0.5, 0.5}, Case{-1, -1}}) {
        SCOPED_TRACE(c.gravity);
        tilt(0, c.gravity);
        EXPECT_NEAR(s->layer(1).group->x, 1067 / 2.0 * c.rounded * 5 / 100, 1e-9);
    }
}

TEST_F(BaseArticleTest, DraggingMovesThePictureAsAWholeAndTheTiltStillShiftsItsLayers) {
    h->touchBegan(500, 400);
    h->frames(1);
    h->touchMoved(560, 370);
    h->frames(1);
    EXPECT_DOUBLE_EQ(s->mainGroup()->x, 1067 / 2.0 + 60);
    EXPECT_DOUBLE_EQ(s->mainGroup()->y, 400 - 30);
    tilt(0, 0.1);
    EXPECT_NEAR(s->layer(4).group->x, 26.675, 1e-9);
    h->touchMoved(460, 470);
    h->touchEnded(460, 470);
    h->frames(1);
    // Measured from where the finger went down, not from the previous move: 460 - 500 = -40 and
    // 470 - 400 = 70.
    EXPECT_DOUBLE_EQ(s->mainGroup()->x, 1067 / 2.0 - 40);
    EXPECT_DOUBLE_EQ(s->mainGroup()->y, 470);
    EXPECT_NEAR(s->layer(4).group->x, 26.675, 1e-9);
}

TEST_F(BaseArticleTest, TheBackKeyGoesHome) {
    // A copy, because going home clears the global callback.
    auto cb = app::globals().backButtonCallback;
    ASSERT_TRUE(cb);
    cb();
    h->frames(2);
    EXPECT_EQ(h->currentScene(), home);
    EXPECT_EQ(homeParams["activity"].asString(), "none");
    EXPECT_FALSE(app::globals().backButtonCallback);  // hidden: no longer its own
    // Hidden, it listens to the tilt no more.
    EXPECT_EQ(engine::runtime().accelerometerListenerCount(), 0u);
}

TEST_F(BaseArticleTest, TheTestFillingFollowsTheLayersLock) {
    auto& free = s->layer(2);
    s->fillLayer(free);
    EXPECT_EQ(free.group->numChildren(), 21u);  // the picture and 20 circles
    auto& locked = s->layer(3);
    // Set before filling, since the lock decides what fillLayer adds: five standing and five
    // hanging objects instead of circles.
    locked.lockY = true;
    s->fillLayer(locked);
    ASSERT_EQ(locked.standing.size(), 5u);
    ASSERT_EQ(locked.hanging.size(), 5u);
    EXPECT_DOUBLE_EQ(locked.standing[0]->anchorY, 0.9);
    EXPECT_DOUBLE_EQ(locked.hanging[0]->anchorY, 0.1);
    tilt(0.3, 0.2);
    // One tilt turns both kinds by the same angle in opposite directions, each about an anchor
    // near its own end.
    EXPECT_NEAR(locked.standing[0]->rotation, 18, 1e-9);
    EXPECT_NEAR(locked.hanging[0]->rotation, -18, 1e-9);
    EXPECT_EQ(locked.group->y, 0);  // locked: no vertical move
}

}  // namespace
