/*
 * Draws a turned or skewed picture straight into the target's pixels, sampling between texels only
 * where neighbouring ones differ. ArtCells prepares this once for a set of pixels: each cell, the
 * square between four texel centres, gets its common colour and how far that colour extends.
 * drawContent picks pixels for the drawn scale, takes their cells from its own members or a list
 * shared by images, and hands the backend a callback in which drawTurnedArt walks the rows. What
 * this path does not handle goes to Image::drawContent.
 */
#include "engine/turned_art.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/backend.h"
#include "engine/compose.h"
#include "engine/compose_lanes.h"
#include "engine/texture.h"

namespace engine {

ArtCells::ArtCells(const std::uint32_t* src, int width, int height) : w(width), h(height) {
    // Without pixels the size becomes 0 and the arrays stay empty; drawTurnedArt returns on that
    // size before it indexes them.
    if (w <= 0 || h <= 0 || !src) {
        w = h = 0;
        return;
    }
    const int pw = w + 2, ph = h + 2, cw = w + 1, ch = h + 1;
    // A clear border one texel wide lets samples at the picture's edge blend into nothing without
    // a bounds test. A 3 x 2 picture gives 5 x 4 texels here and 4 x 3 cells.
    texel.assign(size_t(pw) * size_t(ph), 0);
    for (int y = 0; y < h; ++y)
        std::copy(src + size_t(y) * size_t(w), src + size_t(y + 1) * size_t(w),
                  texel.begin() + std::ptrdiff_t(size_t(y + 1) * size_t(pw) + 1));
    const size_t n = size_t(cw) * size_t(ch);
    colour.assign(n, 0);
    std::vector<std::uint8_t> mixed(n, 0);
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            const std::uint32_t* p = &texel[size_t(cy) * size_t(pw) + size_t(cx)];
            const size_t i = size_t(cy) * size_t(cw) + size_t(cx);
            if (p[0] == p[1] && p[0] == p[pw] && p[0] == p[pw + 1])
                colour[i] = p[0];
            else
                mixed[i] = 1;
        }
    // The distance to the nearest cell unlike a cell is one more than the
    // distance to the nearest edge cell (mixed, or next to an unlike one):
    // a Chebyshev distance transform of the edge cells, in two passes.
    constexpr int kFar = 1 << 14;
    std::vector<int> d(n, kFar);
    for (int cy = 0; cy < ch; ++cy)
        for (int cx = 0; cx < cw; ++cx) {
            const size_t i = size_t(cy) * size_t(cw) + size_t(cx);
            bool edge = mixed[i] != 0;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int x = cx + dx, y = cy + dy;
                    if (x < 0 || y < 0 || x >= cw || y >= ch) {
                        edge = colour[i] != 0;  // beyond: nothing
                        continue;
                    }
                    const size_t j = size_t(y) * size_t(cw) + size_t(x);
                    edge = mixed[j] || colour[j] != colour[i];
                }
            if (edge) d[i] = 0;
        }
    lanes::chebyshevPasses(d.data(), cw, ch);
    reach.assign(n, 0);
    // Mixed cells get 0 and must be sampled. Otherwise all cells up to reach - 1 away share the
    // colour: an edge cell gets 1 and vouches only for itself, its inner neighbour gets 2. The cap
    // of 255 fits the byte and only shortens runs.
    for (size_t i = 0; i < n; ++i) reach[i] = mixed[i] ? 0 : std::uint8_t(std::min(255, d[i] + 1));
}

namespace {

// Narrows [t0, t1] to the steps t where lo <= p + d t <= hi (16.16); false
// for none.
bool within(std::int64_t p, std::int64_t d, std::int64_t lo, std::int64_t hi, int& t0, int& t1) {
    if (d == 0) return p >= lo && p <= hi && t0 <= t1;
    // Integer division cuts towards zero, but negative values need a true floor and ceiling. For p
    // = -100000, d = 65536 and lo = -65536 the first step is ceil(34464 / 65536) = 1. A negative d
    // swaps which bound gives the first step.
    auto floorDiv = [](std::int64_t a, std::int64_t b) {
        const std::int64_t q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    };
    auto ceilDiv = [&](std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); };
    std::int64_t a = d > 0 ? ceilDiv(lo - p, d) : ceilDiv(hi - p, d);
    std::int64_t b = d > 0 ? floorDiv(hi - p, d) : floorDiv(lo - p, d);
    t0 = int(std::max<std::int64_t>(t0, a)), t1 = int(std::min<std::int64_t>(t1, b));
    return t0 <= t1;
}

}  // namespace

void drawTurnedArt(std::uint32_t* target, int stride, const ArtCells& cells,
                   const Matrix& deviceFromTexel, double alpha,
                   const std::vector<PixelRect>& clip) {
    const int w = cells.w, h = cells.h, pw = w + 2, cw = w + 1;
    if (w <= 0 || h <= 0 || deviceFromTexel.det() == 0) return;
    // Alpha in 256ths: 0.5 gives 128, 1 gives 256 and skips the fading, and anything below 1/512
    // becomes 0 and draws nothing.
    const std::uint32_t K = std::uint32_t(std::clamp(alpha, 0.0, 1.0) * 256 + 0.5);
    if (K == 0) return;
    const bool scaled = K < 256;
    const Matrix inv = deviceFromTexel.inverse();
    const Bounds db = deviceFromTexel.map({-1, -1, double(w + 1), double(h + 1)});
    // Written as a negation so that a NaN bound returns as well; the limit keeps the conversions
    // to int below in range.
    if (!(db.xMin > -1e7 && db.yMin > -1e7 && db.xMax < 1e7 && db.yMax < 1e7)) return;
    const PixelRect reachOf{int(std::floor(db.xMin)), int(std::floor(db.yMin)),
                            int(std::ceil(db.xMax)), int(std::ceil(db.yMax))};
    const std::int64_t du = std::llround(inv.a * 65536), dv = std::llround(inv.b * 65536);
    const std::int64_t step = std::max(std::abs(du), std::abs(dv));
    // Samples a cell's reach takes in one run: the ones that follow stay within
    // reach - 1 cells, all of its colour.
    int runOf[256];
    // At step 46341 (a 45 degree turn at size 1) reach 4 gives 3 * 65536 / 46341 + 1 = 5 samples:
    // the last lies 2.83 texels on, so it crosses at most 3 cells.
    for (int r = 0; r < 256; ++r)
        runOf[r] = step > 0 ? int(std::min<std::int64_t>(
                                  (std::int64_t(r > 0 ? r - 1 : 0) << 16) / step + 1, 1 << 20))
                            : 1 << 20;
    const __m128i zero = _mm_setzero_si128();
    const __m128i k = _mm_set1_epi16(short(K));
    // With 128 weight steps a step is 512 of the 65536 units in a texel, so the 256 added to each
    // row's start below is half a step, and cutting off the low bits here rounds to the nearest.
    constexpr int kFractionShift = 16 - lanes::kWeightBits;
    constexpr int kFractionMask = lanes::kWeightOne - 1;
    // The bilinear sample at (U, V): blue, green, red, alpha as dwords.
    auto sample = [&](std::int64_t U, std::int64_t V) {
        const int iu = int(U >> 16), iv = int(V >> 16);
        const std::uint32_t* p = &cells.texel[size_t(iv + 1) * size_t(pw) + size_t(iu + 1)];
        return lanes::sampleAt(p, pw, int(U >> kFractionShift) & kFractionMask,
                               int(V >> kFractionShift) & kFractionMask);
    };
    // Two samples as drawn: 16-bit channels, faded.
    auto drawn = [&](__m128i a, __m128i b) {
        const __m128i px = lanes::lanesOf(a, b);
        return scaled ? lanes::times(px, k) : px;
    };
    auto run = [&](std::uint32_t* d, int n, std::uint32_t c) {
        if (!scaled && (c >> 24) == 255) {
            std::fill(d, d + n, c);
            return;
        }
        if (!scaled) {
            for (int i = 0; i < n; ++i) d[i] = overPixel(c, d[i]);
            return;
        }
        const __m128i px = lanes::times(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), zero), k);
        for (int i = 0; i < n; ++i) lanes::over1(d + i, px);
    };
    // Rectangles are drawn independently, so a translucent pixel lying in two of them would be
    // blended twice; they have to be disjoint.
    for (const PixelRect& c : clip) {
        const PixelRect r = c.intersected(reachOf);
        if (r.empty()) continue;
        const int n = r.width();
        // Each row computes its start afresh, so the rounding in du and dv adds up along one row
        // only.
        for (int y = r.y0; y < r.y1; ++y) {
            // Texel positions (centres at whole numbers) of the row's first pixel centre.
            const double u0 = inv.a * (r.x0 + 0.5) + inv.c * (y + 0.5) + inv.tx - 0.5;
            const double v0 = inv.b * (r.x0 + 0.5) + inv.d * (y + 0.5) + inv.ty - 0.5;
            // Weights rounded to the nearest of their 128 steps, as the compositor's.
            const std::int64_t U0 = lanes::fixed(u0 * 65536) + 256,
                               V0 = lanes::fixed(v0 * 65536) + 256;
            // Only samples whose cell lies on the picture or its clear frame
            // (further off, all four texels are nothing).
            int t0 = 0, t1 = n - 1;
            // These bounds keep iu in -1..w-1 and iv in -1..h-1, so with 1 added for the border
            // the cell index and the four texels read stay inside their arrays. Sampling makes no
            // test of its own.
            if (!within(U0, du, -65536, (std::int64_t(w) << 16) - 1, t0, t1) ||
                !within(V0, dv, -65536, (std::int64_t(h) << 16) - 1, t0, t1))
                continue;
            std::uint32_t* row = target + size_t(y) * size_t(stride) + r.x0;
            std::int64_t U = U0 + du * t0, V = V0 + dv * t0;
            for (int t = t0; t <= t1;) {
                const int iu = int(U >> 16), iv = int(V >> 16);
                const size_t ci = size_t(iv + 1) * size_t(cw) + size_t(iu + 1);
                const int reach = cells.reach[ci];
                if (reach == 0) {
                    // Mixed texels: four samples at a time where four fit.
                    if (t + 3 <= t1) {
                        lanes::over4(
                            row + t, drawn(sample(U, V), sample(U + du, V + dv)),
                            drawn(sample(U + 2 * du, V + 2 * dv), sample(U + 3 * du, V + 3 * dv)));
                        t += 4, U += 4 * du, V += 4 * dv;
                        continue;
                    }
                    lanes::over1(row + t, drawn(sample(U, V), zero));
                    ++t, U += du, V += dv;
                    continue;
                }
                // Reach is at least 1 here and so is the count, which keeps the loop moving. A
                // clear colour is skipped, so gaps leave the target untouched.
                const int count = std::min(t1 - t + 1, runOf[reach]);
                if (const std::uint32_t colour = cells.colour[ci]) run(row + t, count, colour);
                t += count, U += du * count, V += dv * count;
            }
        }
    }
}

namespace {

// Cells made once for every image drawn from the same pixels.
std::shared_ptr<const ArtCells> cellsOf(const Texture& t, const textures::DrawSource& ds) {
    struct Made {
        std::uint64_t id, generation;
        const std::uint32_t* pixels;
        int w, h;
        std::weak_ptr<const ArtCells> cells;
    };
    static std::vector<Made> made;
    // The list holds only weak references: cells live as long as something else holds them, and
    // dead entries go at the next call.
    made.erase(
        std::remove_if(made.begin(), made.end(), [](const Made& m) { return m.cells.expired(); }),
        made.end());
    // The address alone is no proof, since new pixels can land where freed ones were; the
    // generation tells them apart.
    for (const Made& m : made)
        if (m.id == t.id() && m.generation == t.generation() && m.pixels == ds.pixels &&
            m.w == ds.width && m.h == ds.height)
            if (auto c = m.cells.lock()) return c;
    auto c = std::make_shared<const ArtCells>(ds.pixels, ds.width, ds.height);
    made.push_back({t.id(), t.generation(), ds.pixels, ds.width, ds.height, c});
    return c;
}

}  // namespace

void TurnedArt::drawContent(RenderBackend& be, double alpha) const {
    const Matrix m = be.matrix();
    const Color tn = tint();
    // A half turn leaves b and c at about 0 and so counts as upright.
    const bool turned = std::abs(m.b) > 1e-9 || std::abs(m.c) > 1e-9;
    // Upright, the backend's copies at the drawn size do better; the rest is the
    // image's own drawing.
    const Texture* tex = texture().get();
    if (!tex || !turned || fill || path.any() || sheet() || mask || filter ||
        blendMode != BlendMode::Normal || tn.r < 1 || tn.g < 1 || tn.b < 1 || tn.a < 1 ||
        tex->width() <= 0 || tex->height() <= 0) {
        Image::drawContent(be, alpha);
        return;
    }
    const Bounds b = localBounds();
    // The pixels the backend draws a turned picture from.
    const double scale = std::max(std::hypot(m.a, m.b) * b.width() / tex->width(),
                                  std::hypot(m.c, m.d) * b.height() / tex->height());
    // The larger axis decides, so neither lacks pixels: a picture 200 wide over 100 units at 1.5
    // asks for 0.75. Enlarged ones ask for 1, their own size.
    const textures::DrawSource ds = textures::drawSource(*tex, std::min(scale, 1.0));
    if (!ds.pixels || ds.width <= 0 || ds.height <= 0) {
        Image::drawContent(be, alpha);
        return;
    }
    if (!cells_ || from_ != ds.pixels || generation_ != tex->generation() ||
        cells_->w != ds.width || cells_->h != ds.height) {
        cells_ = cellsOf(*tex, ds);
        from_ = ds.pixels, generation_ = tex->generation();
    }
    // Takes source pixels to local units by the size of the pixels handed out: 50 across bounds
    // 100 wide give 2 units each, so a smaller copy covers the same area.
    const Matrix toTexel = Matrix::translation(b.xMin, b.yMin) *
                           Matrix::scaling(b.width() / cells_->w, b.height() / cells_->h);
    // When drawPixels returns false the image's own drawing takes over.
    if (be.drawPixels([&](std::uint32_t* px, int stride, const Matrix& to,
                          const std::vector<PixelRect>& clip) {
            drawTurnedArt(px, stride, *cells_, to * toTexel, alpha, clip);
        }))
        return;
    Image::drawContent(be, alpha);
}

}  // namespace engine
