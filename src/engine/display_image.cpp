/*
 * Shows a texture, one frame of an image sheet or a plain fill in a box whose corners can be
 * pulled about by the path offsets. Drawing and inkBounds() share frameBox() and corners(), so
 * what is painted and what is reported as touched agree; a change to how a frame is placed belongs
 * in those two. The digest gathers the values behind the look, and the creation functions return
 * null when there is no texture or frame to show.
 */
#include <algorithm>
#include <cmath>

#include "engine/backend.h"
#include "engine/display.h"
#include "engine/display_state.h"
#include "engine/outline.h"
#include "engine/texture.h"

namespace engine {

using namespace displaystate;

// ---- Image ----

Image::Image(std::shared_ptr<Texture> tex, double w, double h) : texture_(std::move(tex)) {
    width_ = w;
    height_ = h;
}

Image::Image(std::shared_ptr<ImageSheet> sheet, int frame)
    : sheet_(std::move(sheet)), frame_(frame) {
    if (sheet_) {
        texture_ = sheet_->texture();
        // The size is the full, untrimmed frame, so trimmed and untrimmed frames of a sprite keep
        // one scale. A frame the sheet lacks leaves the size unset here.
        if (const SheetFrame* f = sheet_->frame(frame)) {
            width_ = f->fullWidth();
            height_ = f->fullHeight();
        }
    }
}

std::optional<double> Image::getProperty(std::string_view k) const {
    if (k.substr(0, 5) == "path." && k.size() == 7) {
        const double* v[] = {&path.x1, &path.y1, &path.x2, &path.y2,
                             &path.x3, &path.y3, &path.x4, &path.y4};
        // The table runs x1, y1, x2, y2 and so on: "path.y3" gives (3 - 1) * 2 + 1 = 5, which is
        // y3.
        int i = (k[6] - '1') * 2 + (k[5] == 'y');
        if (i >= 0 && i < 8 && (k[5] == 'x' || k[5] == 'y')) return *v[i];
    }
    return DisplayObject::getProperty(k);
}

bool Image::setProperty(std::string_view k, double val) {
    if (k.substr(0, 5) == "path." && k.size() == 7 && (k[5] == 'x' || k[5] == 'y')) {
        double* v[] = {&path.x1, &path.y1, &path.x2, &path.y2,
                       &path.x3, &path.y3, &path.x4, &path.y4};
        int i = (k[6] - '1') * 2 + (k[5] == 'y');
        // "path.x5" gives 8, past the table, and is refused; getProperty passes such a key on to
        // the base class instead.
        if (i < 0 || i >= 8) return false;
        *v[i] = val;
        return true;
    }
    return DisplayObject::setProperty(k, val);
}

void Image::drawFrame(RenderBackend& be, int frame, double a) const {
    Bounds box = localBounds();
    // A fill takes the place of the texture and covers the plain box, without the path offsets.
    if (fill) {
        be.fillPath(rectPath(box), *fill, box, a);
        return;
    }
    if (!texture_) return;
    Bounds src{0, 0, double(texture_->width()), double(texture_->height())};
    Bounds dst = box;
    if (const ImageSheet* sh = sheet_.get()) {
        const SheetFrame* f = sh->frame(frame);
        if (!f || f->width <= 0 || f->height <= 0) return;
        double rx = sh->pixelRatioX(), ry = sh->pixelRatioY();
        // Frame rectangles are in sheet units and the source is in texture pixels: at a ratio of
        // 2, a frame at x 10 and 30 wide reads pixels 20 to 80.
        src = {f->x * rx, f->y * ry, (f->x + f->width) * rx, (f->y + f->height) * ry};
        dst = frameBox(*f);
    }
    if (path.any()) {
        Point c[4];
        corners(dst, c);
        be.drawImageQuad(*texture_, src, c, a, tint_);
        return;
    }
    be.drawImage(*texture_, src, dst, a, tint_);
}

// A trimmed frame keeps its full size; its rectangle sits inside at sourceX/Y.
Bounds Image::frameBox(const SheetFrame& f) const {
    Bounds box = localBounds();
    // Local units per sheet unit. A frame 100 wide in full, drawn 50 wide, gives 0.5; trimmed to
    // 40 at sourceX 20, it covers 10 to 30 from the box's left edge. The max keeps a zero-sized
    // frame from dividing by zero.
    double sx = box.width() / std::max(1, f.fullWidth());
    double sy = box.height() / std::max(1, f.fullHeight());
    double ox = f.trimmed ? f.sourceX : 0, oy = f.trimmed ? f.sourceY : 0;
    return {box.xMin + ox * sx, box.yMin + oy * sy, box.xMin + (ox + f.width) * sx,
            box.yMin + (oy + f.height) * sy};
}

// Goes round from top left to bottom left, bottom right and top right. The offsets are in local
// units and add to the box, so zeros give back the rectangle.
void Image::corners(const Bounds& dst, Point c[4]) const {
    c[0] = {dst.xMin + path.x1, dst.yMin + path.y1};
    c[1] = {dst.xMin + path.x2, dst.yMax + path.y2};
    c[2] = {dst.xMax + path.x3, dst.yMax + path.y3};
    c[3] = {dst.xMax + path.x4, dst.yMin + path.y4};
}

void Image::drawContent(RenderBackend& be, double a) const { drawFrame(be, frame_, a); }

void Image::digestLook(LookDigest& d) const {
    DisplayObject::digestLook(d);
    // Zeros stand in for a missing texture, so the following values keep their place in the
    // digest.
    d.add(texture_ ? texture_->id() : 0);
    d.add(texture_ ? texture_->generation() : 0);
    if (sheet_)
        if (const SheetFrame* f = sheet_->frame(frame_))
            d.add(f->x), d.add(f->y), d.add(f->width), d.add(f->height), d.add(f->sourceX),
                d.add(f->sourceY);
    if (path.any())
        for (double v : {path.x1, path.y1, path.x2, path.y2, path.x3, path.y3, path.x4, path.y4})
            d.add(v);
    d.add(fill.has_value());
    if (fill) d.add(*fill);
}

// What drawing touches: a sheet's trimmed frame only its own rectangle, so a
// sprite stepping through frames changes no more of the screen than they cover.
Bounds Image::inkBounds() const {
    Bounds b = localBounds();
    // Leaves out a fill, which covers the whole box even when a sheet is set.
    if (!fill && texture_ && sheet_)
        if (const SheetFrame* f = sheet_->frame(frame_); f && f->width > 0 && f->height > 0)
            b = frameBox(*f);
    if (!path.any()) return b;
    Point c[4];
    corners(b, c);
    // Starts from the unbent box, so corners pulled inwards do not shrink the result; it may be
    // larger than what is painted.
    Bounds q = b;
    for (const Point& p : c) q.add(p);
    return q;
}

std::vector<Point> Image::traceOutline(double threshold) const {
    std::vector<Point> out;
    if (!texture_) return out;
    Bounds src{0, 0, double(texture_->width()), double(texture_->height())};
    if (sheet_) {
        if (const SheetFrame* f = sheet_->frame(frame_))
            src = {f->x * sheet_->pixelRatioX(), f->y * sheet_->pixelRatioY(),
                   (f->x + f->width) * sheet_->pixelRatioX(),
                   (f->y + f->height) * sheet_->pixelRatioY()};
    }
    // Fractions of a pixel are cut off here, and a rectangle under one pixel wide or high yields
    // no outline.
    int x0 = int(src.xMin), y0 = int(src.yMin), w = int(src.width()), h = int(src.height());
    if (w <= 0 || h <= 0) return out;
    const auto hull = outline::trace(texture_->data(), texture_->width(),
                                     PixelRect{x0, y0, x0 + w, y0 + h}, threshold);
    // Texture pixels to local units around the centre.
    double sx = width() / w, sy = height() / h;
    for (Point p : hull) out.push_back({(p.x - w / 2.0) * sx, (p.y - h / 2.0) * sy});
    return out;
}

namespace display {

std::shared_ptr<Image> newImage(Group* parent, const std::string& path, BaseDir base) {
    auto cr = beginCreation("newImage", path, base);
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    // The size is the content size reported by the loader, which need not equal the texture's
    // pixel size.
    return place(parent, std::make_shared<Image>(sel.texture, sel.contentWidth, sel.contentHeight),
                 cr);
}

std::shared_ptr<Image> newImageRect(Group* parent, const std::string& path, BaseDir base, double w,
                                    double h) {
    auto cr = beginCreation("newImageRect", path, base);
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    // The caller's size replaces the loader's, so the picture may be stretched.
    return place(parent, std::make_shared<Image>(sel.texture, w, h), cr);
}

std::shared_ptr<Image> newImageFromSheet(Group* parent, std::shared_ptr<ImageSheet> sheet,
                                         int frame) {
    auto cr = beginCreation("newImageFromSheet");
    // Checked before construction, so the new image takes its size from a frame that exists.
    if (!sheet || !sheet->frame(frame)) {
        llog("no frame " + std::to_string(frame) + " in the image sheet");
        return nullptr;
    }
    return place(parent, std::make_shared<Image>(std::move(sheet), frame), cr);
}

std::shared_ptr<Image> newImageFromTexture(Group* parent, std::shared_ptr<Texture> tex, double w,
                                           double h) {
    auto cr = beginCreation("newImageFromTexture");
    if (!tex) return nullptr;
    return place(parent, std::make_shared<Image>(std::move(tex), w, h), cr);
}

}  // namespace display
}  // namespace engine
