// The catalogue: catalog.json read and written, the configured catalogue, the
// server's catalogue merged in at set-up, and the series list.
#include <algorithm>
#include <stdexcept>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"
#include "app/core/imageManager.h"
#include "app/gameConf/gameConf.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

// Keeps the shared record `data` in step with catalog.json on the device and with the server's
// reply. loadCatalog reads the file, or has createCatalog and loadJsons rebuild the record from
// the configuration, and puts it in `data` once its gaps are filled. onlineCatalog replaces the
// tree and content with the reply's entries, lists in initOrder_ and initQueue_ the packs that are
// not up to date, and saves last. Catalogue writes go through writeRecord, which remembers the
// last text written for each full path. getLicences reads what either route left in `data`.
Value ContentManager::getLicences() {
    std::vector<Value> list;
    for (const auto& [lic, stored] : members(data["licences"])) {
        if (!safeComponent(lic)) continue;
        Copy c = GetMostRecentData(contentPath() + "/interface/" + lic + "/all");
        // The copy on the device wins over the record stored in the catalogue; a series with
        // neither still gets a record that holds its id alone.
        Value d = c.data.isTable() ? c.data : (stored.isTable() ? stored : tbl());
        d.set("id", lic);
        list.push_back(d);
    }
    // Neighbour exchanges until none: equal priorities keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            // The test must stay strict: with <= two equal neighbours would be exchanged for ever.
            // A missing priority counts as 0, so priorities 1, none, 3 come out as 3, 1, none.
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

// Writes even when the text is the same as last time; only writeRecord's last argument allows a
// write to be skipped.
bool ContentManager::saveData(const std::string& file, Value record, std::optional<BaseDir> base) {
    return writeRecord(file, std::move(record), base, false);
}

// A nil record stands for `data` and a missing base for contentDir(). True means that the text was
// written now, or that the same text was written before and the file still exists.
bool ContentManager::writeRecord(const std::string& file, Value record, std::optional<BaseDir> base,
                                 bool skipUnchanged) {
    BaseDir b = base.value_or(contentDir());
    // Nothing is written to Resources: a request for it lands in Documents, and the path, the
    // existence check and the write below all use the changed base.
    if (b == BaseDir::Resources) b = BaseDir::Documents;
    if (record.isNil()) record = data;
    // The full path is also the key of lastWritten_, so the same file name in two folders is
    // remembered separately.
    const std::optional<std::string> full = files::path(file, b);
    if (!full) {
        llog("Unable to save");
        return false;
    }
    std::string text;
    try {
        // The whole text is made before the file is touched, so a record that cannot be turned
        // into JSON leaves the old file as it was.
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
        // After a failed write the remembered text no longer vouches for the file. Forgetting it
        // makes the next save write again, even with the same text.
        lastWritten_.erase(*full);
        llog("Save: Failed to open file '" + file + "'");
        return false;
    }
    // Counts writes that succeeded; a skipped or failed one does not get here.
    ++writes_;
    lastWritten_[*full] = std::move(text);
    return true;
}

// Gives an empty table for a file that is absent or does not hold a table, so callers can index
// the result without a check.
Value ContentManager::loadData(const std::string& file, std::optional<BaseDir> base) {
    Value v = GetJSONData(file, base);
    return v.isTable() ? v : tbl();
}

void ContentManager::save(const std::string& file) {
    // The time goes into `data` before the write, so the file carries it too.
    data.set("lastSave", contentServices().nowSeconds());
    saveData(file, data, contentDir());
}

// Leaves lastSave alone: a new time would change the text at each call and the unchanged text
// could no longer be skipped.
void ContentManager::saveCatalog() { writeRecord("catalog.json", data, contentDir(), true); }

void ContentManager::loadCatalog() {
    // Asked separately because loadData gives the same empty table for a missing file as for an
    // unreadable one.
    const bool present = files::exists("catalog.json", contentDir());
    Value rec = loadData("catalog.json", contentDir());
    // A catalogue is a record holding entries; anything else (no file, a file cut
    // short, an empty record, a list) is rebuilt from the configured catalogue.
    const auto t = rec.asTable();
    // size() counts list items, so it must be 0 for a keyed record. One filled table is enough: a
    // tree with one type and no content passes, while an empty tree beside an empty content adds
    // up to 0 and is rebuilt.
    const bool usable = t->size() == 0 && (rec["tree"].isTable() || rec["content"].isTable()) &&
                        (members(rec["tree"]).size() + members(rec["content"]).size()) > 0;
    if (!usable) {
        // The order of the tests matters: a missing file also gives an empty table, so its absence
        // has to be asked first to get the right message.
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
    // Only nil is replaced, so a stored false or 0 stays as it is.
    if (rec["cat_ts"].isNil()) rec.set("cat_ts", 0);
    if (rec["forceUpdate"].isNil()) rec.set("forceUpdate", false);
    // `data` changes only here, when the record has all its tables; the workshop content and the
    // update notice follow on the new record.
    data = rec;
    loadWorkshopContent();
    catalogUpdated();
}

// The configuration is nested by type, then licence, then a list of ids: games, misc, [a, b]
// becomes one loadJsons call for games and misc with both ids. The results go into `record`, not
// into `data`.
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
        // Each part becomes a folder name in the path below, so all three are checked before they
        // are joined. A refused id is skipped and the rest of the list goes on.
        if (!safeComponent(type) || !safeComponent(licence) || !safeComponent(id)) {
            llog("Refused catalogue id " + type + "." + licence + "." + id);
            continue;
        }
        const std::string fullid = type + "." + licence + "." + id;
        Value rec =
            GetJSONData(contentPath() + "/" + type + "/" + licence + "/" + id + "/content.json");
        // An entry without a readable content.json is still listed, with just the four fields set
        // below.
        if (!rec.isTable()) rec = tbl();
        // Set after the read, so the place named by the configuration wins over what the file says
        // of itself.
        rec.set("id", id);
        rec.set("fullid", fullid);
        rec.set("licence", licence);
        rec.set("type", type);
        Value tree = record["tree"];
        if (!tree[type].isTable()) tree.set(type, tbl());
        if (!tree[type][licence].isTable()) tree[type].set(licence, tbl());
        // The same record is filed twice: nested in the tree and flat in content. For games, misc
        // and a, that is tree.games.misc.a and content["games.misc.a"].
        tree[type][licence].set(id, rec);
        record["content"].set(fullid, rec);
    }
}

void ContentManager::savedCatalog() {
    llog("Loading local content because cnx is down or game is offline");
    loadCatalog();
    llog("Catalog loaded");
}

// The tree and content are replaced whole, while ts and licences are kept and added to. A reply
// without a data table counts as one with no entries.
void ContentManager::onlineCatalog(const Value& reply) {
    Value payload = reply["data"].isTable() ? reply["data"] : tbl();
    Value tree = tbl();
    tree.asTable()->preferObject = true;
    data.set("tree", tree);
    if (!data["ts"].isTable()) data.set("ts", tbl());
    if (!data["licences"].isTable()) data.set("licences", tbl());
    // Read from the configuration once and kept between calls. Free entries are added below at
    // each merge, so an id may occur twice; the queue step copes with that.
    if (!requiredList_.isTable()) {
        requiredList_ = tbl();
        for (const auto& [k, v] : members(gameConf()["requiredContent"])) requiredList_.push(v);
    }
    Value tsMap = data["ts"];
    for (const auto& [key, rec] : members(payload)) {
        // These two keys are not entries: the thumbs stamp and the tree's timestamps are read
        // further down.
        if (key == "thumbs" || key == "tree" || !rec.isTable()) continue;
        if (!rec["fullid"].isString()) rec.set("fullid", key);
        if (!rec["rights"].isTable()) rec.set("rights", tbl());
        const std::string type = str(rec["type"], "none");
        const std::string lic = str(rec["licence"], "none");
        const std::string id = str(rec["id"], key);
        // Checked before the entry is recorded, so a refused one reaches neither the tree, the
        // timestamps nor the required list.
        if (!safeComponent(type) || !safeComponent(lic) || !safeComponent(id)) {
            llog("Refused catalogue entry " + key);
            continue;
        }
        // The path is tested with its root added, the form in which it is used later. An entry
        // without a path passes.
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
        // Set even when the stamp is not a number, so an older stamp does not linger for an entry
        // that now has none.
        tsMap.set(key, numeric(rec["ts"]));
    }
    // `tree` gives timestamps only; the index keeps the entries' own records.
    for (const auto& [type, byLic] : members(payload["tree"]))
        for (const auto& [lic, ids] : members(byLic))
            for (const auto& [id, ts] : members(ids))
                if (!numeric(ts).isNil()) tsMap.set(type + "." + lic + "." + id, numeric(ts));

    auto queue = [this](const std::string& name) {
        // A name takes its place in the order once, however often it is queued. The flag is false
        // until the pack is installed; queueing a finished name again resets the flag and keeps
        // its place.
        if (!initQueue_.count(name)) initOrder_.push_back(name);
        initQueue_[name] = false;
    };
    if (tree["interface"].isTable()) {
        for (const auto& [lic, v] : members(tree["interface"])) {
            if (!data["licences"][lic].isTable()) data["licences"].set(lic, tbl());
            const std::string fullid = "interface." + lic + ".all";
            // A series without a known stamp is compared with 0. The series record above is made
            // whether or not its pack has to be fetched.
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
        // A required id that the catalogue does not describe is passed over, so it is not queued
        // for a fetch.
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

}  // namespace app
