/*
 * Builds content tiles and keeps the pictures they show in the content folder. A tile is a centred
 * group stacked from a back, a picture, an optional video mark and an optional star, and it
 * carries its record as data for the tap. downloadImage hands out a captioned white placeholder at
 * once and enters it in a shared map of pending downloads, keyed by bare file name, before it
 * starts the fetcher. When the fetcher reports its end, fileDownload takes the entry out, moves
 * the file from the root of the content folder into its subfolder and swaps the picture in for the
 * white rectangle. The map refers to placeholders weakly, so a screen may drop its tiles while
 * downloads still run.
 */
#include "corelib/ui/tiles.h"

#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "corelib/appHooks.h"
#include "corelib/tools/safeLoader.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/net.h"
#include "engine/tween.h"

namespace corelib::commonUI {

using engine::BaseDir;
using engine::Group;
using engine::Table;

namespace {

const engine::Logger klog("COMMONUI");
const engine::Logger loaderLog("SAFELOADER");
const std::string kAssets = "Assets/";
const std::string kDefaultSeries = "Fimbo";

// Ids and names in records may be strings or numbers, and both come out as text. Anything else,
// nil included, gives "", so callers test for one empty case only.
std::string text(const Value& v) {
    if (v.isString()) return v.asString();
    if (v.isNumber()) return v.asString();
    return "";
}

// Children are laid out around the group's own origin, so a tile's parts can use coordinates from
// -tileWidth / 2 to tileWidth / 2.
std::shared_ptr<Group> centredGroup() {
    auto g = engine::display::newGroup();
    g->anchorChildren = true;
    g->anchorX = g->anchorY = 0.5;
    return g;
}

// A pending download: what the placeholder needs once the file is in.
struct Pending {
    // Relative to the content folder, and possibly several levels deep.
    std::string dir;
    double width = 0, height = 0;
    Value progressCallback;  // called with every report before the end
    // Weak, because the screen owns the placeholder: once it is dropped, lock() gives null and the
    // finished file is filed without being shown.
    std::weak_ptr<Group> placeholder;
    std::weak_ptr<engine::DisplayObject> base;  // the white rectangle
};
// The key is the file name without its folder, so requests for the same name in two folders count
// as one download.
std::map<std::string, Pending>& pending() {
    static std::map<std::string, Pending> m;
    return m;
}

// An empty function stands for defaultFetch; downloadImage makes that choice on each call.
Fetcher& fetcher() {
    static Fetcher f;
    return f;
}

// Files only a complete 2xx answer that is a picture: an error page or a
// redirect body never becomes a thumbnail.
void defaultFetch(const std::string& url, const std::string& destAbs,
                  std::function<void(const Value&)> report, std::function<void(bool)> done) {
    engine::net::DownloadOptions o;
    o.atomic = true;
    engine::net::download(
        url, destAbs,
        [report, done, destAbs](const engine::net::DownloadEvent& e) {
            // Events before the end only feed the progress report; done is called from the end
            // event alone.
            if (e.phase != engine::net::Phase::Ended) {
                if (report)
                    report(Value(Table::object({{"phase", engine::net::phaseName(e.phase)},
                                                {"bytesTransferred", double(e.bytesTransferred)},
                                                {"bytesEstimated", double(e.bytesEstimated)}})));
                return;
            }
            loaderLog("isError= " + std::string(e.isError ? "true" : "false") + " status= " +
                      std::to_string(e.status) + " url= " + engine::net::redactUrl(e.url));
            // decodes takes a path relative to the content folder, so only the last part of
            // destAbs is passed. That works because downloadImage puts every download at the root
            // of that folder.
            const std::string fileName = std::filesystem::path(destAbs).filename().string();
            bool ok = false;
            if (e.isError)
                loaderLog("Network error - download failed");
            else if (e.status < 200 || e.status >= 300)
                loaderLog("HTTP status " + std::to_string(e.status) + " - download failed");
            else if (!safeLoader::decodes(fileName, corelib::appHooks().contentDir()))
                loaderLog("not a picture: " + fileName + " - download failed");
            else
                ok = true;
            // The rejected file goes before done runs, so the callback does not find it. The
            // error_code form of remove does not throw when nothing was written.
            if (!ok) {
                std::error_code ec;
                std::filesystem::remove(destAbs, ec);
            }
            done(ok);
        },
        o);
}

// Files the downloaded copy under dir/ (a file already there is kept), then
// fills the placeholder when it is still waiting.
void fileDownload(const std::string& fileName, bool ok) {
    // A download forgotten by clearImageList has no entry any more. Its file then goes under
    // "thumb", and the empty weak references of the fresh Pending leave nothing to fill.
    auto it = pending().find(fileName);
    const bool known = it != pending().end();
    Pending p;
    p.dir = known ? it->second.dir : "thumb";
    if (known) p = it->second;
    // The entry is copied first, since erase invalidates the iterator. It is erased on failure as
    // well, so the same file can be requested again.
    if (known) pending().erase(it);
    const BaseDir content = corelib::appHooks().contentDir();
    // The placeholder is left as it is, with its caption, when the download failed.
    if (!ok) {
        engine::files::remove(fileName, content);
        return;
    }
    engine::files::makeDir(p.dir, content);
    const std::string target = p.dir + "/" + fileName;
    // A download of "12.png" for "thumb" moves from the folder's root to "thumb/12.png". Both ends
    // lie in the content folder, and a rename that fails is logged without throwing.
    if (!engine::files::exists(target, content)) {
        std::error_code ec;
        std::filesystem::rename(engine::files::root(content) + "/" + fileName,
                                engine::files::root(content) + "/" + target, ec);
        if (ec) loaderLog("could not file " + fileName + ": " + ec.message());
    }
    // After a successful rename the root no longer holds the file; this clears the copy left when
    // the target already existed or the rename failed.
    engine::files::remove(fileName, content);

    // The rectangle marks a placeholder that still waits: if it is gone or sits under another
    // parent, nothing is inserted.
    auto group = p.placeholder.lock();
    auto base = p.base.lock();
    if (!group || !base || base->parent() != group.get()) {
        if (!group) loaderLog("group is nil for " + fileName);
        return;
    }
    loaderLog("Loading image " + fileName);
    auto img = loadLocalImage(target, p.width, p.height);
    if (img) {
        // The position is read from the rectangle before the rectangle is removed, so the picture
        // lands exactly where it was, then fades in from alpha 0.
        group->insert(img);
        img->x = base->x;
        img->y = base->y;
        img->alpha = 0;
        engine::TweenParams tp;
        tp.props = {{"alpha", 1}};
        tp.time = 500;
        engine::tweenTo(img, tp);
    } else {
        loaderLog("not a picture: " + target);
    }
    // The rectangle goes even when the picture could not be loaded, which leaves only the caption.
    base->removeSelf();
}

// The record's own thumbImg comes first. A path that fails the check ends the search with null,
// while an acceptable path that does not load falls through to the thumbnail of the full id.
DisplayObjectRef pictureFor(const Value& rec, const std::string& fullid, double w, double h) {
    Value thumbImg = rec.get("thumbImg");
    if (thumbImg.isString() && !thumbImg.strRef().empty()) {
        if (!isSafeRelativePath(thumbImg.strRef())) {
            klog("refused picture path " + thumbImg.strRef());
            return nullptr;
        }
        if (auto img = loadLocalImage(thumbImg.strRef(), w, h)) return img;
    }
    // The picture loader's road: a kept thumbnail that no longer decodes is
    // downloaded again, as every other picture is.
    return safeLoader::loadThumb(fullid, w, h);
}

}  // namespace

// ---- names and paths ----

bool isSafeName(std::string_view name) {
    if (name.empty() || name == ".") return false;
    // Two dots are refused anywhere in the name, so "a..b" fails while "a.b" passes.
    if (name.find("..") != std::string_view::npos) return false;
    // The bytes are read as unsigned: with a signed char, the bytes of accented UTF-8 letters
    // would be negative and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

// Checks the path part by part. Unlike isSafeName it refuses ".." only as a whole part, so
// "a..b/c.png" passes and "a/../c.png" does not.
bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    // The <= matters for a trailing slash: in "thumb/" the second round starts at 6, the size,
    // finds an empty part and refuses the path. For "thumb" the start is 6 against a size of 5 and
    // the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7f || c == '\\') return false;
        start = end + 1;
    }
    return true;
}

// ---- pictures ----

DisplayObjectRef loadLocalImage(const std::string& path, double width, double height) {
    if (!isSafeRelativePath(path)) {
        loaderLog("refused path " + path);
        return nullptr;
    }
    // The content folder is tried first, so a downloaded file wins over a shipped one of the same
    // path. A file that exists but gives no image lets the next folder have its turn.
    for (BaseDir base : {corelib::appHooks().contentDir(), BaseDir::Resources}) {
        if (!engine::files::exists(path, base)) continue;
        // One dimension alone is ignored and the picture keeps its natural size.
        std::shared_ptr<engine::Image> img =
            (width > 0 && height > 0)
                ? engine::display::newImageRect(nullptr, path, base, width, height)
                : engine::display::newImage(nullptr, path, base);
        if (img) {
            // Detached again after creation; the shared pointer keeps it alive until the caller
            // inserts it in a group.
            img->removeSelf();
            return img;
        }
    }
    return nullptr;
}

DisplayObjectRef getImgRect(const Value& data) {
    const std::string path = text(data.get("path"));
    // Only the resources are searched here, so a downloaded file of the same path has no effect.
    if (!isSafeRelativePath(path)) return nullptr;
    auto img = engine::display::newImageRect(nullptr, path, BaseDir::Resources,
                                             data.get("width").asNumber(0),
                                             data.get("height").asNumber(0));
    if (img) img->removeSelf();
    return img;
}

// ---- downloads ----

std::string bucketUrl(const std::string& fileName) {
    Value root = corelib::appHooks().conf().get("s3Root");
    if (root.isString() && !root.strRef().empty()) return root.asString() + fileName;
    Value bucket = corelib::appHooks().conf().get("s3Bucket");
    if (bucket.isString() && !bucket.strRef().empty())
        return "https://" + bucket.asString() + ".s3.amazonaws.com/" + fileName;
    return "";
}

bool isDownloadPending(const std::string& fileName) { return pending().count(fileName) > 0; }

DisplayObjectRef downloadImage(const Value& options) {
    const std::string name = text(options.get("name"));
    std::string ext = text(options.get("extension"));
    // "extension" wins over "ext" when both are given, and "png" applies when neither is.
    if (ext.empty()) ext = text(options.get("ext"));
    if (ext.empty()) ext = "png";
    std::string dir = text(options.get("dir"));
    if (dir.empty()) dir = "thumb";
    // All three parts are checked before they are joined into a path and an address. The folder is
    // checked as a path because it may have several levels.
    if (!isSafeName(name) || !isSafeName(ext) || !isSafeRelativePath(dir)) {
        loaderLog("refused download of \"" + name + "." + ext + "\" into \"" + dir + "\"");
        return nullptr;
    }
    const std::string fileName = name + "." + ext;
    // A second request for a running download gets null, not a second placeholder; only the first
    // placeholder is filled.
    if (isDownloadPending(fileName)) return nullptr;
    // The download keeps a file already filed; one that no longer decodes
    // (cut short, overwritten) would then hide the picture for good.
    const std::string kept = dir + "/" + fileName;
    const BaseDir content = corelib::appHooks().contentDir();
    if (engine::files::exists(kept, content) && !safeLoader::decodes(kept, content)) {
        loaderLog("replacing " + kept + ": not a picture");
        engine::files::remove(kept, content);
    }

    const double w = options.get("width").asNumber(0), h = options.get("height").asNumber(0);
    std::string label = text(options.get("text"));
    if (label.empty()) label = name;
    loaderLog("ADDING TEXT " + label);
    auto group = captionPlaceholder(label, w, h);
    // Relies on captionPlaceholder drawing the rectangle before the text.
    auto base = group->child(0);

    Value progress = options.get("progressCallback");
    // The entry must be in the map before the fetcher starts: a fetcher that calls done before it
    // returns would otherwise find no placeholder to fill.
    pending()[fileName] =
        Pending{dir, w, h, progress.isFunction() ? progress : Value(), group, base};
    const std::string url = bucketUrl(fileName);
    // Without an address the placeholder stays as it is. Its entry is erased so the name does not
    // count as pending for good.
    if (url.empty()) {
        loaderLog("no bucket configured for " + fileName);
        pending().erase(fileName);
        return group;
    }
    const std::string dest = engine::files::root(corelib::appHooks().contentDir()) + "/" + fileName;
    // A copy is called, so a callback that sets another fetcher does not destroy the function that
    // is still running.
    Fetcher f = fetcher() ? fetcher() : Fetcher(defaultFetch);
    f(
        url, dest,
        [fileName](const Value& report) {
            // Looked up again on every report, because clearImageList may have dropped the entry
            // meanwhile.
            auto it = pending().find(fileName);
            if (it == pending().end() || !it->second.progressCallback.isFunction()) return;
            // Copied out of the map, since the callback may itself clear the list and destroy the
            // entry.
            Value cb = it->second.progressCallback;
            cb(report);
        },
        [fileName](bool ok) { fileDownload(fileName, ok); });
    return group;
}

// The drawing order is part of the contract: the rectangle is child 0, which downloadImage keeps
// as the base to replace, and the caption lies above it.
std::shared_ptr<Group> captionPlaceholder(const std::string& caption, double w, double h) {
    auto group = engine::display::newGroup();
    group->removeSelf();
    auto base = engine::display::newRect(group.get(), 0, 0, w, h);
    base->setFillColor({1, 1, 1, 1});
    engine::TextOptions o;
    o.text = caption;
    o.font = corelib::appHooks().font();
    o.fontSize = 20;
    o.width = w;
    o.align = engine::TextAlign::Center;
    auto t = engine::display::newText(group.get(), o);
    t->setFillColor({0, 0, 0, 1});
    return group;
}

DisplayObjectRef downloadThumb(const std::string& name, double width, double height) {
    Value o(Table::make());
    o.set("name", name);
    o.set("dir", "thumb");
    o.set("extension", "png");
    o.set("width", width);
    o.set("height", height);
    return downloadImage(o);
}

void clearImageList() { pending().clear(); }

void setFetcher(Fetcher f) { fetcher() = std::move(f); }

// Returns to no pending downloads and the default fetcher; the magMode flag keeps its value.
void resetTilesForTests() {
    pending().clear();
    fetcher() = nullptr;
}

// ---- tiles ----

DisplayObjectRef drawMarkedTile(const Value& entry, const std::string& license,
                                const Value& marks) {
    auto tile = drawTile(entry, license);
    if (!tile) return nullptr;
    const std::string fullid = entry.get("fullid").asString();
    tile->name = "tile." + fullid;
    auto* group = dynamic_cast<engine::Group*>(tile.get());
    // Only a group can take the badge. A magazine-mode tile may be a bare image, and it then gets
    // its name but no badge.
    if (group && marks.isTable() && marks.get(fullid).truthy()) {
        const std::string path = "Assets/common/new_" + corelib::appHooks().language("en") + ".png";
        if (auto badge = engine::display::newImage(group, path, engine::BaseDir::Resources)) {
            // At scale 0.4 half the drawn width is 0.2 of the full one, so the badge's edges meet
            // the tile's. A badge 100 wide gets x = 110 - 20 = 90 and ends at 110.
            badge->xScale = badge->yScale = 0.4;
            badge->x = tileWidth / 2 - badge->width() * 0.2;
            badge->y = -tileHeight / 2 + badge->height() * 0.2;
            badge->name = "badge";
        }
    }
    return tile;
}

bool& magMode() {
    static bool on = false;
    return on;
}

DisplayObjectRef drawTile(const Value& dataIn, const std::string& license) {
    // This switch replaces the whole tile by a bare thumbnail. The "magazine" series further down
    // only turns the mask off and still draws back and marks.
    if (corelib::appHooks().conf().get("magazineMode").asBool(false) == true)
        return drawMagTile(dataIn, license);
    Value rec = dataIn.isTable() ? dataIn : Value(Table::make());

    // The record's own series comes before the caller's, and the default comes last.
    std::string series = text(rec.get("license"));
    if (series.empty()) series = license;
    if (series.empty()) series = kDefaultSeries;
    // "magazine" has no back of its own here: it sets the flag and is drawn with the default
    // series' back.
    if (series == "magazine") {
        magMode() = true;
        series = kDefaultSeries;
    }
    // The series becomes a folder name in the path of the back, so it must be a single harmless
    // name part.
    if (!isSafeName(series)) {
        klog("refused series \"" + series + "\"");
        series = kDefaultSeries;
    }

    auto g = centredGroup();
    std::string backPath = text(rec.get("backImg"));
    if (backPath.empty()) {
        std::string cp = text(corelib::appHooks().conf().get("contentPath"));
        if (cp.empty()) cp = "content";
        backPath = cp + "/interface/" + series + "/all/tile.png";
    }
    // Insertion order is stacking order: the back goes in first and the marks last.
    if (auto back = loadLocalImage(backPath, tileWidth, tileHeight)) {
        g->insert(back);
    } else {
        // No series back: a plain card keeps the tile's size and shape.
        klog("no tile back " + backPath);
        auto card = engine::display::newRoundedRect(g.get(), 0, 0, tileWidth, tileHeight, 8);
        card->setFillColor({0.85, 0.85, 0.85, 1});
    }

    const std::string fullid =
        text(rec.get("fullid")).empty() ? text(rec.get("id")) : text(rec.get("fullid"));
    // Without a picture the tile still appears, with back, marks and tap.
    if (auto pic = pictureFor(rec, fullid, tileWidth, tileHeight)) {
        pic->x = pic->y = 0;
        // The mask is put on the picture alone, so the back keeps its own outline. If the mask
        // does not load, the picture is shown unmasked.
        if (!magMode()) {
            if (auto m = engine::newMask(kAssets + "common/tilemask.png")) {
                m->xScale = m->yScale = 0.5;
                pic->mask = m;
            }
        }
        g->insert(pic);
    }

    if (text(rec.get("type")) == "videos" && rec.get("download").asBool(false) != true) {
        // The video mark at half size in the bottom-left quarter: the thumbnail's
        // middle, where its title shows, stays clear (the star takes the other corner).
        if (auto tv = engine::display::newImageRect(g.get(), kAssets + "licenses/tv.png",
                                                    BaseDir::Resources, tileWidth, tileHeight)) {
            // Half size makes it 110 x 77. Centred at (-55, 38.5), it covers x from -110 to 0 and
            // y from 0 to 77.
            tv->xScale = tv->yScale = 0.5;
            tv->x = -tileWidth / 4;
            tv->y = tileHeight / 4;
        }
    }
    if (rec.get("star").asBool(false) == true) {
        if (auto star = engine::display::newImage(g.get(), kAssets + "licenses/starred.png")) {
            star->xScale = star->yScale = 0.5;
            // The group's bounds without the star: 220 x 154 around the origin.
            star->x = tileWidth / 2 - star->width() / 4;
            star->y = tileHeight / 2 - star->height() / 4;
        }
    }

    setData(*g, rec);
    addTapCallback(g);
    return g;
}

DisplayObjectRef drawMagTile(const Value& dataIn, const std::string&) {
    Value rec = dataIn.isTable() ? dataIn : Value(Table::make());
    Value thumbs = corelib::appHooks().conf().get("thumbs");
    // These are the sizes when the configuration gives none; they differ from the size of an
    // ordinary tile.
    const double w = thumbs.get("width").asNumber(160), h = thumbs.get("height").asNumber(152);
    const std::string fullid =
        text(rec.get("fullid")).empty() ? text(rec.get("id")) : text(rec.get("fullid"));
    auto pic = pictureFor(rec, fullid, w, h);
    if (!pic) {
        // The thumbnail is already on its way for another tile: an empty card
        // of the same size still takes the tap.
        auto g = engine::display::newGroup();
        g->removeSelf();
        auto card = engine::display::newRect(g.get(), 0, 0, w, h);
        card->setFillColor({1, 1, 1, 1});
        pic = g;
    }
    setData(*pic, rec);
    addTapCallback(pic);
    return pic;
}

DisplayObjectRef fakeTile(const Value& dataIn) {
    Value rec = dataIn.isTable() ? dataIn : Value(Table::make());
    const double w = rec.get("width").asNumber(tileWidth);
    const double h = rec.get("height").asNumber(tileHeight);
    const double radius = rec.get("radius").asNumber(5);
    const double lw = rec.get("lineWidth").asNumber(20);
    // Colour lists count from 1 and run from 0 to 255. A component that is not a number counts as
    // 128, about 0.5, so a missing list gives mid grey.
    auto comp = [](const Value& list, size_t i) {
        Value v = list.isTable() ? list.at(i) : Value();
        return (v.isNumber() ? v.asNumber() : 128.0) / 255.0;
    };
    Value fill = rec.get("color"), outer = rec.get("outercolor");
    auto g = centredGroup();
    auto r = engine::display::newRoundedRect(g.get(), 0, 0, w, h, radius);
    r->setFillColor({comp(fill, 1), comp(fill, 2), comp(fill, 3), 1});
    r->stroke = engine::Paint::solid({comp(outer, 1), comp(outer, 2), comp(outer, 3), 1});
    r->strokeWidth = lw;
    finishButton(g, rec, w);
    return g;
}

}  // namespace corelib::commonUI
