// A local stand-in for the maker's web service, on loopback only.
//
// Every service is a POST to <root><path> whose body is the form field `json`
// holding the URL-encoded JSON of the parameters; every answer is one reply
// object (`response`, `user`, `messages`, `error_codes`, `error_msg`,
// `debugMessages`, `callbacks`, `stats`). Tests start a Server on a free port,
// point the app's web-service root at rootUrl(), switch faults per service and
// read back what was asked.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

using Json = nlohmann::json;

// What a switched service answers instead of (or on top of) its normal reply.
// Extras are added to the normal reply object; `status` replaces the HTTP
// status but keeps the JSON body (a 500 that still carries messages).
struct Fault {
    enum class Body { Normal, Empty, Garbage, Drop };

    std::optional<int> status;
    Body body = Body::Normal;
    int delayMs = 0;
    Json callbacks = Json::array();  // [{"name": ..., "parameters": ...}]
    Json messages = Json::array();
    Json errorCodes = Json::array();
    Json debugMessages = Json::array();
    std::optional<Json> errorMsg;
    Json replyPatch;  // merge-patched into the reply object (null: none)
    int times = -1;   // how many replies it applies to; -1 for every one

    static Fault httpStatus(int code);
    static Fault emptyBody();
    static Fault garbageBody();
    static Fault dropConnection();
    static Fault slow(int ms);
    static Fault callback(std::string name, Json parameters = nullptr);

    Fault& addCallback(std::string name, Json parameters = nullptr);
    Fault& addMessage(std::string key);
    Fault& addErrorCode(std::string key);
    Fault& addDebugMessage(std::string text);
    Fault& withErrorMsg(Json msg);
    Fault& withDelay(int ms);
    Fault& only(int n);
};

// Reads a fault from query-style settings, as the control route and the
// command line give them: status=500, body=empty|garbage|drop|normal,
// delay=MS, callbacks=a,b, messages=k1,k2, error_codes=..., debug=...,
// error_msg=TEXT, times=N. Unknown keys or bad numbers give nothing.
std::optional<Fault> parseFault(const std::multimap<std::string, std::string>& settings,
                                std::string* error = nullptr);

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;     // under the root for services ("users/startup"), else the URL path
    std::string service;  // service name ("startup"), raw route name, or the path when unknown
    Json params;          // decoded parameters; null when the body did not decode
    bool decoded = false;
    std::string contentType;
    int replyStatus = 0;  // the HTTP status answered (0 when the connection was dropped)
};

class Server;

// One service call being answered. Handlers fill `reply` (the reply object)
// and may change `status`.
struct Call {
    Server& server;
    std::string service;
    Json params;
    Json reply = Json::object();
    int status = 200;

    // Parameter as text; nothing when absent, null or not a string/number.
    std::optional<std::string> str(const std::string& name) const;
    void respond(Json payload) { reply["response"] = std::move(payload); }
    void sendUser(Json user) { reply["user"] = std::move(user); }
    void errorCode(const std::string& key);
    void errorMessage(const std::string& text) { reply["error_msg"] = text; }
};
using ServiceHandler = std::function<void(Call&)>;

// Plain HTTP routes (content packs, bucket, video host) beside the services.
struct RawRequest {
    std::string method;
    std::string path;
    std::vector<std::string> matches;  // regex groups of the route's pattern, whole match first
    std::multimap<std::string, std::string> query;
    std::multimap<std::string, std::string> headers;
    std::string body;
};
struct RawResponse {
    int status = 200;
    std::string contentType = "application/octet-stream";
    std::string body;  // Range requests are served from it
    std::multimap<std::string, std::string> headers;
};
using RawHandler = std::function<RawResponse(const RawRequest&)>;

struct Options {
    int port = 0;                // 0: a free port
    std::string rootPath = "/";  // services live under it; leading and trailing "/" added
    std::string usersFile;       // JSON seed of accounts (see README.md); empty: the built-in seed
    std::string contentDir;      // read by content extensions
    // The test account of the built-in seed (a setting, never built into the app).
    std::string testEmail = "parent@kidsapp.test";
    std::string testPassword = "kidsapp-dev";
    std::string testNickname = "TestParent";
    // An admin account of the built-in seed (its record has `admin` true); an
    // empty e-mail leaves it out.
    std::string adminEmail = "admin@kidsapp.test";
    std::string adminPassword = "kidsapp-admin";
    std::string adminNickname = "TestAdmin";
    // Facebook tokens the server accepts: token -> {"fb_id": ..., "name": ...}.
    Json fbAccounts = Json::object();
    // `gamedatas` of "getconfig".
    Json gameDatas = {{"version.ios", 1}, {"version.android", 1}, {"version.none", 1}};
    int stickerEvery = 1;  // a won activity awards a sticker every N wins (0: never)
    bool verbose = false;  // one line per request on stderr (service and status only)
};

// Account store entry as the server keeps it. `record` is the user record as
// replies carry it; the rest never leaves the server.
struct Account {
    Json record;
    std::string loginToken;  // SHA-1 of e-mail + password, as the client sends it
    std::string deviceid;    // hashed device id of a device account
    std::string seed;        // play-session seed
    Json pushRegistrations = Json::array();
    Json sequence;  // last play-session log sent with "endsession"
    int wins = 0;
};

class Server {
  public:
    explicit Server(Options options = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1 and serves in a background thread; false when the port is taken.
    bool start();
    void stop();
    bool running() const;
    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>"
    std::string rootUrl() const;  // baseUrl() + root path, ends with "/"
    const Options& options() const;

    // Services: name and path under the root ("startup", "users/startup").
    // Adding a name again replaces its handler (and path).
    void addService(const std::string& name, const std::string& path, ServiceHandler handler);
    std::string pathOf(const std::string& name) const;  // the name itself when unknown
    bool hasService(const std::string& name) const;
    // Raw routes: `pattern` is a regex over the whole URL path; `name` keys faults
    // and recording. A route added again under the same name replaces it.
    void addRoute(const std::string& name, const std::string& method, const std::string& pattern,
                  RawHandler handler);
    // Files of `dir` under the URL prefix (GET), recorded and faulted as `name`.
    void addStaticDir(const std::string& name, const std::string& urlPrefix,
                      const std::string& dir);

    // Faults by service or route name; "*" applies to every one without its own.
    void setFault(const std::string& name, Fault fault);
    void clearFault(const std::string& name);
    void clearFaults();

    // Recording (every request, in arrival order).
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const std::string& service) const;
    std::optional<RecordedRequest> lastRequest(const std::string& service) const;
    size_t requestCount(const std::string& service) const;
    void clearRequests();
    // Waits (up to `timeout`) until `service` has been asked `n` times in total.
    bool waitForRequests(const std::string& service, size_t n,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) const;

    // Accounts. Records come back as replies carry them.
    Json addEmailAccount(const std::string& email, const std::string& password,
                         const std::string& nickname);
    Json addDeviceAccount(const std::string& deviceid);
    Json addFacebookAccount(const std::string& fbToken, const std::string& fbId,
                            const std::string& name);
    std::optional<Json> user(const std::string& userId) const;
    std::optional<Json> userByEmail(const std::string& email) const;
    std::optional<Json> userByToken(const std::string& userToken) const;
    void patchUser(const std::string& userId, const Json& patch);  // merge-patch of the record
    Json users() const;                                            // user id -> record

    // What the logging services received.
    Json events() const;          // params of every "logevent"
    Json serverLogs() const;      // `log` texts of every "log"
    Json passwordResets() const;  // e-mails of accepted "resetpassword"

    void setGameDatas(Json gamedatas);
    Json gameDatas() const;

    // For service handlers (the store lock is held while a handler runs).
    Account* accountById(const std::string& userId);
    Account* accountByToken(const std::string& userToken);
    Account* accountByEmail(const std::string& email);
    Account* accountByDevice(const std::string& deviceid);
    Account* accountByFbId(const std::string& fbId);
    Account& createAccount(Json record);
    std::string newSessionToken();
    void recordEvent(Json params);
    void recordLog(std::string text);
    void recordPasswordReset(std::string email);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Extensions add routes to every Server at construction (the content routes
// live in their own files and register here from a static initialiser).
using Extension = std::function<void(Server&)>;
void registerExtension(const std::string& name, Extension extension);

// Helpers shared by services and extensions.
std::string sha1Hex(const std::string& text);
std::string urlDecode(const std::string& text);
std::string lower(std::string text);

// Registers the built-in account and game services (done by the constructor).
void installAccountServices(Server& server);

}  // namespace devserver
