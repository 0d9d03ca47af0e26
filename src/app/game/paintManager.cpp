/*
 * Holds one paint for the whole program, a flat colour or a picture, and copies it onto shapes one
 * at a time. The setFill overloads replace the paint, setScale changes only the on-screen scale,
 * and imageFill reads both when it paints. Later changes therefore reach a shape only when it is
 * painted again. getRect is plain geometry and uses none of this state.
 */
#include "app/game/paintManager.h"

#include <cmath>

#include "app/gameConf/gameConf.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace app::paintManager {

namespace {

const engine::Logger llog("PAINT");

struct State {
    bool image = false;
    engine::Color color{0, 0, 0, 1};
    ImagePaint picture;
    engine::Paint fill;  // the picture's paint, made at the first shape after setFill
    bool loaded = false;
    double width = 0, height = 0;
    double scale = 1;
};

State& st() {
    static State s;
    return s;
}

}  // namespace

void setFill(engine::Color c) {
    st().image = false;
    st().color = c;
    st().fill = engine::Paint();
    st().loaded = false;
}

void setFill(const ImagePaint& p, std::optional<double> w, std::optional<double> h) {
    auto& s = st();
    s.image = true;
    s.picture = p;
    s.fill = engine::Paint();
    s.loaded = false;
    // One size alone is not used: the picture is then measured for both.
    if (w && h) {
        s.width = *w;
        s.height = *h;
    } else if (auto sel = engine::textures::loadForDisplay(p.filename, p.baseDir); sel.texture) {
        s.width = sel.contentWidth;
        s.height = sel.contentHeight;
    } else {
        // The kept size is the last picture's, or 0 x 0 at first, in which case imageFill leaves
        // shapes empty.
        llog("cannot measure " + p.filename + ": the picture size stays " +
             std::to_string(s.width) + " x " + std::to_string(s.height));
    }
}

void setFill(const engine::Value& paint, std::optional<double> w, std::optional<double> h) {
    if (paint.get("type").asString() == "image") {
        ImagePaint p;
        p.filename = paint.get("filename").asString();
        p.baseDir = baseDirOf(paint.get("baseDir")).value_or(engine::BaseDir::Resources);
        setFill(p, w, h);
        return;
    }
    if (paint.size() >= 3 && paint.at(1).isNumber()) {
        setFill(engine::Color{paint.at(1).asNumber(), paint.at(2).asNumber(),
                              paint.at(3).asNumber(), paint.at(4).asNumber(1)});
        return;
    }
    llog("not a paint: " + engine::toJson(paint));
}

void setScale(double scale) { st().scale = scale; }

void imageFill(engine::Shape& shape) {
    auto& s = st();
    if (!s.image) {
        shape.fill = engine::Paint::solid(s.color);
        return;
    }
    const double ow = shape.width(), oh = shape.height();
    const double shownW = s.width * s.scale, shownH = s.height * s.scale;
    // Keeps the divisions below from meeting a zero size.
    if (ow <= 0 || oh <= 0 || shownW <= 0 || shownH <= 0) {
        shape.fill = engine::Paint();
        return;
    }
    if (!s.loaded) {
        // Set before the attempt, so a picture that fails is tried and logged once per setFill,
        // not for each shape.
        s.loaded = true;
        s.fill = engine::Paint::image(s.picture.filename, s.picture.baseDir);
        if (s.fill.kind == engine::Paint::Kind::None)
            llog("cannot paint with " + s.picture.filename + ": strokes stay empty");
    }
    engine::Paint p = s.fill;
    // A 960 x 720 picture at scale 0.5 shows at 480 x 360: a shape 48 wide gets scaleX 10, and at
    // x = 120 an offset of 0.25.
    p.scaleX = shownW / ow;
    p.scaleY = shownH / oh;
    p.x = shape.x / shownW;
    p.y = shape.y / shownH;
    shape.fill = std::move(p);
}

Segment getRect(engine::Point a, engine::Point b, double w) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // From (0, 0) to (10, 0) the normal is (0, 1), so w = 2 puts the corners at y = 2 and y = -2.
    const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 0;
    Segment s;
    s.quad = {a.x + w * nx, a.y + w * ny, b.x + w * nx, b.y + w * ny,
              b.x - w * nx, b.y - w * ny, a.x - w * nx, a.y - w * ny};
    s.centre = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    return s;
}

bool isImage() { return st().image; }
engine::Color color() { return st().color; }
const ImagePaint& image() { return st().picture; }
double pictureWidth() { return st().width; }
double pictureHeight() { return st().height; }
double scale() { return st().scale; }

}  // namespace app::paintManager
