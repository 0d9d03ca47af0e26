#include "corelib/tools/pngLib.h"

#include "corelib/coreapp.h"
#include "engine/log.h"

namespace corelib::pngLib {

namespace {
const engine::Logger llog("PNGLIB");

std::uint8_t byteAt(const std::string& b, size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t word32(const std::string& b, size_t i) {
    return std::uint32_t(byteAt(b, i)) << 24 | std::uint32_t(byteAt(b, i + 1)) << 16 |
           std::uint32_t(byteAt(b, i + 2)) << 8 | byteAt(b, i + 3);
}
}  // namespace

std::optional<PngInfo> pngInfoOf(const std::string& b) {
    if (b.size() < 4 || byteAt(b, 0) != 137 || b.compare(1, 3, "PNG") != 0) {
        llog("pngLib only works on PNG files");
        return std::nullopt;
    }
    size_t p = 4;
    for (;;) {
        if (p + 4 > b.size()) {
            llog("Reached EOF without finding PNG IHDR chunk");
            return std::nullopt;
        }
        const bool found = b.compare(p, 4, "IHDR") == 0;
        p += 4;
        if (found) break;
    }
    if (p + 13 > b.size()) {
        llog("Reached EOF inside the PNG IHDR chunk");
        return std::nullopt;
    }
    PngInfo info;
    info.width = word32(b, p);
    info.height = word32(b, p + 4);
    info.bitDepth = byteAt(b, p + 8);
    info.colorType = byteAt(b, p + 9);
    // p + 10: compression method
    info.filterMethod = byteAt(b, p + 11);
    info.interlaceMethod = byteAt(b, p + 12);
    return info;
}

std::optional<PngInfo> getPngInfo(const std::string& fileName, engine::BaseDir base) {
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
