// Sheet planning: rows from the table, packing, placeholders and descriptors.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "assetgen.h"

namespace assetgen {
namespace {

using nlohmann::json;

// Turns a JSON table of sprite sheets into plans, and plans into PNG textures with JSON
// descriptors. planSheets hands each entry to planOne, which expands the row strings into RowDefs,
// resolves those into RowPlans that point into a list of pictures, packs the pictures and writes
// one frame per row. Several rows can share one picture, so holds, references and blanks take no
// extra room in the texture. writeSheet needs a finished plan, because it draws the pictures at
// their packed positions and writes out frames that hold the same numbers.
enum class Kind { Blank, Hold, Ref, Pic };
enum class Place { Centre, At, Point, Bottom };

// One row as the table gives it. ref counts rows from 1 and matters for Kind::Ref alone; px and py
// are read for Place::At and Place::Point. full and source stay empty unless a row object sets
// them, which lets planOne fall back to the sheet's own settings.
struct RowDef {
    Kind kind = Kind::Pic;
    int ref = 0;
    Size pic;
    // An exact picture keeps its size when the others are shrunk to fit the texture.
    bool exact = false;
    Place place = Place::Centre;
    int px = 0, py = 0;
    std::optional<Size> full;
    std::optional<bool> source;
    std::string name;
};

RowDef rowOf(Kind kind, int ref = 0) {
    RowDef r;
    r.kind = kind;
    r.ref = ref;
    return r;
}

// A blank still needs a rectangle in the texture. This texel is packed like any picture, but
// writeTexture skips it, so it stays as transparent as the new surface.
Picture blankTexel() {
    Picture p;
    p.w = p.h = 1;
    p.blank = true;
    return p;
}

Size parseSize(const std::string& s, const std::string& where) {
    Size r;
    char x = 0;
    std::istringstream in(s);
    if (!(in >> r.w >> x >> r.h) || x != 'x' || r.w < 1 || r.h < 1)
        throw Error(where + ": bad size \"" + s + "\"");
    return r;
}

// Negative numbers pass here: "12,-3" gives 12 and -3. planOne later clamps the offset it works
// out from them into the full frame.
std::pair<int, int> parsePair(const std::string& s, const std::string& where) {
    auto comma = s.find(',');
    if (comma == std::string::npos) throw Error(where + ": bad point \"" + s + "\"");
    return {std::stoi(s.substr(0, comma)), std::stoi(s.substr(comma + 1))};
}

// The number must use up the whole string and be at least 1, so "3a", "0" and "" all fail. Callers
// use the result as a vector size, a loop bound or a row number without checking again.
int parseCount(const std::string& s, const std::string& where) {
    try {
        size_t used = 0;
        int n = std::stoi(s, &used);
        if (used == s.size() && n >= 1) return n;
    } catch (const std::exception&) {
    }
    // What std::stoi throws for text or for a number out of range is swallowed above and ends
    // here, so each bad count gives the same Error with the sheet's name.
    throw Error(where + ": bad count \"" + s + "\"");
}

// One row string, possibly expanding to several rows.
std::vector<RowDef> parseRowString(const std::string& s, const std::string& where) {
    auto star = s.rfind('*');
    auto repeated = [&](Kind kind) {
        int n = 1;
        if (star != std::string::npos) n = parseCount(s.substr(star + 1), where);
        return std::vector<RowDef>(n, rowOf(kind));
    };
    // "hold*3" gives three Hold rows; each repeats the row before it, so all three show the same
    // picture.
    if (s.rfind("blank", 0) == 0) return repeated(Kind::Blank);
    if (s.rfind("hold", 0) == 0) return repeated(Kind::Hold);
    if (s.rfind("=", 0) == 0) return {rowOf(Kind::Ref, parseCount(s.substr(1), where))};

    // Size part, then the placement suffix.
    size_t end = s.find_first_of("!@~");
    std::string sizes = s.substr(0, end);
    std::string suffix = end == std::string::npos ? "" : s.substr(end);
    RowDef base;
    // The fixed suffixes are tested before the general '@' case, or "bottom" would be read as a
    // pair of numbers.
    if (suffix == "!") {
        base.exact = true;
    } else if (suffix == "@bottom") {
        base.place = Place::Bottom;
    } else if (!suffix.empty() && suffix[0] == '@') {
        // A picture placed by its corner is exact as well, unlike one placed by its middle with
        // '~', which may be shrunk around its point.
        base.exact = true;
        base.place = Place::At;
        std::tie(base.px, base.py) = parsePair(suffix.substr(1), where);
    } else if (!suffix.empty() && suffix[0] == '~') {
        base.place = Place::Point;
        std::tie(base.px, base.py) = parsePair(suffix.substr(1), where);
    } else if (!suffix.empty()) {
        throw Error(where + ": bad placement \"" + suffix + "\"");
    }
    auto dots = sizes.find("..");
    if (dots == std::string::npos) {
        base.pic = parseSize(sizes, where);
        return {base};
    }
    auto st = sizes.find('*', dots);
    if (st == std::string::npos) throw Error(where + ": a grown series needs \"*K\"");
    Size a = parseSize(sizes.substr(0, dots), where);
    Size b = parseSize(sizes.substr(dots + 2, st - dots - 2), where);
    int k = parseCount(sizes.substr(st + 1), where);
    std::vector<RowDef> out;
    for (int i = 0; i < k; ++i) {
        // t runs from 0 to 1, so the first row has size a and the last has size b.
        // "10x10..40x20*4" gives 10x10, 20x13, 30x17 and 40x20. A series of one takes the end
        // size, which also avoids dividing by zero.
        double t = k == 1 ? 1.0 : double(i) / (k - 1);
        RowDef r = base;
        r.pic = {int(std::lround(a.w + (b.w - a.w) * t)), int(std::lround(a.h + (b.h - a.h) * t))};
        out.push_back(r);
    }
    return out;
}

// Drawings of an animation: "N", "N*K", "N=R", "b".
std::vector<RowDef> parseRuns(const std::string& runs, Size pic, const std::string& where) {
    std::vector<RowDef> out;
    int drawing = 0;
    std::stringstream in(runs);
    std::string item;
    auto addDrawing = [&](int rows) {
        // Sizes vary a little from drawing to drawing so that each is told apart.
        double f = 0.8 + 0.2 * ((drawing * 7) % 5) / 4.0;
        // The factor cycles through 0.8, 0.9, 1.0, 0.85 and 0.95, so no drawing grows beyond pic.
        // Only new drawings advance the counter; blanks and references do not.
        ++drawing;
        RowDef r;
        r.pic = {std::max(1, int(pic.w * f)), std::max(1, int(pic.h * f))};
        out.push_back(r);
        // The drawing's own row is the first of its rows, so one hold fewer than the count follows
        // it.
        for (int i = 1; i < rows; ++i) out.push_back(rowOf(Kind::Hold));
    };
    // "2*3,4=1,b" gives eleven rows: three drawings held for two rows each, then four rows showing
    // row 1 again, then a blank. The number after '=' is a row, not a drawing: here the second
    // drawing starts at row 3.
    while (std::getline(in, item, ',')) {
        if (item == "b") {
            out.push_back(rowOf(Kind::Blank));
        } else if (auto eq = item.find('='); eq != std::string::npos) {
            int rows = parseCount(item.substr(0, eq), where);
            out.push_back(rowOf(Kind::Ref, parseCount(item.substr(eq + 1), where)));
            for (int i = 1; i < rows; ++i) out.push_back(rowOf(Kind::Hold));
        } else if (auto st = item.find('*'); st != std::string::npos) {
            int rows = parseCount(item.substr(0, st), where);
            int k = parseCount(item.substr(st + 1), where);
            for (int i = 0; i < k; ++i) addDrawing(rows);
        } else {
            addDrawing(parseCount(item, where));
        }
    }
    return out;
}

// The "pic" text goes through parseRowString, so placement suffixes work inside an object too. The
// result must be a single picture, since the name, full frame and source setting of the object
// describe one row.
std::vector<RowDef> parseRowObject(const json& o, const std::string& where) {
    if (o.is_string()) return parseRowString(o.get<std::string>(), where);
    if (!o.is_object() || !o.contains("pic")) throw Error(where + ": a row object needs \"pic\"");
    auto rows = parseRowString(o.at("pic").get<std::string>(), where);
    if (rows.size() != 1 || rows[0].kind != Kind::Pic)
        throw Error(where + ": a row object holds one picture");
    RowDef& r = rows[0];
    r.name = o.value("name", "");
    if (o.contains("full")) r.full = parseSize(o.at("full").get<std::string>(), where);
    // Any value but "none" turns the source fields on for this row, even where the sheet turns
    // them off.
    if (o.contains("src")) r.source = o.at("src").get<std::string>() != "none";
    return rows;
}

// Skyline bottom-left packer. Gives false when the sizes do not fit.
bool packInOrder(std::vector<Picture>& pics, const std::vector<int>& order, Size tex, int pad) {
    // One flat stretch of the skyline: below y, over width w, the texture is still free. The
    // segments run left to right without gaps or overlaps and together cover 0 to W.
    struct Seg {
        int x, y, w;
    };
    // Each picture is padded on its right and bottom only. Widening the texture by the same pad
    // lets the last padding hang over the edge, so a picture 64 wide fits a texture 64 wide with
    // pad 1, as 65 against 65.
    const int W = tex.w + pad, H = tex.h + pad;
    std::vector<Seg> sky{{0, 0, W}};
    for (int idx : order) {
        int w = pics[idx].w + pad, h = pics[idx].h + pad;
        int bestY = INT32_MAX, bestX = 0;
        size_t bestI = 0;
        for (size_t i = 0; i < sky.size(); ++i) {
            int x = sky[i].x;
            // Segments are sorted by x, so every later start would overrun the right edge too.
            if (x + w > W) break;
            int y = 0, covered = 0;
            for (size_t j = i; j < sky.size() && covered < w; ++j) {
                // The picture must clear the lowest-reaching segment that it spans, so y is the
                // largest of them.
                y = std::max(y, sky[j].y);
                covered += sky[j].w - (j == i ? 0 : 0);
            }
            // Too deep here does not end the search, because a start further right may rest on a
            // higher stretch.
            if (y + h > H) continue;
            // The strict comparison keeps the leftmost of several equally high places.
            if (y < bestY) bestY = y, bestX = x, bestI = i;
        }
        // Pictures placed so far keep their positions, which do no harm: the next attempt places
        // every picture afresh.
        if (bestY == INT32_MAX) return false;
        pics[idx].x = bestX;
        pics[idx].y = bestY;
        // Replace the covered segments by the new top.
        std::vector<Seg> next(sky.begin(), sky.begin() + bestI);
        next.push_back({bestX, bestY + h, w});
        int right = bestX + w;
        for (size_t j = bestI; j < sky.size(); ++j) {
            int segEnd = sky[j].x + sky[j].w;
            // Segments wholly under the new picture vanish, and one that sticks out keeps its
            // right part. On a single segment 0 to 65, a picture 20 wide leaves 0 to 20 at the new
            // depth and 20 to 65 as it was. Any gap under a picture that rests on a deeper
            // neighbour is given up.
            if (segEnd <= right) continue;
            int start = std::max(sky[j].x, right);
            next.push_back({start, sky[j].y, segEnd - start});
        }
        sky = std::move(next);
    }
    return true;
}

// Tries a few orders (tallest, widest, largest first) and keeps the first that fits.
bool pack(std::vector<Picture>& pics, Size tex, int pad) {
    using Key = std::function<std::pair<int, int>(const Picture&)>;
    const Key keys[] = {[](const Picture& p) {
                            return std::pair{p.h, p.w};
                        },
                        [](const Picture& p) {
                            return std::pair{p.w, p.h};
                        },
                        [](const Picture& p) {
                            return std::pair{p.w * p.h, p.h};
                        },
                        [](const Picture& p) {
                            // Longest side first, with height breaking ties: 10x40 comes before
                            // 30x30, although the order by area has them the other way round.
                            return std::pair{std::max(p.w, p.h), p.h};
                        }};
    for (const Key& key : keys) {
        // Only the indices are sorted. The pictures must stay put, because RowPlan::picture, exact
        // and wanted all refer to them by index.
        std::vector<int> order(pics.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        // A stable sort keeps equal pictures in table order, so the layout does not hang on how a
        // library breaks ties.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return key(pics[a]) > key(pics[b]); });
        if (packInOrder(pics, order, tex, pad)) return true;
    }
    return false;
}

// A row once its kind is resolved. Holds and references are plain copies of an earlier RowPlan, so
// they share its picture, full frame and placement.
struct RowPlan {
    int picture = -1;  // -1: blank
    Size full;
    bool source = true;
    Place place = Place::Centre;
    int px = 0, py = 0;
    Size wanted;  // the picture's size before any scaling
};

// The steps build on each other: names come first because labels and shapes are looked up by them,
// pictures must exist before looks and sizes are given to them, and frames can be written only
// after packing has settled positions and final sizes.
SheetPlan planOne(const json& s) {
    SheetPlan plan;
    Layout& L = plan.layout;
    if (s.contains("path")) {
        plan.path = s.at("path").get<std::string>();
        plan.frameList = s.value("form", std::string()) == "framelist";
        if (!plan.frameList) throw Error(plan.path + ": a sheet by path is a \"framelist\"");
        // The path stands in for the module name, so error messages, seeds and the check for
        // duplicates work alike for both kinds of sheet.
        L.module = plan.path;
    } else {
        L.module = s.at("module").get<std::string>();
    }
    const std::string where = L.module;
    L.texture = parseSize(s.at("size").get<std::string>(), where);
    plan.light = s.value("light", false);
    std::optional<Size> sheetFull;
    if (s.contains("full")) sheetFull = parseSize(s.at("full").get<std::string>(), where);
    bool sheetSource = s.value("src", std::string("trim")) != "none";

    std::vector<RowDef> specs;
    if (s.contains("runs")) {
        specs = parseRuns(s.at("runs").get<std::string>(),
                          parseSize(s.at("pic").get<std::string>(), where), where);
    }
    // Rows are numbered through "runs", "rows" and "extra" in that order, so a reference, a list
    // of names or a counter runs across all three.
    if (s.contains("rows"))
        for (const auto& r : s.at("rows")) {
            auto more = parseRowObject(r, where);
            specs.insert(specs.end(), more.begin(), more.end());
        }
    if (s.contains("extra"))
        for (const auto& r : s.at("extra")) {
            auto more = parseRowObject(r, where);
            specs.insert(specs.end(), more.begin(), more.end());
        }
    if (specs.empty()) throw Error(where + ": no rows");

    // Names: explicit per row, a list, or a counter pattern.
    int first = s.value("first", 1);
    // Holds, references and blanks need names too, since every row becomes a frame. With "first"
    // at 5, the pattern "walk####" names the third row "walk0007".
    for (size_t i = 0; i < specs.size(); ++i) {
        std::string name = specs[i].name;
        if (name.empty() && s.contains("names")) {
            const json& n = s.at("names");
            if (n.is_array()) {
                // A list shorter than the rows leaves the name empty, which is caught below.
                if (i < n.size()) name = n[i].get<std::string>();
            } else {
                std::string pat = n.get<std::string>();
                auto hash = pat.find("####");
                if (hash == std::string::npos) throw Error(where + ": a name pattern needs ####");
                char num[16];
                std::snprintf(num, sizeof num, "%04d", int(i) + first);
                name = pat.substr(0, hash) + num + pat.substr(hash + 4);
            }
        }
        if (name.empty()) throw Error(where + ": row " + std::to_string(i + 1) + " has no name");
        L.names.push_back(name);
    }

    // Rows to pictures.
    std::vector<RowPlan> rows;
    // Runs parallel to plan.pictures: each picture added there needs its entry here, in the same
    // order.
    std::vector<bool> exact;
    bool anyBlank = false;
    for (size_t i = 0; i < specs.size(); ++i) {
        const RowDef& sp = specs[i];
        std::string rw = where + " row " + std::to_string(i + 1);
        if (sp.kind == Kind::Hold || sp.kind == Kind::Ref) {
            // Rows count from 1 here, so index i names the row just before this one. A hold on the
            // first row gives 0 and fails, as does a reference to its own row or a later one.
            size_t from = sp.kind == Kind::Hold ? i : size_t(sp.ref);
            if (from < 1 || from > rows.size()) throw Error(rw + ": repeats a row not yet given");
            rows.push_back(rows[from - 1]);
            continue;
        }
        RowPlan r;
        // The row's own full frame wins, then the sheet's, then the picture's size. A blank has no
        // picture to fall back on, so it must have one of the first two.
        r.full = sp.full ? *sp.full : sheetFull ? *sheetFull : sp.pic;
        r.source = sp.source.value_or(sheetSource);
        if (sp.kind == Kind::Blank) {
            if (!sheetFull && !sp.full) throw Error(rw + ": a blank row needs a full frame");
            anyBlank = true;
            rows.push_back(r);
            continue;
        }
        // Without source fields the picture's size becomes the full frame. The exception is a row
        // that turns the fields off in a sheet that has them and a full frame: the sheet's frame
        // stays, and the next check demands that the picture match it.
        if (!r.source && !sp.full && !(sheetFull && sheetSource)) r.full = sp.pic;
        if (!r.source && (r.full.w != sp.pic.w || r.full.h != sp.pic.h))
            throw Error(rw + ": a frame without source fields is its own full frame");
        r.place = sp.place;
        r.px = sp.px;
        r.py = sp.py;
        // Cutting the picture down to its full frame here keeps the clamp ranges valid when the
        // frames are written. An exact picture may not be cut, so it fails just below instead.
        r.wanted = {std::min(sp.pic.w, r.full.w), std::min(sp.pic.h, r.full.h)};
        if (sp.exact && (sp.pic.w > r.full.w || sp.pic.h > r.full.h))
            throw Error(rw + ": picture larger than its full frame");
        r.picture = int(plan.pictures.size());
        Picture p;
        // A row carries text only where the table gives it (a text button): the
        // sheet's `label` for every row, a row's own in `labels`; a numeral's name is
        // its picture ("3", "go"). Never the frame's own name or number.
        if (s.contains("label")) p.label = s.at("label").get<std::string>();
        if (s.contains("labels") && s.at("labels").contains(L.names[i]))
            p.label = s.at("labels").at(L.names[i]).get<std::string>();
        p.look.name = L.names[i];
        plan.pictures.push_back(p);
        // Without source fields the picture's width and height are all that tells the frame's
        // size, so shrinking it would change the frame.
        exact.push_back(sp.exact || !r.source);
        rows.push_back(r);
    }
    // The shared blank goes in after all the row pictures, so the indices already held by rows
    // stay right. Blank rows keep -1 and find it through blankIndex.
    int blankIndex = -1;
    if (anyBlank) {
        blankIndex = int(plan.pictures.size());
        plan.pictures.push_back(blankTexel());
        exact.push_back(true);
    }
    // Looks: one shape for the sheet (one thing animated: one colour, the drawing
    // number as its pose) or shapes by row name; cards otherwise.
    std::optional<Look> sheetLook;
    if (s.contains("shape")) {
        sheetLook = parseShape(s.at("shape").get<std::string>(), where);
        sheetLook->seed = hashText(L.module);
    }
    // Labels are looked up by name, so a misspelt one would otherwise be dropped without a word.
    if (s.contains("labels"))
        for (auto& [name, v] : s.at("labels").items())
            if (std::find(L.names.begin(), L.names.end(), name) == L.names.end())
                throw Error(where + ": a label for the unknown row \"" + name + "\"");
    std::map<std::string, Look> rowLooks;
    if (s.contains("shapes"))
        for (auto& [name, v] : s.at("shapes").items()) {
            if (std::find(L.names.begin(), L.names.end(), name) == L.names.end())
                throw Error(where + ": a shape for the unknown row \"" + name + "\"");
            rowLooks[name] = parseShape(v.get<std::string>(), where + " " + name);
        }
    for (size_t i = 0; i < plan.pictures.size(); ++i) {
        Picture& p = plan.pictures[i];
        if (p.blank) continue;
        // The look is replaced as a whole below, so the name is copied first and put back
        // afterwards.
        const std::string name = p.look.name;
        auto own = rowLooks.find(name);
        if (own != rowLooks.end())
            p.look = own->second;
        else if (sheetLook)
            p.look = *sheetLook;
        // Pictures that share the sheet's shape keep the one seed made from the module name. The
        // others get a seed made from the module name and their own index.
        if (own != rowLooks.end() || !sheetLook)
            p.look.seed = hashText(L.module + "#" + std::to_string(i));
        p.look.name = name;
        // The pose counts pictures, not rows, so a held drawing does not advance it.
        p.look.pose = int(i);
        p.look.light = plan.light;
        if (p.look.shape == Shape::Numeral && p.label.empty()) p.label = name;
    }

    // The default of 1x1 is what the shared blank keeps, since no row points to it by index.
    std::vector<Size> wanted(plan.pictures.size(), Size{1, 1});
    for (const RowPlan& r : rows)
        if (r.picture >= 0) wanted[r.picture] = r.wanted;

    // Pictures that the texture cannot hold at their size are drawn smaller.
    const int pad = s.value("pad", 1);
    double scale = 1.0;
    for (;;) {
        // Each round scales from the wanted sizes, not from the last rounded ones, so rounding
        // errors do not pile up. With steps of 3% the loop gives up after 99 failed rounds; exact
        // pictures stay the same size throughout.
        for (size_t p = 0; p < plan.pictures.size(); ++p) {
            double f = exact[p] ? 1.0 : scale;
            plan.pictures[p].w = std::max(1, int(wanted[p].w * f));
            plan.pictures[p].h = std::max(1, int(wanted[p].h * f));
        }
        if (pack(plan.pictures, L.texture, pad)) break;
        scale *= 0.97;
        if (scale < 0.05) throw Error(where + ": the pictures do not fit the texture");
    }

    for (const RowPlan& r : rows) {
        Frame f;
        if (r.picture < 0) {
            const Picture& b = plan.pictures[blankIndex];
            // The lone texel sits in a full frame of the row's size, so the row keeps its
            // dimensions while showing nothing.
            f = Frame{b.x, b.y, 1, 1, true, 0, 0, r.full.w, r.full.h};
        } else {
            const Picture& p = plan.pictures[r.picture];
            f.x = p.x;
            f.y = p.y;
            f.width = p.w;
            f.height = p.h;
            f.hasSource = r.source;
            if (r.source) {
                // The packed size is used, so a shrunken picture stays centred: in a frame 100
                // wide, a picture 40 wide sits at 30, and one shrunk to 30 sits at 35.
                int sx = (r.full.w - p.w) / 2, sy = (r.full.h - p.h) / 2;
                if (r.place == Place::At) sx = r.px, sy = r.py;
                // Here px and py mark the picture's middle: a point at 50 with a width of 40 gives
                // an offset of 30.
                if (r.place == Place::Point) sx = r.px - p.w / 2, sy = r.py - p.h / 2;
                if (r.place == Place::Bottom) sy = r.full.h - p.h;
                // std::clamp needs its upper bound to be no less than 0, which holds because
                // wanted never exceeds the full frame.
                f.sourceX = std::clamp(sx, 0, r.full.w - p.w);
                f.sourceY = std::clamp(sy, 0, r.full.h - p.h);
                f.sourceWidth = r.full.w;
                f.sourceHeight = r.full.h;
            }
        }
        L.frames.push_back(f);
    }

    if (s.contains("twin")) {
        std::map<std::string, Size> overrides;
        if (s.at("twin").contains("full"))
            for (auto& [name, v] : s.at("twin").at("full").items())
                overrides[name] = parseSize(v.get<std::string>(), where);
        std::vector<Size> full;
        for (size_t i = 0; i < L.frames.size(); ++i) {
            const Frame& f = L.frames[i];
            // Each frame gets an entry, even one without source fields, so that the list can be
            // indexed by row.
            Size one = f.hasSource ? Size{f.sourceWidth, f.sourceHeight} : Size{f.width, f.height};
            auto o = overrides.find(L.names[i]);
            full.push_back(o != overrides.end() ? o->second : Size{one.w * 2, one.h * 2});
        }
        plan.twinFull = full;
    }
    return plan;
}

}  // namespace

// Each byte is mixed in before the multiplication, and unsigned arithmetic wraps, so overflow is
// well defined. Seeds come from this value, so changing the function changes the placeholder
// colours.
unsigned hashText(const std::string& text) {
    unsigned h = 2166136261u;
    // Reading the bytes as unsigned keeps those above 127 from turning negative, so the hash is
    // the same whether char is signed or not.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

// Plans come back in table order. The first bad sheet throws, so the caller gets either all the
// plans or none.
std::vector<SheetPlan> planSheets(const std::string& tableText) {
    json table = json::parse(tableText);
    std::vector<SheetPlan> plans;
    std::set<std::string> modules;
    for (const json& s : table.at("sheets")) {
        plans.push_back(planOne(s));
        if (!modules.insert(plans.back().layout.module).second)
            throw Error(plans.back().layout.module + ": given twice");
    }
    return plans;
}

// frameIndex maps each name to its row, counted from 1. Writing the text by hand keeps the names
// in row order, where a default nlohmann object would sort them.
std::string descriptorJson(const Layout& L) {
    std::string out = "{\n  \"sheet\": {\n    \"frames\": [\n";
    for (size_t i = 0; i < L.frames.size(); ++i) {
        const Frame& f = L.frames[i];
        char buf[256];
        int n = std::snprintf(buf, sizeof buf,
                              "      {\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d", f.x,
                              f.y, f.width, f.height);
        out.append(buf, n);
        if (f.hasSource) {
            n = std::snprintf(buf, sizeof buf,
                              ", \"sourceX\": %d, \"sourceY\": %d, \"sourceWidth\": %d, "
                              "\"sourceHeight\": %d",
                              f.sourceX, f.sourceY, f.sourceWidth, f.sourceHeight);
            out.append(buf, n);
        }
        out += i + 1 < L.frames.size() ? "},\n" : "}\n";
    }
    out += "    ],\n    \"sheetContentWidth\": " + std::to_string(L.texture.w) +
           ",\n    \"sheetContentHeight\": " + std::to_string(L.texture.h) +
           "\n  },\n  \"frameIndex\": {\n";
    for (size_t i = 0; i < L.names.size(); ++i) {
        // dump() puts the quotes around the name and escapes what JSON requires.
        out += "    " + json(L.names[i]).dump() + ": " + std::to_string(i + 1);
        out += i + 1 < L.names.size() ? ",\n" : "\n";
    }
    out += "  }\n}\n";
    return out;
}

// A frame without source fields is written as untrimmed: offset 0,0 and a source size equal to its
// own. Names and frames must match one to one, since the name is read by the frame's index.
std::string frameListJson(const Layout& L) {
    std::string out = "{\n  \"frames\": [\n";
    for (size_t i = 0; i < L.frames.size(); ++i) {
        const Frame& f = L.frames[i];
        const int sx = f.hasSource ? f.sourceX : 0, sy = f.hasSource ? f.sourceY : 0;
        const int sw = f.hasSource ? f.sourceWidth : f.width;
        const int sh = f.hasSource ? f.sourceHeight : f.height;
        char buf[384];
        int n = std::snprintf(buf, sizeof buf,
                              "    {\"filename\": %s, \"frame\": {\"x\": %d, \"y\": %d, \"w\": %d, "
                              "\"h\": %d}, \"spriteSourceSize\": {\"x\": %d, \"y\": %d, \"w\": %d, "
                              "\"h\": %d}, \"sourceSize\": {\"w\": %d, \"h\": %d}}",
                              json(L.names[i] + ".png").dump().c_str(), f.x, f.y, f.width, f.height,
                              sx, sy, f.width, f.height, sw, sh);
        out.append(buf, size_t(n));
        out += i + 1 < L.frames.size() ? ",\n" : "\n";
    }
    out += "  ],\n  \"meta\": {\"size\": {\"w\": " + std::to_string(L.texture.w) +
           ", \"h\": " + std::to_string(L.texture.h) + "}}\n}\n";
    return out;
}

// Gathers every problem instead of stopping at the first; an empty result means that none was
// found. slack is the number of pixels by which a picture may overrun its full frame: with slack
// 1, a picture 102 wide passes in a frame of 101.
std::vector<std::string> checkLayout(const Layout& L, int slack) {
    std::vector<std::string> bad;
    auto row = [&](size_t i) { return L.module + " row " + std::to_string(i + 1) + ": "; };
    // The two loops below each run to the end of their own list, so a mismatch is reported without
    // reading past either.
    if (L.names.size() != L.frames.size()) bad.push_back(L.module + ": names and rows differ");
    std::set<std::string> seen;
    for (size_t i = 0; i < L.names.size(); ++i)
        if (L.names[i].empty() || !seen.insert(L.names[i]).second)
            bad.push_back(row(i) + "name \"" + L.names[i] + "\" empty or given twice");
    for (size_t i = 0; i < L.frames.size(); ++i) {
        const Frame& f = L.frames[i];
        if (f.x < 0 || f.y < 0 || f.width < 1 || f.height < 1 || f.x + f.width > L.texture.w ||
            f.y + f.height > L.texture.h)
            bad.push_back(row(i) + "rectangle outside the texture");
        if (f.hasSource &&
            (f.sourceX < 0 || f.sourceY < 0 || f.sourceX + f.width > f.sourceWidth + slack ||
             f.sourceY + f.height > f.sourceHeight + slack))
            bad.push_back(row(i) + "rectangle outside its full frame");
    }
    return bad;
}

// ctx must be a cairo_t*. The picture's look depends on nothing but the arguments, so the same
// seed and size give the same card.
void drawPlaceholder(void* ctx, double x, double y, double w, double h, const std::string& label,
                     unsigned seed, bool light) {
    cairo_t* cr = static_cast<cairo_t*>(ctx);
    // A distinct flat colour per picture: hue from the seed.
    double hue = (seed % 360) / 60.0, sat = light ? 0.15 : 0.55 + (seed / 360 % 4) * 0.1,
           val = light ? 0.97 : 0.8;
    // Converts hue, saturation and value to RGB: hi picks one of six hue sectors and fpart is the
    // position inside it. Seed 90 on a dark sheet has hue 1.5, so sector 1 at 0.5, with saturation
    // 0.55 and value 0.8, which gives 0.58, 0.8, 0.36.
    int hi = int(hue) % 6;
    double fpart = hue - std::floor(hue), p = val * (1 - sat), q = val * (1 - sat * fpart),
           t = val * (1 - sat * (1 - fpart));
    double rgb[6][3] = {{val, t, p}, {q, val, p}, {p, val, t},
                        {p, q, val}, {t, p, val}, {val, p, q}};
    double r = std::min({w, h}) * 0.15;
    cairo_new_path(cr);
    roundedRectPath(cr, x, y, w, h, r);
    cairo_set_source_rgb(cr, rgb[hi][0], rgb[hi][1], rgb[hi][2]);
    // The path is kept, because the outline below strokes the same shape.
    cairo_fill_preserve(cr);
    if (w > 8 && h > 8) {
        cairo_set_line_width(cr, 2);
        cairo_set_source_rgb(cr, rgb[hi][0] * 0.5, rgb[hi][1] * 0.5, rgb[hi][2] * 0.5);
        cairo_stroke(cr);
    }
    // A picture too small for an outline still has its path in the context, where it would leak
    // into whatever is drawn next.
    cairo_new_path(cr);
    if (label.empty() || w < 8 || h < 8) return;
    useLabelFont(cr);
    // The name is there to tell pictures apart while debugging: small, centred.
    double size = std::min(h * 0.25, 48.0);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, label.c_str(), &ext);
    // Text wider than 80% of the card is scaled down in proportion: 200 wide at size 48 on a card
    // 100 wide becomes size 19.2. Below size 5 it is left out. The extents are measured again
    // because the centring depends on them.
    if (ext.width > w * 0.8) {
        size *= w * 0.8 / ext.width;
        if (size < 5) return;
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, label.c_str(), &ext);
    }
    // Cairo places text by its origin, not by its ink, so the bearings are taken off to centre
    // what is visible.
    cairo_move_to(cr, x + (w - ext.width) / 2 - ext.x_bearing,
                  y + (h - ext.height) / 2 - ext.y_bearing);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_show_text(cr, label.c_str());
    cairo_new_path(cr);
}

namespace {

// Coordinates stay in the plain texture's units and cairo does the scaling, so a twin is drawn
// anew at double size, not enlarged from pixels.
void writeTexture(const SheetPlan& plan, int scale, const std::string& path) {
    const Size t = plan.layout.texture;
    cairo_surface_t* surf =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.w * scale, t.h * scale);
    cairo_t* cr = cairo_create(surf);
    cairo_scale(cr, scale, scale);
    for (size_t i = 0; i < plan.pictures.size(); ++i) {
        const Picture& p = plan.pictures[i];
        if (p.blank) continue;
        drawPicture(cr, p.x, p.y, p.w, p.h, p.label, p.look);
    }
    cairo_destroy(cr);
    cairo_status_t st = cairo_surface_write_to_png(surf, path.c_str());
    cairo_surface_destroy(surf);
    // The status is kept so that the surface can be released before throwing.
    if (st != CAIRO_STATUS_SUCCESS) throw Error("cannot write " + path);
}

}  // namespace

// A frame list gets one texture and returns early; other sheets get a descriptor too, and a second
// pair of files if the plan has twin frames.
void writeSheet(const SheetPlan& plan, const std::string& assetsRoot) {
    const Layout& L = plan.layout;
    if (plan.frameList) {
        std::string base = assetsRoot + "/" + plan.path;
        makeDirs(base.substr(0, base.rfind('/')));
        writeTexture(plan, 1, base + ".png");
        writeTextFile(base + ".json", frameListJson(L));
        return;
    }
    // Modules are named from the resources root; the output is its "Assets" folder.
    std::string rel = moduleToPath(L.module);
    // The seven characters of "Assets/" are cut off below, so the prefix is checked before
    // anything is written.
    if (rel.rfind("Assets/", 0) != 0) throw Error(L.module + ": a module name begins with Assets.");
    std::string base = assetsRoot + "/" + rel.substr(7);
    makeDirs(base.substr(0, base.rfind('/')));
    writeTexture(plan, 1, base + ".png");
    writeTextFile(base + ".json", descriptorJson(L));
    if (!plan.twinFull) return;
    Layout twin = L;
    twin.module = L.module + "@2x";
    twin.texture = {L.texture.w * 2, L.texture.h * 2};
    for (size_t i = 0; i < twin.frames.size(); ++i) {
        Frame& f = twin.frames[i];
        // Positions, sizes and offsets double, but the full frame comes from twinFull, which may
        // hold a size set by hand for that row.
        f.x *= 2, f.y *= 2, f.width *= 2, f.height *= 2, f.sourceX *= 2, f.sourceY *= 2;
        if (f.hasSource)
            f.sourceWidth = (*plan.twinFull)[i].w, f.sourceHeight = (*plan.twinFull)[i].h;
    }
    // A twin's full frames may be a pixel less than twice the plain ones.
    auto bad = checkLayout(twin, 1);
    // The twin is checked before its files are written, and only the first problem is reported.
    if (!bad.empty()) throw Error(bad.front());
    writeTexture(plan, 2, base + "@2x.png");
    writeTextFile(base + "@2x.json", descriptorJson(twin));
}

}  // namespace assetgen
