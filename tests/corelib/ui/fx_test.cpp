#include "corelib/ui/fx.h"

#include <gtest/gtest.h>

#include "corelib/ui/objectData.h"
#include "engine/tween.h"
#include "ui_fixture.h"

namespace {
class FxTest : public UiFixture {
  protected:
    static size_t count(const engine::Group& g, bool texts) {
        size_t n = 0;
        for (size_t i = 0; i < g.numChildren(); ++i)
            n += (dynamic_cast<engine::Text*>(g.child(i).get()) != nullptr) == texts;
        return n;
    }
    static size_t plays(const std::string& path) {
        size_t n = 0;
        for (const auto& l : engine::logcapture::lines())
            n += l.find("Play " + path + " called") != std::string::npos;
        return n;
    }
};
}  // namespace

TEST_F(FxTest, RocketsBurstIntoSparksAndATextThatFade) {
    engine::runtime().seed(7);
    auto parent = engine::display::newGroup();
    int done = 0;
    corelib::fx::FireworksOptions o;
    o.parent = parent.get();
    o.text = "Bravo";
    o.onComplete = [&] { ++done; };
    auto g = corelib::fx::fireworks(o);
    EXPECT_EQ(g->parent(), parent.get());
    EXPECT_EQ(g->numChildren(), 4u);  // the rockets
    EXPECT_EQ(plays(corelib::fx::kWhistle), 4u);
    double startY = g->child(0)->y;
    EXPECT_GT(startY, 700);

    advance(1100);
    EXPECT_LT(g->child(0)->y, startY);  // rising
    EXPECT_EQ(count(*g, true), 0u);
    advance(200);  // the first rocket bursts into the text at 1200 ms
    EXPECT_EQ(count(*g, true), 1u);
    EXPECT_GE(plays(corelib::fx::kExplosion), 1u);

    advance(1800);  // every rocket has burst by 3000 ms
    EXPECT_EQ(count(*g, false), 3u * corelib::fx::kSparks);
    EXPECT_EQ(plays(corelib::fx::kExplosion), 4u);
    EXPECT_EQ(done, 0);

    advance(1200 + corelib::fx::kFadeMs - 3000 + 100);  // the text has faded
    EXPECT_EQ(done, 1);
    EXPECT_EQ(count(*g, true), 0u);
    advance(6000);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g->numChildren(), 0u);  // faded sparks are removed
}

TEST_F(FxTest, WithoutTextTheFirstSparksEndIt_AndARemovedEffectStaysQuiet) {
    int done = 0;
    auto g = corelib::fx::fireworks(json("{}"));
    (void)g;
    corelib::Value opts(engine::Table::make());
    opts.set("centerX", 300);
    opts.set("onComplete", corelib::Value(engine::Function([&](const engine::Args&) {
                 ++done;
                 return corelib::Value();
             })));
    auto g2 = corelib::fx::fireworks(opts);
    EXPECT_NEAR(g2->child(1)->x, 300 - 60, 1e-9);
    advance(3000 + corelib::fx::kFadeMs + 100);
    EXPECT_EQ(done, 1);

    int late = 0;
    corelib::fx::FireworksOptions o;
    o.onComplete = [&] { ++late; };
    auto gone = corelib::fx::fireworks(o);
    advance(500);
    gone->removeSelf();
    gone.reset();
    advance(10000);
    EXPECT_EQ(late, 0);
}
