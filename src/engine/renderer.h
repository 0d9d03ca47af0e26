// Draws the display tree into one pixel surface through a RenderBackend.
#pragma once

#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/geometry.h"

namespace engine {

class RenderBackend;

// Draws obj (and its children) with parent the matrix to pixels of what holds it.
void drawTree(RenderBackend& backend, const DisplayObject& obj, const Matrix& parent,
              double parentAlpha);

class Renderer {
  public:
    // Sized from display::pixelWidth()/pixelHeight() unless given.
    Renderer();
    Renderer(int pixelW, int pixelH);
    ~Renderer();

    // Clears to the default background and draws the stage; answers colour samples.
    void render();
    RenderBackend& backend() { return *backend_; }
    int pixelWidth() const { return w_; }
    int pixelHeight() const { return h_; }
    // Content units to pixels: uniform scale, centred (letterbox).
    const Matrix& contentToPixel() const { return root_; }
    // Unpremultiplied colour of a pixel / of the pixel under a content point.
    Color pixel(int px, int py) const;
    Color contentPixel(double cx, double cy) const;
    // The last frame as PNG; false (and a log line) on failure.
    bool savePng(const std::string& file) const;
    double lastRenderMs() const { return lastMs_; }

  private:
    std::unique_ptr<RenderBackend> backend_;
    int w_, h_;
    Matrix root_;
    double lastMs_ = 0;
};

// Letterbox of a content area in a pixel rectangle.
Matrix letterbox(double contentW, double contentH, int pixelW, int pixelH);

}  // namespace engine
