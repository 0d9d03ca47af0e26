/*
 * Checks two registries that keep things by scene: timerManager() for timers and refManager for
 * display objects. The tests fill several scenes, empty one, and check that its contents are
 * cancelled or removed while the other scenes are left alone. They look at the objects themselves
 * as well as at the registries' lists.
 */
#include <gtest/gtest.h>

#include "../../corelib/ui/ui_fixture.h"
#include "app/core/refManager.h"
#include "corelib/tools/timerManager.h"
#include "engine/log.h"
#include "engine/timer.h"

namespace refs = app::refManager;
using corelib::timerManager;

namespace {
class RegistriesTest : public UiFixture {};
}  // namespace

TEST_F(RegistriesTest, TimersHeldPerSceneAndCancelledTogether) {
    int fired = 0;
    auto a = engine::performWithDelay(100, [&] { ++fired; });
    auto b = engine::performWithDelay(
        100, [&] { ++fired; }, 0);
    // Adds 10 instead of 1, so the shared counter tells which timers ran: 10 means this one alone,
    // 11 would mean a as well.
    auto other = engine::performWithDelay(100, [&] { fired += 10; });
    timerManager().addTimer("game", a);
    timerManager().addTimer("game", b);
    // The two timers above were added without an id and get "id1" and "id2" in order; this one
    // brings its own.
    timerManager().addTimer("menu", other, "named");
    EXPECT_EQ(timerManager().getTimer("game", "id1"), a);
    EXPECT_EQ(timerManager().getTimer("game", "id2"), b);
    EXPECT_EQ(corelib::timerIdOf(other), "named");
    // Paused first, so that cancelling is also checked on a timer that is not running.
    b->pause();
    timerManager().cancelTimerOfScene("game");
    EXPECT_EQ(a->state(), engine::TimerState::Cancelled);
    EXPECT_EQ(b->state(), engine::TimerState::Cancelled);
    // The scene keeps its entry, with an empty list.
    EXPECT_TRUE(timerManager().timerList().at("game").empty());
    advance(300);
    EXPECT_EQ(fired, 10);  // only the other scene's timer ran
    timerManager().cancelTimerOfScene("never");
    timerManager().cancelTimerOfScene("game");
    EXPECT_TRUE(engine::logcapture::contains("try to cancel timer : id1"));
    // Ids skip the taken ones.
    timerManager().addTimer("g2", engine::performWithDelay(10, [] {}), "id2");
    // The scene holds one timer, "id2", and the new one is found as "id3", although "id1" is free.
    timerManager().addTimer("g2", engine::performWithDelay(10, [] {}));
    EXPECT_TRUE(timerManager().getTimer("g2", "id3"));
    timerManager().cancelAllTimer();
    EXPECT_TRUE(timerManager().timerList().at("g2").empty());
}

TEST_F(RegistriesTest, ObjectsStoredByNameAndCleanedInOrder) {
    auto first = engine::display::newGroup();
    auto second = engine::display::newRect(nullptr, 0, 0, 1, 1);
    refs::store("backBtn", first, "s");
    // The name is taken, so the second object is stored with an "a" added, and the first stays
    // held under its own name.
    EXPECT_EQ(refs::store("backBtn", second, "s"), second);
    EXPECT_TRUE(engine::logcapture::contains("[REFS] ERROR : backBtn in s -> backBtna"));
    EXPECT_EQ(refs::referenceName(*second), "backBtna");

    // A held group with a held child: the child goes first, by its name.
    auto child = engine::display::newRect(first.get(), 0, 0, 1, 1);
    refs::store("child", child, "s");
    auto keep = engine::display::newRect(nullptr, 0, 0, 1, 1);
    refs::store("keep", keep, "t");
    engine::logcapture::clear();
    refs::cleanAll("s");
    EXPECT_TRUE(refs::isRemoved(*first));
    EXPECT_TRUE(refs::isRemoved(*child));
    EXPECT_TRUE(refs::isRemoved(*second));
    EXPECT_FALSE(first->isOnStage());
    // The child went together with its group, so its name is no longer found when its own turn
    // comes; that is logged and the cleaning goes on.
    EXPECT_TRUE(
        engine::logcapture::contains("ERROR : NO SUCH ELEMENT, OR ALREADY REMOVED : child"));
    EXPECT_TRUE(refs::elements().at("s").empty());
    EXPECT_TRUE(refs::elementsOrder().at("s").empty());
    // Other scenes untouched; the name is free again.
    EXPECT_EQ(refs::get("keep", "t"), keep);
    EXPECT_TRUE(keep->isOnStage());
    // This object is already removed from the display; it is stored again only to see which name
    // it gets.
    refs::store("backBtn", second, "s");
    EXPECT_EQ(refs::referenceName(*second), "backBtn");
    // The default scene "none".
    refs::store("x", keep);
    refs::cleanAll();
    EXPECT_FALSE(refs::get("x"));
}
