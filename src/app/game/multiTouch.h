// Multi-touch gestures shared by the camera games: a picture touched by one
// finger follows it, the point touched staying under the finger; touched by
// two or more it also turns and resizes with them. Each finger is followed by
// its own tracking dot (an almost invisible circle that holds that finger's
// touch) which reports to the picture it began on, its owner. Several owners
// can be handled at once by different fingers.
//
//   auto owner = multitouch::attach(character);            // the photo booth
//   auto sticker = multitouch::attach(group, {.dots = DotStyle::sticker,
//       .released = [](const TouchEvent& e) { return inTrash(e); }});   // true: owner gone
//
// Angles are degrees, 0 to 360, turning clockwise on screen (y down).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/geometry.h"

namespace app::multitouch {

struct Owner;

// One finger on an owner, measured from the owner's centre of fingers.
struct TrackDot {
    double x = 0, y = 0;  // the finger's last point
    double angle = 0, distance = 0;
    double prevAngle = 0, prevDistance = 0;
    bool hasFocus = false;  // the dot holds its finger's touch
    std::int64_t touchId = -1;
    std::shared_ptr<engine::Circle> circle;
    std::weak_ptr<Owner> parent;  // the owner it reports to
};
using Dots = std::vector<std::shared_ptr<TrackDot>>;

double lengthOf(engine::Point a, engine::Point b);
engine::Point calcAvgCentre(const std::vector<engine::Point>& points);
engine::Point calcAvgCentre(const Dots& dots);
// atan2(y, x) in degrees, 0 to 360.
double angleOfPoint(engine::Point pt);
double angleBetweenPoints(engine::Point a, engine::Point b);
// Each dot's angle and distance become its previous ones, then are measured anew from centre.
void updateTracking(engine::Point centre, Dots& dots);
// The mean of distance / prevDistance (a dot without a previous distance counts as 1).
double calcAverageScaling(const Dots& dots);
// target - source brought into -180..180.
double smallestAngleDiff(double target, double source);
double calcAverageRotation(const Dots& dots);
engine::Point rotatePoint(engine::Point p, double degrees);
engine::Point rotateAboutPoint(engine::Point p, engine::Point centre, double degrees,
                               bool round = false);

// The two looks of the dots: the photo booth's (red at opacity 0.01, so still
// touchable) and the sticker board's (opaque red shown at opacity 0.001).
enum class DotStyle { photobooth, sticker };

struct Options {
    DotStyle dots = DotStyle::photobooth;
    // Called on a finger's release ("ended", "cancelled") before its dot goes,
    // with the owner where the fingers left it; true when it removed the
    // owner (its other dots go with it).
    std::function<bool(const engine::TouchEvent&)> released;
};

// The gesture state of one owner.
struct Owner : std::enable_shared_from_this<Owner> {
    std::weak_ptr<engine::DisplayObject> obj;
    Dots dots;
    engine::Point prevCentre;
    Options options;

    // The owner gesture step for an event a dot forwards.
    bool forwarded(const engine::TouchEvent& e, TrackDot& dot);
    // A step of the fingers: the object moves, turns and resizes with them,
    // the point of it under each finger staying there.
    void follow(engine::DisplayObject& o);
    // Removes every dot (the owner is going away or its screen hides).
    void clear();
    ~Owner();
};

// Makes the touches that begin on obj move, turn and resize it. The owner lives
// as long as the returned handle (and the dots of fingers still on it).
std::shared_ptr<Owner> attach(const engine::DisplayObjectRef& obj, Options options = {});

// A tracking dot for the current owner at the touch point, above everything,
// holding that touch from now on.
std::shared_ptr<TrackDot> newTrackDot(const engine::TouchEvent& e,
                                      const std::shared_ptr<Owner>& owner);

}  // namespace app::multitouch
