/*
 * Lays out text and draws it from a raster that the layout supplies. The setters store the option
 * first, then update the layout that reads it, and then report a changed look. drawContent asks
 * for the raster at the current pixels per unit and draws it as an image, or as a mask when the
 * fill is a picture or gradient.
 */
#include <algorithm>

#include "engine/backend.h"
#include "engine/display.h"
#include "engine/display_state.h"
#include "engine/text.h"
#include "engine/texture.h"

namespace engine {

using namespace displaystate;

// ---- Text ----

Text::Text(TextOptions opt) : opt_(std::move(opt)), layout_(std::make_unique<TextLayout>()) {
    layout_->update(opt_);
}
Text::~Text() = default;
void Text::setText(const std::string& t) {
    opt_.text = t;
    layout_->update(opt_);
    // The digest below adds neither the text nor the size, font or width, so the setters must
    // report the change themselves.
    lookChanged();
}
void Text::setSize(double s) {
    opt_.fontSize = s;
    layout_->update(opt_);
    lookChanged();
}
void Text::setFont(const std::string& f) {
    opt_.font = f;
    layout_->update(opt_);
    lookChanged();
}
void Text::setWidth(double w) {
    opt_.width = w;
    layout_->update(opt_);
    lookChanged();
}
double Text::measuredWidth() const { return layout_->width(); }
double Text::measuredHeight() const { return layout_->height(); }
double Text::width() const { return layout_->width(); }
// A positive height from the options wins over the laid-out one; width() always reports the
// layout's.
double Text::height() const { return opt_.height > 0 ? opt_.height : layout_->height(); }
void Text::setFillColor(Color c) {
    // drawContent prefers a solid fill to tint_, so an old fill would hide the new colour.
    fill.reset();
    tint_ = c;
}
void Text::digestLook(LookDigest& d) const {
    DisplayObject::digestLook(d);
    d.add(opt_.align == TextAlign::Left ? 0 : opt_.align == TextAlign::Center ? 1 : 2);
    d.add(fill.has_value());
    if (fill) d.add(*fill);
}
// With a fixed height of 20 and a layout 50 high, the ink still reaches 50 below the top.
Bounds Text::inkBounds() const {
    // The raster covers the laid-out box, which a fixed height may cut short.
    Bounds b = localBounds();
    b.yMax = std::max(b.yMax, b.yMin + layout_->height());
    b.xMax = std::max(b.xMax, b.xMin + layout_->width());
    return b;
}
int Text::layoutBuilds() const { return layout_->builds(); }
std::optional<double> Text::getProperty(std::string_view k) const {
    if (k == "size") return opt_.fontSize;
    return DisplayObject::getProperty(k);
}
bool Text::setProperty(std::string_view k, double v) {
    if (k == "size") {
        // Goes through setSize() so that the text is laid out again.
        setSize(v);
        return true;
    }
    return DisplayObject::setProperty(k, v);
}
void Text::drawContent(RenderBackend& be, double a) const {
    const bool painted =
        fill && (fill->kind == Paint::Kind::Image || fill->kind == Paint::Kind::Gradient);
    Color colour = fill && fill->kind == Paint::Kind::Solid ? fill->color : tint_;
    // A painted text keeps white letters: only their coverage is used.
    const auto& tex =
        layout_->raster(display::pixelsPerUnit(), painted ? Color{1, 1, 1, 1} : colour);
    if (!tex) return;
    Bounds b = localBounds();
    // The target size comes from the raster, not the local bounds, so a fixed height does not
    // stretch the letters. At 2 pixels per unit, 300 pixels cover 150 units.
    Bounds dst{b.xMin, b.yMin, b.xMin + tex->width() / display::pixelsPerUnit(),
               b.yMin + tex->height() / display::pixelsPerUnit()};
    // The raster already carries the colour, so the plain image is drawn with a white tint.
    if (painted)
        be.fillMask(*tex, dst, *fill, b, a);
    else
        be.drawImage(*tex, {0, 0, double(tex->width()), double(tex->height())}, dst, a,
                     {1, 1, 1, 1});
}

namespace display {

std::shared_ptr<Text> newText(Group* parent, TextOptions opt, double x, double y) {
    auto cr = beginCreation("newText");
    auto t = std::make_shared<Text>(std::move(opt));
    t->x = x;
    t->y = y;
    return place(parent, t, cr);
}

}  // namespace display
}  // namespace engine
