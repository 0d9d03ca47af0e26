/*
 * Supplies the word screens with pictures, cards and word records, and copes with files that may
 * be absent. Pictures are looked up first in the content folder and then in the resources, while
 * the JSON of a word folder comes from the resources alone. Failed lookups come back as null or as
 * a problem code, so a screen can still draw the rest. gameRecord is the longest path: it reads a
 * word's game file through readRecord, adds what the game needs and looks up spellings in
 * neighbouring word folders. Nothing is cached here, so every call reads the disk and the current
 * settings again.
 */
#include "scenes/licences/wordScreens.h"

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/WordManager.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/turned_art.h"

namespace scenes::words {

using engine::BaseDir;
using engine::Table;
namespace display = engine::display;
namespace files = engine::files;

// The path ends in a slash, so callers append a bare file name.
std::string seriesFolder() {
    return app::contentPath() + "/interface/" + app::gameConf()["monoLicence"].asString() + "/all/";
}

std::string language() { return app::translations().getLanguage("en"); }

const std::string& appFont() { return app::globals().fawnFont; }

namespace {

// Checks for the file first, so that an absent picture gives null without a log line; the callers
// decide whether that is worth reporting. The given size counts only when both sides are above
// zero.
DisplayObjectRef imageFrom(Group* parent, const std::string& path, BaseDir base, double w,
                           double h) {
    if (!files::exists(path, base)) return nullptr;
    std::shared_ptr<engine::Image> img = w > 0 && h > 0
                                             ? display::newImageRect(parent, path, base, w, h)
                                             : display::newImage(parent, path, base);
    return img;
}

}  // namespace

DisplayObjectRef picture(Group* parent, const std::string& path, double w, double h,
                         const engine::Logger& log) {
    const BaseDir content = app::contentDir();
    if (auto img = imageFrom(parent, path, content, w, h)) return img;
    // When the content folder is the resources themselves, a second lookup would only repeat the
    // first.
    if (content != BaseDir::Resources)
        if (auto img = imageFrom(parent, path, BaseDir::Resources, w, h)) return img;
    log("missing picture " + path);
    return nullptr;
}

DisplayObjectRef resourcePicture(Group* parent, const std::string& path, double w, double h,
                                 const engine::Logger& log) {
    if (auto img = imageFrom(parent, path, BaseDir::Resources, w, h)) return img;
    log("missing picture " + path);
    return nullptr;
}

// Loads an ordinary image first, because its texture and final size are what the turned art is
// made from, then swaps the two. Without a texture or a parent to insert into, the plain image is
// returned, so callers must not count on the TurnedArt type.
DisplayObjectRef turnedArtPicture(Group* parent, const std::string& path, double w, double h,
                                  const engine::Logger& log) {
    auto img = std::dynamic_pointer_cast<engine::Image>(resourcePicture(parent, path, w, h, log));
    if (!img || !img->texture() || !parent) return img;
    auto art = std::make_shared<engine::TurnedArt>(img->texture(), img->width(), img->height());
    img->removeSelf();
    parent->insert(art);
    return art;
}

std::shared_ptr<Group> wordCard(Group* parent, const Value& word, double frameAlpha, bool heart,
                                const engine::Logger& log) {
    // Children are placed around the card's centre and drawn in the order they are added: frame,
    // picture, heart.
    auto card = display::newGroup(parent);
    card->name = "word.card" + word["id"].asString();
    if (auto frame =
            picture(card.get(),
                    "Assets/library/picto_carte_contour_" + word["framecolor"].asString() + ".png",
                    kCardW, kCardH, log)) {
        frame->alpha = frameAlpha;
        frame->name = "word.frame";
    } else {
        // A card without its frame still answers taps over its whole place.
        auto box = display::newRect(card.get(), 0, 0, kCardW, kCardH);
        box->alpha = 0.01;
    }
    if (auto pic =
            resourcePicture(card.get(), word["dir"].asString() + "picto_carte.png", 0, 0, log))
        pic->name = "word.picture";
    if (heart) {
        const double w = 26, h = 21;
        if (auto mark = picture(card.get(), seriesFolder() + "picto_bibliothequezoom_coeurfull.png",
                                w, h, log)) {
            // Half the card back from the centre, a margin of 10, then half the heart: x = -65.5 +
            // 10 + 13 = -42.5 and y = -79.5 + 10 + 10.5 = -59.
            mark->x = -kCardW / 2 + 10 + w / 2;
            mark->y = -kCardH / 2 + 10 + h / 2;
            mark->name = "word.heart";
        }
    }
    return card;
}

FileRecord readRecord(const std::string& path) {
    if (!files::exists(path, BaseDir::Resources)) return {Value(), FileProblem::Missing};
    auto text = files::readFile(path, BaseDir::Resources);
    if (!text) return {Value(), FileProblem::Unreadable};
    Value v = engine::parseJson(*text);
    // Valid JSON that is not a table, such as a bare number, also counts as undecodable, so
    // callers can index the record freely.
    if (!v.isTable()) return {Value(), FileProblem::Undecodable};
    return {v, FileProblem::None};
}

namespace {

// The spelling of a listed name in each language: the word's own `loc`, else
// that of the word folder of that name beside it.
Value wordLoc(const Value& word, const std::string& name) {
    if (word["name"].asString() == name) return word["loc"];
    // The name becomes part of a path below, so it has to pass as a single path component.
    if (!app::safeComponent(name)) return Value();
    std::string dir = word["dir"].asString();
    // The closing slash must go before the search, or rfind would stop at it: "words/cat/" with
    // the name "dog" gives "words/dog/content.json".
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return Value();
    FileRecord other = readRecord(dir.substr(0, slash + 1) + name + "/content.json");
    return other.problem == FileProblem::None ? other.record["loc"] : Value();
}

}  // namespace

std::optional<Value> gameRecord(const Value& word, const engine::Logger& log) {
    const std::string folder = word["dir"].asString() + "game";
    FileRecord file = readRecord(folder + "/content.json");
    if (file.problem != FileProblem::None) {
        log(std::string(file.problem == FileProblem::Missing ? "no game file "
                                                             : "unusable game file ") +
            folder + "/content.json");
        return std::nullopt;
    }
    Value rec = file.record;
    rec.set("path", folder);
    // The end screen's tile shows the word's own card.
    rec.set("thumbImg", word["dir"].asString() + "picto_carte.png");
    rec.set("licence", word["licence"].truthy() ? word["licence"] : app::gameConf()["monoLicence"]);
    rec.set("endScreen", "scenes.licences.zoom");
    rec.set("id", word["id"]);
    Value content = rec["content"];
    if (content.isTable() && content.size() > 0) {
        Value items(Table::make());
        // Lists count from 1, hence the start at 1 and the inclusive end.
        for (size_t i = 1; i <= content.size(); ++i) {
            const std::string name = content.at(i).asString();
            Value item(Table::make());
            item.set("name", name);
            // The games read the word of an item from its `loc`, else its `id`.
            item.set("id", name);
            Value loc = wordLoc(word, name);
            // Without a table the key is left out, so that a game falls back on `id`.
            if (loc.isTable()) item.set("loc", loc);
            item.set("img", folder + "/" + name + ".png");
            item.set("width", 119);
            item.set("height", 165);
            item.set("audio", folder + "/audio/" + name + "_en.wav");
            items.push(item);
        }
        rec.set("items", items);
    }
    return rec;
}

void go(const std::string& scene, double crossFadeMs, Value params) {
    engine::GotoOptions o;
    o.effect = crossFadeMs > 0 ? engine::SceneEffect::CrossFade : engine::SceneEffect::None;
    o.time = crossFadeMs;
    o.params = std::move(params);
    engine::composer().gotoScene(scene, o);
}

// An id that is no count from 1 to 1000000 also gives def. The length of the word list is unknown
// here, so the caller must check the upper end itself.
long positionParam(const Value& params, long def) {
    Value id = params["data"]["id"];
    if (id.isNil()) return def;
    return app::contentNumbers::count(id, 1, 1000000, {"the word shown", "id"}).value_or(def);
}

}  // namespace scenes::words
