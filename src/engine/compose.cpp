#include "engine/compose.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <unordered_map>

#include "engine/compose_lanes.h"

namespace engine {

using lanes::fixed;
using lanes::kWeightBits;
using lanes::kWeightOne;
using lanes::over2;
using lanes::sampleAt;

void PictureTiles::survey(const std::uint32_t* px, int w, int h, int stride) {
    const int t = 1 << shift_;
    cols_ = (w + t - 1) / t;
    rows_ = (h + t - 1) / t;
    kinds_.assign(size_t(cols_) * rows_, kMixed);
    colours_.assign(size_t(cols_) * rows_, 0);
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < cols_; ++tx) {
            // Outside the picture counts as transparent.
            const int x0 = tx * t, y0 = ty * t;
            const int x1 = std::min(w, x0 + t + 1), y1 = std::min(h, y0 + t + 1);
            const bool inside = x0 + t + 1 <= w && y0 + t + 1 <= h;
            const std::uint32_t first = inside ? px[size_t(y0) * stride + x0] : 0;
            std::uint32_t any = 0, all = 255;
            bool same = true;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = px[size_t(y) * stride + x];
                    any |= p >> 24;
                    all &= p >> 24;
                    same = same && p == first;
                }
            const size_t i = size_t(ty) * cols_ + tx;
            if (!any) {
                kinds_[i] = kEmpty;
            } else if (same && inside) {
                kinds_[i] = kUniform;
                colours_[i] = first;
            } else if (all == 255 && inside) {
                kinds_[i] = kOpaque;
            }
        }
}

PictureTiles::PictureTiles(const std::uint32_t* px, int w, int h, int stride, int shift) {
    shift_ = shift ? shift : kFineShift;
    survey(px, w, h, stride);
    if (!shift) {
        size_t held = 0, mixed = 0;
        for (std::uint8_t k : kinds_) held += k != kEmpty, mixed += k == kMixed;
        if (mixed * 2 > held) {
            shift_ = kCoarseShift;
            survey(px, w, h, stride);
        }
    }
    const int t = 1 << shift_;
    classes_.assign(kinds_.size(), kMixedClass);
    palette_.assign(256, 0);
    {
        std::unordered_map<std::uint32_t, std::uint8_t> index;
        int nextSeeThrough = kEmptyClass + 1, nextOpaque = kOpaqueClass + 1;
        for (size_t i = 0; i < kinds_.size(); ++i) {
            std::uint8_t& c = classes_[i];
            switch (kinds_[i]) {
                case kEmpty:
                    c = kEmptyClass;
                    break;
                case kOpaque:
                    c = kOpaqueClass;
                    break;
                case kUniform: {
                    const std::uint32_t colour = colours_[i];
                    const bool opaque = (colour >> 24) == 255;
                    auto it = index.find(colour);
                    int& next = opaque ? nextOpaque : nextSeeThrough;
                    if (it != index.end()) {
                        c = it->second;
                    } else if (next < (opaque ? 256 : kOpaqueClass)) {
                        palette_[size_t(next)] = colour;
                        c = std::uint8_t(next++);
                        index.emplace(colour, c);
                    } else {
                        c = opaque ? kOpaqueClass : kMixedClass;
                        kinds_[i] = opaque ? kOpaque : kMixed;
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }
    // The palette holds every uniform tile's colour now.
    colours_.clear();
    colours_.shrink_to_fit();
    // Chebyshev distance (in tiles) to the nearest tile unlike each: 1 next to
    // one, then two passes carrying it across (exact for this distance).
    auto alike = [&](size_t i, size_t j) { return classes_[i] == classes_[j]; };
    constexpr int kFar = 255;
    reach_.assign(size_t(cols_) * rows_, kFar);
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < cols_; ++tx) {
            const size_t i = size_t(ty) * cols_ + tx;
            for (int dy = -1; dy <= 1 && reach_[i] == kFar; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = tx + dx, ny = ty + dy;
                    if (nx < 0 || ny < 0 || nx >= cols_ || ny >= rows_) continue;
                    if (!alike(i, size_t(ny) * cols_ + nx)) {
                        reach_[i] = 1;
                        break;
                    }
                }
        }
    lanes::chebyshevPasses(reach_.data(), cols_, rows_);
    // From the distance to the first unlike tile to the square's half side.
    for (auto& r : reach_) r = std::uint8_t(r - 1);

    w_ = w, h_ = h;
    clearFrame_ = true;
    for (int x = 0; x < w && clearFrame_; ++x)
        clearFrame_ = !(px[x] >> 24) && !(px[size_t(h - 1) * stride + x] >> 24);
    for (int y = 0; y < h && clearFrame_; ++y)
        clearFrame_ = !(px[size_t(y) * stride] >> 24) && !(px[size_t(y) * stride + w - 1] >> 24);
    // A sample whose top-left texel lies in a tile reads only what the tile's
    // kind says: its positions fill the tile's square [4 tx, 4 tx + 4).
    const double cu = (w - 1) / 2.0, cv = (h - 1) / 2.0;
    double inner2 = std::numeric_limits<double>::infinity(), outer2 = 0;
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < cols_; ++tx) {
            if (kinds_[size_t(ty) * cols_ + tx] == kEmpty) continue;
            const double u0 = tx * t - cu, u1 = u0 + t, v0 = ty * t - cv, v1 = v0 + t;
            const double nu = u0 > 0 ? u0 : u1 < 0 ? u1 : 0, nv = v0 > 0 ? v0 : v1 < 0 ? v1 : 0;
            const double fu = std::max(std::abs(u0), std::abs(u1)),
                         fv = std::max(std::abs(v0), std::abs(v1));
            inner2 = std::min(inner2, nu * nu + nv * nv);
            outer2 = std::max(outer2, fu * fu + fv * fv);
        }
    innerRadius_ = std::isfinite(inner2) ? std::sqrt(inner2) : 0;
    outerRadius_ = std::sqrt(outer2);
}

int PictureTiles::reach(int x, int y) const {
    if (x < 0 || y < 0 || (x >> shift_) >= cols_ || (y >> shift_) >= rows_) return 0;
    return reach_[size_t(y >> shift_) * cols_ + size_t(x >> shift_)];
}

PictureTiles::Kind PictureTiles::kind(int x, int y) const {
    if (x < 0 || y < 0 || (x >> shift_) >= cols_ || (y >> shift_) >= rows_) return kMixed;
    return Kind(kinds_[size_t(y >> shift_) * cols_ + size_t(x >> shift_)]);
}

std::uint32_t PictureTiles::colour(int x, int y) const {
    return kind(x, y) == kUniform
               ? palette_[classes_[size_t(y >> shift_) * cols_ + size_t(x >> shift_)]]
               : 0;
}

namespace {

// Channels times k[0..3] (blue, green, red, alpha; each 0..256).
inline std::uint32_t scale(std::uint32_t p, const std::uint32_t k[4]) {
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= ((((p >> (8 * c)) & 255) * k[c]) >> 8) << (8 * c);
    return out;
}

// floor and ceil of a value well within an int's range, without a call (or
// the long sequence plain SSE2 takes): the compositor's rows, the convex fill.
inline int floorInt(double v) {
    const int i = int(v);
    return i - (v < i);
}
inline int ceilInt(double v) {
    const int i = int(v);
    return i + (v > i);
}

// Narrows [lo, hi] to the x where lower < p0 + dp * x < upper.
void narrow(double p0, double dp, double lower, double upper, double& lo, double& hi) {
    if (dp == 0) {
        if (!(p0 > lower && p0 < upper)) hi = lo - 1;
        return;
    }
    double a = (lower - p0) / dp, b = (upper - p0) / dp;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

// Two samples to 16-bit channels (times k when Scaled).
template <bool Scaled>
inline __m128i pack2(__m128i a, __m128i b, __m128i k) {
    const __m128i px = lanes::lanesOf(a, b);
    return Scaled ? lanes::times(px, k) : px;
}

// Left and right column weights of four samples (dwords of top | bottom << 16)
// and their top-left texels' offsets, from positions u, v (four dwords each).
struct Quad {
    __m128i wl, wr, offset;
};
inline Quad quadAt(__m128i u, __m128i v, __m128i strideWords) {
    const __m128i mask = _mm_set1_epi32(kWeightOne - 1), one = _mm_set1_epi32(kWeightOne);
    const __m128i high = _mm_set1_epi32(int(0xffff0000u));
    __m128i fu = _mm_and_si128(_mm_srli_epi32(u, 16 - kWeightBits), mask);
    __m128i fv = _mm_and_si128(_mm_srli_epi32(v, 16 - kWeightBits), mask);
    // (one - fv) | fv << 16: the column's top and bottom weights.
    __m128i column = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(fv, 16), fv), one);
    __m128i wr = _mm_mullo_epi16(column, _mm_or_si128(fu, _mm_slli_epi32(fu, 16)));
    __m128i wl = _mm_sub_epi16(_mm_slli_epi16(column, kWeightBits), wr);
    // Column | row << 16, times 1 | stride << 16 and summed: the texel's offset.
    __m128i at = _mm_or_si128(_mm_srli_epi32(u, 16), _mm_and_si128(v, high));
    return {wl, wr, _mm_madd_epi16(at, strideWords)};
}

// How runs along a span's steps (du, dv) (16.16, as signed) leave squares of
// tiles: per axis, which way and the samples a 16.16 unit of room holds (a
// shade under, so that a run never reaches past the square); and the least
// reach whose square can hold a run worth drawing in one go.
struct RunSteps {
    bool moveU = false, moveV = false, upU = false, upV = false;
    double perRoomU = 0, perRoomV = 0;
    int leastReach = 0;
};
// Samples; shorter runs take the four-sample way (longer on large tiles, whose
// squares hold longer runs).
constexpr int runLeast(int shift) { return shift == PictureTiles::kFineShift ? 8 : 12; }
RunSteps runSteps(std::int32_t du, std::int32_t dv, int shift) {
    RunSteps r;
    const double shade = 1 - 1.0 / (1 << 20);
    auto axis = [&](std::int32_t dt, bool& move, bool& up, double& perRoom) {
        move = dt != 0, up = dt > 0;
        if (move) perRoom = shade / std::abs(double(dt));
    };
    axis(du, r.moveU, r.upU, r.perRoomU);
    axis(dv, r.moveV, r.upV, r.perRoomV);
    // From the middle of its tile, a run crosses about r + 1/2 tiles forward
    // before it leaves the square; below this, runLeast samples never fit.
    const double step = std::max(std::abs(double(du)), std::abs(double(dv))) / 65536;
    const double tiles = (runLeast(shift) - 1) * step / (1 << shift);
    r.leastReach = std::max(1, int(std::floor(tiles)));
    return r;
}

// Where a span's samples are and what they read: positions from (u, v) in
// steps of (du, dv) (16.16), every sample's four texels inside the picture.
struct Span {
    std::uint32_t u, v, du, dv;
    const std::uint32_t* base;
    int stride;
    __m128i k;  // the colour, twice, when scaled
    // The picture's tiles (or none), their columns, and the picture's offset in
    // the texture they map (16.16).
    const std::uint8_t* classes;
    const std::uint32_t* palette;
    const std::uint8_t* reaches;
    int columns;
    std::uint32_t ox, oy;
    bool copyOpaque;  // the colour keeps opaque samples opaque
    // What the rows a few below will read, (16.16) and in target pixels:
    // fetched ahead, as the cache would not guess it.
    std::uint32_t aheadU, aheadV;
    std::ptrdiff_t aheadTarget;
    RunSteps runs;
};

// Prefetch of what may lie outside the arrays (a prefetch never faults).
inline void prefetch(const void* p, std::ptrdiff_t bytes) {
    _mm_prefetch(
        reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(p) + std::uintptr_t(bytes)),
        _MM_HINT_T0);
}

// Four samples from positions U, V (16.16, four dwords each), times k when
// Scaled, onto d: source over, or copied when Copy (every sample opaque).
template <bool Scaled, bool Copy>
[[gnu::always_inline]] inline void quadOver(std::uint32_t* d, __m128i U, __m128i V,
                                            const std::uint32_t* base, int stride,
                                            __m128i strideWords, __m128i k) {
    alignas(16) std::int32_t off[4];
    Quad q = quadAt(U, V, strideWords);
    _mm_store_si128(reinterpret_cast<__m128i*>(off), q.offset);
    __m128i s0 = sampleAt(base + off[0], stride, _mm_shuffle_epi32(q.wl, 0x00),
                          _mm_shuffle_epi32(q.wr, 0x00));
    __m128i s1 = sampleAt(base + off[1], stride, _mm_shuffle_epi32(q.wl, 0x55),
                          _mm_shuffle_epi32(q.wr, 0x55));
    __m128i s2 = sampleAt(base + off[2], stride, _mm_shuffle_epi32(q.wl, 0xaa),
                          _mm_shuffle_epi32(q.wr, 0xaa));
    __m128i s3 = sampleAt(base + off[3], stride, _mm_shuffle_epi32(q.wl, 0xff),
                          _mm_shuffle_epi32(q.wr, 0xff));
    const __m128i p01 = pack2<Scaled>(s0, s1, k), p23 = pack2<Scaled>(s2, s3, k);
    if (Copy)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(p01, p23));
    else
        lanes::over4(d, p01, p23);
}

// n pixels (a multiple of four) of one premultiplied colour (16-bit channels,
// twice), source over, or copied when opaque.
[[gnu::always_inline]] inline void runOfColour(std::uint32_t* d, int n, __m128i px, bool copy) {
    const __m128i packed = _mm_packus_epi16(px, px);
    if (copy) {
        for (; n > 0; n -= 4, d += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), packed);
        return;
    }
    for (; n > 0; n -= 4, d += 4) lanes::over4(d, px, px);
}

// Of samples from texture position (tu, tv) along steps rs, how many from this
// one on (at most cap) start inside the square of tiles r around this one's.
template <int Shift>
inline int runInSquare(std::uint32_t tu, std::uint32_t tv, const RunSteps& rs, int r, int cap) {
    constexpr int kTexelShift = 16 + Shift;
    int k = cap - 1;  // further samples
    // Positions are below 1 << 29 (pictures at most 8192 pixels on a side) and
    // the room is at most 256 tiles: 32 bits hold it all.
    auto limit = [&](std::uint32_t t, bool up, double perRoom) {
        const std::int32_t tile = std::int32_t(t >> kTexelShift);
        // The room before the square's far side along the step, in 16.16.
        const std::int32_t room = up ? (tile + r + 1) * (1 << kTexelShift) - 1 - std::int32_t(t)
                                     : std::int32_t(t) - (tile - r) * (1 << kTexelShift);
        k = std::min(k, int(double(room) * perRoom));
    };
    if (rs.moveU) limit(tu, rs.upU, rs.perRoomU);
    if (rs.moveV) limit(tv, rs.upV, rs.perRoomV);
    return k + 1;
}

// n pixels of a span: bilinear, times k when Scaled, source over d. With
// tiles, a run of samples inside a square of alike tiles (reach) is drawn as
// its kind says without a look at each (nothing, one colour, samples copied
// or blended); elsewhere four samples that start in one tile take its kind's
// short way.
template <bool Scaled, bool Tiles, int Shift = PictureTiles::kCoarseShift>
void spanOver(std::uint32_t* d, int n, const Span& s) {
    const __m128i zero = _mm_setzero_si128();
    const int stride = s.stride;
    const std::uint32_t* base = s.base;
    // Weights rounded to the nearest of their steps rather than cut down.
    const std::uint32_t u = s.u + (1u << (15 - kWeightBits)), v = s.v + (1u << (15 - kWeightBits));
    const std::uint32_t du = s.du, dv = s.dv;
    const __m128i strideWords = _mm_set1_epi32(1 | (stride << 16));
    const __m128i tileWords = _mm_set1_epi32(1 | (s.columns << 16));
    const __m128i tileU = _mm_set1_epi32(int(s.ox)), tileV = _mm_set1_epi32(int(s.oy));
    const __m128i high = _mm_set1_epi32(int(0xffff0000u));
    __m128i U = _mm_setr_epi32(int(u), int(u + du), int(u + 2 * du), int(u + 3 * du));
    __m128i V = _mm_setr_epi32(int(v), int(v + dv), int(v + 2 * dv), int(v + 3 * dv));
    const __m128i dU = _mm_set1_epi32(int(4 * du)), dV = _mm_set1_epi32(int(4 * dv));
    alignas(16) std::int32_t off[4];
    for (int i = 0; i < n; i += 16) prefetch(d, (s.aheadTarget + i) * 4);
    const __m128i aheadU = _mm_set1_epi32(int(s.aheadU)), aheadV = _mm_set1_epi32(int(s.aheadV));
    auto fetchAhead = [&](__m128i U, __m128i V) {
        __m128i at = _mm_or_si128(_mm_srli_epi32(_mm_add_epi32(U, aheadU), 16),
                                  _mm_and_si128(_mm_add_epi32(V, aheadV), high));
        const std::ptrdiff_t ahead = _mm_cvtsi128_si32(_mm_madd_epi16(at, strideWords));
        prefetch(base, ahead * 4);
        prefetch(base, (ahead + stride) * 4);
    };
    // The first sample's position (the lanes step from it).
    auto at0 = [](__m128i P) { return std::uint32_t(_mm_cvtsi128_si32(P)); };
    auto colourOf = [&](std::uint32_t c) {
        __m128i px = _mm_unpacklo_epi8(_mm_set1_epi32(int(c)), zero);
        return Scaled ? lanes::times(px, s.k) : px;
    };
    // A uniform class's colour as drawn: copied when opaque under a colour that
    // keeps it so.
    auto fill = [&](std::uint32_t* at, int count, std::uint8_t cls) {
        const std::uint32_t c = s.palette[cls];
        if (!Scaled && (c >> 24) == 255) {
            const __m128i packed = _mm_set1_epi32(int(c));
            for (; count > 0; count -= 4, at += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), packed);
            return;
        }
        runOfColour(at, count, colourOf(c), (c >> 24) == 255 && s.copyOpaque);
    };
    while (n >= 4) {
        if (Tiles) {
            // The tiles the four samples start in (the positions read, rounded,
            // are what counts).
            __m128i tu = _mm_add_epi32(U, tileU), tv = _mm_add_epi32(V, tileV);
            __m128i at = _mm_or_si128(_mm_srli_epi32(tu, 16 + Shift),
                                      _mm_and_si128(_mm_srli_epi32(tv, Shift), high));
            alignas(16) std::int32_t t[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(t), _mm_madd_epi16(at, tileWords));
            const int ti = t[0];
            // Tiles unlike their neighbours (most of a picture's edges) take
            // the four-sample way: a run there is too short to pay.
            const int r = s.reaches[ti];
            int run = r >= s.runs.leastReach
                          ? runInSquare<Shift>(at0(U) + s.ox, at0(V) + s.oy, s.runs, r, n) & ~3
                          : 0;
            const std::uint8_t cls = s.classes[ti];
            if (run >= runLeast(Shift)) {
                if (cls & PictureTiles::kFillMask) {
                    // Nothing or one colour: on through the squares of the tiles
                    // alike that follow, in one run.
                    for (;;) {
                        const std::uint32_t nu = at0(U) + std::uint32_t(run) * du + s.ox,
                                            nv = at0(V) + std::uint32_t(run) * dv + s.oy;
                        constexpr int kTileShift = 16 + Shift;
                        const size_t next =
                            size_t(nv >> kTileShift) * s.columns + size_t(nu >> kTileShift);
                        if (n - run < 4 || s.classes[next] != cls) break;
                        const int r2 = s.reaches[next];
                        if (r2 < s.runs.leastReach) break;
                        const int more = runInSquare<Shift>(nu, nv, s.runs, r2, n - run) & ~3;
                        if (!more) break;
                        run += more;
                    }
                    if (cls != PictureTiles::kEmptyClass) fill(d, run, cls);
                } else if (cls == PictureTiles::kOpaqueClass && s.copyOpaque) {
                    __m128i Ur = U, Vr = V;
                    for (int i = 0; i < run; i += 4) {
                        fetchAhead(Ur, Vr);
                        quadOver<Scaled, true>(d + i, Ur, Vr, base, stride, strideWords, s.k);
                        Ur = _mm_add_epi32(Ur, dU), Vr = _mm_add_epi32(Vr, dV);
                    }
                } else {
                    __m128i Ur = U, Vr = V;
                    for (int i = 0; i < run; i += 4) {
                        fetchAhead(Ur, Vr);
                        quadOver<Scaled, false>(d + i, Ur, Vr, base, stride, strideWords, s.k);
                        Ur = _mm_add_epi32(Ur, dU), Vr = _mm_add_epi32(Vr, dV);
                    }
                }
                d += run, n -= run;
                U = _mm_add_epi32(U, _mm_set1_epi32(int(std::uint32_t(run) * du)));
                V = _mm_add_epi32(V, _mm_set1_epi32(int(std::uint32_t(run) * dv)));
                continue;
            }
            // Four samples in tiles of one class (an edge of a tile, more often
            // the larger the picture is shown) are as good as in one.
            // Large tiles often hold all four: samples on a line whose first and
            // last start in one tile all do.
            std::uint8_t c1 = cls, c2 = cls, c3 = cls;
            if (Shift == PictureTiles::kFineShift || ti != t[3])
                c1 = s.classes[t[1]], c2 = s.classes[t[2]], c3 = s.classes[t[3]];
            const bool one = (cls == c1) & (cls == c2) & (cls == c3);
            if (one && (cls & PictureTiles::kFillMask)) {
                if (cls != PictureTiles::kEmptyClass) fill(d, 4, cls);
            } else {
                fetchAhead(U, V);
                // Opaque tiles of any class (a coast inside an opaque disc) give
                // opaque samples: copied.
                if (s.copyOpaque && (cls & c1 & c2 & c3 & PictureTiles::kOpaqueClass))
                    quadOver<Scaled, true>(d, U, V, base, stride, strideWords, s.k);
                else
                    quadOver<Scaled, false>(d, U, V, base, stride, strideWords, s.k);
            }
        } else {
            fetchAhead(U, V);
            quadOver<Scaled, false>(d, U, V, base, stride, strideWords, s.k);
        }
        U = _mm_add_epi32(U, dU), V = _mm_add_epi32(V, dV);
        d += 4, n -= 4;
    }
    if (!n) return;
    Quad q = quadAt(U, V, strideWords);
    _mm_store_si128(reinterpret_cast<__m128i*>(off), q.offset);
    alignas(16) std::int32_t wl[4], wr[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(wl), q.wl);
    _mm_store_si128(reinterpret_cast<__m128i*>(wr), q.wr);
    for (int i = 0; i < n; ++i)
        lanes::over1(d + i, pack2<Scaled>(sampleAt(base + off[i], stride, _mm_set1_epi32(wl[i]),
                                                   _mm_set1_epi32(wr[i])),
                                          zero, s.k));
}

using SpanFn = void (*)(std::uint32_t*, int, const Span&);

// One target row: the sample position of its pixel centres at x = 0, the pixels
// that may show anything [xa, xb], and those whose four texels are all inside [ia, ib].
struct RowSpan {
    double u0 = 0, v0 = 0;
    int xa = 0, xb = -1, ia = 0, ib = -1;
    int ha = 0, hb = -1;  // a hole of nothing to draw inside [xa, xb]
    int origin = 0;       // where the fixed-point positions start from
};

// The x where p0 + x d lies within r of c: [x0, x1]; false for none.
bool inDisc(double pu, double pv, double du, double dv, double cu, double cv, double r, double& x0,
            double& x1) {
    const double a = du * du + dv * dv, eu = pu - cu, ev = pv - cv;
    const double b = eu * du + ev * dv, c = eu * eu + ev * ev - r * r;
    if (a == 0) {
        x0 = -1e9, x1 = 1e9;
        return c <= 0;
    }
    const double q = b * b - a * c;
    if (q < 0) return false;
    const double root = std::sqrt(q);
    x0 = (-b - root) / a, x1 = (-b + root) / a;
    return true;
}

}  // namespace

int wobbleShift(double amplitude, int row, int period) {
    return int(std::lround(amplitude * std::sin(row * 2 * M_PI / period)));
}

void composeTransformed(std::uint32_t* target, int tstride, const ComposeSource& src,
                        const Matrix& m, ComposeColor color, const std::vector<PixelRect>& clip,
                        const ComposeWobble* wobble) {
    const int w = src.rect.width(), h = src.rect.height();
    if (w <= 0 || h <= 0 || m.det() == 0) return;
    auto q = [](double v) { return std::uint32_t(std::clamp(v, 0.0, 1.0) * 256 + 0.5); };
    const double a = std::clamp(color.alpha, 0.0, 1.0);
    // Premultiplied: the colour channels take the alpha too.
    const std::uint32_t K[4] = {q(color.b * a), q(color.g * a), q(color.r * a), q(a)};
    if (K[3] == 0) return;
    const bool scaled = K[0] < 256 || K[1] < 256 || K[2] < 256 || K[3] < 256;
    // Opaque samples stay opaque under a tint that keeps the alpha.
    const bool keepsOpaque = K[3] == 256;
    const __m128i kv = _mm_setr_epi16(short(K[0]), short(K[1]), short(K[2]), short(K[3]),
                                      short(K[0]), short(K[1]), short(K[2]), short(K[3]));
    const Matrix inv = m.inverse();
    const std::uint32_t* base = src.pixels + size_t(src.rect.y0) * src.stridePixels + src.rect.x0;
    const int stride = src.stridePixels;
    Bounds db = m.map({-1, -1, double(w + 1), double(h + 1)});
    if (!(db.xMin > -1e9 && db.yMin > -1e9 && db.xMax < 1e9 && db.yMax < 1e9)) return;
    PixelRect reach{int(std::floor(db.xMin)), int(std::floor(db.yMin)), int(std::ceil(db.xMax)),
                    int(std::ceil(db.yMax))};
    const bool wobbles = wobble && wobble->amplitude != 0;
    const int sway = wobbles ? int(std::ceil(std::abs(wobble->amplitude))) + 1 : 0;
    if (wobbles) {
        reach.x0 -= sway, reach.x1 += sway;
        reach = reach.intersected(wobble->within);
    }
    auto texel = [&](int i, int j) -> std::uint32_t {
        return unsigned(i) < unsigned(w) && unsigned(j) < unsigned(h) ? base[size_t(j) * stride + i]
                                                                      : 0;
    };
    // One pixel of the picture's edge, where samples reach outside it.
    auto edge = [&](std::uint32_t* d, std::int64_t U, std::int64_t V) {
        int iu = int(U >> 16), iv = int(V >> 16);
        if (iu < -1 || iv < -1 || iu >= w || iv >= h) return;
        std::uint32_t p00 = texel(iu, iv), p10 = texel(iu + 1, iv);
        std::uint32_t p01 = texel(iu, iv + 1), p11 = texel(iu + 1, iv + 1);
        if ((p00 | p10 | p01 | p11) == 0) return;
        std::uint32_t fu = std::uint32_t(U >> 8) & 255, fv = std::uint32_t(V >> 8) & 255;
        std::uint32_t p = lerpPixel(lerpPixel(p00, p10, fu), lerpPixel(p01, p11, fu), fv);
        if (scaled) p = scale(p, K);
        if (p) *d = (p >> 24) == 255 ? p : overPixel(p, *d);
    };
    const std::int64_t du = std::llround(inv.a * 65536), dv = std::llround(inv.b * 65536);
    const PictureTiles* tiles = src.tiles;
    const std::uint8_t* kinds = tiles ? tiles->kinds() : nullptr;
    const std::uint8_t* reaches = tiles ? tiles->reaches() : nullptr;
    const int cols = src.tiles ? src.tiles->columns() : 0;
    const std::int64_t ox = std::int64_t(src.rect.x0) << 16, oy = std::int64_t(src.rect.y0) << 16;
    const double margin = 0.05;  // keeps fixed-point drift off the picture's last row and column
    // A whole picture with a transparent frame shows nothing where a sample
    // reads outside it (no edge pixels to work out), nor outside its outer disc
    // or inside its inner one: each row is cut to those exactly. Positions are
    // kept a shade (fixed-point drift) on the drawn side.
    const bool wholePicture = tiles && src.rect.x0 == 0 && src.rect.y0 == 0 &&
                              w == tiles->width() && h == tiles->height();
    const bool clearFrame = wholePicture && tiles->clearFrame();
    constexpr double kShade = 0.1;
    const double outerR = clearFrame ? tiles->outerRadius() + kShade : 0;
    const double innerR = clearFrame ? tiles->innerRadius() - kShade : 0;
    const double cu = (w - 1) / 2.0, cv = (h - 1) / 2.0;
    // An outer disc holding the whole picture (a square's corners are not
    // empty) cuts no row.
    const bool outerCuts = clearFrame && outerR < std::hypot(cu + 1.5, cv + 1.5);
    if (clearFrame && !wobbles) {
        // Nothing shows outside the outer disc: only the rows of the ellipse
        // it maps to (a turned planet's square reaches far past it). Columns
        // stay, as a row's positions are stepped from its first one inside.
        const double c = m.b * (cu + 0.5) + m.d * (cv + 0.5) + m.ty;
        const double e = outerR * std::hypot(m.b, m.d) + 2;
        reach.y0 = std::max(reach.y0, int(std::floor(c - e)));
        reach.y1 = std::min(reach.y1, int(std::ceil(c + e)));
    }
    // The fast path's offsets are 16-bit products (every picture we load fits).
    const bool fast = stride < 32768 && w < 32768 && h < 32768;
    // Rows ahead: the texels four rows below, the target two below.
    constexpr int kAheadRows = 4, kAheadTargetRows = 2;
    constexpr int kFine = PictureTiles::kFineShift;
    const bool fine = tiles && tiles->shift() == kFine;
    const SpanFn span = scaled ? (fine    ? spanOver<true, true, kFine>
                                  : tiles ? spanOver<true, true>
                                          : spanOver<true, false>)
                               : (fine    ? spanOver<false, true, kFine>
                                  : tiles ? spanOver<false, true>
                                          : spanOver<false, false>);
    Span sp{0,
            0,
            std::uint32_t(du),
            std::uint32_t(dv),
            base,
            stride,
            kv,
            tiles ? tiles->classes() : nullptr,
            tiles ? tiles->palette() : nullptr,
            reaches,
            cols,
            std::uint32_t(ox),
            std::uint32_t(oy),
            keepsOpaque,
            std::uint32_t(std::llround(inv.c * 65536 * kAheadRows)),
            std::uint32_t(std::llround(inv.d * 65536 * kAheadRows)),
            std::ptrdiff_t(tstride) * kAheadTargetRows,
            runSteps(std::int32_t(du), std::int32_t(dv), tiles ? tiles->shift() : 0)};
    // Bands of the target, 16 rows (and at most 4096 pixels) at a time: the
    // texels one band reads stay in the cache, and one over nothing but empty
    // tiles is skipped whole (narrower blocks cost more a row than they saved).
    constexpr int kBlockW = 4096, kBlockH = 16;
    auto blockEmpty = [&](const PixelRect& b) {
        if (!tiles) return false;
        Bounds sb = inv.map({double(b.x0 - sway), double(b.y0), double(b.x1 + sway), double(b.y1)});
        int tx0 = int(std::floor(sb.xMin - 1)) + src.rect.x0,
            ty0 = int(std::floor(sb.yMin - 1)) + src.rect.y0;
        int tx1 = int(std::ceil(sb.xMax + 1)) + src.rect.x0,
            ty1 = int(std::ceil(sb.yMax + 1)) + src.rect.y0;
        if (tx0 < src.rect.x0 || ty0 < src.rect.y0 || tx1 > src.rect.x1 || ty1 > src.rect.y1)
            return false;  // reaches the edge
        const int ts = tiles->shift();
        for (int ty = ty0 >> ts; ty <= (ty1 - 1) >> ts; ++ty)
            for (int tx = tx0 >> ts; tx <= (tx1 - 1) >> ts; ++tx)
                if (kinds[size_t(ty) * cols + size_t(tx)] != PictureTiles::kEmpty) return false;
        return true;
    };
    RowSpan spans[kBlockH];

    for (const PixelRect& c : clip) {
        PixelRect whole = c.intersected(reach);
        for (int by = whole.y0; by < whole.y1; by += kBlockH) {
            const int rows = std::min(kBlockH, whole.y1 - by);
            // Each row's spans once, for all the blocks across it.
            int bandLo = whole.x1, bandHi = whole.x0 - 1;
            for (int r = 0; r < rows; ++r) {
                RowSpan& s = spans[r];
                s = RowSpan{};
                // Sample positions of the row's pixel centres, texel centres at whole numbers.
                const double cy = by + r + 0.5;
                double lo = whole.x0, hi = whole.x1 - 1, cx = 0.5;
                if (wobbles) {
                    // The row shows what lies dx to its left, within the rectangle.
                    const int dx =
                        wobbleShift(wobble->amplitude, by + r - wobble->originY, wobble->period);
                    cx -= dx;
                    lo = std::max(lo, double(wobble->within.x0 + dx));
                    hi = std::min(hi, double(wobble->within.x1 - 1 + dx));
                }
                s.u0 = inv.a * cx + inv.c * cy + inv.tx - 0.5;
                s.v0 = inv.b * cx + inv.d * cy + inv.ty - 0.5;
                narrow(s.u0, inv.a, -1, w, lo, hi);
                narrow(s.v0, inv.b, -1, h, lo, hi);
                if (!(lo <= hi)) continue;  // narrowed to nothing (far values stay uncast)
                s.xa = std::max(whole.x0, floorInt(lo));
                s.xb = std::min(whole.x1 - 1, int(hi) + 1);
                if (s.xa > s.xb) continue;
                double ilo = s.xa, ihi = s.xb;
                narrow(s.u0, inv.a, margin, w - 1 - margin, ilo, ihi);
                narrow(s.v0, inv.b, margin, h - 1 - margin, ilo, ihi);
                s.ia = s.xb + 1, s.ib = s.xb;  // no inside part unless narrowed to one
                if (ilo <= ihi)
                    s.ia = std::max(s.xa, ceilInt(ilo)), s.ib = std::min(s.xb, floorInt(ihi));
                s.origin = s.ia;
                if (clearFrame) {
                    // Samples at u < 0 or u > w - 1 read a transparent column,
                    // those off the outer disc or inside the inner one nothing.
                    narrow(s.u0, inv.a, -0.02, w - 1 + 0.02, lo, hi);
                    narrow(s.v0, inv.b, -0.02, h - 1 + 0.02, lo, hi);
                    double d0 = 0, d1 = 0;
                    if (outerCuts) {
                        if (!inDisc(s.u0, s.v0, inv.a, inv.b, cu, cv, outerR, d0, d1)) {
                            s.xb = s.xa - 1;
                            continue;
                        }
                        lo = std::max(lo, d0), hi = std::min(hi, d1);
                    }
                    if (!(lo <= hi)) {
                        s.xb = s.xa - 1;
                        continue;
                    }
                    s.xa = std::max(s.xa, floorInt(lo));
                    s.xb = std::min(s.xb, int(hi) + 1);
                    double h0 = 0, h1 = 0;
                    if (innerR > 0 && inDisc(s.u0, s.v0, inv.a, inv.b, cu, cv, innerR, h0, h1) &&
                        h0 > -1e6 && h1 < 1e6)
                        s.ha = std::max(s.xa, ceilInt(h0)), s.hb = std::min(s.xb, floorInt(h1));
                }
                bandLo = std::min(bandLo, s.xa);
                bandHi = std::max(bandHi, s.xb);
            }
            for (int bx = bandLo; bx <= bandHi; bx += kBlockW) {
                const PixelRect area{bx, by, std::min(bx + kBlockW, bandHi + 1), by + rows};
                if (blockEmpty(area)) continue;
                for (int r = 0; r < rows; ++r) {
                    const RowSpan& s = spans[r];
                    const int xlo = std::max(s.xa, area.x0), xhi = std::min(s.xb, area.x1 - 1);
                    if (xlo > xhi) continue;
                    std::uint32_t* row = target + size_t(by + r) * tstride;
                    auto edges = [&](int x0, int x1) {
                        if (x0 > x1) return;
                        std::int64_t U = fixed((s.u0 + inv.a * x0) * 65536);
                        std::int64_t V = fixed((s.v0 + inv.b * x0) * 65536);
                        for (int x = x0; x <= x1; ++x, U += du, V += dv) edge(row + x, U, V);
                    };
                    auto part = [&](int lo, int hi) {
                        if (lo > hi) return;
                        const int i0 = std::max(lo, s.ia), i1 = std::min(hi, s.ib);
                        if (i0 > i1 || !fast) {
                            edges(lo, hi);
                            return;
                        }
                        edges(lo, i0 - 1);
                        // From the row's first inside pixel, as an uncut row steps.
                        sp.u = std::uint32_t(fixed((s.u0 + inv.a * s.origin) * 65536)) +
                               std::uint32_t(i0 - s.origin) * std::uint32_t(du);
                        sp.v = std::uint32_t(fixed((s.v0 + inv.b * s.origin) * 65536)) +
                               std::uint32_t(i0 - s.origin) * std::uint32_t(dv);
                        span(row + i0, i1 - i0 + 1, sp);
                        edges(i1 + 1, hi);
                    };
                    if (s.ha > s.hb) {
                        part(xlo, xhi);
                    } else {
                        part(xlo, std::min(xhi, s.ha - 1));
                        part(std::max(xlo, s.hb + 1), xhi);
                    }
                }
            }
        }
    }
}

}  // namespace engine

namespace engine {

namespace {

// One pixel covered by a fraction (0..1) of it.
inline void blendCovered(std::uint32_t* d, double cover, std::uint32_t c) {
    const int k = int(std::clamp(cover, 0.0, 1.0) * 255 + 0.5);
    if (k <= 0) return;
    // The colour times k / 255, rounded as pixman does, then over2 on the one
    // pixel: about half the steps of doing both on 32-bit words.
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
    __m128i s = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(c)), zero),
                                              _mm_set1_epi16(short(k))),
                              c128);
    s = _mm_srli_epi16(_mm_add_epi16(s, _mm_srli_epi16(s, 8)), 8);
    lanes::over1(d, s);
}

// n pixels under one premultiplied colour, source over.
void blendRun(std::uint32_t* d, int n, std::uint32_t c) {
    if (n <= 0 || !c) return;
    if ((c >> 24) == 255) {
        const __m128i all = _mm_set1_epi32(int(c));
        for (; n >= 4; n -= 4, d += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), all);
        for (; n > 0; --n) *d++ = c;
        return;
    }
    // over2's arithmetic with the colour's part worked out once: what lies
    // under times 255 - alpha, then the colour added (saturating, as the
    // packing saturates).
    const __m128i zero = _mm_setzero_si128(), c128 = _mm_set1_epi16(128);
    const __m128i ia = _mm_set1_epi16(short(255 - (c >> 24))), all = _mm_set1_epi32(int(c));
    for (; n >= 4; n -= 4, d += 4) {
        const __m128i dd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dd, zero), ia), c128);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dd, zero), ia), c128);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_adds_epu8(_mm_packus_epi16(lo, hi), all));
    }
    const __m128i px = _mm_unpacklo_epi8(all, zero);
    for (; n > 0; --n, ++d) lanes::over1(d, px);
}

// Of an edge crossing a row from x = a at its top to b at its bottom: the part
// of the row's height, on average, that lies left of u and right of the edge.
inline double rightOfEdgeUpTo(double a, double b, double u) {
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (u <= lo) return 0;
    if (u >= hi) return u - (lo + hi) / 2;
    return (u - lo) * (u - lo) / (2 * (hi - lo));
}

}  // namespace

void coverPixel(std::uint32_t* d, double cover, std::uint32_t c) { blendCovered(d, cover, c); }

bool fillConvex(std::uint32_t* target, int tstride, const std::vector<Point>& in,
                std::uint32_t colour, const std::vector<PixelRect>& clip) {
    std::vector<Point> p;
    p.reserve(in.size());
    for (Point q : in) {
        if (!(std::abs(q.x) < 1e6 && std::abs(q.y) < 1e6)) return false;  // NaN too
        // On cairo's grid of 256ths, as its paths are.
        q = {std::round(q.x * 256) / 256, std::round(q.y * 256) / 256};
        if (p.empty() || q.x != p.back().x || q.y != p.back().y) p.push_back(q);
    }
    while (p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    const size_t n = p.size();
    if (n < 3) return true;  // no area
    // Wholly outside the clip (the outer bands of rays grown past the screen):
    // nothing to walk.
    double x0 = p[0].x, x1 = x0, y0 = p[0].y, y1 = y0;
    for (const Point& q : p)
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y),
        y1 = std::max(y1, q.y);
    if (std::none_of(clip.begin(), clip.end(), [&](const PixelRect& c) {
            return x0 < c.x1 && x1 > c.x0 && y0 < c.y1 && y1 > c.y0;
        }))
        return true;
    // Once round, the outline goes down once and up once: every level line
    // crosses it twice at most (a convex outline, an L; not a U, not a star).
    int first = 0, last = 0, changes = 0;
    size_t top = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i].y < p[top].y) top = i;
        const double dy = p[(i + 1) % n].y - p[i].y;
        const int d = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        if (!d) continue;
        if (!first) first = d;
        if (last && d != last) ++changes;
        last = d;
    }
    if (!first) return true;  // level: no area
    if (last != first) ++changes;
    if (changes > 2) return false;
    if (!colour) return true;

    // The two ways down from the top to the bottom, each edge from top to
    // bottom; level edges left out.
    struct Edge {
        double y0, y1, x0, slope;
    };
    struct Chain {
        std::vector<Edge> edges;
        size_t at = 0;
        // The edge at y, going down only (false when none is).
        const Edge* edgeAt(double y) {
            while (at < edges.size() && edges[at].y1 <= y) ++at;
            return at < edges.size() && edges[at].y0 <= y ? &edges[at] : nullptr;
        }
    };
    Chain chains[2];
    for (int c = 0; c < 2; ++c) {
        const size_t step = c == 0 ? 1 : n - 1;
        for (size_t i = top, k = 0; k < n; ++k) {
            const size_t j = (i + step) % n;
            if (p[j].y < p[i].y) break;
            if (p[j].y > p[i].y)
                chains[c].edges.push_back(
                    {p[i].y, p[j].y, p[i].x, (p[j].x - p[i].x) / (p[j].y - p[i].y)});
            i = j;
        }
    }
    const double ymin = p[top].y;
    double ymax = ymin;
    for (const Point& q : p) ymax = std::max(ymax, q.y);
    // x where the outline crosses the level line at y: lo, hi (false for none).
    auto crossing = [&](double y, double& lo, double& hi) {
        const Edge* a = chains[0].edgeAt(y);
        const Edge* b = chains[1].edgeAt(y);
        if (!a || !b) return false;
        const double xa = a->x0 + (y - a->y0) * a->slope, xb = b->x0 + (y - b->y0) * b->slope;
        lo = std::min(xa, xb), hi = std::max(xa, xb);
        return lo < hi;
    };
    constexpr int kLines = 15;
    std::vector<double> acc;
    for (const PixelRect& c : clip) {
        chains[0].at = chains[1].at = 0;
        const int y0 = std::max(c.y0, floorInt(ymin)), y1 = std::min(c.y1, ceilInt(ymax));
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* row = target + size_t(y) * tstride;
            const size_t at0 = chains[0].at, at1 = chains[1].at;
            double tl = 0, tr = 0, bl = 0, br = 0;
            // One edge of each way down across the whole row (no corner in it).
            const Edge* a = y >= ymin && y + 1 <= ymax ? chains[0].edgeAt(y) : nullptr;
            const Edge* b = a ? chains[1].edgeAt(y) : nullptr;
            if (a && b && a->y1 >= y + 1 && b->y1 >= y + 1) {
                // Where each crosses the row's top and bottom, the left one first.
                const double ta = a->x0 + (y - a->y0) * a->slope, ba = ta + a->slope;
                const double tb = b->x0 + (y - b->y0) * b->slope, bb = tb + b->slope;
                const bool aLeft = ta + ba <= tb + bb;
                tl = aLeft ? ta : tb, bl = aLeft ? ba : bb;
                tr = aLeft ? tb : ta, br = aLeft ? bb : ba;
                // Each pixel takes the area right of the left edge less the area
                // right of the right one (which lies right of the left one all
                // across the row), exactly; the pixels between the two edges' runs
                // are wholly inside. Each bound of a pixel is worked out once.
                const double L0 = std::min(tl, bl), L1 = std::max(tl, bl);
                const double R0 = std::min(tr, br), R1 = std::max(tr, br);
                const int la = floorInt(L0), lb = ceilInt(L1);
                const int ra = floorInt(R0), rb = ceilInt(R1);
                if (lb <= ra) {
                    int x = std::max(la, c.x0);
                    const int xl = std::min(lb, c.x1);
                    for (double f0 = rightOfEdgeUpTo(tl, bl, x); x < xl; ++x) {
                        const double f1 = rightOfEdgeUpTo(tl, bl, x + 1);
                        blendCovered(row + x, f1 - f0, colour);
                        f0 = f1;
                    }
                    const int i0 = std::max(lb, c.x0), i1 = std::min(ra, c.x1);
                    blendRun(row + i0, i1 - i0, colour);
                    x = std::max(ra, c.x0);
                    const int xr = std::min(rb, c.x1);
                    for (double f0 = rightOfEdgeUpTo(tr, br, x); x < xr; ++x) {
                        const double f1 = rightOfEdgeUpTo(tr, br, x + 1);
                        blendCovered(row + x, 1 - (f1 - f0), colour);
                        f0 = f1;
                    }
                    continue;
                }
                // The runs overlap (a thin sliver, nearly level): the same areas
                // across both runs, as long as the edges do not cross in the row.
                if (tl <= tr && bl <= br) {
                    int x = std::max(la, c.x0);
                    const int xe = std::min(rb, c.x1);
                    double l0 = rightOfEdgeUpTo(tl, bl, x), r0 = rightOfEdgeUpTo(tr, br, x);
                    for (; x < xe; ++x) {
                        const double l1 = rightOfEdgeUpTo(tl, bl, x + 1);
                        const double r1 = rightOfEdgeUpTo(tr, br, x + 1);
                        blendCovered(row + x, (l1 - l0) - (r1 - r0), colour);
                        l0 = l1, r0 = r1;
                    }
                    continue;
                }
            }
            // A corner, the top or the bottom in the row, or the edges close
            // together: kLines lines across, each exact along its length.
            chains[0].at = at0, chains[1].at = at1;
            double l[kLines], r[kLines];
            bool all = true;
            double minL = c.x1, maxL = c.x0, minR = c.x1, maxR = c.x0;
            int lines = 0;
            for (int s = 0; s < kLines; ++s) {
                double lo = 0, hi = 0;
                if (crossing(y + (s + 0.5) / kLines, lo, hi))
                    lo = std::max(lo, double(c.x0)), hi = std::min(hi, double(c.x1));
                if (!(lo < hi)) {
                    l[s] = r[s] = 0;
                    all = false;
                    continue;
                }
                l[s] = lo, r[s] = hi;
                minL = std::min(minL, lo), maxL = std::max(maxL, lo);
                minR = std::min(minR, hi), maxR = std::max(maxR, hi);
                ++lines;
            }
            if (!lines) continue;
            const int A0 = floorInt(minL), A1 = ceilInt(maxR);
            int X0 = A1, X1 = A1;  // wholly covered by every line
            if (all && ceilInt(maxL) < floorInt(minR)) X0 = ceilInt(maxL), X1 = floorInt(minR);
            acc.assign(size_t(A1 - A0), 0.0);
            for (int s = 0; s < kLines; ++s) {
                if (!(l[s] < r[s])) continue;
                const int il = floorInt(l[s]), ir = ceilInt(r[s]) - 1;
                if (il == ir) {
                    acc[size_t(il - A0)] += r[s] - l[s];
                    continue;
                }
                acc[size_t(il - A0)] += il + 1 - l[s];
                acc[size_t(ir - A0)] += r[s] - ir;
                for (int x = il + 1; x < std::min(ir, X0); ++x) acc[size_t(x - A0)] += 1;
                for (int x = std::max(il + 1, X1); x < ir; ++x) acc[size_t(x - A0)] += 1;
            }
            for (int x = A0; x < A1; ++x) {
                if (x == X0) {
                    blendRun(row + X0, X1 - X0, colour);
                    x = X1 - 1;
                    continue;
                }
                blendCovered(row + x, acc[size_t(x - A0)] / kLines, colour);
            }
        }
    }
    return true;
}

}  // namespace engine
