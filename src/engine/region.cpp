#include "engine/region.h"

namespace engine {

namespace {

// The pixels the box of a and b adds to what a and b cover.
long long joinCost(const PixelRect& a, const PixelRect& b) {
    return a.united(b).area() - a.area() - b.area() + a.intersected(b).area();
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

// Joins the two rectangles whose box adds least, and takes into that box every
// rectangle it meets: the count goes down by one at least.
void Region::joinCheapest() {
    size_t bi = 0, bj = 1;
    long long best = -1;
    for (size_t i = 0; i < rects_.size(); ++i)
        for (size_t j = i + 1; j < rects_.size(); ++j) {
            long long cost = joinCost(rects_[i], rects_[j]);
            if (best < 0 || cost < best) best = cost, bi = i, bj = j;
        }
    PixelRect u = rects_[bi].united(rects_[bj]);
    rects_.erase(rects_.begin() + long(bj));
    rects_.erase(rects_.begin() + long(bi));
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
