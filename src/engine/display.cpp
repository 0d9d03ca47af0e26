#include "engine/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/renderer.h"
#include "engine/runtime.h"
#include "engine/text.h"
#include "engine/texture.h"

namespace engine {

namespace {
Logger llog("DISPLAY");

struct State {
    int pixelW = 1200, pixelH = 800;
    display::ContentArea area;
    double ppu = 1;
    Color background{0, 0, 0, 1};
    std::shared_ptr<Group> stage;
    std::function<void(const display::Creation&)> onCreateBegin;
    std::function<void(DisplayObject&, const display::Creation&)> onCreate;
    std::function<void(DisplayObject&)> onRemove;
    std::vector<std::weak_ptr<Sprite>> sprites;
    std::map<std::string, std::vector<std::string>> composites;
    std::vector<std::pair<Point, std::function<void(Color)>>> samples;
};
State& st() {
    static State s;
    return s;
}

display::Creation beginCreation(const char* factory, std::string path = {},
                                BaseDir base = BaseDir::Resources) {
    display::Creation c{factory, std::move(path), base};
    if (st().onCreateBegin) st().onCreateBegin(c);
    return c;
}

template <class T>
std::shared_ptr<T> place(Group* parent, std::shared_ptr<T> obj, const display::Creation& c) {
    (parent ? *parent : display::stage()).insert(obj);
    if (st().onCreate) st().onCreate(*obj, c);
    return obj;
}

std::string stripFilterPrefix(std::string_view key) {
    for (std::string_view pre : {"fill.effect.", "effect."})
        if (key.substr(0, pre.size()) == pre) return std::string(key.substr(pre.size()));
    return {};
}
}  // namespace

std::vector<std::string> compositeStages(const std::string& name) {
    auto it = st().composites.find(name);
    return it == st().composites.end() ? std::vector<std::string>{} : it->second;
}

void defineCompositeFilter(const std::string& name, const std::vector<std::string>& stages) {
    std::string n = name.rfind("filter.", 0) == 0 ? name.substr(7) : name;
    if (n.rfind("composite.", 0) == 0) n = n.substr(10);
    st().composites[n] = stages;
}

BlendMode blendModeFromName(std::string_view n) {
    if (n == "add") return BlendMode::Add;
    if (n == "multiply") return BlendMode::Multiply;
    if (n == "screen") return BlendMode::Screen;
    return BlendMode::Normal;
}

Paint Paint::image(const std::string& path, BaseDir base) {
    Paint p;
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return p;
    p.kind = Kind::Image;
    p.texture = sel.texture;
    return p;
}

Paint Paint::sheetFrame(std::shared_ptr<ImageSheet> sheet, int frame) {
    Paint p;
    if (!sheet || !sheet->frame(frame)) return p;
    p.kind = Kind::Image;
    p.sheet = std::move(sheet);
    p.frame = frame;
    return p;
}

std::shared_ptr<Mask> newMask(const std::string& path, BaseDir base) {
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    auto m = std::make_shared<Mask>();
    m->texture = sel.texture;
    return m;
}

// ---- Digests ----

void LookDigest::add(const std::string& s) { add(std::uint64_t(std::hash<std::string>{}(s))); }

void LookDigest::add(const Paint& p) {
    add(int(p.kind));
    if (p.kind == Paint::Kind::None) return;
    add(p.color);
    if (p.kind == Paint::Kind::Gradient) {
        add(p.color2);
        add(p.direction);
    } else if (p.kind == Paint::Kind::Image) {
        const Texture* t = p.sheet ? p.sheet->texture().get() : p.texture.get();
        add(t ? t->id() : 0);
        add(t ? t->generation() : 0);
        if (p.sheet)
            if (const SheetFrame* f = p.sheet->frame(p.frame))
                add(f->x), add(f->y), add(f->width), add(f->height);
        add(p.scaleX), add(p.scaleY), add(p.x), add(p.y);
    }
}

// ---- DisplayObject ----

namespace {
std::uint64_t nextObjectId() {
    static std::uint64_t next = 0;
    return ++next;
}
}  // namespace

DisplayObject::DisplayObject() : objectId_(nextObjectId()) {}

void DisplayObject::digestLook(LookDigest& d) const {
    d.add(tint_);
    d.add(lookVersion_);
}
DisplayObject::~DisplayObject() = default;

void DisplayObject::removeSelf() {
    if (parent_) parent_->remove(this);
}

bool DisplayObject::isOnStage() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    return o == st().stage.get();
}

Matrix DisplayObject::localMatrix() const {
    Matrix m = Matrix::translation(x, y);
    if (rotation != 0) m = m * Matrix::rotationDeg(rotation);
    if (xScale != 1 || yScale != 1) m = m * Matrix::scaling(xScale, yScale);
    return m;
}

Matrix DisplayObject::contentMatrix() const {
    if (!parent_) return localMatrix();
    Point off = parent_->childOffset();
    return parent_->contentMatrix() * Matrix::translation(off.x, off.y) * localMatrix();
}

Bounds DisplayObject::localBounds() const {
    double w = width(), h = height();
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

Bounds DisplayObject::contentBounds() const { return contentMatrix().map(localBounds()); }

Point DisplayObject::localToContent(double lx, double ly) const {
    return contentMatrix().apply({lx, ly});
}
Point DisplayObject::contentToLocal(double cx, double cy) const {
    return contentMatrix().inverse().apply({cx, cy});
}

bool DisplayObject::hitTest(double cx, double cy) const {
    Point p = contentToLocal(cx, cy);
    return localBounds().contains(p);
}

std::optional<double> DisplayObject::getProperty(std::string_view k) const {
    if (k == "x") return x;
    if (k == "y") return y;
    if (k == "rotation") return rotation;
    if (k == "xScale") return xScale;
    if (k == "yScale") return yScale;
    if (k == "alpha") return alpha;
    if (k == "anchorX") return anchorX;
    if (k == "anchorY") return anchorY;
    if (k == "width") return width();
    if (k == "height") return height();
    if (k == "contentWidth") return contentBounds().width();
    if (k == "contentHeight") return contentBounds().height();
    if (mask) {
        if (k == "maskX") return mask->x;
        if (k == "maskY") return mask->y;
        if (k == "maskScaleX") return mask->xScale;
        if (k == "maskScaleY") return mask->yScale;
        if (k == "maskRotation") return mask->rotation;
    }
    if (filter) {
        std::string p = stripFilterPrefix(k);
        if (!p.empty()) {
            auto it = filter->params.find(p);
            if (it != filter->params.end()) return it->second;
        }
    }
    return std::nullopt;
}

bool DisplayObject::setProperty(std::string_view k, double v) {
    if (k == "x")
        x = v;
    else if (k == "y")
        y = v;
    else if (k == "rotation")
        rotation = v;
    else if (k == "xScale")
        xScale = v;
    else if (k == "yScale")
        yScale = v;
    else if (k == "alpha")
        alpha = std::clamp(v, 0.0, 1.0);
    else if (k == "anchorX")
        anchorX = v;
    else if (k == "anchorY")
        anchorY = v;
    else if (k == "width")
        setWidth(v);
    else if (k == "height")
        setHeight(v);
    else if (mask && k == "maskX")
        mask->x = v;
    else if (mask && k == "maskY")
        mask->y = v;
    else if (mask && k == "maskScaleX")
        mask->xScale = v;
    else if (mask && k == "maskScaleY")
        mask->yScale = v;
    else if (mask && k == "maskRotation")
        mask->rotation = v;
    else if (std::string p = stripFilterPrefix(k); filter && !p.empty())
        filter->params[p] = v;
    else
        return false;
    return true;
}

int DisplayObject::addEventListener(const std::string& eventName, Listener fn) {
    int id = nextListenerId_++;
    listeners_.push_back({id, eventName, std::move(fn)});
    return id;
}

bool DisplayObject::removeEventListener(int id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [id](const ListenerEntry& e) { return e.id == id; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

void DisplayObject::removeEventListeners(const std::string& eventName) {
    std::erase_if(listeners_, [&](const ListenerEntry& e) { return e.name == eventName; });
}

bool DisplayObject::hasEventListener(const std::string& eventName) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const ListenerEntry& e) { return e.name == eventName; });
}

bool DisplayObject::dispatchEvent(const std::string& eventName, const Value& event) {
    // A listener may add or remove listeners; run over a snapshot.
    std::vector<Listener> fns;
    for (const auto& e : listeners_)
        if (e.name == eventName) fns.push_back(e.fn);
    auto keep = shared_from_this();
    for (auto& fn : fns)
        if (fn && fn(event)) return true;
    return false;
}

// ---- Group ----

Group::Group() = default;
Group::~Group() {
    for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(DisplayObjectRef child) { insert(children_.size(), std::move(child)); }

void Group::insert(size_t index, DisplayObjectRef child) {
    if (!child || child.get() == this) return;
    // A group cannot go inside its own subtree.
    for (Group* p = this; p; p = p->parent_)
        if (p == child.get()) return;
    if (child->parent_ == this) {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end()) {
            size_t old = size_t(it - children_.begin());
            // Already there (a stroke brought to the front at every move): nothing
            // moves, and nothing it holds needs drawing again.
            if (std::min(index, children_.size() - 1) == old) return;
            children_.erase(it);
            if (index > old) --index;
        }
    } else if (child->parent_) {
        Group* old = child->parent_;
        std::erase(old->children_, child);
    }
    // Moved in front of or behind others: the renderer draws it (and what it holds) again.
    child->lookChanged();
    index = std::min(index, children_.size());
    child->parent_ = this;
    children_.insert(children_.begin() + long(index), std::move(child));
}

void Group::remove(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const DisplayObjectRef& c) { return c.get() == child; });
    if (it == children_.end()) return;
    DisplayObjectRef keep = *it;
    if (st().onRemove) st().onRemove(*keep);
    // The hook may have moved things around; look again.
    it = std::find(children_.begin(), children_.end(), keep);
    if (it != children_.end()) children_.erase(it);
    keep->parent_ = nullptr;
}

void Group::removeAll() {
    while (!children_.empty()) remove(children_.back().get());
}

DisplayObjectRef Group::child(size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

void Group::toFront(DisplayObject* c) {
    if (c && c->parent_ == this) insert(children_.size(), c->shared_from_this());
}
void Group::toBack(DisplayObject* c) {
    if (c && c->parent_ == this) insert(0, c->shared_from_this());
}

DisplayObjectRef Group::findByName(std::string_view n) const {
    for (const auto& c : children_) {
        if (c->name == n) return c;
        if (auto* g = dynamic_cast<Group*>(c.get()))
            if (auto f = g->findByName(n)) return f;
    }
    return nullptr;
}

namespace {
Bounds childrenBounds(const Group& g) {
    Bounds b;
    for (const auto& c : g.children()) b.add(c->localMatrix().map(c->localBounds()));
    return b;
}
}  // namespace

Point Group::childOffset() const {
    if (!anchorChildren) return {0, 0};
    Bounds b = childrenBounds(*this);
    if (b.empty()) return {0, 0};
    return {-(b.xMin + anchorX * b.width()), -(b.yMin + anchorY * b.height())};
}

Bounds Group::localBounds() const {
    Bounds b = childrenBounds(*this);
    if (b.empty()) return b;
    Point o = childOffset();
    return {b.xMin + o.x, b.yMin + o.y, b.xMax + o.x, b.yMax + o.y};
}

double Group::width() const { return localBounds().width(); }
double Group::height() const { return localBounds().height(); }

bool Group::hitTest(double cx, double cy) const {
    for (const auto& c : children_)
        if (c->isVisible && c->hitTest(cx, cy)) return true;
    return false;
}

void Group::drawContent(RenderBackend&, double) const {}  // the renderer walks the children

// ---- Container ----

Container::Container(double w, double h) {
    width_ = w;
    height_ = h;
    anchorChildren = true;
}
Bounds Container::localBounds() const { return DisplayObject::localBounds(); }
bool Container::hitTest(double cx, double cy) const {
    return DisplayObject::hitTest(cx, cy) && Group::hitTest(cx, cy);
}
Point Container::childOffset() const { return {0, 0}; }
std::optional<Bounds> Container::clipRect() const { return DisplayObject::localBounds(); }

// ---- Image ----

Image::Image(std::shared_ptr<Texture> tex, double w, double h) : texture_(std::move(tex)) {
    width_ = w;
    height_ = h;
}

Image::Image(std::shared_ptr<ImageSheet> sheet, int frame)
    : sheet_(std::move(sheet)), frame_(frame) {
    if (sheet_) {
        texture_ = sheet_->texture();
        if (const SheetFrame* f = sheet_->frame(frame)) {
            width_ = f->fullWidth();
            height_ = f->fullHeight();
        }
    }
}

std::optional<double> Image::getProperty(std::string_view k) const {
    if (k.substr(0, 5) == "path." && k.size() == 7) {
        const double* v[] = {&path.x1, &path.y1, &path.x2, &path.y2,
                             &path.x3, &path.y3, &path.x4, &path.y4};
        int i = (k[6] - '1') * 2 + (k[5] == 'y');
        if (i >= 0 && i < 8 && (k[5] == 'x' || k[5] == 'y')) return *v[i];
    }
    return DisplayObject::getProperty(k);
}

bool Image::setProperty(std::string_view k, double val) {
    if (k.substr(0, 5) == "path." && k.size() == 7 && (k[5] == 'x' || k[5] == 'y')) {
        double* v[] = {&path.x1, &path.y1, &path.x2, &path.y2,
                       &path.x3, &path.y3, &path.x4, &path.y4};
        int i = (k[6] - '1') * 2 + (k[5] == 'y');
        if (i < 0 || i >= 8) return false;
        *v[i] = val;
        return true;
    }
    return DisplayObject::setProperty(k, val);
}

void Image::drawFrame(RenderBackend& be, int frame, double a) const {
    Bounds box = localBounds();
    if (fill) {
        be.fillPath(rectPath(box), *fill, box, a);
        return;
    }
    if (!texture_) return;
    Bounds src{0, 0, double(texture_->width()), double(texture_->height())};
    Bounds dst = box;
    const ImageSheet* sh = sheet_.get();
    if (sh) {
        const SheetFrame* f = sh->frame(frame);
        if (!f || f->width <= 0 || f->height <= 0) return;
        double rx = sh->pixelRatioX(), ry = sh->pixelRatioY();
        src = {f->x * rx, f->y * ry, (f->x + f->width) * rx, (f->y + f->height) * ry};
        // A trimmed frame keeps its full size; its rectangle sits inside at sourceX/Y.
        double sx = box.width() / std::max(1, f->fullWidth());
        double sy = box.height() / std::max(1, f->fullHeight());
        double ox = f->trimmed ? f->sourceX : 0, oy = f->trimmed ? f->sourceY : 0;
        dst = {box.xMin + ox * sx, box.yMin + oy * sy, box.xMin + (ox + f->width) * sx,
               box.yMin + (oy + f->height) * sy};
    }
    if (path.any()) {
        Point c[4] = {{dst.xMin + path.x1, dst.yMin + path.y1},
                      {dst.xMin + path.x2, dst.yMax + path.y2},
                      {dst.xMax + path.x3, dst.yMax + path.y3},
                      {dst.xMax + path.x4, dst.yMin + path.y4}};
        be.drawImageQuad(*texture_, src, c, a, tint_);
        return;
    }
    be.drawImage(*texture_, src, dst, a, tint_);
}

void Image::drawContent(RenderBackend& be, double a) const { drawFrame(be, frame_, a); }

void Image::digestLook(LookDigest& d) const {
    DisplayObject::digestLook(d);
    d.add(texture_ ? texture_->id() : 0);
    d.add(texture_ ? texture_->generation() : 0);
    if (sheet_)
        if (const SheetFrame* f = sheet_->frame(frame_))
            d.add(f->x), d.add(f->y), d.add(f->width), d.add(f->height), d.add(f->sourceX),
                d.add(f->sourceY);
    if (path.any())
        for (double v : {path.x1, path.y1, path.x2, path.y2, path.x3, path.y3, path.x4, path.y4})
            d.add(v);
    d.add(fill.has_value());
    if (fill) d.add(*fill);
}

Bounds Image::inkBounds() const {
    Bounds b = localBounds();
    if (!path.any()) return b;
    Bounds q = b;
    q.add(Point{b.xMin + path.x1, b.yMin + path.y1});
    q.add(Point{b.xMin + path.x2, b.yMax + path.y2});
    q.add(Point{b.xMax + path.x3, b.yMax + path.y3});
    q.add(Point{b.xMax + path.x4, b.yMin + path.y4});
    return q;
}

std::vector<Point> Image::traceOutline(double threshold) const {
    std::vector<Point> out;
    if (!texture_) return out;
    Bounds src{0, 0, double(texture_->width()), double(texture_->height())};
    if (sheet_) {
        if (const SheetFrame* f = sheet_->frame(frame_))
            src = {f->x * sheet_->pixelRatioX(), f->y * sheet_->pixelRatioY(),
                   (f->x + f->width) * sheet_->pixelRatioX(),
                   (f->y + f->height) * sheet_->pixelRatioY()};
    }
    int x0 = int(src.xMin), y0 = int(src.yMin), w = int(src.width()), h = int(src.height());
    if (w <= 0 || h <= 0) return out;
    unsigned lim = unsigned(std::clamp(threshold, 0.0, 1.0) * 255);
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && (texture_->pixel(x0 + x, y0 + y) >> 24) > lim;
    };
    // The largest 4-connected opaque region...
    std::vector<int> comp(size_t(w) * h, 0);
    int best = 0, bestCount = 0, label = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (comp[size_t(y) * w + x] || !solid(x, y)) continue;
            int count = 0;
            comp[size_t(y) * w + x] = ++label;
            stack.push_back({x, y});
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                ++count;
                const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = cx + dx[k], ny = cy + dy[k];
                    if (solid(nx, ny) && !comp[size_t(ny) * w + nx]) {
                        comp[size_t(ny) * w + nx] = label;
                        stack.push_back({nx, ny});
                    }
                }
            }
            if (count > bestCount) bestCount = count, best = label;
        }
    if (!best) return out;
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && comp[size_t(y) * w + x] == best;
    };
    // ...walked along its outer edge on the pixel grid (the region on the right of each
    // step, so the walk goes clockwise on screen and leaves holes aside)...
    auto edgeOut = [&](int vx, int vy, int dir) {
        // Whether an edge leaves vertex (vx, vy) in dir (0 right, 1 down, 2 left, 3 up).
        switch (dir) {
            case 0:
                return in(vx, vy) && !in(vx, vy - 1);
            case 1:
                return in(vx - 1, vy) && !in(vx, vy);
            case 2:
                return in(vx - 1, vy - 1) && !in(vx - 1, vy);
            default:
                return in(vx, vy - 1) && !in(vx - 1, vy - 1);
        }
    };
    int sx0 = 0, sy0 = 0;
    for (int i = 0; i < w * h; ++i)
        if (comp[size_t(i)] == best) {
            sx0 = i % w;
            sy0 = i / w;
            break;
        }
    std::vector<Point> ring;
    int vx = sx0, vy = sy0, dir = 0;
    const int mx[] = {1, 0, -1, 0}, my[] = {0, 1, 0, -1};
    for (size_t guard = 0; guard < size_t(4) * (w + 1) * (h + 1); ++guard) {
        ring.push_back({double(vx), double(vy)});
        vx += mx[dir];
        vy += my[dir];
        if (vx == sx0 && vy == sy0) break;
        // Right turn first keeps to this region where two pixels touch at a corner.
        for (int turn : {1, 0, 3}) {
            int nd = (dir + turn) % 4;
            if (edgeOut(vx, vy, nd)) {
                dir = nd;
                break;
            }
        }
    }
    // ...with the points on straight runs dropped and the stairs simplified
    // (Douglas-Peucker, one pixel of tolerance).
    std::vector<Point> corners;
    for (size_t i = 0; i < ring.size(); ++i) {
        Point a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i],
              c = ring[(i + 1) % ring.size()];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) != 0) corners.push_back(b);
    }
    auto simplify = [](const std::vector<Point>& pts, double eps) {
        std::vector<char> keep(pts.size(), 0);
        std::vector<std::pair<size_t, size_t>> todo{{0, pts.size() - 1}};
        keep.front() = keep.back() = 1;
        while (!todo.empty()) {
            auto [i, j] = todo.back();
            todo.pop_back();
            double ax = pts[i].x, ay = pts[i].y, bx = pts[j].x, by = pts[j].y;
            double len = std::hypot(bx - ax, by - ay);
            double far = -1;
            size_t at = i;
            for (size_t k = i + 1; k < j; ++k) {
                double d =
                    len > 0
                        ? std::abs((bx - ax) * (ay - pts[k].y) - (ax - pts[k].x) * (by - ay)) / len
                        : std::hypot(pts[k].x - ax, pts[k].y - ay);
                if (d > far) far = d, at = k;
            }
            if (far > eps) {
                keep[at] = 1;
                todo.push_back({i, at});
                todo.push_back({at, j});
            }
        }
        std::vector<Point> r;
        for (size_t k = 0; k < pts.size(); ++k)
            if (keep[k]) r.push_back(pts[k]);
        return r;
    };
    std::vector<Point> hull;
    if (corners.size() <= 4) {
        hull = corners;
    } else {
        // A closed ring: split at the corner farthest from the first one.
        size_t far = 0;
        double fd = -1;
        for (size_t k = 1; k < corners.size(); ++k) {
            double d = std::hypot(corners[k].x - corners[0].x, corners[k].y - corners[0].y);
            if (d > fd) fd = d, far = k;
        }
        std::vector<Point> first(corners.begin(), corners.begin() + far + 1);
        std::vector<Point> second(corners.begin() + far, corners.end());
        second.push_back(corners[0]);
        hull = simplify(first, 1.0);
        auto rest = simplify(second, 1.0);
        hull.insert(hull.end(), rest.begin() + 1, rest.end() - 1);
    }
    // Texture pixels to local units around the centre.
    double sx = width() / w, sy = height() / h;
    for (Point p : hull) out.push_back({(p.x - w / 2.0) * sx, (p.y - h / 2.0) * sy});
    return out;
}

// ---- Shapes ----

std::optional<double> Shape::getProperty(std::string_view k) const {
    if (k == "strokeWidth") return strokeWidth;
    return DisplayObject::getProperty(k);
}
bool Shape::setProperty(std::string_view k, double v) {
    if (k == "strokeWidth") {
        strokeWidth = v;
        return true;
    }
    return DisplayObject::setProperty(k, v);
}
void Shape::digestLook(LookDigest& d) const {
    DisplayObject::digestLook(d);
    d.add(fill);
    d.add(stroke);
    d.add(strokeWidth);
}
Bounds Shape::inkBounds() const {
    Bounds b = localBounds();
    if (stroke.kind == Paint::Kind::None || strokeWidth <= 0 || b.empty()) return b;
    double h = strokeWidth / 2;
    return {b.xMin - h, b.yMin - h, b.xMax + h, b.yMax + h};
}

Rect::Rect(double w, double h) {
    width_ = w;
    height_ = h;
}
void Rect::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    Path p = rectPath(b);
    be.fillPath(p, fill, b, a);
    be.strokePath(p, stroke, strokeWidth, b, a);
}

RoundedRect::RoundedRect(double w, double h, double r) : cornerRadius(r) {
    width_ = w;
    height_ = h;
}
void RoundedRect::digestLook(LookDigest& d) const {
    Shape::digestLook(d);
    d.add(cornerRadius);
}
void RoundedRect::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    Path p = roundedRectPath(b, cornerRadius);
    be.fillPath(p, fill, b, a);
    be.strokePath(p, stroke, strokeWidth, b, a);
}

Circle::Circle(double r) { width_ = height_ = 2 * r; }
void Circle::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    Path p = ellipsePath(b);
    be.fillPath(p, fill, b, a);
    be.strokePath(p, stroke, strokeWidth, b, a);
}

Line::Line(std::vector<Point> pts) : points_(std::move(pts)) {
    fill = Paint();
    stroke = Paint::solid({1, 1, 1, 1});
    strokeWidth = 1;
    anchorX = anchorY = 0;
    Bounds b = localBounds();
    width_ = b.width();
    height_ = b.height();
}
void Line::append(double px, double py) {
    points_.push_back({px, py});
    lookChanged();
    Bounds b = localBounds();
    width_ = b.width();
    height_ = b.height();
}
Bounds Line::localBounds() const {
    Bounds b;
    for (Point p : points_) b.add(p);
    return b;
}
void Line::digestLook(LookDigest& d) const {
    Shape::digestLook(d);
    d.add(std::uint64_t(points_.size()));
}
void Line::drawContent(RenderBackend& be, double a) const {
    if (points_.size() < 2) return;
    be.strokePath(polyPath(points_, false), stroke, strokeWidth, localBounds(), a);
}

Polygon::Polygon(std::vector<Point> v) {
    Bounds b;
    for (Point p : v) b.add(p);
    double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    for (Point& p : v) p = {p.x - cx, p.y - cy};
    vertices_ = std::move(v);
    width_ = b.width();
    height_ = b.height();
}
void Polygon::drawContent(RenderBackend& be, double a) const {
    Bounds b = localBounds();
    double ox = (b.xMin + b.xMax) / 2, oy = (b.yMin + b.yMax) / 2;
    std::vector<Point> pts;
    pts.reserve(vertices_.size());
    for (Point p : vertices_) pts.push_back({p.x + ox, p.y + oy});
    Path p = polyPath(pts, true);
    be.fillPath(p, fill, b, a);
    be.strokePath(p, stroke, strokeWidth, b, a);
}

// ---- Text ----

Text::Text(TextOptions opt) : opt_(std::move(opt)), layout_(std::make_unique<TextLayout>()) {
    layout_->update(opt_);
}
Text::~Text() = default;
void Text::setText(const std::string& t) {
    opt_.text = t;
    layout_->update(opt_);
    lookChanged();
}
void Text::setSize(double s) {
    opt_.fontSize = s;
    layout_->update(opt_);
    lookChanged();
}
void Text::setFont(const std::string& f) {
    opt_.font = f;
    layout_->update(opt_);
    lookChanged();
}
void Text::setWidth(double w) {
    opt_.width = w;
    layout_->update(opt_);
    lookChanged();
}
double Text::measuredWidth() const { return layout_->width(); }
double Text::measuredHeight() const { return layout_->height(); }
double Text::width() const { return layout_->width(); }
double Text::height() const { return opt_.height > 0 ? opt_.height : layout_->height(); }
void Text::setFillColor(Color c) {
    fill.reset();
    tint_ = c;
}
void Text::digestLook(LookDigest& d) const {
    DisplayObject::digestLook(d);
    d.add(opt_.align == TextAlign::Left ? 0 : opt_.align == TextAlign::Center ? 1 : 2);
    d.add(fill.has_value());
    if (fill) d.add(*fill);
}
Bounds Text::inkBounds() const {
    // The raster covers the laid-out box, which a fixed height may cut short.
    Bounds b = localBounds();
    b.yMax = std::max(b.yMax, b.yMin + layout_->height());
    b.xMax = std::max(b.xMax, b.xMin + layout_->width());
    return b;
}
int Text::layoutBuilds() const { return layout_->builds(); }
std::optional<double> Text::getProperty(std::string_view k) const {
    if (k == "size") return opt_.fontSize;
    return DisplayObject::getProperty(k);
}
bool Text::setProperty(std::string_view k, double v) {
    if (k == "size") {
        setSize(v);
        return true;
    }
    return DisplayObject::setProperty(k, v);
}
void Text::drawContent(RenderBackend& be, double a) const {
    const bool painted =
        fill && (fill->kind == Paint::Kind::Image || fill->kind == Paint::Kind::Gradient);
    Color colour = fill && fill->kind == Paint::Kind::Solid ? fill->color : tint_;
    // A painted text keeps white letters: only their coverage is used.
    const auto& tex =
        layout_->raster(display::pixelsPerUnit(), painted ? Color{1, 1, 1, 1} : colour);
    if (!tex) return;
    Bounds b = localBounds();
    Bounds dst{b.xMin, b.yMin, b.xMin + tex->width() / display::pixelsPerUnit(),
               b.yMin + tex->height() / display::pixelsPerUnit()};
    if (painted)
        be.fillMask(*tex, dst, *fill, b, a);
    else
        be.drawImage(*tex, {0, 0, double(tex->width()), double(tex->height())}, dst, a,
                     {1, 1, 1, 1});
}

// ---- Image sheets ----

ImageSheet::ImageSheet(std::shared_ptr<Texture> tex, SheetOptions opt) : texture_(std::move(tex)) {
    frames_ = std::move(opt.frames);
    int cw = opt.sheetContentWidth, ch = opt.sheetContentHeight;
    if (frames_.empty() && opt.width > 0 && opt.height > 0 && texture_) {
        // Grid in descriptor pixels.
        int gw = cw > 0 ? cw : texture_->width();
        int gh = ch > 0 ? ch : texture_->height();
        int cols = std::max(1, gw / opt.width), rows = std::max(1, gh / opt.height);
        int n = opt.numFrames > 0 ? opt.numFrames : cols * rows;
        for (int i = 0; i < n; ++i)
            frames_.push_back(
                {(i % cols) * opt.width, (i / cols) * opt.height, opt.width, opt.height});
    }
    if (texture_ && cw > 0 && ch > 0) {
        ratioX_ = double(texture_->width()) / cw;
        ratioY_ = double(texture_->height()) / ch;
    }
    if (texture_) {
        // Drawn smaller, the texture keeps a copy in which each frame is scaled alone.
        std::vector<PixelRect> rects;
        for (const SheetFrame& f : frames_)
            rects.push_back({int(std::lround(f.x * ratioX_)), int(std::lround(f.y * ratioY_)),
                             int(std::lround((f.x + f.width) * ratioX_)),
                             int(std::lround((f.y + f.height) * ratioY_))});
        textures::setFrameRects(*texture_, rects);
    }
}

const SheetFrame* ImageSheet::frame(int n) const {
    if (n < 1 || n > int(frames_.size())) return nullptr;
    return &frames_[size_t(n - 1)];
}

std::shared_ptr<ImageSheet> newImageSheet(const std::string& path, BaseDir base,
                                          const SheetOptions& options) {
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    SheetOptions opt = options;
    // A descriptor without its texture size refers to the plain picture.
    if (opt.sheetContentWidth <= 0 || opt.sheetContentHeight <= 0) {
        opt.sheetContentWidth = sel.contentWidth;
        opt.sheetContentHeight = sel.contentHeight;
    }
    for (const auto& f : opt.frames) {
        // A zero-sized frame at the origin is a row that draws nothing (a rejected row).
        if (f.x == 0 && f.y == 0 && f.width == 0 && f.height == 0) continue;
        if (f.width <= 0 || f.height <= 0 || f.x < 0 || f.y < 0 ||
            f.x + f.width > opt.sheetContentWidth || f.y + f.height > opt.sheetContentHeight) {
            llog("image sheet " + path + ": a frame lies outside the texture");
            return nullptr;
        }
    }
    auto sheet = std::make_shared<ImageSheet>(sel.texture, std::move(opt));
    if (sheet->frameCount() == 0) {
        llog("image sheet " + path + " has no frames");
        return nullptr;
    }
    return sheet;
}

// ---- Sprites ----

Sprite::Sprite(std::shared_ptr<ImageSheet> sheet, std::vector<SequenceData> seqs)
    : Image(sheet, 1), sequences_(std::move(seqs)) {
    if (sequences_.empty()) {
        SequenceData d;
        d.count = sheet ? sheet->frameCount() : 1;
        sequences_.push_back(d);
    }
    sequenceName_ = sequences_.front().name;
    setFrame(1);
}
Sprite::~Sprite() = default;

const SequenceData* Sprite::seq() const {
    for (const auto& s : sequences_)
        if (s.name == sequenceName_) return &s;
    return sequences_.empty() ? nullptr : &sequences_.front();
}

int Sprite::numFrames() const {
    const SequenceData* s = seq();
    if (!s) return 0;
    return s->frames.empty() ? s->count : int(s->frames.size());
}

int Sprite::sheetFrameAt(int i) const {
    const SequenceData* s = seq();
    if (!s) return 1;
    return s->frames.empty() ? s->start + i
                             : s->frames[size_t(std::clamp(i, 0, int(s->frames.size()) - 1))];
}

void Sprite::setSequence(const std::string& n) {
    playing_ = false;
    sequenceName_ = n;
    ended_ = false;
    fresh_ = true;
    passes_ = 0;
    direction_ = 1;
    setFrame(1);
}

void Sprite::setFrame(int n) {
    index_ = std::clamp(n - 1, 0, std::max(0, numFrames() - 1));
    elapsed_ = 0;
    const SequenceData* s = seq();
    if (s && s->sheet)
        sheet_ = s->sheet;
    else if (!sheet_ && !sequences_.empty())
        sheet_ = nullptr;
    frame_ = sheetFrameAt(index_);
    if (sheet_) {
        texture_ = sheet_->texture();
        if (const SheetFrame* f = sheet_->frame(frame_)) {
            width_ = f->fullWidth();
            height_ = f->fullHeight();
        }
    }
}

void Sprite::play() {
    if (ended_) {
        // A finished run starts over from the sequence's first frame.
        ended_ = false;
        passes_ = 0;
        direction_ = 1;
        setFrame(1);
    }
    if (playing_) return;
    playing_ = true;
    if (fresh_) {
        fresh_ = false;
        emit("began");
    }
}

void Sprite::pause() { playing_ = false; }

void Sprite::emit(const char* phase) {
    if (!listener_) return;
    // A copy, run under the guard: the listener may replace itself, and one that throws
    // must not keep the frame's other sprites from moving.
    auto fn = listener_;
    guardCall("sprite", [&] { fn({phase, this}); });
}

void Sprite::advance(double dt) {
    if (!playing_) return;
    const SequenceData* s = seq();
    int n = numFrames();
    if (!s || n <= 0) return;
    double frameMs = s->time > 0 ? s->time / n : 0;
    int steps = 1;
    if (frameMs > 0) {
        elapsed_ += dt * timeScale;
        // A sequence time of next to nothing (from data) would ask for more
        // steps than an int holds: a frame moves at most two passes.
        const int most = 2 * n + 1;
        steps = clampedTo<int>(elapsed_ / frameMs, 0, most, 0);
        elapsed_ = steps == most ? std::fmod(elapsed_, frameMs) : elapsed_ - steps * frameMs;
    }
    double keep = elapsed_;
    for (int i = 0; i < steps && playing_; ++i) {
        int next = index_ + direction_;
        const char* phase = "next";
        if (next < 0 || next >= n) {
            ++passes_;
            if (s->loopCount > 0 && passes_ >= s->loopCount) {
                playing_ = false;
                ended_ = true;
                emit("ended");
                return;
            }
            if (s->bounce && n > 1) {
                direction_ = -direction_;
                next = index_ + direction_;
                phase = "bounce";
            } else {
                next = 0;
                phase = "loop";
            }
        }
        setFrame(next + 1);
        emit(phase);
    }
    elapsed_ = keep;
}

std::optional<double> Sprite::getProperty(std::string_view k) const {
    if (k == "frame") return frameInSequence();
    if (k == "numFrames") return numFrames();
    if (k == "timeScale") return timeScale;
    return Image::getProperty(k);
}

void Sprite::drawContent(RenderBackend& be, double a) const { drawFrame(be, frame_, a); }

// ---- display-wide state and factories ----

namespace display {

ContentArea contentAreaFor(int pw, int ph) {
    int lo = std::min(pw, ph), hi = std::max(pw, ph);
    ContentArea a;
    if (lo <= 0) return a;
    double r = double(hi) / lo;
    int shortSide = r < 1.5 ? 800 : int(std::floor(1200 / r + 1));
    int longSide = r > 1.5 ? 1200 : int(std::floor(800 * r + 1));
    a.width = longSide;
    a.height = shortSide;
    return a;
}

void configure(int pw, int ph) {
    State& s = st();
    s.pixelW = std::max(1, pw);
    s.pixelH = std::max(1, ph);
    s.area = contentAreaFor(s.pixelW, s.pixelH);
    s.ppu = std::min(double(s.pixelW) / s.area.width, double(s.pixelH) / s.area.height);
}

int contentWidth() { return st().area.width; }
int contentHeight() { return st().area.height; }
int pixelWidth() { return st().pixelW; }
int pixelHeight() { return st().pixelH; }
double pixelsPerUnit() { return st().ppu; }
bool useHighResolution() { return st().ppu >= 1.3; }

Group& stage() { return *stageRef(); }
std::shared_ptr<Group> stageRef() {
    if (!st().stage) {
        st().stage = std::make_shared<Group>();
        st().stage->anchorX = st().stage->anchorY = 0;
    }
    return st().stage;
}

void reset() {
    State& s = st();
    if (s.stage) s.stage->removeAll();
    s.onCreateBegin = nullptr;
    s.onCreate = nullptr;
    s.onRemove = nullptr;
    s.sprites.clear();
    s.samples.clear();
    s.background = {0, 0, 0, 1};
}

void setDefaultBackground(Color c) { st().background = c; }
Color defaultBackground() { return st().background; }

void setCreateHook(std::function<void(DisplayObject&)> fn) {
    if (!fn) {
        st().onCreate = nullptr;
        return;
    }
    st().onCreate = [fn = std::move(fn)](DisplayObject& o, const Creation&) { fn(o); };
}
void setCreateHook(std::function<void(DisplayObject&, const Creation&)> fn) {
    st().onCreate = std::move(fn);
}
void setCreateBeginHook(std::function<void(const Creation&)> fn) {
    st().onCreateBegin = std::move(fn);
}
void setRemoveHook(std::function<void(DisplayObject&)> fn) { st().onRemove = std::move(fn); }

void animateSprites(double dtMs) {
    auto& v = st().sprites;
    std::erase_if(v, [](const std::weak_ptr<Sprite>& w) { return w.expired(); });
    auto copy = v;
    for (auto& w : copy)
        if (auto s = w.lock()) s->advance(dtMs);
}

std::shared_ptr<Group> newGroup(Group* parent) {
    auto cr = beginCreation("newGroup");
    return place(parent, std::make_shared<Group>(), cr);
}

std::shared_ptr<Container> newContainer(Group* parent, double w, double h) {
    auto cr = beginCreation("newContainer");
    return place(parent, std::make_shared<Container>(w, h), cr);
}

std::shared_ptr<Image> newImage(Group* parent, const std::string& path, BaseDir base) {
    auto cr = beginCreation("newImage", path, base);
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    return place(parent, std::make_shared<Image>(sel.texture, sel.contentWidth, sel.contentHeight),
                 cr);
}

std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, BaseDir base, double w,
                                    double h) {
    auto cr = beginCreation("newImageRect", path, base);
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    return place(parent, std::make_shared<Image>(sel.texture, w, h), cr);
}

std::shared_ptr<Image> newImageFromSheet(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                         int frame) {
    auto cr = beginCreation("newImageFromSheet");
    if (!sheet || !sheet->frame(frame)) {
        llog("no frame " + std::to_string(frame) + " in the image sheet");
        return nullptr;
    }
    return place(parent, std::make_shared<Image>(std::move(sheet), frame), cr);
}

std::shared_ptr<Rect> newRect(Group* parent, double x, double y, double w, double h) {
    auto cr = beginCreation("newRect");
    auto r = std::make_shared<Rect>(w, h);
    r->x = x;
    r->y = y;
    return place(parent, r, cr);
}

std::shared_ptr<RoundedRect> newRoundedRect(Group* parent, double x, double y, double w, double h,
                                            double radius) {
    auto cr = beginCreation("newRoundedRect");
    auto r = std::make_shared<RoundedRect>(w, h, radius);
    r->x = x;
    r->y = y;
    return place(parent, r, cr);
}

std::shared_ptr<Circle> newCircle(Group* parent, double x, double y, double radius) {
    auto cr = beginCreation("newCircle");
    auto c = std::make_shared<Circle>(radius);
    c->x = x;
    c->y = y;
    return place(parent, c, cr);
}

std::shared_ptr<Line> newLine(Group* parent, std::vector<Point> pts) {
    auto cr = beginCreation("newLine");
    Point first = pts.empty() ? Point{} : pts.front();
    for (Point& p : pts) p = {p.x - first.x, p.y - first.y};
    auto l = std::make_shared<Line>(std::move(pts));
    l->x = first.x;
    l->y = first.y;
    return place(parent, l, cr);
}

std::shared_ptr<Polygon> newPolygon(Group* parent, double x, double y,
                                    std::vector<Point> vertices) {
    auto cr = beginCreation("newPolygon");
    auto p = std::make_shared<Polygon>(std::move(vertices));
    p->x = x;
    p->y = y;
    return place(parent, p, cr);
}

std::shared_ptr<Text> newText(Group* parent, TextOptions opt, double x, double y) {
    auto cr = beginCreation("newText");
    auto t = std::make_shared<Text>(std::move(opt));
    t->x = x;
    t->y = y;
    return place(parent, t, cr);
}

std::shared_ptr<Sprite> newSprite(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                  std::vector<SequenceData> sequences) {
    auto cr = beginCreation("newSprite");
    if (!sheet) {
        llog("a sprite needs an image sheet");
        return nullptr;
    }
    auto s = std::make_shared<Sprite>(std::move(sheet), std::move(sequences));
    st().sprites.push_back(s);
    return place(parent, s, cr);
}

namespace {
bool saveBackend(RenderBackend& be, const std::string& path, BaseDir base) {
    auto file = textures::resolve(path, base);
    if (!file) {
        llog("cannot save to " + path);
        return false;
    }
    be.finish();
    return textures::savePixels(reinterpret_cast<const std::uint32_t*>(be.pixels()),
                                be.pixelWidth(), be.pixelHeight(), be.stride(), *file);
}

// Pixels covering a length, ignoring the last bits of a product such as 801 * (800 / 801);
// 0 for none or for more than a picture may hold (a scale of 1e300 from data).
int pixelsFor(double units, double scale) {
    return truncatedIn<int>(std::ceil(units * scale - 1e-6), 0, 8192).value_or(0);
}

// Pixels per content unit at which a picture is drawn with its own pixels: a photo
// keeps its resolution whatever the window. Nothing for other objects.
std::optional<Point> ownDensity(const DisplayObject& obj) {
    auto* img = dynamic_cast<const Image*>(&obj);
    if (!img || img->fill || !img->texture() || img->width() <= 0 || img->height() <= 0)
        return std::nullopt;
    double pw = img->texture()->width(), ph = img->texture()->height();
    if (const ImageSheet* sh = img->sheet().get()) {
        const SheetFrame* f = sh->frame(img->frame());
        if (!f) return std::nullopt;
        pw = f->fullWidth() * sh->pixelRatioX();
        ph = f->fullHeight() * sh->pixelRatioY();
    }
    Matrix m = obj.contentMatrix();
    double lx = std::hypot(m.a, m.b), ly = std::hypot(m.c, m.d);
    if (lx <= 0 || ly <= 0) return std::nullopt;
    return Point{pw / (img->width() * lx), ph / (img->height() * ly)};
}
}  // namespace

bool capture(const DisplayObject& obj, const std::string& path, BaseDir base) {
    if (&obj == st().stage.get())  // the screen: the window's pixels
        return captureBounds({0, 0, double(contentWidth()), double(contentHeight())}, path, base);
    Bounds b = obj.contentBounds();
    Point s{pixelsPerUnit(), pixelsPerUnit()};
    if (auto own = ownDensity(obj)) s = *own;
    int w = pixelsFor(b.width(), s.x), h = pixelsFor(b.height(), s.y);
    if (w <= 0 || h <= 0) {
        llog("nothing to capture for " + path + " (" + std::to_string(b.width()) + " x " +
             std::to_string(b.height()) + ")");
        return false;
    }
    auto be = newCairoBackend(w, h);
    be->clear({0, 0, 0, 0});
    Matrix parent = Matrix::scaling(s.x, s.y) * Matrix::translation(-b.xMin, -b.yMin);
    if (obj.parent()) {
        Point off = obj.parent()->childOffset();
        parent = parent * obj.parent()->contentMatrix() * Matrix::translation(off.x, off.y);
    }
    drawTree(*be, obj, parent, 1);
    return saveBackend(*be, path, base);
}

std::shared_ptr<Texture> renderToTexture(const DisplayObject& obj, Bounds* covered) {
    Bounds b = obj.contentBounds();
    double s = pixelsPerUnit();
    int w = pixelsFor(b.width(), s), h = pixelsFor(b.height(), s);
    if (covered) *covered = b;
    if (w <= 0 || h <= 0) return nullptr;
    auto be = newCairoBackend(w, h);
    be->clear({0, 0, 0, 0});
    Matrix parent = Matrix::scaling(s, s) * Matrix::translation(-b.xMin, -b.yMin);
    if (obj.parent()) {
        Point off = obj.parent()->childOffset();
        parent = parent * obj.parent()->contentMatrix() * Matrix::translation(off.x, off.y);
    }
    drawTree(*be, obj, parent, 1);
    be->finish();
    auto tex = textures::create(w, h);
    const auto* src = be->pixels();
    for (int y = 0; y < h; ++y)
        std::memcpy(tex->data() + size_t(y) * w, src + size_t(y) * be->stride(), size_t(w) * 4);
    return tex;
}

std::shared_ptr<Image> newImageFromTexture(Group* parent, std::shared_ptr<Texture> tex, double w,
                                           double h) {
    auto cr = beginCreation("newImageFromTexture");
    if (!tex) return nullptr;
    return place(parent, std::make_shared<Image>(std::move(tex), w, h), cr);
}

bool captureBounds(const Bounds& area, const std::string& path, BaseDir base) {
    double s = pixelsPerUnit();
    int w = pixelsFor(area.width(), s), h = pixelsFor(area.height(), s);
    if (w <= 0 || h <= 0) {
        llog("nothing to capture for " + path + " (" + std::to_string(area.width()) + " x " +
             std::to_string(area.height()) + ")");
        return false;
    }
    auto be = newCairoBackend(w, h);
    be->clear(defaultBackground());
    drawTree(*be, stage(), Matrix::scaling(s, s) * Matrix::translation(-area.xMin, -area.yMin), 1);
    return saveBackend(*be, path, base);
}

void colorSample(double x, double y, std::function<void(Color)> cb) {
    st().samples.push_back({{x, y}, std::move(cb)});
}

bool colorSamplePending() { return !st().samples.empty(); }

void answerColorSamples(const Renderer& r) {
    auto pending = std::move(st().samples);
    st().samples.clear();
    for (auto& sample : pending)
        if (auto& cb = sample.second) {
            Color c = r.contentPixel(sample.first.x, sample.first.y);
            guardCall("colorSample", [&] { cb(c); });
        }
}

}  // namespace display
}  // namespace engine
