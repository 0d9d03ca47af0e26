// The activity lists: by type and series, sorted, every video and game, the
// screen's own entry, random and neighbouring entries.
#include <algorithm>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"
#include "app/game/videoPlayer.h"
#include "app/gameConf/gameConf.h"
#include "engine/runtime.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

// The types that "all" stands for in getActivities; books and articles join them in magazine mode
// only.
std::vector<std::string> ContentManager::availableactivites() const {
    std::vector<std::string> t{"videos", "games", "news"};
    if (gameConf()["magazineMode"].truthy()) {
        t.push_back("books");
        t.push_back("articles");
    }
    return t;
}

// Expands "all" by calling itself, types first and series second, so asking for both walks each
// series within each type. Those calls return plain lists, whereas a single type and series gives
// a table keyed by full id. Workshop requests leave before any expansion.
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
        // A record with a `languages` table is kept only if it names the context language for its
        // type; one without such a table passes in any language.
        if (rec["languages"].isTable()) {
            const std::string want =
                translations().getContextLanguage(str(rec["type"]), std::string("\x01"));
            bool match = false;
            for (const auto& [i, l] : members(rec["languages"]))
                if (str(l) == want) match = true;
            if (!match) continue;
            // Written on the catalogue's own record, and only for videos that list their
            // languages.
            if (str(rec["type"]) == "videos") rec.set("star", videoPlayer().localFileExists(rec));
        }
        out.set(rec["fullid"].strRef(), rec);
    }
    return out;
}

// Returns a list from the highest key to the lowest. News is read from the series "img", whatever
// series was asked for.
Value ContentManager::getSortedActivities(std::string type, const std::string& licenceIn) {
    std::string licence = type == "news" ? "img" : licenceIn;
    std::vector<Value> list;
    for (const auto& [k, v] : members(getActivities(type, licence)))
        list.push_back(engine::deepCopy(v));
    auto key = [&](const Value& e, bool first) -> double {
        // In "img" the number in the id gives the order, and an id that is not a number counts 0.
        // Elsewhere `start` goes before `ts`.
        if (licence == "img") return numeric(e["id"]).asNumber(0);
        if (e["start"].isNumber()) return e["start"].asNumber();
        Value ts = numeric(e["ts"]);
        if (!ts.isNil()) return ts.asNumber();
        // An undated entry counts 1 on the left of a comparison and 0 on the right: it sinks below
        // a neighbour with ts 500, and two undated ones keep their order.
        return first ? 1 : 0;
    };
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Written as i + 1 < size because size - 1 would wrap round on an empty list. Only
        // strictly smaller keys are swapped, so equal ones stay put and the passes come to an end.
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
            // Only an explicit false drops a video; one that was never given a `star` stays in the
            // local list.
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

// Uses the last two of the scene name's first three parts: "x.tavi.7" looks up "misc.tavi.7".
// Shorter names give an empty table.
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
    // Tested before the draw, whose upper bound would be -1 for an empty pool.
    if (gathered.empty()) return Value();
    // The runtime's seeded draw: the same moves propose the same entries on every run.
    Value chosen = gathered[size_t(engine::runtime().random(0, (long long)gathered.size() - 1))];
    if (type == "videos") chosen.set("star", videoPlayer().localFileExists(chosen));
    return chosen;
}

// Proposes one entry of the same type and one of another, both from the entry's series and never
// the entry itself; either can be nil. A video gives a video and a game, a book outside magazine
// mode a book and a video. In magazine mode the first is a game.
std::pair<Value, Value> ContentManager::getProximateContent(const std::string& fullid) {
    Value e = getAvailableData(fullid);
    if (!e.isTable()) return {};
    std::string same = gameConf()["magazineMode"].truthy() ? "games" : str(e["type"]);
    std::string other = same == "videos" ? "games" : "videos";
    const std::string lic = str(e["licence"]);
    // Braces evaluate from left to right, so the two seeded draws happen in a fixed order.
    return {getRandomContent(lic, same, fullid), getRandomContent(lic, other, fullid)};
}

}  // namespace app
