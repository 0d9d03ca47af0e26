// The moves every player shares: what is on top where, taps on what shows,
// drags from one object to another, waiting for play and leaving by the back
// button, all through the input a finger gives.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"
#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/scene.h"
#include "walker/player.h"

namespace walker::moves {

// The current scene as its class (null when it is another).
template <class S>
S* scene() {
    return dynamic_cast<S*>(engine::composer().current());
}

engine::Point centre(const engine::DisplayObject& obj);
// Whether obj (or one of its children) is what a touch at p reaches first.
bool onTop(const engine::DisplayObject& obj, engine::Point p);
// A point of obj that nothing covers, searched over a grid of its content bounds.
bool visiblePoint(const engine::DisplayObject& obj, engine::Point& at);
// Taps obj where it shows; false when it is covered everywhere (or gone).
bool tapVisible(Play& p, const engine::DisplayObject& obj);
bool tapVisible(Play& p, const engine::DisplayObjectRef& obj);

// A finger's straight drag from a to b in `steps` moves, a frame each.
void drag(Play& p, engine::Point a, engine::Point b, int steps = 8);
// A finger down on the first waypoint, along the others in moves at most `step`
// apart (a frame each), lifted on the last.
void trace(Play& p, const std::vector<engine::Point>& waypoints, double step = 10);
// Drags obj by a point of it that shows onto the centre of target (or to a point).
bool dragOnto(Play& p, const engine::DisplayObject& obj, engine::Point to, int steps = 8);

// Every object under root (root included) that fits.
std::vector<engine::DisplayObjectRef> findAll(
    const engine::Group& root, const std::function<bool(const engine::DisplayObject&)>& fits);
// Drawn: on stage, visible and not transparent all the way up.
bool shown(const engine::DisplayObject& obj);

// Advances until the frame lets the child play (the countdown over); false
// after maxMs, or when the scene left meanwhile.
bool waitForPlay(Play& p, double maxMs = 12000);
// The game has ended: its frame has an end type, or its scene is no longer current.
bool ended(Play& p);
// Advances in steps of stepMs until cond holds or the game ended; false after maxMs.
bool advanceUntil(Play& p, const std::function<bool()>& cond, double maxMs, double stepMs = 100);

// Leaves by the frame's back button (or the object of that name) as a child
// does: a tap on it, then the press's time; false when there is none to tap.
bool back(Play& p, const std::string& name = "backBtn");

// The frame of the current mini-game scene (null on other scenes).
app::MainGame* frame();

}  // namespace walker::moves
