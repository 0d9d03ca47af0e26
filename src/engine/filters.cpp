// The pictures' filters (blur, colour passes, composites of stages), applied in
// place to cairo image surfaces; apart from the drawing backend, which calls them.
#include "engine/filters.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/backend.h"
#include "engine/compose.h"

namespace engine {
// The mean of each window [j - radius, j + radius] cut to the line, its sums
// carried from one pixel to the next (a blurred layer every frame: the
// window's length must not count). The division is a multiply by a reciprocal,
// exact for sums of at most 255 a pixel over windows of up to 2047 pixels.
void boxBlur(std::uint32_t* px, int w, int h, int stride, int radius) {
    if (radius <= 0 || w <= 0 || h <= 0) return;
    radius = std::min(radius, std::max(w, h));  // a longer window holds the same pixels
    const int most = 2 * radius + 1;
    const bool byInverse = most < 2048;
    std::vector<std::uint64_t> inverse(byInverse ? size_t(most) + 1 : 0, 0);
    for (int n = 1; byInverse && n <= most; ++n) inverse[size_t(n)] = ((1ull << 32) + n - 1) / n;
    std::vector<std::uint32_t> tmp(size_t(std::max(w, h)));
    auto pass = [&](int len, int count, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < len; ++j) tmp[j] = *at(i, j);
            std::uint32_t sum[4] = {0, 0, 0, 0};
            auto add = [&](std::uint32_t p, std::uint32_t sign) {
                for (int c = 0; c < 4; ++c) sum[c] += sign * ((p >> (8 * c)) & 255);
            };
            for (int k = 0; k <= std::min(len - 1, radius); ++k) add(tmp[k], 1);
            for (int j = 0; j < len; ++j) {
                const int n = std::min(len - 1, j + radius) - std::max(0, j - radius) + 1;
                std::uint32_t out = 0;
                if (byInverse) {
                    const std::uint64_t inv = inverse[size_t(n)];
                    for (int c = 0; c < 4; ++c)
                        out |= std::uint32_t((sum[c] * inv) >> 32) << (8 * c);
                } else {
                    for (int c = 0; c < 4; ++c) out |= (sum[c] / std::uint32_t(n)) << (8 * c);
                }
                *at(i, j) = out;
                if (j + radius + 1 < len) add(tmp[j + radius + 1], 1);
                if (j - radius >= 0) add(tmp[j - radius], std::uint32_t(-1));  // taken off
            }
        }
    };
    pass(w, h, [&](int y, int x) { return px + size_t(y) * stride + x; });
    pass(h, w, [&](int x, int y) { return px + size_t(y) * stride + x; });
}

namespace {

// Filters work on premultiplied pixels in place; intensities follow the names'
// usual meaning (desaturate 1 = grey, brightness +-1, saturate 1 = unchanged ...).
double param(const Filter& f, const std::string& key, double def) {
    auto it = f.params.find(key);
    return it == f.params.end() ? def : it->second;
}

// One colour operation on every pixel (premultiplied in the surface, plain in
// fn). A template, so the operation is inlined into the loop: filters run per
// pixel of every filtered object on every frame.
template <class Fn>
void colourPass(cairo_surface_t* s, Fn fn) {
    cairo_surface_flush(s);
    auto* data = cairo_image_surface_get_data(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int st = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + size_t(y) * st);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x], a = p >> 24;
            if (!a) continue;
            const double inv = 1.0 / double(a);
            double r = ((p >> 16) & 255) * inv, g = ((p >> 8) & 255) * inv, b = (p & 255) * inv;
            fn(r, g, b);
            auto q = [a](double v) { return std::uint32_t(std::clamp(v, 0.0, 1.0) * a + 0.5); };
            row[x] = (a << 24) | (q(r) << 16) | (q(g) << 8) | q(b);
        }
    }
    cairo_surface_mark_dirty(s);
}

void boxBlur(cairo_surface_t* s, int radius) {
    if (radius <= 0) return;
    cairo_surface_flush(s);
    engine::boxBlur(reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s)),
                    cairo_image_surface_get_width(s), cairo_image_surface_get_height(s),
                    cairo_image_surface_get_stride(s) / 4, radius);
    cairo_surface_mark_dirty(s);
}

void builtinFilter(cairo_surface_t* s, const std::string& name, const Filter& f,
                   const std::string& prefix) {
    auto P = [&](const char* k, double def) { return param(f, prefix + k, def); };
    if (name == "desaturate") {
        double t = P("intensity", 0.5);
        colourPass(s, [t](double& r, double& g, double& b) {
            double l = 0.299 * r + 0.587 * g + 0.114 * b;
            r += (l - r) * t, g += (l - g) * t, b += (l - b) * t;
        });
    } else if (name == "saturate") {
        double t = P("intensity", 1);
        colourPass(s, [t](double& r, double& g, double& b) {
            double l = 0.299 * r + 0.587 * g + 0.114 * b;
            r = l + (r - l) * t, g = l + (g - l) * t, b = l + (b - l) * t;
        });
    } else if (name == "brightness") {
        double t = P("intensity", 0);
        colourPass(s, [t](double& r, double& g, double& b) { r += t, g += t, b += t; });
    } else if (name == "hue") {
        double ang = P("angle", 0) * M_PI / 180, cs = std::cos(ang), sn = -std::sin(ang);
        // Rotation about the grey axis, the hue turned back by the angle (red
        // towards violet and blue), as the product's art expects.
        double k = (1 - cs) / 3, q = std::sqrt(1.0 / 3) * sn;
        double m0 = cs + k, m1 = k - q, m2 = k + q;
        colourPass(s, [=](double& r, double& g, double& b) {
            double nr = r * m0 + g * m1 + b * m2, ng = r * m2 + g * m0 + b * m1,
                   nb = r * m1 + g * m2 + b * m0;
            r = nr, g = ng, b = nb;
        });
    } else if (name == "blur") {
        boxBlur(s, int(std::lround(P("size", 4))));
    } else if (name == "vignette") {
        double t = P("radius", 0.1);
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        cairo_t* cr = cairo_create(s);
        // A layer's surface has a device offset: its centre in user space is shifted back.
        double ox = 0, oy = 0;
        cairo_surface_get_device_offset(s, &ox, &oy);
        double cx = w / 2.0 - ox, cy = h / 2.0 - oy;
        cairo_pattern_t* g = cairo_pattern_create_radial(cx, cy, 0, cx, cy, std::hypot(w, h) / 2);
        cairo_pattern_add_color_stop_rgba(g, std::clamp(1 - t, 0.0, 1.0), 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 1);
        cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        cairo_destroy(cr);
    } else if (name == "wobble") {
        double amp = P("amplitude", 10);
        cairo_surface_flush(s);
        auto* data = cairo_image_surface_get_data(s);
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        int st = cairo_image_surface_get_stride(s);
        // Each row moves sideways as a whole; what it leaves is transparent.
        for (int y = 0; y < h; ++y) {
            int dx = wobbleShift(amp, y);
            if (dx == 0) continue;
            auto* row = reinterpret_cast<std::uint32_t*>(data + size_t(y) * st);
            int n = std::abs(dx);
            if (n >= w) {
                std::memset(row, 0, size_t(w) * 4);
            } else if (dx > 0) {
                std::memmove(row + n, row, size_t(w - n) * 4);
                std::memset(row, 0, size_t(n) * 4);
            } else {
                std::memmove(row, row + n, size_t(w - n) * 4);
                std::memset(row + (w - n), 0, size_t(n) * 4);
            }
        }
        cairo_surface_mark_dirty(s);
    }
}

}  // namespace

std::vector<std::string> compositeStages(const std::string& name);  // display.cpp

namespace {
std::string bareName(const std::string& n) {
    for (const char* pre : {"filter.", "composite."})
        if (n.rfind(pre, 0) == 0) return n.substr(std::strlen(pre));
    return n;
}
bool isColourStage(const std::string& name) {
    return name == "desaturate" || name == "saturate" || name == "brightness" || name == "hue";
}
}  // namespace

bool isColourFilter(const Filter& f) {
    std::string name = bareName(f.name);
    auto stages = compositeStages(name);
    if (stages.empty()) return isColourStage(name);
    for (const auto& st : stages)
        if (!isColourStage(bareName(st))) return false;
    return true;
}

void applyFilter(cairo_surface_t* s, const Filter& f) {
    std::string name = bareName(f.name);
    auto stages = compositeStages(name);
    if (stages.empty()) {
        builtinFilter(s, name, f, "");
        return;
    }
    // Stage parameters are named after the stage's position: "filter1.intensity", ...
    for (size_t i = 0; i < stages.size(); ++i)
        builtinFilter(s, bareName(stages[i]), f, "filter" + std::to_string(i + 1) + ".");
}
}  // namespace engine
