// Inside the engine: the filters the drawing backend applies to a surface.
#pragma once

#include <cairo.h>

#include "engine/backend.h"

namespace engine {

// The filter applied in place to an image surface's premultiplied pixels.
void applyFilter(cairo_surface_t* s, const Filter& f);
// Whether every stage of the filter only changes colours (no blur or move).
bool isColourFilter(const Filter& f);

}  // namespace engine
