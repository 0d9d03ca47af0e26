/*
 * Turns loosely typed JSON into the records the network code uses, and back. The application and
 * connection records are read from and written to files in the documents folder through one pair
 * of helpers, while a content update is built from a server reply and has no save step here. The
 * network constants come from the platform configuration on first use and are then shared by later
 * callers until they are reset.
 */
#include "app/net/netRecords.h"

#include <cstdlib>
#include <memory>

#include "corelib/net/netPlatform.h"
#include "corelib/tools/Debug.h"
#include "engine/files.h"

namespace app {
namespace {

using engine::Value;

// A missing file gives nil, so the loaders test for a table before they take any field.
Value readJson(const std::string& name) {
    auto text = engine::files::readFile(name, engine::BaseDir::Documents);
    if (!text) return {};
    return engine::parseJson(*text);
}

void writeJson(const std::string& name, const Value& v) {
    engine::files::writeFile(name, engine::toJson(v), engine::BaseDir::Documents, true);
}

// A number, or a text that reads as one; nothing otherwise.
std::optional<double> number(const Value& v) {
    if (v.isNumber()) return v.asNumber();
    if (v.isString() && !v.strRef().empty()) {
        char* end = nullptr;
        // The whole text must be consumed: "12.5" gives 12.5, while "12a" stops at the "a" and
        // gives nothing.
        double d = std::strtod(v.strRef().c_str(), &end);
        if (end && *end == '\0') return d;
    }
    return std::nullopt;
}

// Holds the shared constants; an empty pointer means they are not built yet, which is also the
// state a reset returns to.
std::unique_ptr<NetworkConstants>& constants() {
    static std::unique_ptr<NetworkConstants> c;
    return c;
}

}  // namespace

ApplicationData ApplicationData::loadFromFile(const std::string& name) {
    ApplicationData d;
    Value v = readJson(name);
    // Without a table the record keeps its default field values, so a first start needs no file.
    if (v.isTable()) {
        d.majorVersion = v.get("majorVersion");
        d.minorVersion = v.get("minorVersion");
    }
    return d;
}

void ApplicationData::save(const std::string& name) const {
    auto t = engine::newTable();
    t->set("majorVersion", majorVersion);
    t->set("minorVersion", minorVersion);
    writeJson(name, Value(t));
}

// Resetting the records is a development tool: it needs the debug logger on.
namespace {
bool resetAllowed() { return corelib::debugLogger().DEBUG_ENABLED; }
}  // namespace

void ApplicationData::reset() {
    if (!resetAllowed()) return;
    majorVersion = 1;
    minorVersion = 0;
    save();
}

// These key names differ from those in the saved file, and the notification id appears only here:
// save() does not write it.
Value ApplicationData::getSerializableObject() const {
    auto t = engine::newTable();
    t->set("major_version", majorVersion);
    t->set("minor_version", minorVersion);
    t->set("notification_id", notificationId);
    return Value(t);
}

// The hash covers the e-mail directly followed by the password, so a different order or letter
// case in either gives another token.
std::string ConnectionData::createToken(const std::string& email, const std::string& password) {
    return corelib::platform::sha1Hex(email + password);
}

ConnectionData ConnectionData::loadFromFile(const std::string& name) {
    ConnectionData d;
    Value v = readJson(name);
    if (v.isTable()) {
        d.email = v.get("email");
        d.user_token = v.get("user_token");
        d.connectionMethods = v.get("connectionMethods");
    }
    return d;
}

void ConnectionData::save(const std::string& name) const {
    auto t = engine::newTable();
    t->set("email", email);
    t->set("user_token", user_token);
    t->set("connectionMethods", connectionMethods);
    writeJson(name, Value(t));
}

void ConnectionData::reset() {
    if (!resetAllowed()) return;
    email = "";
    user_token = "";
    connectionMethods = ConnectionMethods::UNKNWON_VALUE;
    save();
}

namespace ConnectionMethods {
Value keyValueEnum() {
    return Value(engine::Table::object(
        {{UNKNWON_KEY, UNKNWON_VALUE}, {EMAIL_KEY, EMAIL_VALUE}, {FB_KEY, FB_VALUE}}));
}
// The reverse of keyValueEnum(). The numbers are written out here, so a changed value constant
// must be changed here too.
Value valueKeyEnum() {
    // Keys 0, 1 and 2 are kept as texts, as JSON keys are.
    return Value(engine::Table::object({{"0", UNKNWON_KEY}, {"1", EMAIL_KEY}, {"2", FB_KEY}}));
}
}  // namespace ConnectionMethods

std::optional<ContentUpdate> ContentUpdate::createFromStream(const Value& reply) {
    if (reply.isNil()) return std::nullopt;
    ContentUpdate u;
    auto major = number(reply.get("major_version"));
    auto minor = number(reply.get("minor_version"));
    // A version that is absent or not numeric becomes nil rather than 0, so the two cases stay
    // distinct.
    u.majorVersion = major ? Value(*major) : Value();
    u.minorVersion = minor ? Value(*minor) : Value();
    if (auto prices = reply.get("hp_prices").asTable())
        for (auto& [k, v] : prices->entries()) {
            auto key = number(Value(k));
            auto price = number(v);
            // Both sides must be numeric or the entry is skipped: "10": "250" stores 250 under 10,
            // and "x": "250" stores nothing.
            if (key && price) u.energyPrices[*key] = *price;
        }
    if (auto bonuses = reply.get("bonuses").asTable())
        for (auto& [k, v] : bonuses->entries())
            if (auto key = number(Value(k))) u.bonuses[*key] = v;
    return u;
}

// Configuration changes made after the first call show up only after resetNetworkConstants().
const NetworkConstants& networkConstants() {
    auto& c = constants();
    if (!c) {
        c = std::make_unique<NetworkConstants>();
        Value conf = corelib::platform::conf();
        Value fb = conf.get("fb");
        Value devRoot = conf.get("devHttpRoot");
        c->httpRoot = devRoot.isString() ? devRoot.strRef() : "http://localhost/";
        Value graph = conf.get("fbGraphRoot");
        c->fbRoot = graph.isString() ? graph.strRef() : "https://graph.facebook.com/";
        c->APP_ID = fb.get("app_id").asString();
        c->APP_PERMISSIONS = fb.get("permissions");
        c->FAKE_TOKEN = fb.get("fake_token").asString();
    }
    return *c;
}

// Destroys the current object, so a reference obtained earlier from networkConstants() must not be
// used afterwards.
void resetNetworkConstants() { constants().reset(); }

// Returns a reference, so callers both read and set the one flag; it starts false in each run.
bool& installpublished() {
    static bool flag = false;
    return flag;
}

}  // namespace app
