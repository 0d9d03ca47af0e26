// SDL events into the runtime's touches, keys and system events.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"

namespace engine {

namespace {
// Window coordinates -> content units, through the window's letterbox of the
// surface and the surface's letterbox of the content area.
Point toContent(Uint32 windowId, double wx, double wy, const Matrix& contentToSurface, int sw,
                int sh) {
    // An unknown window is treated as being the same size as the surface.
    int ww = sw, wh = sh;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(w, &ww, &wh);
    // The smaller ratio fits the whole surface into the window, with bars on the other axis. A
    // 1200 by 800 surface in a 1200 by 1000 window has scale 1 and bars of 100, so window y 100 is
    // surface y 0. Points on the bars are not clipped and fall outside the surface.
    double s = std::min(double(ww) / sw, double(wh) / sh);
    // A window of zero size would otherwise cause a division by zero below.
    if (s <= 0) s = 1;
    double ox = (ww - sw * s) / 2, oy = (wh - sh * s) / 2;
    Point surface{(wx - ox) / s, (wy - oy) / s};
    return contentToSurface.inverse().apply(surface);
}

// Escape and the Android back key share one name. Others use SDL's name in lower case, so "Left
// Shift" becomes "left shift".
std::string keyName(SDL_Keycode k) {
    if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) return "back";
    std::string n = SDL_GetKeyName(k);
    // The unsigned char matters: tolower is undefined for negative values other than EOF.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    return n;
}
}  // namespace

// Must run before SDL starts video or audio, since the drivers are chosen then. The final 1
// replaces values already set. platformHasDisplay() reports no display for the offscreen driver.
void useHeadlessPlatform() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

bool platformHasDisplay(std::string* why) {
    // A variable that is set but empty counts as missing.
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        if (why) *why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // Asking may start the video subsystem, and it stays running afterwards, whatever the answer.
    // The driver's name is only known once it runs.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = std::string("no display: ") + SDL_GetError();
        return false;
    }
    // Without a display server SDL falls back to drivers that show nothing.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        if (why) *why = "no display (video driver \"" + driver + "\")";
        return false;
    }
    return true;
}

void shutdownPlatform() {
    // A mask of 0 asks for all the subsystems, so nothing happens when none was started.
    if (SDL_WasInit(0)) SDL_Quit();
}

// Empties the event queue on each call. The surface sizes must be above zero because toContent()
// divides by them.
void pumpPlatformEvents(const Matrix& contentToSurface, int surfaceW, int surfaceH) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    Runtime& rt = runtime();
    Input& in = rt.input();
    // Before the first event: a mouse unless the machine has a touch screen.
    static const Input* guessed = nullptr;
    // The guess is made once for each Input object, so it does not overwrite what later events
    // have shown.
    if (guessed != &in) {
        guessed = &in;
        in.setPointer(SDL_GetNumTouchDevices() > 0 ? Input::Pointer::Touch : Input::Pointer::Mouse);
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                // Listeners hear Exit before quit() is called. The break leaves only the switch,
                // so events still queued are handled too.
                rt.dispatchSystem(SystemEventType::Exit);
                rt.quit();
                break;
            case SDL_APP_LOWMEMORY:
                rt.memoryWarning();
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    rt.dispatchSystem(SystemEventType::Suspend);
                else if (ev.window.event == SDL_WINDOWEVENT_RESTORED)
                    rt.dispatchSystem(SystemEventType::Resume);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches arrive as finger events; their mouse copies are skipped.
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;
                in.setPointer(Input::Pointer::Mouse);
                // Other buttons still mark the pointer as a mouse but make no touch.
                if (ev.button.button != SDL_BUTTON_LEFT) break;
                {
                    Point p = toContent(ev.button.windowID, ev.button.x, ev.button.y,
                                        contentToSurface, surfaceW, surfaceH);
                    in.touch(ev.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended,
                             0, p.x, p.y);
                }
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                in.setPointer(Input::Pointer::Mouse);
                // Moving without the left button held is hovering, not a touch.
                if (!(ev.motion.state & SDL_BUTTON_LMASK)) break;
                {
                    Point p = toContent(ev.motion.windowID, ev.motion.x, ev.motion.y,
                                        contentToSurface, surfaceW, surfaceH);
                    in.touch(TouchPhase::Moved, 0, p.x, p.y);
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives finger positions as fractions of the window, so they are scaled to
                // window coordinates first: 0.5 in a window 800 wide is 400. Without a known
                // window, the one under the mouse is used, then the surface size.
                int ww = surfaceW, wh = surfaceH;
                SDL_Window* w = SDL_GetWindowFromID(ev.tfinger.windowID);
                if (!w) w = SDL_GetMouseFocus();
                if (w) SDL_GetWindowSize(w, &ww, &wh);
                Point p = toContent(ev.tfinger.windowID, ev.tfinger.x * ww, ev.tfinger.y * wh,
                                    contentToSurface, surfaceW, surfaceH);
                in.setPointer(Input::Pointer::Touch);
                TouchPhase ph = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
                // Finger ids start above the mouse's 0.
                in.touch(ph, std::int64_t(ev.tfinger.fingerId) + 1, p.x, p.y);
                break;
            }
            case SDL_TEXTINPUT:
                // Typed characters take this path, apart from the key events below, because one
                // key press need not match one character.
                native::typeText(ev.text.text);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Holding a key down reports a single "down"; the repeats are dropped.
                if (ev.key.repeat) break;
                rt.dispatchKey(
                    {ev.type == SDL_KEYDOWN ? "down" : "up", keyName(ev.key.keysym.sym)});
                break;
            default:
                break;
        }
    }
}

}  // namespace engine
