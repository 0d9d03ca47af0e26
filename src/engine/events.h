// Event records handed to listeners: touches, taps, keys, system and frame events.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class DisplayObject;

// Returned by every add...Listener; 0 is never a valid id.
using ListenerId = std::uint64_t;

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* touchPhaseName(TouchPhase p);  // "began", "moved", "ended", "cancelled"

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    std::int64_t id = 0;  // one id for the whole touch (mouse: 0, fingers: their id)
    double x = 0, y = 0;  // content units
    double xStart = 0, yStart = 0;
    double time = 0;                  // runtime ms
    DisplayObject* target = nullptr;  // the object the listener belongs to (null for runtime-wide)
    int numTaps = 0;                  // on "ended": taps in a row so far (1, 2, ...)
    const char* phaseName() const { return touchPhaseName(phase); }
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    DisplayObject* target = nullptr;
    double time = 0;
};

// Keys by name: "back" (Escape, the device back key), letters, "enter", "space", ...
struct KeyEvent {
    std::string phase;    // "down" or "up"
    std::string keyName;  // "back" for Escape
    bool isBack() const { return keyName == "back"; }
};

enum class SystemEventType { Start, Resume, Suspend, Exit };
const char* systemEventName(SystemEventType t);  // "applicationStart", ...

struct SystemEvent {
    SystemEventType type = SystemEventType::Start;
    const char* name() const { return systemEventName(type); }
};

// Gravity along the device's own axes, in g. A desktop has no sensor: readings
// come from dispatchAccelerometer (tests, a simulated device).
struct AccelerometerEvent {
    double xGravity = 0, yGravity = 0, zGravity = 0;
    double xInstant = 0, yInstant = 0, zInstant = 0;
    bool isShake = false;
};

struct FrameEvent {
    double time = 0;  // runtime ms of this frame
    double dtMs = 0;  // since the previous frame
    std::int64_t frame = 0;
};

}  // namespace engine
