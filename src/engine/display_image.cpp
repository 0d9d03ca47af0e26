#include <algorithm>
#include <cmath>

#include "engine/backend.h"
#include "engine/display.h"
#include "engine/display_state.h"
#include "engine/texture.h"

namespace engine {

using namespace displaystate;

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
    if (const ImageSheet* sh = sheet_.get()) {
        const SheetFrame* f = sh->frame(frame);
        if (!f || f->width <= 0 || f->height <= 0) return;
        double rx = sh->pixelRatioX(), ry = sh->pixelRatioY();
        src = {f->x * rx, f->y * ry, (f->x + f->width) * rx, (f->y + f->height) * ry};
        dst = frameBox(*f);
    }
    if (path.any()) {
        Point c[4];
        corners(dst, c);
        be.drawImageQuad(*texture_, src, c, a, tint_);
        return;
    }
    be.drawImage(*texture_, src, dst, a, tint_);
}

// A trimmed frame keeps its full size; its rectangle sits inside at sourceX/Y.
Bounds Image::frameBox(const SheetFrame& f) const {
    Bounds box = localBounds();
    double sx = box.width() / std::max(1, f.fullWidth());
    double sy = box.height() / std::max(1, f.fullHeight());
    double ox = f.trimmed ? f.sourceX : 0, oy = f.trimmed ? f.sourceY : 0;
    return {box.xMin + ox * sx, box.yMin + oy * sy, box.xMin + (ox + f.width) * sx,
            box.yMin + (oy + f.height) * sy};
}

void Image::corners(const Bounds& dst, Point c[4]) const {
    c[0] = {dst.xMin + path.x1, dst.yMin + path.y1};
    c[1] = {dst.xMin + path.x2, dst.yMax + path.y2};
    c[2] = {dst.xMax + path.x3, dst.yMax + path.y3};
    c[3] = {dst.xMax + path.x4, dst.yMin + path.y4};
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

// What drawing touches: a sheet's trimmed frame only its own rectangle, so a
// sprite stepping through frames changes no more of the screen than they cover.
Bounds Image::inkBounds() const {
    Bounds b = localBounds();
    if (!fill && texture_ && sheet_)
        if (const SheetFrame* f = sheet_->frame(frame_); f && f->width > 0 && f->height > 0)
            b = frameBox(*f);
    if (!path.any()) return b;
    Point c[4];
    corners(b, c);
    Bounds q = b;
    for (const Point& p : c) q.add(p);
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

namespace display {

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

std::shared_ptr<Image> newImageFromTexture(Group* parent, std::shared_ptr<Texture> tex, double w,
                                           double h) {
    auto cr = beginCreation("newImageFromTexture");
    if (!tex) return nullptr;
    return place(parent, std::make_shared<Image>(std::move(tex), w, h), cr);
}

}  // namespace display
}  // namespace engine
