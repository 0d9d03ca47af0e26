/*
 * Offers stateless helpers for hashing, JSON, form encoding, counting keys and opening the store
 * page, plus a converter from sprite sheet files to script records. File readers resolve the path
 * first, then read the text and pass it to the JSON or sheet reader. The C++ functions do the
 * work; the module at the end wraps them for scripts, checks argument types and turns missing or
 * unsuitable arguments into nil or defaults.
 */
#include "corelib/tools/Utilities.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "corelib/tools/sheetinfo.h"
#include "engine/digest.h"
#include "engine/net.h"

namespace corelib::Utilities {

std::string sha1Digest(std::string_view text) { return engine::digest::sha1Hex(text); }

// Never lets an encoding error derived from std::exception out: it is logged and the result is "",
// the same as for nil, so callers cannot tell the two apart by the result.
std::string jsonEncode(const Value& v) {
    if (v.isNil()) return "";
    try {
        return engine::toJson(v);
    } catch (const std::exception& ex) {
        llog(std::string("jsonEncode: ") + ex.what());
        return "";
    }
}

Value jsonDecode(std::string_view text) { return engine::parseJson(text); }

std::string urlEncode(std::string_view text) { return engine::net::formUrlEncode(text); }
std::string urlDecode(std::string_view text) { return engine::net::formUrlDecode(text); }

// A path that does not resolve and a file that cannot be read both end in nil, as does text that
// fails to decode; only the first two are logged here.
Value extractJsonDataAtPath(std::string_view path, engine::BaseDir dir) {
    log("path : " + std::string(path));
    auto real = engine::files::path(path, dir);
    log("realPath : " + real.value_or(""));
    // The read is tried only for a path that resolved, and it takes the original path and folder,
    // not the resolved one, which serves the log.
    auto text = real ? engine::files::readFile(path, dir) : std::nullopt;
    if (!text) {
        log("Error when open file : " + real.value_or(std::string(path)));
        return Value();
    }
    return jsonDecode(*text);
}

// Unlike extractJsonDataAtPath(), an unreadable file throws here instead of giving nil, and errors
// from the sheet reader pass through to the caller. The frames are copied in row order, so a
// number from the frame index matches a position in the list.
Value convertSpriteSheetInfo(std::string_view path, engine::BaseDir dir) {
    using engine::Table;
    log("path : " + std::string(path));
    auto real = engine::files::path(path, dir);
    log("realPath : " + real.value_or(""));
    auto text = real ? engine::files::readFile(path, dir) : std::nullopt;
    if (!text) {
        log("Error when open file : " + real.value_or(std::string(path)));
        throw std::runtime_error("sprite sheet " + std::string(path) + " cannot be read");
    }
    // The app's one reader of sheet data: names lose a trailing ".png" only, and a
    // row whose rectangle does not fit the texture stays in place but draws nothing.
    auto info = corelib::SheetInfo::fromJson(*text, path);
    log("--------------");
    const corelib::SheetOptions& so = info->getSheet();
    auto list = Table::make();
    for (const corelib::SheetFrame& f : so.frames) {
        auto rec = Table::object({{"x", Value(f.x)},
                                  {"y", Value(f.y)},
                                  {"width", Value(f.width)},
                                  {"height", Value(f.height)}});
        // Source fields are left out only for a valid frame that has none of its own; an invalid
        // row always carries them.
        if (f.hasSource || !f.valid) {
            rec->set("sourceX", Value(f.sourceX));
            rec->set("sourceY", Value(f.sourceY));
            rec->set("sourceWidth", Value(f.sourceWidth));
            rec->set("sourceHeight", Value(f.sourceHeight));
        }
        // Invalid rows are pushed too. Skipping one would shift each later frame, and the numbers
        // in frameIndex would then point at the wrong rectangles.
        list->push(Value(rec));
    }
    // Names in row order, so that the record reads the same on every run.
    std::vector<std::pair<int, std::string>> rows;
    // Row goes first in the pair so that sorting follows the rows: b in row 1 comes before a in
    // row 2. Names decide only between entries of the same row.
    for (const auto& [name, row] : info->frameIndex()) rows.emplace_back(row, name);
    std::sort(rows.begin(), rows.end());
    auto index = Table::make();
    index->preferObject = true;
    for (const auto& [row, name] : rows) index->set(name, Value(row));
    auto sheet = Table::object({{"frames", Value(list)},
                                {"sheetContentWidth", Value(so.sheetContentWidth)},
                                {"sheetContentHeight", Value(so.sheetContentHeight)}});
    auto desc = Table::make();
    Value sheetV(sheet), indexV(index);
    Value count(info->getFrameCount());
    desc->set("sheet", sheetV);
    desc->set("frameIndex", indexV);
    desc->set("frameCount", count);
    // Each function captures its value, so it keeps working after this call returns and
    // independently of the local variables.
    desc->set("getSheet", Value([sheetV](const engine::Args&) { return sheetV; }));
    desc->set("getFrameIndex", Value([indexV](const engine::Args& a) {
                  return a.empty() ? Value() : indexV.get(a[0].asString());
              }));
    desc->set("getFrameCount", Value([count](const engine::Args&) { return count; }));
    return Value(desc);
}

// Adds the named keys to the list positions that are not nil: a list of 5, nil, 7 with one named
// key counts 1 + 2 = 3. Anything that is not a table counts 0.
size_t tablelength(const Value& t) {
    auto tab = t.asTable();
    if (!tab) return 0;
    size_t n = tab->keyCount();
    for (const auto& item : tab->items())
        if (!item.isNil()) ++n;
    return n;
}

// The configured id replaces only an empty appStoreId; the Android package is passed on as given.
// The result is that of openStorePage().
bool appStore(const std::string& appStoreId, const std::string& androidPackage) {
    std::string id = appStoreId.empty() ? coreapp().conf.get("ios_id").asString() : appStoreId;
    log("showing popup with id " + id);
    return openStorePage(id, androidPackage);
}

namespace {
Value fn(std::function<Value(const engine::Args&)> f) {
    return Value(engine::Function(std::move(f)));
}

const ModuleRegistration reg("tools.Utilities", [] {
    auto m = engine::Table::make();
    // Missing and non-string arguments become an empty string, which appStore() in turn takes as a
    // request for the configured id.
    auto text = [](const engine::Args& a, size_t i) {
        return a.size() > i && a[i].isString() ? a[i].strRef() : std::string();
    };
    // A base folder comes as the configuration's handle or by its name.
    auto dirArg = [](const engine::Args& a, size_t i) {
        if (a.size() <= i) return engine::BaseDir::Documents;
        if (auto d = a[i].handleAs<engine::BaseDir>()) return *d;
        for (auto b : {engine::BaseDir::Resources, engine::BaseDir::Documents,
                       engine::BaseDir::Caches, engine::BaseDir::Temporary})
            if (a[i].strRef() == engine::baseDirName(b)) return b;
        return engine::BaseDir::Documents;
    };
    m->set("sha1Digest", fn([](const engine::Args& a) {
               return a.empty() || !a[0].isString() ? Value() : Value(sha1Digest(a[0].strRef()));
           }));
    m->set("extractJsonDataAtPath", fn([text, dirArg](const engine::Args& a) {
               return extractJsonDataAtPath(text(a, 0), dirArg(a, 1));
           }));
    m->set("convertSpriteSheetInfo", fn([text, dirArg](const engine::Args& a) {
               return convertSpriteSheetInfo(text(a, 0), dirArg(a, 1));
           }));
    // The success flag of appStore() is dropped here; scripts always get nil.
    m->set("appStore", fn([text](const engine::Args& a) {
               appStore(text(a, 0), text(a, 1));
               return Value();
           }));
    // Scripts get nil back for nil, where the C++ function returns "". A failed encoding still
    // reaches them as "".
    m->set("jsonEncode", fn([](const engine::Args& a) {
               return a.empty() || a[0].isNil() ? Value() : Value(jsonEncode(a[0]));
           }));
    m->set("jsonDecode", fn([](const engine::Args& a) {
               return a.empty() || !a[0].isString() ? Value() : jsonDecode(a[0].strRef());
           }));
    m->set("urlEncode", fn([](const engine::Args& a) {
               return a.empty() || !a[0].isString() ? Value() : Value(urlEncode(a[0].strRef()));
           }));
    m->set("urlDecode", fn([](const engine::Args& a) {
               return a.empty() || !a[0].isString() ? Value() : Value(urlDecode(a[0].strRef()));
           }));
    m->set("tablelength", fn([](const engine::Args& a) {
               return Value(a.empty() ? size_t(0) : tablelength(a[0]));
           }));
    return Value(m);
});
}  // namespace

}  // namespace corelib::Utilities
