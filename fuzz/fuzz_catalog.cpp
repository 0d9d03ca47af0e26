// The catalogue and the entry records it is made of, as the content set-up
// reads them offline: the shipped "catalog.json", or (with that one set aside)
// every entry's content.json read through the configured list, one of them
// replaced by the input. Then what the screens ask of the content manager
// (series, sorted activities per series and type, every game completed with
// its items, neighbours, items by name) and the series screen and the home
// built on it. A set-up never fails, the lists are records, and an input that
// takes too long on the wall clock is a hang. The shipped catalogue comes back
// after each input.
//
// Input: "<file>\n<bytes>": "catalog.json" or a "content/.../content.json".
#include "app/core/ContentManager.h"
#include "engine/scene.h"
#include "engine/value.h"
#include "fuzz/fuzz.h"
#include "fuzz/session.h"

namespace {

constexpr double kWallSeconds = 20;
constexpr size_t kMost = 40;  // entries asked for one by one, per list

bool setUp() {
    bool done = false;
    app::contentManager().setup([&done](const engine::Value&) { done = true; });
    return fuzz::Session::get().app().runUntil([&] { return done; }, 10000);
}

void askLikeTheScreens() {
    auto& cm = app::contentManager();
    engine::Value licences = cm.getLicences();
    fuzz::check(licences.isTable(), "no series list");
    size_t asked = 0;
    for (size_t i = 1; i <= licences.size() && i <= kMost; ++i) {
        const std::string lic = licences.at(i).get("id").asString("");
        for (const char* type : {"games", "videos", "books", "articles", "news"}) {
            engine::Value list = cm.getSortedActivities(type, lic);
            fuzz::check(list.isTable(), "no activity list");
            for (size_t k = 1; k <= list.size() && asked < kMost; ++k, ++asked) {
                const std::string id = list.at(k).get("fullid").asString("");
                cm.checkContent(id);
                cm.getProximateContent(id);
            }
        }
        cm.getItem("apple", lic);
    }
    engine::Value games = cm.getAllGames();
    for (size_t k = 1; k <= games.size() && k <= kMost; ++k)
        cm.fillGame(engine::deepCopy(games.at(k)));
    cm.getAllVideos(true);
    cm.getScreenContent("scenes.parents.home");
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s{withHeader("catalog.json", "", resourceFile("catalog.json"))};
    // The records that are no game (those are the games target's): series,
    // item packs, image banks, videos, news, collections, texts.
    for (const auto& rel : resourcePaths({"content.json"}, 100000))
        if (!entryOfFile(rel, {"interface", "items", "images", "videos", "news", "collections",
                               "loc", "misc"})
                 .empty())
            s.push_back(withHeader(rel, "", resourceFile(rel)));
    for (const char* hostile :
         {R"({"content":{},"tree":{"games":{"Quendor":{"x":{"fullid":"games.Quendor.x",)"
          R"("gameEngine":"../x","ts":"1e400","content":["items.Quendor.*"]}}}},"licences":[]})",
          R"({"tree":{"interface":{"../..":{"all":{}}},"items":7},"content":{"a":1}})", "[]",
          R"({"tree":{"games":{"Rix":[1,2,{"fullid":3}]}},"ts":[],"workshopContent":7})"})
        s.push_back(withHeader("catalog.json", "", hostile));
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = fuzz::readHeader(data, size);
    if (!header || header->base != engine::BaseDir::Resources) return 0;
    const bool catalogue = header->file == "catalog.json";
    if (!catalogue && (fuzz::entryOfFile(header->file, {"interface", "items", "images", "videos",
                                                        "news", "collections", "loc", "misc",
                                                        "games", "books", "articles"})
                           .empty() ||
                       !header->file.ends_with("/content.json")))
        return 0;
    auto& session = fuzz::Session::get();
    // The shipped catalogue, as set up at the start, to come back to after the input.
    static const engine::Value shipped = engine::deepCopy(app::contentManager().data);

    {
        fuzz::Watchdog dog(kWallSeconds, header->file + " in the catalogue");
        // Without the shipped catalogue the configured list reads every entry's file.
        if (!catalogue) session.remove("catalog.json", engine::BaseDir::Resources);
        session.put(header->file, header->base, header->body);
        fuzz::check(setUp(), "the content set-up did not end");
        const engine::Value& d = app::contentManager().data;
        for (const char* k : {"content", "tree", "licences"})
            fuzz::check(d.get(k).isTable(), std::string("the catalogue has no ") + k + " record");
        askLikeTheScreens();

        // The series screen of the first series, then the home, built on it.
        engine::Value licences = app::contentManager().getLicences();
        engine::Value p(engine::Table::make());
        if (licences.size() > 0) p.set("license", licences.at(1).get("id"));
        p.set("activity", "games");
        engine::composer().gotoScene("scenes.licences.activities", "", 0, p);
        session.frames(20, true);
        session.endInput();
    }
    app::contentManager().data = engine::deepCopy(shipped);
    return 0;
}
