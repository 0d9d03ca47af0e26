#include "engine/region.h"

namespace engine {

namespace {
// Rectangles closer than this are drawn as one: fewer, larger clips cost less.
constexpr int kGap = 8;

bool near(const PixelRect& a, const PixelRect& b) {
    return a.x0 <= b.x1 + kGap && b.x0 <= a.x1 + kGap && a.y0 <= b.y1 + kGap && b.y0 <= a.y1 + kGap;
}
}  // namespace

void Region::add(const PixelRect& in) {
    if (in.empty()) return;
    PixelRect r = in;
    // Merging may make r reach rectangles it did not touch before: repeat until stable.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects_.size(); ++i) {
            if (!near(rects_[i], r)) continue;
            r = r.united(rects_[i]);
            rects_.erase(rects_.begin() + long(i));
            merged = true;
            break;
        }
    }
    rects_.push_back(r);
    while (rects_.size() > kMaxRects) {
        size_t bi = 0, bj = 1;
        long long best = -1;
        for (size_t i = 0; i < rects_.size(); ++i)
            for (size_t j = i + 1; j < rects_.size(); ++j) {
                long long waste =
                    rects_[i].united(rects_[j]).area() - rects_[i].area() - rects_[j].area();
                if (best < 0 || waste < best) best = waste, bi = i, bj = j;
            }
        PixelRect u = rects_[bi].united(rects_[bj]);
        rects_.erase(rects_.begin() + long(bj));
        rects_.erase(rects_.begin() + long(bi));
        add(u);  // the union may now overlap others
    }
}

long long Region::area() const {
    long long a = 0;
    for (const auto& r : rects_) a += r.area();
    return a;
}

PixelRect Region::extents() const {
    PixelRect e;
    for (const auto& r : rects_) e = e.united(r);
    return e;
}

bool Region::intersects(const PixelRect& r) const {
    for (const auto& q : rects_)
        if (q.intersects(r)) return true;
    return false;
}

bool Region::covers(const PixelRect& r) const {
    for (const auto& q : rects_)
        if (q.contains(r)) return true;
    return false;
}

}  // namespace engine
