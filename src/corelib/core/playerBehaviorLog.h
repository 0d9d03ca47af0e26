// The usage log `pbl`: visits, launches, resumes and playing time, the rating
// answer and when the daily user report is due; kept in "askData.json".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/value.h"

namespace engine {
class Timer;
}

namespace corelib {

class PlayerBehaviorLog {
  public:
    PlayerBehaviorLog();
    ~PlayerBehaviorLog();
    // Once: reads the file (creating it with the defaults) and starts the
    // 10 s playing-time timer.
    void init();
    void appStart();   // visits + 1 rounded up to a whole number, launches + 1
    void appResume();  // visits + 0.25, resumes + 1
    double getVisits() const;
    std::string getRatingStatus() const;
    void setRatingStatus(const std::string& status);
    bool ShouldSend() const;      // more than 86400 s since the last daily report
    void Sent();                  // written with the next write
    engine::Value GetPlayData();  // the record itself, after writing it

    engine::Value record() const { return data_; }

  private:
    void readFile();
    void writeFile();

    bool initDone_ = false;
    engine::Value data_;
    std::shared_ptr<engine::Timer> timer_;
};

PlayerBehaviorLog& pbl();
void resetPbl();

// Counts visits from the current runtime's system events: "applicationStart"
// and "applicationResume" reach the visit counter of coreapp (so they count
// once coreapp's init has run). The entry point calls this once per runtime,
// after making it; the id removes the listener.
std::uint64_t listenToSystemEvents();

}  // namespace corelib
