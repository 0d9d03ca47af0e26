// Touch input: SDL mouse and fingers (fed in by the window or the test harness)
// become touch events with phases and ids, hit-tested from the top of the display.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"

namespace engine {

class DisplayObject;
class Group;

using TouchListener = std::function<bool(const TouchEvent&)>;  // true: handled, stops there
using TapListener = std::function<bool(const TapEvent&)>;

class Input {
  public:
    // Listeners on objects live until removed or until the object is gone.
    ListenerId addTouchListener(const std::shared_ptr<DisplayObject>& obj, TouchListener fn);
    ListenerId addTapListener(const std::shared_ptr<DisplayObject>& obj, TapListener fn);
    // Runtime-wide: only touches and taps that no object took.
    ListenerId addRuntimeTouchListener(TouchListener fn);
    ListenerId addRuntimeTapListener(TapListener fn);
    void removeListener(ListenerId id);
    void removeListenersOf(const DisplayObject* obj);
    bool hasListeners(const DisplayObject* obj) const;

    // Focus: the rest of that touch goes to obj alone, wherever it moves.
    // obj null clears it. touchId -1: every touch (the current ones).
    void setFocus(const std::shared_ptr<DisplayObject>& obj, std::int64_t touchId = -1);
    DisplayObject* focusOf(std::int64_t touchId) const;

    // While a modal view is on the stage (a popup, an alert), touches and taps are
    // its alone: hit testing looks only inside the latest one added, an object
    // outside it that held a touch hears no more of it, and no runtime listener
    // hears them. A modal leaves with its view (removed from the stage or gone).
    void addModal(const std::shared_ptr<DisplayObject>& root);
    DisplayObject* modal() const;

    // Off (the default): one touch at a time; other fingers are ignored until it ends.
    void setMultitouch(bool on) { multitouch_ = on; }
    bool multitouch() const { return multitouch_; }

    // What the user points with, as the window last saw it: a mouse (its events are
    // not a touch screen's) or a touch screen. Touches fed otherwise (tests,
    // headless runs) leave it as it is: Touch unless set.
    enum class Pointer { Touch, Mouse };
    void setPointer(Pointer p) { pointer_ = p; }
    Pointer pointer() const { return pointer_; }

    // Feeds one raw touch point in content units; dispatched at once.
    void touch(TouchPhase phase, std::int64_t id, double x, double y);

    // The top-most visible object under a content point (alpha >= 0.01; alpha 0 or
    // invisible objects and their children are never hit), or null.
    std::shared_ptr<DisplayObject> hitTest(double x, double y) const;
    // The object whose touch or tap listener a touch at the point reaches first
    // (a hit object or a group holding it, from the top), or null: what a tap
    // there would press, for tools that look for what can be pressed.
    std::shared_ptr<DisplayObject> listenerAt(double x, double y) const;

    // A tap: ended within this distance of its start; taps in a row within the
    // interval and distance count up numTaps.
    double tapMoveLimit = 20;
    double multiTapInterval = 350;
    double multiTapDistance = 40;

  private:
    struct ObjListener {
        ListenerId id;
        std::weak_ptr<DisplayObject> obj;
        const DisplayObject* raw;
        TouchListener touch;
        TapListener tap;
    };
    struct ActiveTouch {
        double xStart = 0, yStart = 0;
        double startTime = 0;
        std::weak_ptr<DisplayObject> focus;
        bool hasFocus = false;
        bool maybeTap = true;
    };
    std::vector<std::shared_ptr<DisplayObject>> candidates(double x, double y) const;
    bool dispatchTouch(TouchEvent e, const ActiveTouch& at);
    void dispatchTap(double x, double y, double time);

    ListenerId nextId_ = 1;
    std::vector<ObjListener> objListeners_;
    std::vector<std::pair<ListenerId, TouchListener>> runtimeTouch_;
    std::vector<std::pair<ListenerId, TapListener>> runtimeTap_;
    std::map<std::int64_t, ActiveTouch> active_;
    std::vector<std::weak_ptr<DisplayObject>> modals_;
    bool multitouch_ = false;
    Pointer pointer_ = Pointer::Touch;
    double lastTapTime_ = -1e18, lastTapX_ = 0, lastTapY_ = 0;
    int tapRun_ = 0;
};

// Reads the window system's pending events and dispatches them: mouse (touch id 0)
// and fingers become touches in content units, Escape is the "back" key, focus
// loss and return are suspend and resume, low memory a memory warning, closing
// the window the exit event and a quit request. contentToSurface maps content
// units to the pixels of the surface that the window shows letterboxed.
struct Matrix;
void pumpPlatformEvents(const Matrix& contentToSurface, int surfaceW, int surfaceH);
// Headless runs: offscreen video and dummy audio drivers (before anything opens).
void useHeadlessPlatform();
// Whether a real display can show a window; when not, why (for one clear line).
bool platformHasDisplay(std::string* why);
// Closes the window system at exit.
void shutdownPlatform();

// Shorthands on the process-wide runtime's input.
ListenerId onTouch(const std::shared_ptr<DisplayObject>& obj, TouchListener fn);
ListenerId onTap(const std::shared_ptr<DisplayObject>& obj, TapListener fn);
void setFocus(const std::shared_ptr<DisplayObject>& obj, std::int64_t touchId = -1);

}  // namespace engine
