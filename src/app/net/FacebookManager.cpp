/*
 * Sends Graph API requests and announces the installation to the Facebook platform, all of it
 * asynchronously. Construction copies the network constants and, unless the configuration forbids
 * it, starts a timer that polls until the platform is active. setup() files a pair of callbacks
 * under a key, and the reply looks that key up again when it arrives. The object sits in a
 * resettable singleton, so timers and the profile reply hold a weak reference to alive_ and do
 * nothing once it is gone.
 */
#include "app/net/FacebookManager.h"

#include "app/net/netRecords.h"
#include "corelib/net/netPlatform.h"
#include "engine/log.h"
#include "engine/net.h"
#include "engine/runtime.h"
#include "engine/timer.h"

namespace app {
namespace {

using engine::Value;
namespace platform = corelib::platform;
const engine::Logger llog("FB MGR");

std::unique_ptr<FacebookManager>& instance() {
    static std::unique_ptr<FacebookManager> f;
    return f;
}

std::string text(const Value& v) { return v.isString() ? v.strRef() : v.asString(); }

}  // namespace

FacebookManager::FacebookManager() : alive_(std::make_shared<bool>(true)) {
    initialize();
    Value reg = platform::conf().get("fbRegisterInstall");
    // Just an explicit boolean false turns the install check off; a missing key or a value of
    // another type leaves it on.
    if (!(reg.isBool() && !reg.asBool())) {
        std::weak_ptr<bool> alive = alive_;
        installTimer_ = engine::runtime().timers().performWithDelay(5500, [this, alive] {
            if (alive.lock()) checkInstall();
        });
    }
}

FacebookManager::~FacebookManager() {
    if (installTimer_) installTimer_->cancel();
}

void FacebookManager::initialize() {
    const auto& nc = networkConstants();
    appId_ = nc.APP_ID;
    permissions_ = nc.APP_PERMISSIONS;
    faketoken_ = nc.FAKE_TOKEN;
}

void FacebookManager::checkInstall() {
    // The timer that led here has fired, so its handle is dropped before a new one may be stored.
    installTimer_.reset();
    if (platform::fb::isActive()) {
        // The flag is held outside this object, so a manager built after a reset does not publish
        // again.
        if (!installpublished()) {
            platform::fb::publishInstall(appId_);
            installpublished() = true;
        }
        return;
    }
    // The platform is not active yet: ask again in five seconds, for as long as this object lives.
    std::weak_ptr<bool> alive = alive_;
    installTimer_ = engine::runtime().timers().performWithDelay(5000, [this, alive] {
        if (alive.lock()) checkInstall();
    });
}

void FacebookManager::registerCallback(const std::string& key, Callback success, Callback error) {
    llog(std::string("success callback ") + (success ? "registered" : "not registered") + " for " +
         key);
    llog(std::string("error callback ") + (error ? "registered" : "not registered") + " for " +
         key);
    callbacks_[key] = {std::move(success), std::move(error)};
}

void FacebookManager::setup(const Value& fbId, const Value& token, Callback success) {
    fbId_ = fbId;
    fbToken_ = token;
    registerCallback(
        "userdata",
        [success](const Value& profile) {
            llog("profile received: " + text(profile.get("name")));
            if (success)
                success(profile);
            else
                llog("no callback for the profile");
        },
        nullptr);
    std::weak_ptr<bool> alive = alive_;
    auto params = engine::newTable();
    params->set("fields", "id,name");
    callFBGraphApi("me", text(fbToken_), Value(params), [this, alive](const Value& ev) {
        if (!alive.lock()) return;
        // The pair is looked up now and not when the request was sent, so the callbacks registered
        // last are the ones that run.
        auto& [ok, err] = callbacks_["userdata"];
        if (ev.get("isError").truthy()) {
            if (err)
                err(ev);
            else
                llog("graph request failed; no error callback");
            return;
        }
        Value profile = engine::parseJson(text(ev.get("response")));
        llog("graph reply decoded");
        if (ok) ok(profile);
    });
}

void FacebookManager::callFBGraphApi(const std::string& endpoint, const std::string& token,
                                     const Value& params,
                                     std::function<void(const Value& event)> handler) {
    std::string url =
        networkConstants().fbRoot + endpoint + "?access_token=" + platform::urlEncode(token);
    // The token already opened the query string, so each further parameter starts with "&".
    if (auto t = params.asTable())
        for (auto& [k, v] : t->entries())
            url += "&" + platform::urlEncode(k) + "=" + platform::urlEncode(text(v));
    engine::net::get(url, {}, [handler](const engine::net::Response& r) {
        // The response is repacked as a table, so handlers read it by field name; a failed request
        // reaches them too, with isError set.
        auto ev = engine::newTable();
        ev->set("isError", r.isError);
        ev->set("status", static_cast<double>(r.status));
        ev->set("response", r.response);
        if (handler) handler(Value(ev));
    });
}

FacebookManager& facebookManager() {
    auto& f = instance();
    if (!f) f = std::make_unique<FacebookManager>();
    return *f;
}

void resetFacebookManager() { instance().reset(); }

}  // namespace app
