/*
 * Keeps the player's account on the device in step with the server and sends the game's account
 * and social requests. Logins by device id, e-mail or Facebook send "startup"; except in
 * emailStartup(), the reply ends in fgUserRecieved(), which stores the user and calls the shared
 * login callbacks. callWebService() completes a request with identity fields, and
 * manageNetResponse() judges the reply and takes in its user record. Both work on data_, the saved
 * state of the current and known users. init() must follow construction, as in networkManager(),
 * because it loads that state.
 */
#include "app/net/netManager.h"

#include <algorithm>
#include <cctype>

#include "app/net/FacebookManager.h"
#include "app/net/netRecords.h"
#include "app/net/sessionManager.h"
#include "corelib/net/netCore.h"
#include "corelib/net/netHooks.h"
#include "corelib/net/netPlatform.h"
#include "corelib/tools/loadSave.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace app {
namespace {

using corelib::netCore;
using corelib::netHooks;
using engine::Value;
namespace platform = corelib::platform;

const engine::Logger llog("NET");
const char* const kUsersFile = "netUsers";
// How long a Facebook login may stay without an answer from the platform.
const double kDefaultFbLoginTimeoutMs = 60000;

std::unique_ptr<NetworkManager>& instance() {
    static std::unique_ptr<NetworkManager> m;
    return m;
}

std::string text(const Value& v) { return v.isString() ? v.strRef() : v.asString(); }

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Value table() { return Value(engine::newTable()); }

// Accepts the boolean true and the exact text "true"; 1, "1" and "TRUE" all count as false.
bool isTrueFlag(const Value& v) {
    return (v.isBool() && v.asBool()) || (v.isString() && v.strRef() == "true");
}

void popup(const std::string& t) { netHooks().addPopup(t, nullptr, "", 0, 0); }

// The "Win" desktop of the development simulator fills empty login fields from
// the configured test account; no other platform does.
bool isWinDesktop() { return platform::platformName() == "Win"; }
std::string testAccount(const char* field) {
    return text(platform::conf().get("testAccount").get(field));
}

// Folds every falsy value into nil, so the caller has one kind of absence to test for.
Value field(const Value& record, const char* key) {
    Value v = record.get(key);
    return v.truthy() ? v : Value();
}

// Nil is not empty text. connectWithEmail() relies on the difference: "" is a field left blank,
// while nil asks for the stored token.
bool emptyText(const Value& v) { return v.isString() && v.strRef().empty(); }
// A parameter left out (nil or "") takes its default.
Value orDefault(const Value& v, int def) { return v.isNil() || emptyText(v) ? Value(def) : v; }

}  // namespace

NetworkManager::NetworkManager() : alive_(std::make_shared<bool>(true)) {
    data_ = table();
    data_.set("users", table());
    data_.set("current_mode", ConnectionModes::NONE);
    std::weak_ptr<bool> alive = alive_;
    // The core may call this listener after the manager was reset; the expired weak reference then
    // turns the call into nothing.
    netCore().addWSDataResponse("user", [this, alive](const Value& user) {
        if (alive.lock()) basicUserRecieved(user);
    });
}

NetworkManager::~NetworkManager() { cancelFbWait(); }

void NetworkManager::init() {
    if (initDone_) return;
    // The Facebook reader loads with the account client, so its install check runs
    // in every run, whatever the login.
    facebookManager();
    // The order matters: the file is loaded first, then a logged-out user's id is brought back
    // from the backup, and with that id the saved record can be found. The core thus knows the
    // last user before any login is tried.
    loadData();
    restoreUserId();
    Value id = getUserId();
    if (id.truthy()) {
        Value saved = data_.get("users").get(text(id));
        // The record goes straight to the core and not through userReceived() of this class, so
        // the current_* fields stay as loaded and nothing is written back.
        if (saved.isTable()) netCore().userReceived(saved);
    }
    installNetCallbacks();
    initDone_ = true;
}

void NetworkManager::loadData() {
    Value saved = corelib::loadSave::loadTableAndCheck(kUsersFile);
    // A loaded table replaces data_ whole, the constructor's defaults included. When nothing
    // usable is loaded, those defaults remain: no users and the mode NONE.
    if (saved.isTable()) data_ = saved;
    // Other methods write into "users" without testing it, so it has to be a table from here on.
    if (!data_.get("users").isTable()) data_.set("users", table());
}

void NetworkManager::saveData() {
    corelib::loadSave::saveTableAndEncryptedVersion(data_, kUsersFile);
}

// --- Queries

Value NetworkManager::getUserId() const { return data_.get("current_user_id"); }

void NetworkManager::setUserId(const Value& id) {
    // Both ids are written together. logoutForLogin() later drops the current one, and the backup
    // is what restoreUserId() brings it back from.
    data_.set("current_user_id", id);
    data_.set("backup_user_id", id);
}

void NetworkManager::restoreUserId() {
    // An id already in use is not overwritten. After a logout that left 42 as the backup and no
    // current id, the current id becomes 42 again.
    if (!data_.get("current_user_id").truthy() && data_.get("backup_user_id").truthy())
        data_.set("current_user_id", data_.get("backup_user_id"));
}

std::string NetworkManager::getConnexionMode() const { return text(data_.get("current_mode")); }

bool NetworkManager::isAccountCreated() const {
    // The answer comes from the login mode and not from the user id, so a user logged in by device
    // id counts as having no account.
    std::string m = getConnexionMode();
    return m == ConnectionModes::EMAIL || m == ConnectionModes::FB;
}

bool NetworkManager::isFacebookUser() const { return data_.get("current_user_is_fb").truthy(); }

std::pair<Value, Value> NetworkManager::getUserFromFbId(const Value& fbId) const {
    if (auto users = data_.get("users").asTable())
        for (auto& [id, record] : users->entries()) {
            // Saved records may hold the id under either name, and "fbId" wins when both are
            // filled. Ids are compared as text, so that a number and a string can match. Without a
            // match, or without an id to look for, both halves of the result are nil.
            Value saved = record.get("fbId").truthy() ? record.get("fbId") : record.get("fb_id");
            if (saved.truthy() && fbId.truthy() && text(saved) == text(fbId))
                return {Value(id), record};
        }
    return {Value(), Value()};
}

std::string NetworkManager::userName() const {
    Value n = data_.get("current_user_nickname");
    return n.truthy() ? text(n) : "";
}

bool NetworkManager::isAdminUser() const { return netCore().isAdmin(); }
bool NetworkManager::isDebugUser() const { return corelib::debugUser(); }
bool NetworkManager::connexionIsUp() const { return netCore().connexionIsUp(); }

// --- Logins

void NetworkManager::loginSucceeded(const Value& arg) {
    if (loginSuccess_) loginSuccess_(arg);
}

void NetworkManager::loginFailed(bool serverFault) {
    // Stored before the callback runs, because the wrapper made in forceAutoLogin() reads it from
    // inside that callback.
    lastLoginServerFault_ = serverFault;
    if (loginFailure_) loginFailure_(Value());
}

void NetworkManager::forceAutoLogin(Callback success, Callback failure) {
    // Four cases follow. No known user and no connection is a failure; no known user with a
    // connection logs in by device id. A known user without a connection succeeds at once, with no
    // server involved; a known user with a connection goes through a real login.
    restoreUserId();
    if (!getUserId().truthy()) {
        if (!connexionIsUp()) {
            if (failure) failure(Value());
            return;
        }
        connectWithDeviceId(std::move(success), std::move(failure));
        return;
    }
    if (!connexionIsUp()) {
        if (success) success(Value());
        return;
    }
    // A server that faults at login (status 500 or above, a body that is not JSON, a
    // dropped connection) counts as one that cannot be reached: the saved user plays
    // on with the content on the device. A login the server refuses stays a failure.
    Callback failed = [this, success, failure](const Value&) {
        if (lastLoginServerFault_) {
            // The login may have run logoutForLogin(), which leaves the id in the backup alone, so
            // it is restored before it is tested. With a saved user, a status of 503 thus ends in
            // success, while a 401 ends in failure.
            restoreUserId();
            if (getUserId().truthy()) {
                llog("the server failed the login; the saved user plays on without it");
                if (success) success(Value());
                return;
            }
        }
        if (failure) failure(Value());
    };
    loginCurrentUser(std::move(success), std::move(failed));
}

void NetworkManager::tryAutoLogin(Callback success, Callback failure) {
    // Stricter than forceAutoLogin(): without a known user this fails and starts no device login,
    // and a missing connection is not turned into success.
    restoreUserId();
    if (getUserId().truthy())
        loginCurrentUser(std::move(success), std::move(failure));
    else if (failure)
        failure(Value());
}

void NetworkManager::loginCurrentUser(Callback success, Callback failure) {
    // A null argument keeps the failure callback of an earlier login, and an empty slot gets a
    // function that does nothing, so it can be called below without a test. It has to be set here
    // for the e-mail login, since connectWithEmail() does not use its own failure argument.
    if (failure) loginFailure_ = failure;
    if (!loginFailure_) loginFailure_ = [](const Value&) {};
    Callback fail = loginFailure_;
    // Cleared for each login, so that a server fault from an earlier attempt cannot excuse a
    // refusal in this one.
    lastLoginServerFault_ = false;
    if (!data_.get("current_mode").truthy()) data_.set("current_mode", ConnectionModes::DEVICE);
    std::string mode = getConnexionMode();
    // A saved mode this client does not know (a number, "tablet") would start no login
    // on any start: the device id logs the child in.
    Value saved = data_.get("current_mode");
    if (!saved.isString() || (mode != ConnectionModes::NONE && mode != ConnectionModes::EMAIL &&
                              mode != ConnectionModes::FB && mode != ConnectionModes::DEVICE)) {
        llog("unknown login mode \"" + mode +
             "\" in the saved account, logging in by the device id");
        data_.set("current_mode", ConnectionModes::DEVICE);
        mode = ConnectionModes::DEVICE;
    }
    // Replaces the nil that fgUserRecieved() passes to the success callback with the kind of
    // login: "mail", "facebook" or "device".
    auto with = [success](const char* how) {
        return Callback([success, how](const Value&) {
            if (success) success(Value(how));
        });
    };
    if (mode == ConnectionModes::NONE) {
        fail(Value());
        return;
    }
    if (mode == ConnectionModes::EMAIL) {
        connectWithEmail(with("mail"), data_.get("current_email"));
        return;
    }
    platform::fb::AccessToken token;
    // A token the platform still holds sends even a device-mode user through the Facebook login.
    // The e-mail mode was handled above, so such a token does not displace an e-mail account.
    bool hasFbToken = platform::fb::currentAccessToken(token) && !token.token.empty();
    if (hasFbToken || mode == ConnectionModes::FB) {
        facebookLogin(with("facebook"), fail);
        return;
    }
    if (mode == ConnectionModes::DEVICE) {
        connectWithDeviceId(with("device"), loginFailure_);
        return;
    }
    fail(Value());
}

void NetworkManager::connectWithDeviceId(Callback success, Callback failure) {
    // Must come before the current_* fields are set below, because it replaces data_ with a table
    // that lacks them.
    logoutForLogin();
    std::string deviceid = netCore().getDeviceid();
    Value params = table();
    // The token is the SHA-1 of the device id written twice: for the id "ab1" it is the hash of
    // "ab1ab1". The same device therefore produces the same token at each login.
    std::string token = platform::sha1Hex(deviceid + deviceid);
    params.set("user_token", token);
    params.set("deviceid", deviceid);
    params.set("mode", ConnectionModes::DEVICE);
    data_.set("current_deviceid", deviceid);
    data_.set("current_mode", ConnectionModes::DEVICE);
    data_.set("current_email", Value());
    data_.set("current_token", token);
    // A null callback leaves the one from an earlier call in place. Both are set before the
    // request, because callWebService() answers at once when there is no connection.
    if (success) loginSuccess_ = std::move(success);
    if (failure) loginFailure_ = std::move(failure);
    callWebService(
        "startup", [this](const Value& ev) { fgUserRecieved(ev); }, params);
}

void NetworkManager::connectWithEmail(Callback success, const Value& emailArg,
                                      const Value& password, const Value& user, Callback) {
    std::string deviceid = netCore().getDeviceid();
    std::string email = lower(emailArg.isString() ? emailArg.strRef() : "");
    Value pass = password;
    if (email.empty()) {
        if (isWinDesktop())
            email = lower(testAccount("email"));
        else
            popup("ERROR : You need to select an email");
    }
    // A nil password passes this test untouched and leads to the stored token further down.
    if (emptyText(pass)) {
        if (isWinDesktop())
            pass = Value(testAccount("password"));
        else {
            popup("ERROR : You need to select a password");
            pass = Value();
        }
    }
    if (success) loginSuccess_ = std::move(success);
    Value params = table();
    if (!email.empty()) params.set("email", email);
    params.set("deviceid", deviceid);
    params.set("mode", ConnectionModes::EMAIL);
    if (!email.empty()) data_.set("current_email", email);
    data_.set("current_mode", ConnectionModes::EMAIL);
    // The hash is taken over the lower-cased address followed by the password, so the letter case
    // typed in the address does not change the token. Without a password the token of the current
    // account is sent again.
    if (pass.isString())
        params.set("user_token", platform::sha1Hex(email + pass.strRef()));
    else
        params.set("user_token", data_.get("current_token"));
    // Comes after the parameters are built, because it drops current_token, which the branch above
    // may have to read. The mode set just before survives it.
    logoutForLogin();
    callWebService(
        "startup", [this](const Value& ev) { fgUserRecieved(ev); }, params, user);
}

void NetworkManager::emailStartup(Callback success, const Value& emailArg, const Value& password,
                                  const Value& nickname, const Value&, Callback failure) {
    // Stopped for an empty field: the popup says why and the caller hears of it.
    auto stop = [&](const char* message) {
        popup(message);
        if (failure) failure(table());
    };
    std::string email = lower(emailArg.isString() ? emailArg.strRef() : "");
    if (email.empty()) {
        if (!isWinDesktop()) return stop("ERROR : You need to select an email");
        email = lower(testAccount("email"));
    }
    std::string pass = password.isString() ? password.strRef() : "";
    if (pass.empty()) {
        if (!isWinDesktop()) return stop("ERROR : You need to select a password");
        pass = testAccount("password");
    }
    Value nick = nickname;
    if (emptyText(nick)) {
        if (!isWinDesktop()) return stop("ERROR : You need to select a nickname");
        nick = Value(testAccount("nickname"));
    }
    Value params = table();
    params.set("email", email);
    if (!nick.isNil()) params.set("nickname", nick);
    params.set("mode", ConnectionModes::EMAIL);
    params.set("user_token", platform::sha1Hex(email + pass));
    // A login the server refuses, or that never reaches it, leaves the account
    // that was logged in as it was, here and in the core: a failed reply may
    // still carry a user record (a server fault after the login), which the
    // core takes in before the failure is known.
    // A reply counted as a success that did not bring the account of this
    // e-mail is no login either.
    Value before = engine::deepCopy(data_);
    // Both snapshots are deep copies. A Value that holds a table is a handle to it, so a plain
    // copy would change along with the live records as the reply is taken in.
    Value userBefore = engine::deepCopy(netCore().currentUser());
    // Called once the input has passed its checks, so a blank field leaves the current account
    // untouched.
    logoutForLogin();
    std::weak_ptr<bool> alive = alive_;
    auto failed = [this, alive, before, userBefore, failure](const Value& payload) {
        if (alive.lock()) {
            llog("the e-mail login failed; the account before it is kept");
            // Puts back the account and its tokens as they were before logoutForLogin() and saves
            // them, since that call had already written the reduced state to the file.
            data_ = before;
            saveData();
            // The core holds its own idea of the current user, so it is rolled back as well: to
            // the earlier user, or to none if there was none.
            if (userBefore.isTable())
                netCore().userReceived(engine::deepCopy(userBefore));
            else
                netCore().clearUser();
        }
        if (failure) failure(payload);
    };
    // Goes to the core directly and reports through its own arguments; loginSuccess_ and
    // loginFailure_ are neither set nor called on this path.
    netCore().ws(
        "startup", params,
        [email, success, failed](const Value& payload) {
            // The address sent was lower-cased above, so the one that came back is lower-cased too
            // before they are compared. A mismatch takes the same way back as a failed request.
            Value got = netCore().currentUser().get("email");
            if (!got.isString() || lower(got.strRef()) != email) {
                llog("the login reply brought no account of that e-mail");
                return failed(payload);
            }
            if (success) success(payload);
        },
        failed);
}

void NetworkManager::facebookLogin(Callback success, Callback failure) {
    // A platform login still waiting belongs to the pair being replaced: neither
    // its wait nor its late answer may end this one.
    cancelFbWait();
    // Each attempt has a number that its answer must match. If attempt 3 times out, the counter
    // moves to 4, and an answer that arrives later with the number 3 is ignored.
    ++fbAttempt_;
    data_.set("current_token", Value());
    data_.set("current_mode", ConnectionModes::FB);
    loginSuccess_ = std::move(success);
    loginFailure_ = std::move(failure);
    data_.set("current_fb_data", Value());
    if (platform::isSimulator()) {
        data_.set("current_fb_token", networkConstants().FAKE_TOKEN);
        fbStartup(data_.get("current_fb_token"), Value(), Value(), Value());
        return;
    }
    platform::fb::AccessToken token;
    // A token the platform already holds makes its login dialog needless, and with it the timer
    // below.
    if (platform::fb::currentAccessToken(token) && !token.token.empty()) {
        data_.set("current_fb_token", token.token);
        fbStartup(Value(token.token), Value(), Value(), Value());
        return;
    }
    // A platform login that never reports still ends the login.
    Value timeout = platform::conf().get("fbLoginTimeoutMs");
    std::weak_ptr<bool> alive = alive_;
    fbWait_ = engine::runtime().timers().performWithDelay(
        timeout.isNumber() ? timeout.asNumber() : kDefaultFbLoginTimeoutMs, [this, alive] {
            if (!alive.lock()) return;
            fbWait_.reset();
            ++fbAttempt_;  // its answer, should it come now, is too late
            llog("facebook login did not answer");
            loginFailed();
        });
    // The timer is armed before the platform login starts, so an answer delivered during that very
    // call finds fbWait_ set. fbListener() needs it to recognise a login in progress.
    const auto& nc = networkConstants();
    int attempt = fbAttempt_;
    platform::fb::login(nc.APP_ID, nc.APP_PERMISSIONS, [this, alive, attempt](const Value& ev) {
        if (!alive.lock()) return;
        if (attempt != fbAttempt_) {
            llog("answer of an earlier facebook login ignored");
            return;
        }
        fbListener(ev);
    });
}

void NetworkManager::cancelFbWait() {
    if (fbWait_) fbWait_->cancel();
    fbWait_.reset();
}

void NetworkManager::fbListener(const Value& event) {
    // The token is kept from any kind of event, but only a "session" event moves the login on.
    if (event.get("token").truthy()) data_.set("current_fb_token", event.get("token"));
    if (text(event.get("type")) != "session") return;
    // Read before cancelFbWait() clears it. It tells a refused login, which has to be reported,
    // from a session that closes when nobody is waiting.
    bool waiting = fbWait_ != nullptr;
    cancelFbWait();
    if (text(event.get("phase")) == "login") {
        currentUserInfoReceived();
    } else if (waiting) {
        // Refused or cancelled: the login ends here.
        loginFailed();
    }
}

void NetworkManager::currentUserInfoReceived(const Value& profile) {
    platform::fb::AccessToken token;
    bool has = platform::fb::currentAccessToken(token);
    Value fbToken = has && !token.token.empty() ? Value(token.token) : Value();
    Value fbId = has && !token.userId.empty() ? Value(token.userId) : Value();
    // If a user saved on this device has the same Facebook id, that account becomes the current
    // one before the server has answered, and its record travels with the request.
    auto [savedId, saved] = getUserFromFbId(fbId);
    if (savedId.truthy()) {
        data_.set("current_user", saved);
        setUserId(savedId);
        // The platform's own token comes first as the freshest, then the one saved with the user,
        // then the last one used here.
        Value t = fbToken.truthy()                      ? fbToken
                  : saved.get("user_fb_token").truthy() ? saved.get("user_fb_token")
                                                        : data_.get("current_fb_token");
        data_.set("current_fb_token", t);
        data_.set("current_fb_data", profile);
        data_.set("current_mode", ConnectionModes::FB);
    }
    fbStartup(fbToken.truthy() ? fbToken : data_.get("current_fb_token"), fbId, savedId, saved);
}

void NetworkManager::fbStartup(const Value& fbToken, const Value&, const Value& savedUserId,
                               const Value& savedUser) {
    // Without a token there is nothing to send, so the login ends here with an alert and the
    // failure callback.
    if (!fbToken.truthy() || emptyText(fbToken)) {
        netHooks().nativeAlert("networkManager.fbStartup", "fb_token = nill, FAIL", {"OK"},
                               nullptr);
        loginFailed();
        return;
    }
    Value params = table();
    params.set("fb_token", fbToken);
    // Nil when no saved user matched the Facebook id.
    params.set("fgId", savedUserId);
    params.set("mode", ConnectionModes::FB);
    params.set("deviceid", netCore().getDeviceid());
    if (savedUser.isTable() && savedUser.get("user_token").truthy())
        params.set("user_token", savedUser.get("user_token"));
    // The saved record is passed along too: callWebService() copies those of its fields that are
    // still missing from params.
    callWebService(
        "startup", [this](const Value& ev) { fgUserRecieved(ev); }, params, savedUser);
}

void NetworkManager::fgUserRecieved(const Value& event) {
    // Reached by the device, e-mail and Facebook logins alike. The fault flag is passed on, so
    // that forceAutoLogin() can tell a broken server from a refusal.
    Reply r = manageNetResponse(event);
    if (r.isError) {
        loginFailed(r.serverFault);
        return;
    }
    loggedIn_ = true;
    Value id = r.user.get("user_id");
    // A reply that reports no error but brings no user id still counts as a failed login, since
    // there is no key to file the user under.
    if (!id.truthy()) {
        llog("startup reply without a user id");
        loginFailed();
        return;
    }
    userReceived(r.user);
    // The record is filed under its id as text and the id is made current before the save, so the
    // next start can find both in init(). The success callback runs after the save, and push
    // registration comes last because it needs loggedIn_.
    data_.get("users").set(text(id), r.user);
    setUserId(id);
    saveData();
    loginSucceeded(Value());
    tryRegisterPush();
}

void NetworkManager::userReceived(const Value& user) {
    if (!user.isTable()) return;
    // From here on the record is changed in place. Whoever holds the same table, such as the
    // caller that files it under "users", sees those changes as well.
    netCore().userReceived(user);
    Value fbId = user.get("fb_id");
    // The text "0" stands for no Facebook account. It becomes nil, so that the test below and
    // later readers take it as absent.
    if (fbId.isString() && fbId.strRef() == "0") user.set("fb_id", Value());
    fbId = user.get("fb_id");
    if (fbId.truthy()) {
        data_.set("current_user_is_fb", true);
        platform::fb::AccessToken token;
        if (platform::fb::currentAccessToken(token) && !token.token.empty())
            data_.set("current_fb_token", token.token);
        Value nick = user.get("nickname");
        std::string shown = text(nick.truthy() ? nick : user.get("name"));
        Value fbToken = data_.get("current_fb_token");
        // A nickname that is missing or starts with "utilisateur", which is 11 characters long, is
        // to be replaced by the Facebook name: "utilisateur57" triggers the profile request, "Zoe"
        // does not. Without a token the request cannot be made and the name stays.
        if ((!nick.truthy() || shown.substr(0, 11) == "utilisateur") && fbToken.truthy()) {
            std::weak_ptr<bool> alive = alive_;
            facebookManager().setup(fbId, fbToken, [this, alive](const Value& profile) {
                if (alive.lock()) fbUserDataReceived(profile);
            });
        }
    } else {
        data_.set("current_user_is_fb", false);
    }
    // The record gets a fresh, empty table here; basicUserRecieved() fills it afterwards.
    user.set("fb_data", table());
    // Token, e-mail and user follow the record exactly, so a field it lacks is cleared in data_.
    // The mode further down is different: it stays as it was unless the record names one.
    data_.set("current_token", user.get("user_token"));
    if (!data_.get("current_fb_data").isTable()) data_.set("current_fb_data", table());
    data_.set("current_email", user.get("email"));
    data_.set("current_user", user);
    corelib::debugUser() = isTrueFlag(user.get("debugUser"));
    data_.set("current_user_nickname",
              user.get("nickname").truthy() ? user.get("nickname") : user.get("name"));
    if (user.get("mode").truthy()) data_.set("current_mode", user.get("mode"));
    saveData();
}

void NetworkManager::fbUserDataReceived(const Value& profile) {
    data_.set("current_fb_data", profile);
    Value nick = field(profile, "name");
    // "username" is the second choice. With neither name in the profile, the nickname stays and
    // the server is not told.
    if (!nick.truthy()) nick = field(profile, "username");
    if (!nick.truthy()) return;
    // The new name applies on the device at once; the server is informed without waiting for its
    // answer.
    data_.set("current_user_nickname", nick);
    auto params = engine::newTable();
    params->set("nickname", nick);
    netCore().ws("updatefbname", Value(params), nullptr, nullptr);
}

void NetworkManager::basicUserRecieved(const Value& user) {
    if (!user.isTable()) return;
    loggedIn_ = true;
    // Must run before fb_data is read: it puts an empty table there, and the loop below copies the
    // known Facebook profile into that same table. The record filed under "users" thus carries the
    // profile.
    userReceived(user);
    Value fbData = user.get("fb_data");
    if (auto src = data_.get("current_fb_data").asTable())
        for (auto& [k, v] : src->entries()) fbData.set(k, v);
    Value id = user.get("user_id");
    if (id.truthy()) {
        data_.get("users").set(text(id), user);
        setUserId(id);
        saveData();
    }
}

void NetworkManager::logoutForLogin() {
    loggedIn_ = false;
    // data_ shrinks to the known users, the backup id and the mode; the other current_* fields,
    // the tokens and the push state are gone. A current id of 42 becomes the backup 42. If there
    // is no current id, the old backup is kept, so two calls in a row lose nothing.
    Value kept = table();
    kept.set("users", data_.get("users").isTable() ? data_.get("users") : table());
    Value backup = data_.get("current_user_id").truthy() ? data_.get("current_user_id")
                                                         : data_.get("backup_user_id");
    kept.set("backup_user_id", backup);
    kept.set("current_mode", data_.get("current_mode"));
    // Callers that set new current_* fields must do so after this point, the mode excepted.
    data_ = kept;
    saveData();
}

void NetworkManager::logout() {
    // Kept as the backup, the user id still lets the child play offline; the
    // device account is the one logged in again.
    if (isAccountCreated()) data_.set("current_mode", ConnectionModes::DEVICE);
    logoutForLogin();
    // data_ and the core each hold the current user, so a logout has to clear both.
    netCore().clearUser();
}

// --- Request layer

std::string NetworkManager::servicePath(const std::string& name) const {
    // callWebService() turns an empty name into "default", and both lead to the startup path;
    // other names are resolved by the core.
    if (name.empty() || name == "default") return "users/startup";
    return netCore().servicePath(name);
}

void NetworkManager::callWebService(const std::string& nameArg, Handler handler, Value params,
                                    const Value& user) {
    // Without a connection the handler runs before this function returns, so callers must have
    // their state ready beforehand. The event made here has isError set, which manageNetResponse()
    // reads as a server fault. A request without a handler is dropped silently.
    if (!connexionIsUp()) {
        if (handler) {
            popup(netHooks().translate("problem_cnx"));
            auto ev = engine::newTable();
            ev->set("isError", true);
            ev->set("response", engine::Table::object({{"status", "no connexion"}}));
            ev->set("url", nameArg);
            handler(Value(ev));
        }
        return;
    }
    params = netCore().setDefaultParameters(params);
    std::string name = nameArg.empty() ? "default" : nameArg;
    std::string path = servicePath(name);
    std::weak_ptr<bool> alive = alive_;
    if (!handler)
        handler = [this, alive](const Value& ev) {
            if (alive.lock()) webserviceListener(ev);
        };
    // Fields already in params win; the user's record just fills the gaps. The stored tokens come
    // after it and are used where neither source gave one.
    if (auto u = user.asTable())
        for (auto& [k, v] : u->entries())
            if (params.get(k).isNil()) params.set(k, v);
    if (!params.get("user_token").truthy() && data_.get("current_token").truthy())
        params.set("user_token", data_.get("current_token"));
    // Unlike the fields above, the version and the device id overwrite whatever the caller or the
    // user's record supplied.
    params.set("versionNb", platform::appVersionString());
    params.set("deviceid", netCore().getDeviceid());
    if (data_.get("current_fb_token").truthy() && !params.get("fb_token").truthy())
        params.set("fb_token", data_.get("current_fb_token"));
    // The reply is dropped once the manager has been reset. This is why handlers passed to
    // callWebService() can capture `this` without a check of their own.
    netCore().send(path, params, [handler, alive](const Value& ev) {
        if (alive.lock()) handler(ev);
    });
}

void NetworkManager::ws(const std::string& name, Value params, Callback success, Callback failure) {
    if (name.empty()) llog("invalid ws");
    callWebService(
        name,
        [this, success, failure](const Value& ev) {
            // Popups, named callbacks and a user record in the reply are dealt with before the
            // caller's function runs. That function gets the payload alone, not the whole event.
            Reply r = manageNetResponse(ev);
            if (r.isError) {
                if (failure) failure(r.payload);
            } else if (success) {
                success(r.payload);
            }
        },
        std::move(params));
}

NetworkManager::Reply NetworkManager::manageNetResponse(const Value& event) {
    Reply r;
    // Both start as empty tables, so an early return still leaves the caller something to read.
    r.payload = table();
    r.user = table();
    // A reply without a numeric status counts as 503. A status of 200 passes, 404 sets isError
    // alone, and 503 sets serverFault as well.
    double status = event.get("status").isNumber() ? event.get("status").asNumber() : 503;
    std::string url = text(event.get("url"));
    if (status >= 400) r.isError = true;
    if (event.get("isError").truthy()) {
        r.isError = r.serverFault = true;
        llog("network error calling " + url);
        return r;
    }
    Value bodyV = event.get("response");
    // A missing body is read as an empty object, so a 200 without one is a success with an empty
    // payload. A body that is present but empty is not JSON and counts as a fault.
    std::string body = bodyV.isNil() ? "{}" : text(bodyV);
    Value reply = engine::parseJson(body);
    if (!reply.isTable()) {
        r.isError = r.serverFault = true;
        // The body may carry anything: its size only.
        llog("reply from " + url + " is not JSON (" + std::to_string(body.size()) +
             " bytes, status " + std::to_string(int(status)) + ")");
        if (corelib::debugUser()) {
            if (body.empty())
                popup("ERROR : empty response from " + url);
            else
                popup("ERROR :<" + body + "> from " + url);
        }
        return r;
    }
    // A reply can name actions to run, whatever its status. They run in the order listed, before
    // the error fields and the user record are looked at; an unknown name is logged and the rest
    // go on.
    if (auto cbs = reply.get("callbacks").asTable()) {
        for (auto& entry : cbs->items()) {
            std::string name = text(entry.get("name"));
            auto it = netcallbacks_.find(name);
            if (it == netcallbacks_.end()) {
                llog("undefined callback " + name);
                continue;
            }
            Callback fn = it->second;
            fn(entry.get("parameters"));
        }
    }
    // A status of 500 or above is the server's fault whatever its body says: its
    // codes and message are logged, never taken as a refusal of this user.
    const bool faulted = status >= 500;
    // A refusal is a 4xx, or a reply that gives its reasons: codes or a message.
    if (auto codes = reply.get("error_codes").asTable()) {
        for (auto& code : codes->items()) {
            if (faulted)
                llog("error code from " + url + " (status " + std::to_string(int(status)) +
                     "): " + text(code));
            else
                popup(netHooks().translate(text(code)));
        }
        // An empty list of codes is no refusal. The key count covers a table that holds its codes
        // under names instead of positions.
        if (!faulted && (codes->size() > 0 || codes->keyCount() > 0)) r.isError = true;
    }
    Value errorMsg = reply.get("error_msg");
    if (errorMsg.truthy()) {
        llog("error_msg: " + text(errorMsg));
        if (!faulted) {
            netHooks().addDebugPopup(text(errorMsg));
            r.isError = true;
        }
    }
    if (auto dm = reply.get("debugMessages").asTable())
        if (corelib::debugUser())
            for (auto& m : dm->items()) popup(text(m));
    if (auto msgs = reply.get("messages").asTable())
        for (auto& m : msgs->items()) popup(netHooks().translate(text(m)));
    Value user = reply.get("user");
    // A record is taken in even when the reply failed, for example from a 503 that still carries a
    // user. A caller that must not keep it has to restore the earlier state, as emailStartup()
    // does. getUser_ also opens the way for trySendUser().
    if (user.isTable()) {
        getUser_ = true;
        userReceived(user);
        r.user = user;
    }
    // Without a usable "response" the payload stays the empty table from above.
    if (reply.get("response").truthy()) r.payload = reply.get("response");
    if (faulted) r.serverFault = true;
    return r;
}

void NetworkManager::webserviceListener(const Value& event) {
    // The fallback for requests sent without a handler. It only writes to the log: no user record
    // is taken in and no named callback is run.
    if (event.get("isError").truthy()) {
        llog("Network error!");
        return;
    }
    Value reply = engine::parseJson(text(event.get("response")));
    if (reply.isTable())
        llog(reply.get("msg").truthy() ? text(reply.get("msg"))
                                       : "reply received, see the console");
}

void NetworkManager::installNetCallbacks() {
    // These are the actions that a reply may name under "callbacks". They capture `this` without a
    // check because the map belongs to this object and they are called from its own
    // manageNetResponse().
    netcallbacks_["fbpopup"] = [](const Value&) { popup("fb popup callback test done"); };
    netcallbacks_["clearsession"] = [](const Value&) { sessionManager().resetSessionData(); };
    netcallbacks_["refreshConfig"] = [this](const Value&) { initConfig(); };
    netcallbacks_["maintenance"] = [this](const Value&) {
        // The logout comes first, so the gate opens with the account already cleared.
        logout();
        netHooks().openGate();
    };
    netcallbacks_["refreshfbtoken"] = [this](const Value&) {
        popup(netHooks().translate("facebook_error"));
        logout();
        netHooks().openGate();
    };
    netcallbacks_["updateclient"] = [](const Value& p) {
        netHooks().upgradePopup(p.isString() ? p.strRef() : "");
    };
}

void NetworkManager::initConfig(Callback callback) {
    // The callback is kept for later calls: when a reply names "refreshConfig", the configuration
    // is read again without a new callback and the kept one hears of the result.
    if (callback) configCallback_ = std::move(callback);
    callWebService("getconfig", [this](const Value& ev) {
        Reply r = manageNetResponse(ev);
        if (r.isError) return;
        // The new configuration is in place before the callback runs. After a failed request
        // neither happens, and the configuration stays as it was.
        netHooks().setConfig(r.payload);
        if (configCallback_) configCallback_(r.payload.get("gamedatas"));
    });
}

void NetworkManager::resetPassword(const Value& email, Callback success, Callback failure) {
    // An empty address is refused here without a request. Otherwise it is lower-cased, in the same
    // way as at login.
    if (!email.truthy() || emptyText(email)) {
        if (failure) failure(Value());
        return;
    }
    auto params = engine::newTable();
    params->set("email", lower(text(email)));
    netCore().ws("resetpassword", Value(params), success, failure);
}

void NetworkManager::getCatalog(Callback success, Callback failure) {
    netCore().ws("catalog", table(), success, failure);
}

void NetworkManager::getFile(const std::string& fullid, Callback callback) {
    // There is a single slot for all files, and it is read when a reply arrives; a null argument
    // keeps the callback already there.
    if (callback) fileCallback_ = std::move(callback);
    auto params = engine::newTable();
    params->set("fullid", fullid);
    params->set("cv", platform::conf().get("appversion"));
    callWebService(
        "s3file",
        [this](const Value& ev) {
            Reply r = manageNetResponse(ev);
            Value payload = r.payload;
            // The caller gets a plain boolean that covers both levels: true if the payload itself
            // reports an error or if the request failed.
            bool own = payload.get("isError").isBool() && payload.get("isError").asBool();
            payload.set("isError", own || r.isError);
            if (fileCallback_) fileCallback_(payload);
        },
        Value(params));
}

void NetworkManager::tryRegisterPush() {
    // Token, language and login can become ready in any order, so this is tried again after each
    // of them. The request goes out once all three are present; until then the missing one is
    // logged and nothing is sent.
    Value coreToken = netCore().getDeviceToken();
    // A token known to the core replaces the one held here. pushToken_ is not part of data_, so it
    // survives logoutForLogin().
    if (coreToken.truthy()) pushToken_ = coreToken;
    if (!pushToken_.truthy()) {
        llog("no push token, push registration skipped");
        return;
    }
    Value primary = netHooks().preference("primaryLanguage");
    Value secondary = netHooks().preference("secondaryLanguage");
    if (!primary.truthy()) {
        llog("no primary language, push registration skipped");
        return;
    }
    if (!loggedIn_) {
        llog("not logged in, push registration skipped");
        return;
    }
    data_.set("push_token", pushToken_);
    auto params = engine::newTable();
    params->set("devicetoken", pushToken_);
    params->set("primary", primary);
    params->set("secondary", secondary);
    params->set("deviceid", netCore().getDeviceid());
    // Every platform other than Android is reported as "ios".
    params->set("os", platform::platformName() == "Android" ? "android" : "ios");
    callWebService(
        "registerpush",
        [this](const Value& ev) {
            Reply r = manageNetResponse(ev);
            // Noted in data_ without a save of its own.
            data_.set("push_registered", !r.isError);
        },
        Value(params));
}

void NetworkManager::setDeviceToken(const Value& token) {
    netCore().setDeviceToken(token);
    tryRegisterPush();
}

// The arguments are not used. tryRegisterPush() reads both languages from the preferences, so
// these must hold the new values before this is called.
void NetworkManager::setLanguages(const Value&, const Value&) { tryRegisterPush(); }

void NetworkManager::log(const std::string& t) {
    auto params = engine::newTable();
    params->set("log", t);
    callWebService(
        "log",
        [this](const Value& ev) {
            Reply r = manageNetResponse(ev);
            llog(r.isError ? "log error !" : "log sent");
        },
        Value(params));
}

void NetworkManager::blockIfNoConnexion(std::function<void()> toggle,
                                        std::function<void()> removeIndicator) {
    // The remover belongs to the loading indicator of the previous round, so it runs first,
    // whether or not the connection is back.
    if (removeIndicator) removeIndicator();
    if (connexionIsUp()) return;
    // toggle() runs once before the popup and once when the popup is closed, so it has to flip a
    // state back and forth. After closing, the indicator shows for 200 ms and the check starts
    // over; the rounds end when the connection is up.
    if (toggle) toggle();
    std::weak_ptr<bool> alive = alive_;
    netHooks().addPopup(
        netHooks().translate("error_network"),
        [this, alive, toggle] {
            if (!alive.lock()) return;
            if (toggle) toggle();
            std::function<void()> indicator = netHooks().showLoading();
            engine::runtime().timers().performWithDelay(200, [this, alive, toggle, indicator] {
                if (alive.lock()) blockIfNoConnexion(toggle, indicator);
            });
        },
        "error", 0, 0);
}

// --- Game and social services

NetworkManager::Callback NetworkManager::slot(const std::string& name) const {
    // A slot holds a callback between a request and its reply, one per name. A copy is returned,
    // so the callback can start a new request that overwrites its own slot. An unknown name gives
    // an empty function, which callers test for.
    auto it = slots_.find(name);
    return it == slots_.end() ? nullptr : it->second;
}

std::optional<NetworkManager::Reply> NetworkManager::okReply(const Value& event,
                                                             const std::string& failureSlot) {
    Reply r = manageNetResponse(event);
    if (!r.isError) return r;
    // The failure callback has already run when the result is empty, so the caller just has to
    // return.
    if (auto f = slot(failureSlot)) f(Value());
    return std::nullopt;
}

// Both session starts answer alike: success (no argument) once the seed is "null".
void NetworkManager::sessionStartReply(const Value& event) {
    auto r = okReply(event, "start_failure");
    if (r && text(r->payload.get("seed")) == "null")
        if (auto s = slot("start_success")) s(Value());
}

void NetworkManager::startGameSession(Callback success, Callback failure) {
    slots_["start_success"] = std::move(success);
    slots_["start_failure"] = std::move(failure);
    auto params = engine::newTable();
    params->set("seed", sessionManager().getSeed());
    callWebService(
        "startsession", [this](const Value& ev) { sessionStartReply(ev); }, Value(params));
}

void NetworkManager::startGameSessionAnswer(Callback success, const Value& answer) {
    // "start_failure" is not written here, so a failure goes to the callback given to
    // startGameSession().
    slots_["start_success"] = std::move(success);
    auto params = engine::newTable();
    params->set("answer", answer);
    callWebService(
        "startsessionanswer", [this](const Value& ev) { sessionStartReply(ev); }, Value(params));
}

void NetworkManager::endGameSession(Callback success, Callback failure) {
    slots_["end_success"] = std::move(success);
    slots_["end_failure"] = std::move(failure);
    auto params = engine::newTable();
    params->set("sequence", sessionManager().getSessionData());
    params->set("user_token", data_.get("current_token"));
    callWebService(
        "endsession",
        [this](const Value& ev) {
            auto r = okReply(ev, "end_failure");
            if (!r) return;
            // Success is reported for every reply without an error; the argument is true when the
            // seed reads "null" and false otherwise.
            if (auto s = slot("end_success")) s(Value(text(r->payload.get("seed")) == "null"));
        },
        Value(params));
}

void NetworkManager::getLeaderboards(Callback success, Callback failure) {
    slots_["lb_success"] = std::move(success);
    slots_["lb_failure"] = std::move(failure);
    callWebService("leaderboard", [this](const Value& ev) {
        auto r = okReply(ev, "lb_failure");
        if (!r) return;
        for (const char* key : {"friends", "global"}) {
            Value list = r->payload.get(key);
            // Sorting comes first, then the levels are filled in, both in the same table. An empty
            // list makes both helpers return nil, so the caller finds nil under that key and not
            // an empty list.
            if (list.isTable()) r->payload.set(key, setLevels(sortFriendsList(list, "score")));
        }
        if (auto s = slot("lb_success")) s(r->payload);
    });
}

void NetworkManager::getStats(Callback success, Callback failure) {
    slots_["stats_success"] = std::move(success);
    slots_["stats_failure"] = std::move(failure);
    callWebService("getstats", [this](const Value& ev) { okReply(ev, "stats_failure"); });
}

void NetworkManager::trySendUser() {
    // manageNetResponse() sets this flag at the first reply that carries a user record.
    if (!getUser_) {
        llog("no user received yet, updateuser not sent");
        return;
    }
    callWebService("updateuser", [this](const Value& ev) { manageNetResponse(ev); });
}

void NetworkManager::getChallenges(Callback success, Callback failure) {
    slots_["ch_success"] = std::move(success);
    slots_["ch_failure"] = std::move(failure);
    callWebService("challenges", [this](const Value& ev) {
        // Emptied before the reply is judged, so after a failed request getChallengeInfo() does
        // not offer challenges from an earlier one.
        data_.set("current_challenges", table());
        auto r = okReply(ev, "ch_failure");
        if (!r) return;
        Callback s = slot("ch_success");
        if (!s) return;
        Value list = r->payload.get("challenges");
        if (auto t = list.asTable()) {
            setLevels(list);
            std::string me = text(getUserId());
            for (auto& entry : t->items()) {
                Value uid = entry.get("user_id");
                // An entry without a user id is filed under "-1"; several of them share that key
                // and the last one stays. The user's own entry is left out of the index but
                // remains in the payload.
                std::string id = uid.isNil() ? "-1" : text(uid);
                if (id == me) continue;
                auto rec = engine::newTable();
                rec->set("challenge", entry.get("challenge"));
                rec->set("oldChallenge", entry.get("oldchallenge"));
                data_.get("current_challenges").set(id, Value(rec));
            }
        }
        s(r->payload);
    });
}

void NetworkManager::launchChallenge(Callback success, const Value& challenger,
                                     const Value& challenge, const Value& bet, const Value& data,
                                     const Value& user) {
    // Launching, answering and ending a challenge share this slot, so a reply to any of them finds
    // the callback that was set last.
    slots_["challenge_success"] = std::move(success);
    auto params = engine::newTable();
    // An empty text leaves the field out altogether, which lets callWebService() fill it from the
    // user's record.
    if (!emptyText(challenger)) params->set("challenger", challenger);
    if (!emptyText(bet)) params->set("bet", bet);
    params->set("challenge", challenge);
    params->set("data", engine::toJson(data.isTable() ? data : table()));
    callWebService(
        "launchchallenge",
        [this](const Value& ev) {
            auto r = okReply(ev, "challenge_failure");
            if (!r) return;
            Value ch = r->payload.get("challenge");
            // previous_data arrives as JSON text inside the JSON reply. It is decoded in place,
            // and the payload shows the result because `ch` is a handle to the table inside it.
            if (ch.get("previous_data").isString())
                ch.set("previous_data", engine::parseJson(ch.get("previous_data").strRef()));
            if (auto s = slot("challenge_success")) s(r->payload);
        },
        Value(params), user);
}

void NetworkManager::challengeAnswer(Callback success, const Value& challenger, const Value& answer,
                                     const Value& data, const Value& user) {
    slots_["challenge_success"] = std::move(success);
    auto params = engine::newTable();
    // Nil and "" take the defaults 2 and 0, while a given 0 is kept as it is.
    params->set("challenger", orDefault(challenger, 2));
    params->set("answer", orDefault(answer, 0));
    params->set("data", engine::toJson(data.isTable() ? data : table()));
    callWebService(
        "challengeanswer",
        [this](const Value& ev) {
            auto r = okReply(ev, "challenge_failure");
            if (!r) return;
            Value& payload = r->payload;
            // Here the encoded text sits at the top of the payload, not under "challenge" as in
            // the reply to launchChallenge().
            if (payload.get("previous_data").isString())
                payload.set("previous_data",
                            engine::parseJson(payload.get("previous_data").strRef()));
            if (auto s = slot("challenge_success")) s(payload);
        },
        Value(params), user);
}

void NetworkManager::challengeSeen(Callback success, const Value& challenge, const Value& user) {
    slots_["seen_success"] = std::move(success);
    auto params = engine::newTable();
    params->set("challenge", challenge.isNil() ? Value("unknown") : challenge);
    callWebService(
        "challengeseen",
        [this](const Value& ev) {
            Reply r = manageNetResponse(ev);
            if (!r.isError)
                if (auto s = slot("seen_success")) s(r.payload);
        },
        Value(params), user);
}

void NetworkManager::challengeOver(Callback success, const Value& challenger, const Value& user) {
    slots_["challenge_success"] = std::move(success);
    auto params = engine::newTable();
    params->set("challenger", orDefault(challenger, 2));
    callWebService(
        "challengeover",
        [this](const Value& ev) {
            auto r = okReply(ev, "challenge_failure");
            if (!r) return;
            if (auto s = slot("challenge_success")) s(r->payload);
        },
        Value(params), user);
}

void NetworkManager::sendEmailInvitation(Callback success, const Value& email) {
    slots_["invite_success"] = std::move(success);
    auto params = engine::newTable();
    params->set("email", lower(text(email)));
    callWebService(
        "invitebyemail",
        [this](const Value& ev) {
            Reply r = manageNetResponse(ev);
            // A failed invitation is logged and not reported to the caller. On success the caller
            // gets the one field user_exists, not the whole payload.
            if (r.isError) {
                llog("invitation failed");
            } else if (auto s = slot("invite_success")) {
                s(r.payload.get("user_exists"));
            }
        },
        Value(params));
}

void NetworkManager::accountDataUpdate(Callback success, const Value& emailArg,
                                       const Value& password, const Value& nickname) {
    if (success) slots_["account_update"] = std::move(success);
    // Without a new address the stored one is used, because the token below cannot be made from
    // the password alone.
    Value email = emailArg.truthy() ? emailArg : data_.get("current_email");
    std::string lowered = email.truthy() ? lower(text(email)) : "";
    if (email.truthy()) data_.set("current_email", lowered);
    auto params = engine::newTable();
    if (!lowered.empty()) params->set("email", lowered);
    params->set("nickname", nickname);
    // The token is made from the lower-cased address, as every login makes it.
    if (!lowered.empty() && password.isString())
        params->set("token", platform::sha1Hex(lowered + password.strRef()));
    callWebService(
        "accountdataupdate",
        [this](const Value& ev) {
            Reply r = manageNetResponse(ev);
            // A token in the reply replaces the stored one at once, so that later requests
            // identify themselves with it.
            if (r.payload.get("user_token").truthy())
                data_.set("current_token", r.payload.get("user_token"));
            // Called after a failure as well, and with the raw event, so the callback has to judge
            // the outcome itself.
            if (auto s = slot("account_update")) s(ev);
        },
        Value(params));
}

std::pair<Value, Value> NetworkManager::getChallengeInfo(const Value& friendId) const {
    Value rec = data_.get("current_challenges").get(text(friendId));
    // A friend who is not in the index of the last getChallenges() gets two empty tables. For a
    // known one the stored values are returned as they came, and either may be nil.
    if (!rec.isTable()) return {table(), table()};
    return {rec.get("challenge"), rec.get("oldChallenge")};
}

Value NetworkManager::setLevels(const Value& list) {
    auto t = list.asTable();
    if (!t || t->size() == 0) return Value();
    for (auto& entry : t->items()) {
        // A nil entry ends the list, and what follows it gets no level.
        if (entry.isNil()) break;
        Value xp = entry.get("xp");
        // The level is the xp as a number: "120" gives 120, and a missing xp gives 0. The entries
        // are changed in place, and the list returned is the one passed in.
        entry.set("level", xp.isNumber()   ? xp.asNumber()
                           : xp.isString() ? std::atof(xp.strRef().c_str())
                                           : 0.0);
    }
    return list;
}

Value NetworkManager::sortFriendsList(const Value& list, const std::string& fieldName) {
    auto t = list.asTable();
    if (!t || t->size() == 0) return Value();
    // Reading a value also writes it back as a number, so a compared entry with the text "30"
    // leaves with 30. Text that is not a number counts as 0.
    auto num = [&](const Value& entry) {
        Value v = entry.get(fieldName);
        double d = v.isNumber() ? v.asNumber() : v.isString() ? std::atof(v.strRef().c_str()) : 0;
        entry.set(fieldName, d);
        return d;
    };
    auto& items = t->items();
    bool swapped = true;
    // A bubble sort in place, highest value first: 10, 30, 20 becomes 30, 20, 10 in the first
    // pass, and the second pass finds nothing to swap and ends the loop.
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            double a = num(items[i]), b = num(items[i + 1]);
            // The comparison must stay strict. Equal values keep their order this way; if they
            // were swapped too, the loop would not end.
            if (b > a) {
                std::swap(items[i], items[i + 1]);
                swapped = true;
            }
        }
    }
    return list;
}

NetworkManager& networkManager() {
    auto& m = instance();
    if (!m) {
        // The pointer is stored before init() runs, so a call to networkManager() from within
        // init() gets this object and does not build a second one.
        m = std::make_unique<NetworkManager>();
        m->init();
    }
    return *m;
}

// Lets a caller ask whether the manager exists without creating it, which networkManager() would
// do.
bool hasNetworkManager() { return instance() != nullptr; }

// Replies and timers still under way find alive_ expired and leave the object alone. The next call
// to networkManager() builds a new one from the saved file.
void resetNetworkManager() { instance().reset(); }

}  // namespace app
