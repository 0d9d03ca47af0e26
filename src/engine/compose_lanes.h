// Inside the turned-picture compositors (engine/compose.cpp, engine/turned_art.cpp):
// the rounding of positions, the bilinear sample of 7-bit weights and source
// over in 16-bit lanes (SSE2), and the distance passes that tell how far a
// picture stays alike. One copy, so that both draw the same pixels.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace engine::lanes {

// Rounded to the nearest, half away from zero (llround, inlined); v is a
// position on or next to the picture, far inside the range.
inline std::int64_t fixed(double v) { return std::int64_t(v < 0 ? v - 0.5 : v + 0.5); }

// Bilinear weights of 7 bits, so that the four products of a sample sum to
// 1 << 14 and each fits the signed 16-bit multiplies of _mm_madd_epi16;
// positions are 16.16 in 32 bits (pictures are at most 8192 pixels on a side).
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

// The bilinear sample whose top-left texel is p, with the weights of its left
// column (top | bottom << 16) and right column, as four dwords (blue, green,
// red, alpha) times 1 << 14.
inline __m128i sampleAt(const std::uint32_t* p, int stride, __m128i wl, __m128i wr) {
    const __m128i zero = _mm_setzero_si128();
    __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride));
    // Each channel of a column next to the one below it.
    __m128i both = _mm_unpacklo_epi8(top, bottom);
    __m128i left = _mm_unpacklo_epi8(both, zero), right = _mm_unpackhi_epi8(both, zero);
    return _mm_add_epi32(_mm_madd_epi16(left, wl), _mm_madd_epi16(right, wr));
}

// The same at fractions fu, fv (0 .. kWeightOne - 1) right of and below p.
inline __m128i sampleAt(const std::uint32_t* p, int stride, int fu, int fv) {
    const int w00 = (kWeightOne - fu) * (kWeightOne - fv), w10 = fu * (kWeightOne - fv),
              w01 = (kWeightOne - fu) * fv, w11 = fu * fv;
    return sampleAt(p, stride, _mm_set1_epi32(w00 | (w01 << 16)),
                    _mm_set1_epi32(w10 | (w11 << 16)));
}

// Two samples to 16-bit channels, rounded.
inline __m128i lanesOf(__m128i a, __m128i b) {
    const __m128i round = _mm_set1_epi32(1 << (2 * kWeightBits - 1));
    return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(a, round), 2 * kWeightBits),
                           _mm_srli_epi32(_mm_add_epi32(b, round), 2 * kWeightBits));
}

// 16-bit channels times k (each 0..256).
inline __m128i times(__m128i px, __m128i k) { return _mm_srli_epi16(_mm_mullo_epi16(px, k), 8); }

// Two premultiplied pixels of 16-bit channels over two unpacked target pixels.
inline __m128i over2(__m128i px, __m128i d) {
    const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xff), 0xff);
    __m128i m = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(c255, a)), c128);
    m = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_epi16(m, 8)), 8);
    return _mm_add_epi16(px, m);
}

// Four pixels (two pairs of 16-bit channels) over d[0..3].
[[gnu::always_inline]] inline void over4(std::uint32_t* d, __m128i p01, __m128i p23) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i dd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_packus_epi16(over2(p01, _mm_unpacklo_epi8(dd, zero)),
                                      over2(p23, _mm_unpackhi_epi8(dd, zero))));
}

// One pixel (the low 16-bit channels) over *d.
[[gnu::always_inline]] inline void over1(std::uint32_t* d, __m128i px) {
    const __m128i zero = _mm_setzero_si128();
    px = over2(px, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(*d)), zero));
    *d = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(px, zero)));
}

// Chebyshev distances over a grid of cols x rows, row by row: d holds 0 (or a
// small start) at the cells distances are taken from and a value at least as far
// as any elsewhere; two passes carry them across (exact for this distance).
template <class T>
void chebyshevPasses(T* d, int cols, int rows) {
    const std::ptrdiff_t up = cols;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            T* p = d + std::ptrdiff_t(y) * up + x;
            int v = *p;
            if (x > 0) v = std::min<int>(v, p[-1] + 1);
            if (y > 0) {
                if (x > 0) v = std::min<int>(v, p[-up - 1] + 1);
                v = std::min<int>(v, p[-up] + 1);
                if (x + 1 < cols) v = std::min<int>(v, p[-up + 1] + 1);
            }
            *p = T(v);
        }
    for (int y = rows - 1; y >= 0; --y)
        for (int x = cols - 1; x >= 0; --x) {
            T* p = d + std::ptrdiff_t(y) * up + x;
            int v = *p;
            if (x + 1 < cols) v = std::min<int>(v, p[1] + 1);
            if (y + 1 < rows) {
                if (x + 1 < cols) v = std::min<int>(v, p[up + 1] + 1);
                v = std::min<int>(v, p[up] + 1);
                if (x > 0) v = std::min<int>(v, p[up - 1] + 1);
            }
            *p = T(v);
        }
}

}  // namespace engine::lanes
