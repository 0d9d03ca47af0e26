// The glow record, registered as the engine's composite and drawn on the running app.
#include "app/effects/glowing.h"

#include <gtest/gtest.h>

#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "engine/display.h"
#include "engine/renderer.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

using engine::Value;

// The stages of a filter graph, from the object's paint to the output.
std::vector<std::string> stagesOf(const Value& graph) {
    std::vector<std::string> stages;
    std::string node = graph.get("output").asString();
    // The walk runs backwards from the output through each node's first input, so a stage goes in
    // at the front to leave the list in paint order. The cap of eight ends the loop on a graph
    // that circles or does not reach "paint1".
    while (node != "paint1" && stages.size() < 8) {
        Value n = graph.get("nodes").get(node);
        // A name missing from the node table gives an empty list, so a broken chain can't pass for
        // a shorter valid one.
        if (!n.isTable()) return {};
        stages.insert(stages.begin(), n.get("effect").asString());
        node = n.get("input1").asString();
    }
    return stages;
}

TEST(Glowing, TheRecordSaturatesThenBrightensAnObject) {
    testsupport::AppOptions o;
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    testsupport::AppHarness h(o);
    ASSERT_TRUE(h.runUntil(
        [] { return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN(); }));

    Value def = corelib::coreapp().require("scripts.effects.glowing");
    EXPECT_EQ(def.get("language").asString(), "glsl");
    EXPECT_EQ(def.get("category").asString(), "filter");
    EXPECT_EQ(def.get("name").asString(), "glowing");
    const auto stages = stagesOf(def.get("graph"));
    ASSERT_EQ(stages, (std::vector<std::string>{"filter.saturate", "filter.brightness"}));
    EXPECT_TRUE(def.get("graph").get("nodes").get("saturate").get("intensity").isNil())
        << "the record sets no parameter";

    // The name is built from the record's own fields, here "filter.custom.glowing", and the same
    // string must be used in the Filter drawn below.
    const std::string name =
        def.get("category").asString() + ".custom." + def.get("name").asString();
    engine::defineCompositeFilter(name, stages);
    // The one-stage composite shows the colour between the two stages, which gives the brightness
    // check a base to measure from.
    engine::defineCompositeFilter("test.saturateOnly", {"filter.saturate"});

    // Each call draws the same rectangle under another filter and reads the pixel at its position.
    // The rectangle is removed before returning, so the next sample does not draw over an old one.
    auto sample = [&](std::optional<engine::Filter> f) {
        auto r = engine::display::newRect(nullptr, 600, 375, 80, 80);
        r->setFillColor({0.5, 0.3, 0.25, 1});
        r->filter = std::move(f);
        engine::Renderer renderer;
        renderer.render();
        const engine::Color got = renderer.contentPixel(600, 375);
        r->removeSelf();
        return got;
    };
    const auto plain = sample(std::nullopt);
    // The number in each parameter key follows the stage order: filter1 is the saturation and
    // filter2 the brightness.
    const auto glow =
        sample(engine::Filter{name, {{"filter1.intensity", 1.8}, {"filter2.intensity", 0.2}}});
    const auto saturated =
        sample(engine::Filter{"test.saturateOnly", {{"filter1.intensity", 1.8}}});
    EXPECT_NEAR(plain.r, 0.5, 0.01);
    // Brightened after saturation: each channel of the saturated paint, lifted.
    EXPECT_GT(saturated.r - saturated.b, plain.r - plain.b) << "saturation spreads the channels";
    // Brightness adds its intensity to the channel, and the sum stops at 1: a saturated 0.9 would
    // be expected as 1.0, not 1.1.
    EXPECT_NEAR(glow.r, std::min(1.0, saturated.r + 0.2), 0.02);
    EXPECT_NEAR(glow.b, std::min(1.0, saturated.b + 0.2), 0.02);
}

}  // namespace
