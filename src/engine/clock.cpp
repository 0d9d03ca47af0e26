/*
 * Keeps one millisecond timeline, read from the steady clock or moved by hand, and derives Unix
 * time and weekday from it.
 */
#include "engine/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace engine {

namespace {
std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

Clock::Clock(bool isVirtual, double unixStart)
    : virtual_(isVirtual), unixStart_(unixStart), realStartNs_(steadyNs()) {
    // Applies to virtual clocks too: without a positive start their weekday depends on the day of
    // the run.
    if (unixStart_ <= 0) {
        unixStart_ =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
    }
}

double Clock::now() const {
    if (virtual_) return virtualMs_;
    // Steady time, so changing the system clock later shifts neither this nor unixTime().
    return double(steadyNs() - realStartNs_) / 1e6;
}

void Clock::set(double ms) {
    if (virtual_) virtualMs_ = ms;
}

void Clock::advance(double ms) {
    // Steps of zero or less are ignored; only set() can go back.
    if (virtual_ && ms > 0) virtualMs_ += ms;
}

double Clock::unixTime() const { return unixStart_ + now() / 1000.0; }

int Clock::weekday() const {
    std::time_t t = static_cast<std::time_t>(std::floor(unixTime()));
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_wday + 1;
}

}  // namespace engine
