// The whole sample app headless, at the home, with the test game and the end
// screen at hand: an entry of the sample product, the test game opened on it,
// and what the end screen was opened with.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/game/mainGame.h"
#include "app/gameConf/gameConf.h"
#include "engine/scene.h"
#include "scenes/endGame.h"
#include "support/appHarness.h"
#include "support/testGame.h"

class GameFixture : public ::testing::Test {
  protected:
    void SetUp() override { startApp(); }
    void TearDown() override {
        testsupport::TestGame::hostHook() = nullptr;
        h.reset();
    }

    void startApp(testsupport::AppOptions o = {}) {
        h.reset();
        app::MainGame::resetForTests();
        if (!o.preferencesJson)
            o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        h = std::make_unique<testsupport::AppHarness>(o);
        ASSERT_TRUE(h->runUntil([] { return settled(app::gameConfLoader().HOMESCREEN()); }, 60000))
            << "the home did not open";
    }

    static bool settled(const std::string& scene) {
        return engine::composer().currentName() == scene && !engine::composer().inTransition();
    }

    // A game entry of the sample product as the content manager hands it to its
    // scene: completed with its items.
    static engine::Value entry(const std::string& fullid = "games.Quendor.memory5") {
        engine::Value e = engine::deepCopy(app::contentManager().getAvailableData(fullid));
        EXPECT_TRUE(e.isTable()) << fullid;
        return app::contentManager().fillGame(e);
    }

    // Opens the test game on the entry; null when it did not open.
    testsupport::TestGame* openGame(const engine::Value& data) {
        engine::composer().gotoScene(testsupport::TestGame::kName, "", 0,
                                     testsupport::TestGame::params(data));
        h->frames(1);
        if (!settled(testsupport::TestGame::kName)) return nullptr;
        return testsupport::TestGame::current();
    }

    // The end screen when it is the current scene.
    static scenes::EndGame* endScreen() {
        if (engine::composer().currentName() != scenes::EndGame::kName) return nullptr;
        return dynamic_cast<scenes::EndGame*>(engine::composer().current());
    }

    // Taps every card of the test game (play must be on).
    void tapAllCards(testsupport::TestGame& g) {
        auto cards = g.cards;
        for (auto& c : cards) {
            auto b = c->contentBounds();
            h->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
        }
    }

    std::unique_ptr<testsupport::AppHarness> h;
};
