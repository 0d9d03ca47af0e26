// A fresh configuration, runtime, display and builder per test, with helpers
// to write pictures and sheet descriptors into the test's resources.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../../app/conf_fixture.h"
#include "app/core/refManager.h"
#include "corelib/tools/sheetinfo.h"
#include "corelib/tools/timerManager.h"
#include "corelib/ui/uiMaker.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"

// The builder, the display and the runtime are reached through global functions, so they outlive a
// single test; resetting them on both sides keeps tests independent of their order.
class UiFixture : public ConfFixture {
  protected:
    // The base set-up runs first, and core.json is written before the translations are created,
    // since it lists the languages.
    void SetUp() override {
        ConfFixture::SetUp();
        writeRes("conf/core.json",
                 R"({"contentPath": "content", "font": "DejaVu Sans",
                     "languages": {"available": ["en", "fr"], "default": "en"}})");
        engine::resetRuntime();
        engine::display::reset();
        // Tests have this size written into their expected values, such as 600 and 400 for the
        // centre. Changing it means working those out again.
        engine::display::configure(1200, 800);
        corelib::uiMaker().reset();
        corelib::clearSheetCache();
        corelib::timerManager().reset();
        app::refManager::reset();
        app::Translations::instance().create();
    }
    // The builder's registry holds display objects, so it is emptied before the display and the
    // runtime are reset; the base class is taken down last.
    void TearDown() override {
        corelib::uiMaker().reset();
        app::refManager::reset();
        engine::display::reset();
        engine::resetRuntime();
        ConfFixture::TearDown();
    }
    // Writes one plain colour, by default opaque red in alpha, red, green, blue order. The folders
    // on the way are made as needed, and w * 4 is the length of a row in bytes.
    void picture(const std::string& rel, int w, int h, std::uint32_t argb = 0xffff0000) {
        std::vector<std::uint32_t> px(size_t(w) * h, argb);
        auto p = dir_ / "res" / rel;
        std::filesystem::create_directories(p.parent_path());
        ASSERT_TRUE(engine::textures::savePixels(px.data(), w, h, w * 4, p.string()));
    }
    // A sheet of n frames of fw x fh side by side, named f1..fn.
    void sheet(const std::string& module, int n, int fw, int fh) {
        // The module name gives both file paths: Assets.game.strip becomes Assets/game/strip.png
        // and Assets/game/strip.json.
        std::string rel = module;
        std::replace(rel.begin(), rel.end(), '.', '/');
        picture(rel + ".png", n * fw, fh, 0xff00ff00);
        std::string frames, index;
        // Offsets count from 0 but names and frame numbers from 1: with frames 20 wide, i = 2
        // gives x = 40 and the entry "f3": 3.
        for (int i = 0; i < n; ++i) {
            frames += (i ? "," : "") + std::string("{\"x\":") + std::to_string(i * fw) +
                      ",\"y\":0,\"width\":" + std::to_string(fw) +
                      ",\"height\":" + std::to_string(fh) + "}";
            index += (i ? "," : "") + std::string("\"f") + std::to_string(i + 1) +
                     "\":" + std::to_string(i + 1);
        }
        writeRes(rel + ".json", "{\"sheet\":{\"frames\":[" + frames +
                                    "],\"sheetContentWidth\":" + std::to_string(n * fw) +
                                    ",\"sheetContentHeight\":" + std::to_string(fh) +
                                    "},\"frameIndex\":{" + index + "}}");
    }
    static engine::Value json(const std::string& text) { return engine::parseJson(text); }
    void press(double x, double y) {
        engine::runtime().input().touch(engine::TouchPhase::Began, 0, x, y);
    }
    // Uses the same touch number 0 as press, so the two belong to one finger.
    void release(double x, double y, bool cancel = false) {
        engine::runtime().input().touch(
            cancel ? engine::TouchPhase::Cancelled : engine::TouchPhase::Ended, 0, x, y);
    }
    void advance(double ms) { engine::runtime().advance(ms); }
};
