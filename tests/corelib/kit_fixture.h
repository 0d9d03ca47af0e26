// A headless stage for the shared controls: the built resources, a fresh data
// folder, a new runtime on the virtual clock with the audio service stepped
// every frame, and helpers to tap and to write short test tones.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "corelib/tools/audioManager.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/texture.h"

namespace kittest {

namespace fs = std::filesystem;

class KitFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        static int n = 0;
        data_ = fs::temp_directory_path() /
                ("kidsapp_kit_" + std::to_string(getpid()) + "_" + std::to_string(++n));
        fs::remove_all(data_);
        fs::create_directories(data_);
        engine::files::configure(KIDSAPP_TEST_RESOURCES, data_.string());
        engine::display::reset();
        engine::resetRuntime();
        engine::audio::init(engine::audio::Mode::Virtual);
        engine::runtime().addFrameHook(engine::FramePhase::Network, "audio", [](double) {
            engine::audio::update(engine::runtime().now());
        });
        corelib::audioManager().reset();
        engine::logcapture::clear();
    }
    void TearDown() override {
        corelib::audioManager().reset();
        engine::audio::shutdown();
        engine::display::reset();
        engine::resetRuntime();
        fs::remove_all(data_);
    }

    void advance(double ms) { engine::runtime().advance(ms); }
    // A tap at a content point: began and ended at once, as a quick finger does.
    void tap(double x, double y) {
        auto& in = engine::runtime().input();
        in.touch(engine::TouchPhase::Began, 0, x, y);
        in.touch(engine::TouchPhase::Ended, 0, x, y);
    }
    void tapOn(const engine::DisplayObject& obj) {
        auto b = obj.contentBounds();
        tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }

    // A mono 16-bit WAV tone of ms milliseconds at rel in the caches folder.
    void writeTone(const std::string& rel, double ms) {
        auto p = data_ / "caches" / rel;
        fs::create_directories(p.parent_path());
        const int rate = 8000;
        uint32_t count = uint32_t(rate * ms / 1000.0);
        std::ofstream f(p, std::ios::binary);
        auto put16 = [&](uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); };
        auto put32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) f.put(char((v >> (8 * i)) & 0xff));
        };
        f.write("RIFF", 4);
        put32(36 + count * 2);
        f.write("WAVEfmt ", 8);
        put32(16);
        put16(1);
        put16(1);
        put32(rate);
        put32(rate * 2);
        put16(2);
        put16(16);
        f.write("data", 4);
        put32(count * 2);
        for (uint32_t i = 0; i < count; ++i)
            put16(uint16_t(int16_t(6000 * std::sin(2 * M_PI * 440.0 * i / rate))));
    }

    fs::path data_;
};

}  // namespace kittest
