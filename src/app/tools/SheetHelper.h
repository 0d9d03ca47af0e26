// The sheet helper (`SheetHelper`): loads each image sheet once, by the path of
// its descriptor written with dots ("Assets.home.home2") or slashes
// ("Assets/home/home2"), and makes images of its frames by frame name.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "corelib/ui/uiMaker.h"
#include "engine/display.h"

namespace app::SheetHelper {

struct SheetEntry {
    std::string name;  // the descriptor path with dots
    corelib::BuilderSheet sheet;
};

// The shared entry, loaded on first use; null when the descriptor or its
// picture is missing (nothing is cached then, so a later call tries again).
std::shared_ptr<SheetEntry> getSheet(const std::string& sheetName);
// A new image of the frame at its own size, or at width x height; null (and a
// log line) when the sheet or the frame is missing.
std::shared_ptr<engine::Image> newImage(const std::string& sheetName, const std::string& frameName);
std::shared_ptr<engine::Image> newImageRect(const std::string& sheetName,
                                            const std::string& frameName, double width,
                                            double height);

size_t loadedCount();
void resetForTests();

}  // namespace app::SheetHelper
