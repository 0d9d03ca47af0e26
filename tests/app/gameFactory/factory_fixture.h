// Game objects of the factory hosted in the frame's test game: the whole app
// headless at the home, a picture of our own written into the documents
// folder, and the object built from an entry, its view in the activity layer
// and its start as the countdown's start action.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/game_fixture.h"
#include "app/gameFactory/gameFactory.h"
#include "engine/files.h"
#include "engine/renderer.h"
#include "engine/texture.h"

// A w x h picture at documents/<folder>/img.png, pixel for pixel, filled
// cell by cell (cell x cell squares) with colour(x, y) of each cell's
// top-left pixel.
inline void writePicture(const std::string& folder, int w, int h, int cell,
                         const std::function<engine::Color(int x, int y)>& colour) {
    ASSERT_TRUE(engine::files::makeDir(folder, engine::BaseDir::Documents));
    std::vector<std::uint32_t> px(size_t(w) * size_t(h));
    auto byte = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color c = colour(x - x % cell, y - y % cell);
            px[size_t(y) * size_t(w) + size_t(x)] =
                0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        }
    auto file = engine::files::path(folder + "/img.png", engine::BaseDir::Documents);
    ASSERT_TRUE(file);
    ASSERT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, *file));
}

class FactoryFixture : public GameFixture {
  protected:
    void TearDown() override {
        game.reset();
        GameFixture::TearDown();
    }

    // An entry for the test game and the object: the picture of the folder,
    // no character, the countdown left to the object's start.
    static engine::Value objectEntry(const std::string& engineName, const std::string& folder) {
        engine::Value e(engine::Table::make());
        e.set("gameEngine", engineName);
        e.set("dir", "DocumentsDirectory");
        e.set("path", folder);
        e.set("imageName", "img.png");
        e.set("character", false);
        e.set("timer", false);
        e.set("showscore", false);
        e.set("testNoCountdown", true);
        return e;
    }
    // onWin counts into `wins`.
    void countWins(const engine::Value& e) {
        e.set("onWin", engine::Value([this](const engine::Args&) {
                  ++wins;
                  return engine::Value();
              }));
    }

    // Opens the test game on the entry with the object built at its creation;
    // the countdown starts it after 4000 ms. False when the game did not open.
    bool host(const engine::Value& e) {
        TestGameHook([this](testsupport::TestGame& g) {
            for (auto& c : g.cards) c->isVisible = false;
            game = app::gameFactory::newGame(g.contentData);
            if (!game) return;
            g.frame->activityLayer->insert(game->getView());
            g.frame->startStarter(game->startFn());
        });
        return openGame(e) != nullptr && game != nullptr;
    }
    // Leaves the game through its back button.
    void leave() {
        ASSERT_TRUE(h->tapNamed("backBtn"));
        h->frames(2);
    }
    static void TestGameHook(std::function<void(testsupport::TestGame&)> fn) {
        testsupport::TestGame::hostHook() = std::move(fn);
    }

    // The colour on screen at a content point.
    static engine::Color pixel(double x, double y) {
        engine::Renderer r;
        r.render();
        return r.contentPixel(x, y);
    }

    std::shared_ptr<app::gameFactory::BaseGame> game;
    int wins = 0;
};
