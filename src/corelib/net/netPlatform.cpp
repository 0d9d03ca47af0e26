#include "corelib/net/netPlatform.h"

#include <cstdio>

#include "corelib/coreapp.h"
#include "engine/digest.h"
#include "engine/runtime.h"

namespace corelib::platform {
namespace {

struct Overrides {
    engine::Value conf;
};

Overrides& over() {
    static Overrides o;
    return o;
}

testing::Device& dev() {
    static testing::Device d;
    return d;
}

}  // namespace

testing::Services& svc() {
    static testing::Services s;
    return s;
}

namespace testing {
Device& device() { return dev(); }
Services& services() { return svc(); }
void resetServices() { svc() = Services(); }
void setConf(const engine::Value& conf) { over().conf = conf; }
}  // namespace testing

std::string platformName() { return dev().platformName; }
std::string platformCode() {
    const std::string& n = dev().platformName;
    if (n == "Mac OS X") return "osx";
    if (n == "Win") return "win";
    if (n == "iPhone OS") return "ios";
    if (n == "Android") return "android";
    return "none";
}
std::string platformVersion() { return dev().platformVersion; }
bool isSimulator() { return dev().simulator; }
std::string appVersionString() { return dev().appVersion; }
std::string deviceName() { return dev().name; }
std::string deviceModel() { return dev().model; }
std::string deviceIdentifier() { return dev().identifier; }
std::string interfaceLanguage() { return dev().language; }
std::string localeCountry() { return dev().country; }
std::string localeIdentifier() { return dev().locale; }
std::string localeLanguage() { return dev().language; }

std::string md5Hex(std::string_view bytes) { return engine::digest::md5Hex(bytes); }
std::string sha1Hex(std::string_view bytes) { return engine::digest::sha1Hex(bytes); }

std::string urlEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (c == '\n') {
            out += "%0D%0A";
        } else if (c == ' ') {
            out += '+';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlDecode(std::string_view text) {
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && val(text[i + 1]) >= 0 &&
                   val(text[i + 2]) >= 0) {
            out += static_cast<char>(val(text[i + 1]) * 16 + val(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    // The encoder's CR LF goes back to a line feed.
    std::string lf;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
        lf += out[i];
    }
    return lf;
}

namespace push {
void registerForRemoteNotifications(Listener listener) {
    svc().pushRequests++;
    svc().pushListener = std::move(listener);
}
engine::Value launchNotification() { return svc().launchNotification; }
void setBadge(int n) { svc().badge = n; }
}  // namespace push

namespace fb {
bool currentAccessToken(AccessToken& out) {
    if (!svc().fbHasToken) return false;
    out = svc().fbToken;
    return true;
}
void login(const std::string&, const engine::Value&,
           std::function<void(const engine::Value& event)> listener) {
    svc().fbLogins++;
    svc().fbLoginListener = std::move(listener);
}
bool isActive() { return svc().fbActive; }
void publishInstall(const std::string& appId) { svc().fbInstalls.push_back(appId); }
}  // namespace fb

engine::Value conf() {
    if (over().conf.isTable()) return over().conf;
    engine::Value c = corelib::coreapp().conf;
    if (c.isTable()) return c;
    static engine::Value empty = engine::Value(engine::newTable());
    return empty;
}

double nowMs() { return engine::runtime().now(); }
double unixTime() { return engine::runtime().unixTime(); }

}  // namespace corelib::platform
