// The pixel size of a JPEG file from its start-of-frame header, without decoding.
#pragma once

#include <string>

#include "engine/files.h"

namespace corelib::jpgLib {

struct Dimensions {
    int width = 0, height = 0;
};

// 0 x 0 when the file is missing, not a JPEG, or ends or breaks before its frame header.
Dimensions getDimensions(const std::string& fileName,
                         engine::BaseDir base = engine::BaseDir::Resources);
// The same over bytes already read.
Dimensions dimensionsOf(const std::string& bytes);

}  // namespace corelib::jpgLib
