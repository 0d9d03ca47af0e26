/*
 * Builds the card list for a word series from bundled JSON files and keeps the player's favourites
 * in a small file in the documents folder. The favourites are read lazily before the first lookup,
 * because they decide the order of the list. Each list request also rebuilds the name index by
 * position, which later name lookups and the padding rely on, so the index always describes the
 * series asked for last.
 */
#include "app/core/WordManager.h"

#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/log.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;

namespace {
const engine::Logger llog("WORDMGR");
constexpr const char* kFile = "wordMgr.json";
}  // namespace

WordManager& WordManager::instance() {
    static WordManager w;
    return w;
}
WordManager& wordManager() { return WordManager::instance(); }

WordManager::WordManager() { resetForTests(); }

void WordManager::resetForTests() {
    data_ = Value(Table::make());
    Value faves(Table::make());
    faves.asTable()->preferObject = true;
    data_.set("faves", faves);
    names_.clear();
    positions_.clear();
    loaded_ = false;  // read again on first use, from the documents folder of that time
}

void WordManager::ensureLoaded() {
    if (loaded_) return;
    // Set before the read, so a missing or unreadable file is tried once and not again on each
    // lookup.
    loaded_ = true;
    loadTable();
}

Value WordManager::getWords(std::optional<int> fill, const std::string& licenceIn) {
    std::string licence = licenceIn.empty() ? gameConf()["monoLicence"].asString() : licenceIn;
    ensureLoaded();
    llog("GETTING WORDS");
    Value list(Table::make());
    names_.clear();
    positions_.clear();
    // The licence becomes part of a path. A refused one gives an empty list, and the index is
    // already cleared by then.
    if (!safeComponent(licence)) return list;
    const std::string root = contentPath();
    auto text =
        files::readFile(root + "/interface/" + licence + "/all/words.json", BaseDir::Resources);
    Value words = text ? engine::parseJson(*text)["words"] : Value();
    for (size_t i = 1; i <= words.size(); ++i) {
        const std::string name = words.at(i).asString();
        // Positions count from 1 in the order of words.json and include words whose record turns
        // out to be missing. A name listed twice keeps both positions here, while positions_ holds
        // the last.
        names_[long(i)] = name;
        positions_[name] = long(i);
        llog(std::to_string(i) + " = " + name);
    }
    // Run once for favourites and once for the rest, which keeps the file's order inside each
    // group. With a, b, c and only c a favourite, the list is c, a, b with ids 1, 2, 3, yet
    // getNameFromId(1) still gives a.
    auto pass = [&](bool faved) {
        for (size_t i = 1; i <= words.size(); ++i) {
            const std::string name = words.at(i).asString();
            if (isFaved(name) != faved) continue;
            const std::string dir = root + "/words/" + licence + "/" + name + "/";
            auto rec = safeComponent(name)
                           ? files::readFile(dir + "content.json", BaseDir::Resources)
                           : std::nullopt;
            Value word = rec ? engine::parseJson(*rec) : Value();
            if (!word.isTable()) {
                llog("NO DATA FOR " + dir);
                continue;
            }
            word.set("name", name);
            word.set("dir", dir);
            // Taken from the list built so far, so skipped words leave no gap in the ids.
            word.set("id", long(list.size() + 1));
            word.set("licence", licence);
            list.push(word);
        }
    };
    pass(true);
    pass(false);
    // Two records and a fill of 5 add copies with ids 3, 4 and 5. A fill below the list's size
    // cuts nothing, and an empty list has no first record to copy.
    if (fill && *fill > 0 && list.size() > 0) {
        while (list.size() < size_t(*fill)) {
            Value copy = engine::deepCopy(list.at(1));
            const long id = long(list.size() + 1);
            copy.set("id", id);
            // The name comes from the position in words.json, nil past its end; the other fields,
            // such as dir, stay those of the first record.
            copy.set("name", getNameFromId(id));
            list.push(copy);
        }
    }
    return list;
}

Value WordManager::getNameFromId(long position) const {
    auto it = names_.find(position);
    return it == names_.end() ? Value() : Value(it->second);
}

bool WordManager::isFaved(const std::string& name) {
    ensureLoaded();
    // A missing entry or one that is not a boolean counts as not a favourite.
    return data_["faves"][name].isBool() && data_["faves"][name].asBool();
}

void WordManager::toggleFave(const Value& word) {
    // A padded card beyond the list's names has none: no empty key in the file.
    if (!word["name"].isString() || word["name"].strRef().empty()) {
        llog("toggle Fave ignored: the word has no name");
        return;
    }
    ensureLoaded();
    const std::string name = word["name"].asString();
    llog("toggle Fave on " + name);
    // Switching off stores false instead of removing the entry, and the file is written on each
    // toggle.
    data_["faves"].set(name, !isFaved(name));
    saveTable();
}

bool WordManager::saveTable() {
    ensureLoaded();
    if (!files::writeFile(kFile, engine::toJson(data_, true), BaseDir::Documents, true)) {
        llog(std::string("Save: Failed to open file '") + kFile + "'");
        return false;
    }
    // Marked again after each successful write; the result of this call does not affect the return
    // value.
    files::setExcludedFromBackup(kFile, BaseDir::Documents, true);
    return true;
}

void WordManager::loadTable() {
    loaded_ = true;
    auto text = files::readFile(kFile, BaseDir::Documents);
    if (!text) return;
    Value v = engine::parseJson(*text);
    // The loaded table replaces the data only if it holds a faves table, which toggleFave writes
    // into; otherwise the data in memory stays.
    if (v.isTable() && v["faves"].isTable())
        data_ = v;
    else
        llog("unreadable favourites file; starting without favourites");
}

}  // namespace app
