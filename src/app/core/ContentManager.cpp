#include "app/core/ContentManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include "app/Languages/translations.h"
#include "app/core/imageManager.h"
#include "app/game/videoPlayer.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;

namespace {

const engine::Logger llog("CONTENT MGR");
constexpr double kCheckDelay = 1200;

Value tbl() { return Value(Table::make()); }

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string str(const Value& v, const std::string& def = "") {
    if (v.isString()) return v.strRef();
    if (v.isNumber()) return v.asString();
    return def;
}

// `ts` as the catalogue gives it: a number or a numeric text.
Value numeric(const Value& v) {
    if (v.isNumber()) return v;
    if (v.isString()) {
        try {
            size_t used = 0;
            double d = std::stod(v.strRef(), &used);
            if (used == v.strRef().size()) return Value(d);
        } catch (...) {
        }
    }
    return Value();
}

Value dirValue(BaseDir b) { return Value(engine::baseDirName(b)); }

// Where a pack is assembled, in the content folder, before it replaces the installed copy.
const std::string kStaging = ".staging/";

// Whether a picture file is whole: its format's signature at the start and its end
// marker at the end (a PNG's IEND chunk, a JPEG's end-of-image mark). Other files pass.
bool intactPicture(const std::string& rel, BaseDir base) {
    auto dot = rel.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : rel.substr(dot + 1);
    for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != "png" && ext != "jpg" && ext != "jpeg") return true;
    auto full = files::path(rel, base);
    if (!full) return false;
    std::ifstream in(*full, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? std::streamoff(in.tellg()) : -1;
    if (size < 20) return false;
    unsigned char head[8] = {}, tail[12] = {};
    in.seekg(0);
    in.read(reinterpret_cast<char*>(head), 8);
    in.seekg(size - 12);
    in.read(reinterpret_cast<char*>(tail), 12);
    if (!in) return false;
    // The decoder goes by the data, not the name: either format passes under either name.
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    static const unsigned char iend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    if (std::memcmp(head, sig, 8) == 0) return std::memcmp(tail, iend, 12) == 0;
    // Some writers leave a byte or two after the end mark.
    bool end = false;
    for (int i = 0; i + 1 < 12; ++i) end |= tail[i] == 0xff && tail[i + 1] == 0xd9;
    return head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff && end;
}

// The scheme of an address for a log line ("scheme \"file\""), or that it has none.
std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 16) return "no scheme";
    std::string scheme = url.substr(0, colon);
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return "no scheme";
    return "scheme \"" + scheme + "\"";
}

// The keyed values of a record, then its list values.
std::vector<std::pair<std::string, Value>> members(const Value& v) {
    std::vector<std::pair<std::string, Value>> out;
    auto t = v.asTable();
    if (!t) return out;
    for (size_t i = 1; i <= t->size(); ++i) out.emplace_back(std::to_string(i), t->at(i));
    for (const auto& [k, val] : t->entries()) out.emplace_back(k, val);
    return out;
}

std::vector<std::string> fullIdParts(const std::string& fullid) { return split(fullid, '.'); }

bool fullIdSafe(const std::vector<std::string>& parts) {
    for (const auto& p : parts)
        if (!safeComponent(p)) return false;
    return true;
}

std::string joinIds(const std::vector<std::string>& ids) {
    std::string s;
    for (const auto& id : ids) s += (s.empty() ? "" : ", ") + id;
    return s;
}

}  // namespace

ContentManager& ContentManager::instance() {
    static ContentManager cm;
    return cm;
}
ContentManager& contentManager() { return ContentManager::instance(); }

ContentManager::ContentManager() { resetForTests(); }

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

// ---------------------------------------------------------------- entries

std::string ContentManager::fullIdToPath(const std::string& fullid) const {
    auto p = fullIdParts(fullid);
    while (p.size() < 3) p.push_back("none");
    return contentPath() + "/" + p[0] + "/" + p[1] + "/" + p[2] + "/";
}

std::string ContentManager::withRoot(const std::string& path) const {
    const std::string root = contentPath();
    std::string p = path;
    const std::string doubled = root + "/" + root;
    while (p.rfind(doubled, 0) == 0) p = p.substr(root.size() + 1);
    if (p.rfind(root + "/", 0) != 0 && p != root) p = root + "/" + p;
    return p;
}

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
    const std::string dType = part(1), dLicence = part(2), dId = part(3);
    const std::string file = path.empty() ? "content.json" : path + "/content.json";

    auto read = [&](BaseDir base) -> Value {
        if (!files::exists(file, base)) return Value();
        Value rec = GetJSONData(file, base);
        if (!rec.isTable()) rec = tbl();
        rec.set("dir", dirValue(base));
        if (!rec["licence"].isString()) rec.set("licence", dLicence);
        if (!rec["type"].isString()) rec.set("type", dType);
        if (!rec["id"].isString() && !rec["id"].isNumber()) rec.set("id", dId);
        Value ts = numeric(rec["ts"]);
        if (ts.isNil()) ts = numeric(rec["time"]);
        rec.set("ts", ts.isNil() ? Value(0) : ts);
        rec.set("fullid", str(rec["type"]) + "." + str(rec["licence"]) + "." + str(rec["id"]));
        if (!rec["path"].isString()) rec.set("path", path);
        return rec;
    };
    Value res = read(BaseDir::Resources);
    Value con = contentDir() == BaseDir::Resources ? Value() : read(contentDir());
    if (res.isNil() && con.isNil()) return {};

    const Value& typed = con.isNil() ? res : con;
    // A series descriptor is the series' own data: one whose record names another
    // type is still read as one (asking its series for it again never ends).
    const bool series = dType == "interface" || str(typed["type"]) == "interface";
    if (dType == "interface" && str(typed["type"]) != "interface")
        llog(path + ": type " + str(typed["type"]) + " in a series folder, read as a series");
    Value licenceData;
    if (!series) {
        const std::string lic = str(typed["licence"]);
        if (safeComponent(lic))
            licenceData = GetMostRecentData(root + "/interface/" + lic + "/all").data;
    }
    Copy out;
    const bool contentWins =
        !con.isNil() && (res.isNil() || res["ts"].asNumber() < con["ts"].asNumber());
    out.data = contentWins ? con : res;
    out.dir = contentWins ? contentDir() : BaseDir::Resources;
    out.ts = out.data["ts"].asNumber();
    out.data.set("licenceData", series ? tbl() : licenceData);
    return out;
}

std::pair<bool, std::optional<BaseDir>> ContentManager::DoesUpToDateContentFileExist(
    const std::string& path, double catalogueTs) {
    if (!contentServices().online()) return {true, std::nullopt};
    Copy c = GetMostRecentData(path);
    if (c.data.isNil() || c.ts <= 0) return {false, std::nullopt};
    if (!contentServices().connexionIsUp()) return {true, c.dir};
    Value localData = gameConf()["localData"];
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

bool ContentManager::picturesIntact(const std::string& path, double ts) {
    if (!safePath(path)) return true;
    if (auto it = intact_.find(path); it != intact_.end() && it->second.first == ts)
        return it->second.second;
    bool ok = true;
    std::vector<std::string> todo{path};
    while (ok && !todo.empty()) {
        const std::string dir = todo.back();
        todo.pop_back();
        for (const auto& name : files::list(dir, contentDir())) {
            const std::string rel = dir + "/" + name;
            if (files::isDirectory(rel, contentDir())) {
                todo.push_back(rel);
            } else if (!intactPicture(rel, contentDir())) {
                llog("damaged picture " + rel);
                ok = false;
                break;
            }
        }
    }
    intact_[path] = {ts, ok};
    return ok;
}

Value ContentManager::getAvailableData(const std::string& fullid) {
    auto p = fullIdParts(fullid);
    if (p.size() < 3) return Value();
    Value content = data["content"];
    if (!fullIdSafe(p)) {
        llog("Refused full id " + fullid);
        return tbl();
    }
    Copy copy;
    if (p[2] != "*" && p[2] != "all") {
        copy = GetMostRecentData(contentPath() + "/" + p[0] + "/" + p[1] + "/" + p[2]);
        if (copy.data.isNil()) llog("No file found for " + fullid);
    }
    if (copy.data.isTable()) {
        if (!contentServices().online()) {
            content.set(fullid, copy.data);
        } else {
            Value stored = content[fullid];
            if (stored.isTable())
                stored.set("dir", copy.data["dir"]);
            else
                content.set(fullid, copy.data);
        }
    }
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
            content.set(fullid, found);
            return found;
        }
        return tbl();
    }
    return Value();
}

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
    if (done.isTable()) data["content"].set(fullid, done);
    Value stored = data["content"][fullid];
    return stored.isTable() ? stored : entry;
}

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
        std::string lic = str(rec["licence"], "misc");
        std::string id = str(rec["id"], k);
        rec.set("type", type);
        rec.set("fullid", type + "." + lic + "." + id);
        rec.set("path", contentPath() + "/" + type + "/" + lic + "/" + id);
        byType.set(k, rec);
        content.set(type + "." + lic + "." + id, rec);
    }
}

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

Value ContentManager::getLicences() {
    std::vector<Value> list;
    for (const auto& [lic, stored] : members(data["licences"])) {
        if (!safeComponent(lic)) continue;
        Copy c = GetMostRecentData(contentPath() + "/interface/" + lic + "/all");
        Value d = c.data.isTable() ? c.data : (stored.isTable() ? stored : tbl());
        d.set("id", lic);
        list.push_back(d);
    }
    // Neighbour exchanges until none: equal priorities keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            if (list[i]["priority"].asNumber(0) < list[i + 1]["priority"].asNumber(0)) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        }
    }
    Value out = tbl();
    for (auto& v : list) out.push(v);
    return out;
}

bool ContentManager::saveData(const std::string& file, Value record, std::optional<BaseDir> base) {
    return writeRecord(file, std::move(record), base, false);
}

bool ContentManager::writeRecord(const std::string& file, Value record, std::optional<BaseDir> base,
                                 bool skipUnchanged) {
    BaseDir b = base.value_or(contentDir());
    if (b == BaseDir::Resources) b = BaseDir::Documents;
    if (record.isNil()) record = data;
    const std::optional<std::string> full = files::path(file, b);
    if (!full) {
        llog("Unable to save");
        return false;
    }
    std::string text;
    try {
        text = engine::toJson(record, true);
    } catch (const std::exception& e) {
        llog(std::string("Unable to save: ") + e.what());
        return false;
    }
    // Most set-ups change nothing: the same text as our last write needs no
    // second atomic rewrite, as long as the file is still there.
    auto last = lastWritten_.find(*full);
    if (skipUnchanged && last != lastWritten_.end() && last->second == text &&
        files::exists(file, b))
        return true;
    if (!files::writeFile(file, text, b)) {
        lastWritten_.erase(*full);
        llog("Save: Failed to open file '" + file + "'");
        return false;
    }
    ++writes_;
    lastWritten_[*full] = std::move(text);
    return true;
}

Value ContentManager::loadData(const std::string& file, std::optional<BaseDir> base) {
    Value v = GetJSONData(file, base);
    return v.isTable() ? v : tbl();
}

void ContentManager::save(const std::string& file) {
    data.set("lastSave", contentServices().nowSeconds());
    saveData(file, data, contentDir());
}

void ContentManager::saveCatalog() { writeRecord("catalog.json", data, contentDir(), true); }

void ContentManager::loadCatalog() {
    const bool present = files::exists("catalog.json", contentDir());
    Value rec = loadData("catalog.json", contentDir());
    // A catalogue is a record holding entries; anything else (no file, a file cut
    // short, an empty record, a list) is rebuilt from the configured catalogue.
    const auto t = rec.asTable();
    const bool usable = t->size() == 0 && (rec["tree"].isTable() || rec["content"].isTable()) &&
                        (members(rec["tree"]).size() + members(rec["content"]).size()) > 0;
    if (!usable) {
        llog(std::string("catalog.json ") +
             (!present     ? "is missing"
              : t->size()  ? "is a list, not a catalogue"
              : t->empty() ? "is empty or not valid JSON"
                           : "holds no entries") +
             ": the configured catalogue is used");
        rec = tbl();
        rec.set("content", tbl());
        rec.set("ts", tbl());
        createCatalog(rec);
    }
    for (const char* k : {"content", "ts", "tree", "licences", "workshopContent"})
        if (!rec[k].isTable()) rec.set(k, tbl());
    // The series are those the catalogue describes when it does not list them.
    if (members(rec["licences"]).empty())
        if (auto series = rec["tree"]["interface"].asTable())
            for (const auto& [lic, v] : series->entries())
                if (safeComponent(lic)) rec["licences"].set(lic, tbl());
    if (rec["cat_ts"].isNil()) rec.set("cat_ts", 0);
    if (rec["forceUpdate"].isNil()) rec.set("forceUpdate", false);
    data = rec;
    loadWorkshopContent();
    catalogUpdated();
}

void ContentManager::createCatalog(const Value& record) {
    Value conf = gameConfLoader().getConf("catalog");
    for (const auto& [type, byLicence] : members(conf))
        for (const auto& [lic, ids] : members(byLicence)) loadJsons(type, lic, ids, record);
}

void ContentManager::loadJsons(const std::string& type, const std::string& licence,
                               const Value& ids, const Value& record) {
    if (!record["tree"].isTable()) record.set("tree", tbl());
    if (!record["content"].isTable()) record.set("content", tbl());
    for (const auto& [k, idv] : members(ids)) {
        const std::string id = str(idv);
        if (!safeComponent(type) || !safeComponent(licence) || !safeComponent(id)) {
            llog("Refused catalogue id " + type + "." + licence + "." + id);
            continue;
        }
        const std::string fullid = type + "." + licence + "." + id;
        Value rec =
            GetJSONData(contentPath() + "/" + type + "/" + licence + "/" + id + "/content.json");
        if (!rec.isTable()) rec = tbl();
        rec.set("id", id);
        rec.set("fullid", fullid);
        rec.set("licence", licence);
        rec.set("type", type);
        Value tree = record["tree"];
        if (!tree[type].isTable()) tree.set(type, tbl());
        if (!tree[type][licence].isTable()) tree[type].set(licence, tbl());
        tree[type][licence].set(id, rec);
        record["content"].set(fullid, rec);
    }
}

// ------------------------------------------------------------ completion

Value ContentManager::fillContent(const std::string& type, const Value& entry) {
    if (!entry.isTable()) return entry;
    if (!entry["licence"].isString()) entry.set("licence", "misc");
    entry.set("type", type);
    const std::string lic = str(entry["licence"]), id = str(entry["id"], "none");
    if (!entry["fullid"].isString()) entry.set("fullid", type + "." + lic + "." + id);
    entry.set("path", contentPath() + "/" + type + "/" + lic + "/" + id);
    return entry;
}

Value ContentManager::fillVideo(const Value& entry) {
    fillContent("videos", entry);
    if (!entry["subs"].isTable()) entry.set("subs", tbl());
    if (!entry["languages"].isTable()) entry.set("languages", tbl());
    for (const auto& [k, lang] : members(entry["languages"])) {
        const std::string l = str(lang);
        if (!safeComponent(l)) continue;
        Value subs = GetJSONData(str(entry["path"]) + "/" + l + ".json");
        if (subs.isTable()) entry["subs"].set(l, subs);
    }
    return entry;
}

Value ContentManager::fillGame(const Value& entry) {
    fillContent("games", entry);
    std::vector<std::string> deps;
    Value content = entry["content"];
    if (content.isString()) deps.push_back(content.strRef());
    for (const auto& [k, v] : members(content))
        if (v.isString()) deps.push_back(v.strRef());

    std::map<std::string, std::string> colourOf;
    std::vector<Value> all;
    std::vector<std::string> colourOrder;
    std::map<std::string, std::vector<Value>> byColour;
    auto takePack = [&](const Value& pack) {
        if (!pack.isTable() || !pack["items"].isTable()) return;
        for (const auto& [colour, ids] : members(pack["colors"]))
            for (const auto& [i, id] : members(ids)) colourOf[str(id)] = colour;
        const std::string ext = str(pack["img"], "jpg");
        const std::string packPath = withRoot(str(pack["path"]));
        for (const auto& [id, item] : members(pack["items"])) {
            if (!item.isTable()) continue;
            item.set("category", pack["id"]);
            item.set("img", packPath + "/" + id + "." + ext);
            item.set("id", id);
            item.set("fullid", str(pack["fullid"]) + "." + id);
            item.set("dir", pack["dir"]);
            auto c = colourOf.find(id);
            item.set("color", c == colourOf.end() ? Value() : Value(c->second));
            item.set("audio", translations().getItemAudioPath(id));
            all.push_back(item);
            if (c != colourOf.end()) {
                if (!byColour.count(c->second)) colourOrder.push_back(c->second);
                byColour[c->second].push_back(item);
            }
        }
    };
    for (const auto& dep : deps) {
        Value got = getDatas(dep);
        if (got.isTable() && got["items"].isTable())
            takePack(got);
        else
            for (const auto& [k, pack] : members(got)) takePack(pack);
    }
    if (!entry["settings"].isTable()) entry.set("settings", tbl());
    Value settings = entry["settings"];
    // Counts come from outside data: NaN, negative and huge values are clamped.
    auto count = [](const Value& v, size_t most) {
        const double d = v.asNumber();
        if (!(d > 0)) return size_t(0);
        return d >= double(most) ? most : size_t(d);
    };
    const size_t wanted =
        settings["items"].isNumber() ? count(settings["items"], all.size()) : all.size();
    std::mt19937 rng(unsigned(std::floor(contentServices().nowSeconds())));
    auto pickOne = [&](std::vector<Value>& from) {
        std::uniform_int_distribution<size_t> d(0, from.size() - 1);
        size_t i = d(rng);
        Value v = from[i];
        from.erase(from.begin() + long(i));
        return v;
    };
    Value picked = tbl();
    if (!settings["colorLimit"].isNumber()) {
        std::vector<Value> pool = all;
        while (picked.size() < wanted && !pool.empty()) picked.push(pickOne(pool));
    } else {
        const size_t limit = count(settings["colorLimit"], colourOrder.size());
        std::vector<std::string> kept = colourOrder;
        while (kept.size() > limit) {
            std::uniform_int_distribution<size_t> d(0, kept.size() - 1);
            kept.erase(kept.begin() + long(d(rng)));
        }
        std::map<std::string, std::vector<Value>> pools;
        for (const auto& c : kept) pools[c] = byColour[c];
        for (const auto& c : kept)
            if (!pools[c].empty()) picked.push(pickOne(pools[c]));
        auto left = [&] {
            for (const auto& c : kept)
                if (!pools[c].empty()) return true;
            return false;
        };
        while (picked.size() < wanted && left()) {
            std::uniform_int_distribution<size_t> d(0, kept.size() - 1);
            auto& pool = pools[kept[d(rng)]];
            if (!pool.empty()) picked.push(pickOne(pool));
        }
    }
    entry.set("items", picked);
    return entry;
}

void ContentManager::fillLoc(const std::string& language) {
    llog("filling loc for " + language);
    if (!safeComponent(language)) {
        llog("Refused language " + language);
        return;
    }
    Copy c = GetMostRecentData(contentPath() + "/loc/common/" + language);
    if (c.data.isTable() && c.data["loc"].isTable())
        translations().setTexts(language, c.data["loc"]);
}

Value ContentManager::getItem(const std::string& name, const std::string& licence) {
    std::vector<std::string> licences;
    if (!licence.empty())
        licences.push_back(licence);
    else
        for (const auto& [lic, v] : members(data["licences"])) licences.push_back(lic);
    for (const auto& lic : licences) {
        Value found = getLicenceItem(name, lic);
        if (found.isTable()) return found;
    }
    return Value();
}

Value ContentManager::getLicenceItem(const std::string& name, const std::string& licence) {
    Value packs = data["content"]["items"][licence];
    if (!packs.isTable()) packs = data["tree"]["items"][licence];
    for (const auto& [k, pack] : members(packs)) {
        if (!pack.isTable()) continue;
        Value item = pack["items"][name];
        if (!item.isTable()) continue;
        Value rec = tbl();
        rec.set("name", name);
        rec.set("group", pack["fullid"]);
        for (const auto& [f, v] : members(item)) rec.set(f, v);
        std::string path = pack["fullpath"].isString() ? pack["fullpath"].strRef()
                                                       : fullIdToPath(str(pack["fullid"]));
        rec.set("path", path);
        if (!item["img"].isString()) rec.set("img", path + name + ".png");
        if (item["audio"].isNil()) {
            Value audio = tbl();
            audio.set("en", path + "en/" + name + ".mp3");
            audio.set("fr", path + "fr/" + name + ".mp3");
            rec.set("audio", audio);
        }
        return rec;
    }
    return Value();
}

// --------------------------------------------------------------- workshop

std::optional<std::pair<std::string, std::string>> ContentManager::getWorkshopContentFile() {
    Value uid = contentServices().getUserId();
    std::string id = str(uid);
    if (id.empty()) {
        // Books are the child's and live on the device: without an account the
        // device's own user holds them (the web service only shares them).
        llog("No user yet: the workshop of the device's own user");
        id = kDeviceUser;
    }
    const std::string folder = "user" + id;
    if (!safeComponent(folder)) {
        llog("Refused user id for the workshop folder");
        return std::nullopt;
    }
    return std::make_pair(contentPath() + "/workshop/" + folder + "/content.json", folder);
}

Value ContentManager::loadWorkshopContent() {
    auto f = getWorkshopContentFile();
    if (!f) {
        llog("No user yet, define first before loading content !!");
        return Value();
    }
    Value index = data["workshopContent"];
    // A different user starts from an empty index, never from the last user's.
    if (!index.isTable() || (index["user"].isString() && index["user"].strRef() != f->second))
        index = tbl();
    if (!files::exists(f->first, userContentDir())) saveData(f->first, index, userContentDir());
    Value read = GetJSONData(f->first, userContentDir());
    if (read.isTable())
        index = read;
    else
        llog(" ERROR loading from " + f->first);
    if (!index["currentBook"].isNumber()) index.set("currentBook", 0);
    index.set("user", f->second);
    data.set("workshopContent", index);
    return index;
}

void ContentManager::saveWorkshopContent() {
    auto f = getWorkshopContentFile();
    if (!f) {
        llog("No user yet, define first before loading content !!");
        return;
    }
    // The index in memory may still be another account's (a login since the last
    // set-up): it is never written over this account's file.
    Value index = data["workshopContent"];
    if (index["user"].isString() && index["user"].strRef() != f->second) {
        llog("Workshop index of " + index["user"].strRef() + " not saved for " + f->second);
        return;
    }
    if (!files::exists(f->first, userContentDir()))
        llog("Creating user directory");
    else
        llog("workshop content file " + f->first + " exists so not creating");
    saveData(f->first, index, userContentDir());
}

Value ContentManager::newBook(const std::string& title, const std::string& author,
                              const std::string& language) {
    Value index = data["workshopContent"];
    auto file = getWorkshopContentFile();
    if (!index["user"].isString() || (file && index["user"].strRef() != file->second))
        index = loadWorkshopContent();
    if (!index.isTable() || !index["user"].isString()) {
        llog("No workshop index loaded; no book made");
        return Value();
    }
    const std::string lang = safeComponent(language) ? language : "none";
    const std::string user = index["user"].strRef();
    // A damaged index may hold any number: kept within the whole numbers a
    // double holds exactly, every count that worked before stays as it was.
    const double current = index["currentBook"].asNumber(0);
    const long long n = engine::clampedTo<long long>(current, -(1ll << 52), 1ll << 52, 0) + 1;
    if (double(n - 1) != std::trunc(current))
        llog("workshop index: currentBook " + index["currentBook"].asString() +
             " is no book count; " + std::to_string(n - 1) + " used");
    index.set("currentBook", n);
    const std::string id = "book" + std::to_string(n);
    Value book = tbl();
    book.set("fullid", "workshop." + user + "." + id);
    book.set("id", id);
    book.set("licence", user);
    book.set("source", user);
    book.set("type", "books");
    book.set("sourcetype", "workshop");
    book.set("prefix", "page_");
    book.set("status", "WIP");
    book.set("img", "jpg");
    const std::string platform = contentServices().platformName();
    book.set("audio", platform == "Android" ? "3gp" : platform == "iPhone OS" ? "aif" : "mp3");
    book.set("languages", Value(Table::array({Value(lang)})));
    Value t = tbl();
    t.set(lang, title);
    book.set("title", t);
    if (!author.empty()) book.set("author", author);
    book.set("pageNb", 0);
    const std::string path = contentPath() + "/books/" + user + "/" + id;
    book.set("path", path);
    index.set(str(book["fullid"]), book);
    files::makeDir(path + "/img", userContentDir());
    files::makeDir(path + "/mp3/" + lang, userContentDir());
    saveData(path + "/content.json", book, userContentDir());
    saveWorkshopContent();
    return book;
}

void ContentManager::updateWorkshopBook(const Value& book) {
    if (!book.isTable()) return;
    const std::string fullid = str(book["fullid"]);
    const std::string path = str(book["path"]);
    auto parts = fullIdParts(fullid);
    if (parts.size() != 3 || !fullIdSafe(parts) || !safePath(path)) {
        llog("Refused workshop book " + fullid);
        return;
    }
    auto file = getWorkshopContentFile();
    if (file && str(data["workshopContent"]["user"]) != file->second) loadWorkshopContent();
    // Without a user no index was ever loaded: the book's own record is still written.
    if (!data["workshopContent"].isTable()) data.set("workshopContent", tbl());
    data["workshopContent"].set(fullid, book);
    saveData(path + "/content.json", book, userContentDir());
    saveWorkshopContent();
}

Value ContentManager::getWorkshopActivities(const std::string& type) {
    loadWorkshopContent();
    Value out = tbl();
    for (const auto& [k, v] : members(data["workshopContent"]))
        if (v.isTable() && str(v["type"]) == type) out.set(k, v);
    return out;
}

// ------------------------------------------------------ set-up and queues

int ContentManager::failCount(const std::string& name) const {
    auto it = failCount_.find(name);
    return it == failCount_.end() ? 0 : it->second;
}

void ContentManager::sendStatus(const std::string& name, double pct, const std::string& current) {
    Value e = tbl();
    e.set("name", name);
    if (pct >= 0) e.set("pct", pct);
    if (!current.empty()) e.set("current", current);
    contentServices().screenUpdate(e);
}

bool ContentManager::isCurrent(const Value& entry) {
    const std::string fullid = str(entry["fullid"]);
    return DoesUpToDateContentFileExist(withRoot(str(entry["path"])),
                                        data["ts"][fullid].asNumber(0))
        .first;
}

void ContentManager::setup(const Value& callback, Callback failure) {
    if (!callback.isFunction()) throw std::runtime_error("should be calling with a function !!");
    Value fn = callback;
    setup([fn](const Value& v) { fn(v); }, std::move(failure));
}

void ContentManager::setup(Callback callback, Callback failure) {
    if (!callback) throw std::runtime_error("should be calling with a function !!");
    initQueue_.clear();
    initOrder_.clear();
    // A request still being fetched is taken over by this set-up; it is answered,
    // against the new catalogue, when the set-up ends (else its loading screen stays).
    if (!queueOrder_.empty()) requestWaiting_ = true;
    if (!pendingSetup_) pendingSetup_ = std::move(callback);
    lastUpdate = contentServices().nowSeconds();
    phase_ = Phase::init;
    if (contentServices().online() && contentServices().connexionIsUp()) {
        contentServices().getCatalog([this](const Value& reply) { onlineCatalog(reply); },
                                     [this](const Value&) { savedCatalog(); });
    } else {
        savedCatalog();
    }
}

bool ContentManager::checkUpdate(Callback callback, Callback failure) {
    if (contentServices().nowSeconds() - lastUpdate > kCheckDelay) {
        setup(std::move(callback), std::move(failure));
        return true;
    }
    return false;
}

void ContentManager::savedCatalog() {
    llog("Loading local content because cnx is down or game is offline");
    loadCatalog();
    llog("Catalog loaded");
}

void ContentManager::onlineCatalog(const Value& reply) {
    Value payload = reply["data"].isTable() ? reply["data"] : tbl();
    Value tree = tbl();
    tree.asTable()->preferObject = true;
    data.set("tree", tree);
    if (!data["ts"].isTable()) data.set("ts", tbl());
    if (!data["licences"].isTable()) data.set("licences", tbl());
    if (!requiredList_.isTable()) {
        requiredList_ = tbl();
        for (const auto& [k, v] : members(gameConf()["requiredContent"])) requiredList_.push(v);
    }
    Value tsMap = data["ts"];
    for (const auto& [key, rec] : members(payload)) {
        if (key == "thumbs" || key == "tree" || !rec.isTable()) continue;
        if (!rec["fullid"].isString()) rec.set("fullid", key);
        if (!rec["rights"].isTable()) rec.set("rights", tbl());
        const std::string type = str(rec["type"], "none");
        const std::string lic = str(rec["licence"], "none");
        const std::string id = str(rec["id"], key);
        if (!safeComponent(type) || !safeComponent(lic) || !safeComponent(id)) {
            llog("Refused catalogue entry " + key);
            continue;
        }
        if (rec["path"].isString() && !safePath(withRoot(rec["path"].strRef()))) {
            llog("Refused catalogue path of " + key);
            continue;
        }
        if (rec["rights"]["free"].truthy() &&
            (type == "items" || type == "loc" || type == "interface"))
            requiredList_.push(key);
        if (type == "images") imageManager().addImageBankData(rec);
        if (!tree[type].isTable()) tree.set(type, tbl());
        if (!tree[type][lic].isTable()) tree[type].set(lic, tbl());
        tree[type][lic].set(id, rec);
        tsMap.set(key, numeric(rec["ts"]));
    }
    // `tree` gives timestamps only; the index keeps the entries' own records.
    for (const auto& [type, byLic] : members(payload["tree"]))
        for (const auto& [lic, ids] : members(byLic))
            for (const auto& [id, ts] : members(ids))
                if (!numeric(ts).isNil()) tsMap.set(type + "." + lic + "." + id, numeric(ts));

    auto queue = [this](const std::string& name) {
        if (!initQueue_.count(name)) initOrder_.push_back(name);
        initQueue_[name] = false;
    };
    if (tree["interface"].isTable()) {
        for (const auto& [lic, v] : members(tree["interface"])) {
            if (!data["licences"][lic].isTable()) data["licences"].set(lic, tbl());
            const std::string fullid = "interface." + lic + ".all";
            if (!DoesUpToDateContentFileExist(contentPath() + "/interface/" + lic + "/all",
                                              tsMap[fullid].asNumber(0))
                     .first)
                queue(fullid);
        }
    } else {
        llog("INTERFACE is empty");
    }
    if (payload["thumbs"].isTable()) data.set("cat_ts", payload["thumbs"]["ts"]);
    for (const auto& [ctx, lang] : translations().getContextLanguage()) {
        if (!safeComponent(lang)) continue;
        const std::string fullid = "loc.common." + lang;
        if (!DoesUpToDateContentFileExist(contentPath() + "/loc/common/" + lang,
                                          tsMap[fullid].asNumber(0))
                 .first)
            queue(fullid);
    }
    data.set("content", tree);
    for (const auto& [k, v] : members(requiredList_)) {
        const std::string fullid = str(v);
        if (fullid == "thumbs" || fullid.empty()) continue;
        Value entry = getAvailableData(fullid);
        if (!entry.isTable() || entry.asTable()->empty()) continue;
        if (!DoesUpToDateContentFileExist(withRoot(str(entry["path"])), tsMap[fullid].asNumber(0))
                 .first)
            queue(fullid);
    }
    data.set("content", tree);
    loadWorkshopContent();
    catalogUpdated();
    saveCatalog();
}

void ContentManager::catalogUpdated() {
    for (const auto& [name, done] : initQueue_)
        if (!done) {
            sendStatus("LOAD_START_INIT");
            break;
        }
    tryInitDone();
}

void ContentManager::tryInitDone() {
    if (!currentDownload_.empty()) {
        llog("Downloading already in progress : " + currentDownload_);
        return;
    }
    for (const auto& name : initOrder_) {
        auto it = initQueue_.find(name);
        if (it == initQueue_.end() || it->second) continue;
        initDownload(name, name == "content.json" ? contentDir() : BaseDir::Temporary);
        return;
    }
    completeSetup();
}

void ContentManager::completeSetup() {
    phase_ = Phase::normal;
    saveCatalog();
    sendStatus("progress", 1);
    if (pendingSetup_) {
        Callback cb = std::move(pendingSetup_);
        pendingSetup_ = nullptr;
        cb(Value(true));
    }
    imageManager().tryPreloadProcess();
    // A request made while the set-up ran is answered now, against the new catalogue.
    if (requestWaiting_) {
        requestWaiting_ = false;
        failContentDownload();
        getContent(fullid_, callbackOk_, callbackFail_);
    }
}

void ContentManager::fetchFile(const std::string& name, BaseDir base,
                               std::function<void(const TransferEvent&)> listener) {
    auto fail = [listener](const std::string& why, bool refused = false) {
        TransferEvent e;
        e.phase = TransferEvent::Phase::Ended;
        e.isError = true;
        e.errorMessage = why;
        e.refused = refused;
        listener(e);
    };
    auto parts = fullIdParts(name);
    if (!safeComponent(name) ||
        (name != "content.json" && name != "thumbs" && (parts.size() != 3 || !fullIdSafe(parts)))) {
        currentDownload_ = name;
        fail("refused file name");
        return;
    }
    files::remove(name, base);
    currentDownload_ = name;
    const int serial = ++downloadSerial_;
    contentServices().getFile(name, [this, name, base, listener, fail, serial](const Value& reply) {
        if (serial != downloadSerial_ || currentDownload_ != name) return;
        const std::string url = str(reply["fileurl"]);
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
            // Only the scheme is named: the rest of an address may carry a signature.
            std::string why = "no file address for " + name;
            if (!url.empty()) why = "file address of " + name + " refused: " + schemeOf(url);
            llog(why);
            fail(why, true);
            return;
        }
        contentServices().download(url, name, base, listener);
    });
}

void ContentManager::initDownload(const std::string& name, BaseDir base) {
    fetchFile(name, base, [this, name, base](const TransferEvent& e) {
        if (phase_ == Phase::normal && downloadQueues_[name].isTable())
            retrievalListener(name, e);
        else
            initListener(name, e);
    });
    (void)base;
}

void ContentManager::initListener(const std::string& name, const TransferEvent& e) {
    const double n = double(initQueue_.size());
    double done = 0;
    for (const auto& [k, v] : initQueue_) done += v ? 1 : 0;
    auto failed = [&] {
        llog("failed download for : " + name);
        if (++failCount_[name] > 3) {
            initQueue_.erase(name);
            initOrder_.erase(std::remove(initOrder_.begin(), initOrder_.end(), name),
                             initOrder_.end());
        }
        files::remove(name, name == "content.json" ? contentDir() : BaseDir::Temporary);
        currentDownload_.clear();
        tryInitDone();
    };
    if (e.isError) {
        if (!e.refused) llog("Network error - download failed");
        failed();
        return;
    }
    switch (e.phase) {
        case TransferEvent::Phase::Began:
            sendStatus("LOAD_PROGRESS", 0, getName(name));
            return;
        case TransferEvent::Phase::Progress: {
            double frac =
                e.bytesEstimated > 0 ? double(e.bytesTransferred) / double(e.bytesEstimated) : 0;
            double pct = n > 0 ? done / n + std::min(frac, 1.0) / n : 0;
            llog("progress = " + std::to_string(int(std::floor(pct * 100))) + "%");
            sendStatus("progress", pct, getName(name));
            return;
        }
        case TransferEvent::Phase::Ended:
            if (e.status < 200 || e.status > 299) {
                llog("Network error - download failed Error " + std::to_string(e.status) +
                     " restarting download for : " + name);
                failed();
                return;
            }
            initFileDone(name, name == "content.json" ? contentDir() : BaseDir::Temporary);
            {
                double d2 = 0;
                for (const auto& [k, v] : initQueue_) d2 += v ? 1 : 0;
                const double n2 = double(initQueue_.size());
                if (phase_ != Phase::normal)
                    sendStatus("progress", n2 > 0 ? d2 / n2 : 1,
                               currentDownload_.empty() ? "" : getName(currentDownload_));
            }
            return;
    }
}

void ContentManager::initFileDone(const std::string& name, BaseDir base) {
    if (name == "content.json") {
        loadContentConfFromFile("all", name, contentDir());
        initQueue_[name] = true;
        currentDownload_.clear();
        tryInitDone();
        return;
    }
    extractContentLocally(name, base);
}

void ContentManager::freeSlotAndContinue() {
    currentDownload_.clear();
    if (phase_ == Phase::normal)
        doRetrievalQueue();
    else
        tryInitDone();
}

void ContentManager::extractContentLocally(const std::string& name, BaseDir base) {
    const bool thumbs = name == "thumbs";
    auto p = fullIdParts(name);
    while (p.size() < 3) p.push_back("none");
    const std::string unpack = "unpack/" + name;
    const std::string dest = thumbs ? std::string() : "content/" + p[0] + "/" + p[1] + "/" + p[2];
    auto failed = [this, name, unpack, base, thumbs](const std::string& why) {
        llog(std::string(thumbs ? "THUMB Unzip error" : "Unzip Error") + " " + name + ": " + why);
        files::removeTree(unpack, BaseDir::Temporary);
        files::remove(name, base);
        // A refused or broken pack is a failed download of that pack.
        if (phase_ == Phase::normal && downloadQueues_[name].isTable()) {
            currentDownload_.clear();
            failContentDownload();
            callFail("Network error - download failed (bad archive)");
            return;
        }
        if (++failCount_[name] > 3) {
            initQueue_.erase(name);
            initOrder_.erase(std::remove(initOrder_.begin(), initOrder_.end(), name),
                             initOrder_.end());
        }
        currentDownload_.clear();
        tryInitDone();
    };
    files::removeTree(unpack, BaseDir::Temporary);
    contentServices().extract(
        name, base, unpack, BaseDir::Temporary,
        [this, name, base, unpack, dest, thumbs, p, failed](
            bool ok, const std::vector<std::string>& entries, const std::string& error) {
            if (!ok) {
                failed(error.empty() ? "extraction failed" : error);
                return;
            }
            for (const auto& entry : entries) {
                std::string rel = entry;
                while (!rel.empty() && rel.back() == '/') rel.pop_back();
                if (!safePath(rel)) {
                    failed("unsafe entry name");
                    return;
                }
            }
            llog("UNZIP " + name);
            const BaseDir target = contentDir();
            // A pack is assembled beside the installed copy, which stays in use until
            // the new one is whole and then gives way to it in one move: a dropped,
            // refused or broken update never leaves the entry without its files.
            const std::string staging = thumbs ? std::string() : kStaging + name;
            const std::string into = thumbs ? std::string() : staging;
            if (!thumbs) {
                files::removeTree(staging, target);
                files::makeDir(staging, target);
            }
            // The entry's own content.json goes last: until every other file is in
            // place the old copy stays, so a pack copied halfway is still stale.
            std::vector<std::string> order;
            for (const auto& entry : entries)
                if (entry != "content.json") order.push_back(entry);
            if (std::find(entries.begin(), entries.end(), "content.json") != entries.end())
                order.push_back("content.json");
            // The unpacked files are moved in, not copied: one flush for the pack
            // rather than a read, a write and a flush per file.
            std::vector<std::pair<std::string, std::string>> moves;
            for (const auto& entry : order) {
                if (!entry.empty() && entry.back() == '/') {
                    files::makeDir(into.empty() ? entry : into + "/" + entry, target);
                    continue;
                }
                moves.emplace_back(unpack + "/" + entry, into.empty() ? entry : into + "/" + entry);
            }
            std::string bad;
            if (!files::moveFiles(moves, BaseDir::Temporary, target, &bad)) {
                const std::string prefix = unpack + "/";
                if (!thumbs) files::removeTree(staging, target);
                failed("cannot copy " +
                       (bad.rfind(prefix, 0) == 0 ? bad.substr(prefix.size()) : bad));
                return;
            }
            std::string why;
            if (!thumbs && !files::replaceFolder(staging, dest, target, &why)) {
                files::removeTree(staging, target);
                failed("cannot install: " + why);
                return;
            }
            if (!thumbs) intact_.erase(dest);
            files::removeTree(unpack, BaseDir::Temporary);
            files::remove(name, base);
            if (thumbs) {
                initQueue_["thumbs"] = true;
            } else if (phase_ == Phase::normal) {
                if (downloadQueues_[name].isTable())
                    downloadQueues_[name].set("downloadStatus", 100);
            } else {
                initQueue_[name] = true;
            }
            if (p[0] == "loc") fillLoc(p[2]);
            freeSlotAndContinue();
        });
}

void ContentManager::callFail(const std::string& message) {
    if (callbackFail_) callbackFail_(Value(message));
}

void ContentManager::getContent(const std::string& fullid, Callback ok, Callback fail) {
    if (!fail) fail = [](const Value& m) { llog(str(m)); };
    callbackOk_ = std::move(ok);
    callbackFail_ = std::move(fail);
    Value entry = getAvailableData(fullid);
    if (!entry.isTable() || entry.asTable()->empty()) {
        callFail("default fail");
        return;
    }
    contenttype_ = str(entry["type"]);
    filedata_ = entry;
    fullid_ = fullid;
    visited_.clear();
    addItemToRetrievalQueue(entry, false);
    startRetrievalQueue();
}

void ContentManager::addItemToRetrievalQueue(const Value& entry, bool force) {
    if (!entry.isTable()) return;
    entry.set("forceget", force);
    const std::string fullid = str(entry["fullid"]);
    if (fullid.empty() || downloadQueues_[fullid].isTable() || visited_.count(fullid)) return;
    visited_.insert(fullid);
    std::vector<std::string> deps;
    Value content = entry["content"];
    if (content.isString()) deps.push_back(content.strRef());
    for (const auto& [k, v] : members(content)) {
        if (v.isString()) deps.push_back(v.strRef());
    }
    for (const auto& dep : deps) {
        Value got = getDatas(dep);
        if (got.isTable() && (got["fullid"].isString() || !got.asTable()->keyCount())) {
            if (got["fullid"].isString())
                addItemToRetrievalQueue(got, false);
            else
                for (const auto& [i, v] : members(got)) {
                    if (v.isTable())
                        addItemToRetrievalQueue(v, false);
                    else
                        llog("trying to get non table content " + str(v) + " at index " + i);
                }
        }
    }
    auto enqueue = [&] {
        entry.set("downloadStatus", 0);
        downloadQueues_.set(fullid, entry);
        queueOrder_.push_back(fullid);
    };
    auto dequeue = [&] {
        downloadQueues_.set(fullid, Value());
        queueOrder_.erase(std::remove(queueOrder_.begin(), queueOrder_.end(), fullid),
                          queueOrder_.end());
    };
    if (force) {
        enqueue();
        return;
    }
    if (str(entry["sourcetype"]) == "workshop") {
        dequeue();
        return;
    }
    if (!isCurrent(entry))
        enqueue();
    else
        dequeue();
}

void ContentManager::startRetrievalQueue() {
    if (!queueOrder_.empty()) {
        llog("DOWNLOAD QUEUE : " + joinIds(queueOrder_));
        if (phase_ == Phase::normal) {
            sendStatus("LOAD_START");
            doRetrievalQueue();
        } else if (phase_ == Phase::init) {
            // Answered when the set-up completes.
            requestWaiting_ = true;
        } else {
            // Before the first set-up nothing can be fetched: the request fails.
            llog("No set-up yet; the request cannot fetch its packs");
            failContentDownload();
            callFail("Network error - download failed");
        }
        return;
    }
    contentRetrievalDone();
}

void ContentManager::doRetrievalQueue() {
    if (!currentDownload_.empty()) {
        llog("Can't download : Downloading already in progress : " + currentDownload_);
        return;
    }
    filesTotal_ = filesDone_ = filesSizeTotal_ = filesSizeDone_ = 0;
    std::string next;
    for (const auto& id : queueOrder_) {
        Value e = downloadQueues_[id];
        const double size = e["filesize"].asNumber(0);
        filesTotal_ += 1;
        filesSizeTotal_ += size;
        if (e["downloadStatus"].asNumber(0) != 0) {
            filesDone_ += 1;
            filesSizeDone_ += size;
        } else if (next.empty()) {
            next = id;
        }
    }
    if (!next.empty()) {
        startDownload(next);
        return;
    }
    downloadQueues_ = tbl();
    queueOrder_.clear();
    contentRetrievalDone();
}

void ContentManager::startDownload(const std::string& fullid) {
    fetchFile(fullid, BaseDir::Temporary, [this, fullid](const TransferEvent& e) {
        if (phase_ == Phase::normal && downloadQueues_[fullid].isTable())
            retrievalListener(fullid, e);
        else
            initListener(fullid, e);
    });
}

void ContentManager::retrievalListener(const std::string& fullid, const TransferEvent& e) {
    auto progress = [&](double pct) {
        Value ev = tbl();
        ev.set("type", "progress");
        ev.set("pct", pct);
        ev.set("current", getName(fullid));
        if (loadingCallback) loadingCallback(ev);
    };
    auto failed = [&](const std::string& message) {
        files::remove(fullid, BaseDir::Temporary);
        // Slot and queue are free before the requester hears of it, so that it
        // may start another request from its failure callback.
        currentDownload_.clear();
        failContentDownload();
        callFail(message);
    };
    if (e.isError) {
        if (e.refused) {
            failed("download refused: " + e.errorMessage);
            return;
        }
        llog("Network error - download failed");
        failed("Network error - download failed");
        return;
    }
    switch (e.phase) {
        case TransferEvent::Phase::Began:
            progress(0);
            return;
        case TransferEvent::Phase::Progress: {
            double pct;
            if (filesSizeTotal_ > 0) {
                pct = (filesSizeDone_ + double(e.bytesTransferred)) / filesSizeTotal_;
            } else {
                // No sizes in the catalogue: count files instead.
                double frac = e.bytesEstimated > 0
                                  ? double(e.bytesTransferred) / double(e.bytesEstimated)
                                  : 0;
                pct = filesTotal_ > 0 ? (filesDone_ + std::min(frac, 1.0)) / filesTotal_ : 0;
            }
            pct = std::min(pct, 1.0);
            llog("progress = " + std::to_string(int(std::floor(pct * 100))) + "%");
            progress(pct);
            return;
        }
        case TransferEvent::Phase::Ended:
            if (e.status < 200 || e.status > 299) {
                failed("Network error - download failed status : " + std::to_string(e.status));
                return;
            }
            progress(1);
            extractContentLocally(fullid, BaseDir::Temporary);
            return;
    }
}

void ContentManager::failContentDownload() {
    downloadQueues_ = tbl();
    queueOrder_.clear();
}

void ContentManager::contentRetrievalDone() {
    Value entry = checkContent(fullid_);
    current_ = entry;
    if (callbackOk_) {
        Callback ok = callbackOk_;
        ok(entry);
    }
}

void ContentManager::loadContentAndCheckFiles() {
    Value stored = data["content"][fullid_];
    if (!stored.isTable()) {
        callFail("loadContentAndCheckFiles : no data ");
        return;
    }
    const std::string file = withRoot(str(stored["path"])) + "/content.json";
    if (!files::exists(file, contentDir())) {
        callFail("loadContentAndCheckFiles failed - No file " + file);
        return;
    }
    Value rec = GetJSONData(file, contentDir());
    if (!rec.isTable()) {
        callFail("loadConfFromFile: Failed to open file '" + file + "'");
        return;
    }
    stored.set("data", rec);
    Value entry = checkContent(fullid_);
    if (callbackOk_) callbackOk_(entry);
}

// ------------------------------------------------------- activity lists

std::vector<std::string> ContentManager::availableactivites() const {
    std::vector<std::string> t{"videos", "games", "news"};
    if (gameConf()["magazineMode"].truthy()) {
        t.push_back("books");
        t.push_back("articles");
    }
    return t;
}

Value ContentManager::getActivities(const std::string& type, const std::string& licence) {
    if (licence == "workshop") return getWorkshopActivities(type);
    if (type == "all") {
        Value list = tbl();
        for (const auto& t : availableactivites())
            for (const auto& [k, v] : members(getActivities(t, licence))) list.push(v);
        return list;
    }
    if (licence == "all") {
        Value list = tbl();
        for (const auto& [lic, v] : members(data["licences"]))
            for (const auto& [k, e] : members(getActivities(type, lic))) list.push(e);
        return list;
    }
    Value byType = data["tree"][type];
    Value out = tbl();
    if (!byType.isTable()) {
        llog("instance data tree " + type + " is empty");
        return out;
    }
    for (const auto& [id, rec] : members(byType[licence])) {
        if (!rec.isTable()) continue;
        if (!rec["fullid"].isString()) {
            llog("element " + id + " has no fullid");
            continue;
        }
        if (rec["languages"].isTable()) {
            const std::string want =
                translations().getContextLanguage(str(rec["type"]), std::string("\x01"));
            bool match = false;
            for (const auto& [i, l] : members(rec["languages"]))
                if (str(l) == want) match = true;
            if (!match) continue;
            if (str(rec["type"]) == "videos") rec.set("star", videoPlayer().localFileExists(rec));
        }
        out.set(rec["fullid"].strRef(), rec);
    }
    return out;
}

Value ContentManager::getSortedActivities(std::string type, const std::string& licenceIn) {
    std::string licence = type == "news" ? "img" : licenceIn;
    std::vector<Value> list;
    for (const auto& [k, v] : members(getActivities(type, licence)))
        list.push_back(engine::deepCopy(v));
    auto key = [&](const Value& e, bool first) -> double {
        if (licence == "img") return numeric(e["id"]).asNumber(0);
        if (e["start"].isNumber()) return e["start"].asNumber();
        Value ts = numeric(e["ts"]);
        if (!ts.isNil()) return ts.asNumber();
        return first ? 1 : 0;
    };
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < list.size(); ++i)
            if (key(list[i], true) < key(list[i + 1], false)) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
    }
    Value out = tbl();
    for (auto& v : list) out.push(v);
    return out;
}

Value ContentManager::getAllVideos(bool localFilter) {
    Value out = tbl();
    for (const auto& [i, d] : members(getLicences())) {
        if (!d["licence"].isString()) continue;
        for (const auto& [id, e] : members(getActivities("videos", d["licence"].strRef()))) {
            if (localFilter && e["star"].isBool() && !e["star"].asBool()) continue;
            out.set(id, e);
        }
    }
    return out;
}

Value ContentManager::getAllGames() {
    Value out = tbl();
    for (const auto& [i, d] : members(getLicences())) {
        if (!d["licence"].isString()) continue;
        for (const auto& [id, e] : members(getActivities("games", d["licence"].strRef())))
            out.push(e);
    }
    return out;
}

Value ContentManager::getScreenContent(std::string sceneName) {
    if (sceneName.empty()) sceneName = contentServices().currentScene();
    auto p = split(sceneName, '.');
    if (p.size() < 3) return tbl();
    Value e = getAvailableData("misc." + p[1] + "." + p[2]);
    return e.isTable() ? e : tbl();
}

Value ContentManager::getRandomContent(const std::string& licence, const std::string& type,
                                       const std::string& exclude) {
    Value pool = data["content"][type][licence];
    // The content table is keyed by full id offline: the catalogue index holds the lists.
    if (!pool.isTable()) pool = data["tree"][type][licence];
    std::vector<Value> gathered;
    for (const auto& [k, e] : members(pool))
        if (e.isTable() && str(e["fullid"]) != exclude) gathered.push_back(e);
    if (gathered.empty()) return Value();
    // The runtime's seeded draw: the same moves propose the same entries on every run.
    Value chosen = gathered[size_t(engine::runtime().random(0, (long long)gathered.size() - 1))];
    if (type == "videos") chosen.set("star", videoPlayer().localFileExists(chosen));
    return chosen;
}

std::pair<Value, Value> ContentManager::getProximateContent(const std::string& fullid) {
    Value e = getAvailableData(fullid);
    if (!e.isTable()) return {};
    std::string same = gameConf()["magazineMode"].truthy() ? "games" : str(e["type"]);
    std::string other = same == "videos" ? "games" : "videos";
    const std::string lic = str(e["licence"]);
    return {getRandomContent(lic, same, fullid), getRandomContent(lic, other, fullid)};
}

void ContentManager::startLatestNews() {
    Value news = getSortedActivities("news", "img");
    if (news.size() > 0) startContent(str(news.at(1)["fullid"]));
}

std::string ContentManager::gameScene(const std::string& engine) {
    if (engine == "canvas") return "scenes.canvas.maincanvas";
    if (engine == "grattage" || engine == "grattagev2") return "scenes.canvas.grattage";
    if (engine == "letterreader") return "scenes.games.lettergrattage";
    return "scenes.games." + engine;
}

std::string ContentManager::defaultImageSet(const std::string& engine) {
    if (engine == "puzzle" || engine == "square" || engine == "grattage" || engine == "orderpuzzle")
        return "png43";
    return "";
}

void ContentManager::startContent(const std::string& fullid, Callback ok, Callback fail) {
    llog("trying to start " + fullid);
    Value entry = getAvailableData(fullid);
    if (!entry.isTable()) entry = tbl();
    auto& svc = contentServices();
    const std::string type = str(entry["type"]);
    const std::string label = str(entry["licence"]) + ":" + str(entry["id"]);
    auto params = [](const Value& e) {
        Value p = tbl();
        p.set("data", e);
        return p;
    };
    if (type == "news") {
        svc.logEvent("news", label);
        if (svc.currentScene() != "scenes.image.image") {
            if (!svc.gotoScene("scenes.image.image", params(entry)) && fail)
                fail(Value("no scene scenes.image.image"));
        } else if (ok) {
            ok(entry);
        }
        return;
    }
    if (entry.asTable()->empty()) {
        llog(fullid + ". no such content.");
        return;
    }
    if (type == "videos") {
        if (videoPlayer().localFileExists(entry)) {
            svc.logEvent("video", label);
            videoPlayer().play(entry);
            return;
        }
        if (svc.currentScene() != "scenes.endGame") {
            Value p = params(entry);
            p.set("endtype", "start_video");
            if (!svc.gotoScene("scenes.endGame", p)) {
                if (fail) fail(Value("no scene scenes.endGame"));
                return;
            }
        }
        if (ok) ok(entry);
        return;
    }
    if (!isCurrent(entry) && !svc.connexionIsUp()) {
        svc.addPopup(
            _t("you_need_a_connexion_to_download_this_content"),
            [fail] {
                if (fail) fail(Value("no connection"));
            },
            600, 400);
        return;
    }
    if (!fail)
        fail = [](const Value& m) {
            llog(" load content failed : " + str(m));
            Value p = tbl();
            p.set("activity", "none");
            contentServices().fadeToHome(p);
        };
    if (!ok) {
        if (type == "books" || type == "articles" || type == "games")
            ok = [this](const Value& e) { startByType(e); };
        else
            ok = [](const Value&) { llog(" No ok callback defined"); };
    }
    getContent(fullid, std::move(ok), std::move(fail));
}

void ContentManager::startByType(const Value& entry) {
    const std::string type = str(entry["type"]);
    const std::string label = str(entry["licence"]) + ":" + str(entry["id"]);
    Callback fail = callbackFail_;
    Value p = tbl();
    p.set("data", entry);
    auto open = [&](const std::string& event, const std::string& scene) {
        contentServices().logEvent(event, label);
        if (!contentServices().gotoScene(scene, p)) {
            llog("cannot open " + scene);
            if (fail) fail(Value("no scene " + scene));
        }
    };
    if (type == "books")
        open("book", "scenes.bookreader.story_main");
    else if (type == "articles")
        open("article", "scenes.bookreader.article_main");
    else if (type == "games")
        gotoGame(entry, fail);
}

bool ContentManager::gotoGame(const Value& entry, Callback fail) {
    auto failWith = [&](const std::string& m) {
        llog(m);
        if (fail) fail(Value(m));
        return false;
    };
    const std::string engine = str(entry["gameEngine"]);
    if (engine.empty()) return failWith("no game engine defined for " + str(entry["fullid"]));
    if (!safeComponent(engine)) return failWith("bad game engine for " + str(entry["fullid"]));
    if (!entry["randomImageSet"].isString() && !defaultImageSet(engine).empty())
        entry.set("randomImageSet", defaultImageSet(engine));
    if (entry["randomImageSet"].isString()) {
        Value picture;
        try {
            imageManager().getRandomImageData(
                str(entry["licence"], "none"), entry["randomImageSet"].strRef(),
                [&picture](const Value& v) { picture = v; }, true);
        } catch (const std::exception& e) {
            return failWith(e.what());
        }
        entry.set("imageData", picture);
    }
    contentServices().logEvent("games", str(entry["licence"]) + ":" + str(entry["id"]));
    Value p = tbl();
    p.set("data", entry);
    const std::string scene = gameScene(engine);
    if (!contentServices().gotoScene(scene, p)) return failWith("cannot open " + scene);
    return true;
}

}  // namespace app
