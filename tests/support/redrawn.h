// The pixels of a whole redraw, read back row by row from the renderer's backend,
// and how far two sets of pixels lie apart.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/backend.h"
#include "engine/renderer.h"

namespace testsupport {

inline std::vector<std::uint32_t> redrawn(engine::Renderer& r) {
    r.invalidate();
    r.render();
    engine::RenderBackend& be = r.backend();
    be.finish();
    std::vector<std::uint32_t> px(size_t(r.pixelWidth()) * r.pixelHeight());
    for (int y = 0; y < r.pixelHeight(); ++y)
        std::memcpy(px.data() + size_t(y) * r.pixelWidth(), be.pixels() + size_t(y) * be.stride(),
                    size_t(r.pixelWidth()) * 4);
    return px;
}

// The largest difference of one channel between two pixel buffers of one size.
inline int largestDifference(const std::vector<std::uint32_t>& a,
                             const std::vector<std::uint32_t>& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            most = std::max(most, std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255)));
    return most;
}

}  // namespace testsupport
