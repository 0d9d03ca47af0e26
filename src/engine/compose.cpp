#include "engine/compose.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

EmptyTiles::EmptyTiles(const std::uint32_t* px, int w, int h, int stride) {
    const int t = 1 << kShift;
    cols_ = (w + t - 1) / t;
    rows_ = (h + t - 1) / t;
    tiles_.assign(size_t(cols_) * rows_, 0);
    for (int ty = 0; ty < rows_; ++ty)
        for (int tx = 0; tx < cols_; ++tx) {
            bool empty = true;
            // One pixel more to the right and below: what a sample in the tile reads.
            int x1 = std::min(w, tx * t + t + 1), y1 = std::min(h, ty * t + t + 1);
            for (int y = ty * t; y < y1 && empty; ++y)
                for (int x = tx * t; x < x1; ++x)
                    if (px[size_t(y) * stride + x] >> 24) {
                        empty = false;
                        break;
                    }
            tiles_[size_t(ty) * cols_ + tx] = empty;
        }
}

namespace {

inline std::uint32_t lerp(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    std::uint32_t rb = (((p & 0xff00ff) * (256 - w) + (q & 0xff00ff) * w) >> 8) & 0xff00ff;
    std::uint32_t ag = (((p >> 8) & 0xff00ff) * (256 - w) + ((q >> 8) & 0xff00ff) * w) & 0xff00ff00;
    return rb | ag;
}

// Channels times k[0..3] (blue, green, red, alpha; each 0..256).
inline std::uint32_t scale(std::uint32_t p, const std::uint32_t k[4]) {
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) out |= ((((p >> (8 * c)) & 255) * k[c]) >> 8) << (8 * c);
    return out;
}

inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    std::uint32_t ia = 255 - (s >> 24);
    std::uint32_t rb = (d & 0xff00ff) * ia;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    std::uint32_t ag = ((d >> 8) & 0xff00ff) * ia;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return s + (rb | ag);
}

// Bilinear sample of t[0], t[1], t[stride], t[stride + 1] with weights fu, fv
// (0..255), times k (per channel, 0..256, when scaled), over *d.
inline void sampleOver(const std::uint32_t* t, int stride, std::uint32_t fu, std::uint32_t fv,
                       bool scaled, __m128i k, std::uint32_t* d) {
    const __m128i zero = _mm_setzero_si128();
    __m128i top8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t));
    __m128i bot8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + stride));
    if (_mm_cvtsi128_si64(_mm_or_si128(top8, bot8)) == 0) return;  // all four transparent
    __m128i top = _mm_unpacklo_epi8(top8, zero);
    __m128i bot = _mm_unpacklo_epi8(bot8, zero);
    __m128i wv = _mm_set1_epi16(short(fv)), wv1 = _mm_set1_epi16(short(256 - fv));
    __m128i vert =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, wv1), _mm_mullo_epi16(bot, wv)), 8);
    __m128i wh = _mm_unpacklo_epi64(_mm_set1_epi16(short(256 - fu)), _mm_set1_epi16(short(fu)));
    __m128i prod = _mm_mullo_epi16(vert, wh);
    __m128i px = _mm_srli_epi16(_mm_add_epi16(prod, _mm_srli_si128(prod, 8)), 8);
    if (scaled) px = _mm_srli_epi16(_mm_mullo_epi16(px, k), 8);
    std::uint32_t sa = std::uint32_t(_mm_extract_epi16(px, 3));
    if (sa == 0 && _mm_cvtsi128_si32(_mm_packus_epi16(px, zero)) == 0) return;
    if (sa < 255) {
        __m128i dd = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(*d)), zero);
        __m128i m = _mm_add_epi16(_mm_mullo_epi16(dd, _mm_set1_epi16(short(255 - sa))),
                                  _mm_set1_epi16(128));
        m = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_epi16(m, 8)), 8);
        px = _mm_add_epi16(px, m);
    }
    *d = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(px, zero)));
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

}  // namespace

// Steps that keep p + k * dp (16.16, p >= 0) inside the tile it is in, at least 1;
// never more than that (a step too few only costs one more look). inv = 1 / dp.
inline std::int64_t stepsIn(std::int64_t p, std::int64_t dp, double inv) {
    constexpr int kBits = EmptyTiles::kShift + 16;
    if (dp == 0) return std::numeric_limits<std::int32_t>::max();
    std::int64_t edge = dp > 0 ? ((p >> kBits) + 1) << kBits : ((p >> kBits) << kBits) - 1;
    double k = std::floor(double(edge - p) * inv - 1e-9);
    return std::max<std::int64_t>(1, std::int64_t(k));
}

void composeTransformed(std::uint32_t* target, int tstride, const ComposeSource& src,
                        const Matrix& m, ComposeColor color, const std::vector<PixelRect>& clip) {
    const int w = src.rect.width(), h = src.rect.height();
    if (w <= 0 || h <= 0 || m.det() == 0) return;
    auto q = [](double v) { return std::uint32_t(std::clamp(v, 0.0, 1.0) * 256 + 0.5); };
    const double a = std::clamp(color.alpha, 0.0, 1.0);
    // Premultiplied: the colour channels take the alpha too.
    const std::uint32_t K[4] = {q(color.b * a), q(color.g * a), q(color.r * a), q(a)};
    if (K[3] == 0) return;
    const bool scaled = K[0] < 256 || K[1] < 256 || K[2] < 256 || K[3] < 256;
    const __m128i kv =
        _mm_setr_epi16(short(K[0]), short(K[1]), short(K[2]), short(K[3]), 0, 0, 0, 0);
    const Matrix inv = m.inverse();
    const std::uint32_t* base = src.pixels + size_t(src.rect.y0) * src.stridePixels + src.rect.x0;
    const int stride = src.stridePixels;
    Bounds db = m.map({-1, -1, double(w + 1), double(h + 1)});
    PixelRect reach{int(std::floor(db.xMin)), int(std::floor(db.yMin)), int(std::ceil(db.xMax)),
                    int(std::ceil(db.yMax))};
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
        std::uint32_t p = lerp(lerp(p00, p10, fu), lerp(p01, p11, fu), fv);
        if (scaled) p = scale(p, K);
        if (p) *d = (p >> 24) == 255 ? p : over(p, *d);
    };
    const std::int64_t du = std::llround(inv.a * 65536), dv = std::llround(inv.b * 65536);
    const double invDu = du ? 1.0 / double(du) : 0, invDv = dv ? 1.0 / double(dv) : 0;
    const std::uint8_t* tiles = src.tiles ? src.tiles->data() : nullptr;
    const int cols = src.tiles ? src.tiles->columns() : 0;
    const std::int64_t ox = std::int64_t(src.rect.x0) << 16, oy = std::int64_t(src.rect.y0) << 16;
    const double margin = 0.05;  // keeps fixed-point drift off the picture's last row and column
    // Blocks of the target: the texels one block reads stay in the cache, and a
    // block over nothing but empty tiles is skipped whole.
    constexpr int kBlockW = 128, kBlockH = 32;
    auto blockEmpty = [&](const PixelRect& b) {
        if (!tiles) return false;
        Bounds sb = inv.map({double(b.x0), double(b.y0), double(b.x1), double(b.y1)});
        int tx0 = int(std::floor(sb.xMin - 1)) + src.rect.x0,
            ty0 = int(std::floor(sb.yMin - 1)) + src.rect.y0;
        int tx1 = int(std::ceil(sb.xMax + 1)) + src.rect.x0,
            ty1 = int(std::ceil(sb.yMax + 1)) + src.rect.y0;
        if (tx0 < src.rect.x0 || ty0 < src.rect.y0 || tx1 > src.rect.x1 || ty1 > src.rect.y1)
            return false;  // reaches the edge
        for (int ty = ty0 >> EmptyTiles::kShift; ty <= (ty1 - 1) >> EmptyTiles::kShift; ++ty)
            for (int tx = tx0 >> EmptyTiles::kShift; tx <= (tx1 - 1) >> EmptyTiles::kShift; ++tx)
                if (!tiles[size_t(ty) * cols + size_t(tx)]) return false;
        return true;
    };
    for (const PixelRect& c : clip) {
        PixelRect whole = c.intersected(reach);
        for (int by = whole.y0; by < whole.y1; by += kBlockH)
            for (int bx = whole.x0; bx < whole.x1; bx += kBlockW) {
                PixelRect area{bx, by, std::min(bx + kBlockW, whole.x1),
                               std::min(by + kBlockH, whole.y1)};
                if (blockEmpty(area)) continue;
                for (int y = area.y0; y < area.y1; ++y) {
                    // Sample positions of the row's pixel centres, texel centres at whole numbers.
                    double cy = y + 0.5;
                    double u0 = inv.a * 0.5 + inv.c * cy + inv.tx - 0.5;
                    double v0 = inv.b * 0.5 + inv.d * cy + inv.ty - 0.5;
                    double lo = area.x0, hi = area.x1 - 1;
                    narrow(u0, inv.a, -1, w, lo, hi);
                    narrow(v0, inv.b, -1, h, lo, hi);
                    if (!(lo <= hi)) continue;  // narrowed to nothing (far values stay uncast)
                    int xa = std::max(area.x0, int(std::floor(lo))),
                        xb = std::min(area.x1 - 1, int(hi) + 1);
                    if (xa > xb) continue;
                    // Inside: all four texels in the picture, no checks.
                    double ilo = xa, ihi = xb;
                    narrow(u0, inv.a, margin, w - 1 - margin, ilo, ihi);
                    narrow(v0, inv.b, margin, h - 1 - margin, ilo, ihi);
                    int ia = xb + 1, ib = xb;  // no inside part unless narrowed to one
                    if (ilo <= ihi)
                        ia = std::max(xa, int(std::ceil(ilo))),
                        ib = std::min(xb, int(std::floor(ihi)));
                    std::uint32_t* row = target + size_t(y) * tstride;
                    auto at = [&](int x, std::int64_t& U, std::int64_t& V) {
                        U = std::llround((u0 + inv.a * x) * 65536);
                        V = std::llround((v0 + inv.b * x) * 65536);
                    };
                    std::int64_t U, V;
                    at(xa, U, V);
                    int x = xa;
                    for (; x <= xb && x < ia; ++x, U += du, V += dv) edge(row + x, U, V);
                    if (ia <= ib) {
                        at(ia, U, V);
                        for (x = ia; x <= ib;) {
                            int iu = int(U >> 16), iv = int(V >> 16);
                            if (tiles) {
                                std::int64_t au = U + ox, av = V + oy;
                                if (tiles[size_t(av >> (16 + EmptyTiles::kShift)) * cols +
                                          size_t(au >> (16 + EmptyTiles::kShift))]) {
                                    std::int64_t k =
                                        std::min(stepsIn(au, du, invDu), stepsIn(av, dv, invDv));
                                    k = std::min<std::int64_t>(k, ib + 1 - x);
                                    x += int(k);
                                    U += k * du;
                                    V += k * dv;
                                    continue;
                                }
                            }
                            sampleOver(base + size_t(iv) * stride + iu, stride,
                                       std::uint32_t(U >> 8) & 255, std::uint32_t(V >> 8) & 255,
                                       scaled, kv, row + x);
                            ++x;
                            U += du;
                            V += dv;
                        }
                        x = ib + 1;
                        at(x, U, V);
                    }
                    for (; x <= xb; ++x, U += du, V += dv) edge(row + x, U, V);
                }
            }
    }
}

}  // namespace engine
