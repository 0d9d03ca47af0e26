/*
 * Serves the current user's record to the rest of the program through one lazily made object.
 * NetCore passes the record to setUser after each user reply and an empty one on logout; the
 * getters read it through field, which turns false into nil. The table is shared with NetCore, so
 * a change made on either side shows on both.
 */
#include "corelib/net/coreUser.h"

#include <memory>

#include "corelib/net/netPlatform.h"
#include "engine/log.h"

namespace corelib {
namespace {

const engine::Logger llog("COREUSER");

std::unique_ptr<CoreUser>& instance() {
    static std::unique_ptr<CoreUser> user;
    return user;
}

// A match anywhere in the key counts, so "user_token" is caught as well as "token".
bool isSecretField(const std::string& key) {
    return key.find("token") != std::string::npos || key.find("password") != std::string::npos;
}

}  // namespace

void CoreUser::setUser(const engine::Value& user) {
    user_ = user.isTable() ? user : engine::Value(engine::newTable());
    // Setting nil removes the field from the shared table, so the caller's record loses it too.
    if (auto ignored = platform::conf().get("ignoreuserfields").asTable())
        for (auto& name : ignored->items())
            if (name.isString()) user_.set(name.strRef(), engine::Value());
}

engine::Value CoreUser::field(const std::string& name) const {
    engine::Value v = user_.get(name);
    return v.truthy() ? v : engine::Value();
}

// The nickname comes before the name; a value that is not a string is passed over.
std::string CoreUser::getName() const {
    if (auto n = field("nickname"); n.isString()) return n.strRef();
    if (auto n = field("name"); n.isString()) return n.strRef();
    return "";
}

bool CoreUser::isExplicitLogin() const {
    // The server sends a device account's e-mail as "" (and no Facebook id as "0",
    // which the core drops): an empty text holds no login.
    auto holds = [this](const char* key) {
        engine::Value v = field(key);
        return v.truthy() && !(v.isString() && v.strRef().empty());
    };
    return holds("email") || holds("fb_id");
}

bool CoreUser::isDebug() const { return field("isDebug").truthy(); }

void CoreUser::getAb(const std::string&) const {
    llog("printing user");
    if (auto t = user_.asTable())
        for (auto& [k, v] : t->entries())
            if (!isSecretField(k)) llog(k + " = " + (v.isTable() ? "table" : v.asString()));
    llog("done");
}

CoreUser& coreUser() {
    auto& u = instance();
    if (!u) {
        u = std::make_unique<CoreUser>();
        u->init();
    }
    return *u;
}

// The next coreUser() call builds a new object, so references taken earlier must not be used
// afterwards.
void resetCoreUser() { instance().reset(); }

}  // namespace corelib
