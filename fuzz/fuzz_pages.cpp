// The story and article readers of the sample product opened from the home as
// their tiles open them, with their content.json or their page description
// ("magazine1.json", "article1.json") replaced by the input. A description
// reads into records whose numbers are finite and whose layers and positions
// are whole; every media name it gives becomes a path inside the entry's folder
// or none. The reader is then turned through (taps, a drag, renders, the back
// key) for a bounded number of frames; an input that takes too long on the
// wall clock is a hang, and the app must come back to the home.
//
// Input: "<file>\n<bytes>", the file in a story's or an article's folder.
#include <cmath>

#include "app/core/ContentManager.h"
#include "engine/value.h"
#include "fuzz/fuzz.h"
#include "fuzz/session.h"
#include "scenes/bookreader/pageDescription.h"

namespace br = scenes::bookreader;

namespace {

constexpr int kFrames = 240;         // 8 s: several pages
constexpr double kWallSeconds = 20;  // per input, under the sanitizers too

bool finite(const engine::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// What the readers rely on in a description they were given.
void checkDescription(const br::Description& d, const std::string& folder) {
    auto inside = [&](const std::string& name, const char* what) {
        auto path = br::mediaPath(folder, "Layer/", name, true, "[FUZZ] ");
        if (path) fuzz::check(app::safePath(*path), std::string("an unsafe ") + what + " path");
    };
    for (const auto* icon : {&d.mainInfo.topLeftIcon, &d.mainInfo.topRightIcon,
                             &d.mainInfo.downLeftIcon, &d.mainInfo.downRightIcon})
        if (*icon) inside(**icon, "icon");
    for (const auto& page : d.pagesInfo) {
        for (const auto& a : page.animationList.value_or(std::vector<br::AnimationRecord>{})) {
            if (!a.valid) continue;
            fuzz::check(a.layer != 0 && finite(a.startpos) && finite(a.endpos) &&
                            std::isfinite(a.time) && a.time >= 0 && std::isfinite(a.timeanim) &&
                            std::isfinite(a.startalpha) && std::isfinite(a.endalpha),
                        "an animation kept with a number it cannot use");
            inside(a.asset, "animation");
        }
        for (const auto& i : page.interactionList.value_or(std::vector<br::InteractionRecord>{})) {
            if (i.position) fuzz::check(finite(*i.position), "an interaction at no place");
            for (const auto& e : i.startevent) {
                if (e.eventType == br::EventType::MoveCamera)
                    fuzz::check(finite(e.target), "a camera move to no place");
                for (int id : e.id) fuzz::check(id >= 0, "an animation before the first");
                for (const auto& s : e.sounds) inside(s, "sound");
            }
        }
    }
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s;
    for (const auto& rel : resourcePaths({".json"}, 100000))
        if (!entryOfFile(rel, {"books", "articles"}).empty())
            s.push_back(withHeader(rel, "", resourceFile(rel)));
    for (const char* hostile :
         {R"({"mainInfo":{"number":"1","maxPage":"1e300"},"pagesInfo":[{"animationList":[)"
          R"({"asset":"../../x.png","layer":"2","startpos":{"x":"nan","y":1},"time":-1}]}]})",
          R"({"mainInfo":{"number":"/abs","topLeftIcon":"a/../../b.png"},"pagesInfo":7})"}) {
        s.push_back(withHeader("content/books/Quendor/story1/magazine1.json", "", hostile));
        s.push_back(withHeader("content/articles/Tillow/article1/article1.json", "", hostile));
    }
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = fuzz::readHeader(data, size);
    if (!header || header->base != engine::BaseDir::Resources) return 0;
    const std::string entry = fuzz::entryOfFile(header->file, {"books", "articles"});
    if (entry.empty()) return 0;
    auto& session = fuzz::Session::get();
    if (!session.original(header->file)) return 0;

    fuzz::Watchdog dog(kWallSeconds, header->file);
    const std::string folder = header->file.substr(0, header->file.rfind('/'));
    if (auto d = br::parseDescription(engine::parseJson(header->body), "[FUZZ] "))
        checkDescription(*d, folder);
    session.put(header->file, header->base, header->body);
    app::contentManager().startContent(entry);
    session.play(kFrames);
    session.endInput();
    return 0;
}
