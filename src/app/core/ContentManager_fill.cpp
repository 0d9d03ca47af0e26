// Completion by type: folders and full ids, a video's subtitles, a game's items
// drawn from its item banks, the localisation texts, and item lookup.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"
#include "app/game/contentNumbers.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

// Completes records by type: fillVideo and fillGame first have fillContent set the type, ids and
// folder, then add the subtitles or the drawn items. They change the record passed in and return
// that same record, and fillContent hands back anything that is not a table untouched. fillGame
// draws from the packs that getDatas finds, while getItem searches the catalogue in `data` for one
// item by name. fillLoc hands a language's texts to the translations.
Value ContentManager::fillContent(const std::string& type, const Value& entry) {
    if (!entry.isTable()) return entry;
    if (!entry["licence"].isString()) entry.set("licence", "misc");
    entry.set("type", type);
    const std::string lic = str(entry["licence"]), id = str(entry["id"], "none");
    // An entry a of type games without a licence becomes games.misc.a. A full id already present
    // is kept, although the path below is always rebuilt from the three parts.
    if (!entry["fullid"].isString()) entry.set("fullid", type + "." + lic + "." + id);
    entry.set("path", contentPath() + "/" + type + "/" + lic + "/" + id);
    return entry;
}

Value ContentManager::fillVideo(const Value& entry) {
    // Must come first: the subtitle files are looked for under the path it sets.
    fillContent("videos", entry);
    if (!entry["subs"].isTable()) entry.set("subs", tbl());
    if (!entry["languages"].isTable()) entry.set("languages", tbl());
    for (const auto& [k, lang] : members(entry["languages"])) {
        const std::string l = str(lang);
        if (!safeComponent(l)) continue;
        // One file per listed language, fr.json for fr. A language whose file gives no table
        // leaves the subtitles already in the entry alone.
        Value subs = GetJSONData(str(entry["path"]) + "/" + l + ".json");
        if (subs.isTable()) entry["subs"].set(l, subs);
    }
    return entry;
}

// Works in three steps: gather the packs named by content, read the two limits from settings, then
// draw items at random without repeats and store them as the entry's items.
Value ContentManager::fillGame(const Value& entry) {
    fillContent("games", entry);
    std::vector<std::string> deps;
    Value content = entry["content"];
    if (content.isString()) deps.push_back(content.strRef());
    for (const auto& [k, v] : members(content))
        if (v.isString()) deps.push_back(v.strRef());

    // Shared by all packs of the game, so a colour given to an id by a later pack replaces the
    // earlier one.
    std::map<std::string, std::string> colourOf;
    std::vector<Value> all;
    // Holds the colours in the order first met, which the sorted map below cannot give, and only
    // those that have at least one item.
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
            // Item cat in a pack without an img field gives the pack's path followed by /cat.jpg;
            // the full id is likewise the pack's with .cat added.
            item.set("img", packPath + "/" + id + "." + ext);
            item.set("id", id);
            item.set("fullid", str(pack["fullid"]) + "." + id);
            item.set("dir", pack["dir"]);
            auto c = colourOf.find(id);
            item.set("color", c == colourOf.end() ? Value() : Value(c->second));
            item.set("audio", translations().getItemAudioPath(id));
            all.push_back(item);
            // An item without a colour is in `all` but in no colour group, so it can be drawn only
            // when no colour limit is given.
            if (c != colourOf.end()) {
                // Asked before the next line, whose operator[] would create the key and hide that
                // the colour is new.
                if (!byColour.count(c->second)) colourOrder.push_back(c->second);
                byColour[c->second].push_back(item);
            }
        }
    };
    for (const auto& dep : deps) {
        Value got = getDatas(dep);
        // A missing pack costs the game that pack's items only; the other packs are still used.
        if (!got.isTable() || got.asTable()->empty()) {
            llog(str(entry["fullid"]) + ": field \"content\" (\"" + dep +
                 "\") names no item pack on the device");
            continue;
        }
        // getDatas may give one pack, known by its items table, or a collection of packs to take
        // one by one.
        if (got["items"].isTable())
            takePack(got);
        else
            for (const auto& [k, pack] : members(got)) takePack(pack);
    }
    if (!entry["settings"].isTable()) {
        if (!entry["settings"].isNil())
            llog(str(entry["fullid"]) + ": field \"settings\" is a " +
                 entry["settings"].typeName() + ", not a record; none used");
        entry.set("settings", tbl());
    }
    Value settings = entry["settings"];
    // Counts come from outside data: one refused (NaN, negative, huge, text) is
    // as if not given, with a line; one above what the packs hold takes them all.
    const std::string where = str(entry["fullid"]) + " settings";
    // With 12 items held, a setting of 50 gives 12; no setting gives no value, which differs from
    // 0.
    auto count = [&](const char* key, size_t most) -> std::optional<size_t> {
        if (settings[key].isNil()) return std::nullopt;
        auto n = contentNumbers::count(settings[key], 0, 1000000, {where, key});
        if (!n) return std::nullopt;
        return std::min(size_t(*n), most);
    };
    const size_t wanted = count("items", all.size()).value_or(all.size());
    // No value means no limit by colour. A limit of 0 keeps no colour, and the game then gets no
    // items.
    const auto colourLimit = count("colorLimit", colourOrder.size());
    // Seeded with whole seconds: two fills of the same game within one second draw the same items.
    std::mt19937 rng(unsigned(std::floor(contentServices().nowSeconds())));
    // Takes the item out of the list, so it cannot be drawn twice. The list must not be empty, or
    // size() - 1 would wrap round; callers test this first.
    auto pickOne = [&](std::vector<Value>& from) {
        std::uniform_int_distribution<size_t> d(0, from.size() - 1);
        size_t i = d(rng);
        Value v = from[i];
        from.erase(from.begin() + long(i));
        return v;
    };
    Value picked = tbl();
    if (!colourLimit) {
        // Drawing from a copy also shuffles: when all items are wanted, they come in random order.
        std::vector<Value> pool = all;
        while (picked.size() < wanted && !pool.empty()) picked.push(pickOne(pool));
    } else {
        const size_t limit = *colourLimit;
        std::vector<std::string> kept = colourOrder;
        while (kept.size() > limit) {
            std::uniform_int_distribution<size_t> d(0, kept.size() - 1);
            kept.erase(kept.begin() + long(d(rng)));
        }
        std::map<std::string, std::vector<Value>> pools;
        for (const auto& c : kept) pools[c] = byColour[c];
        // One item of each kept colour goes in first, so none is left out by chance. This pass
        // does not look at `wanted`: three kept colours give three items even when two are asked
        // for.
        for (const auto& c : kept)
            if (!pools[c].empty()) picked.push(pickOne(pools[c]));
        auto left = [&] {
            for (const auto& c : kept)
                if (!pools[c].empty()) return true;
            return false;
        };
        // left() ends the loop when the pools run dry. Each turn picks a colour with equal chance,
        // whatever its pool's size, and an emptied pool just costs another turn.
        while (picked.size() < wanted && left()) {
            std::uniform_int_distribution<size_t> d(0, kept.size() - 1);
            auto& pool = pools[kept[d(rng)]];
            if (!pool.empty()) picked.push(pickOne(pool));
        }
    }
    entry.set("items", picked);
    return entry;
}

// Runs after a loc pack is installed, too. Without a loc table in the newest copy, the texts
// already set stay.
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

// The first licence that has the item wins, in the order of the catalogue's licences when none is
// named; nil if no pack has it.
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
    // content is nested by type after an online merge but keyed by full id when built from the
    // configuration, so the tree serves as the second place to look.
    if (!packs.isTable()) packs = data["tree"]["items"][licence];
    for (const auto& [k, pack] : members(packs)) {
        if (!pack.isTable()) continue;
        Value item = pack["items"][name];
        if (!item.isTable()) continue;
        Value rec = tbl();
        rec.set("name", name);
        rec.set("group", pack["fullid"]);
        // Copied into a new record, so the pack's item stays unchanged. The item's own fields may
        // replace name and group, but the path set below always comes from the pack.
        for (const auto& [f, v] : members(item)) rec.set(f, v);
        std::string path = pack["fullpath"].isString() ? pack["fullpath"].strRef()
                                                       : fullIdToPath(str(pack["fullid"]));
        rec.set("path", path);
        // Names are joined without a separator, so the path must end in a slash: x/ and cat give
        // x/cat.png and x/en/cat.mp3.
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

}  // namespace app
