// The side bar ("ui.sideBar"): a strip of buttons resting off the left edge
// with its right end showing; dragged out it slides open by itself past a
// threshold, and slides closed 10000 ms after it opened or after its last
// button tap. Look and buttons come from the configuration record `sideBar`,
// what each button does from the creating screen's callbacks.
#pragma once

#include <memory>

#include "engine/display.h"
#include "engine/value.h"

namespace corelib::sideBar {

constexpr double kSlideMs = 400;
constexpr double kCloseAfterMs = 10000;

// data: the configuration record (nil: `sideBar` of the configuration).
// callbacks: for a button of id X, X() runs on its tap and X_check() gives
// the state it shows. The bar is a group of its own on the stage; the caller
// removes it.
std::shared_ptr<engine::Group> create(const engine::Value& data = engine::Value(),
                                      const engine::Value& callbacks = engine::Value());

// State of a bar made by create.
bool isSliding(const engine::DisplayObject& bar);  // `tip`
bool countdownRunning(const engine::DisplayObject& bar);
double closedX(const engine::DisplayObject& bar);
double openX(const engine::DisplayObject& bar);
engine::DisplayObjectRef button(const engine::DisplayObject& bar, int k);  // from 1

}  // namespace corelib::sideBar
