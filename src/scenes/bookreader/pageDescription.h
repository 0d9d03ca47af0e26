// The readers' page description: "magazine1.json" of a story, "article1.json"
// of an article, read once into typed records (numbers from numeric texts,
// defaults filled in), and the names of the media files around it.
//
// Descriptions come in downloaded packs, so nothing in them is trusted: a
// record that lacks what it needs is logged and left out (an animation keeps
// its slot, since events name animations by position), and every media name
// becomes a path only through content delivery's checks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/value.h"

namespace scenes::bookreader {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

struct MainInfo {
    std::string number;          // begins every layer picture and tile name
    std::optional<int> maxPage;  // absent or not a number: nothing
    std::optional<Rgba> backgroundColor, textFrameColor, textColor;
    // Icon names in "Icon/"; a missing key leaves that corner without a button.
    std::optional<std::string> topLeftIcon, topRightIcon, downLeftIcon, downRightIcon;
};

struct AnimationRecord {
    // False when the record lacks its asset, layer, start position or time:
    // it keeps its position in the list but never shows.
    bool valid = false;
    std::string asset;
    int layer = 0;
    engine::Point startpos, endpos;
    double time = 0, timeanim = 0;
    double startalpha = 1, endalpha = 1;
    bool startevent = true;
    bool show = false, loop = false, reverse = false, stay = false, replace = false;
};

enum class EventType { Animation, Audio, NextPage, MoveCamera };

struct EventRecord {
    EventType eventType = EventType::Animation;
    std::vector<int> id;              // "animation": positions from 1, 0 closes the popup
    std::vector<std::string> sounds;  // "audio"
    engine::Point target;             // "movecamera", in the interaction's layer
    bool random = false, showAll = false, ispopup = false;
};

enum class InteractionType { Touch, TouchPos, Blow, EndGame };
const char* interactionTypeName(InteractionType t);  // "touch", "touchPos", ...

struct InteractionRecord {
    InteractionType interactiontype = InteractionType::Touch;
    int layer = 0;  // 0: none given
    std::optional<engine::Point> position;
    bool showhelp = false;
    std::string mainAsset;  // "endGame": the mini-game picture in "Game/"
    std::vector<EventRecord> startevent;
};

struct PageRecord {
    std::optional<std::vector<std::string>> textContent;
    std::optional<std::vector<AnimationRecord>> animationList;
    std::optional<std::vector<InteractionRecord>> interactionList;
};

struct Description {
    MainInfo mainInfo;
    std::vector<PageRecord> pagesInfo;  // page p is pagesInfo[p - 1]
};

// A number, or a text that is wholly a finite number ("3", " 2.5 "); else nothing.
std::optional<double> numberOf(const engine::Value& v);
// Set by any value but false and nil (the text "false" included).
inline bool flagOf(const engine::Value& v) { return v.truthy(); }

// The decoded description (any JSON value); what cannot be used is logged
// through `tag` and left out. Nothing when it is not an object.
// `source` names the file in the lines about its numbers.
std::optional<Description> parseDescription(const engine::Value& json, const std::string& tag,
                                            const std::string& source = "the page description");
// Reads and parses "<folder>/<file>" from the base folder. Nothing, with the
// reason in `why`, when the folder is refused, the file is missing, is not
// JSON or is not a description.
std::optional<Description> readDescription(const std::string& folder, const std::string& file,
                                           engine::BaseDir dir, const std::string& tag,
                                           std::string* why = nullptr);

// ---- media names ----

// "<number>_story_<page>_<layer>.jpg" for layer 1, ".png" for the others.
std::string storyLayerFile(const std::string& number, int page, int layer);
// "<number>_article_<layer>_<index>.jpg" for layer 1, ".png" for the others.
std::string articleTileFile(const std::string& number, int layer, int index);
// Tiles count from 1, line by line from the top-left.
inline int articleTileIndex(int line, int column, int columns) {
    return (line - 1) * columns + column;
}
// The frame list beside a picture: every "png" of the path becomes "json".
std::string frameListPath(const std::string& picturePath);
// The pressed picture of an icon: ".png" becomes "_light.png".
std::string lightIconName(const std::string& icon);

// "<folder>/<sub><name>" when the folder (the entry's) is a safe relative path
// and the name passes content delivery's checks: a single safe
// component, or with `subfolders` a safe relative path. Nothing otherwise,
// which callers treat as a missing file; the refusal is logged through `tag`.
std::optional<std::string> mediaPath(const std::string& folder, const std::string& sub,
                                     const std::string& name, bool subfolders,
                                     const std::string& tag);

}  // namespace scenes::bookreader
