// Text laid out with Pango once per change and rasterised once per scale and colour.
#pragma once

#include <memory>
#include <string>

#include "engine/display.h"

namespace engine {

class TextLayout {
  public:
    TextLayout();
    ~TextLayout();
    // Rebuilds only when something that changes the layout changed.
    void update(const TextOptions& opt);
    double width() const { return width_; }  // content units
    double height() const { return height_; }
    // Pixels of the text at `scale` pixels per unit in colour c; kept until the
    // text, the scale or the colour changes.
    const std::shared_ptr<Texture>& raster(double scale, Color c) const;
    int builds() const { return builds_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    double width_ = 0, height_ = 0;
    int builds_ = 0;
};

}  // namespace engine
