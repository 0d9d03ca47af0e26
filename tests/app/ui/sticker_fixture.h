// The sample app at a blank screen, with the sticker reward launched in a
// group of it: instant taps and drags in content units, and the moments of
// the sequence to wait for.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game/game_fixture.h"
#include "app/ui/collectionManager.h"
#include "app/ui/stickerWinScreen.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"

class StickerFixture : public GameFixture {
  protected:
    static constexpr const char* kBlank = "scenes.test.stickerblank";
    struct Blank : engine::Scene {};

    void SetUp() override {
        GameFixture::SetUp();
        engine::registerScene(kBlank, [] { return std::make_unique<Blank>(); });
        engine::composer().gotoScene(kBlank);
        h->frames(2);
    }
    void TearDown() override {
        app::stickerWinScreen::setNextGame("");
        parent.reset();
        GameFixture::TearDown();
        engine::unregisterScene(kBlank);
    }

    // The sequence in a fresh group of the blank screen; t counts from here.
    void launch(const std::string& id, const std::string& game = "multiTap") {
        app::stickerWinScreen::setNextGame(game);
        parent = engine::display::newGroup(engine::composer().current()->view.get());
        completed = 0;
        app::stickerWinScreen::Options o;
        o.parent = parent;
        o.item_won = id;
        o.onComplete = [this] { ++completed; };
        t0 = now();
        app::stickerWinScreen::stickerWinLauncher(o);
    }
    app::stickerWinScreen::Sequence& seq() { return *app::stickerWinScreen::current(); }
    app::stickerWinScreen::Chest& chest() { return seq().chest; }

    static double now() { return engine::runtime().now(); }
    double since() const { return now() - t0; }
    void until(double ms) { h->advance(t0 + ms - now()); }
    bool waitFor(const std::function<bool()>& cond, double maxMs = 20000) {
        const double end = now() + maxMs;
        while (!cond()) {
            if (now() > end) return false;
            h->frames(1);
        }
        return true;
    }

    static engine::Point centre(const engine::DisplayObjectRef& obj) {
        auto b = obj->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    // A press and a release within one frame.
    static void tapNow(engine::Point p) {
        auto& in = engine::runtime().input();
        in.touch(engine::TouchPhase::Began, 7, p.x, p.y);
        in.touch(engine::TouchPhase::Ended, 7, p.x, p.y);
    }
    static void tapNow(const engine::DisplayObjectRef& obj) { tapNow(centre(obj)); }
    static void touchNow(engine::TouchPhase phase, double x, double y) {
        engine::runtime().input().touch(phase, 7, x, y);
    }

    // multiTap: five taps at the chest once it is there; then the open chest.
    void winMultiTap() {
        ASSERT_TRUE(waitFor([this] { return chest().sprite != nullptr; }));
        for (int i = 0; i < 5; ++i) tapNow(chest().sprite);
        ASSERT_TRUE(seq().won);
    }
    // The sticker is out and pulsing (the reveal's tweens are over).
    void untilBouncing() {
        ASSERT_TRUE(
            waitFor([this] { return seq().imageWon && seq().rayGroup->numChildren() > 0; }));
    }
    void untilFlightReady() {
        ASSERT_TRUE(waitFor([this] { return seq().flightReady; }));
    }

    std::shared_ptr<engine::Group> parent;
    int completed = 0;
    double t0 = 0;
};
