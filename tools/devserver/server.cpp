// HTTP side of the local web service: dispatch, form decoding, faults,
// recording, control routes and the account store.
#include "server.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

namespace devserver {

// ---------------------------------------------------------------- helpers

std::string sha1Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Hashes in one call. SHA-1 sets len to 20, so the result has 40 lower-case hex digits; login
    // tokens are compared as text, so the case matters.
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha1(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// One pass from left to right; decoded characters are not looked at again, so "%2541" gives "%41"
// and not "A".
std::string urlDecode(const std::string& text) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;  // a stray "%" stays as it is
        }
    }
    return out;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes of accented UTF-8 text would be where char is signed.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

namespace {

// Splits an x-www-form-urlencoded body into decoded fields.
std::multimap<std::string, std::string> parseForm(const std::string& body) {
    std::multimap<std::string, std::string> fields;
    size_t start = 0;
    // Fields are cut at "&" and the first "=" before decoding, so encoded separators stay inside a
    // value. The loop ends because start moves past the size after the last part.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        std::string part = body.substr(start, end - start);
        if (!part.empty()) {
            size_t eq = part.find('=');
            if (eq == std::string::npos)
                fields.emplace(urlDecode(part), "");
            else
                fields.emplace(urlDecode(part.substr(0, eq)), urlDecode(part.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

// Empty items are dropped: "a,,b" gives a and b, and an empty text gives an empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ','))
        if (!item.empty()) out.push_back(item);
    return out;
}

// The whole text must be a number: "12x" stops after two characters and is refused. An empty or
// overflowing text makes std::stoi throw, which also ends as nullopt.
std::optional<int> toInt(const std::string& text) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size()) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

// "api" becomes "/api/" and an empty root becomes "/". The leading slash goes in first, so back()
// has a character to look at. The closing slash lets dispatch cut the root off and keep a service
// path without a leading slash.
std::string normaliseRoot(std::string root) {
    if (root.empty() || root.front() != '/') root.insert(root.begin(), '/');
    if (root.back() != '/') root += '/';
    return root;
}

// A path that may become a file name under a served folder.
bool safeRelativePath(const std::string& rel) {
    // Subfolders are allowed, so slashes pass, but no part may be exactly ".."; a name such as
    // "a..b" is accepted. An empty path, an absolute path, control characters and backslashes are
    // refused.
    if (rel.empty() || rel.front() == '/') return false;
    for (unsigned char c : rel)
        if (c < 0x20 || c == '\\' || c == 0x7f) return false;
    std::stringstream ss(rel);
    std::string part;
    while (std::getline(ss, part, '/'))
        if (part == "..") return false;
    return true;
}

std::string contentTypeOf(const std::string& path) {
    auto dot = path.rfind('.');
    // The text after the last dot decides, in lower case, so "A.PNG" counts as png. A missing or
    // unknown extension gives application/octet-stream.
    std::string ext = dot == std::string::npos ? "" : lower(path.substr(dot + 1));
    static const std::map<std::string, std::string> types = {
        {"json", "application/json"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"zip", "application/zip"},
        {"mp4", "video/mp4"},
        {"m3u8", "application/vnd.apple.mpegurl"},
        {"ts", "video/mp2t"},
        {"wav", "audio/wav"},
        {"mp3", "audio/mpeg"},
        {"txt", "text/plain"}};
    auto it = types.find(ext);
    return it == types.end() ? "application/octet-stream" : it->second;
}

// Body of the garbage fault. It fails in a JSON parser at its first character, and deliver labels
// it text/html.
const char* kGarbage = "<html><body>502 upstream \x01\x02 garbage {\"not\": json</body></html>";

// The path is relative to the server's root and has no leading slash; dispatch cuts requests down
// to the same form.
struct ServiceEntry {
    std::string path;
    ServiceHandler handler;
};

// The pattern must match the whole request path. The name identifies the route for replacement,
// faults and recording.
struct RawRoute {
    std::string name;
    std::string method;
    std::regex pattern;
    RawHandler handler;
};

// A static inside a function is created on first use, so extensions can register during static
// initialisation whatever order the source files are initialised in.
std::map<std::string, Extension>& extensionRegistry() {
    static std::map<std::string, Extension> registry;
    return registry;
}

}  // namespace

void registerExtension(const std::string& name, Extension extension) {
    // A second registration under the same name replaces the first. Servers that are already
    // constructed are not affected, since the constructor is what runs the extensions.
    extensionRegistry()[name] = std::move(extension);
}

// ---------------------------------------------------------------- Fault

Fault Fault::httpStatus(int code) {
    // The factories start from a default Fault and set one aspect; the add and with methods return
    // the object itself, so further settings can be chained.
    Fault f;
    f.status = code;
    return f;
}
Fault Fault::emptyBody() {
    Fault f;
    f.body = Body::Empty;
    return f;
}
Fault Fault::garbageBody() {
    Fault f;
    f.body = Body::Garbage;
    return f;
}
Fault Fault::dropConnection() {
    Fault f;
    f.body = Body::Drop;
    return f;
}
Fault Fault::slow(int ms) {
    Fault f;
    f.delayMs = ms;
    return f;
}
Fault Fault::callback(std::string name, Json parameters) {
    Fault f;
    f.addCallback(std::move(name), std::move(parameters));
    return f;
}
Fault& Fault::addCallback(std::string name, Json parameters) {
    Json entry = {{"name", std::move(name)}};
    // Null parameters leave the key out of the entry, instead of sending an explicit null.
    if (!parameters.is_null()) entry["parameters"] = std::move(parameters);
    callbacks.push_back(std::move(entry));
    return *this;
}
Fault& Fault::addMessage(std::string key) {
    messages.push_back(std::move(key));
    return *this;
}
Fault& Fault::addErrorCode(std::string key) {
    errorCodes.push_back(std::move(key));
    return *this;
}
Fault& Fault::addDebugMessage(std::string text) {
    debugMessages.push_back(std::move(text));
    return *this;
}
Fault& Fault::withErrorMsg(Json msg) {
    errorMsg = std::move(msg);
    return *this;
}
Fault& Fault::withDelay(int ms) {
    delayMs = ms;
    return *this;
}
Fault& Fault::only(int n) {
    // A count above zero is used up by takeFault, one per request. Zero makes setFault remove the
    // fault, and a negative count never runs out.
    times = n;
    return *this;
}

// Builds a fault from text settings, for the command line and the control route alike. The first
// bad setting ends the parse with nullopt and a reason in error, which may be null. A repeated
// number or body setting keeps the last value, while repeated lists add up.
std::optional<Fault> parseFault(const std::multimap<std::string, std::string>& settings,
                                std::string* error) {
    Fault f;
    auto fail = [&](const std::string& why) -> std::optional<Fault> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (const auto& [key, value] : settings) {
        // The control route passes its whole query, in which service names the target and is not a
        // setting.
        if (key == "service") continue;
        if (key == "status" || key == "delay" || key == "times") {
            auto n = toInt(value);
            if (!n) return fail("bad number for " + key);
            if (key == "status") f.status = *n;
            if (key == "delay") f.delayMs = *n;
            if (key == "times") f.times = *n;
        } else if (key == "body") {
            if (value == "empty")
                f.body = Fault::Body::Empty;
            else if (value == "garbage")
                f.body = Fault::Body::Garbage;
            else if (value == "drop")
                f.body = Fault::Body::Drop;
            else if (value == "normal")
                f.body = Fault::Body::Normal;
            else
                return fail("bad body " + value);
        } else if (key == "callbacks") {
            // A comma-separated list gives one callback per name, in the order written.
            for (auto& name : splitList(value)) f.addCallback(name);
        } else if (key == "messages") {
            for (auto& k : splitList(value)) f.addMessage(k);
        } else if (key == "error_codes") {
            for (auto& k : splitList(value)) f.addErrorCode(k);
        } else if (key == "debug") {
            for (auto& k : splitList(value)) f.addDebugMessage(k);
        } else if (key == "error_msg") {
            f.errorMsg = value;
        } else {
            return fail("unknown setting " + key);
        }
    }
    return f;
}

// ---------------------------------------------------------------- Call

std::optional<std::string> Call::str(const std::string& name) const {
    // Reads a parameter as text whether the client sent a string or a number: 42 gives "42" and
    // 2.5 gives "2.5". A missing name, a boolean, null, an array or an object gives nullopt.
    if (!params.is_object()) return std::nullopt;
    auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    if (it->is_number()) return it->dump();
    return std::nullopt;
}

void Call::errorCode(const std::string& key) {
    // The list appears in the reply with the first code, so a reply without errors has no
    // error_codes key.
    if (!reply.contains("error_codes")) reply["error_codes"] = Json::array();
    reply["error_codes"].push_back(key);
}

// ---------------------------------------------------------------- Impl

struct Server::Impl {
    // root reads options and not o, which has been moved from by then. This depends on options
    // being declared before root, as members are initialised in declaration order.
    explicit Impl(Options o) : options(std::move(o)), root(normaliseRoot(options.rootPath)) {}

    Options options;
    std::string root;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    // Written by the listening thread and read by start() while it waits, hence atomic.
    std::atomic<bool> listenEnded{false};
    int port = 0;

    // State: services, routes, faults, accounts. Handlers run with it held.
    mutable std::recursive_mutex mu;
    std::map<std::string, ServiceEntry> services;  // name -> entry
    std::vector<RawRoute> routes;
    std::map<std::string, Fault> faults;
    std::map<std::string, Account> accounts;  // user id -> account
    // Only counts up, so an id is not given out twice in one server.
    int nextUserId = 1001;
    Json events = Json::array();
    Json logs = Json::array();
    Json resets = Json::array();
    Json gameDatas;

    // Recording has its own lock so tests can wait while a reply is delayed.
    mutable std::mutex recMu;
    // Signalled for a new request and for a filled-in status; waitForRequests sleeps on it.
    mutable std::condition_variable recCv;
    // Grows at the end, so an index from record stays right until clearRequests empties the list.
    std::vector<RecordedRequest> recorded;

    // Delays end early when the server stops.
    std::mutex stopMu;
    std::condition_variable stopCv;
    // Guarded by stopMu; set by stop() and cleared again by start().
    bool stopping = false;

    void log(const std::string& line) const {
        if (options.verbose) std::fprintf(stderr, "[DEVSERVER] %s\n", line.c_str());
    }

    std::string nameForPath(const std::string& path) const {
        // The first match in name order wins when two services share a path. An unknown path is
        // returned as its own name, so it can still be recorded and given a fault. The caller
        // holds mu.
        for (const auto& [name, entry] : services)
            if (entry.path == path) return name;
        return path;
    }

    // Gives the index that setReplyStatus needs once the answer is known.
    size_t record(RecordedRequest r) {
        std::lock_guard lock(recMu);
        recorded.push_back(std::move(r));
        recCv.notify_all();
        return recorded.size() - 1;
    }
    void setReplyStatus(size_t index, int status) {
        std::lock_guard lock(recMu);
        // clearRequests may have run while the reply was being made; an index beyond the list is
        // then ignored.
        if (index < recorded.size()) recorded[index].replyStatus = status;
        recCv.notify_all();
    }

    // A fault set for the name comes before the "*" one, and the two are not combined. Each call
    // uses up one of a limited number of times: with times = 2 the first call leaves 1, the second
    // leaves 0 and erases the fault.
    std::optional<Fault> takeFault(const std::string& name) {
        std::lock_guard lock(mu);
        auto it = faults.find(name);
        if (it == faults.end()) it = faults.find("*");
        if (it == faults.end()) return std::nullopt;
        // Copied before the countdown, because the erase below would destroy the entry.
        Fault f = it->second;
        if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
        return f;
    }

    void sleepFor(int ms) {
        if (ms <= 0) return;
        std::unique_lock lock(stopMu);
        // The predicate covers both early wake-ups and a stop that came before the wait. The calls
        // to deliver hold no other lock, so a delayed reply does not hold up other requests.
        stopCv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
    }

    // Writes the answer, with the fault's body mode, status and delay. Gives the
    // status answered (0 for a dropped connection).
    int deliver(httplib::Response& res, const std::optional<Fault>& fault, int status,
                std::string body, const std::string& contentType) {
        if (fault) {
            sleepFor(fault->delayMs);
            // Applies with every body mode, so an empty or garbage body can come with any status.
            if (fault->status) status = *fault->status;
            switch (fault->body) {
                case Fault::Body::Empty:
                    body.clear();
                    break;
                case Fault::Body::Garbage:
                    body = kGarbage;
                    break;
                case Fault::Body::Drop:
                    // Headers promise a body that never comes; the connection closes.
                    res.status = status;
                    // Returning false makes httplib give up on the 4096 bytes it announced and
                    // close the connection, which the client sees as a broken reply.
                    res.set_content_provider(
                        4096, contentType,
                        [](size_t, size_t, httplib::DataSink&) { return false; });
                    return 0;
                case Fault::Body::Normal:
                    break;
            }
        }
        res.status = status;
        res.set_content(body,
                        fault && fault->body == Fault::Body::Garbage ? "text/html" : contentType);
        return status;
    }

    // Appends the fault's entries after those the handler wrote. An empty list adds no key to the
    // reply, and a value that is not an array is replaced by one.
    static void addList(Json& reply, const char* key, const Json& extra) {
        if (!extra.is_array() || extra.empty()) return;
        if (!reply.contains(key) || !reply[key].is_array()) reply[key] = Json::array();
        for (const auto& e : extra) reply[key].push_back(e);
    }

    // Looks up the service, decodes the form, records the request, runs the handler, applies a
    // fault, answers and fills in the recorded status. Bad requests and unknown services take the
    // same path, so faults reach them too.
    void handleService(Server& self, const httplib::Request& req, httplib::Response& res,
                       const std::string& sub) {
        std::string name;
        ServiceHandler handler;
        {
            std::lock_guard lock(mu);
            name = nameForPath(sub);
            auto it = services.find(name);
            // The handler is copied out, so the lock need not be held while the body is decoded.
            if (it != services.end()) handler = it->second.handler;
        }
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = sub;
        rec.service = name;
        rec.contentType = req.get_header_value("Content-Type");

        Call call{self, name, Json::object()};
        auto form = parseForm(req.body);
        auto field = form.find("json");
        std::string why;
        if (field == form.end()) {
            why = "missing form field json";
        } else {
            // Parsing does not throw; bad JSON comes back as a discarded value, which is told
            // apart below from valid JSON of the wrong type.
            call.params = Json::parse(field->second, nullptr, false);
            if (call.params.is_discarded()) {
                why = "form field json is not JSON";
                call.params = Json::object();
            } else if (!call.params.is_object()) {
                why = "form field json is not an object";
            } else {
                rec.decoded = true;
                rec.params = call.params;
            }
        }
        // Recorded before the handler runs and before any delay, so a waiting test sees the
        // request while its reply is still pending. The status is added at the end.
        size_t index = record(rec);

        if (!rec.decoded) {
            call.status = 400;
            call.reply = {{"error_msg", "bad request: " + why}};
        } else if (!handler) {
            call.status = 404;
            call.reply = {{"error_msg", "unknown service " + sub}};
        } else {
            try {
                // Handlers run one at a time with the state lock held. The mutex is recursive, so
                // they can call Server methods that lock it again. It is released before deliver,
                // where a delay may sleep.
                std::lock_guard lock(mu);
                handler(call);
            } catch (const std::exception& e) {
                call.status = 500;
                // Replaces whatever the handler had put in the reply before it threw.
                call.reply = {{"error_msg", std::string("internal error: ") + e.what()}};
            }
        }

        // Taken after the handler, whose changes to accounts or events therefore stand even when
        // the client never gets a usable answer.
        auto fault = takeFault(name);
        if (fault) {
            addList(call.reply, "callbacks", fault->callbacks);
            addList(call.reply, "messages", fault->messages);
            addList(call.reply, "error_codes", fault->errorCodes);
            addList(call.reply, "debugMessages", fault->debugMessages);
            if (fault->errorMsg) call.reply["error_msg"] = *fault->errorMsg;
            // Comes last, so the patch can overwrite anything set above; a null in it removes a
            // key.
            if (!fault->replyPatch.is_null()) call.reply.merge_patch(fault->replyPatch);
        }
        int answered = deliver(res, fault, call.status, call.reply.dump(), "application/json");
        setReplyStatus(index, answered);
        log(req.method + " " + sub + " (" + name + ") -> " + std::to_string(answered));
    }

    // Returns false when no route fits, which leaves the request to dispatch. Routes are tried in
    // the order they were added and the first match wins.
    bool handleRaw(const httplib::Request& req, httplib::Response& res) {
        RawRoute route;
        std::smatch m;
        bool found = false;
        {
            std::lock_guard lock(mu);
            for (const auto& r : routes) {
                if (r.method != req.method) continue;
                if (std::regex_match(req.path, m, r.pattern)) {
                    // Copied because addRoute may change the list as soon as the lock is gone. The
                    // match m points into req.path and not into the route, so it stays valid.
                    route = r;
                    found = true;
                    break;
                }
            }
        }
        if (!found) return false;
        RawRequest raw;
        raw.method = req.method;
        raw.path = req.path;
        // Element 0 is the whole path and element 1 the first group: "/bucket/cat.png" on the
        // bucket route gives "cat.png" as element 1.
        for (const auto& g : m) raw.matches.push_back(g.str());
        for (const auto& [k, v] : req.params) raw.query.emplace(k, v);
        for (const auto& [k, v] : req.headers) raw.headers.emplace(k, v);
        raw.body = req.body;

        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.service = route.name;
        rec.contentType = req.get_header_value("Content-Type");
        Json q = Json::object();
        // In the recorded parameters a repeated query key keeps its last value.
        for (const auto& [k, v] : req.params) q[k] = v;
        rec.params = q;
        rec.decoded = true;
        size_t index = record(rec);

        RawResponse out;
        try {
            // The same lock as for services, so raw handlers and service handlers do not run at
            // the same time.
            std::lock_guard lock(mu);
            out = route.handler(raw);
        } catch (const std::exception& e) {
            out = RawResponse{500, "text/plain", std::string("internal error: ") + e.what(), {}};
        }
        for (const auto& [k, v] : out.headers) res.set_header(k, v);
        int answered =
            deliver(res, takeFault(route.name), out.status, std::move(out.body), out.contentType);
        // A ranged GET of a whole body is answered with the part asked for.
        if (answered == 200 && !req.ranges.empty()) answered = res.status = 206;
        setReplyStatus(index, answered);
        log(req.method + " " + req.path + " (" + route.name + ") -> " + std::to_string(answered));
        return true;
    }

    // Calls the server's public methods directly. It neither records the request nor takes a
    // fault, so a fault on "*" can still be cleared from here and polling does not add to the list
    // it reads.
    void handleControl(Server& self, const httplib::Request& req, httplib::Response& res) {
        std::string what = req.path.substr(std::string("/_devserver/").size());
        std::multimap<std::string, std::string> settings;
        for (const auto& [k, v] : req.params) settings.emplace(k, v);
        auto service = req.get_param_value("service");
        Json out = Json::object();
        if (what == "requests") {
            out = Json::array();
            for (const auto& r : self.requests())
                out.push_back({{"method", r.method},
                               {"path", r.path},
                               {"service", r.service},
                               {"params", r.params},
                               {"status", r.replyStatus}});
        } else if (what == "requests/clear") {
            self.clearRequests();
        } else if (what == "fault") {
            std::string error;
            // For "/_devserver/fault?service=startup&status=500&times=1" this gives a fault with
            // status 500 for one request, stored below under "startup".
            auto f = parseFault(settings, &error);
            if (!f || service.empty()) {
                res.status = 400;
                out = {{"error", service.empty() ? "missing service" : error}};
            } else {
                self.setFault(service, *f);
                out = {{"fault", service}};
            }
        } else if (what == "fault/clear") {
            // Without a service name all faults go; with one, only that entry, and a fault on "*"
            // stays.
            if (service.empty())
                self.clearFaults();
            else
                self.clearFault(service);
        } else if (what == "users") {
            out = self.users();
        } else {
            res.status = 404;
            out = {{"error", "unknown control " + what}};
        }
        res.set_content(out.dump(2), "application/json");
    }

    // The order matters: control paths come first, then raw routes, then services. With the root
    // "/" each POST path starts with the root, so a raw route tried after the services would never
    // see a POST.
    void dispatch(Server& self, const httplib::Request& req, httplib::Response& res) {
        if (req.path.rfind("/_devserver/", 0) == 0) return handleControl(self, req, res);
        if (handleRaw(req, res)) return;
        // With the root "/api/" the path "/api/startup" is passed on as "startup".
        if (req.method == "POST" && req.path.rfind(root, 0) == 0)
            return handleService(self, req, res, req.path.substr(root.size()));
        // Requests that nothing handles are recorded as well, under their path, so a test can find
        // a call to a wrong address.
        RecordedRequest rec;
        rec.method = req.method;
        rec.path = req.path;
        rec.service = req.path;
        rec.replyStatus = 404;
        record(rec);
        res.status = 404;
        res.set_content(Json{{"error_msg", "not found"}}.dump(), "application/json");
    }
};

// ---------------------------------------------------------------- Server

Server::Server(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->gameDatas = impl_->options.gameDatas;
    // Comes before the extensions, which can therefore replace a built-in service by adding one
    // with the same name.
    installAccountServices(*this);
    // Accounts: the seed file when given, else the built-in test account.
    bool seeded = false;
    if (!impl_->options.usersFile.empty()) {
        std::ifstream in(impl_->options.usersFile);
        // A missing file gives null and broken JSON a discarded value. Neither is an object, so
        // both lead to the warning and the built-in accounts.
        Json seed = in ? Json::parse(in, nullptr, false) : Json();
        if (!seed.is_object()) {
            std::fprintf(stderr, "[DEVSERVER] cannot read users file %s, using the built-in seed\n",
                         impl_->options.usersFile.c_str());
        } else {
            seeded = true;
            for (const auto& a : seed.value("accounts", Json::array())) {
                if (!a.is_object()) continue;
                Json made;
                // The keys decide the kind, in this order: e-mail with password, Facebook token
                // with id, then device. An entry that fits none is skipped.
                if (a.contains("email") && a.contains("password"))
                    made = addEmailAccount(a.value("email", ""), a.value("password", ""),
                                           a.value("nickname", ""));
                else if (a.contains("fb_token") && a.contains("fb_id"))
                    made = addFacebookAccount(a.value("fb_token", ""), a.value("fb_id", ""),
                                              a.value("name", ""));
                else if (a.contains("deviceid"))
                    made = addDeviceAccount(a.value("deviceid", ""));
                else
                    continue;
                // The optional record is merged over the new account's defaults; the id is not
                // changed by it, as patchUser puts it back.
                Json patch = a.value("record", Json::object());
                if (!patch.empty()) patchUser(made.value("user_id", ""), patch);
            }
            if (seed.contains("gamedatas")) impl_->gameDatas = seed["gamedatas"];
        }
    }
    if (!seeded && !impl_->options.testEmail.empty())
        addEmailAccount(impl_->options.testEmail, impl_->options.testPassword,
                        impl_->options.testNickname);
    // A readable users file replaces the admin account as well as the test account.
    if (!seeded && !impl_->options.adminEmail.empty()) {
        Json admin = addEmailAccount(impl_->options.adminEmail, impl_->options.adminPassword,
                                     impl_->options.adminNickname);
        patchUser(admin.value("user_id", ""), {{"admin", true}});
    }
    // Runs last and in name order, when the options, the accounts and the account services are in
    // place.
    for (const auto& [name, extension] : extensionRegistry()) extension(*this);
}

// The listening thread uses impl_, and destroying a std::thread that is still joinable ends the
// program, so it must be joined first.
Server::~Server() { stop(); }

bool Server::start() {
    // A second call changes nothing and reports success.
    if (running()) return true;
    {
        std::lock_guard lock(impl_->stopMu);
        // Reset for a restart; otherwise the delays of the new run would end at once.
        impl_->stopping = false;
    }
    impl_->http = std::make_unique<httplib::Server>();
    auto& http = *impl_->http;
    // 64 << 20 is 67108864 bytes, or 64 MiB, the largest request body accepted.
    http.set_payload_max_length(64u << 20);
    // No SO_REUSEPORT: a port already in use must fail to bind, not be shared.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes),
                   sizeof(yes));
    });
    http.set_keep_alive_max_count(100);
    // stop() waits for every held connection until its keep-alive wait ends, so
    // that wait is short; one second still lets a client's request follow its
    // connect on a loaded machine (a new connection waits the same way).
    http.set_keep_alive_timeout(1);
    // All four methods go to one handler with a pattern that takes any path, so routing is decided
    // in dispatch and routes can still be added while the server runs.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        impl_->dispatch(*this, req, res);
    };
    http.Get(".*", handler);
    http.Post(".*", handler);
    http.Put(".*", handler);
    http.Delete(".*", handler);
    int port = impl_->options.port;
    if (port == 0) {
        // Gives the port that the system chose, or a negative number on failure. No thread exists
        // yet when start() gives up here, so running() stays false.
        port = http.bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
    } else if (!http.bind_to_port("127.0.0.1", port)) {
        return false;
    }
    // Stored before the thread starts, so a handler that builds a URL from baseUrl() finds the
    // right port.
    impl_->port = port;
    impl_->listenEnded = false;
    // The port is bound before this point so that a failure can be returned to the caller; the
    // thread only accepts connections.
    impl_->thread = std::thread([this] {
        impl_->http->listen_after_bind();
        // Lets the wait below end even if the accept loop finishes before it is ever seen running.
        impl_->listenEnded = true;
    });
    // stop() only reaches a server that has entered its accept loop.
    while (!impl_->http->is_running() && !impl_->listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Wakes delayed replies first, then stops accepting, joins the thread and drops the HTTP object.
// Without the wake-up the join would last as long as the longest delay. The checks allow it on a
// server that never started or has already stopped. A handler must not call it, since the join
// would wait for that handler.
void Server::stop() {
    {
        std::lock_guard lock(impl_->stopMu);
        impl_->stopping = true;
    }
    impl_->stopCv.notify_all();
    if (impl_->http) impl_->http->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->http.reset();
}

// Stays true until stop() has joined the thread, even if the accept loop ended by itself.
bool Server::running() const { return impl_->thread.joinable(); }
int Server::port() const { return impl_->port; }
std::string Server::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
std::string Server::rootUrl() const { return baseUrl() + impl_->root; }
const Options& Server::options() const { return impl_->options; }

// A name already in use gets the new path and handler. The path is relative to the root, for
// example "s3file/get".
void Server::addService(const std::string& name, const std::string& path, ServiceHandler handler) {
    std::lock_guard lock(impl_->mu);
    impl_->services[name] = ServiceEntry{path, std::move(handler)};
}

std::string Server::pathOf(const std::string& name) const {
    std::lock_guard lock(impl_->mu);
    auto it = impl_->services.find(name);
    // An unknown name is returned unchanged, the counterpart of nameForPath, which returns an
    // unknown path.
    return it == impl_->services.end() ? name : it->second.path;
}

bool Server::hasService(const std::string& name) const {
    std::lock_guard lock(impl_->mu);
    return impl_->services.count(name) > 0;
}

void Server::addRoute(const std::string& name, const std::string& method,
                      const std::string& pattern, RawHandler handler) {
    std::lock_guard lock(impl_->mu);
    auto& routes = impl_->routes;
    // A route replaces the one with the same name and goes to the end of the list, so it is tried
    // after the routes already there.
    routes.erase(std::remove_if(routes.begin(), routes.end(),
                                [&](const RawRoute& r) { return r.name == name; }),
                 routes.end());
    routes.push_back(RawRoute{name, method, std::regex(pattern), std::move(handler)});
}

void Server::addStaticDir(const std::string& name, const std::string& urlPrefix,
                          const std::string& dir) {
    // "/videohost" becomes "/videohost/", so a path such as "/videohost2/a" does not match.
    std::string prefix = normaliseRoot(urlPrefix);
    std::string escaped;
    for (char c : prefix) {
        // The prefix goes into a regular expression, so its special characters are escaped:
        // "/v1.2/" becomes "/v1\.2/" and matches only itself.
        if (std::string(".^$|()[]{}*+?\\").find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    // The group also takes slashes, so files in subfolders are found. The file is read anew for
    // each request, and an edited file shows without a restart.
    addRoute(name, "GET", escaped + "(.*)", [dir](const RawRequest& req) {
        const std::string& rel = req.matches.size() > 1 ? req.matches[1] : "";
        // Must come before the path is joined to the folder, since the client chose the text.
        if (!safeRelativePath(rel)) return RawResponse{400, "text/plain", "bad path", {}};
        std::ifstream in(dir + "/" + rel, std::ios::binary);
        if (!in) return RawResponse{404, "text/plain", "not found", {}};
        std::ostringstream data;
        data << in.rdbuf();
        return RawResponse{200, contentTypeOf(rel), data.str(), {}};
    });
}

void Server::setFault(const std::string& name, Fault fault) {
    std::lock_guard lock(impl_->mu);
    // Zero times means no fault, so this also takes away one set earlier under the name.
    if (fault.times == 0) {
        impl_->faults.erase(name);
        return;
    }
    impl_->faults[name] = std::move(fault);
}

void Server::clearFault(const std::string& name) {
    std::lock_guard lock(impl_->mu);
    impl_->faults.erase(name);
}

void Server::clearFaults() {
    std::lock_guard lock(impl_->mu);
    impl_->faults.clear();
}

std::vector<RecordedRequest> Server::requests() const {
    std::lock_guard lock(impl_->recMu);
    // The copy is made under the lock, so the caller can read it while new requests arrive.
    return impl_->recorded;
}

std::vector<RecordedRequest> Server::requests(const std::string& service) const {
    std::lock_guard lock(impl_->recMu);
    std::vector<RecordedRequest> out;
    for (const auto& r : impl_->recorded)
        if (r.service == service) out.push_back(r);
    return out;
}

std::optional<RecordedRequest> Server::lastRequest(const std::string& service) const {
    std::lock_guard lock(impl_->recMu);
    // Searched from the end, so the newest request for the service is found first.
    for (auto it = impl_->recorded.rbegin(); it != impl_->recorded.rend(); ++it)
        if (it->service == service) return *it;
    return std::nullopt;
}

size_t Server::requestCount(const std::string& service) const {
    std::lock_guard lock(impl_->recMu);
    return std::count_if(impl_->recorded.begin(), impl_->recorded.end(),
                         [&](const RecordedRequest& r) { return r.service == service; });
}

void Server::clearRequests() {
    std::lock_guard lock(impl_->recMu);
    impl_->recorded.clear();
}

bool Server::waitForRequests(const std::string& service, size_t n,
                             std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->recMu);
    // The wait gives up recMu, so requests can still be recorded. Requests from before the call
    // count too, and the result is false when the timeout passes with fewer than n. A counted
    // request may still be waiting for its reply status.
    return impl_->recCv.wait_for(lock, timeout, [&] {
        return static_cast<size_t>(std::count_if(
                   impl_->recorded.begin(), impl_->recorded.end(),
                   [&](const RecordedRequest& r) { return r.service == service; })) >= n;
    });
}

// ---------------------------------------------------------------- accounts

std::string Server::newSessionToken() {
    // 20 bytes give 40 hex digits, the same form as the SHA-1 token of a device account.
    unsigned char bytes[20];
    // RAND_bytes returns 1 on success; otherwise the bytes are taken from std::random_device.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device rd;
        for (auto& b : bytes) b = static_cast<unsigned char>(rd());
    }
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Merges the given fields over a full set of defaults, so a record has the usual keys even when
// the caller sets one or two. The first account gets id "1001" and, unless overridden, the
// nickname "utilisateur1001". A null in the given record removes a default.
Account& Server::createAccount(Json record) {
    std::lock_guard lock(impl_->mu);
    std::string id = std::to_string(impl_->nextUserId++);
    Json base = {{"user_id", id},
                 {"user_token", newSessionToken()},
                 {"email", ""},
                 {"nickname", "utilisateur" + id},
                 {"name", ""},
                 {"fb_id", "0"},
                 {"admin", false},
                 {"debugUser", false},
                 {"mode", "device"},
                 {"items", Json::array()},
                 {"collections", Json::array()},
                 {"ab", Json::object()}};
    base.merge_patch(record);
    // Set again after the merge, because the id in the record must equal the key in the map.
    base["user_id"] = id;
    // A std::map does not move its elements, so the returned reference holds while more accounts
    // are added.
    Account& a = impl_->accounts[id];
    a.record = std::move(base);
    return a;
}

Json Server::addEmailAccount(const std::string& email, const std::string& password,
                             const std::string& nickname) {
    std::lock_guard lock(impl_->mu);
    // Stored in lower case because accountByEmail compares in lower case. The login token is the
    // hash of this form followed by the password, so the case of the address does not matter but
    // that of the password does.
    std::string mail = lower(email);
    Account& a = createAccount(
        {{"email", mail}, {"nickname", nickname}, {"name", nickname}, {"mode", "email"}});
    a.loginToken = sha1Hex(mail + password);
    return a.record;
}

Json Server::addDeviceAccount(const std::string& deviceid) {
    std::lock_guard lock(impl_->mu);
    Account& a = createAccount({{"mode", "device"}});
    a.deviceid = deviceid;
    // The device token is what the client computes for every device login.
    a.record["user_token"] = sha1Hex(deviceid + deviceid);
    return a.record;
}

Json Server::addFacebookAccount(const std::string& fbToken, const std::string& fbId,
                                const std::string& name) {
    std::lock_guard lock(impl_->mu);
    // The token is stored even when the account exists, so several tokens can lead to one Facebook
    // id.
    impl_->options.fbAccounts[fbToken] = {{"fb_id", fbId}, {"name", name}};
    // An existing account is returned as it is, and the name given here goes only into the token's
    // entry.
    if (Account* existing = accountByFbId(fbId)) return existing->record;
    Account& a = createAccount({{"fb_id", fbId}, {"mode", "fb"}});
    return a.record;
}

std::optional<Json> Server::user(const std::string& userId) const {
    std::lock_guard lock(impl_->mu);
    auto it = impl_->accounts.find(userId);
    if (it == impl_->accounts.end()) return std::nullopt;
    return it->second.record;
}

std::optional<Json> Server::userByEmail(const std::string& email) const {
    std::lock_guard lock(impl_->mu);
    // The lookup is not const because it hands out a pointer that can be written through; here the
    // record is only read and copied.
    if (auto* a = const_cast<Server*>(this)->accountByEmail(email)) return a->record;
    return std::nullopt;
}

std::optional<Json> Server::userByToken(const std::string& userToken) const {
    std::lock_guard lock(impl_->mu);
    if (auto* a = const_cast<Server*>(this)->accountByToken(userToken)) return a->record;
    return std::nullopt;
}

void Server::patchUser(const std::string& userId, const Json& patch) {
    std::lock_guard lock(impl_->mu);
    auto it = impl_->accounts.find(userId);
    if (it == impl_->accounts.end()) return;
    // Nested objects are merged, arrays are replaced whole and a null removes its key. An unknown
    // id was ignored above.
    it->second.record.merge_patch(patch);
    it->second.record["user_id"] = userId;
}

Json Server::users() const {
    std::lock_guard lock(impl_->mu);
    Json out = Json::object();
    for (const auto& [id, a] : impl_->accounts) out[id] = a.record;
    return out;
}

// The pointer stays valid, as accounts are not erased, but the lock ends with this call. Use the
// account while holding mu, as handlers do, or another thread may change it meanwhile.
Account* Server::accountById(const std::string& userId) {
    std::lock_guard lock(impl_->mu);
    auto it = impl_->accounts.find(userId);
    return it == impl_->accounts.end() ? nullptr : &it->second;
}

Account* Server::accountByToken(const std::string& userToken) {
    std::lock_guard lock(impl_->mu);
    // A record without a token reads as "" below, so an empty search text would match it.
    if (userToken.empty()) return nullptr;
    for (auto& [id, a] : impl_->accounts)
        if (a.record.value("user_token", "") == userToken) return &a;
    return nullptr;
}

Account* Server::accountByEmail(const std::string& email) {
    std::lock_guard lock(impl_->mu);
    std::string mail = lower(email);
    if (mail.empty()) return nullptr;
    // Accounts without a login token are passed over: a device or Facebook account may have an
    // e-mail in its record but has no password to log in with.
    for (auto& [id, a] : impl_->accounts)
        if (!a.loginToken.empty() && a.record.value("email", "") == mail) return &a;
    return nullptr;
}

Account* Server::accountByDevice(const std::string& deviceid) {
    std::lock_guard lock(impl_->mu);
    // Accounts of other kinds are given no device id, so an empty one must not be searched for.
    if (deviceid.empty()) return nullptr;
    for (auto& [id, a] : impl_->accounts)
        if (a.deviceid == deviceid) return &a;
    return nullptr;
}

Account* Server::accountByFbId(const std::string& fbId) {
    std::lock_guard lock(impl_->mu);
    // "0" is the default fb_id in createAccount and stands for no Facebook link; searching for it
    // would return an unrelated account.
    if (fbId.empty() || fbId == "0") return nullptr;
    for (auto& [id, a] : impl_->accounts)
        if (a.record.value("fb_id", "") == fbId) return &a;
    return nullptr;
}

void Server::recordEvent(Json params) {
    std::lock_guard lock(impl_->mu);
    impl_->events.push_back(std::move(params));
}
void Server::recordLog(std::string text) {
    std::lock_guard lock(impl_->mu);
    impl_->logs.push_back(std::move(text));
}
void Server::recordPasswordReset(std::string email) {
    std::lock_guard lock(impl_->mu);
    impl_->resets.push_back(std::move(email));
}
Json Server::events() const {
    std::lock_guard lock(impl_->mu);
    // Returned as a copy, in the order recorded, like the logs and resets below. clearRequests
    // does not touch these lists.
    return impl_->events;
}
Json Server::serverLogs() const {
    std::lock_guard lock(impl_->mu);
    return impl_->logs;
}
Json Server::passwordResets() const {
    std::lock_guard lock(impl_->mu);
    return impl_->resets;
}
void Server::setGameDatas(Json gamedatas) {
    std::lock_guard lock(impl_->mu);
    // Replaces the whole value, whether it came from the options or from the users file; nothing
    // is merged.
    impl_->gameDatas = std::move(gamedatas);
}
Json Server::gameDatas() const {
    std::lock_guard lock(impl_->mu);
    return impl_->gameDatas;
}

}  // namespace devserver
