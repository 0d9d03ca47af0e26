// The word series on the product's word branch (the word planet as the
// home), with one of its files replaced by the input: the word list
// (words.json), a word's record, its game record (game/content.json) or the
// record one of the planet's activities starts with (spell.json,
// grattage.json, lettergrattage.json, maincanvas.json). Then as a child goes:
// the word service's list, the picture dictionary, the library, the zoomed
// card and its game, and the planet with the word's popup and the activity
// the file is for. Each screen runs for a bounded number of frames on the
// virtual clock; an input that takes too long on the wall clock is a hang, and
// the app must come back to the planet.
//
// Input: "<file>\n<bytes>", the file under "content/words/" or the series'
// words.json.
#include <filesystem>
#include <map>

#include "app/core/WordManager.h"
#include "app/gameConf/gameConf.h"
#include "engine/display.h"
#include "engine/scene.h"
#include "fuzz/fuzz.h"
#include "fuzz/session.h"
#include "scenes/licences/earth.h"
#include "support/appHarness.h"

namespace fs = std::filesystem;

namespace {

constexpr double kWallSeconds = 30;
constexpr int kFrames = 60;
const char* const kWordList = "content/interface/Fimbo/all/words.json";

// The planet's activity for each of the word files it starts them with.
const std::map<std::string, std::string> kActivityOf = {{"maincanvas.json", "colorier"},
                                                        {"grattage.json", "draw"},
                                                        {"spell.json", "bonordre"},
                                                        {"lettergrattage.json", "ecrire"}};

fuzz::Session& session() {
    fuzz::SessionOptions o;
    o.branches = std::vector<std::string>{"words"};
    return fuzz::Session::get(o);
}

bool openScene(const std::string& name, engine::Value params) {
    engine::composer().gotoScene(name, "", 0, params);
    return session().app().runUntil([&] { return testsupport::AppHarness::settled(name); }, 3000);
}

// The word's position in the list, from 1 (1 when it is not there).
long positionOf(const std::string& word) {
    engine::Value words = app::wordManager().getWords(39, "Fimbo");
    for (size_t i = 1; i <= words.size(); ++i)
        if (words.at(i).get("name").asString("") == word) return long(i);
    return 1;
}

void tapCentre(const engine::DisplayObject& o) {
    auto b = o.contentBounds();
    session().tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
}

// On the planet: the word's popup, then the activity, once its button shows.
void onThePlanet(const std::string& word, const std::string& activity) {
    auto& s = session();
    if (!s.home()) fuzz::fail("the planet did not open");
    auto* earth = dynamic_cast<scenes::words::Earth*>(engine::composer().current());
    if (!earth) return;
    for (auto& item : earth->itemTable)
        if (item.picture && item.word.get("name").asString("") == word) {
            tapCentre(*item.picture);
            break;
        }
    s.frames(30, true);
    if (activity.empty() || !earth->popup) return;
    for (int i = 0; i < 150; ++i) {
        if (engine::composer().current() != earth || !earth->popup) return;
        for (auto& b : earth->popup->buttons)
            if (b.id == activity && b.shown) {
                auto at = earth->popup->group->localToContent(b.x, b.y);
                s.tap(at.x, at.y);
                s.frames(2);
                if (engine::composer().current() != earth) s.play(kFrames * 2);
                return;
            }
        s.frames(1);
    }
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s{withHeader(kWordList, "", resourceFile(kWordList))};
    for (const auto& rel : resourcePaths({".json"}, 100000))
        if (rel.rfind("content/words/", 0) == 0)
            s.push_back(withHeader(rel, "", resourceFile(rel)));
    s.push_back(withHeader(kWordList, "", R"({"words":["../../../conf","apple","",7,{"a":1}]})"));
    s.push_back(withHeader(kWordList, "", R"({"words":"apple"})"));
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = fuzz::readHeader(data, size);
    if (!header || header->base != engine::BaseDir::Resources) return 0;
    const std::string& file = header->file;
    if (file != kWordList && file.rfind("content/words/Fimbo/", 0) != 0) return 0;
    auto& s = session();
    if (!s.original(file)) return 0;

    fuzz::Watchdog dog(kWallSeconds, file);
    s.put(file, header->base, header->body);
    app::wordManager().resetForTests();  // the list and the favourites read anew

    // The word the file belongs to, else the first of the shipped list.
    std::string word = "apple";
    std::string activity;
    if (file != kWordList) {
        fs::path p(file);
        auto it = p.begin();
        std::advance(it, 3);
        word = it->string();
        auto a = kActivityOf.find(p.filename().string());
        if (a != kActivityOf.end()) activity = a->second;
    }
    const bool gameFile = file.ends_with("/game/content.json");
    if (activity.empty() && !gameFile) {
        // The word's record: every screen that lists the words.
        for (const char* screen : {"scenes.licences.dico", "scenes.licences.library"})
            if (openScene(screen, engine::Value())) s.play(kFrames);
    }
    if (activity.empty()) {
        // The zoomed card of the word, and its game.
        engine::Value d(engine::Table::make()), p(engine::Table::make());
        d.set("id", double(positionOf(word)));
        p.set("data", d);
        if (openScene("scenes.licences.zoom", p)) {
            s.frames(5, true);
            if (s.app().tapNamed("zoom.play")) s.play(kFrames * 2);
        }
    }
    onThePlanet(word, activity);
    s.endInput();
    return 0;
}
