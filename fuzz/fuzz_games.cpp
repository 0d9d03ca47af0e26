// Every game of the sample product opened from the home as its tile opens it,
// with one of the files it reads replaced by the input: its content.json, the
// files beside it (dots, hidden-object layers, runner themes), the letter
// stroke and curve tables (the shipped ones and the editor's copy) or a
// puzzle set's grid. The game is played for a bounded number of frames (taps,
// a drag, renders, the back key and the back button) on the virtual clock; an
// input that takes too long on the wall clock is a hang. Afterwards the app
// must come back to the home.
//
// Input: "<file> [<full id or scene>]\n<bytes>"; without a full id the game is
// the one whose folder holds the file; a scene name opens that scene without
// params, as the admin menu opens the letter tracing.
#include <map>
#include <set>

#include "app/core/ContentManager.h"
#include "app/sheets/puzzlesets.h"
#include "engine/scene.h"
#include "fuzz/fuzz.h"
#include "fuzz/session.h"

namespace {

constexpr int kFrames = 120;         // 4 s of play
constexpr double kWallSeconds = 20;  // per input, under the sanitizers too

using Readers = std::set<std::string>;  // game engines, or scene names

// Files outside the games' folders that games read, with what reads them.
const std::map<std::string, Readers>& sharedFiles() {
    static const std::map<std::string, Readers> all = [] {
        std::map<std::string, Readers> out{
            {"Assets/letters/letters2.json", {"letterreader", "letterreader3"}},
            {"documents/letters2.json", {"letterreader3"}},
            {"Assets/letters/letters.json", {"letterreader2", "scenes.games.letterreader"}}};
        for (const auto& rel : fuzz::resourcePaths({"setData.json"}))
            if (rel.rfind("Assets/puzzle/", 0) == 0) out[rel] = {"puzzle", "puzzleanimation"};
        return out;
    }();
    return all;
}

// The sample's games: full id -> game engine.
const std::map<std::string, std::string>& games() {
    static const auto all = [] {
        std::map<std::string, std::string> out;
        for (const auto& [id, record] : fuzz::sampleEntries("games"))
            out[id] = record.get("gameEngine").asString("");
        return out;
    }();
    return all;
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s;
    // Each game's own files, then each shared file with every game that reads it.
    for (const auto& rel : resourcePaths({".json"}, 100000))
        if (!entryOfFile(rel, {"games"}).empty())
            s.push_back(withHeader(rel, "", resourceFile(rel)));
    for (const auto& [file, readers] : sharedFiles()) {
        const std::string shipped = file.rfind("documents/", 0) == 0
                                        ? resourceFile("Assets/letters/" + file.substr(10))
                                        : resourceFile(file);
        for (const auto& [id, engine] : games())
            if (readers.count(engine)) s.push_back(withHeader(file, id, shipped));
        for (const auto& r : readers)
            if (r.rfind("scenes.", 0) == 0) s.push_back(withHeader(file, r, shipped));
    }
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = fuzz::readHeader(data, size);
    if (!header) return 0;
    const std::string named =
        (header->base == engine::BaseDir::Documents ? "documents/" : "") + header->file;
    const std::string own = fuzz::entryOfFile(named, {"games"});
    const std::string target = header->entry.empty() ? own : header->entry;
    // The file is the game's own, or a shared one with one of its readers.
    auto shared = sharedFiles().find(named);
    if (target != own || target.empty()) {
        if (shared == sharedFiles().end()) return 0;
        auto game = games().find(target);
        if (!shared->second.count(game == games().end() ? target : game->second)) return 0;
    } else if (!games().count(target) || !fuzz::Session::get().original(named)) {
        return 0;
    }

    auto& session = fuzz::Session::get();
    fuzz::Watchdog dog(kWallSeconds, named + " opened with " + target);
    session.put(header->file, header->base, header->body);
    app::forgetPuzzleSets();
    if (target.rfind("scenes.", 0) == 0)
        engine::composer().gotoScene(target, "", 0, engine::Value());
    else
        app::contentManager().startContent(target);
    session.play(kFrames);
    session.endInput();
    app::forgetPuzzleSets();
    return 0;
}
