// What the word screens (the word planet, the library, the zoomed card and the
// picture dictionary) share: the series folder, pictures that may be missing,
// the small word card, the JSON files of a word folder, scene changes, and the
// game record that a word's own game receives.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/display.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/value.h"

namespace scenes::words {

using engine::DisplayObjectRef;
using engine::Group;
using engine::Value;

// "<contentPath>/interface/<monoLicence>/all/".
std::string seriesFolder();
// The interface language ("en" when none is set).
std::string language();
// `fawnFont`, the app font.
const std::string& appFont();

// The picture at w x h (its own size when w or h is 0), from the content
// folder, else the resources; null and a line in the screen's log when
// neither has it.
DisplayObjectRef picture(Group* parent, const std::string& path, double w, double h,
                         const engine::Logger& log);
// The same from the resources only (the word folders).
DisplayObjectRef resourcePicture(Group* parent, const std::string& path, double w, double h,
                                 const engine::Logger& log);
// The same drawn as engine::TurnedArt (flat art that turns every frame: the
// word planet's clouds).
DisplayObjectRef turnedArtPicture(Group* parent, const std::string& path, double w, double h,
                                  const engine::Logger& log);

// The word card of the library and the dictionary (131 x 159): the frame
// "Assets/library/picto_carte_contour_<framecolor>.png" at frameAlpha, the
// word's "picto_carte.png" over it and, with heart, the full heart in the
// top-left corner. Named "word.card<id>"; the screen keeps the record.
constexpr double kCardW = 131, kCardH = 159;
std::shared_ptr<Group> wordCard(Group* parent, const Value& word, double frameAlpha, bool heart,
                                const engine::Logger& log);

// A word folder's JSON file (resources). Why it gives nothing, when it does:
// the file is absent, cannot be read, or does not decode to a record.
enum class FileProblem { None, Missing, Unreadable, Undecodable };
struct FileRecord {
    Value record;  // a table when problem is None
    FileProblem problem = FileProblem::None;
};
FileRecord readRecord(const std::string& path);

// The game record that the zoomed card hands to the word's game: the word
// folder's "game/content.json" with `path` (the game folder), `licence`,
// `endScreen` (the zoomed card, where the game leads back to), `id` (the
// word's position), `thumbImg` (the word's card, for the end screen's tile)
// and, when its `content` is a list of names, one item per name with `name` and
// `id` (that name), `loc` (the spellings of the word folder of that name, when
// there is one), `img`, `width`, `height` and `audio`. Nothing (and a line)
// when the file is missing or is no record.
std::optional<Value> gameRecord(const Value& word, const engine::Logger& log);

// Goes to the scene with a cross-fade of ms (0: no effect) and the params.
void go(const std::string& scene, double crossFadeMs, Value params);

// The word list position in params' `data.id`, else def.
long positionParam(const Value& params, long def);

}  // namespace scenes::words
