#include "engine/region.h"

namespace engine {

namespace {

// The pixels the box of a and b (neither empty: the region holds none) adds to
// what a and b cover; without the empty checks of united() and intersected(),
// as this runs for every pair the region weighs.
long long joinCost(const PixelRect& a, const PixelRect& b) {
    auto area = [](long long w, long long h) { return w * h; };
    const long long box = area(std::max(a.x1, b.x1) - std::min(a.x0, b.x0),
                               std::max(a.y1, b.y1) - std::min(a.y0, b.y0));
    const long long shared = area(std::max(0, std::min(a.x1, b.x1) - std::max(a.x0, b.x0)),
                                  std::max(0, std::min(a.y1, b.y1) - std::max(a.y0, b.y0)));
    return box - area(a.x1 - a.x0, a.y1 - a.y0) - area(b.x1 - b.x0, b.y1 - b.y0) + shared;
}

// The parts of r outside cut (up to four): the bands above and below, then the
// pieces left and right of it between them.
template <typename Out>
void subtract(const PixelRect& r, const PixelRect& cut, Out&& out) {
    const PixelRect c = r.intersected(cut);
    if (c.empty()) {
        out(r);
        return;
    }
    if (r.y0 < c.y0) out(PixelRect{r.x0, r.y0, r.x1, c.y0});
    if (c.y1 < r.y1) out(PixelRect{r.x0, c.y1, r.x1, r.y1});
    if (r.x0 < c.x0) out(PixelRect{r.x0, c.y0, c.x0, c.y1});
    if (c.x1 < r.x1) out(PixelRect{c.x1, c.y0, r.x1, c.y1});
}

}  // namespace

void Region::add(const PixelRect& in) {
    if (in.empty()) return;
    for (const PixelRect& q : rects_)
        if (q.contains(in)) return;
    // First the box of in and every rectangle that costs little to take in (those
    // inside it cost nothing); it only grows, so the rectangles it left may now
    // be cheap too.
    PixelRect r = in;
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < rects_.size();) {
            if (joinCost(rects_[i], r) <= kJoinPixels) {
                r = r.united(rects_[i]);
                rects_[i] = rects_.back();
                rects_.pop_back();
                grew = true;
            } else {
                ++i;
            }
        }
    }
    // Then only what lies outside the rectangles it overlaps.
    pending_.assign(1, r);
    for (size_t i = 0, n = rects_.size(); i < n; ++i) {
        const PixelRect q = rects_[i];
        pieces_.clear();
        for (const PixelRect& p : pending_)
            subtract(p, q, [&](const PixelRect& piece) { pieces_.push_back(piece); });
        pending_.swap(pieces_);
        if (pending_.empty()) break;
    }
    rects_.insert(rects_.end(), pending_.begin(), pending_.end());
    while (rects_.size() > kMaxRects) joinCheapest();
}

// Joins the cheapest pairs (whose box adds least, no rectangle in two) until
// kSlack fewer than kMaxRects are left, and takes into each box every rectangle
// it meets. A frame of a hundred turning shapes adds rectangles past the limit
// one after the other: surveying every pair once for a dozen joins, not once
// for each, keeps that survey out of the frame's cost.
void Region::joinCheapest() {
    const size_t n = rects_.size();
    pairs_.clear();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            pairs_.push_back({joinCost(rects_[i], rects_[j]), std::uint32_t(i), std::uint32_t(j)});
    const size_t want = n - std::min(n, kMaxRects - kSlack);
    auto cheaper = [](const Pair& a, const Pair& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.i != b.i ? a.i < b.i : a.j < b.j;
    };
    used_.assign(n, 0);
    pieces_.clear();  // the joined boxes
    // Only the cheapest few pairs in order, more only if those share too many
    // rectangles: sorting all of them would cost more than weighing them.
    for (size_t done = 0; done < pairs_.size() && pieces_.size() < want;) {
        const size_t upto = std::min(pairs_.size(), done + 4 * want);
        std::nth_element(pairs_.begin() + long(done), pairs_.begin() + long(upto - 1), pairs_.end(),
                         cheaper);
        std::sort(pairs_.begin() + long(done), pairs_.begin() + long(upto), cheaper);
        for (; done < upto && pieces_.size() < want; ++done) {
            const Pair& p = pairs_[done];
            if (used_[p.i] || used_[p.j]) continue;
            used_[p.i] = used_[p.j] = 1;
            pieces_.push_back(rects_[p.i].united(rects_[p.j]));
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i)
        if (!used_[i]) rects_[kept++] = rects_[i];
    rects_.resize(kept);
    for (PixelRect u : pieces_) {
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t i = 0; i < rects_.size();) {
                if (rects_[i].intersects(u)) {
                    u = u.united(rects_[i]);
                    rects_[i] = rects_.back();
                    rects_.pop_back();
                    grew = true;
                } else {
                    ++i;
                }
            }
        }
        rects_.push_back(u);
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
    if (r.empty()) return true;
    long long inside = 0;
    for (const auto& q : rects_) inside += q.intersected(r).area();
    return inside == r.area();
}

}  // namespace engine
