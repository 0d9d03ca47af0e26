// The IHDR header of a PNG file (size, depth, colour type), without decoding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/files.h"

namespace corelib::pngLib {

struct PngInfo {
    std::uint32_t width = 0, height = 0;
    std::uint8_t bitDepth = 0, colorType = 0, filterMethod = 0, interlaceMethod = 0;
};

// Nothing when the file is missing, not a PNG, or ends before its header chunk.
std::optional<PngInfo> getPngInfo(const std::string& fileName,
                                  engine::BaseDir base = engine::BaseDir::Resources);
std::optional<PngInfo> pngInfoOf(const std::string& bytes);

}  // namespace corelib::pngLib
