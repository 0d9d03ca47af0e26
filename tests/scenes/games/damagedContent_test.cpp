// Every game entry of the sample product, its data damaged case by case (lists
// emptied, numbers huge, negative or NaN as text, records turned into numbers,
// names climbing out with ".."; then each number, list and record alone), opened by
// the road a tile takes. Each variant opens or is refused with a line, says
// what it absorbed in a line naming the entry or a damaged field when it opens,
// is never won, takes its frames in a bounded time and lets the child out by its
// back control. One test per entry, so they run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/value.h"
#include "support/appHarness.h"
#include "support/damagedResources.h"

namespace {

namespace fs = std::filesystem;
using engine::Table;
using engine::Value;

// The keys that make a record the entry it is: kept, so the entry still resolves.
bool identityKey(const std::string& k) {
    for (const char* id : {"type", "licence", "id", "fullid", "path", "ts", "gameEngine"})
        if (k == id) return true;
    return false;
}

// Keys of an entry's content.json that no game reads there: the catalogue's
// copy of them is the one the app uses (its title, order, languages, rights).
bool catalogueKey(const std::string& k) {
    for (const char* c : {"title", "start", "languages", "rights"})
        if (k == c) return true;
    return false;
}

// Keys of `settings` an engine does not read: a jigsaw's grid is its set's, a
// spot-the-difference counts its spots.
std::set<std::string> unreadSettings(const std::string& engine) {
    if (engine == "puzzle" || engine == "puzzleanimation") return {"columns", "lines", "pieces"};
    if (engine == "differences") return {"differences"};
    return {};
}

// Every number's path in a record ("/settings/items", "/dots/*/x": a list's
// items share one).
void numberPaths(const Value& v, const std::string& at, std::set<std::string>& out) {
    if (auto t = v.asTable()) {
        for (const auto& item : t->items()) numberPaths(item, at + "/*", out);
        for (const auto& [k, item] : t->entries()) numberPaths(item, at + "/" + k, out);
    } else if (v.isNumber()) {
        out.insert(at);
    }
}

// The paths of the lists and records in a record, three names deep at most.
void tablePaths(const Value& v, const std::string& at, std::set<std::string>& out) {
    auto t = v.asTable();
    if (!t || std::count(at.begin(), at.end(), '/') > 3) return;
    if (!at.empty() && !t->empty()) out.insert(at);  // an empty one has nothing to lose
    for (const auto& item : t->items()) tablePaths(item, at + "/*", out);
    for (const auto& [k, item] : t->entries()) tablePaths(item, at + "/" + k, out);
}

// A copy of v with the lists at path emptied and the records there made 42.
Value brokenAt(const Value& v, const std::string& at, const std::string& path) {
    auto t = v.asTable();
    if (!t) return v;
    if (at == path) return t->keyCount() == 0 ? Value(Table::make()) : Value(42);
    Value out(Table::make());
    for (const auto& item : t->items()) out.push(brokenAt(item, at + "/*", path));
    for (const auto& [k, item] : t->entries()) out.set(k, brokenAt(item, at + "/" + k, path));
    return out;
}

// A copy of v with the numbers at path made 1e300.
Value hugeAt(const Value& v, const std::string& at, const std::string& path) {
    if (auto t = v.asTable()) {
        Value out(Table::make());
        for (const auto& item : t->items()) out.push(hugeAt(item, at + "/*", path));
        for (const auto& [k, item] : t->entries()) out.set(k, hugeAt(item, at + "/" + k, path));
        return out;
    }
    return v.isNumber() && at == path ? Value(1e300) : v;
}

// Numbers no reader takes: the catalogue's keys and the entry's own (its `ts`),
// the settings an engine does not read, and a sheet frame's trimmed size (its
// full size is `sourceSize`).
bool unreadRecord(const std::string& file, const std::string& path, const std::string& engine) {
    const std::string top = path.substr(1, path.find('/', 1) - 1);
    if (file == "content.json" && catalogueKey(top)) return true;
    return engine == "differences" && path == "/dots/*/name";  // a spot's name is not read
}

bool unreadNumber(const std::string& file, const std::string& path, const std::string& engine) {
    const std::string top = path.substr(1, path.find('/', 1) - 1);
    if (file == "content.json" && (catalogueKey(top) || top == "ts")) return true;
    if (file == "content.json" && path.rfind("/settings/", 0) == 0 &&
        unreadSettings(engine).count(path.substr(10)))
        return true;
    return path == "/frames/*/spriteSourceSize/w" || path == "/frames/*/spriteSourceSize/h";
}

// A copy of v with fn applied to every value under it (tables walked first).
Value mapValues(const Value& v, const std::function<Value(const Value&)>& fn, bool top = true) {
    if (auto t = v.asTable()) {
        Value out(Table::make());
        for (const auto& item : t->items()) out.push(mapValues(item, fn, false));
        for (const auto& [k, item] : t->entries())
            out.set(k, top && identityKey(k) ? item : mapValues(item, fn, false));
        return fn(out);
    }
    return fn(v);
}

// The keys whose values differ between a record and its damaged copy (a list's
// items count under the list's key).
void changedKeys(const Value& a, const Value& b, const std::string& key, std::set<std::string>& out,
                 bool top = false) {
    auto ta = a.asTable(), tb = b.asTable();
    if (ta && tb) {
        for (size_t i = 1; i <= std::max(ta->size(), tb->size()); ++i)
            changedKeys(ta->at(i), tb->at(i), key, out);
        for (const auto& [k, item] : ta->entries())
            if (!(top && key == "content.json" && catalogueKey(k)))
                changedKeys(item, tb->get(k), k, out);
        return;
    }
    if (engine::toJson(a) != engine::toJson(b)) out.insert(key);
}

struct Damage {
    const char* name;
    std::function<Value(const Value&)> fn;
};

const std::vector<Damage>& damages() {
    static const std::vector<Damage> d = {
        {"lists emptied",
         [](const Value& v) {
             auto t = v.asTable();
             return t && t->keyCount() == 0 && t->size() > 0 ? Value(Table::make()) : v;
         }},
        {"numbers huge", [](const Value& v) { return v.isNumber() ? Value(1e300) : v; }},
        {"numbers negative",
         [](const Value& v) { return v.isNumber() ? Value(-7 - std::abs(v.asNumber())) : v; }},
        {"numbers NaN as text", [](const Value& v) { return v.isNumber() ? Value("NaN") : v; }},
        {"records turned into 42",
         [](const Value& v) {
             auto t = v.asTable();
             return t && t->keyCount() > 0 ? Value(42) : v;
         }},
        {"names with ..",
         [](const Value& v) {
             return v.isString() && !v.strRef().empty() ? Value("../../" + v.strRef()) : v;
         }},
    };
    return d;
}

// The sample's game entries: "<licence>/<id>" of each folder with its content.json.
std::vector<std::string> sampleEntries() {
    std::vector<std::string> out;
    const fs::path games = fs::path(KIDSAPP_TEST_RESOURCES) / "content/games";
    for (const auto& l : fs::directory_iterator(games))
        if (l.is_directory())
            for (const auto& e : fs::directory_iterator(l.path()))
                if (fs::exists(e.path() / "content.json"))
                    out.push_back(l.path().filename().string() + "/" +
                                  e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

class DamagedContent : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedContent, EachVariantOpensOrIsRefusedNeverWinsAndLetsTheChildOut) {
    const std::string entry = GetParam();
    const std::string licence = entry.substr(0, entry.find('/')),
                      id = entry.substr(licence.size() + 1);
    testsupport::DamagedResources res;
    testsupport::AppOptions o;
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    o.resources = res.root();
    o.pixelWidth = 480;  // the logical screen stays; fewer pixels to draw
    o.pixelHeight = 320;
    testsupport::AppHarness h(o);
    const std::string home = app::gameConfLoader().HOMESCREEN();
    ASSERT_TRUE(h.runUntil([&] { return h.settled(home); }, 60000));
    auto& sm = engine::composer();
    int opened = 0, refused = 0;

    {
        const std::string folder = "content/games/" + licence + "/" + id;
        const std::string fullid = "games." + licence + "." + id;
        std::map<std::string, Value> jsons;
        for (const auto& f : fs::directory_iterator(fs::path(KIDSAPP_TEST_RESOURCES) / folder))
            if (f.path().extension() == ".json")
                jsons[f.path().filename().string()] =
                    engine::parseJson(*res.original(folder + "/" + f.path().filename().string()));
        // What a sound open says anyway does not count as telling of damage.
        std::set<std::string> sound;
        h.clearLog();
        app::contentManager().startContent(fullid);
        h.frames(360);
        sound.insert(h.logLines().begin(), h.logLines().end());
        sm.gotoScene(home);
        h.runUntil([&] { return h.settled(home); }, 10000);
        // The six damages over every file at once, then each number alone
        // made huge and each list alone emptied or record made 42, so that no
        // reader hides behind another's line.
        struct Variant {
            std::string name;
            std::map<std::string, Value> files;
            std::set<std::string> changed;
        };
        std::vector<Variant> variants;
        const std::string engineName = jsons["content.json"].get("gameEngine").asString();
        for (const Damage& d : damages()) {
            Variant v{d.name, {}, {}};
            for (const auto& [name, rec] : jsons) {
                v.files[name] = mapValues(rec, d.fn);
                changedKeys(rec, v.files[name], name, v.changed, true);
            }
            for (const auto& k : unreadSettings(engineName)) v.changed.erase(k);
            variants.push_back(std::move(v));
        }
        for (const auto& [name, rec] : jsons) {
            std::set<std::string> paths;
            numberPaths(rec, "", paths);
            for (const auto& path : paths) {
                std::string key = path;  // the last name on the path, not a list's "*"
                while (key.size() > 2 && key.ends_with("/*")) key.resize(key.size() - 2);
                key = key.substr(key.rfind('/') + 1);
                if (unreadNumber(name, path, engineName)) continue;
                Variant v{path + " of " + name + " huge", jsons, {key}};
                v.files[name] = hugeAt(rec, "", path);
                variants.push_back(std::move(v));
            }
            paths.clear();
            tablePaths(rec, "", paths);
            for (const auto& path : paths) {
                if (unreadRecord(name, path, engineName)) continue;
                std::string key = path;
                while (key.size() > 2 && key.ends_with("/*")) key.resize(key.size() - 2);
                key = key.substr(key.rfind('/') + 1);
                Variant v{path + " of " + name + " emptied or made 42", jsons, {key}};
                v.files[name] = brokenAt(rec, "", path);
                variants.push_back(std::move(v));
            }
        }
        for (const Variant& variant : variants) {
            SCOPED_TRACE(fullid + ": " + variant.name);
            const std::set<std::string>& changed = variant.changed;
            for (const auto& [name, rec] : variant.files)
                res.write(folder + "/" + name, engine::toJson(rec));
            h.clearLog();
            const auto started = std::chrono::steady_clock::now();
            app::contentManager().startContent(fullid);
            // Until a game shows, or the road gives up and stays or comes back.
            std::string game;
            bool won = false;
            for (int i = 0; i < 240; ++i) {  // 4 s of frames
                h.frames(1);
                const std::string at = sm.currentName();
                if (at == "scenes.endGame" && sm.currentParams()["endtype"].asString() == "win")
                    won = true;
                if (game.empty() && at != home && at != "scenes.endGame" &&
                    at != "scenes.loadingScreen" && !sm.inTransition())
                    game = at;
            }
            if (!game.empty()) {
                ++opened;
                h.frames(120);
                // What the game absorbed it says: a line naming the entry or a
                // damaged field.
                const auto named = [&](const std::string& line) {
                    if (sound.count(line)) return false;
                    if (line.find(id) != std::string::npos) return true;
                    for (const auto& k : changed)
                        if (line.find('"' + k + '"') != std::string::npos) return true;
                    return false;
                };
                const auto& lines = h.logLines();
                std::string said, keys;
                for (const auto& l : lines) said += "\n  " + l;
                for (const auto& k : changed) keys += " \"" + k + "\"";
                if (!changed.empty()) {
                    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), named))
                        << game << " opened without a line naming the entry or one of the "
                        << " damaged fields" << keys << "; it said:" << said;
                }
                // Out by the back control the child sees, else the back key.
                const std::string own = game.substr(game.rfind('.') + 1) + ".back";
                if (sm.currentName() == game && !h.tapNamed("backBtn") && !h.tapNamed(own)) {
                    engine::runtime().dispatchKey({"down", "back"});
                    engine::runtime().dispatchKey({"up", "back"});
                }
                for (int i = 0; i < 240 && sm.currentName() == game; ++i) {
                    h.frames(1);
                    if (sm.currentName() == "scenes.endGame" &&
                        sm.currentParams()["endtype"].asString() == "win")
                        won = true;
                }
                EXPECT_NE(sm.currentName(), game) << "the back control does not leave " << game;
            } else {
                ++refused;
                EXPECT_TRUE(h.logged(fullid) || h.logged("could not be built") ||
                            h.logged("nothing to play") || h.logged("refus"))
                    << "refused without a line";
            }
            EXPECT_FALSE(won) << "a damaged entry counted as a win";
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            EXPECT_LT(seconds, 30) << "its frames took " << seconds << " s";
            // Home again for the next variant.
            sm.gotoScene(home);
            h.runUntil([&] { return h.settled(home); }, 10000);
        }
        for (const auto& [name, rec] : jsons) res.write(folder + "/" + name, engine::toJson(rec));
    }
    RecordProperty("opened", opened);
    RecordProperty("refused", refused);
}

INSTANTIATE_TEST_SUITE_P(Sample, DamagedContent, ::testing::ValuesIn(sampleEntries()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
