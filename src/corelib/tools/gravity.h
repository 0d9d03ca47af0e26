// The tilt fan-out: one accelerometer listener shared by named listeners, each
// given the tilt in screen axes (x, y), rounded down to four decimals.
#pragma once

#include <functional>
#include <string>

namespace corelib::gravity {

using Listener = std::function<void(double x, double y)>;

// A taken name keeps its first function (logged).
void addListener(const std::string& name, Listener fn);
void removeListener(const std::string& name);
bool hasListener(const std::string& name);
size_t listenerCount();
// Whether the engine's accelerometer listener is installed (only while named
// listeners exist).
bool listening();

// The device orientation ("landscapeRight" flips both axes); the device's by default.
void setOrientationSource(std::function<std::string()> source);
std::string orientation();
// Forgets every listener (tests; a fresh runtime has dropped the engine's).
void resetForTests();

}  // namespace corelib::gravity
