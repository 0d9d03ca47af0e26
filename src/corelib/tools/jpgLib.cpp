/*
 * Reads the pixel size of a JPEG and offers it to scripts as "tools.jpgLib". getDimensions loads
 * the whole file and hands the bytes to dimensionsOf, which leaves the parsing to engine::picture;
 * a failure at either step is logged and gives 0 x 0.
 */
#include "corelib/tools/jpgLib.h"

#include "corelib/coreapp.h"
#include "engine/log.h"
#include "engine/picture.h"

namespace corelib::jpgLib {

namespace {
const engine::Logger llog("JPGLIB");
}  // namespace

Dimensions dimensionsOf(const std::string& b) {
    const auto h = engine::picture::readJpeg(b);
    if (h.ok()) return {int(h.width), int(h.height)};
    llog(h.status == engine::picture::Status::Truncated ? "Reached end of file"
                                                        : "Error reading JPG: " + h.problem);
    return {};
}

Dimensions getDimensions(const std::string& fileName, engine::BaseDir base) {
    llog("File = " + fileName);
    auto data = engine::files::readFile(fileName, base);
    if (!data) {
        llog("cannot open " + fileName);
        return {};
    }
    return dimensionsOf(*data);
}

namespace {
const ModuleRegistration reg("tools.jpgLib", [] {
    auto m = engine::Table::make();
    m->set("getDimensions", engine::Value(engine::Function([](const engine::Args& a) {
               // Starts at 0 x 0, so a missing or non-string argument still gives the script the
               // array {0, 0}.
               Dimensions d;
               if (!a.empty() && a[0].isString()) d = getDimensions(a[0].strRef());
               return engine::Value(engine::Table::array({d.width, d.height}));
           })));
    return engine::Value(m);
});
}  // namespace

}  // namespace corelib::jpgLib
