/*
 * Caches image sheets under their dotted name and cuts single frames out of them. Both image
 * functions go through frameImage, which asks getSheet for the entry, looks up the frame's index
 * by name and builds the image. A failed step logs or passes on null, so callers must check the
 * result.
 */
#include "app/tools/SheetHelper.h"

#include <algorithm>
#include <vector>

#include "corelib/tools/Debug.h"
#include "engine/log.h"

namespace app::SheetHelper {

namespace {

// Holds pointers, so an entry handed out stays where it is when the vector grows, and outlives a
// clear of the cache while a caller holds it.
std::vector<std::shared_ptr<SheetEntry>>& sheets() {
    static std::vector<std::shared_ptr<SheetEntry>> v;
    return v;
}

void dlog(const std::string& line) { corelib::debugLogger().log(line); }

}  // namespace

std::shared_ptr<SheetEntry> getSheet(const std::string& sheetName) {
    std::string dotted = sheetName;
    // Dots are the cache key, so both spellings of a path share one entry: "Assets/home/home2" is
    // looked up as "Assets.home.home2".
    std::replace(dotted.begin(), dotted.end(), '/', '.');
    for (auto& e : sheets())
        if (e->name == dotted) {
            dlog("[SheetHelper]getSheet: Sheet " + sheetName +
                 (dotted == sheetName ? " already loaded." : " already loaded as " + dotted + "."));
            return e;
        }
    dlog("[SheetHelper]getSheet: Sheet " + sheetName + " is not loaded. Loading...");
    std::string image = dotted;
    // Runs before ".png" is added, or the extension's dot would turn into a slash too. Every dot
    // counts as a separator, so folder and file names can't contain one.
    std::replace(image.begin(), image.end(), '.', '/');
    auto loaded = corelib::uiMaker().loadSheet(dotted, image + ".png");
    if (!loaded || !loaded->sheet) {
        engine::log("[SheetHelper] no sheet " + dotted);
        return nullptr;
    }
    auto e = std::make_shared<SheetEntry>(SheetEntry{dotted, *loaded});
    sheets().push_back(e);
    dlog("[SheetHelper]_loadSheet: Sheet " + dotted + " successfully loaded");
    return e;
}

namespace {
// One frame as an image; `caller` names the operation in the log line.
std::shared_ptr<engine::Image> frameImage(const char* caller, const std::string& sheetName,
                                          const std::string& frameName, double width,
                                          double height) {
    dlog(std::string("[SheetHelper]") + caller + ": Retrieving '" + frameName + "' from '" +
         sheetName + "'");
    auto e = getSheet(sheetName);
    if (!e) return nullptr;
    // The lookup may be unset; that is treated like an unknown frame name and ends in the same log
    // line.
    auto index = e->sheet.frameIndex ? e->sheet.frameIndex(frameName) : std::nullopt;
    if (!index) {
        engine::log("[SheetHelper] no frame " + frameName + " in " + e->name);
        return nullptr;
    }
    auto img = engine::display::newImageFromSheet(nullptr, e->sheet.sheet, *index);
    if (!img) return nullptr;
    // Detached before it is returned, so the caller chooses the group to insert it into.
    img->removeSelf();
    // Both sizes must be positive to count; 200 x 0 leaves the frame's own size. Width and height
    // are set apart, so a 100 x 50 frame asked for at 80 x 80 is stretched.
    if (width > 0 && height > 0) {
        img->setWidth(width);
        img->setHeight(height);
    }
    return img;
}
}  // namespace

std::shared_ptr<engine::Image> newImageRect(const std::string& sheetName,
                                            const std::string& frameName, double width,
                                            double height) {
    return frameImage("newImageRect", sheetName, frameName, width, height);
}

std::shared_ptr<engine::Image> newImage(const std::string& sheetName,
                                        const std::string& frameName) {
    // Zero sizes select the frame's own size.
    return frameImage("newImage", sheetName, frameName, 0, 0);
}

size_t loadedCount() { return sheets().size(); }
void resetForTests() { sheets().clear(); }

}  // namespace app::SheetHelper
