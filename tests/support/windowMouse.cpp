/*
 * Plays a left mouse button by queueing SDL events that a frame hook pumps into the engine.
 * press(), moveTo() and release() only queue, so the caller must run a frame afterwards; drag()
 * and click() run frames themselves. The held state in down_ carries over between calls and goes
 * into every motion event.
 */
#include "support/windowMouse.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <stdexcept>

#include "engine/geometry.h"
#include "engine/input.h"

namespace testsupport {

namespace {

void push(Uint32 type, double x, double y, bool held) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        ev.motion.which = 0;
        ev.motion.state = held ? SDL_BUTTON_LMASK : 0;
        ev.motion.x = int(std::lround(x));
        ev.motion.y = int(std::lround(y));
    } else {
        ev.button.which = 0;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = int(std::lround(x));
        ev.button.y = int(std::lround(y));
    }
    // An event dropped by an SDL filter returns 0 and passes silently; only a negative result
    // throws.
    if (SDL_PushEvent(&ev) < 0) throw std::runtime_error(SDL_GetError());
}

}  // namespace

WindowMouse::WindowMouse() {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) throw std::runtime_error(SDL_GetError());
    // Drops events queued earlier, so they are not delivered as this mouse's input.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    pump_ = engine::runtime().addFrameHook(
        engine::FramePhase::Input, "window mouse",
        [w, h](double) { engine::pumpPlatformEvents(engine::Matrix{}, int(w), int(h)); });
}

WindowMouse::~WindowMouse() {
    // The hook goes first, so no frame pumps events for this mouse after the subsystem is
    // released.
    engine::runtime().removeListener(pump_);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void WindowMouse::press(double x, double y) {
    push(SDL_MOUSEMOTION, x, y, down_);
    push(SDL_MOUSEBUTTONDOWN, x, y, true);
    down_ = true;
}

void WindowMouse::moveTo(double x, double y) { push(SDL_MOUSEMOTION, x, y, down_); }

void WindowMouse::release(double x, double y) {
    // Still reports the button as held, since down_ is cleared only after the button-up is queued.
    push(SDL_MOUSEMOTION, x, y, down_);
    push(SDL_MOUSEBUTTONUP, x, y, false);
    down_ = false;
}

void WindowMouse::drag(double x0, double y0, double x1, double y1, int steps, double stepMs) {
    auto& rt = engine::runtime();
    press(x0, y0);
    rt.advance(stepMs);
    for (int i = 1; i <= steps; ++i) {
        // From 0 to 100 in 4 steps gives 25, 50, 75 and 100; with no steps, release() alone makes
        // the jump.
        const double k = double(i) / steps;
        moveTo(x0 + (x1 - x0) * k, y0 + (y1 - y0) * k);
        rt.advance(stepMs);
    }
    release(x1, y1);
    rt.frame();
}

void WindowMouse::click(double x, double y) {
    auto& rt = engine::runtime();
    press(x, y);
    rt.frame();
    release(x, y);
    rt.frame();
    rt.frame();
}

}  // namespace testsupport
