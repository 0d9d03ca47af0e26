// The kit's modules as the core-library registry gives them.
#include <gtest/gtest.h>

#include "corelib/coreapp.h"
#include "corelib/tools/timerManager.h"
#include "corelib/ui/objectData.h"
#include "engine/timer.h"
#include "ui_fixture.h"

namespace {
class ModulesTest : public UiFixture {};
// Calls a module's function through its table, as a script would, so the lookup by name is tested
// along with the result.
engine::Value call(const engine::Value& m, const char* fn, engine::Args args = {}) {
    return m.get(fn).call(args);
}
}  // namespace

TEST_F(ModulesTest, KitModulesLoadByPath) {
    auto& app = corelib::coreapp();
    for (const char* path : {"ui.uiMaker", "ui.colors", "ui.fx", "tools.timerManager",
                             "tools.Debug", "tools.anchors", "tools.AutofitText"})
        EXPECT_TRUE(app.require(path).isTable()) << path;
    EXPECT_FALSE(engine::logcapture::contains("no module"));

    auto colors = app.require("ui.colors");
    // Red and blue are equal and highest here, which puts the hue at 300. Results are indexed from
    // 1, so at(1) is the hue.
    auto hsb = call(colors, "toHSB", {json("[255, 70, 255]")});
    EXPECT_DOUBLE_EQ(hsb.at(1).asNumber(), 300);
    EXPECT_NEAR(colors.get("skyBlue").at(1).asNumber(), 97 / 255.0, 1e-12);
    // Red turned by 120 degrees is pure green, the second component.
    EXPECT_DOUBLE_EQ(call(colors, "moveHue", {json("[255, 0, 0]"), 120}).at(2).asNumber(), 255);

    auto maker = app.require("ui.uiMaker");
    auto rect = corelib::objectOf(
        call(maker, "makeObject", {json(R"({"type": "gradient", "width": 40, "height": 20,
                                          "id": "band", "sceneName": "s1"})")}));
    ASSERT_TRUE(rect);
    // The lookup must give the very object that makeObject returned, not an equal one.
    EXPECT_EQ(corelib::objectOf(call(maker, "findElement", {"band", "s1"})), rect);
    call(app.require("tools.anchors"), "anchorTopLeft", {corelib::objectValue(rect)});
    EXPECT_DOUBLE_EQ(rect->anchorX, 0);

    int fired = 0;
    corelib::timerManager().addTimer("s1", engine::performWithDelay(100, [&] { ++fired; }), "t");
    // The timer is due at 100 ms and is cancelled by its scene before time moves, so 200 ms later
    // it must not have fired.
    call(app.require("tools.timerManager"), "cancelTimerOfScene", {"s1"});
    advance(200);
    EXPECT_EQ(fired, 0);

    // The registry's init finds the debug logger now.
    app.resetForTests();
    app.init();
    EXPECT_TRUE(app.debug.isTable());
}
