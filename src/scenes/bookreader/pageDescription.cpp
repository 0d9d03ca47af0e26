/*
 * Turns a decoded JSON description into typed records and builds the names and paths of the media
 * files. readDescription checks the path, reads and decodes the file, then hands the value to
 * parseDescription, which walks down through pageOf to animationOf, interactionOf and eventOf. The
 * small readers at the top give nothing for a value they cannot use, and the record being built
 * decides whether that means a default, a dropped record or an invalid placeholder. No state is
 * kept between calls: `tag` begins the log lines and `source` grows on the way down to say where a
 * number stands.
 */
#include "scenes/bookreader/pageDescription.h"

#include <cmath>
#include <cstdlib>

#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "engine/log.h"

namespace scenes::bookreader {

using engine::Value;

namespace {

void say(const std::string& tag, const std::string& line) { engine::log(tag + line); }

namespace cn = app::contentNumbers;

// A number of the description through its range-checked reader; these files
// may give numbers as text ("2000"). Nothing, and no line, when absent.
template <class Read>
std::optional<double> checked(const Value& v, const cn::Field& f, Read read) {
    if (v.isNil()) return std::nullopt;
    auto n = numberOf(v);
    // The text "2000" reaches the reader as the number 2000. A value numberOf cannot read is
    // passed on unchanged, so the reader judges what the file really holds.
    return read(n ? Value(*n) : v, f);
}

// Half a point is no point: a table with only x gives nothing. What follows is up to the caller:
// an animation without a start is skipped, while one without an end stays where it starts.
std::optional<engine::Point> pointOf(const Value& v, const std::string& where,
                                     const std::string& key) {
    if (!v.isTable()) return std::nullopt;
    // Both coordinates are read before either is tested, so a point that is wrong in x and in y
    // has both checked.
    auto x = checked(v.get("x"), {where, key + ".x"}, cn::coordinate);
    auto y = checked(v.get("y"), {where, key + ".y"}, cn::coordinate);
    if (!x || !y) return std::nullopt;
    return engine::Point{*x, *y};
}

// A table is enough to give a colour, since each missing channel has a default: {r: 1} is opaque
// red and an empty table opaque black. Anything but a table gives nothing, which lets the display
// keep the colour it has.
std::optional<Rgba> colourOf(const Value& v, const std::string& where, const std::string& key) {
    if (!v.isTable()) return std::nullopt;
    auto channel = [&](const char* c, double fallback) {
        return checked(v.get(c), {where, key + "." + c},
                       [](const Value& x, const cn::Field& f) { return cn::channel(x, 1, f); })
            .value_or(fallback);
    };
    Rgba c;
    c.r = channel("r", 0);
    c.g = channel("g", 0);
    c.b = channel("b", 0);
    c.a = channel("a", 1);
    return c;
}

// A number is accepted where a name is expected, since a description may write its `number`
// without quotes. Booleans, tables and nil give nothing.
std::optional<std::string> textOf(const Value& v) {
    if (v.isString()) return v.strRef();
    if (v.isNumber()) return v.asString();
    return std::nullopt;
}

// A layer number: a whole number, as a number or a numeric text; else 0.
int layerOf(const Value& v) {
    // The result 0 stands for "no layer", so 2.5, "abc" and a missing value all end up alike. The
    // bound of 1e6 also keeps the cast to int in range; converting a double that does not fit
    // would be undefined.
    auto n = numberOf(v);
    if (!n || *n != std::floor(*n) || std::fabs(*n) > 1e6) return 0;
    return int(*n);
}

// A list as the description gives it; a single value counts as a list of one.
std::vector<Value> itemsOf(const Value& v) {
    std::vector<Value> out;
    if (v.isTable()) {
        // Entries are taken as they are, even of the wrong kind; eventOf filters them by the type
        // it needs.
        for (size_t i = 1; i <= v.size(); ++i) out.push_back(v.at(i));
    } else if (!v.isNil()) {
        out.push_back(v);
    }
    return out;
}

// Both early returns give back a default record, whose `valid` is false, and pageOf stores it like
// any other. With the second of three animations broken, an event that names 3 still gets the
// third.
AnimationRecord animationOf(const Value& v, size_t n, const std::string& tag,
                            const std::string& source) {
    AnimationRecord a;
    const std::string where = "animation " + std::to_string(n);
    const std::string at = source + " " + where;
    if (!v.isTable()) {
        say(tag, where + " is not a record, skipped");
        return a;
    }
    auto asset = textOf(v.get("asset"));
    auto start = pointOf(v.get("startpos"), at, "startpos");
    auto time = checked(v.get("time"), {at, "time"}, cn::duration);
    a.layer = layerOf(v.get("layer"));
    // Collects every missing field before giving up, so one line tells them all: "animation 2
    // lacks asset time, skipped".
    std::string lacks;
    if (!asset || asset->empty()) lacks += " asset";
    if (a.layer == 0) lacks += " layer";
    if (!start) lacks += " startpos";
    if (!time) lacks += " time";
    if (!lacks.empty()) {
        say(tag, where + " lacks" + lacks + ", skipped");
        return a;
    }
    a.valid = true;
    a.asset = *asset;
    a.startpos = *start;
    a.endpos = pointOf(v.get("endpos"), at, "endpos").value_or(a.startpos);
    a.time = *time;
    // Needs a.time, set just above: without its own value, timeanim equals the whole time.
    a.timeanim = checked(v.get("timeanim"), {at, "timeanim"}, cn::duration).value_or(a.time);
    a.startalpha = checked(v.get("startalpha"), {at, "startalpha"}, cn::fraction).value_or(1);
    // Falls back to the start alpha already worked out, not to 1: a record with only startalpha
    // 0.5 keeps 0.5 to its end. The two lines cannot be swapped.
    a.endalpha = checked(v.get("endalpha"), {at, "endalpha"}, cn::fraction).value_or(a.startalpha);
    // On by default, unlike the flags below: only a real false turns it off. A missing key or the
    // text "false" leaves it on.
    Value se = v.get("startevent");
    a.startevent = !(se.isBool() && !se.asBool());
    a.show = flagOf(v.get("show"));
    a.loop = flagOf(v.get("loop"));
    a.reverse = flagOf(v.get("reverse"));
    a.stay = flagOf(v.get("stay"));
    a.replace = flagOf(v.get("replace"));
    return a;
}

// Gives nothing when the event lacks what its type needs; interactionOf then leaves it out and
// keeps the other events.
std::optional<EventRecord> eventOf(const Value& v, const std::string& where, const std::string& tag,
                                   const std::string& source) {
    if (!v.isTable()) {
        say(tag, where + " is not a record, skipped");
        return std::nullopt;
    }
    EventRecord e;
    const std::string type = v.get("eventType").asString();
    Value id = v.get("id");
    if (type == "animation") {
        e.eventType = EventType::Animation;
        for (const Value& item : itemsOf(id)) {
            auto n = numberOf(item);
            // Unusable ids are dropped one by one: [2, "x", 5] becomes {2, 5}, and the event is
            // lost only when none remains. 0 has to pass, as it closes the popup. Ids are not
            // compared here with the number of animations on the page.
            if (n && *n == std::floor(*n) && *n >= 0 && *n < 1e6) e.id.push_back(int(*n));
        }
        if (e.id.empty()) {
            say(tag, where + " has no animation in its id list, skipped");
            return std::nullopt;
        }
        e.random = flagOf(v.get("random"));
        e.showAll = flagOf(v.get("showAll"));
        e.ispopup = flagOf(v.get("ispopup"));
    } else if (type == "audio") {
        e.eventType = EventType::Audio;
        for (const Value& item : itemsOf(id))
            if (auto s = textOf(item)) e.sounds.push_back(*s);
        if (e.sounds.empty()) {
            say(tag, where + " has no sound in its id list, skipped");
            return std::nullopt;
        }
    } else if (type == "nextPage") {
        e.eventType = EventType::NextPage;
    } else if (type == "movecamera") {
        e.eventType = EventType::MoveCamera;
        // For this type `id` is not a list but a single point with x and y.
        auto p = pointOf(id, source + " " + where, "id");
        if (!p) {
            say(tag, where + " has no camera target, skipped");
            return std::nullopt;
        }
        e.target = *p;
    } else {
        say(tag, where + " has an unknown eventType \"" + type + "\", skipped");
        return std::nullopt;
    }
    return e;
}

// A refused interaction leaves no empty slot, unlike an animation: the ones after it move up in
// the page's list.
std::optional<InteractionRecord> interactionOf(const Value& v, size_t n, const std::string& tag,
                                               const std::string& source) {
    const std::string where = "interaction " + std::to_string(n);
    if (!v.isTable()) {
        say(tag, where + " is not a record, skipped");
        return std::nullopt;
    }
    InteractionRecord r;
    const std::string type = v.get("interactiontype").asString();
    if (type == "touch")
        r.interactiontype = InteractionType::Touch;
    else if (type == "touchPos")
        r.interactiontype = InteractionType::TouchPos;
    else if (type == "blow")
        r.interactiontype = InteractionType::Blow;
    else if (type == "endGame")
        r.interactiontype = InteractionType::EndGame;
    else {
        say(tag, where + " has an unknown interactiontype \"" + type + "\", skipped");
        return std::nullopt;
    }
    r.layer = layerOf(v.get("layer"));
    r.position = pointOf(v.get("position"), source + " " + where, "position");
    r.showhelp = flagOf(v.get("showhelp"));
    // The other types may go without a position; this one is answered by nearness to a point, so
    // it cannot.
    if (r.interactiontype == InteractionType::TouchPos && !r.position) {
        say(tag, where + " (touchPos) has no position, skipped");
        return std::nullopt;
    }
    if (r.interactiontype == InteractionType::EndGame) {
        auto asset = textOf(v.get("gameinfo").get("mainAsset"));
        if (!asset || asset->empty()) {
            say(tag, where + " (endGame) has no gameinfo.mainAsset, skipped");
            return std::nullopt;
        }
        r.mainAsset = *asset;
    }
    Value events = v.get("startevent");
    // The list must be there but may be empty. An interaction whose events are all skipped below
    // is still returned, with nothing to run.
    if (!events.isTable()) {
        say(tag, where + " has no startevent list, skipped");
        return std::nullopt;
    }
    // The event number in the log is the position in the file, which may differ from its place in
    // r.startevent once an earlier event was skipped.
    for (size_t i = 1; i <= events.size(); ++i)
        if (auto e = eventOf(events.at(i), where + " event " + std::to_string(i), tag, source))
            r.startevent.push_back(*e);
    return r;
}

// Gives a page in every case, empty if need be, because pages are found by position: leaving one
// out would shift all later page numbers.
PageRecord pageOf(const Value& v, size_t n, const std::string& tag, const std::string& source) {
    PageRecord p;
    if (!v.isTable()) {
        say(tag, "page " + std::to_string(n) + " is not a record: shown empty");
        return p;
    }
    Value text = v.get("textContent");
    if (text.isTable()) {
        std::vector<std::string> chunks;
        // A chunk that is not text becomes an empty one, so the number and order of the chunks
        // stay as in the file.
        for (size_t i = 1; i <= text.size(); ++i) chunks.push_back(textOf(text.at(i)).value_or(""));
        p.textContent = std::move(chunks);
    }
    // A missing list leaves the field without a value, which callers can tell from a list that is
    // there but empty.
    Value anims = v.get("animationList");
    if (anims.isTable()) {
        std::vector<AnimationRecord> list;
        const std::string page = source + " page " + std::to_string(n);
        for (size_t i = 1; i <= anims.size(); ++i)
            list.push_back(animationOf(anims.at(i), i, tag, page));
        p.animationList = std::move(list);
    }
    Value inter = v.get("interactionList");
    if (inter.isTable()) {
        std::vector<InteractionRecord> list;
        for (size_t i = 1; i <= inter.size(); ++i)
            if (auto r = interactionOf(inter.at(i), i, tag, source + " page " + std::to_string(n)))
                list.push_back(std::move(*r));
        p.interactionList = std::move(list);
    }
    return p;
}

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again: ".png" to "_light.png" turns "a.png" into "a_light.png" and stops. `from` must
// not be empty, or the loop would find a match forever.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

}  // namespace

// The spellings are the ones interactionOf accepts, so a new type needs both places. The switch
// has no default, which lets a compiler warn about a type left out; the last return serves values
// outside the enum.
const char* interactionTypeName(InteractionType t) {
    switch (t) {
        case InteractionType::Touch:
            return "touch";
        case InteractionType::TouchPos:
            return "touchPos";
        case InteractionType::Blow:
            return "blow";
        case InteractionType::EndGame:
            return "endGame";
    }
    return "";
}

std::optional<double> numberOf(const Value& v) {
    if (v.isNumber()) {
        double d = v.asNumber();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (!v.isString()) return std::nullopt;
    const std::string& s = v.strRef();
    const char* begin = s.c_str();
    char* end = nullptr;
    double d = std::strtod(begin, &end);
    // strtod leaves `end` at the beginning when it found no number, as for "" or "abc". It skips
    // leading spaces itself, but not trailing ones.
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t') ++end;
    // Whatever follows the number makes the text unusable: "3px" gives nothing. The finite test
    // refuses "inf", "nan" and overflowing texts such as "1e999", all of which strtod accepts.
    if (*end != '\0' || !std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<Description> parseDescription(const Value& json, const std::string& tag,
                                            const std::string& source) {
    // A table whose key count is 0 is refused like a value that is no table at all.
    if (!json.isTable() || json.asTable()->keyCount() == 0) return std::nullopt;
    Description d;
    Value main = json.get("mainInfo");
    // Only logged: the fields below then keep their defaults and the pages are still read.
    if (!main.isTable()) say(tag, "the description has no mainInfo");
    d.mainInfo.number = textOf(main.get("number")).value_or("");
    const std::string info = source + " mainInfo";
    if (auto m =
            checked(main.get("maxPage"), {info, "maxPage"}, [](const Value& x, const cn::Field& f) {
                // The count goes through a double because `checked` returns one; up to 999999 it
                // is exact, so the cast back to int loses nothing.
                auto c = cn::count(x, 0, 999999, f);
                return c ? std::optional<double>(*c) : std::nullopt;
            }))
        d.mainInfo.maxPage = int(*m);
    d.mainInfo.backgroundColor = colourOf(main.get("backgroundColor"), info, "backgroundColor");
    d.mainInfo.textFrameColor = colourOf(main.get("textFrameColor"), info, "textFrameColor");
    d.mainInfo.textColor = colourOf(main.get("textColor"), info, "textColor");
    d.mainInfo.topLeftIcon = textOf(main.get("topLeftIcon"));
    d.mainInfo.topRightIcon = textOf(main.get("topRightIcon"));
    d.mainInfo.downLeftIcon = textOf(main.get("downLeftIcon"));
    d.mainInfo.downRightIcon = textOf(main.get("downRightIcon"));
    Value pages = json.get("pagesInfo");
    for (size_t i = 1; i <= pages.size(); ++i)
        d.pagesInfo.push_back(pageOf(pages.at(i), i, tag, source));
    return d;
}

// `why` is written only on failure; after a success it still holds what the caller had in it.
std::optional<Description> readDescription(const std::string& folder, const std::string& file,
                                           engine::BaseDir dir, const std::string& tag,
                                           std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<Description> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // The file name must be a single component, so a description lies directly in the folder.
    auto path = mediaPath(folder, "", file, false, tag);
    if (!path) return fail("refused path for " + file);
    auto text = engine::files::readFile(*path, dir);
    if (!text) return fail("cannot read " + *path);
    std::string error;
    Value json = engine::parseJson(*text, &error);
    // The decoder's message may be empty, and the colon is then left out.
    if (json.isNil())
        return fail(*path + " is not valid JSON" + (error.empty() ? "" : ": " + error));
    auto d = parseDescription(json, tag, *path);
    if (!d) return fail(*path + " is not a description");
    return d;
}

// For number "12" and page 3, layer 1 is "12_story_3_1.jpg" and layer 2 "12_story_3_2.png".
std::string storyLayerFile(const std::string& number, int page, int layer) {
    return number + "_story_" + std::to_string(page) + "_" + std::to_string(layer) +
           (layer == 1 ? ".jpg" : ".png");
}

std::string articleTileFile(const std::string& number, int layer, int index) {
    return number + "_article_" + std::to_string(layer) + "_" + std::to_string(index) +
           (layer == 1 ? ".jpg" : ".png");
}

std::string frameListPath(const std::string& picturePath) {
    return replaceAll(picturePath, "png", "json");
}

// A name without ".png" comes back unchanged, so such an icon serves as its own pressed picture.
std::string lightIconName(const std::string& icon) {
    return replaceAll(icon, ".png", "_light.png");
}

// Checks only the form of the path, not that the file exists; callers that care must ask.
std::optional<std::string> mediaPath(const std::string& folder, const std::string& sub,
                                     const std::string& name, bool subfolders,
                                     const std::string& tag) {
    if (!app::safePath(folder)) {
        say(tag, "refused folder \"" + folder + "\"");
        return std::nullopt;
    }
    if (!(subfolders ? app::safePath(name) : app::safeComponent(name))) {
        say(tag, "refused media name \"" + name + "\"");
        return std::nullopt;
    }
    // `sub` is joined unchecked and without a separator, so it must be a fixed text of the caller
    // that is empty or ends in "/": "Icon/" and "a.png" give "<folder>/Icon/a.png".
    return folder + "/" + sub + name;
}

}  // namespace scenes::bookreader
