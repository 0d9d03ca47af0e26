// The picture loader `safeLoader`: pictures from the content folder or the
// read-only resources, and, for a thumbnail or news picture not on the device
// yet, a placeholder at once that the downloaded picture replaces. The pending
// downloads are the tiles' list (one for the run).
#pragma once

#include <string>

#include "engine/display.h"
#include "engine/value.h"

namespace corelib::safeLoader {

using engine::DisplayObjectRef;
using engine::Value;

DisplayObjectRef loadLocalImage(const std::string& path, double width = 0, double height = 0);
// options: name, extension|ext ("png"), dir ("thumb"), width, height, text,
// progressCallback. Null when that file is already being downloaded or a name
// cannot be a file name. A kept file that does not decode is replaced.
DisplayObjectRef downloadImage(const Value& options);
DisplayObjectRef downloadThumb(const std::string& fullid, double width, double height,
                               const std::string& text = "");
void clearImageList();

// The record of a content id: id, bits, type, extension, fullid, name, path,
// quickpath, width, height.
Value makePath(const std::string& id, double width = 0, double height = 0);
DisplayObjectRef loadImage(const Value& record);
DisplayObjectRef load(const std::string& id, double width = 0, double height = 0);
DisplayObjectRef loadThumb(const std::string& fullid, double width, double height);

// Whether the picture file decodes.
bool decodes(const std::string& path, engine::BaseDir base);

}  // namespace corelib::safeLoader
