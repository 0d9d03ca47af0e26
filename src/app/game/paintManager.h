// The current paint of the drawing activities (`paintManager`): a flat colour or
// a picture, given to every shape a stroke lays down. With a picture, each shape
// shows the part of one picture, drawn at the set scale and centred on the
// origin of the layer that holds the shapes, that lies under it; painted shapes
// thus join into the picture as if they uncovered it.
//
//   paintManager::setFill(engine::Color{1, 0, 0});                 // a colour
//   paintManager::setFill({"pic.png", BaseDir::Caches}, 960, 720); // a picture
//   paintManager::setScale(0.7);                                   // its on-screen scale
//   auto dab = display::newCircle(strokeGroup, x, y, r);
//   paintManager::imageFill(*dab);
//   auto seg = paintManager::getRect(from, to, width / 2);        // quad + centre
#pragma once

#include <optional>
#include <string>

#include "app/game/dotManager.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/value.h"

namespace app::paintManager {

struct ImagePaint {
    std::string filename;  // path of the picture in its base folder
    engine::BaseDir baseDir = engine::BaseDir::Resources;
};

// A colour (alpha kept).
void setFill(engine::Color color);
// A picture: its size in picture pixels as given, or, when either is missing,
// measured by loading it once (a picture that cannot be read keeps the stored size).
void setFill(const ImagePaint& paint, std::optional<double> width = std::nullopt,
             std::optional<double> height = std::nullopt);
// From a record: a colour list (r, g, b, optional a; fractions) or
// {type = "image", filename, baseDir}. Anything else is logged and ignored.
void setFill(const engine::Value& paint, std::optional<double> width = std::nullopt,
             std::optional<double> height = std::nullopt);
void setScale(double scale);

// Gives the shape the current paint. A picture's fill is scaled to show it at
// width·scale by height·scale whatever the shape's size, and offset by the
// shape's position in its layer; a colour simply fills it.
void imageFill(engine::Shape& shape);

// The rectangle around a segment, as long as it and 2·halfWidth wide, corners
// start + w·n, end + w·n, end − w·n, start − w·n (n the unit normal), and the
// segment's midpoint. The segment must not be of zero length.
struct Segment {
    dotManager::Quad quad;
    engine::Point centre;
};
Segment getRect(engine::Point start, engine::Point end, double halfWidth);

// Read by tests and the canvases.
bool isImage();
engine::Color color();
const ImagePaint& image();
double pictureWidth();
double pictureHeight();
double scale();

}  // namespace app::paintManager
