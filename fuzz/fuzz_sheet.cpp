// Sheet descriptors on any text: a descriptor is a record or a SheetError, and
// every row it keeps lies inside its texture.
#include <string>

#include "corelib/tools/sheetinfo.h"
#include "fuzz/fuzz.h"

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s;
    // A plain text search, without parsing, picks the likely descriptors, so a file with broken
    // JSON can still be a seed.
    for (auto& text : resourceFiles({".json"}, 1000, 256 << 10))
        if (text.find("\"frames\"") != std::string::npos) s.push_back(std::move(text));
    // Cut before the handwritten seeds are added, so those two stay however many files match.
    if (s.size() > 150) s.resize(150);
    // One row but three names: "a" points to it, while 2 lies past the end and -1 below the start.
    s.push_back(R"({"sheet":{"frames":[{"x":0,"y":0,"width":2,"height":2,"sourceX":0,"sourceY":0,
        "sourceWidth":4,"sourceHeight":4}],"sheetContentWidth":4,"sheetContentHeight":4},
        "frameIndex":{"a":1,"b":2,"c":-1}})");
    s.push_back(R"({"frames":[{"filename":"a.png","frame":{"x":0,"y":0,"w":1,"h":1},
        "spriteSourceSize":{"x":0,"y":0},"sourceSize":{"w":1,"h":1}}],"meta":{"size":{"w":1,"h":1}}})");
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<const corelib::SheetInfo> info;
    try {
        // Only SheetError counts as a refusal; another exception type leaves this function
        // uncaught and ends the run.
        info = corelib::SheetInfo::fromJson(text, "fuzz");
    } catch (const corelib::SheetError&) {
        fuzz::done();
        return 0;
    }
    const auto& sheet = info->getSheet();
    fuzz::check(sheet.sheetContentWidth > 0 && sheet.sheetContentHeight > 0, "no texture size");
    for (const auto& f : sheet.frames) {
        if (!f.valid) continue;
        // Edges may touch: in the first handwritten seed 0 + 2 <= 4 holds, and a width of 4 would
        // still pass.
        fuzz::check(f.x >= 0 && f.y >= 0 && f.width > 0 && f.height > 0 &&
                        f.x + f.width <= sheet.sheetContentWidth &&
                        f.y + f.height <= sheet.sheetContentHeight,
                    "a row outside its texture");
        if (f.hasSource) fuzz::check(f.sourceWidth > 0 && f.sourceHeight > 0, "an empty source");
    }
    // The result is ignored: the lookup just has to return, whether or not the input names "a".
    info->getFrameIndex("a");
    fuzz::done();
    return 0;
}
