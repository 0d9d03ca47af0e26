// The SDL window that shows the renderer's surface, letterboxed.
#pragma once

#include <memory>
#include <string>

namespace engine {

class Renderer;

class Window {
  public:
    Window();
    ~Window();
    // Opens a window of pixelW x pixelH; false with the reason in error() when
    // there is no display (run with --headless then).
    bool open(const std::string& title, int pixelW, int pixelH);
    bool isOpen() const;
    // Uploads the last rendered frame and shows it, fitted to the window.
    void present(const Renderer& r);
    const std::string& error() const { return error_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace engine
