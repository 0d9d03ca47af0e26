// The tutorial hand (`tuto`) that a caller drives step by step: travel to a
// point, press, carry an object, and leave towards an edge of the screen at
// the child's first touch. The sticker reward's chest games use it.
//
//   auto hand = app::tuto::createCursor("MEDIUM", "BOT", licence);
//   layer->insert(hand);                       // a layer at the screen's origin
//   hand->x = 600; hand->y = -135;
//   hand->leaveOnTouch("TOP");
//   hand->goTo(600, 300, [hand] { hand->touchAnim(-20, 0); });
//
// Skin: "<contentPath>/interface/<licence>/all/tuto_bras.png" of the resources
// ("Fimbo" when no series is given), else "Assets/game/tuto_bras.png"; the
// fingertip is at the top of the picture. A "MEDIUM" hand is 180 by 270 and
// turned to point "LEFT", "RIGHT", "BOT" or "TOP"; a "GIANT" one is 525 by
// 745.5 and never turned. Travel takes 2 ms per pixel; a press 350 ms down and
// 350 ms back, with a ring at the fingertip.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/events.h"

namespace app::tuto {

// A screen touch watcher: an app-wide touch listener that sees only touches no
// object took, never takes them, and is removed when disarmed or destroyed
// (also after the run it was armed in has ended). The tutorial hands and the
// hints that use them arm one each.
class TouchWatcher {
  public:
    TouchWatcher() = default;
    TouchWatcher(const TouchWatcher&) = delete;
    TouchWatcher& operator=(const TouchWatcher&) = delete;
    ~TouchWatcher() { disarm(); }
    // fn sees the first phase ("began") of each touch; a new arm replaces the old.
    void arm(std::function<void(const engine::TouchEvent&)> fn);
    void disarm();
    bool armed() const { return id_ != 0; }

  private:
    engine::ListenerId id_ = 0;
    std::uint64_t run_ = 0;
};

inline constexpr double kMsPerPixel = 2;
inline constexpr double kPressMs = 350;

class Cursor : public engine::Group {
  public:
    std::string type;          // "MEDIUM" or "GIANT"
    std::string cursorDir;     // "LEFT", "RIGHT", "BOT", "TOP"
    bool isCancelled = false;  // told to leave
    std::shared_ptr<engine::Image> cursor, cursorShadow;
    double decalX = 0, decalY = 0;  // the shadow's resting offset
    engine::DisplayObjectRef obj;   // what moveWith carries
    double handWidth = 0, handHeight = 0;

    // Straight to (x, y) of the parent, then onDone.
    void goTo(double x, double y, std::function<void()> onDone = nullptr);
    // A press: the picture and its shadow go to (across, along) of the hand's
    // own frame (negative along: towards the fingertip) and come back, with a
    // ring between; onDone after. A hand told to leave stops halfway and never
    // calls onDone.
    void touchAnim(double along, double across, std::function<void()> onDone = nullptr);
    // goTo while the object moves by the same vector.
    void moveWith(const engine::DisplayObjectRef& object, double x, double y,
                  std::function<void()> onDone = nullptr);
    // At the first touch that no object takes, the hand stops and travels to the
    // middle of that edge ("TOP", "BOT", "RIGHT", "LEFT" of the screen, in the
    // parent's units), where it is destroyed. The touch goes on untouched.
    void leaveOnTouch(const std::string& edge);
    // Removes the hand and disarms the watcher.
    void destroy();
    bool destroyed() const { return destroyed_; }
    bool watching() const { return watcher_.armed(); }

    // Where the ring of a press shows, relative to the hand's position.
    engine::Point ringPoint() const;

  private:
    friend std::shared_ptr<Cursor> createCursor(const std::string&, const std::string&,
                                                const std::string&);
    void leave();
    std::weak_ptr<Cursor> self() const;
    TouchWatcher watcher_;
    std::string edge_;
    bool destroyed_ = false;
};

// A hand at (halfW, halfH), not in any group yet; the caller inserts it.
std::shared_ptr<Cursor> createCursor(const std::string& type, const std::string& direction,
                                     const std::string& licence = "");

// The skin picture for a series, and its base folder (shared with tutoCursor).
struct Skin {
    std::string path;
    engine::BaseDir base;
};
Skin skinFor(const std::string& licence);

// The ring of a press at a content point, drawn at the top of the display; it
// removes itself after 500 ms.
void ring(double contentX, double contentY);

}  // namespace app::tuto
