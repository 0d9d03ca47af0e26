#include "engine/backend.h"

#include <cairo.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "engine/compose.h"
#include "engine/filters.h"
#include "engine/texture.h"

namespace engine {

Path rectPath(const Bounds& r) {
    return {{PathOp::Move, r.xMin, r.yMin},
            {PathOp::LineTo, r.xMax, r.yMin},
            {PathOp::LineTo, r.xMax, r.yMax},
            {PathOp::LineTo, r.xMin, r.yMax},
            {PathOp::Close}};
}

Path roundedRectPath(const Bounds& r, double radius) {
    radius = std::max(0.0, std::min(radius, std::min(r.width(), r.height()) / 2));
    if (radius <= 0) return rectPath(r);
    const double h = M_PI / 2;
    return {{PathOp::Arc, r.xMax - radius, r.yMin + radius, radius, -h, 0},
            {PathOp::Arc, r.xMax - radius, r.yMax - radius, radius, 0, h},
            {PathOp::Arc, r.xMin + radius, r.yMax - radius, radius, h, 2 * h},
            {PathOp::Arc, r.xMin + radius, r.yMin + radius, radius, 2 * h, 3 * h},
            {PathOp::Close}};
}

// A circle in a square box; other boxes are drawn as a scaled polygon.
Path ellipsePath(const Bounds& r) {
    double cx = (r.xMin + r.xMax) / 2, cy = (r.yMin + r.yMax) / 2;
    if (std::abs(r.width() - r.height()) < 1e-9)
        return {{PathOp::Arc, cx, cy, r.width() / 2, 0, 2 * M_PI}, {PathOp::Close}};
    Path p;
    const int n = 64;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        p.push_back({i ? PathOp::LineTo : PathOp::Move, cx + std::cos(t) * r.width() / 2,
                     cy + std::sin(t) * r.height() / 2});
    }
    p.push_back({PathOp::Close});
    return p;
}

Path polyPath(const std::vector<Point>& pts, bool closed) {
    Path p;
    for (size_t i = 0; i < pts.size(); ++i)
        p.push_back({i ? PathOp::LineTo : PathOp::Move, pts[i].x, pts[i].y});
    if (closed && !pts.empty()) p.push_back({PathOp::Close});
    return p;
}

namespace {

// Bytes held by scaled copies of pictures, across every texture.
constexpr size_t kScaledBudget = size_t(128) << 20;
size_t& scaledBytes() {
    static size_t n = 0;
    return n;
}

std::uint64_t& copiesMade() {
    static std::uint64_t n = 0;
    return n;
}

// Source rectangle, drawn size, the tint the copy was made from, and for a copy
// drawn where a small picture lies (not snapped to whole pixels) its scale and
// the fraction of a pixel it starts at (all 0 for a snapped copy).
using ScaleKey =
    std::tuple<int, int, int, int, int, int, std::uint32_t, double, double, double, double>;

// A surface to draw and the box of its pixels that are not transparent.
struct Drawn {
    cairo_surface_t* surface = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;    // empty when x0 >= x1
    std::uint64_t used = 0;                // when last drawn (scaled copies)
    std::uint64_t usedBy = 0, usedIn = 0;  // by which backend, in which of its frames
};

// Ticks on every draw from a scaled copy: the least recently drawn goes first.
std::uint64_t& copyUses() {
    static std::uint64_t n = 0;
    return n;
}

// Each backend's frames are counted apart: a size is kept once one backend
// draws it in several of its frames (pictures kept by their group, drawn on a
// backend of their own, and a second renderer do not count as more frames).
std::uint64_t& backendsMade() {
    static std::uint64_t n = 0;
    return n;
}

// The box of the pixels of an ARGB32 surface whose alpha is not 0.
void contentBox(cairo_surface_t* s, Drawn& d, bool* opaque = nullptr) {
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    bool all = true;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + size_t(y) * stride);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = row[x] >> 24;
            if (a != 255) all = false;
            if (a) {
                if (first < 0) first = x;
                last = x;
            }
        }
        if (first < 0) continue;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    d.x0 = x0, d.y0 = y0, d.x1 = x1, d.y1 = y1;
    if (opaque) *opaque = all && w > 0 && h > 0;
}

// A shape filled or stroked with a picture, drawn once at its size on screen
// without its turn (what our compositor then draws turned, with its tiles), or
// upright at its place within a pixel (then copied).
struct Baked {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<PictureTiles> tiles;
    std::uint64_t used = 0;
    Baked() = default;
    Baked(const Baked&) = delete;
    Baked& operator=(const Baked&) = delete;
    ~Baked() {
        if (surface) cairo_surface_destroy(surface);
    }
};

bool& ownCompositors() {
    static bool on = true;
    return on;
}

std::uint64_t& bakeClock() {
    static std::uint64_t n = 0;
    return n;
}

// A premultiplied pixel times k (0..1).
std::uint32_t scaledPixel(std::uint32_t p, double k) {
    const std::uint32_t q = std::uint32_t(std::clamp(k, 0.0, 1.0) * 256 + 0.5);
    std::uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) out |= ((((p >> c) & 255) * q) >> 8) << c;
    return out;
}

// n pixels of one colour, four at a time (the compiler leaves such a loop
// scalar at -O2: a full-screen sky costs several instructions a pixel).
void fillPixels(std::uint32_t* d, int n, std::uint32_t c) {
    const __m128i v = _mm_set1_epi32(int(c));
    for (; n >= 4; n -= 4, d += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    for (; n > 0; --n) *d++ = c;
}

struct TexData {
    cairo_surface_t* surface = nullptr;
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::map<std::tuple<int, int, int, int>, cairo_surface_t*> subs;
    // Frames drawn scaled: cairo would copy a sub-surface for every such draw.
    std::map<std::tuple<int, int, int, int>, cairo_surface_t*> copies;
    size_t copiedBytes = 0;
    std::map<std::uint32_t, cairo_surface_t*> tinted;
    // Copies through a colour filter, by the filter's name and parameters.
    std::map<std::string, std::shared_ptr<Texture>> filtered;
    std::map<std::string, std::shared_ptr<Texture>> masked;  // times a mask, by the mask's place
    cairo_surface_t* maskA8 = nullptr;
    // The mask resampled once to a pixel size it is drawn at frame after frame
    // without a turn (a size asked once, a zoom on its way, is not kept).
    std::map<std::pair<int, int>, cairo_surface_t*> maskSized;
    std::vector<std::pair<int, int>> maskAsked;
    std::unique_ptr<PictureTiles> tiles;  // for turned copies (tints keep the alpha)
    // Shapes painted with this texture, by what else they depend on; the
    // least recently drawn go beyond a few dozen or a few megabytes.
    std::map<std::string, Baked> baked;
    size_t bakedBytes = 0;
    std::vector<std::string> bakeAsked;  // upright shapes drawn once, not yet kept
    void trimBaked() {
        constexpr size_t kMaxCount = 48, kMaxBytes = size_t(24) << 20;
        while (!baked.empty() && (baked.size() > kMaxCount || bakedBytes > kMaxBytes)) {
            auto oldest = baked.begin();
            for (auto it = baked.begin(); it != baked.end(); ++it)
                if (it->second.used < oldest->second.used) oldest = it;
            if (oldest->second.surface)
                bakedBytes -= size_t(cairo_image_surface_get_width(oldest->second.surface)) *
                              cairo_image_surface_get_height(oldest->second.surface) * 4;
            baked.erase(oldest);
        }
    }
    // A picture drawn at one scaled size frame after frame is scaled once and
    // kept (a page of layers scaled for the screen); a size asked once (a zoom
    // on its way) is drawn directly.
    std::map<ScaleKey, Drawn> scaled;
    size_t scaledSize = 0;
    // The latest sizes asked for, newest last: by which backend, in which of its
    // frames last and in how many of them.
    struct Asked {
        ScaleKey key;
        std::uint64_t backend = 0, frame = 0;
        int frames = 0;
    };
    std::vector<Asked> asked;
    // Makes room for one more copy unless even the least recently drawn was drawn
    // by this backend in this frame or the last: more sizes in use than are
    // kept would remake copies frame after frame (those beyond are drawn directly).
    bool dropOldestScaled(std::uint64_t backend, std::uint64_t frame) {
        auto oldest = scaled.begin();
        for (auto it = scaled.begin(); it != scaled.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        if (oldest->second.usedBy == backend && oldest->second.usedIn + 1 >= frame) return false;
        const size_t bytes = size_t(cairo_image_surface_get_width(oldest->second.surface)) *
                             cairo_image_surface_get_height(oldest->second.surface) * 4;
        cairo_surface_destroy(oldest->second.surface);
        scaled.erase(oldest);
        scaledSize -= bytes;
        scaledBytes() -= bytes;
        return true;
    }
    // Of the whole texture, once it is drawn large: whether every pixel is
    // opaque (then drawn through an opaque view of the same pixels, a plain
    // copy) and the box of its pixels that are not transparent (all that is drawn).
    std::optional<Drawn> whole;
    int edgeAlpha = -1;  // the most opaque texel along the picture's edges, once looked at
    void dropScaled() {
        for (auto& [k, d] : scaled) cairo_surface_destroy(d.surface);
        scaled.clear();
        scaledBytes() -= scaledSize;
        scaledSize = 0;
    }
    ~TexData() {
        dropScaled();
        if (whole && whole->surface) cairo_surface_destroy(whole->surface);
        for (auto& [k, s] : subs) cairo_surface_destroy(s);
        for (auto& [k, s] : copies) cairo_surface_destroy(s);
        for (auto& [k, s] : tinted) cairo_surface_destroy(s);
        if (maskA8) cairo_surface_destroy(maskA8);
        for (auto& [k, m] : maskSized) cairo_surface_destroy(m);
        if (surface) cairo_surface_destroy(surface);
    }
};

// Derived surfaces of a texture's full pixels and of its drawn-size copy; the
// texture drops them whenever either changes.
struct TexSet {
    TexData full, level;
};

TexData& dataFor(const Texture& t, const std::uint32_t* px, int w, int h, bool full) {
    if (!t.backendData) t.backendData = std::make_shared<TexSet>();
    auto* set = static_cast<TexSet*>(t.backendData.get());
    TexData& d = full ? set->full : set->level;
    if (!d.surface) {
        d.surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(px)), CAIRO_FORMAT_ARGB32,
            w, h, w * 4);
        d.pixels = px;
        d.width = w;
        d.height = h;
    }
    return d;
}

// The full-size pixels (fills and masks draw from them).
TexData& texData(const Texture& t) {
    textures::noteFullUse(t);
    return dataFor(t, t.data(), t.width(), t.height(), true);
}

bool isWhite(Color c) { return c.r >= 1 && c.g >= 1 && c.b >= 1; }

std::uint32_t packTint(Color c) {
    auto q = [](double v) { return std::uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
    return (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

// The pixels' surface, multiplied by a tint once and kept.
cairo_surface_t* tintedSurface(TexData& d, Color tint) {
    if (isWhite(tint)) return d.surface;
    std::uint32_t key = packTint(tint);
    auto it = d.tinted.find(key);
    if (it != d.tinted.end()) return it->second;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.width, d.height);
    cairo_surface_flush(s);
    auto* dst = cairo_image_surface_get_data(s);
    int st = cairo_image_surface_get_stride(s);
    std::uint32_t tr = (key >> 16) & 255, tg = (key >> 8) & 255, tb = key & 255;
    for (int y = 0; y < d.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst + size_t(y) * st);
        const std::uint32_t* src = d.pixels + size_t(y) * d.width;
        for (int x = 0; x < d.width; ++x) {
            std::uint32_t p = src[x];
            row[x] = (p & 0xff000000u) | ((((p >> 16) & 255) * tr / 255) << 16) |
                     ((((p >> 8) & 255) * tg / 255) << 8) | ((p & 255) * tb / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    if (d.tinted.size() > 8) {
        for (auto& [k, v] : d.tinted) cairo_surface_destroy(v);
        d.tinted.clear();
    }
    d.tinted[key] = s;
    return s;
}

cairo_surface_t* surfaceFor(const Texture& t, Color tint) {
    return tintedSurface(texData(t), tint);
}

// A sub-surface per frame rectangle, so that sampling never bleeds from neighbours.
cairo_surface_t* subSurface(cairo_surface_t* base, TexData& d, const Bounds& src, bool tinted) {
    int x = int(std::lround(src.xMin)), y = int(std::lround(src.yMin));
    int w = int(std::lround(src.width())), h = int(std::lround(src.height()));
    if (x == 0 && y == 0 && w == cairo_image_surface_get_width(base) &&
        h == cairo_image_surface_get_height(base))
        return base;
    if (tinted) return nullptr;  // tinted frames use clipping instead
    auto key = std::make_tuple(x, y, w, h);
    auto it = d.subs.find(key);
    if (it != d.subs.end()) return it->second;
    cairo_surface_t* s = cairo_surface_create_for_rectangle(base, x, y, w, h);
    d.subs[key] = s;
    return s;
}

// A frame of the untinted pixels on its own surface, made once: what a scaled
// draw samples from (cairo would copy a sub-surface for every such draw).
cairo_surface_t* frameCopy(TexData& d, const Bounds& src) {
    int x = int(std::lround(src.xMin)), y = int(std::lround(src.yMin));
    int w = int(std::lround(src.width())), h = int(std::lround(src.height()));
    x = std::clamp(x, 0, d.width - 1), y = std::clamp(y, 0, d.height - 1);
    w = std::clamp(w, 1, d.width - x), h = std::clamp(h, 1, d.height - y);
    auto key = std::make_tuple(x, y, w, h);
    auto it = d.copies.find(key);
    if (it != d.copies.end()) return it->second;
    if (d.copiedBytes > (8u << 20)) {
        for (auto& [k, v] : d.copies) cairo_surface_destroy(v);
        d.copies.clear();
        d.copiedBytes = 0;
    }
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(copy);
    auto* dst = cairo_image_surface_get_data(copy);
    int stride = cairo_image_surface_get_stride(copy);
    for (int row = 0; row < h; ++row)
        std::memcpy(dst + size_t(row) * stride, d.pixels + size_t(y + row) * d.width + x,
                    size_t(w) * 4);
    cairo_surface_mark_dirty(copy);
    d.copies[key] = copy;
    d.copiedBytes += size_t(w) * h * 4;
    return copy;
}

// What to draw of a whole, untinted texture drawn large: an opaque view of its
// pixels when none is transparent, and its content box.
const Drawn& wholeTexture(TexData& d) {
    if (!d.whole) {
        Drawn w;
        bool opaque = false;
        contentBox(d.surface, w, &opaque);
        if (opaque)
            w.surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(d.pixels)),
                CAIRO_FORMAT_RGB24, d.width, d.height, d.width * 4);
        d.whole = w;
    }
    return *d.whole;
}

// Whether the picture's edge texels are (nearly) clear: our compositor fades an
// edge into what lies outside where cairo repeats it, which only shows where the
// edge is opaque (a plate filled to its border).
bool clearEdges(TexData& d) {
    if (d.edgeAlpha < 0) {
        int most = 0;
        auto at = [&](int x, int y) {
            most = std::max(most, int(d.pixels[size_t(y) * d.width + x] >> 24));
        };
        for (int x = 0; x < d.width; ++x) at(x, 0), at(x, d.height - 1);
        for (int y = 0; y < d.height; ++y) at(0, y), at(d.width - 1, y);
        d.edgeAlpha = most;
    }
    return d.edgeAlpha <= 4;
}

// The source scaled to w x h, made once one backend has asked for that size in
// a few of its frames (a size a zoom or a pulse passes through is drawn directly).
// With `at` (the scale and a start within the first pixel), the copy is what
// drawing the source there gives, pixel for pixel: the same samples and edges.
const Drawn* scaledCopy(const Texture& t, TexData& d, cairo_surface_t* src, const Bounds& r, int w,
                        int h, std::uint32_t tintKey, std::uint64_t backend, std::uint64_t frame,
                        const cairo_matrix_t* at = nullptr) {
    ScaleKey key{int(std::lround(r.xMin)),
                 int(std::lround(r.yMin)),
                 int(std::lround(r.width())),
                 int(std::lround(r.height())),
                 w,
                 h,
                 tintKey,
                 at ? at->xx : 0,
                 at ? at->yy : 0,
                 at ? at->x0 : 0,
                 at ? at->y0 : 0};
    auto it = d.scaled.find(key);
    if (it != d.scaled.end()) {
        it->second.used = ++copyUses();
        it->second.usedBy = backend, it->second.usedIn = frame;
        return &it->second;
    }
    auto seen = std::find_if(d.asked.begin(), d.asked.end(), [&](const TexData::Asked& a) {
        return a.key == key && a.backend == backend;
    });
    TexData::Asked a{key, backend, frame, 1};
    if (seen != d.asked.end()) {
        // Frame after frame: a size a pulse comes back to now and then starts again.
        a.frames = seen->frame == frame       ? seen->frames
                   : seen->frame + 1 == frame ? seen->frames + 1
                                              : 1;
        d.asked.erase(seen);
    }
    d.asked.push_back(a);
    // A sheet's frames and one picture shown at several sizes (a row of
    // stickers, bubbles) each keep theirs.
    constexpr size_t kSizes = 16;
    if (d.asked.size() > 2 * kSizes) d.asked.erase(d.asked.begin());
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // Kept from the third frame in a row on (a size a slow zoom or a pulse
    // passes through for a frame or two is drawn directly), a small picture's
    // from the fourth: one that moves would have one made at every place.
    if (a.frames < (at ? 4 : 3) || scaledBytes() + bytes > kScaledBudget) return nullptr;
    if (d.scaled.size() >= kSizes && !d.dropOldestScaled(backend, frame)) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    if (at) {
        // As drawImage draws it (over nothing), only a whole number of pixels apart.
        cairo_set_matrix(cr, at);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, r.width(), r.height());
        cairo_fill(cr);
    } else {
        cairo_scale(cr, double(w) / r.width(), double(h) / r.height());
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    Drawn dr;
    bool opaque = false;
    contentBox(s, dr, &opaque);
    if (opaque) {
        // Nothing to blend: the same pixels as an opaque surface are copied.
        cairo_surface_t* o = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* oc = cairo_create(o);
        cairo_set_source_surface(oc, s, 0, 0);
        cairo_set_operator(oc, CAIRO_OPERATOR_SOURCE);
        cairo_paint(oc);
        cairo_destroy(oc);
        cairo_surface_destroy(s);
        s = o;
    }
    dr.surface = s;
    dr.used = ++copyUses();
    dr.usedBy = backend, dr.usedIn = frame;
    d.scaledSize += bytes;
    scaledBytes() += bytes;
    ++copiesMade();
    // What showed it drawn directly is drawn again from the copy, whole: no seam
    // between the two where only part of it is redrawn. A copy drawn where the
    // picture lies shows the same pixels: nothing to draw again (nor in the
    // other renderers that show it).
    if (!at) t.redrawUsers();
    return &(d.scaled[key] = dr);
}

// Luminance of the mask picture as alpha.
cairo_surface_t* maskSurface(const Texture& t) {
    TexData& d = texData(t);
    if (d.maskA8) return d.maskA8;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, t.width(), t.height());
    cairo_surface_flush(s);
    auto* dst = cairo_image_surface_get_data(s);
    int st = cairo_image_surface_get_stride(s);
    for (int y = 0; y < t.height(); ++y)
        for (int x = 0; x < t.width(); ++x) {
            std::uint32_t p = t.pixel(x, y);
            // Premultiplied, so a transparent mask pixel counts as black.
            unsigned l = (((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 151 + (p & 255) * 28) >> 8;
            dst[size_t(y) * st + x] = std::uint8_t(l);
        }
    cairo_surface_mark_dirty(s);
    d.maskA8 = s;
    return s;
}

// The A8 mask at w x h pixels, resampled once and kept while the texture lives,
// once that size has been asked twice; null before (draw it resampled then).
cairo_surface_t* maskSurfaceSized(const Texture& t, int w, int h) {
    TexData& d = texData(t);
    const std::pair<int, int> key{w, h};
    auto it = d.maskSized.find(key);
    if (it != d.maskSized.end()) return it->second;
    if (d.maskSized.size() >= 4 || double(w) * h > 2048.0 * 2048.0) return nullptr;
    if (std::find(d.maskAsked.begin(), d.maskAsked.end(), key) == d.maskAsked.end()) {
        d.maskAsked.push_back(key);
        if (d.maskAsked.size() > 4) d.maskAsked.erase(d.maskAsked.begin());
        return nullptr;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, double(w) / t.width(), double(h) / t.height());
    cairo_pattern_t* src = cairo_pattern_create_for_surface(maskSurface(t));
    cairo_pattern_set_filter(src, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, src);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_pattern_destroy(src);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    d.maskSized[key] = s;
    ++copiesMade();
    t.redrawUsers();
    return s;
}

// The picture times the luminance of a mask laid in the picture's own frame
// (local units, where `dst` shows the rectangle `src` of its pixels), each pixel
// taking the mask where its centre lies: made once for a mask that moves and
// turns with the picture (a cut half), then drawn as any picture rather than
// through a layer and a turned mask resampled every frame.
const Texture* maskedCopy(const Texture& t, const Bounds& src, const Bounds& dst, const Mask& mask,
                          const Matrix& maskInObject) {
    const Texture& mt = *mask.texture;
    TexData& d = texData(t);
    std::string key;
    auto add = [&key](double v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    add(double(mt.id())), add(double(mt.generation()));
    add(src.xMin), add(src.yMin), add(src.xMax), add(src.yMax);
    add(dst.xMin), add(dst.yMin), add(dst.xMax), add(dst.yMax);
    add(maskInObject.a), add(maskInObject.b), add(maskInObject.c), add(maskInObject.d);
    add(maskInObject.tx), add(maskInObject.ty);
    auto it = d.masked.find(key);
    if (it != d.masked.end()) return it->second.get();
    const int w = t.width(), h = t.height(), mw = mt.width(), mh = mt.height();
    const Matrix maskFromLocal = maskInObject.inverse();
    if (w <= 0 || h <= 0 || mw <= 0 || mh <= 0 || maskFromLocal.det() == 0) return nullptr;
    cairo_surface_t* ms = maskSurface(mt);
    cairo_surface_flush(ms);
    const std::uint8_t* lum = cairo_image_surface_get_data(ms);
    const int ls = cairo_image_surface_get_stride(ms);
    // The mask's luminance at a point of its pixels, nothing outside them (as
    // cairo's mask pattern), blended between the four nearest.
    auto at = [&](int x, int y) -> int {
        return x < 0 || y < 0 || x >= mw || y >= mh ? 0 : lum[size_t(y) * ls + x];
    };
    auto sample = [&](double qx, double qy) -> int {
        qx -= 0.5, qy -= 0.5;
        const double fx = std::floor(qx), fy = std::floor(qy);
        if (!(fx > -2 && fy > -2 && fx < mw + 1 && fy < mh + 1)) return 0;
        const int x0 = int(fx), y0 = int(fy);
        const int wx = int((qx - fx) * 256), wy = int((qy - fy) * 256);
        const int top = at(x0, y0) * (256 - wx) + at(x0 + 1, y0) * wx;
        const int bottom = at(x0, y0 + 1) * (256 - wx) + at(x0 + 1, y0 + 1) * wx;
        return (top * (256 - wy) + bottom * wy + (1 << 15)) >> 16;
    };
    auto copy = textures::create(w, h);
    const std::uint32_t* in = t.data();
    std::uint32_t* out = copy->data();
    const double kx = dst.width() / src.width(), ky = dst.height() / src.height();
    for (int y = 0; y < h; ++y) {
        const double ly = dst.yMin + (y + 0.5 - src.yMin) * ky;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = in[size_t(y) * w + x];
            std::uint32_t o = 0;
            if (p) {
                const Point q = maskFromLocal.apply({dst.xMin + (x + 0.5 - src.xMin) * kx, ly});
                const int m = sample(q.x, q.y);
                if (m >= 255) {
                    o = p;
                } else if (m > 0) {
                    for (int c = 0; c < 32; c += 8) {
                        const std::uint32_t v = ((p >> c) & 255) * std::uint32_t(m) + 128;
                        o |= ((v + (v >> 8)) >> 8) << c;
                    }
                }
            }
            out[size_t(y) * w + x] = o;
        }
    }
    if (d.masked.size() >= 16) d.masked.clear();
    return (d.masked[key] = copy).get();
}

cairo_operator_t opFor(BlendMode m) {
    switch (m) {
        case BlendMode::Add:
            return CAIRO_OPERATOR_ADD;
        case BlendMode::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case BlendMode::Screen:
            return CAIRO_OPERATOR_SCREEN;
        default:
            return CAIRO_OPERATOR_OVER;
    }
}

cairo_matrix_t toCairo(const Matrix& m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

// The texture through a colour filter, made once per filter and kept on it.
const Texture& filteredCopy(const Texture& t, const Filter& f) {
    TexData& d = texData(t);
    std::string key = f.name;
    for (const auto& [k, v] : f.params) key += "|" + k + "=" + std::to_string(v);
    auto it = d.filtered.find(key);
    if (it != d.filtered.end()) return *it->second;
    auto copy = textures::create(t.width(), t.height());
    std::memcpy(copy->data(), t.data(), size_t(t.width()) * t.height() * 4);
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(copy->data()), CAIRO_FORMAT_ARGB32, copy->width(),
        copy->height(), copy->stride());
    applyFilter(s, f);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    if (d.filtered.size() > 8) d.filtered.clear();
    return *(d.filtered[key] = copy);
}

class CairoBackend : public RenderBackend {
  public:
    CairoBackend(int w, int h) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cr_ = cairo_create(surface_);
    }
    CairoBackend(std::uint8_t* px, int w, int h, int stride) {
        surface_ = cairo_image_surface_create_for_data(px, CAIRO_FORMAT_ARGB32, w, h, stride);
        cr_ = cairo_create(surface_);
    }
    ~CairoBackend() override {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    int pixelWidth() const override { return cairo_image_surface_get_width(surface_); }
    int pixelHeight() const override { return cairo_image_surface_get_height(surface_); }
    const std::uint8_t* pixels() const override { return cairo_image_surface_get_data(surface_); }
    int stride() const override { return cairo_image_surface_get_stride(surface_); }
    void finish() override {
        cairo_surface_flush(surface_);
        ++frame_;
    }

    bool movePixels(const std::vector<PixelRect>& to, int dx, int dy) override {
        if ((dx == 0) == (dy == 0)) return false;
        const int w = pixelWidth(), h = pixelHeight();
        for (const PixelRect& r : to)
            if (r.empty() || r.x0 - dx < 0 || r.y0 - dy < 0 || r.x1 - dx > w || r.y1 - dy > h ||
                r.x0 < 0 || r.y0 < 0 || r.x1 > w || r.y1 > h)
                return false;
        cairo_surface_flush(surface_);
        std::uint8_t* px = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        // The rectangles do not overlap: taken from the far side first, none is
        // written before the rectangles that read it have been.
        order_.assign(to.begin(), to.end());
        std::sort(order_.begin(), order_.end(), [dx, dy](const PixelRect& a, const PixelRect& b) {
            return dx != 0 ? (dx > 0 ? a.x0 > b.x0 : a.x0 < b.x0)
                           : (dy > 0 ? a.y0 > b.y0 : a.y0 < b.y0);
        });
        for (const PixelRect& r : order_) {
            const size_t bytes = size_t(r.width()) * 4;
            for (int k = 0; k < r.height(); ++k) {
                const int y = dy > 0 ? r.y1 - 1 - k : r.y0 + k;
                std::memmove(px + size_t(y) * stride + size_t(r.x0) * 4,
                             px + size_t(y - dy) * stride + size_t(r.x0 - dx) * 4, bytes);
            }
        }
        cairo_surface_mark_dirty(surface_);
        return true;
    }

    void clear(Color c) override {
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_reset_clip(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }
    void fillClip(Color c) override {
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }
    void save() override {
        cairo_save(cr_);
        savedClips_.push_back(softClips_.size());
    }
    void restore() override {
        cairo_restore(cr_);
        clipSeen_.valid = false;
        if (!savedClips_.empty()) {
            softClips_.resize(std::min(softClips_.size(), savedClips_.back()));
            savedClips_.pop_back();
        }
    }
    void setMatrix(const Matrix& m) override {
        cairo_matrix_t cm = toCairo(m);
        cairo_set_matrix(cr_, &cm);
    }
    Matrix matrix() const override {
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    }
    void clip(const Path& p) override {
        addPath(p);
        cairo_clip(cr_);
        noteClip(p);
        clipSeen_.valid = false;
    }
    void setBlend(BlendMode m) override { cairo_set_operator(cr_, opFor(m)); }

    // A clip that is not whole device pixels: its box, and whether it is an
    // upright rectangle (then only its edges are soft).
    struct SoftClip {
        double x0, y0, x1, y1;
        bool rect;
    };
    void noteClip(const Path& p) {
        const Matrix m = matrix();
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        bool lines = true;
        std::vector<Point> pts;
        for (const auto& op : p) {
            if (op.kind == PathOp::Arc) lines = false;
            if (op.kind != PathOp::Move && op.kind != PathOp::LineTo) continue;
            const Point q = m.apply({op.a, op.b});
            pts.push_back(q);
            x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
        bool rect = lines && !pts.empty();
        for (const Point& q : pts)
            rect = rect && (q.x == x0 || q.x == x1) && (q.y == y0 || q.y == y1);
        if (!rect) {
            if (!lines) x0 = y0 = -HUGE_VAL, x1 = y1 = HUGE_VAL;  // arcs: anywhere
            softClips_.push_back({x0, y0, x1, y1, false});
        } else if (x0 != std::floor(x0) || y0 != std::floor(y0) || x1 != std::floor(x1) ||
                   y1 != std::floor(y1)) {
            softClips_.push_back({x0, y0, x1, y1, true});
        }
    }

    // Whether no clip edge cuts through a pixel of the box x0..x1, y0..y1
    // (device pixels): an edge through a pixel weighs a picture's edge there
    // otherwise than its copy's. The changed area's rectangles are whole pixels;
    // a container's clip lies anywhere.
    bool clipSparesPixels(double x0, double y0, double x1, double y1) const {
        auto through = [](double e, double from, double to) {
            return e != std::floor(e) && e > from && e < to;
        };
        for (const SoftClip& c : softClips_) {
            if (c.x0 >= x1 || c.y0 >= y1 || c.x1 <= x0 || c.y1 <= y0) continue;
            if (!c.rect || through(c.x0, x0, x1) || through(c.x1, x0, x1) ||
                through(c.y0, y0, y1) || through(c.y1, y0, y1))
                return false;
        }
        return true;
    }

    // The surface's content box at the current matrix, nearest filter.
    void blit(const Drawn& d, double a) {
        if (d.x0 >= d.x1 || d.y0 >= d.y1) return;
        cairo_pattern_t* pat = cairo_pattern_create_for_surface(d.surface);
        cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr_, pat);
        cairo_rectangle(cr_, d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
        if (a >= 1) {
            cairo_fill(cr_);
        } else {
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, a);
        }
        cairo_pattern_destroy(pat);
    }

    bool setImageFilter(const Filter* f) override {
        imageFilter_ = f && isColourFilter(*f) ? f : nullptr;
        return imageFilter_ != nullptr;
    }

    bool setImageMask(const Mask* mask, const Matrix& maskInObject) override {
        imageMask_ = mask && mask->texture && ownCompositors() ? mask : nullptr;
        maskInObject_ = maskInObject;
        return imageMask_ != nullptr;
    }
    bool setImageWobble(double amplitude, const PixelRect& within) override {
        wobble_ = ComposeWobble{};
        if (amplitude == 0 || !std::isfinite(amplitude) || !ownCompositors()) return false;
        wobble_ = {amplitude, within.y0, within, wobblePeriod_};
        return true;
    }

    void drawImage(const Texture& texIn, const Bounds& srcIn, const Bounds& dst, double alpha,
                   Color tint) override {
        if (srcIn.width() <= 0 || srcIn.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
            return;
        const Texture* shown = imageFilter_ ? &filteredCopy(texIn, *imageFilter_) : &texIn;
        if (imageMask_) shown = maskedCopy(*shown, srcIn, dst, *imageMask_, maskInObject_);
        if (!shown) return;
        const Texture& tex = *shown;
        Matrix m0 = matrix();
        // Drawn from the pixels kept at (about) the size shown.
        double scale = std::max(std::hypot(m0.a, m0.b) * dst.width() / srcIn.width(),
                                std::hypot(m0.c, m0.d) * dst.height() / srcIn.height());
        // A turned picture is resampled as it is drawn: shown larger than its
        // pixels, it is drawn from them (an enlarged copy would only add a
        // resampling and the memory read for every frame).
        const bool turned = m0.b != 0 || m0.c != 0;
        textures::DrawSource ds = textures::drawSource(tex, turned ? std::min(scale, 1.0) : scale);
        if (!ds.pixels) return;  // still being decoded
        Bounds src = ds.map(srcIn);
        if (src.width() <= 0 || src.height() <= 0) return;
        TexData& d = dataFor(tex, ds.pixels, ds.width, ds.height, ds.full);
        bool tinted = !isWhite(tint);
        double a = alpha * tint.a;
        cairo_save(cr_);
        double sx = dst.width() / src.width(), sy = dst.height() / src.height();
        cairo_translate(cr_, dst.xMin, dst.yMin);
        cairo_scale(cr_, sx, sy);
        // Turned: our compositor, which tints as it draws (no tinted copy needed).
        if (composeTurned(d, src, {a, tint.r, tint.g, tint.b})) {
            cairo_restore(cr_);
            return;
        }
        cairo_surface_t* base = tintedSurface(d, tint);
        cairo_surface_t* s = subSurface(base, d, src, tinted);
        // Copies at (within a pixel of) their own size, unrotated, snap to whole
        // pixels and take the nearest filter, which pixman blits directly.
        Matrix m = matrix();
        bool exact = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 &&
                     std::abs(m.a - 1) * src.width() < 0.75 &&
                     std::abs(m.d - 1) * src.height() < 0.75;
        // Large pictures scaled without turning: a copy at the drawn size, blitted
        // the same way, once the same size is drawn in a second frame.
        const bool large = src.width() * src.height() >= 256.0 * 256.0;
        if (!exact && s && m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && large) {
            // From the rounded start to the rounded end, so that pictures laid
            // edge to edge (tiles) stay edge to edge.
            const long x0 = std::lround(m.tx), y0 = std::lround(m.ty);
            const int w = int(std::lround(m.tx + src.width() * m.a) - x0);
            const int h = int(std::lround(m.ty + src.height() * m.d) - y0);
            const bool onSurface =
                m.tx < pixelWidth() && m.ty < pixelHeight() && m.tx + w > 0 && m.ty + h > 0;
            if (onSurface && w > 0 && h > 0) {
                if (const Drawn* sc =
                        scaledCopy(tex, d, s, src, w, h, packTint(tint), id_, frame_)) {
                    cairo_identity_matrix(cr_);
                    cairo_translate(cr_, double(x0), double(y0));
                    blit(*sc, a);
                    cairo_restore(cr_);
                    return;
                }
                // Not kept (yet): drawn over the same whole pixels.
                setMatrix({double(w) / src.width(), 0, 0, double(h) / src.height(), double(x0),
                           double(y0)});
            }
        }
        // Small pictures scaled without turning, at full alpha, drawn at one
        // place frame after frame (a row of stickers): a copy of what drawing
        // them there gives, blitted whole pixels apart (cairo's general scaled
        // path costs several times a copy's).
        if (!exact && !large && s && a >= 1 && wobble_.amplitude == 0 && m.b == 0 && m.c == 0 &&
            m.a > 0 && m.d > 0) {
            const double x0 = std::floor(m.tx), y0 = std::floor(m.ty);
            const double fx = m.tx - x0, fy = m.ty - y0;
            const int w = int(std::ceil(fx + src.width() * m.a));
            const int h = int(std::ceil(fy + src.height() * m.d));
            const bool onSurface = x0 < pixelWidth() && y0 < pixelHeight() && x0 + w > 0 &&
                                   y0 + h > 0 && std::abs(x0) < 1e6 && std::abs(y0) < 1e6;
            cairo_surface_t* from = s != base ? frameCopy(d, src) : s;
            const cairo_matrix_t at{m.a, 0, 0, m.d, fx, fy};
            if (onSurface && w > 0 && h > 0 && clipSparesPixels(x0, y0, x0 + w, y0 + h))
                if (const Drawn* sc =
                        scaledCopy(tex, d, from, src, w, h, packTint(tint), id_, frame_, &at)) {
                    cairo_identity_matrix(cr_);
                    cairo_translate(cr_, x0, y0);
                    blit(*sc, a);
                    cairo_restore(cr_);
                    return;
                }
        }
        // A large untinted picture drawn whole and unscaled: only its content box,
        // and as a plain copy when it has no transparent pixel.
        if (exact && s == base && base == d.surface &&
            double(d.width) * d.height >= 256.0 * 256.0) {
            const Drawn& w = wholeTexture(d);
            setMatrix({1, 0, 0, 1, std::round(m.tx), std::round(m.ty)});
            Drawn dr = w;
            if (!dr.surface) dr.surface = base;
            blit(dr, a);
            cairo_restore(cr_);
            return;
        }
        // Enlarged upright at a size no copy is kept for (a picture pulsing): our
        // compositor samples it as cairo's bilinear path does, at less cost
        // (shrunk, cairo's is cheaper: the album dragged, the race's cards). Only
        // where the picture's edge texels are clear: it fades an edge into what
        // lies outside, where cairo repeats the edge.
        if (!exact && m.b == 0 && m.c == 0 && s == base && m.a > 1.05 && m.d > 1.05 &&
            clearEdges(d) && composeTurned(d, src, {a, tint.r, tint.g, tint.b}, true)) {
            cairo_restore(cr_);
            return;
        }
        if (exact) setMatrix({1, 0, 0, 1, std::round(m.tx), std::round(m.ty)});
        if (s && s != base && !exact) s = frameCopy(d, src);
        cairo_pattern_t* pat;
        if (s) {
            pat = cairo_pattern_create_for_surface(s);
        } else {
            pat = cairo_pattern_create_for_surface(base);
            cairo_matrix_t pm;
            cairo_matrix_init_translate(&pm, src.xMin, src.yMin);
            cairo_pattern_set_matrix(pat, &pm);
        }
        cairo_pattern_set_filter(pat, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pat, s && !exact ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_set_source(cr_, pat);
        cairo_rectangle(cr_, 0, 0, src.width(), src.height());
        if (a >= 1) {
            cairo_fill(cr_);
        } else {
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, a);
        }
        cairo_pattern_destroy(pat);
        cairo_restore(cr_);
    }

    void drawImageQuad(const Texture& texIn, const Bounds& srcIn, const Point c[4], double alpha,
                       Color tint) override {
        const Texture& tex = imageFilter_ ? filteredCopy(texIn, *imageFilter_) : texIn;
        // Two triangles, each with the affine map that takes the source corners to its corners.
        Matrix m = matrix();
        auto len = [&](Point p, Point q) {
            Point a = m.apply(p), b = m.apply(q);
            return std::hypot(a.x - b.x, a.y - b.y);
        };
        double scale =
            std::max({len(c[0], c[3]) / srcIn.width(), len(c[1], c[2]) / srcIn.width(),
                      len(c[0], c[1]) / srcIn.height(), len(c[3], c[2]) / srcIn.height()});
        textures::DrawSource ds = textures::drawSource(tex, scale);
        if (!ds.pixels) return;
        cairo_surface_t* base =
            tintedSurface(dataFor(tex, ds.pixels, ds.width, ds.height, ds.full), tint);
        drawQuad(base, ds.map(srcIn), c, alpha * tint.a);
    }

    void drawQuad(cairo_surface_t* base, const Bounds& src, const Point c[4], double alpha) {
        Point s[4] = {
            {src.xMin, src.yMin}, {src.xMin, src.yMax}, {src.xMax, src.yMax}, {src.xMax, src.yMin}};
        const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (auto& t : tris) {
            Point p0 = s[t[0]], p1 = s[t[1]], p2 = s[t[2]];
            Point q0 = c[t[0]], q1 = c[t[1]], q2 = c[t[2]];
            // Solve M * (p - p0) = q - q0 for the linear part.
            double ux = p1.x - p0.x, uy = p1.y - p0.y, vx = p2.x - p0.x, vy = p2.y - p0.y;
            double det = ux * vy - uy * vx;
            if (std::abs(det) < 1e-12) continue;
            double ix = 1 / det;
            double ia = vy * ix, ib = -uy * ix, ic = -vx * ix, id = ux * ix;  // inverse of [u v]
            double qux = q1.x - q0.x, quy = q1.y - q0.y, qvx = q2.x - q0.x, qvy = q2.y - q0.y;
            Matrix lin{qux * ia + qvx * ib,
                       quy * ia + qvy * ib,
                       qux * ic + qvx * id,
                       quy * ic + qvy * id,
                       0,
                       0};
            Point off = lin.apply(p0);
            lin.tx = q0.x - off.x;
            lin.ty = q0.y - off.y;
            cairo_save(cr_);
            cairo_move_to(cr_, q0.x, q0.y);
            cairo_line_to(cr_, q1.x, q1.y);
            cairo_line_to(cr_, q2.x, q2.y);
            if (&t == &tris[0]) {
                // The first triangle reaches a little over the shared diagonal so that
                // the two antialiased edges leave no seam.
                Point far = c[3];
                double dx = far.x - (q0.x + q2.x) / 2, dy = far.y - (q0.y + q2.y) / 2;
                double len = std::hypot(dx, dy);
                if (len > 0) {
                    double k = 1.0 / len;
                    cairo_line_to(cr_, q2.x + dx * k, q2.y + dy * k);
                    cairo_line_to(cr_, q0.x + dx * k, q0.y + dy * k);
                }
            }
            cairo_close_path(cr_);
            cairo_clip(cr_);
            cairo_matrix_t cm = toCairo(lin);
            cairo_transform(cr_, &cm);
            cairo_set_source_surface(cr_, base, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
            cairo_rectangle(cr_, src.xMin, src.yMin, src.width(), src.height());
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, alpha);
            cairo_restore(cr_);
        }
    }

    void fillPath(const Path& p, const Paint& paint, const Bounds& box, double alpha) override {
        if (paint.kind == Paint::Kind::None) return;
        if (nearestQuarterTurned(p, paint, box, alpha) ||
            bakedFill(p, paint, 0, box, alpha, false) || straightGradient(p, paint, box, alpha) ||
            solidConvex(p, paint, alpha))
            return;
        addPath(p);
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        paintCurrent(paint, box, alpha, false);
    }
    void strokePath(const Path& p, const Paint& paint, double width, const Bounds& box,
                    double alpha) override {
        if (paint.kind == Paint::Kind::None || width <= 0) return;
        if (bakedFill(p, paint, width, box, alpha, true)) return;
        addPath(p);
        cairo_set_line_width(cr_, width);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
        paintCurrent(paint, box, alpha, true);
    }
    void fillMask(const Texture& mask, const Bounds& dst, const Paint& paint, const Bounds& box,
                  double alpha) override {
        if (dst.width() <= 0 || dst.height() <= 0 || mask.width() <= 0 || mask.height() <= 0)
            return;
        cairo_save(cr_);
        // A faded picture goes through a layer clipped to the mask's rectangle.
        const bool layer = paint.kind == Paint::Kind::Image && alpha < 1;
        if (layer) {
            addPath(rectPath(dst));
            cairo_clip(cr_);
            cairo_push_group(cr_);
        }
        cairo_pattern_t* pat = nullptr;
        if (!setSource(paint, box, layer ? 1 : alpha, &pat)) {
            if (layer) cairo_pattern_destroy(cairo_pop_group(cr_));
            cairo_restore(cr_);
            return;
        }
        if (pat) cairo_set_source(cr_, pat);  // locked to the object's units from here
        cairo_translate(cr_, dst.xMin, dst.yMin);
        cairo_scale(cr_, dst.width() / mask.width(), dst.height() / mask.height());
        cairo_pattern_t* mp = cairo_pattern_create_for_surface(texData(mask).surface);
        cairo_pattern_set_filter(mp, CAIRO_FILTER_BILINEAR);
        cairo_mask(cr_, mp);
        cairo_pattern_destroy(mp);
        if (pat) cairo_pattern_destroy(pat);
        if (layer) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, alpha);
        }
        cairo_restore(cr_);
    }

    bool drawPixels(const PixelDraw& draw) override {
        PixelTarget t;
        if (!pixelTarget(t)) return false;
        if (t.clip.empty()) return true;  // nothing of it shows
        draw(t.pixels, t.stride, Matrix::translation(t.ox, t.oy) * matrix(), t.clip);
        cairo_surface_mark_dirty(t.surface);
        return true;
    }

    void drawSurface(const RenderBackend& from) override {
        const auto* other = dynamic_cast<const CairoBackend*>(&from);
        if (!other || other == this) return;
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr_, other->surface_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }

    void drawDoubled(const RenderBackend& half, const PixelRect& area) override;
    std::vector<std::uint32_t> doubleRow_;

    void beginLayer() override {
        cairo_push_group(cr_);
        clipSeen_.valid = false;
    }
    void endLayer(BlendMode mode, const Mask* mask, const Matrix& maskMatrix,
                  const Filter* filter) override {
        cairo_pattern_t* layer = cairo_pop_group(cr_);
        clipSeen_.valid = false;
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        if (filter) {
            cairo_surface_t* s = nullptr;
            if (cairo_pattern_get_surface(layer, &s) == CAIRO_STATUS_SUCCESS && s)
                applyFilter(s, *filter);
        }
        cairo_set_operator(cr_, opFor(mode));
        cairo_set_source(cr_, layer);
        if (mask && mask->texture) {
            const Texture& t = *mask->texture;
            // Scaled without a turn: the mask resampled once at its size in whole
            // pixels and kept, then laid at a whole pixel (a plain copy), rather
            // than resampled every frame; a turned mask is resampled as it goes.
            const double sw = t.width() * maskMatrix.a, sh = t.height() * maskMatrix.d;
            cairo_surface_t* sized = nullptr;
            if (maskMatrix.axisAligned() && sw >= 1 && sh >= 1 && sw <= 4096 && sh <= 4096)
                sized = maskSurfaceSized(t, int(std::lround(sw)), int(std::lround(sh)));
            cairo_pattern_t* mp = nullptr;
            if (sized) {
                mp = cairo_pattern_create_for_surface(sized);
                cairo_matrix_t inv;
                cairo_matrix_init_translate(&inv, -std::round(maskMatrix.tx),
                                            -std::round(maskMatrix.ty));
                cairo_pattern_set_matrix(mp, &inv);
                cairo_pattern_set_filter(mp, CAIRO_FILTER_NEAREST);
            } else {
                mp = cairo_pattern_create_for_surface(maskSurface(t));
                cairo_matrix_t inv = toCairo(maskMatrix.inverse());
                cairo_pattern_set_matrix(mp, &inv);
                cairo_pattern_set_filter(mp, CAIRO_FILTER_BILINEAR);
            }
            cairo_mask(cr_, mp);
            cairo_pattern_destroy(mp);
        } else {
            cairo_paint(cr_);
        }
        cairo_restore(cr_);
        cairo_pattern_destroy(layer);
    }

  private:
    // Where our own compositors draw: the target's pixels and the clip as whole
    // device pixels. False when the operator, target or clip do not allow it
    // (then cairo draws).
    struct PixelTarget {
        std::uint32_t* pixels = nullptr;
        int stride = 0;         // in pixels
        double ox = 0, oy = 0;  // the group target's device offset
        cairo_surface_t* surface = nullptr;
        std::vector<PixelRect> clip;
    };
    // The clip's rectangles as the last look found them, while no clip, restore
    // or layer of ours has changed them since (a frame's hundreds of small
    // shapes under a clip of dozens of rectangles each took their copy anew).
    // Our own cairo_clip calls inside a save and restore draw no pixels
    // straight before the restore.
    struct ClipSeen {
        bool valid = false, whole = false;
        cairo_surface_t* target = nullptr;
        std::vector<PixelRect> clip;
    } clipSeen_;
    bool pixelTarget(PixelTarget& t) {
        if (!ownCompositors() || cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER) return false;
        cairo_surface_t* target = cairo_get_group_target(cr_);
        if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
            cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
            return false;
        cairo_surface_get_device_offset(target, &t.ox, &t.oy);
        if (t.ox != std::round(t.ox) || t.oy != std::round(t.oy)) return false;
        if (clipSeen_.valid && clipSeen_.target == target) {
            if (!clipSeen_.whole) return false;
            t.clip = clipSeen_.clip;
            cairo_surface_flush(target);
            t.surface = target;
            t.pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
            t.stride = cairo_image_surface_get_stride(target) / 4;
            return true;
        }
        const int tw = cairo_image_surface_get_width(target),
                  th = cairo_image_surface_get_height(target);
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cr_);
        cairo_restore(cr_);
        bool whole = list->status == CAIRO_STATUS_SUCCESS;
        for (int i = 0; whole && i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            auto isInt = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
            whole = isInt(r.x) && isInt(r.y) && isInt(r.width) && isInt(r.height);
            PixelRect pr{int(std::round(r.x + t.ox)), int(std::round(r.y + t.oy)),
                         int(std::round(r.x + r.width + t.ox)),
                         int(std::round(r.y + r.height + t.oy))};
            pr = pr.intersected({0, 0, tw, th});
            if (!pr.empty()) t.clip.push_back(pr);
        }
        cairo_rectangle_list_destroy(list);
        clipSeen_ = {true, whole, target, whole ? t.clip : std::vector<PixelRect>{}};
        if (!whole) return false;
        cairo_surface_flush(target);
        t.surface = target;
        t.pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(target));
        t.stride = cairo_image_surface_get_stride(target) / 4;
        return true;
    }

    // A convex polygon of one colour (a light ray's band, a confetti, a turned
    // square) blended by our own rows of pixels (engine/compose.h); false
    // leaves it to cairo (curves, concave outlines, layers of another kind).
    bool solidConvex(const Path& p, const Paint& paint, double alpha) {
        // Curves are left to cairo, which flattens them its own way.
        if (paint.kind != Paint::Kind::Solid || p.size() < 3 || p.size() > 256 ||
            p[0].kind != PathOp::Move)
            return false;
        const Matrix m = matrix();
        std::vector<Point> pts;
        pts.reserve(p.size());
        for (size_t i = 0; i < p.size(); ++i) {
            const PathOp& op = p[i];
            if (op.kind == PathOp::Close && i + 1 == p.size()) break;
            if (op.kind == PathOp::Arc || op.kind == PathOp::Close ||
                (op.kind == PathOp::Move && i > 0))
                return false;
            pts.push_back(m.apply({op.a, op.b}));
        }
        if (pts.size() == 4 && m.b == 0 && m.c == 0) {
            // An upright rectangle: cairo lays boxes without spans.
            const bool upright = (pts[0].x == pts[3].x && pts[1].x == pts[2].x &&
                                  pts[0].y == pts[1].y && pts[2].y == pts[3].y) ||
                                 (pts[0].y == pts[3].y && pts[1].y == pts[2].y &&
                                  pts[0].x == pts[1].x && pts[2].x == pts[3].x);
            if (upright) return false;
        }
        PixelTarget t;
        if (!pixelTarget(t)) return false;
        for (Point& q : pts) q.x += t.ox, q.y += t.oy;
        const std::uint32_t colour = premultipliedSolid(paint.color, alpha);
        if (t.clip.empty()) return true;
        if (!fillConvex(t.pixels, t.stride, pts, colour, t.clip)) return false;
        cairo_surface_mark_dirty(t.surface);
        return true;
    }

    // A straight rectangle filled with a gradient down, up, left or right (a sky
    // behind everything): each row (or column) is of one colour, worked out
    // once by cairo along a strip and kept, then laid span by span, its edges
    // covering part of their pixels. pixman works the gradient out per pixel,
    // milliseconds a frame over a screen. False leaves it to cairo.
    bool straightGradient(const Path& p, const Paint& paint, const Bounds& box, double alpha) {
        if (paint.kind != Paint::Kind::Gradient || p.size() != 5 || p[0].kind != PathOp::Move ||
            p[4].kind != PathOp::Close)
            return false;
        for (int i = 1; i < 4; ++i)
            if (p[i].kind != PathOp::LineTo) return false;
        // The corners in rectPath's order.
        if (p[0].b != p[1].b || p[1].a != p[2].a || p[2].b != p[3].b || p[3].a != p[0].a)
            return false;
        const Matrix m = matrix();
        if (m.b != 0 || m.c != 0) return false;
        Bounds r;
        for (int i = 0; i < 4; ++i) r.add(Point{p[i].a, p[i].b});
        const Bounds dev = m.map(r);
        if (!(dev.xMin > -1e6 && dev.yMin > -1e6 && dev.xMax < 1e6 && dev.yMax < 1e6)) return false;
        PixelTarget t;
        if (!pixelTarget(t)) return false;
        if (t.clip.empty()) return true;
        // In target pixels, edges within a hair of a pixel's on it.
        auto snap = [](double v) { return std::abs(v - std::round(v)) < 1e-6 ? std::round(v) : v; };
        const Bounds D{snap(dev.xMin + t.ox), snap(dev.yMin + t.oy), snap(dev.xMax + t.ox),
                       snap(dev.yMax + t.oy)};
        // Only what lies on the target.
        const PixelRect R = PixelRect{int(std::floor(D.xMin)), int(std::floor(D.yMin)),
                                      int(std::ceil(D.xMax)), int(std::ceil(D.yMax))}
                                .intersected({0, 0, cairo_image_surface_get_width(t.surface),
                                              cairo_image_surface_get_height(t.surface)});
        if (R.empty()) return true;
        const bool across = paint.direction == "left" || paint.direction == "right";
        const std::uint32_t* strip = gradientStrip(paint, box, alpha, m, t, R, across);
        if (!strip) return false;
        // What part of a pixel the rectangle covers on its edges, as cairo's
        // coverage of a box.
        auto cover = [](double lo, double hi, int i) {
            return std::clamp(std::min(hi, i + 1.0) - std::max(lo, double(i)), 0.0, 1.0);
        };
        const int wholeX0 = int(std::ceil(D.xMin)), wholeX1 = int(std::floor(D.xMax));
        for (const PixelRect& c : t.clip) {
            const PixelRect a = c.intersected(R);
            for (int y = a.y0; y < a.y1; ++y) {
                std::uint32_t* row = t.pixels + size_t(y) * t.stride;
                const double rowCover = cover(D.yMin, D.yMax, y);
                auto colour = [&](int x) { return across ? strip[x - R.x0] : strip[y - R.y0]; };
                auto put = [&](int x, double k) {
                    std::uint32_t s = colour(x);
                    if (k < 1) s = scaledPixel(s, k);
                    if (s) row[x] = (s >> 24) == 255 ? s : overPixel(s, row[x]);
                };
                const int x0 = std::max(a.x0, wholeX0), x1 = std::min(a.x1, wholeX1);
                for (int x = a.x0; x < std::min(a.x1, x0); ++x)
                    put(x, rowCover * cover(D.xMin, D.xMax, x));
                for (int x = std::max(a.x0, x1); x < a.x1; ++x)
                    put(x, rowCover * cover(D.xMin, D.xMax, x));
                if (x0 >= x1) continue;
                if (rowCover < 1) {
                    for (int x = x0; x < x1; ++x) put(x, rowCover);
                    continue;
                }
                if (!across) {
                    const std::uint32_t s = strip[y - R.y0];
                    if ((s >> 24) == 255)
                        fillPixels(row + x0, x1 - x0, s);
                    else if (s)
                        for (int x = x0; x < x1; ++x) row[x] = overPixel(s, row[x]);
                    continue;
                }
                const std::uint32_t* from = strip + (x0 - R.x0);
                for (int x = x0; x < x1; ++x, ++from) {
                    const std::uint32_t s = *from;
                    row[x] = (s >> 24) == 255 ? s : s ? overPixel(s, row[x]) : row[x];
                }
            }
        }
        cairo_surface_mark_dirty(t.surface);
        return true;
    }

    // The colours along a straight gradient's rectangle R (target pixels): one a
    // row, or one a column when across; the last few are kept.
    const std::uint32_t* gradientStrip(const Paint& paint, const Bounds& box, double alpha,
                                       const Matrix& m, const PixelTarget& t, const PixelRect& R,
                                       bool across) {
        std::string key;
        auto add = [&key](double v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
        for (const Color& c : {paint.color, paint.color2}) add(c.r), add(c.g), add(c.b), add(c.a);
        add(alpha), add(box.xMin), add(box.yMin), add(box.xMax), add(box.yMax);
        add(m.a), add(m.d), add(m.tx + t.ox), add(m.ty + t.oy);
        add(R.x0), add(R.y0), add(R.x1), add(R.y1);
        key += paint.direction;
        for (auto& g : strips_)
            if (g.key == key) {
                g.used = ++stripClock_;
                return g.pixels.data();
            }
        const int w = across ? R.width() : 1, h = across ? 1 : R.height();
        Strip* slot = nullptr;
        if (strips_.size() < 8) {
            slot = &strips_.emplace_back();
        } else {
            slot =
                &*std::min_element(strips_.begin(), strips_.end(),
                                   [](const Strip& a, const Strip& b) { return a.used < b.used; });
        }
        slot->key = key;
        slot->used = ++stripClock_;
        slot->pixels.assign(size_t(w) * h, 0);
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
        if (stride != w * 4) return nullptr;
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(slot->pixels.data()), CAIRO_FORMAT_ARGB32, w, h,
            stride);
        cairo_t* cr = cairo_create(s);
        // The strip's pixel (0, 0) is R's corner: the same user space as the target's.
        const Matrix sm = Matrix::translation(t.ox - R.x0, t.oy - R.y0) * m;
        cairo_matrix_t cm = toCairo(sm);
        cairo_set_matrix(cr, &cm);
        std::swap(cr, cr_);
        cairo_pattern_t* pat = nullptr;
        const bool ok = setSource(paint, box, alpha, &pat) && pat;
        if (ok) {
            cairo_set_source(cr_, pat);
            // The strip's whole length, one pixel across.
            cairo_identity_matrix(cr_);
            cairo_rectangle(cr_, 0, 0, w, h);
            cairo_fill(cr_);
        }
        if (pat) cairo_pattern_destroy(pat);
        std::swap(cr, cr_);
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        if (!ok) {
            slot->key.clear();
            return nullptr;
        }
        return slot->pixels.data();
    }

    struct Strip {
        std::string key;
        std::uint64_t used = 0;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<Strip> strips_;
    std::uint64_t stripClock_ = 0;

    // Premultiplied pixels (rect of them) drawn turned by our compositor with
    // userFromSource (from the rectangle's corner); false leaves it to cairo.
    bool composeTurned(const ComposeSource& cs, const Matrix& userFromSource, ComposeColor color,
                       bool upright = false) {
        Matrix cm = matrix();
        const bool wobbles = wobble_.amplitude != 0;
        if (!upright && cm.b == 0 && cm.c == 0 && !wobbles) return false;
        PixelTarget t;
        if (!pixelTarget(t)) return false;
        if (t.clip.empty()) return true;  // nothing of it shows
        ComposeWobble w = wobble_;
        // In the target's pixels (a layer's surface sits at an offset).
        w.within = {w.within.x0 + int(t.ox), w.within.y0 + int(t.oy), w.within.x1 + int(t.ox),
                    w.within.y1 + int(t.oy)};
        w.originY += int(t.oy);
        composeTransformed(t.pixels, t.stride, cs,
                           Matrix::translation(t.ox, t.oy) * cm * userFromSource, color, t.clip,
                           wobbles ? &w : nullptr);
        cairo_surface_mark_dirty(t.surface);
        return true;
    }

    // A turned copy of a texture's rectangle src (the current matrix maps its
    // pixels, from the texture's corner, to user units).
    // upright: also a picture drawn without a turn.
    bool composeTurned(TexData& d, const Bounds& src, ComposeColor color, bool upright = false) {
        cairo_surface_t* base = d.surface;
        Matrix cm = matrix();
        if (!upright && cm.b == 0 && cm.c == 0 && wobble_.amplitude == 0) return false;
        // The same whole-pixel rectangle the sub-surfaces use.
        int x = int(std::lround(src.xMin)), y = int(std::lround(src.yMin));
        PixelRect rect{x, y, x + int(std::lround(src.width())), y + int(std::lround(src.height()))};
        int bw = cairo_image_surface_get_width(base), bh = cairo_image_surface_get_height(base);
        rect = rect.intersected({0, 0, bw, bh});
        if (rect.empty()) return true;
        cairo_surface_flush(base);
        if (!d.tiles)
            d.tiles = std::make_unique<PictureTiles>(d.pixels, d.width, d.height, d.width);
        ComposeSource cs;
        cs.pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(base));
        cs.stridePixels = cairo_image_surface_get_stride(base) / 4;
        cs.rect = rect;
        cs.tiles = d.tiles.get();
        return composeTurned(cs, Matrix::translation(rect.x0 - src.xMin, rect.y0 - src.yMin), color,
                             upright);
    }

    // A shape filled or stroked with a picture, turned: drawn once without the
    // turn at its size on screen into a copy kept on the paint's texture, which
    // our compositor then draws turned (cairo's turned picture fills cost
    // several times as much). Upright and scaled, once it is drawn at the same
    // place in two frames (a play area's wood), it is drawn once at its place
    // within a pixel and then laid as a plain copy (cairo resamples the picture
    // for every pixel of every frame). False leaves it to cairo.
    // A turned shape at full strength filled and then stroked with pictures (a hidden
    // square flying in) is one copy holding both, turned once: the stroke's
    // copy would be a second pass over the same pixels.
    void fillAndStrokePath(const Path& p, const Paint& fill, const Paint& stroke, double width,
                           const Bounds& box, double alpha) override {
        const Matrix cm = matrix();
        if (alpha >= 1 && width > 0 && (cm.b != 0 || cm.c != 0) &&
            stroke.kind == Paint::Kind::Image && stroke.smooth &&
            bakedFill(p, fill, 0, box, alpha, false, &stroke, width))
            return;
        fillPath(p, fill, box, alpha);
        strokePath(p, stroke, width, box, alpha);
    }
    // over: a picture stroke of width overWidth drawn over the fill in the same
    // copy (turned shapes only).
    bool bakedFill(const Path& p, const Paint& paint, double width, const Bounds& box, double alpha,
                   bool stroke, const Paint* over = nullptr, double overWidth = 0) {
        const Matrix cm = matrix();
        const bool upright = cm.b == 0 && cm.c == 0;
        if (paint.kind != Paint::Kind::Image || !paint.smooth) return false;
        if (over && (upright || stroke)) return false;
        const Texture* overTex = !over         ? nullptr
                                 : over->sheet ? over->sheet->texture().get()
                                               : over->texture.get();
        if (over && !overTex) return false;
        if (upright && !(cm.a > 0 && cm.d > 0)) return false;
        const Texture* tex = paint.sheet ? paint.sheet->texture().get() : paint.texture.get();
        if (!tex || box.empty() || p.empty()) return false;
        // The path's extent, the stroke's half width and a pixel of smoothing around it.
        Bounds ext;
        for (const auto& op : p) {
            if (op.kind == PathOp::Move || op.kind == PathOp::LineTo) {
                ext.add(Point{op.a, op.b});
            } else if (op.kind == PathOp::Arc) {
                ext.add(Point{op.a - op.c, op.b - op.c});
                ext.add(Point{op.a + op.c, op.b + op.c});
            }
        }
        if (ext.empty()) return false;
        // The scale a turn keeps, to 16 bits: a picture turning frame after
        // frame keeps its copy (the last bits of the hypotenuse vary with the angle).
        auto steady = [](double v) {
            int e = 0;
            const double f = std::frexp(v, &e);
            return std::ldexp(std::round(f * 65536) / 65536, e);
        };
        const double sx = steady(std::hypot(cm.a, cm.b)), sy = steady(std::hypot(cm.c, cm.d));
        if (!(sx > 1e-6 && sy > 1e-6)) return false;
        const double grow = stroke ? width / 2 : over ? overWidth / 2 : 0;
        double x0 = ext.xMin - grow - 1 / sx, y0 = ext.yMin - grow - 1 / sy;
        int w = int(std::ceil((ext.width() + 2 * grow) * sx)) + 2;
        int h = int(std::ceil((ext.height() + 2 * grow) * sy)) + 2;
        // Upright: the copy's corner on a whole pixel, in the copy's own frame
        // (its place modulo whole pixels), so that a copy is a plain copy.
        double fx = 0, fy = 0;
        int X = 0, Y = 0;
        if (upright) {
            const double bx = std::floor(cm.tx), by = std::floor(cm.ty);
            fx = cm.tx - bx, fy = cm.ty - by;
            X = int(std::floor(cm.a * (ext.xMin - grow) + fx)) - 1;
            Y = int(std::floor(cm.d * (ext.yMin - grow) + fy)) - 1;
            w += 1, h += 1;
            if (std::abs(bx) > 1e7 || std::abs(by) > 1e7 || w * h < 64 * 64) return false;
            X += int(bx), Y += int(by);
        }
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || double(w) * h > 4e6) return false;
        // A clip of whole pixels only: the copy holds the shape's edge coverage,
        // and a clip edge through the same pixels (content letterboxed by a
        // fraction) would take it again where cairo takes the two together.
        PixelTarget t;
        if (!pixelTarget(t)) return false;
        if (t.clip.empty()) return true;
        // What the copy depends on besides the texture's pixels (its set drops
        // the copies when they change).
        std::string key;
        auto add = [&key](double v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
        add(stroke ? width : -1), add(sx), add(sy);
        if (upright)
            add(1e300), add(fx), add(fy);
        else
            add(x0), add(y0);
        add(box.xMin), add(box.yMin), add(box.xMax), add(box.yMax);
        add(paint.scaleX), add(paint.scaleY), add(paint.x), add(paint.y);
        add(paint.sheet ? paint.frame : -1);
        if (over) {
            add(-2), add(overWidth), add(double(overTex->id())), add(double(overTex->generation()));
            add(over->scaleX), add(over->scaleY), add(over->x), add(over->y);
            add(over->sheet ? over->frame : -1);
        }
        for (const auto& op : p)
            add(int(op.kind)), add(op.a), add(op.b), add(op.c), add(op.d), add(op.e);
        TexData& d = texData(*tex);
        auto found = d.baked.find(key);
        if (upright && found == d.baked.end()) {
            // Only what stays put: a shape moving by fractions of a pixel would
            // make a copy every frame.
            auto asked = std::find(d.bakeAsked.begin(), d.bakeAsked.end(), key);
            if (asked == d.bakeAsked.end()) {
                if (d.bakeAsked.size() >= 8) d.bakeAsked.erase(d.bakeAsked.begin());
                d.bakeAsked.push_back(key);
                return false;
            }
            d.bakeAsked.erase(asked);
        }
        Baked& baked = found != d.baked.end() ? found->second : d.baked[key];
        baked.used = ++bakeClock();
        if (!baked.surface) {
            baked.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(baked.surface);
            std::swap(cr, cr_);
            if (upright) {
                // The shape as the target shows it, moved by whole pixels.
                cairo_matrix_t bm = toCairo(
                    {cm.a, 0, 0, cm.d, fx - (X - std::floor(cm.tx)), fy - (Y - std::floor(cm.ty))});
                cairo_set_matrix(cr_, &bm);
            } else {
                cairo_scale(cr_, sx, sy);
                cairo_translate(cr_, -x0, -y0);
            }
            addPath(p);
            if (stroke) {
                cairo_set_line_width(cr_, width);
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
            } else {
                cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            }
            paintCurrent(paint, box, 1, stroke);
            if (over) {
                addPath(p);
                cairo_set_line_width(cr_, overWidth);
                cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
                cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
                paintCurrent(*over, box, 1, true);
            }
            std::swap(cr, cr_);
            cairo_destroy(cr);
            cairo_surface_flush(baked.surface);
            if (!upright)
                baked.tiles = std::make_unique<PictureTiles>(
                    reinterpret_cast<const std::uint32_t*>(
                        cairo_image_surface_get_data(baked.surface)),
                    w, h, cairo_image_surface_get_stride(baked.surface) / 4,
                    // Drawn at its size, where four samples span a large tile.
                    PictureTiles::kCoarseShift);
            d.bakedBytes += size_t(w) * h * 4;
            d.trimBaked();
            if (d.baked.find(key) == d.baked.end()) return false;  // too large to keep
        }
        if (upright) {
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            cairo_set_source_surface(cr_, baked.surface, X, Y);
            cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
            cairo_new_path(cr_);
            cairo_rectangle(cr_, X, Y, w, h);
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, alpha);
            cairo_restore(cr_);
            return true;
        }
        ComposeSource cs;
        cs.pixels =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(baked.surface));
        cs.stridePixels = cairo_image_surface_get_stride(baked.surface) / 4;
        cs.rect = {0, 0, w, h};
        cs.tiles = baked.tiles.get();
        composeTransformed(t.pixels, t.stride, cs,
                           Matrix::translation(t.ox, t.oy) * cm * Matrix::translation(x0, y0) *
                               Matrix::scaling(1 / sx, 1 / sy),
                           {alpha, 1, 1, 1}, t.clip);
        cairo_surface_mark_dirty(t.surface);
        return true;
    }

    // A rectangle filled with a picture drawn unsmoothed (the live camera),
    // turned by quarter turns so that it stays square with the pixels: each
    // row of the target reads one row or column of the texture, so it is a
    // lookup per pixel rather than pixman's general transform. False leaves it
    // to cairo.
    bool nearestQuarterTurned(const Path& p, const Paint& paint, const Bounds& box, double alpha) {
        if (paint.kind != Paint::Kind::Image || paint.smooth || paint.sheet || !paint.texture ||
            alpha < 1 || box.empty())
            return false;
        // Only the rectangle the paint is fitted to, as rectPath gives it.
        Path want = rectPath(box);
        if (p.size() != want.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i].kind != want[i].kind || p[i].a != want[i].a || p[i].b != want[i].b)
                return false;
        const Matrix cm = matrix();
        const double scale =
            std::max({std::abs(cm.a), std::abs(cm.b), std::abs(cm.c), std::abs(cm.d)});
        const double eps = 1e-9 * scale;
        const bool swapped = std::abs(cm.a) <= eps && std::abs(cm.d) <= eps;
        if (!swapped) return false;  // unturned: pixman's own scaled paths are fast
        PixelTarget t;
        if (!pixelTarget(t)) return false;
        // The rectangle on the target; pixels it covers in part take that part
        // (as cairo's smoothed edges do).
        Matrix dm = Matrix::translation(t.ox, t.oy) * cm;
        Bounds dev = dm.map(box);
        if (!(dev.xMin > -1e7 && dev.yMin > -1e7 && dev.xMax < 1e7 && dev.yMax < 1e7)) return false;
        const Texture& tex = *paint.texture;
        const int tw = tex.width(), th = tex.height();
        if (tw <= 0 || th <= 0) return false;
        TexData& d = texData(tex);
        // The same mapping setSource gives the pattern.
        const double bw = box.width() * paint.scaleX, bh = box.height() * paint.scaleY;
        const double cx = (box.xMin + box.xMax) / 2 - paint.x * bw;
        const double cy = (box.yMin + box.yMax) / 2 - paint.y * bh;
        const Matrix texFromDevice =
            (dm * Matrix::translation(cx - bw / 2, cy - bh / 2) * Matrix::scaling(bw / tw, bh / th))
                .inverse();
        const PixelRect area{int(std::floor(dev.xMin)), int(std::floor(dev.yMin)),
                             int(std::ceil(dev.xMax)), int(std::ceil(dev.yMax))};
        auto cover = [](double lo, double hi, int i) {
            return std::clamp(std::min(hi, i + 1.0) - std::max(lo, double(i)), 0.0, 1.0);
        };
        // Nearest texel as pixman takes it: the one below a position just short of it.
        auto texel = [](double v, int n) {
            long long i = (long long)std::floor(v - 1.0 / 65536);
            i %= n;
            return int(i < 0 ? i + n : i);
        };
        const std::uint32_t* px = d.pixels;
        std::vector<int> column;  // per target column: the texture row it reads
        for (const PixelRect& c : t.clip) {
            PixelRect r = c.intersected(area);
            if (r.empty()) continue;
            column.resize(size_t(r.width()));
            for (int x = r.x0; x < r.x1; ++x)
                column[size_t(x - r.x0)] = texel(texFromDevice.b * (x + 0.5) + texFromDevice.ty +
                                                     texFromDevice.d * (r.y0 + 0.5),
                                                 th) *
                                           tw;
            // Columns and rows at the rectangle's edges, covered in part.
            const double left = cover(dev.xMin, dev.xMax, r.x0),
                         right = cover(dev.xMin, dev.xMax, r.x1 - 1);
            for (int y = r.y0; y < r.y1; ++y) {
                // Along a row the texture column stays.
                const int u = texel(
                    texFromDevice.a * (r.x0 + 0.5) + texFromDevice.c * (y + 0.5) + texFromDevice.tx,
                    tw);
                std::uint32_t* row = t.pixels + size_t(y) * t.stride + r.x0;
                const double rowCover = cover(dev.yMin, dev.yMax, y);
                const int n = r.width();
                auto partial = [&](int i, double k) {
                    const std::uint32_t s = scaledPixel(px[size_t(column[size_t(i)] + u)], k);
                    if (s) row[i] = overPixel(s, row[i]);
                };
                int from = 0, to = n;
                if (rowCover < 1) {
                    for (int i = 0; i < n; ++i)
                        partial(i, rowCover * (i == 0 ? left : i == n - 1 ? right : 1));
                    continue;
                }
                if (left < 1) partial(0, left), from = 1;
                if (right < 1 && n - 1 >= from) partial(n - 1, right), to = n - 1;
                for (int i = from; i < to; ++i) {
                    const std::uint32_t s = px[size_t(column[size_t(i)] + u)];
                    row[i] = (s >> 24) == 255 ? s : s ? overPixel(s, row[i]) : row[i];
                }
            }
        }
        cairo_surface_mark_dirty(t.surface);
        return true;
    }

    void addPath(const Path& p) {
        cairo_new_path(cr_);
        for (const auto& op : p) {
            switch (op.kind) {
                case PathOp::Move:
                    cairo_move_to(cr_, op.a, op.b);
                    break;
                case PathOp::LineTo:
                    cairo_line_to(cr_, op.a, op.b);
                    break;
                case PathOp::Arc:
                    cairo_arc(cr_, op.a, op.b, op.c, op.d, op.e);
                    break;
                case PathOp::Close:
                    cairo_close_path(cr_);
                    break;
            }
        }
    }

    // Sets a solid colour as the source, or gives the pattern of the paint in *pat;
    // false when there is nothing to draw.
    bool setSource(const Paint& paint, const Bounds& box, double alpha, cairo_pattern_t** out) {
        cairo_pattern_t*& pat = *out;
        switch (paint.kind) {
            case Paint::Kind::Solid:
                cairo_set_source_rgba(cr_, paint.color.r, paint.color.g, paint.color.b,
                                      paint.color.a * alpha);
                break;
            case Paint::Kind::Gradient: {
                double x0 = box.xMin, y0 = box.yMin, x1 = box.xMin, y1 = box.yMax;  // down
                if (paint.direction == "up")
                    std::swap(y0, y1);
                else if (paint.direction == "right") {
                    x1 = box.xMax;
                    y1 = box.yMin;
                } else if (paint.direction == "left") {
                    x0 = box.xMax;
                    x1 = box.xMin;
                    y1 = box.yMin;
                }
                pat = cairo_pattern_create_linear(x0, y0, x1, y1);
                cairo_pattern_add_color_stop_rgba(pat, 0, paint.color.r, paint.color.g,
                                                  paint.color.b, paint.color.a * alpha);
                cairo_pattern_add_color_stop_rgba(pat, 1, paint.color2.r, paint.color2.g,
                                                  paint.color2.b, paint.color2.a * alpha);
                break;
            }
            case Paint::Kind::Image: {
                const Texture* tex = nullptr;
                Bounds src;
                if (paint.sheet) {
                    if (const SheetFrame* f = paint.sheet->frame(paint.frame)) {
                        tex = paint.sheet->texture().get();
                        src = {f->x * paint.sheet->pixelRatioX(), f->y * paint.sheet->pixelRatioY(),
                               (f->x + f->width) * paint.sheet->pixelRatioX(),
                               (f->y + f->height) * paint.sheet->pixelRatioY()};
                    }
                } else if (paint.texture) {
                    tex = paint.texture.get();
                    src = {0, 0, double(tex->width()), double(tex->height())};
                }
                if (!tex || box.empty()) return false;
                TexData& d = texData(*tex);
                cairo_surface_t* s = subSurface(surfaceFor(*tex, {1, 1, 1, 1}), d, src, false);
                pat = cairo_pattern_create_for_surface(s);
                // Fit to the box, then the paint's own scale about the centre; the
                // offset is a fraction of the fill's size, and the box's centre shows
                // the fill at 0.5 + offset (a positive offset moves the fill left/up).
                double bw = box.width() * paint.scaleX, bh = box.height() * paint.scaleY;
                double cx = (box.xMin + box.xMax) / 2 - paint.x * bw;
                double cy = (box.yMin + box.yMax) / 2 - paint.y * bh;
                Matrix userFromTex = Matrix::translation(cx - bw / 2, cy - bh / 2) *
                                     Matrix::scaling(bw / src.width(), bh / src.height());
                cairo_matrix_t pm = toCairo(userFromTex.inverse());
                cairo_pattern_set_matrix(pat, &pm);
                cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
                cairo_pattern_set_filter(
                    pat, paint.smooth ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
                break;
            }
            case Paint::Kind::None:
                return false;
        }
        return true;
    }

    void paintCurrent(const Paint& paint, const Bounds& box, double alpha, bool stroke) {
        cairo_pattern_t* pat = nullptr;
        if (!setSource(paint, box, alpha, &pat)) return;
        if (pat) cairo_set_source(cr_, pat);
        bool needAlphaGroup = pat && paint.kind == Paint::Kind::Image && alpha < 1;
        if (needAlphaGroup && stroke) {
            // The stroke alone in a group (no larger than the stroke), then faded.
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            cairo_stroke_extents(cr_, &x1, &y1, &x2, &y2);
            cairo_path_t* path = cairo_copy_path(cr_);
            cairo_save(cr_);
            cairo_new_path(cr_);
            cairo_rectangle(cr_, x1, y1, x2 - x1, y2 - y1);
            cairo_clip(cr_);
            cairo_append_path(cr_, path);
            cairo_path_destroy(path);
            cairo_push_group(cr_);
            cairo_set_source(cr_, pat);
            cairo_stroke(cr_);
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, alpha);
            cairo_restore(cr_);
        } else if (needAlphaGroup) {
            cairo_save(cr_);
            cairo_clip(cr_);
            cairo_paint_with_alpha(cr_, alpha);
            cairo_restore(cr_);
        } else if (stroke) {
            cairo_stroke(cr_);
        } else {
            cairo_fill(cr_);
        }
        if (pat) cairo_pattern_destroy(pat);
    }

    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::vector<PixelRect> order_;     // movePixels()'s
    std::vector<SoftClip> softClips_;  // those in force
    std::vector<size_t> savedClips_;   // how many were in force at each save()
    const std::uint64_t id_ = ++backendsMade();
    std::uint64_t frame_ = 0;  // finished frames
    const Filter* imageFilter_ = nullptr;
    const Mask* imageMask_ = nullptr;
    Matrix maskInObject_;
    ComposeWobble wobble_;

  public:
    int wobblePeriod_ = 64;  // rows a wobble's wave takes on this surface
    cairo_surface_t* surface() const { return surface_; }
};

// What HalfBackend draws for a full backend: its pixel k covers the full one's
// 2 (k - 1) and 2 (k - 1) + 1, a pixel of margin on every side for scaling up.
constexpr int kHalfPad = 1;
inline int toHalfPixel(int v) { return (v >> 1) + kHalfPad; }
Matrix halfFromFull() { return {0.5, 0, 0, 0.5, double(kHalfPad), double(kHalfPad)}; }

class HalfBackend : public RenderBackend {
  public:
    HalfBackend(int fullW, int fullH)
        : fullW_(fullW),
          fullH_(fullH),
          inner_((fullW + 1) / 2 + 2 * kHalfPad + 1, (fullH + 1) / 2 + 2 * kHalfPad + 1) {
        inner_.wobblePeriod_ = 32;
    }
    int fullWidth() const { return fullW_; }
    int fullHeight() const { return fullH_; }
    CairoBackend& inner() { return inner_; }
    const CairoBackend& inner() const { return inner_; }

    int pixelWidth() const override { return inner_.pixelWidth(); }
    int pixelHeight() const override { return inner_.pixelHeight(); }
    const std::uint8_t* pixels() const override { return inner_.pixels(); }
    int stride() const override { return inner_.stride(); }
    void finish() override { inner_.finish(); }
    void clear(Color c) override { inner_.clear(c); }
    void fillClip(Color c) override { inner_.fillClip(c); }
    void save() override { inner_.save(); }
    void restore() override { inner_.restore(); }
    void setMatrix(const Matrix& m) override { inner_.setMatrix(halfFromFull() * m); }
    Matrix matrix() const override { return halfFromFull().inverse() * inner_.matrix(); }
    // The renderer's clips are rectangles of whole pixels of the full surface:
    // widened to whole pixels here, so that our compositors still take them.
    void clip(const Path& p) override {
        const Matrix m = inner_.matrix();
        if (m.b == 0 && m.c == 0 && p.size() == 5 && p[0].kind == PathOp::Move &&
            p[4].kind == PathOp::Close) {
            Bounds r;
            for (int i = 0; i < 4; ++i) r.add(Point{p[i].a, p[i].b});
            const Bounds d = m.map(r);
            inner_.setMatrix({});
            inner_.clip(rectPath(
                {std::floor(d.xMin), std::floor(d.yMin), std::ceil(d.xMax), std::ceil(d.yMax)}));
            inner_.setMatrix(m);
            return;
        }
        inner_.clip(p);
    }
    void setBlend(BlendMode b) override { inner_.setBlend(b); }
    void drawImage(const Texture& tex, const Bounds& src, const Bounds& dst, double alpha,
                   Color tint) override {
        inner_.drawImage(tex, src, dst, alpha, tint);
    }
    void drawImageQuad(const Texture& tex, const Bounds& src, const Point c[4], double alpha,
                       Color tint) override {
        inner_.drawImageQuad(tex, src, c, alpha, tint);
    }
    void fillPath(const Path& p, const Paint& paint, const Bounds& box, double alpha) override {
        inner_.fillPath(p, paint, box, alpha);
    }
    void strokePath(const Path& p, const Paint& paint, double width, const Bounds& box,
                    double alpha) override {
        inner_.strokePath(p, paint, width, box, alpha);
    }
    void fillMask(const Texture& mask, const Bounds& dst, const Paint& paint, const Bounds& box,
                  double alpha) override {
        inner_.fillMask(mask, dst, paint, box, alpha);
    }
    bool setImageFilter(const Filter* f) override { return inner_.setImageFilter(f); }
    // Rows of the full surface: the wave's amplitude and rows halve.
    bool setImageWobble(double amplitude, const PixelRect& within) override {
        return inner_.setImageWobble(amplitude / 2,
                                     {toHalfPixel(within.x0), toHalfPixel(within.y0),
                                      toHalfPixel(within.x1 + 1), toHalfPixel(within.y1 + 1)});
    }
    void drawSurface(const RenderBackend& from) override { inner_.drawSurface(from); }
    void drawDoubled(const RenderBackend& half, const PixelRect& area) override {
        inner_.drawDoubled(half, area);
    }
    void beginLayer() override { inner_.beginLayer(); }
    void endLayer(BlendMode mode, const Mask* mask, const Matrix& maskMatrix,
                  const Filter* filter) override {
        inner_.endLayer(mode, mask, halfFromFull() * maskMatrix, filter);
    }

  private:
    int fullW_, fullH_;
    CairoBackend inner_;
};

// pavgb: (a + b + 1) / 2 for each byte.
inline __m128i avg(__m128i a, __m128i b) { return _mm_avg_epu8(a, b); }
// About three quarters of a and one of b (within a level, rounding up).
inline __m128i nearFar(__m128i a, __m128i b) { return avg(a, avg(a, b)); }
inline std::uint32_t nearFar(std::uint32_t a, std::uint32_t b) {
    return std::uint32_t(
        _mm_cvtsi128_si32(nearFar(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b)))));
}

// Four premultiplied pixels over four: copied when all are opaque, skipped
// when all are transparent.
inline void over4(std::uint32_t* d, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_srli_epi32(s, 24);
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255)));
    if (opaque == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), s);
        return;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) return;
    const __m128i dd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
    auto two = [&](__m128i px, __m128i dst) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xff), 0xff);
        __m128i m = _mm_add_epi16(_mm_mullo_epi16(dst, _mm_sub_epi16(c255, a)), c128);
        m = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_epi16(m, 8)), 8);
        return _mm_add_epi16(px, m);
    };
    const __m128i lo = two(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(dd, zero));
    const __m128i hi = two(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(dd, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}

// Eight: copied when all are opaque.
inline void over8(std::uint32_t* d, __m128i lo, __m128i hi) {
    const __m128i alpha = _mm_srli_epi32(_mm_and_si128(lo, hi), 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xffff) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), hi);
        return;
    }
    over4(d, lo);
    over4(d + 4, hi);
}

// The half backend's pixels scaled up twice over target rectangle c (target
// pixels; ox, oy: the target's device offset). Each target pixel takes about
// 3/4 of its nearest half pixel and 1/4 of the next one across, then down.
// The edge of `area` (device pixels) repeats outwards: half pixels not wholly
// inside it take the nearest one that is, so that the rows and columns along
// its border keep what lies there rather than fading into what lies under.
void doubleOver(std::uint32_t* target, int tstride, int ox, int oy, const std::uint32_t* half,
                int hstride, int hw, int hh, const PixelRect& area, const PixelRect& c,
                std::vector<std::uint32_t>& rowV) {
    if (c.empty()) return;
    const int dx0 = c.x0 - ox, dx1 = c.x1 - ox;
    // Half pixels read: the nearest of every column and one on either side, and
    // a block of four past the end.
    const int k0 = toHalfPixel(dx0) - 1, k1 = toHalfPixel(dx1 - 1) + 5;
    const int nV = k1 - k0 + 1;
    rowV.assign(size_t(nV) + 4, 0);
    // The half pixels wholly inside the area (both of their columns, or rows).
    auto first = [](int v) { return ((std::max(v, 0) + 1) >> 1) + kHalfPad; };
    auto last = [](int v) { return (std::max(v, 0) >> 1) - 1 + kHalfPad; };  // v: exclusive end
    const int firstColumn = first(area.x0), firstRow = first(area.y0);
    const int lastColumn = std::max(firstColumn, last(area.x1));
    const int lastRow = std::max(firstRow, last(area.y1));
    auto halfRow = [&](int j) -> const std::uint32_t* {
        return j >= 0 && j < hh ? half + size_t(j) * hstride : nullptr;
    };
    for (int ty = c.y0; ty < c.y1; ++ty) {
        const int dy = ty - oy;
        const int jn0 = toHalfPixel(dy), jf0 = (dy & 1) ? jn0 + 1 : jn0 - 1;
        const int jn = std::clamp(jn0, firstRow, lastRow), jf = std::clamp(jf0, firstRow, lastRow);
        const std::uint32_t *rn = halfRow(jn), *rf = halfRow(jf);
        // Down: each half column's value at this row.
        std::uint32_t* V = rowV.data();
        int k = k0;
        const int ka = std::max(k0, 0), kb = std::min(k1 + 1, hw);  // [ka, kb) inside
        for (; k < ka; ++k) V[k - k0] = 0;
        if (rn && rf) {
            for (; k + 4 <= kb; k += 4)
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(V + (k - k0)),
                    nearFar(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rn + k)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(rf + k))));
            for (; k < kb; ++k) V[k - k0] = nearFar(rn[k], rf[k]);
        } else {
            for (; k < kb; ++k) V[k - k0] = rn ? nearFar(rn[k], 0u) : rf ? nearFar(0u, rf[k]) : 0;
        }
        for (; k <= k1; ++k) V[k - k0] = 0;
        if (k0 < firstColumn && k1 >= firstColumn)
            for (k = k0; k < firstColumn; ++k) V[k - k0] = V[firstColumn - k0];
        if (k1 > lastColumn && k0 <= lastColumn)
            for (k = lastColumn + 1; k <= k1; ++k) V[k - k0] = V[lastColumn - k0];
        // Across: device column x takes its nearest half column (x >> 1) + 1
        // and the one on the side x lies towards. Eight columns from four half
        // ones at a time, from an even column on.
        std::uint32_t* row = target + size_t(ty) * tstride;  // device column x at x + ox
        auto one = [&](int x) {
            const int kn = toHalfPixel(x), kf = (x & 1) ? kn + 1 : kn - 1;
            const std::uint32_t p = nearFar(V[kn - k0], V[kf - k0]);
            std::uint32_t& d = row[x + ox];
            if (p) d = (p >> 24) == 255 ? p : overPixel(p, d);
        };
        int x = dx0;
        if (x & 1) one(x++);
        for (; x + 8 <= dx1; x += 8) {
            const std::uint32_t* a = V + (toHalfPixel(x) - k0);
            const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
            const __m128i L = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a - 1));
            const __m128i R = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 1));
            const __m128i even = nearFar(A, L), odd = nearFar(A, R);
            over8(row + (x + ox), _mm_unpacklo_epi32(even, odd), _mm_unpackhi_epi32(even, odd));
        }
        for (; x < dx1; ++x) one(x);
    }
}

void CairoBackend::drawDoubled(const RenderBackend& from, const PixelRect& area) {
    const auto* h = dynamic_cast<const HalfBackend*>(&from);
    if (!h) return;
    cairo_surface_t* hs = h->inner().surface();
    cairo_surface_flush(hs);
    PixelTarget t;
    if (!pixelTarget(t)) {
        // cairo's bilinear filter, the same pixel centres.
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_translate(cr_, -2.0 * kHalfPad, -2.0 * kHalfPad);
        cairo_scale(cr_, 2, 2);
        cairo_set_source_surface(cr_, hs, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr_);
        cairo_restore(cr_);
        return;
    }
    const auto* hp = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(hs));
    const int hstride = cairo_image_surface_get_stride(hs) / 4;
    for (const PixelRect& c : t.clip)
        doubleOver(t.pixels, t.stride, int(t.ox), int(t.oy), hp, hstride,
                   cairo_image_surface_get_width(hs), cairo_image_surface_get_height(hs), area, c,
                   doubleRow_);
    cairo_surface_mark_dirty(t.surface);
}

}  // namespace

size_t scaledCopyBytes() { return scaledBytes(); }
std::uint64_t drawnSizeCopies() { return copiesMade(); }

void setOwnCompositors(bool on) { ownCompositors() = on; }

std::uint32_t premultipliedSolid(Color c, double alpha) {
    const double a = std::clamp(c.a * alpha, 0.0, 1.0);
    auto channel = [a](double v) {
        return (std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * a * 65535)) >> 8) & 255;
    };
    return channel(1) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

std::unique_ptr<RenderBackend> newCairoBackend(int pixelW, int pixelH) {
    return std::make_unique<CairoBackend>(std::max(1, pixelW), std::max(1, pixelH));
}

std::unique_ptr<RenderBackend> newHalfBackend(int pixelW, int pixelH) {
    return std::make_unique<HalfBackend>(std::max(1, pixelW), std::max(1, pixelH));
}

void beginHalf(RenderBackend& be, const std::vector<PixelRect>& rects) {
    auto* h = dynamic_cast<HalfBackend*>(&be);
    if (!h) return;
    CairoBackend& in = h->inner();
    cairo_surface_t* s = in.surface();
    cairo_surface_flush(s);
    auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    const PixelRect all{0, 0, in.pixelWidth(), in.pixelHeight()};
    in.save();
    in.setMatrix({});
    Path clip;
    for (const PixelRect& r : rects) {
        if (r.empty()) continue;
        // What scaling up reads for r: the nearest half pixels and one around.
        const PixelRect hr = PixelRect{toHalfPixel(r.x0) - 1, toHalfPixel(r.y0) - 1,
                                       toHalfPixel(r.x1 - 1) + 2, toHalfPixel(r.y1 - 1) + 2}
                                 .intersected(all);
        if (hr.empty()) continue;
        for (int y = hr.y0; y < hr.y1; ++y)
            std::memset(px + size_t(y) * stride + hr.x0, 0, size_t(hr.width()) * 4);
        Path p = rectPath({double(hr.x0), double(hr.y0), double(hr.x1), double(hr.y1)});
        clip.insert(clip.end(), p.begin(), p.end());
    }
    cairo_surface_mark_dirty(s);
    if (clip.empty()) clip = rectPath({0, 0, 0, 0});
    in.clip(clip);
}

std::unique_ptr<RenderBackend> newCairoBackend(std::uint8_t* pixels, int pixelW, int pixelH,
                                               int stride) {
    return std::make_unique<CairoBackend>(pixels, pixelW, pixelH, stride);
}

}  // namespace engine
