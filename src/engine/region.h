// Pixel rectangles a frame redraws: disjoint rectangles, one or a few for each
// object that changed. Two are joined only where their box adds few pixels to
// what they cover: a band joining objects far apart would be drawn for nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : (long long)(x1 - x0) * (y1 - y0); }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool intersects(const PixelRect& o) const {
        return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    bool contains(const PixelRect& o) const {
        return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1);
    }
    PixelRect united(const PixelRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    PixelRect intersected(const PixelRect& o) const {
        PixelRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
        return r.empty() ? PixelRect{} : r;
    }
    bool operator==(const PixelRect& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

class Region {
  public:
    // Two rectangles are drawn as their box when it adds at most this many pixels
    // to what they cover: a rectangle more costs about as much (a clip box for
    // every object drawn over it, a rectangle sent to the screen).
    static constexpr long long kJoinPixels = 2048;
    // At most this many rectangles; beyond, those whose boxes add least are joined.
    static constexpr size_t kMaxRects = 48;
    // Past it, joined down to this many fewer at once.
    static constexpr size_t kSlack = 12;

    // Adds r: what it shares with the region is not added twice.
    void add(const PixelRect& r);
    void clear() { rects_.clear(); }
    bool empty() const { return rects_.empty(); }
    const std::vector<PixelRect>& rects() const { return rects_; }
    // The pixels it covers (its rectangles do not overlap).
    long long area() const;
    PixelRect extents() const;
    bool intersects(const PixelRect& r) const;
    // Whether every pixel of r lies in the region.
    bool covers(const PixelRect& r) const;

  private:
    void joinCheapest();
    std::vector<PixelRect> rects_;
    std::vector<PixelRect> pending_, pieces_;  // add()'s working lists
    struct Pair {
        long long cost;
        std::uint32_t i, j;
    };
    std::vector<Pair> pairs_;  // joinCheapest()'s
    std::vector<char> used_;
};

}  // namespace engine
