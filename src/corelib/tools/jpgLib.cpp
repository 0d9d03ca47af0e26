#include "corelib/tools/jpgLib.h"

#include "corelib/coreapp.h"
#include "engine/log.h"

namespace corelib::jpgLib {

namespace {
const engine::Logger llog("JPGLIB");

unsigned byteAt(const std::string& b, size_t i) { return static_cast<unsigned char>(b[i]); }
unsigned word(const std::string& b, size_t i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
}  // namespace

Dimensions dimensionsOf(const std::string& b) {
    const size_t n = b.size();
    if (n < 2 || byteAt(b, 0) != 0xFF || byteAt(b, 1) != 0xD8) {
        llog("Error reading JPG");
        return {};
    }
    size_t p = 2;
    for (;;) {
        if (!(p + 2 < n)) break;
        const unsigned m0 = byteAt(b, p), m1 = byteAt(b, p + 1);
        p += 2;
        if (m0 == 0xFF && (m1 == 0xC0 || m1 == 0xC2)) {
            if (p + 7 > n) break;
            // length (2) and sample precision (1), then height and width
            return {static_cast<int>(word(b, p + 5)), static_cast<int>(word(b, p + 3))};
        }
        if (!(p + 2 < n)) break;
        const unsigned len = word(b, p);
        p += 2;
        // A length counts its own two bytes: anything shorter is a broken file,
        // and would otherwise step backwards for ever.
        if (len < 2) {
            llog("Error reading JPG");
            return {};
        }
        if (!(p + (len - 2) < n)) break;
        p += len - 2;
    }
    llog("Reached end of file");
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
               Dimensions d;
               if (!a.empty() && a[0].isString()) d = getDimensions(a[0].strRef());
               return engine::Value(engine::Table::array({d.width, d.height}));
           })));
    return engine::Value(m);
});
}  // namespace

}  // namespace corelib::jpgLib
