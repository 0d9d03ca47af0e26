/*
 * Reads the header fields of a PNG and offers them to scripts as "tools.pngLib". getPngInfo loads
 * the whole file and passes the bytes to pngInfoOf, which copies the fields from what
 * engine::picture parsed; a failure on the way is logged and gives an empty optional, which
 * scripts see as nil.
 */
#include "corelib/tools/pngLib.h"

#include "corelib/coreapp.h"
#include "engine/log.h"
#include "engine/picture.h"

namespace corelib::pngLib {

namespace {
const engine::Logger llog("PNGLIB");
}  // namespace

std::optional<PngInfo> pngInfoOf(const std::string& b) {
    using engine::picture::Status;
    const auto h = engine::picture::readPng(b);
    if (h.status == Status::NotThisFormat) {
        llog("pngLib only works on PNG files");
        return std::nullopt;
    }
    if (h.status == Status::Truncated) {
        llog("Reached EOF without finding PNG IHDR chunk");
        return std::nullopt;
    }
    // Catches the failures left after the two with their own messages, and adds the reader's
    // description of the problem.
    if (!h.ok()) {
        llog("not a standard PNG header: " + h.problem);
        return std::nullopt;
    }
    PngInfo info;
    info.width = h.width;
    info.height = h.height;
    info.bitDepth = h.bitDepth;
    info.colorType = h.colorType;
    info.filterMethod = h.filterMethod;
    info.interlaceMethod = h.interlaceMethod;
    return info;
}

std::optional<PngInfo> getPngInfo(const std::string& fileName, engine::BaseDir base) {
    // The script wrapper turns a missing argument into an empty name, which ends here before any
    // file is read.
    if (fileName.empty()) {
        llog("filePath is nil");
        return std::nullopt;
    }
    auto data = engine::files::readFile(fileName, base);
    if (!data) {
        llog("cannot open " + fileName);
        return std::nullopt;
    }
    return pngInfoOf(*data);
}

namespace {
const ModuleRegistration reg("tools.pngLib", [] {
    auto m = engine::Table::make();
    m->set("getPngInfo", engine::Value(engine::Function([](const engine::Args& a) {
               auto info = getPngInfo(a.empty() ? std::string() : a[0].asString(""));
               if (!info) return engine::Value();
               // Width and height go out as doubles, which hold every 32-bit unsigned value
               // exactly, while an int stops at 2147483647.
               return engine::Value(
                   engine::Table::object({{"width", double(info->width)},
                                          {"height", double(info->height)},
                                          {"bitDepth", int(info->bitDepth)},
                                          {"colorType", int(info->colorType)},
                                          {"filterMethod", int(info->filterMethod)},
                                          {"interlaceMethod", int(info->interlaceMethod)}}));
           })));
    return engine::Value(m);
});
}  // namespace

}  // namespace corelib::pngLib
