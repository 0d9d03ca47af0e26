#include "corelib/tools/Utilities.h"

#include <stdexcept>

#include "corelib/coreapp.h"
#include "corelib/coreutils.h"
#include "engine/net.h"

namespace corelib::Utilities {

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

Value extractJsonDataAtPath(std::string_view path, engine::BaseDir dir) {
    log("path : " + std::string(path));
    auto real = engine::files::path(path, dir);
    log("realPath : " + real.value_or(""));
    auto text = real ? engine::files::readFile(path, dir) : std::nullopt;
    if (!text) {
        log("Error when open file : " + real.value_or(std::string(path)));
        return Value();
    }
    return jsonDecode(*text);
}

Value convertSpriteSheetInfo(std::string_view path, engine::BaseDir dir) {
    using engine::Table;
    Value data = extractJsonDataAtPath(path, dir);
    Value frames = data.get("frames");
    if (!frames.isTable())
        throw std::runtime_error("sprite sheet " + std::string(path) + " has no frames");
    log("--------------");
    auto list = Table::make();
    auto index = Table::make();
    index->preferObject = true;
    for (size_t i = 1; i <= frames.size(); ++i) {
        Value e = frames.at(i);
        Value fr = e.get("frame"), src = e.get("spriteSourceSize"), size = e.get("sourceSize");
        list->push(Value(Table::object({{"x", fr.get("x")},
                                        {"y", fr.get("y")},
                                        {"width", fr.get("w")},
                                        {"height", fr.get("h")},
                                        {"sourceX", src.get("x")},
                                        {"sourceY", src.get("y")},
                                        {"sourceWidth", size.get("w")},
                                        {"sourceHeight", size.get("h")}})));
        std::string name = e.get("filename").asString();
        if (auto p = name.find(".png"); p != std::string::npos) name.erase(p, 4);
        index->set(name, static_cast<int>(i));
    }
    Value metaSize = data.path("meta.size");
    auto sheet = Table::object({{"frames", Value(list)},
                                {"sheetContentWidth", metaSize.get("w")},
                                {"sheetContentHeight", metaSize.get("h")}});
    auto desc = Table::make();
    Value sheetV(sheet), indexV(index);
    Value count(static_cast<int>(list->size()));
    desc->set("sheet", sheetV);
    desc->set("frameIndex", indexV);
    desc->set("frameCount", count);
    desc->set("getSheet", Value([sheetV](const engine::Args&) { return sheetV; }));
    desc->set("getFrameIndex", Value([indexV](const engine::Args& a) {
                  return a.empty() ? Value() : indexV.get(a[0].asString());
              }));
    desc->set("getFrameCount", Value([count](const engine::Args&) { return count; }));
    return Value(desc);
}

size_t tablelength(const Value& t) {
    auto tab = t.asTable();
    if (!tab) return 0;
    size_t n = tab->keyCount();
    for (const auto& item : tab->items())
        if (!item.isNil()) ++n;
    return n;
}

void appStore(const std::string& appStoreId, const std::string& androidPackage) {
    std::string id = appStoreId.empty() ? coreapp().conf.get("ios_id").asString() : appStoreId;
    log("showing popup with id " + id);
    auto& h = uiHooks();
    if (h.openStorePage) h.openStorePage(id, androidPackage);
}

namespace {
Value fn(std::function<Value(const engine::Args&)> f) {
    return Value(engine::Function(std::move(f)));
}

const ModuleRegistration reg("tools.Utilities", [] {
    auto m = engine::Table::make();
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
