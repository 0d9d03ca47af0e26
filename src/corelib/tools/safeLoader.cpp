/*
 * Finds pictures by dotted id. makePath splits an id into candidate file paths, loadImage tries
 * them locally in order, and loadThumb turns to a download when its local file does not load.
 * Drawing and fetching are left to commonUI, and "tools.safeLoader" exposes the functions to
 * scripts, with a null object becoming nil.
 */
#include "corelib/tools/safeLoader.h"

#include <vector>

#include "corelib/coreapp.h"
#include "corelib/ui/tiles.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace corelib::safeLoader {

using engine::BaseDir;
using engine::Table;

namespace {

const engine::Logger llog("SAFELOADER");

// Numbers count as text too; other kinds give an empty string, which loadImage skips as an absent
// path.
std::string text(const Value& v) { return v.isString() || v.isNumber() ? v.asString() : ""; }

}  // namespace

// True only when the file exists and also loads as a texture, so a present but broken picture
// gives false.
bool decodes(const std::string& path, BaseDir base) {
    if (!engine::files::exists(path, base)) return false;
    return engine::textures::load(path, base) != nullptr;
}

DisplayObjectRef loadLocalImage(const std::string& path, double width, double height) {
    return commonUI::loadLocalImage(path, width, height);
}

DisplayObjectRef downloadImage(const Value& options) { return commonUI::downloadImage(options); }

DisplayObjectRef downloadThumb(const std::string& fullid, double width, double height,
                               const std::string& label) {
    Value o(Table::make());
    // Name, dir and extension spell out the same file that loadThumb looks for locally, "thumb/" +
    // fullid + ".png".
    o.set("name", fullid);
    o.set("dir", "thumb");
    o.set("extension", "png");
    o.set("width", width);
    o.set("height", height);
    if (!label.empty()) o.set("text", label);
    return downloadImage(o);
}

void clearImageList() { commonUI::clearImageList(); }

// For "news.12.main.jpg" the type is "news", the extension "jpg", the name and fullid
// "news.12.main", the path "content/news/12/main.jpg" and the quickpath "images/news.12.main.jpg".
Value makePath(const std::string& id, double width, double height) {
    std::vector<std::string> bits;
    size_t start = 0;
    // The loop adds at least one bit, even for an empty id, so front() and back() below are valid;
    // two dots in a row give an empty bit.
    for (;;) {
        size_t dot = id.find('.', start);
        bits.push_back(
            id.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    Value r(Table::make());
    r.set("id", id);
    auto list = Table::make();
    for (const auto& b : bits) list->push(Value(b));
    r.set("bits", Value(list));
    r.set("type", bits.front());
    r.set("extension", bits.back());
    const size_t n = bits.size();
    std::string fullid;
    if (n >= 3) {
        fullid = bits[0] + "." + bits[1] + "." + bits[2];
        r.set("fullid", fullid);
    }
    std::string name, path = "content";
    for (size_t i = 0; i + 1 < n; ++i) {
        name += (i ? "." : "") + bits[i];
        path += "/" + bits[i];
    }
    r.set("name", name);
    // An id without a dot has no separate extension: "logo" gives "content/logo" and an empty
    // name.
    r.set("path", n > 1 ? path + "." + bits.back() : path + "/" + bits.back());
    // The thumb test comes first, so it also wins for news pictures: "news.12.main.thumb.jpg"
    // gives "thumb/news.12.main.png". Ids of fewer than three bits have no fullid and so no
    // quickpath.
    if (!fullid.empty() && n >= 2 && bits[n - 2] == "thumb")
        r.set("quickpath", "thumb/" + fullid + ".png");
    else if (!fullid.empty() && bits.front() == "news" && bits.back() == "jpg")
        r.set("quickpath", "images/" + fullid + ".jpg");
    // A size of zero or less is left out, and loadImage then reads it back as 0.
    if (width > 0) r.set("width", width);
    if (height > 0) r.set("height", height);
    return r;
}

DisplayObjectRef loadImage(const Value& record) {
    const double w = record.get("width").asNumber(0), h = record.get("height").asNumber(0);
    // The flat quickpath is tried before the nested path; the first one that loads wins, and null
    // means neither did.
    for (const char* key : {"quickpath", "path"}) {
        const std::string p = text(record.get(key));
        if (p.empty()) continue;
        if (auto img = commonUI::loadLocalImage(p, w, h)) return img;
    }
    return nullptr;
}

DisplayObjectRef load(const std::string& id, double width, double height) {
    return loadImage(makePath(id, width, height));
}

DisplayObjectRef loadThumb(const std::string& fullid, double width, double height) {
    // The id becomes part of a file name and of a download request, so an unsafe one is refused
    // before either is made.
    if (!commonUI::isSafeName(fullid)) {
        llog("refused full id \"" + fullid + "\"");
        return nullptr;
    }
    if (auto img = commonUI::loadLocalImage("thumb/" + fullid + ".png", width, height)) return img;
    return downloadThumb(fullid, width, height);
}

namespace {

Value fn(std::function<Value(const engine::Args&)> f) {
    return Value(engine::Function(std::move(f)));
}
Value handle(const DisplayObjectRef& o) { return o ? Value::handle(o) : Value(); }
std::string sArg(const engine::Args& a, size_t i) { return a.size() > i ? text(a[i]) : ""; }
double nArg(const engine::Args& a, size_t i) { return a.size() > i ? a[i].asNumber(0) : 0; }

const ModuleRegistration reg("tools.safeLoader", [] {
    auto m = Table::make();
    m->set("loadLocalImage", fn([](const engine::Args& a) {
               return handle(loadLocalImage(sArg(a, 0), nArg(a, 1), nArg(a, 2)));
           }));
    m->set("downloadImage", fn([](const engine::Args& a) {
               return handle(downloadImage(a.empty() ? Value() : a[0]));
           }));
    m->set("downloadThumb", fn([](const engine::Args& a) {
               return handle(downloadThumb(sArg(a, 0), nArg(a, 1), nArg(a, 2), sArg(a, 3)));
           }));
    m->set("clearImageList", fn([](const engine::Args&) {
               clearImageList();
               return Value();
           }));
    // Scripts pass only the id here, so the record they get carries no width or height.
    m->set("makePath", fn([](const engine::Args& a) { return makePath(sArg(a, 0)); }));
    m->set("load", fn([](const engine::Args& a) {
               return handle(load(sArg(a, 0), nArg(a, 1), nArg(a, 2)));
           }));
    m->set("loadThumb", fn([](const engine::Args& a) {
               return handle(loadThumb(sArg(a, 0), nArg(a, 1), nArg(a, 2)));
           }));
    // These names take any arguments and give nil, so a script can call them without an error.
    for (const char* noop : {"loadAudio", "loadJson", "loadLoc"})
        m->set(noop, fn([](const engine::Args&) { return Value(); }));
    return Value(m);
});

}  // namespace

}  // namespace corelib::safeLoader
