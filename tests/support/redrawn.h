// The pixels of a whole redraw, read back row by row from the renderer's backend.
#pragma once

#include <cstdint>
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

}  // namespace testsupport
