// Files a test lays out under a folder of its own: text and one-colour pictures,
// their folders made as needed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/texture.h"

namespace testsupport {

inline void writeText(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A w x h PNG of one colour; false when it could not be written.
inline bool writePicture(const std::filesystem::path& p, int w, int h,
                         std::uint32_t argb = 0xff3366cc) {
    std::vector<std::uint32_t> px(size_t(w) * h, argb);
    std::filesystem::create_directories(p.parent_path());
    return engine::textures::savePixels(px.data(), w, h, w * 4, p.string());
}

}  // namespace testsupport
