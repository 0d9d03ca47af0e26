// Reading a screen as a person sees it: what can be pressed, where, what covers it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "app/gameConf/gameConf.h"
#include "corelib/net/coreUser.h"
#include "engine/input.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "walker/walker.h"

namespace walker {

namespace {

using engine::DisplayObject;
using engine::DisplayObjectRef;

bool shown(const DisplayObject* o) {
    for (; o; o = o->parent())
        if (!o->isVisible || o->alpha < 0.01) return false;
    return true;
}

bool listens(const DisplayObject* o) {
    return engine::runtime().input().hasListeners(o) || o->hasEventListener("touch") ||
           o->hasEventListener("tap");
}

bool within(const DisplayObject* o, const DisplayObject* ancestor) {
    for (; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

std::string squeeze(std::string s, size_t max = 24) {
    for (auto& c : s)
        if (c == '\n' || c == '\t' || c == '"') c = ' ';
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    if (s.size() > max) s = s.substr(0, max);
    return s;
}

const engine::Text* firstText(const DisplayObject& o) {
    if (auto* t = dynamic_cast<const engine::Text*>(&o))
        return t->text().empty() || !o.isVisible ? nullptr : t;
    if (auto* g = dynamic_cast<const engine::Group*>(&o))
        for (auto& c : g->children())
            if (auto* t = firstText(*c)) return t;
    return nullptr;
}

std::string firstPicture(const DisplayObject& o) {
    if (auto* img = dynamic_cast<const engine::Image*>(&o)) {
        if (!img->texture()) return "";
        std::string k = img->texture()->key();
        auto slash = k.find_last_of("/:");
        if (slash != std::string::npos) k = k.substr(slash + 1);
        auto dot = k.rfind('.');
        return dot == std::string::npos ? k : k.substr(0, dot);
    }
    if (auto* g = dynamic_cast<const engine::Group*>(&o))
        for (auto& c : g->children())
            if (auto p = firstPicture(*c); !p.empty()) return p;
    return "";
}

// The name a person would give it: its own name, the text on it, its picture, or
// the nearest named holder with the way down to it.
std::string labelOf(const DisplayObject& o) {
    if (!o.name.empty()) return o.name;
    if (auto* t = firstText(o)) return "\"" + squeeze(t->text()) + "\"";
    if (auto p = firstPicture(o); !p.empty()) {
        // A picture in a named holder (a word card) goes by the holder's name.
        const DisplayObject* holder = o.parent();
        if (holder && !holder->name.empty() && holder->name.rfind("scenes.", 0) != 0 &&
            holder->name.find("Layer") == std::string::npos)
            return holder->name + "<" + p + ">";
        return "<" + p + ">";
    }
    std::string way;
    for (const DisplayObject* c = &o; c->parent(); c = c->parent()) {
        const auto& kids = c->parent()->children();
        auto it = std::find_if(kids.begin(), kids.end(),
                               [c](const DisplayObjectRef& k) { return k.get() == c; });
        way = std::to_string(it - kids.begin()) + (way.empty() ? "" : "." + way);
        if (!c->parent()->name.empty()) return c->parent()->name + "#" + way;
    }
    return "#" + way;
}

// Its name or picture says so, word for word ("backBtn", "endBack", "home_button";
// not "feedback").
std::vector<std::string> wordsOf(const std::string& s) {
    std::vector<std::string> words;
    std::string w;
    for (size_t i = 0; i <= s.size(); ++i) {
        const char c = i < s.size() ? s[i] : ' ';
        const bool upper = std::isupper((unsigned char)c);
        if (!std::isalpha((unsigned char)c) || (upper && !w.empty())) {
            if (!w.empty()) words.push_back(w);
            w.clear();
        }
        if (std::isalpha((unsigned char)c)) w += char(std::tolower((unsigned char)c));
    }
    return words;
}

bool looksLikeBack(const DisplayObject& o, const std::string& label) {
    for (const auto& word : wordsOf(label + " " + firstPicture(o)))
        for (const char* b : {"back", "home", "close", "exit", "quit", "leave", "retour", "cross"})
            if (word == b) return true;
    return false;
}

bool looksLikePager(const DisplayObject& o, const std::string& label) {
    for (const auto& word : wordsOf(label + " " + firstPicture(o)))
        for (const char* b : {"arrow", "next", "prev", "previous", "page", "left", "right", "more",
                              "scroll", "tab", "up", "down"})
            if (word == b) return true;
    return false;
}

void gather(const DisplayObjectRef& o, const std::string& id,
            std::vector<std::pair<DisplayObjectRef, std::string>>& out) {
    if (!o->isVisible || o->alpha < 0.01) {
        if (!o->isHitTestable) return;
    }
    if (listens(o.get())) out.push_back({o, id});
    if (auto* g = dynamic_cast<engine::Group*>(o.get())) {
        const auto& kids = g->children();
        for (size_t i = 0; i < kids.size(); ++i)
            gather(kids[i], id.empty() ? std::to_string(i) : id + "/" + std::to_string(i), out);
    }
}

// Whether a picture is drawn at the content point: one with clear parts (a round
// planet in its square) hides nothing where it is clear.
bool opaqueAt(const DisplayObject& o, double x, double y) {
    auto* img = dynamic_cast<const engine::Image*>(&o);
    if (!img || !img->texture() || img->fill || img->path.any()) return true;
    const engine::Texture& t = *img->texture();
    const auto lb = o.localBounds();
    if (lb.width() <= 0 || lb.height() <= 0 || t.width() <= 0 || t.height() <= 0) return true;
    // The part of the texture drawn and where: the whole, or a frame of a sheet
    // (a character's animation, the home's wheel) within its full, trimmed size.
    engine::Bounds src{0, 0, double(t.width()), double(t.height())}, dst = lb;
    if (const auto& sheet = img->sheet()) {
        const engine::SheetFrame* f = sheet->frame(img->frame());
        if (!f || f->width <= 0 || f->height <= 0) return false;
        const double rx = sheet->pixelRatioX(), ry = sheet->pixelRatioY();
        src = {f->x * rx, f->y * ry, (f->x + f->width) * rx, (f->y + f->height) * ry};
        const double sx = lb.width() / std::max(1, f->fullWidth());
        const double sy = lb.height() / std::max(1, f->fullHeight());
        const double ox = f->trimmed ? f->sourceX : 0, oy = f->trimmed ? f->sourceY : 0;
        dst = {lb.xMin + ox * sx, lb.yMin + oy * sy, lb.xMin + (ox + f->width) * sx,
               lb.yMin + (oy + f->height) * sy};
    }
    const auto p = o.contentToLocal(x, y);
    if (p.x < dst.xMin || p.x >= dst.xMax || p.y < dst.yMin || p.y >= dst.yMax) return false;
    const int px =
        std::clamp(int(src.xMin + (p.x - dst.xMin) / dst.width() * src.width()), 0, t.width() - 1);
    const int py = std::clamp(int(src.yMin + (p.y - dst.yMin) / dst.height() * src.height()), 0,
                              t.height() - 1);
    return (t.pixel(px, py) >> 24) >= 128;
}

// What hides the object at the point: the top-most thing drawn there, unless
// that is the object's own (null then, and `reached` set).
const DisplayObject* coverAt(const DisplayObject& o, const DisplayObject* self, double x, double y,
                             bool& reached) {
    if (!o.isHitTestable && !(o.isVisible && o.alpha >= 0.01)) return nullptr;
    if (auto* g = dynamic_cast<const engine::Group*>(&o)) {
        if (g->clipRect() && !g->hitTest(x, y)) return nullptr;
        const auto& kids = g->children();
        for (auto it = kids.rbegin(); it != kids.rend() && !reached; ++it) {
            if (within(it->get(), self) && (*it)->hitTest(x, y))
                reached = true;
            else if (auto* c = coverAt(**it, self, x, y, reached))
                return c;
        }
        return nullptr;
    }
    return o.hitTest(x, y) && opaqueAt(o, x, y) ? &o : nullptr;
}

// A mark drawn wholly on a control that hears nothing itself (the white centre
// of the current page's dot) is part of the control's look: it hides nothing
// beside it and a tap on it still reaches the control.
bool marks(const DisplayObject& cover, const engine::Bounds& control) {
    if (listens(&cover)) return false;
    const auto m = cover.contentBounds();
    return m.xMin >= control.xMin && m.yMin >= control.yMin && m.xMax <= control.xMax &&
           m.yMax <= control.yMax;
}

engine::Bounds contentArea() {
    engine::Bounds a;
    a.add(engine::Point{0, 0});
    a.add(engine::Point{double(engine::display::contentWidth()),
                        double(engine::display::contentHeight())});
    return a;
}

// The popup on top: the overlay's last shown child, else something of the
// scene's own over the whole screen that takes the touches (its veil).
const DisplayObject* topObject() {
    auto& sm = engine::composer();
    const DisplayObject* top = nullptr;
    for (auto& c : sm.overlayLayer()->children())
        if (shown(c.get()) && !dynamic_cast<engine::native::TextField*>(c.get())) top = c.get();
    if (top) return top;
    const auto area = contentArea();
    auto veil = engine::runtime().input().listenerAt(area.width() * 0.03, area.height() * 0.97);
    if (!veil) return nullptr;
    auto b = veil->contentBounds();
    const double covered = (std::min(b.xMax, area.xMax) - std::max(b.xMin, area.xMin)) *
                           (std::min(b.yMax, area.yMax) - std::max(b.yMin, area.yMin));
    if (covered >= 0.9 * area.width() * area.height() && labelOf(*veil) != sm.currentName() &&
        !dynamic_cast<engine::Group*>(veil.get()))
        return veil.get();  // held by the scene's tree
    return nullptr;
}

}  // namespace

std::string screenKey() {
    auto& sm = engine::composer();
    std::string key = sm.currentName();
    const engine::Value& p = sm.currentParams();
    std::string args;
    for (const char* k : {"license", "licence", "tab", "page"}) {
        engine::Value v = p.isTable() ? p.get(k) : engine::Value();
        if (v.isString() && !v.strRef().empty()) args += (args.empty() ? "" : "/") + v.strRef();
    }
    // Logged in with an account (the admin walk): the screens show its menus.
    if (corelib::coreUser().isExplicitLogin())
        args += (args.empty() ? "" : "/") + std::string("account");
    if (!args.empty()) key += "[" + args + "]";
    // The activity a screen was opened on (the series' tab), apart from the home's,
    // which only says where to scroll to.
    engine::Value activity = p.isTable() ? p.get("activity") : engine::Value();
    if (activity.isString() && !activity.strRef().empty() &&
        sm.currentName() != app::gameConfLoader().HOMESCREEN())
        key += "(" + activity.strRef() + ")";
    const DisplayObject* popup = topObject();
    if (popup) key += "{" + labelOf(*popup) + "}";
    return key;
}

const void* topPopup() { return topObject(); }

void keepPictures() {
    // Pictures of the resources do not change: held here, the cache hands them to
    // the next start of the app instead of decoding them again.
    static std::map<std::string, std::shared_ptr<engine::Texture>> kept;
    std::function<void(const DisplayObject&)> walk = [&](const DisplayObject& o) {
        if (auto* img = dynamic_cast<const engine::Image*>(&o)) {
            const auto& t = img->texture();
            if (t && t->key().rfind("0:", 0) == 0) kept.emplace(t->key(), t);
        }
        if (auto* g = dynamic_cast<const engine::Group*>(&o))
            for (auto& c : g->children()) walk(*c);
    };
    walk(*engine::display::stageRef());
}

std::string loose(const std::string& key) {
    auto open = key.find('('), close = key.find(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return key;
    return key.substr(0, open) + key.substr(close + 1);
}

std::string screenSignature() {
    std::vector<std::pair<DisplayObjectRef, std::string>> found;
    gather(engine::display::stageRef(), "", found);
    std::string sig = screenKey();
    for (auto& [obj, id] : found) {
        if (!shown(obj.get())) continue;
        // Where it is and how faded (a veil fading out is not settled yet).
        auto p = obj->localToContent(0, 0);
        sig += ";" + id + "@" + std::to_string(int(p.x / 25)) + "," +
               std::to_string(int(p.y / 25)) + "," + std::to_string(int(obj->alpha * 10));
    }
    return sig;
}

std::string labelAt(double x, double y) {
    auto first = engine::runtime().input().listenerAt(x, y);
    return first ? labelOf(*first) : "";
}

namespace {

bool hasListeningInside(const DisplayObject& o) {
    if (listens(&o)) return true;
    if (auto* g = dynamic_cast<const engine::Group*>(&o))
        for (auto& c : g->children())
            if (hasListeningInside(*c)) return true;
    return false;
}

// Named things shown on a control or beside it (its siblings), that hear nothing
// themselves: the buttons a panel tells apart by where the touch falls.
std::vector<DisplayObjectRef> partsOf(const DisplayObject& control) {
    std::vector<DisplayObjectRef> out;
    const auto cb = control.contentBounds();
    auto consider = [&](const DisplayObjectRef& o) {
        if (o.get() == &control || o->name.empty() || !shown(o.get()) || hasListeningInside(*o))
            return false;
        auto b = o->contentBounds();
        if (b.width() < 16 || b.height() < 16 ||
            b.width() * b.height() > 0.6 * cb.width() * cb.height())
            return false;
        out.push_back(o);
        return true;
    };
    std::function<void(const DisplayObject&)> inside = [&](const DisplayObject& o) {
        if (auto* g = dynamic_cast<const engine::Group*>(&o))
            for (auto& c : g->children())
                if (out.size() < 16 && !consider(c)) inside(*c);
    };
    inside(control);
    if (auto* parent = control.parent())
        for (auto& c : parent->children())
            if (out.size() < 16 && c.get() != &control) consider(c);
    return out;
}

std::vector<Control> read(int grid, bool covers, const std::string* only) {
    std::vector<std::pair<DisplayObjectRef, std::string>> found;
    gather(engine::display::stageRef(), "", found);
    const auto area = contentArea();
    auto& input = engine::runtime().input();
    std::vector<Control> out;
    // Known by what it shows, so that a control raised to the front (a dragged
    // piece) is still the same; the same label again gets its rank among all
    // the listening objects, on screen or not (the plots of a scrolled world).
    std::map<std::string, int> ranks;
    for (auto& [obj, path] : found) {
        const std::string label = labelOf(*obj);
        const int rank = ++ranks[label];
        const std::string id = rank == 1 ? label : label + "~" + std::to_string(rank);
        if (!shown(obj.get()) && !obj->isHitTestable) continue;
        auto b = obj->contentBounds();
        if (b.empty()) continue;
        // Looking for one control, another matters only by the parts drawn on it
        // (they rank among the labels) and only where a tap reaches it.
        const bool other = only && id != *only;
        std::vector<DisplayObjectRef> parts;
        if (label.rfind("scenes.", 0) != 0) parts = partsOf(*obj);
        if (other && parts.empty()) continue;
        Control c;
        c.obj = obj;
        c.bounds = b;
        // A grid over the part on screen: where a tap reaches it, and where another
        // drawn object lies over it.
        const double x0 = std::max(b.xMin, area.xMin), x1 = std::min(b.xMax, area.xMax);
        const double y0 = std::max(b.yMin, area.yMin), y1 = std::min(b.yMax, area.yMax);
        if (x0 >= x1 || y0 >= y1) continue;
        const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
        double best = 1e18;
        bool reached = false;
        std::map<std::string, int> coverers;
        for (int i = 0; i < grid && !(other && reached); ++i)
            for (int j = 0; j < grid; ++j) {
                const double x = x0 + (x1 - x0) * (i + 0.5) / grid,
                             y = y0 + (y1 - y0) * (j + 0.5) / grid;
                if (!obj->hitTest(x, y)) continue;
                ++c.points;
                if (covers) {
                    bool reached = false;
                    auto* top = coverAt(*engine::display::stageRef(), obj.get(), x, y, reached);
                    if (top && !marks(*top, b)) {
                        ++c.covered;
                        ++coverers[labelOf(*top)];
                    }
                }
                // Pressed only where it is the first to hear the tap (not a control inside it).
                auto first = input.listenerAt(x, y);
                if (first.get() != obj.get()) continue;
                reached = true;
                if (other) break;
                const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                if (d < best) {
                    best = d;
                    c.at = {x, y};
                }
            }
        if (!reached) continue;
        int most = 0;
        for (auto& [name, n] : coverers)
            if (n > most) most = n, c.coverer = name;
        c.label = label;
        c.id = id;
        c.field = dynamic_cast<engine::native::TextField*>(obj.get()) != nullptr;
        c.back = looksLikeBack(*obj, c.label);
        c.pager = looksLikePager(*obj, c.label);
        const auto holder = c.obj;
        if (!other) out.push_back(std::move(c));
        // Buttons drawn on a control that hears the touches for them (a popup
        // panel that tells its buttons apart itself): each pressed at its centre.
        for (const auto& part : parts) {
            const std::string plabel = part->name;
            const int prank = ++ranks[plabel];
            const std::string pid = prank == 1 ? plabel : plabel + "~" + std::to_string(prank);
            if (only && pid != *only) continue;
            auto pb = part->contentBounds();
            const double px = (pb.xMin + pb.xMax) / 2, py = (pb.yMin + pb.yMax) / 2;
            if (px < area.xMin || px > area.xMax || py < area.yMin || py > area.yMax) continue;
            if (input.listenerAt(px, py).get() != holder.get()) continue;
            Control pc;
            pc.obj = part;
            pc.bounds = pb;
            pc.at = {px, py};
            pc.points = 1;
            pc.label = plabel;
            pc.id = pid;
            pc.back = looksLikeBack(*part, plabel);
            pc.pager = looksLikePager(*part, plabel);
            out.push_back(std::move(pc));
        }
    }
    std::stable_partition(out.begin(), out.end(), [](const Control& c) { return c.field; });
    return out;
}

}  // namespace

std::vector<Control> controls(int grid, bool covers) { return read(grid, covers, nullptr); }

std::optional<Control> control(const std::string& id) {
    auto found = read(3, false, &id);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// The ids of placement(), in tree order: its label, or where several share it
// (the buttons of each word card) the label within its nearest named holder, so
// that an id follows its holder however the holders are ordered; ~N tells the
// Nth of one holder apart.
static std::vector<std::string> placedIds(
    const std::vector<std::pair<DisplayObjectRef, std::string>>& found) {
    std::map<std::string, int> uses, ranks;
    std::vector<std::string> labels;
    for (auto& [obj, path] : found) labels.push_back(labelOf(*obj));
    for (const auto& l : labels) ++uses[l];
    std::vector<std::string> out;
    for (size_t i = 0; i < found.size(); ++i) {
        std::string id = labels[i];
        if (uses[id] > 1)
            for (const DisplayObject* p = found[i].first->parent(); p; p = p->parent())
                if (!p->name.empty()) {
                    if (p->name.rfind("scenes.", 0) != 0 && labels[i].rfind(p->name, 0) != 0)
                        id = p->name + "/" + id;
                    break;
                }
        const int rank = ++ranks[id];
        out.push_back(rank == 1 ? id : id + "~" + std::to_string(rank));
    }
    return out;
}

std::vector<std::pair<std::string, bool>> placement() {
    std::vector<std::pair<DisplayObjectRef, std::string>> found;
    gather(engine::display::stageRef(), "", found);
    const auto ids = placedIds(found);
    const auto area = contentArea();
    std::vector<std::pair<std::string, bool>> out;
    // Under a popup only what it shows (or what is drawn over it) is placed: what
    // lies beneath belongs to the screen, judged where the screen is walked.
    const DisplayObject* popup = topObject();
    bool above = popup == nullptr;
    for (size_t i = 0; i < found.size(); ++i) {
        const auto& obj = found[i].first;
        above = above || within(obj.get(), popup);
        if (!above || !shown(obj.get())) continue;
        auto b = obj->contentBounds();
        if (b.empty() || b.width() < 4 || b.height() < 4) continue;
        // A world or a backdrop larger than the screen is not placed on it, nor is
        // what a scrolling box holds (a person scrolls it).
        if (b.width() > area.width() + 1 || b.height() > area.height() + 1) continue;
        bool boxed = false;
        for (const DisplayObject* p = obj->parent(); p && !boxed; p = p->parent())
            boxed = dynamic_cast<const engine::Container*>(p) != nullptr;
        if (boxed) continue;
        const double w = std::max(0.0, std::min(b.xMax, area.xMax) - std::max(b.xMin, area.xMin));
        const double h = std::max(0.0, std::min(b.yMax, area.yMax) - std::max(b.yMin, area.yMin));
        out.push_back({ids[i], w * h >= 0.75 * b.width() * b.height()});
    }
    return out;
}

std::vector<Scroll> scrollsFor(const std::set<std::string>& ids) {
    std::vector<std::pair<DisplayObjectRef, std::string>> found;
    gather(engine::display::stageRef(), "", found);
    const auto area = contentArea();
    std::vector<Scroll> out;
    std::set<const DisplayObject*> holders;
    const auto placed = placedIds(found);
    auto add = [&](Scroll s) {
        for (const auto& o : out)
            if (o.dx == s.dx && o.dy == s.dy && std::abs(o.x - s.x) < 1 && std::abs(o.y - s.y) < 1)
                return;
        out.push_back(s);
    };
    for (size_t i = 0; i < found.size(); ++i) {
        const auto& obj = found[i].first;
        if (!ids.count(placed[i])) continue;
        const auto b = obj->contentBounds();
        // The list: the nearest holder a part of which shows on the screen.
        const DisplayObject* holder = obj->parent();
        engine::Bounds seen;
        for (; holder && holder->parent(); holder = holder->parent()) {
            const auto hb = holder->contentBounds();
            const double x0 = std::max(hb.xMin, area.xMin), x1 = std::min(hb.xMax, area.xMax);
            const double y0 = std::max(hb.yMin, area.yMin), y1 = std::min(hb.yMax, area.yMax);
            if (x1 - x0 >= 40 && y1 - y0 >= 40) {
                seen = {x0, y0, x1, y1};
                break;
            }
        }
        if (!holder || !holder->parent() || !holders.insert(holder).second) continue;
        const double x = (seen.xMin + seen.xMax) / 2, y = (seen.yMin + seen.yMax) / 2;
        // Along the side it lies off, both ways: back to the start of the list too.
        if (b.xMin < area.xMin || b.xMax > area.xMax) {
            const double d = std::min(seen.width() * 0.6, area.width() * 0.4);
            add({x + d / 2, y, -d, 0});
            add({x - d / 2, y, d, 0});
        }
        if (b.yMin < area.yMin || b.yMax > area.yMax) {
            const double d = std::min(seen.height() * 0.6, area.height() * 0.4);
            add({x, y + d / 2, 0, -d});
            add({x, y - d / 2, 0, d});
        }
    }
    return out;
}

std::string scrollKey(const Scroll& s) {
    return "drag " + std::to_string(int(s.dx)) + " " + std::to_string(int(s.dy)) + " " +
           std::to_string(int(s.x)) + " " + std::to_string(int(s.y));
}

std::optional<Scroll> parseScroll(const std::string& key) {
    Scroll s;
    if (key.rfind("drag ", 0) != 0 ||
        std::sscanf(key.c_str() + 5, "%lf %lf %lf %lf", &s.dx, &s.dy, &s.x, &s.y) != 4)
        return std::nullopt;
    return s;
}

std::vector<std::string> shownTexts() {
    std::vector<std::string> out;
    std::function<void(const DisplayObjectRef&)> walk = [&](const DisplayObjectRef& o) {
        if (!o->isVisible || o->alpha < 0.01) return;
        if (auto* t = dynamic_cast<const engine::Text*>(o.get()))
            if (!t->text().empty()) out.push_back(t->text());
        if (auto* g = dynamic_cast<engine::Group*>(o.get()))
            for (auto& c : g->children()) walk(c);
    };
    walk(engine::display::stageRef());
    return out;
}

bool textShown(const std::string& text) {
    if (text.empty()) return false;
    for (auto& t : shownTexts())
        if (t.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace walker
