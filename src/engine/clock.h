// The runtime's clock: real in the app, virtual (moved only by advance) in tests.
#pragma once

#include <cstdint>

namespace engine {

class Clock {
  public:
    // unixStart: Unix seconds at ms 0 (0 takes the real time now).
    explicit Clock(bool isVirtual, double unixStart = 0);

    bool isVirtual() const { return virtual_; }
    // Milliseconds since start. Virtual: only set() and advance() move it.
    double now() const;
    void set(double ms);      // virtual only
    void advance(double ms);  // virtual only

    // Unix seconds and the local weekday (1 = Sunday .. 7 = Saturday) follow now().
    double unixTime() const;
    int weekday() const;

  private:
    bool virtual_;
    double virtualMs_ = 0;
    double unixStart_;
    std::int64_t realStartNs_;
};

}  // namespace engine
