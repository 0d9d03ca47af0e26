#include "engine/text.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/texture.h"

namespace engine {

namespace {
const Logger llog("TEXT");

// One font map and a measuring context for every layout; hinting off so that
// sizes scale exactly with the pixel density.
PangoContext* sharedContext() {
    static PangoContext* ctx = [] {
        PangoFontMap* fm = pango_cairo_font_map_new();
        PangoContext* c = pango_font_map_create_context(fm);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(c, fo);
        cairo_font_options_destroy(fo);
        return c;
    }();
    return ctx;
}
}  // namespace

struct TextLayout::Impl {
    PangoLayout* layout = nullptr;
    TextOptions last;
    bool valid = false;
    mutable std::shared_ptr<Texture> raster;
    mutable double rasterScale = 0;
    mutable Color rasterColor{-1, -1, -1, -1};
    ~Impl() {
        if (layout) g_object_unref(layout);
    }
};

TextLayout::TextLayout() : impl_(std::make_unique<Impl>()) {}
TextLayout::~TextLayout() = default;

void TextLayout::update(const TextOptions& opt) {
    Impl& m = *impl_;
    if (m.valid && m.last.text == opt.text && m.last.font == opt.font &&
        m.last.fontSize == opt.fontSize && m.last.width == opt.width && m.last.align == opt.align)
        return;
    if (!m.layout) m.layout = pango_layout_new(sharedContext());
    PangoFontDescription* fd = pango_font_description_from_string(opt.font.c_str());
    pango_font_description_set_absolute_size(fd, std::max(1.0, opt.fontSize) * PANGO_SCALE);
    pango_layout_set_font_description(m.layout, fd);
    pango_font_description_free(fd);
    // Pango takes only valid UTF-8: a stray byte (a piece of a longer character)
    // shows as the replacement mark instead of a warning and a cut text.
    if (g_utf8_validate(opt.text.c_str(), -1, nullptr)) {
        pango_layout_set_text(m.layout, opt.text.c_str(), -1);
    } else {
        gchar* valid = g_utf8_make_valid(opt.text.c_str(), -1);
        pango_layout_set_text(m.layout, valid, -1);
        g_free(valid);
    }
    // A width beyond what Pango counts is no limit at all.
    pango_layout_set_width(
        m.layout, opt.width > 0 ? truncatedIn<int>(opt.width * PANGO_SCALE, 1).value_or(-1) : -1);
    pango_layout_set_wrap(m.layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(m.layout, opt.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                         : opt.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
    PangoRectangle logical;
    pango_layout_get_extents(m.layout, nullptr, &logical);
    width_ = opt.width > 0 ? opt.width : double(logical.width) / PANGO_SCALE;
    height_ = double(logical.height) / PANGO_SCALE;
    m.last = opt;
    m.valid = true;
    m.raster.reset();
    ++builds_;
}

const std::shared_ptr<Texture>& TextLayout::raster(double scale, Color c) const {
    Impl& m = *impl_;
    if (m.raster && m.rasterScale == scale && m.rasterColor.r == c.r && m.rasterColor.g == c.g &&
        m.rasterColor.b == c.b && m.rasterColor.a == c.a)
        return m.raster;
    m.raster.reset();
    // Sizes come from layout data: beyond a picture's limit nothing is drawn.
    auto side = [](double px) { return truncatedIn<int>(std::ceil(px), 0, 8192); };
    auto sw = side(width_ * scale), sh = side(height_ * scale);
    if (!sw || !sh) {
        llog("text box of " + std::to_string(width_) + " x " + std::to_string(height_) +
             " too large to draw");
        return m.raster;
    }
    int w = *sw, h = *sh;
    if (!m.layout || w <= 0 || h <= 0) return m.raster;
    auto tex = textures::create(w, h);
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(tex->data()), CAIRO_FORMAT_ARGB32, w, h, tex->stride());
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    // Laid out at scale 1 and drawn scaled: the same line breaks at every density.
    // A fixed width keeps Pango's alignment inside it; a measured box starts at the ink.
    double dx = 0;
    if (m.last.width <= 0) {
        PangoRectangle logical;
        pango_layout_get_extents(m.layout, nullptr, &logical);
        dx = -double(logical.x) / PANGO_SCALE;
    }
    cairo_move_to(cr, dx, 0);
    pango_cairo_show_layout(cr, m.layout);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
    m.raster = tex;
    m.rasterScale = scale;
    m.rasterColor = c;
    return m.raster;
}

}  // namespace engine
