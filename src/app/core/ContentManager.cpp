// The content manager's instance and its entries: full ids to folders, the most
// recent copy of an entry (resources or downloaded), lookups and sub-records.
#include "app/core/ContentManager.h"

#include "app/Languages/translations.h"
#include "app/core/ContentManager_shared.h"
#include "app/gameConf/gameConf.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

ContentManager& ContentManager::instance() {
    static ContentManager cm;
    return cm;
}

ContentManager& contentManager() { return ContentManager::instance(); }

ContentManager::ContentManager() { resetForTests(); }

// Also the whole body of the constructor, so a new instance and a reset one start from the same
// tables, counters and default loadingCallback, which only logs.
void ContentManager::resetForTests() {
    data = tbl();
    for (const char* k : {"content", "ts", "tree", "licences", "workshopContent"}) {
        data.set(k, tbl());
        data.get(k).asTable()->preferObject = true;
    }
    data.set("cat_ts", 0);
    data.set("forceUpdate", false);
    lastUpdate = -1;
    phase_ = Phase::none;
    currentDownload_.clear();
    initQueue_.clear();
    initOrder_.clear();
    failCount_.clear();
    pendingSetup_ = nullptr;
    requiredList_ = Value();
    downloadQueues_ = tbl();
    queueOrder_.clear();
    visited_.clear();
    filesTotal_ = filesDone_ = filesSizeTotal_ = filesSizeDone_ = 0;
    callbackOk_ = callbackFail_ = nullptr;
    filedata_ = Value();
    fullid_.clear();
    contenttype_.clear();
    current_ = Value();
    requestWaiting_ = false;
    intact_.clear();
    lastWritten_.clear();
    writes_ = 0;
    loadingCallback = [](const Value& e) {
        llog(" loadingCallback called with event.type" + str(e["type"]));
    };
}

// Missing parts become "none", so a two-part id still gives a path of full depth: type games and
// series tavi end in "/games/tavi/none/". Parts after the third are ignored.
std::string ContentManager::fullIdToPath(const std::string& fullid) const {
    auto p = fullIdParts(fullid);
    while (p.size() < 3) p.push_back("none");
    return contentPath() + "/" + p[0] + "/" + p[1] + "/" + p[2] + "/";
}

// Makes a path start with the content root exactly once. With root R, "R/R/a" loses one R per pass
// until "R/a" is left, "a" becomes "R/a", and "R" or "R/a" stay as they are.
std::string ContentManager::withRoot(const std::string& path) const {
    const std::string root = contentPath();
    std::string p = path;
    const std::string doubled = root + "/" + root;
    while (p.rfind(doubled, 0) == 0) p = p.substr(root.size() + 1);
    if (p.rfind(root + "/", 0) != 0 && p != root) p = root + "/" + p;
    return p;
}

// Nil means no usable table: a file that cannot be read gives it silently, while text that does
// not parse to a table is logged first. Without a base the content directory is read.
Value ContentManager::GetJSONData(const std::string& file, std::optional<BaseDir> base) {
    auto text = files::readFile(file, base.value_or(contentDir()));
    if (!text) return Value();
    std::string err;
    Value v = engine::parseJson(*text, &err);
    if (!v.isTable()) {
        llog("Unable to decode " + file + (err.empty() ? "" : ": " + err));
        return Value();
    }
    return v;
}

// Reads the entry's content.json from the resources and from the content directory, fills the gaps
// in each record from the path, and returns the newer one with its series' record attached as
// `licenceData`. A refused path, or one with no file in either place, gives a Copy with nil data
// and ts -1.
ContentManager::Copy ContentManager::GetMostRecentData(const std::string& given) {
    const std::string root = contentPath();
    std::string path = given;
    while (!path.empty() && path.back() == '/') path.pop_back();
    const std::string doubled = root + "/" + root;
    while (path.rfind(doubled, 0) == 0) path = path.substr(root.size() + 1);
    if (!path.empty() && !safePath(path)) {
        llog("Refused content path " + path);
        return {};
    }
    auto parts = split(path, '/');
    auto part = [&](size_t i) { return i < parts.size() ? parts[i] : std::string("none"); };
    // Part 0 is the root, so "R/games/tavi/7" gives type games, series tavi and id 7. A shorter
    // path yields "none" for what it lacks.
    const std::string dType = part(1), dLicence = part(2), dId = part(3);
    const std::string file = path.empty() ? "content.json" : path + "/content.json";

    auto read = [&](BaseDir base) -> Value {
        if (!files::exists(file, base)) return Value();
        Value rec = GetJSONData(file, base);
        // A file that exists but does not decode still counts as a copy: it becomes an empty
        // record described by its folder names, with ts 0, so it loses to a resources copy whose
        // ts is 0 or more.
        if (!rec.isTable()) rec = tbl();
        rec.set("dir", dirValue(base));
        if (!rec["licence"].isString()) rec.set("licence", dLicence);
        if (!rec["type"].isString()) rec.set("type", dType);
        if (!rec["id"].isString() && !rec["id"].isNumber()) rec.set("id", dId);
        // The date is `ts`, else `time`, else 0, so the comparisons further on have a number to
        // work with.
        Value ts = numeric(rec["ts"]);
        if (ts.isNil()) ts = numeric(rec["time"]);
        rec.set("ts", ts.isNil() ? Value(0) : ts);
        // Built from the record's own fields, which outrank the folder names, so the full id can
        // differ from the path that was asked for.
        rec.set("fullid", str(rec["type"]) + "." + str(rec["licence"]) + "." + str(rec["id"]));
        if (!rec["path"].isString()) rec.set("path", path);
        return rec;
    };
    Value res = read(BaseDir::Resources);
    // When the content directory is the resources folder itself there is one copy only, and it is
    // not read twice.
    Value con = contentDir() == BaseDir::Resources ? Value() : read(contentDir());
    if (res.isNil() && con.isNil()) return {};

    // Type and series are taken from the downloaded record when there is one, even if the
    // resources copy turns out newer and is the one returned.
    const Value& typed = con.isNil() ? res : con;
    // A series descriptor is the series' own data: one whose record names another
    // type is still read as one (asking its series for it again never ends).
    const bool series = dType == "interface" || str(typed["type"]) == "interface";
    if (dType == "interface" && str(typed["type"]) != "interface")
        llog(path + ": type " + str(typed["type"]) + " in a series folder, read as a series");
    Value licenceData;
    if (!series) {
        const std::string lic = str(typed["licence"]);
        // The nested call goes one level deep: its path has type interface, so it asks for no
        // series in turn. A series name that cannot be a path component leaves `licenceData` nil.
        if (safeComponent(lic))
            licenceData = GetMostRecentData(root + "/interface/" + lic + "/all").data;
    }
    Copy out;
    // The downloaded copy must be strictly newer: 5 in the resources against 6 downloaded takes
    // the download, 5 against 5 stays with the resources.
    const bool contentWins =
        !con.isNil() && (res.isNil() || res["ts"].asNumber() < con["ts"].asNumber());
    out.data = contentWins ? con : res;
    out.dir = contentWins ? contentDir() : BaseDir::Resources;
    out.ts = out.data["ts"].asNumber();
    out.data.set("licenceData", series ? tbl() : licenceData);
    return out;
}

// The first value says whether the entry can be used without a fetch, the second where its present
// copy lies. The order of the tests matters: being offline answers before the disk is read, and a
// missing connection accepts an old copy before its date is compared. With catalogueTs 10, a copy
// of ts 8 gives false together with its directory.
std::pair<bool, std::optional<BaseDir>> ContentManager::DoesUpToDateContentFileExist(
    const std::string& path, double catalogueTs) {
    if (!contentServices().online()) return {true, std::nullopt};
    Copy c = GetMostRecentData(path);
    // A copy without a positive date counts as absent, so no directory is reported for it.
    if (c.data.isNil() || c.ts <= 0) return {false, std::nullopt};
    if (!contentServices().connexionIsUp()) return {true, c.dir};
    Value localData = gameConf()["localData"];
    // Types marked in the configuration's `localData` are used as they are on the device, whatever
    // the catalogue's date.
    if (localData[str(c.data["type"])].truthy()) return {true, c.dir};
    // An older copy stays where it is until its update has been unpacked whole.
    if (c.ts < catalogueTs) return {false, c.dir};
    // A downloaded copy whose pictures no longer decode is fetched anew.
    if (c.dir == contentDir() && contentDir() != BaseDir::Resources &&
        !picturesIntact(path, c.ts)) {
        llog("a picture of " + path + " is damaged; the entry is fetched anew");
        return {false, c.dir};
    }
    return {true, c.dir};
}

// Resolves a full id to its record. Fewer than three parts give nil, while a refused or unknown id
// gives an empty table, so callers cannot take a table as proof that the entry exists.
Value ContentManager::getAvailableData(const std::string& fullid) {
    auto p = fullIdParts(fullid);
    if (p.size() < 3) return Value();
    Value content = data["content"];
    if (!fullIdSafe(p)) {
        llog("Refused full id " + fullid);
        return tbl();
    }
    Copy copy;
    // "*" and "all" stand for lists, not for a folder, so the disk is not searched for them.
    if (p[2] != "*" && p[2] != "all") {
        copy = GetMostRecentData(contentPath() + "/" + p[0] + "/" + p[1] + "/" + p[2]);
        if (copy.data.isNil()) llog("No file found for " + fullid);
    }
    if (copy.data.isTable()) {
        if (!contentServices().online()) {
            content.set(fullid, copy.data);
        } else {
            // Online, a record already held is kept with its other fields, and only `dir` is
            // brought up to date from the disk; offline, the copy on disk replaces it.
            Value stored = content[fullid];
            if (stored.isTable())
                stored.set("dir", copy.data["dir"]);
            else
                content.set(fullid, copy.data);
        }
    }
    // The order of lookup is the content table, then the workshop books, then the catalogue tree.
    Value stored = content[fullid];
    if (stored.isTable()) return stored;
    Value book = data["workshopContent"][fullid];
    if (book.isTable()) return book;
    if (copy.data.isTable()) return copy.data;
    if (p.size() >= 3) {
        Value byType = content[p[0]].isTable() ? content[p[0]] : data["tree"][p[0]];
        Value found = byType[p[1]][p[2]];
        if (!found.isTable()) found = data["tree"][p[0]][p[1]][p[2]];
        if (found.isTable()) {
            // Stored under its full id, so that the next lookup finds it before reaching the tree.
            content.set(fullid, found);
            return found;
        }
        return tbl();
    }
    return Value();
}

// The result has two shapes: a precise id returns the single record of getAvailableData, while "*"
// or "all" returns a list of the series' records from the tree, empty when the type or series is
// unknown.
Value ContentManager::getDatas(const std::string& fullid) {
    auto p = fullIdParts(fullid);
    if (p.size() >= 3 && p[2] != "*" && p[2] != "all") return getAvailableData(fullid);
    Value list = tbl();
    const std::string type = p.size() > 0 ? p[0] : "none";
    const std::string lic = p.size() > 1 ? p[1] : "none";
    Value byLicence = data["tree"][type][lic];
    if (!byLicence.isTable() || p.size() < 3) return list;
    for (const auto& [k, rec] : members(byLicence)) {
        if (!rec.isTable()) continue;
        if (p[2] == "*" || p[2] == "all" || str(rec["id"]) == p[2]) list.push(rec);
    }
    return list;
}

// Resolves the entry, then lets the filler for its type complete it. A type without a filler is
// returned as it was found.
Value ContentManager::checkContent(const std::string& fullid) {
    Value entry = getAvailableData(fullid);
    if (!entry.isTable()) return entry;
    const std::string type = str(entry["type"]);
    Value done;
    if (type == "books")
        done = fillBook(entry);
    else if (type == "games")
        done = fillGame(entry);
    else if (type == "videos")
        done = fillVideo(entry);
    else if (type == "news")
        done = fillNews(entry);
    else if (type == "articles")
        done = fillArticle(entry);
    // The completed record replaces the held one, so later lookups and getSubContent see the
    // filled fields. A filler that returns no table changes nothing here.
    if (done.isTable()) data["content"].set(fullid, done);
    Value stored = data["content"][fullid];
    return stored.isTable() ? stored : entry;
}

// Looks only in the content table and does not go to the disk, so the entry must have been
// resolved before. The dotted id is followed key by key: "a.b" reads rec["a"]["b"], and the first
// missing key ends the walk with nil.
Value ContentManager::getSubContent(const std::string& fullid, const std::string& subcontentid) {
    Value rec = data["content"][fullid];
    if (!rec.isTable()) {
        llog("Unable to find content " + fullid);
        return Value();
    }
    if (subcontentid.empty()) return rec;
    Value cur = rec;
    for (const auto& key : split(subcontentid, '.')) {
        Value next = cur[key];
        if (next.isNil()) {
            llog("Unable to find sub content " + subcontentid + " in content " + fullid +
                 " at key " + key);
            return Value();
        }
        cur = next;
    }
    return cur;
}

// Files each record twice, under its type by its original key and under its full id, and both
// places hold the same record. Type "all" instead replaces the whole content table and adds no
// fields.
void ContentManager::setContentFromData(const std::string& type, const Value& record) {
    if (!record.isTable()) return;
    if (type == "all") {
        data.set("content", record);
        return;
    }
    Value content = data["content"];
    Value byType = tbl();
    content.set(type, byType);
    for (const auto& [k, rec] : members(record)) {
        if (!rec.isTable()) continue;
        // A record without a series goes to "misc" and one without an id takes its key, so key 7
        // of type games becomes "games.misc.7".
        std::string lic = str(rec["licence"], "misc");
        std::string id = str(rec["id"], k);
        rec.set("type", type);
        rec.set("fullid", type + "." + lic + "." + id);
        rec.set("path", contentPath() + "/" + type + "/" + lic + "/" + id);
        byType.set(k, rec);
        content.set(type + "." + lic + "." + id, rec);
    }
}

// A file that gives no table leaves the content as it was. Returning the manager lets calls be
// chained.
ContentManager& ContentManager::loadContentConfFromFile(const std::string& type,
                                                        const std::string& file,
                                                        std::optional<BaseDir> base) {
    Value rec = GetJSONData(file, base);
    if (!rec.isTable()) {
        llog("loadConfFromFile: Failed to open file '" + file + "'");
        return *this;
    }
    setContentFromData(type, rec);
    return *this;
}

// Accepts a pack's file name too: "games.tavi.7.zip" is looked up as "games.tavi.7". The title is
// sought in the current language, then in English; without either, the full id goes through the
// translations.
std::string ContentManager::getName(const std::string& given) {
    std::string fullid = given;
    if (fullid.size() > 4 && fullid.compare(fullid.size() - 4, 4, ".zip") == 0)
        fullid.resize(fullid.size() - 4);
    Value entry = getAvailableData(fullid);
    Value title = entry["title"];
    if (title.isTable()) {
        Value t = title[translations().getLanguage("en")];
        if (t.isString()) return t.strRef();
        if (title["en"].isString()) return title["en"].strRef();
    }
    return _t(fullid);
}

}  // namespace app
