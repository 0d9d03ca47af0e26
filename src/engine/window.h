// The SDL window that shows what the renderer drew. Two ways to put a frame on
// screen, chosen once at open (and logged):
// - the window's own surface: cairo draws straight into it and only the changed
//   rectangles are sent (no GPU, or a GL driver that is software);
// - SDL's accelerated renderer: the frame goes up as a texture (changed
//   rectangles only) where a real GPU draws.
// KIDSAPP_PRESENT=surface or KIDSAPP_PRESENT=renderer forces either.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Renderer;
class RenderBackend;

class Window {
  public:
    enum class Path { Surface, Renderer };

    Window();
    ~Window();
    // Opens a window of pixelW x pixelH; false with the reason in error() when
    // there is no display (run with --headless then).
    bool open(const std::string& title, int pixelW, int pixelH);
    bool isOpen() const;
    Path path() const;
    // On the surface path: whether the renderer draws straight into the window's
    // pixels (after the first prepare()), rather than into its own copied over.
    bool drawsDirectly() const;
    // Before each render: on the surface path, points r at the window's pixels
    // (again after a resize, which redraws everything).
    void prepare(Renderer& r);
    // Shows what the renders since the last present changed; nothing when they
    // changed nothing.
    void present(Renderer& r);
    // Frames actually sent to the screen.
    long long presented() const;
    // For checks, on the surface path: keeps a copy of what was sent to the
    // screen, rectangle by rectangle as presented (ARGB32 rows of w pixels; null
    // before the first present).
    void keepScreenCopy(bool on);
    const std::uint32_t* screenCopy(int* w, int* h) const;
    const std::string& error() const { return error_; }

  private:
    void keepSent(const RenderBackend& be);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

// Which path a window takes: "surface", "renderer" or empty (choose) from
// KIDSAPP_PRESENT; and whether a GL renderer name is a software one.
std::string presentSetting();
bool isSoftwareGl(const std::string& glRenderer);

}  // namespace engine
