/*
 * Turns sprite-sheet JSON into checked frame tables and into the engine's image sheets. Text is
 * read from the resources, limited in size and depth, parsed into raw rows whose fields may be
 * empty, and only then are the rows tested against the texture size and copied into the record.
 * One bad row costs only its own picture and name, while a bad sheet throws SheetError, which
 * loadImageSheet turns into a log line and null. Finished records are shared through one cache
 * keyed by module name.
 */
#include "corelib/tools/sheetinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/numbers.h"

namespace corelib {
namespace {

using nlohmann::json;

const engine::Logger llog("SHEETS");

// Sheets from content packs are outside data: bounded before parsing.
constexpr size_t kMaxBytes = 8u << 20;
// Both sheet forms nest four containers deep (for example record, sheet, frames, row), so this
// leaves ample room.
constexpr int kMaxDepth = 16;
// Bounds the texture and the full size of a trimmed frame.
constexpr long long kMaxTexture = 16384;

// Whatever goes wrong in here leaves as a SheetError with the origin in front, so callers need to
// catch one type only.
json parse(std::string_view text, const std::string& origin) {
    if (text.size() > kMaxBytes) throw SheetError(origin + ": sheet data too large");
    // Throwing ends the parse at once; returning false would only drop the value and read on.
    json::parser_callback_t depthCheck = [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) throw SheetError("nested too deeply");
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), depthCheck);
    } catch (const json::exception& e) {
        throw SheetError(origin + ": not JSON (" + e.what() + ")");
    } catch (const SheetError& e) {
        // The depth error is not a json exception, so it needs a catch of its own to get its
        // origin.
        throw SheetError(origin + ": " + e.what());
    }
}

// A whole number of the record, or nothing.
std::optional<long long> whole(const json& obj, const char* key) {
    if (!obj.is_object()) return std::nullopt;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return std::nullopt;
    // Going through double loses nothing: the bounds of 10^12 lie far below 2^53, where whole
    // numbers stop being exact. They also keep sums such as x + w far from overflowing long long.
    return engine::wholeIn<long long>(it->get<double>(), -1000000000000LL, 1000000000000LL);
}

// A row as read, before any check. An empty field means missing or unusable, which problem() can
// thus tell from a real zero.
struct RawFrame {
    std::optional<long long> x, y, w, h;
    bool hasSource = false;
    std::optional<long long> sx, sy, sw, sh;
};

// Why a row may not reach the renderer, or empty when it may.
std::string problem(const RawFrame& f, long long texW, long long texH) {
    // Comes first because the tests below dereference all four fields.
    if (!f.x || !f.y || !f.w || !f.h) return "a rectangle field is missing or not a whole number";
    if (*f.x < 0 || *f.y < 0 || *f.w < 1 || *f.h < 1) return "a rectangle field is out of range";
    // Touching the edge is allowed: in a texture 256 wide, x 192 with width 64 passes and x 193
    // does not.
    if (*f.x + *f.w > texW || *f.y + *f.h > texH) return "the rectangle leaves the texture";
    if (f.hasSource) {
        if (!f.sx || !f.sy || !f.sw || !f.sh)
            return "a source field is missing or not a whole number";
        if (*f.sx < 0 || *f.sy < 0 || *f.sw < 1 || *f.sh < 1 || *f.sw > kMaxTexture ||
            *f.sh > kMaxTexture)
            return "a source field is out of range";
    }
    return {};
}

}  // namespace

std::optional<int> SheetInfo::getFrameIndex(std::string_view name) const {
    auto it = frameIndex_.find(std::string(name));
    if (it == frameIndex_.end()) return std::nullopt;
    return it->second;
}

// Either form is read into the same three things: raw rows, names with row numbers, and the
// texture size. One shared pass then checks them, so a rule added there holds for both forms.
std::shared_ptr<const SheetInfo> SheetInfo::fromJson(std::string_view text,
                                                     std::string_view originView) {
    const std::string origin = originView.empty() ? "sheet" : std::string(originView);
    const json doc = parse(text, origin);
    if (!doc.is_object()) throw SheetError(origin + ": not a sheet record");

    auto info = std::make_shared<SheetInfo>();
    info->origin_ = origin;
    std::vector<RawFrame> raw;
    std::vector<std::pair<std::string, long long>> names;  // name -> row, in file order
    std::optional<long long> texW, texH;

    // Tested first, so a record with both "sheet" and "frames" is read as the descriptor form.
    if (doc.contains("sheet")) {
        const json& sheet = doc.at("sheet");
        if (!sheet.is_object() || !sheet.contains("frames") || !sheet.at("frames").is_array())
            throw SheetError(origin + ": the sheet has no frames");
        texW = whole(sheet, "sheetContentWidth");
        texH = whole(sheet, "sheetContentHeight");
        for (const json& f : sheet.at("frames")) {
            RawFrame r;
            r.x = whole(f, "x"), r.y = whole(f, "y"), r.w = whole(f, "width"),
            r.h = whole(f, "height");
            // A single source field is enough to mark the row as trimmed; a half-filled set is
            // then rejected by problem() and not taken for an untrimmed frame.
            r.hasSource =
                f.is_object() && (f.contains("sourceX") || f.contains("sourceY") ||
                                  f.contains("sourceWidth") || f.contains("sourceHeight"));
            if (r.hasSource) {
                r.sx = whole(f, "sourceX"), r.sy = whole(f, "sourceY");
                r.sw = whole(f, "sourceWidth"), r.sh = whole(f, "sourceHeight");
            }
            // Pushed even when unusable, since a row's number is its position plus one.
            raw.push_back(r);
        }
        if (doc.contains("frameIndex") && doc.at("frameIndex").is_object())
            for (const auto& [name, row] : doc.at("frameIndex").items()) {
                // A row that is not a JSON integer, such as "3" or 2.5, becomes 0, which the range
                // test further down logs and skips.
                auto n = row.is_number_integer() ? std::optional<long long>(row.get<long long>())
                                                 : std::nullopt;
                names.emplace_back(name, n.value_or(0));
            }
    } else if (doc.contains("frames") && doc.at("frames").is_array()) {
        const json meta = doc.value("meta", json::object());
        // A meta or size of the wrong kind counts as empty, so it ends in the texture-size error
        // below.
        const json size = meta.is_object() ? meta.value("size", json::object()) : json::object();
        texW = whole(size, "w");
        texH = whole(size, "h");
        long long row = 0;
        for (const json& f : doc.at("frames")) {
            ++row;
            // Stands in for a missing part. Both arms of each conditional are const lvalues, so
            // the references bind without a copy and comparing addresses tells whether the key was
            // there.
            const json none = json::object();
            const json& rect = f.is_object() && f.contains("frame") ? f.at("frame") : none;
            const json& at =
                f.is_object() && f.contains("spriteSourceSize") ? f.at("spriteSourceSize") : none;
            const json& full =
                f.is_object() && f.contains("sourceSize") ? f.at("sourceSize") : none;
            RawFrame r;
            r.x = whole(rect, "x"), r.y = whole(rect, "y"), r.w = whole(rect, "w"),
            r.h = whole(rect, "h");
            r.hasSource = true;
            // Only when both keys are absent. With just one of them, the other's fields stay empty
            // and the row is rejected.
            if (&at == &none && &full == &none) {
                // Nothing trimmed: the rectangle is its own full frame.
                r.sx = r.sy = 0;
                r.sw = r.w, r.sh = r.h;
            } else {
                r.sx = whole(at, "x"), r.sy = whole(at, "y");
                r.sw = whole(full, "w"), r.sh = whole(full, "h");
            }
            raw.push_back(r);
            if (f.is_object() && f.contains("filename") && f.at("filename").is_string()) {
                std::string name = f.at("filename").get<std::string>();
                // "coin.png" becomes "coin"; a bare ".png" is left alone, as it would become an
                // empty name.
                if (name.size() > 4 && name.ends_with(".png")) name.resize(name.size() - 4);
                names.emplace_back(name, row);
            }
        }
    } else {
        throw SheetError(origin + ": the sheet has no frames");
    }

    // Has to come before the rows: problem() compares each rectangle with these two numbers.
    if (!texW || !texH || *texW < 1 || *texH < 1 || *texW > kMaxTexture || *texH > kMaxTexture)
        throw SheetError(origin + ": the sheet has no usable texture size");
    info->sheet_.sheetContentWidth = int(*texW);
    info->sheet_.sheetContentHeight = int(*texH);

    for (size_t i = 0; i < raw.size(); ++i) {
        const RawFrame& r = raw[i];
        SheetFrame f;
        std::string why = problem(r, *texW, *texH);
        if (!why.empty()) {
            f.valid = false;
            llog(origin + ": row " + std::to_string(i + 1) + " left out, " + why + " (texture " +
                 std::to_string(*texW) + " by " + std::to_string(*texH) + ")");
        } else {
            // The rectangle ends inside a texture of at most 16384, so these four fit an int.
            f.x = int(*r.x), f.y = int(*r.y), f.width = int(*r.w), f.height = int(*r.h);
            f.hasSource = r.hasSource;
            if (r.hasSource)
                f.sourceX = int(*r.sx), f.sourceY = int(*r.sy), f.sourceWidth = int(*r.sw),
                f.sourceHeight = int(*r.sh);
        }
        info->sheet_.frames.push_back(f);
    }
    const long long rows = static_cast<long long>(raw.size());
    for (const auto& [name, row] : names) {
        // Guards the frames[row - 1] read below; rows count from 1, so 0 is out as well.
        if (row < 1 || row > rows) {
            llog(origin + ": frame \"" + name + "\" names no row");
            continue;
        }
        // Skipped before the map is touched: a name whose later row was rejected keeps its earlier
        // good row.
        if (!info->sheet_.frames[size_t(row - 1)].valid) continue;
        info->frameIndex_[name] = int(row);  // a name given twice keeps its last row
    }
    return info;
}

// Dots part the name and later become slashes, so no part may be empty: "Assets.home" passes,
// while ".home", "home." and "Assets..home" fail.
bool isModuleName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    for (size_t i = 0; i < name.size(); ++i) {
        // Without the cast, the bytes of UTF-8 letters would be negative where char is signed and
        // would count as control characters.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
        if (c == '.' && i + 1 < name.size() && name[i + 1] == '.') return false;
    }
    return true;
}

std::string moduleDataPath(std::string_view moduleName) {
    std::string p(moduleName);
    std::replace(p.begin(), p.end(), '.', '/');
    // Added after the replacement, or its own dot would turn into a slash.
    return p + ".json";
}

std::string sheetTexturePath(std::string_view moduleName) {
    std::string p(moduleName);
    std::replace(p.begin(), p.end(), '.', '/');
    return p + ".png";
}

// Undoes sheetTexturePath for paths whose only dot is the extension's. "a.b/c.png" gives "a.b.c",
// which leads back to "a/b/c.png".
std::string sheetModuleName(std::string_view texturePath) {
    std::string m(texturePath);
    if (m.ends_with(".png")) m.resize(m.size() - 4);
    std::replace(m.begin(), m.end(), '/', '.');
    return m;
}

TextureScale textureScale(const SheetOptions& sheet, int textureWidth, int textureHeight) {
    // Unknown sizes give a factor of 1 and keep zero out of the division below.
    if (sheet.sheetContentWidth < 1 || sheet.sheetContentHeight < 1 || textureWidth < 1 ||
        textureHeight < 1)
        return {};
    // A descriptor 1024 wide with a texture 2048 wide gives 2. The cast comes before the division,
    // so fractions survive.
    return {double(textureWidth) / sheet.sheetContentWidth,
            double(textureHeight) / sheet.sheetContentHeight};
}

namespace {
// Built on first use, so it does not depend on the order in which files are initialised.
std::unordered_map<std::string, std::shared_ptr<const SheetInfo>>& cache() {
    static std::unordered_map<std::string, std::shared_ptr<const SheetInfo>> c;
    return c;
}
}  // namespace

// A hit needs no name check, because only names that passed it are stored. A failure stores
// nothing, so the next request tries the file again.
std::shared_ptr<const SheetInfo> loadSheetInfo(std::string_view moduleName) {
    const std::string name(moduleName);
    if (auto it = cache().find(name); it != cache().end()) return it->second;
    if (!isModuleName(moduleName)) throw SheetError("not a module name: \"" + name + "\"");
    auto text = engine::files::readFile(moduleDataPath(moduleName), engine::BaseDir::Resources);
    if (!text) throw SheetError("module '" + name + "' not found");
    auto info = SheetInfo::fromJson(*text, name);
    cache().emplace(name, info);
    return info;
}

// Drops only the cache's hold: a record still held elsewhere lives on, and the next request builds
// a new one.
void clearSheetCache() { cache().clear(); }

// Copies rows one for one, rejected ones too, so that an engine frame number and a row from
// getFrameIndex mean the same frame.
engine::SheetOptions engineSheetOptions(const SheetInfo& info) {
    engine::SheetOptions so;
    so.sheetContentWidth = info.getSheet().sheetContentWidth;
    so.sheetContentHeight = info.getSheet().sheetContentHeight;
    for (const auto& f : info.getSheet().frames) {
        engine::SheetFrame ef;  // a rejected row stays zero-sized: it draws nothing
        if (f.valid) {
            ef.x = f.x;
            ef.y = f.y;
            ef.width = f.width;
            ef.height = f.height;
            ef.trimmed = f.hasSource;
            ef.sourceX = f.sourceX;
            ef.sourceY = f.sourceY;
            ef.sourceWidth = f.sourceWidth;
            ef.sourceHeight = f.sourceHeight;
        }
        so.frames.push_back(ef);
    }
    return so;
}

std::shared_ptr<engine::ImageSheet> imageSheetFor(const SheetInfo& info,
                                                  const std::string& texturePath) {
    return engine::newImageSheet(texturePath, engine::BaseDir::Resources, engineSheetOptions(info));
}

std::shared_ptr<engine::ImageSheet> loadImageSheet(std::string_view moduleName) {
    try {
        // The temporary pointer lives until the end of this statement, so the reference stays good
        // throughout the call.
        return imageSheetFor(*loadSheetInfo(moduleName), sheetTexturePath(moduleName));
    } catch (const SheetError& e) {
        engine::log(std::string("[SHEETS] ") + e.what());
        return nullptr;
    }
}

}  // namespace corelib
