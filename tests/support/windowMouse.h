// A mouse on the window's input path: SDL button and motion events pushed into
// SDL's own queue and read by the engine's platform pump at the start of every
// frame, as a window delivers them (the left button, touch id 0). Positions are
// content units, which are the window's pixels at the harness's 1200 x 800.
#pragma once

#include "engine/display.h"
#include "engine/runtime.h"

namespace testsupport {

class WindowMouse {
  public:
    WindowMouse();
    ~WindowMouse();
    WindowMouse(const WindowMouse&) = delete;
    WindowMouse& operator=(const WindowMouse&) = delete;

    // Each pushes one event; the next frame's pump delivers it.
    void press(double x, double y);
    void moveTo(double x, double y);  // motion with the button held while pressed
    void release(double x, double y);

    // Press, then `steps` moves of equal length to (x1, y1), each stepMs of
    // virtual time apart, then the release there; frames run in between.
    void drag(double x0, double y0, double x1, double y1, int steps, double stepMs);
    // Press and release on the spot, a frame apart, then one more frame.
    void click(double x, double y);

  private:
    bool down_ = false;
    engine::ListenerId pump_ = 0;
};

}  // namespace testsupport
