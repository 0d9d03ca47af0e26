// The outline of a picture's largest opaque region, as a closed polygon in its
// pixels: traced from pixels on any thread, or from picture files on worker
// threads (a screen that needs many outlines asks for them before it opens).
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/region.h"

namespace engine::outline {

// Premultiplied ARGB32 pixels, `stride` pixels a row; the region r of them. The
// largest 4-connected region whose alpha exceeds threshold, walked clockwise
// along its outer edge on the pixel grid and simplified (one pixel of
// tolerance); points in pixels from r's top-left. Empty when nothing is opaque.
std::vector<Point> trace(const std::uint32_t* px, int stride, PixelRect r, double threshold = 0.5);

// Each file decoded and traced on up to `workers` threads; an outline is empty
// when its file is missing or not a picture.
std::vector<std::shared_future<std::vector<Point>>> traceFiles(
    const std::vector<std::string>& paths, BaseDir base, double threshold = 0.5, int workers = 4);

// Waits for every worker traceFiles started: a process about to fork calls it, so
// that no child inherits a worker's future without its thread.
void finish();

}  // namespace engine::outline
