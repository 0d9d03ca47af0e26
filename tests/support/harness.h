// The headless harness: a fresh runtime on the virtual clock, a fresh data folder,
// and the moves a test makes (advance time, tap, drag, look things up, capture).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/runtime.h"

namespace testsupport {

struct HarnessOptions {
    int pixelWidth = 1200, pixelHeight = 800;  // screen; the content area follows the ratio rule
    std::string resources;                     // empty: the build's resources
    std::uint64_t seed = 1;
    double unixStart = 1767261600;  // 2026-01-01 10:00 UTC, a Thursday
};

class Harness {
  public:
    explicit Harness(HarnessOptions opts = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    engine::Runtime& rt() { return engine::runtime(); }
    const std::string& dataDir() const { return dataDir_; }

    // Virtual time: frames back to back.
    void advance(double ms);
    void frames(int n);

    // A touch pressed and released at a point, one frame apart, then one more frame.
    void tap(double x, double y, std::int64_t id = 0);
    // A touch along points: began at the first, moved through the rest, ended at the last.
    void drag(const std::vector<engine::Point>& points, std::int64_t id = 0);
    void touchBegan(double x, double y, std::int64_t id = 0);
    void touchMoved(double x, double y, std::int64_t id = 0);
    void touchEnded(double x, double y, std::int64_t id = 0);

    // Depth-first by name from the stage.
    engine::DisplayObjectRef find(std::string_view name) const;
    std::string currentScene() const;

    const std::vector<std::string>& logLines() const;
    bool logged(std::string_view fragment) const;
    void clearLog();

    // Renders the stage and writes it as PNG.
    bool screenshot(const std::string& file);
    // Colour of the rendered pixel under a content point (renders first).
    engine::Color pixelAt(double x, double y);

  private:
    std::string dataDir_;
    struct Render;
    std::unique_ptr<Render> render_;
};

}  // namespace testsupport
