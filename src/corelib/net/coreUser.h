// The current-user object: the same user record as the web-service core, served
// to the screens.
#pragma once

#include <string>

#include "engine/value.h"

namespace corelib {

class CoreUser {
  public:
    void init() { initDone_ = true; }
    // Keeps the record (shared, not copied) and drops the `ignoreuserfields`.
    void setUser(const engine::Value& user);
    engine::Value getUser() const { return user_; }
    // A field of the record when it is set and not false.
    engine::Value field(const std::string& name) const;
    std::string getName() const;
    bool isExplicitLogin() const;
    bool isDebug() const;
    // Writes the record to the log, tokens left out.
    void getAb(const std::string& testId = "") const;

  private:
    bool initDone_ = false;
    engine::Value user_ = engine::Value(engine::newTable());
};

CoreUser& coreUser();
void resetCoreUser();

}  // namespace corelib
