/*
 * Keeps one usage record in memory and mirrors it to a JSON file in Documents. pbl() creates the
 * log and runs init, which merges the saved file over the defaults and starts the playing-time
 * timer. Most changes go through writeFile, which saves the record and reads it straight back;
 * Sent only changes memory and relies on a later write.
 */
#include "corelib/core/playerBehaviorLog.h"

#include <cmath>
#include <memory>

#include "corelib/coreapp.h"
#include "corelib/net/netPlatform.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace corelib {
namespace {

using engine::Value;
const char* const kFile = "askData.json";
const engine::Logger llog("PBL");

std::unique_ptr<PlayerBehaviorLog>& instance() {
    static std::unique_ptr<PlayerBehaviorLog> p;
    return p;
}

}  // namespace

PlayerBehaviorLog::PlayerBehaviorLog() {
    // These defaults remain for keys that a saved file does not have, so a key added here also
    // works with older files.
    data_ = Value(engine::Table::object({{"visits", 0},
                                         {"rated", "no"},
                                         {"time_used", 0},
                                         {"launches", 0},
                                         {"resumes", 0},
                                         {"totalplayingTime", 0},
                                         {"lastLogUpdate", 0}}));
}

PlayerBehaviorLog::~PlayerBehaviorLog() {
    // The timer's callback holds this object's address, so it must not fire after the object is
    // gone.
    if (timer_) timer_->cancel();
}

void PlayerBehaviorLog::init() {
    if (initDone_) return;
    initDone_ = true;
    readFile();
    timer_ = engine::runtime().timers().performWithDelay(
        10000,
        [this] {
            // The 10 added here are the seconds of the 10000 ms delay; the two must change
            // together.
            data_.set("totalplayingTime", data_.get("totalplayingTime").asNumber() + 10);
            writeFile();
        },
        0);
}

void PlayerBehaviorLog::readFile() {
    auto text = engine::files::readFile(kFile, engine::BaseDir::Documents);
    if (!text) {
        // Calls the engine function and not the member writeFile, which reads again and would loop
        // without end if the file could not be created.
        engine::files::writeFile(kFile, engine::toJson(data_), engine::BaseDir::Documents, true);
    } else {
        Value saved = engine::parseJson(*text);
        if (auto t = saved.asTable()) {
            for (auto& [k, v] : t->entries()) data_.set(k, v);
        } else {
            llog("askData.json does not decode; kept the record in memory");
        }
    }
    if (platform::platformName() == "iPhone OS")
        engine::files::setExcludedFromBackup(kFile, engine::BaseDir::Documents, true);
}

void PlayerBehaviorLog::writeFile() {
    engine::files::writeFile(kFile, engine::toJson(data_), engine::BaseDir::Documents, true);
    readFile();
}

void PlayerBehaviorLog::appStart() {
    // Two visits and one resume make 2.25; the next start gives 3.25, rounded up to 4.
    data_.set("visits", std::ceil(getVisits() + 1));
    data_.set("launches", data_.get("launches").asNumber() + 1);
    writeFile();
}

void PlayerBehaviorLog::appResume() {
    data_.set("visits", getVisits() + 0.25);
    data_.set("resumes", data_.get("resumes").asNumber() + 1);
    writeFile();
}

double PlayerBehaviorLog::getVisits() const { return data_.get("visits").asNumber(); }

std::string PlayerBehaviorLog::getRatingStatus() const { return data_.get("rated").asString(); }

void PlayerBehaviorLog::setRatingStatus(const std::string& status) {
    data_.set("rated", status);
    writeFile();
}

bool PlayerBehaviorLog::ShouldSend() const {
    // A new record has 0 as its last send time, so its first report is due at once.
    return platform::unixTime() - data_.get("lastLogUpdate").asNumber() > 86400;
}

void PlayerBehaviorLog::Sent() { data_.set("lastLogUpdate", platform::unixTime()); }

Value PlayerBehaviorLog::GetPlayData() {
    writeFile();
    return data_;
}

PlayerBehaviorLog& pbl() {
    // After resetPbl the next call builds a new log from the file. The destructor does not write,
    // so a Sent not yet saved is lost.
    auto& p = instance();
    if (!p) {
        p = std::make_unique<PlayerBehaviorLog>();
        p->init();
    }
    return *p;
}

void resetPbl() { instance().reset(); }

std::uint64_t listenToSystemEvents() {
    // Passes on each event by name without filtering; visitCounter decides which ones count.
    return engine::runtime().addSystemListener(
        [](const engine::SystemEvent& e) { coreapp().visitCounter(e.name()); });
}

}  // namespace corelib
