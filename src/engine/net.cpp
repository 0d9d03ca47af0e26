/*
 * Runs HTTP requests, file downloads and connection probes without blocking, on one curl multi
 * handle that is driven by poll(). Starting a call builds a Transfer, sets its curl options and
 * hands it to start(); a start that fails is put into the deferred list instead of calling the
 * listener at once. Each poll() lets curl move bytes through onBody, turns progress and finished
 * transfers into queued events, and only then runs the listeners, so that these may start or
 * cancel transfers themselves. All of it shares the single State, which has no lock, so the calls
 * must come from one thread. The last part encodes and decodes URL text and strips URLs for the
 * log.
 */
#include "engine/net.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "engine/curllib.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace engine::net {
namespace {

const Logger llog("NET");
namespace fs = std::filesystem;

// Selects what onBody does with incoming bytes and which events finish() builds.
enum class Kind { Request, Download, Probe };

// One curl transfer and all it owns. Curl is given raw pointers to this object and to errbuf, so
// it must not move while the easy handle lives; that is why State keeps it behind a unique_ptr.
struct Transfer {
    RequestId id = 0;
    Kind kind = Kind::Request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string method;
    std::string url;
    char errbuf[CURL_ERROR_SIZE] = {};

    // Only the listener that matches kind is set. The starting functions replace an empty one with
    // a do-nothing lambda, so events can call it without a check.
    ResponseListener onResponse;
    DownloadListener onDownload;
    std::function<void(bool)> onProbe;

    // Request
    std::string body;
    size_t maxBody = 0;
    // Set when onBody stops at maxBody, so that finish() can tell this from other write errors
    // curl reports.
    bool overflow = false;

    // Download
    std::string target;     // final path
    std::string writePath;  // where bytes go (target or a .part name)
    FILE* fp = nullptr;
    // True once an answer has arrived; until then a download reports neither Began nor Progress.
    bool began = false;
    bool writeFailed = false;
    // Bytes written to the file; the body of an error page is not counted.
    long long received = 0;
    // The value of received last told to the listener; -1 means that Began has not been sent.
    long long reported = -1;

    ~Transfer() {
        if (fp) std::fclose(fp);
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

// One listener call waiting for delivery. Its arguments are bound by value, because the Transfer
// is usually gone when a final event runs.
struct Event {
    RequestId id{};
    std::function<void()> call{};
    std::string file{};  // a finished download's file, removed if cancelled before delivery
};

struct State {
    std::map<RequestId, std::unique_ptr<Transfer>> transfers;
    std::vector<Event> deferred;  // failures found before a transfer could start
    std::set<RequestId> cancelledInPoll;
    // Ids with events of this poll round not yet delivered, with the file that a
    // finished download wrote ("" for others).
    std::map<RequestId, std::string> undelivered;
    // Ids count up from 1, and makeTransfer() uses one up even when the transfer then fails to
    // start.
    RequestId nextId = 1;
    bool polling = false;
    std::function<void(const std::string&, const std::string&)> downloadHook;

    // The network library is loaded for the first transfer, not for a look at
    // whether one runs; null when it cannot be (every transfer then fails).
    CURLM* multi() {
        // A failed load is remembered in unavailable_, so it is tried and logged once, not again
        // for each transfer.
        if (!multi_ && !unavailable_) {
            std::string why;
            if (curllib::load(&why)) multi_ = curl_multi_init();
            if (!multi_) {
                unavailable_ = true;
                llog("no transfers: " + (why.empty() ? std::string("no multi handle") : why));
            }
        }
        return multi_;
    }
    ~State() {
        if (!multi_) return;
        // Order matters: the easy handles leave the multi handle first, then clearing the map
        // frees them, and the multi handle is freed last.
        for (auto& [id, t] : transfers) curl_multi_remove_handle(multi_, t->easy);
        transfers.clear();
        curl_multi_cleanup(multi_);
    }

  private:
    CURLM* multi_ = nullptr;
    bool unavailable_ = false;
};

State& state() {
    static State s;
    return s;
}

// Curl's write callback, run inside curl_multi_perform(). Any return value other than the length
// offered makes curl abort the transfer with a write error.
size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    if (t->kind == Kind::Request) {
        // A body of exactly maxBody bytes is still accepted. With maxBody 100 and 90 bytes held, a
        // chunk of 10 fits, while one of 11 aborts.
        if (t->body.size() + len > t->maxBody) {
            t->overflow = true;
            return 0;  // aborts the transfer
        }
        t->body.append(data, len);
        return len;
    }
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    t->began = true;
    if (status >= 400) return len;  // an error page is not the file asked for
    // The file is opened at the first bytes of a good answer, so a failed connection or an error
    // page does not truncate a file already at the target.
    if (!t->fp) {
        std::error_code ec;
        // The error code is not looked at: if the folder is missing, the fopen below fails and
        // reports it.
        fs::create_directories(fs::path(t->writePath).parent_path(), ec);
        t->fp = std::fopen(t->writePath.c_str(), "wb");
        if (!t->fp) {
            t->writeFailed = true;
            return 0;
        }
    }
    if (std::fwrite(data, 1, len, t->fp) != len) {
        t->writeFailed = true;
        return 0;
    }
    t->received += static_cast<long long>(len);
    return len;
}

// Options shared by requests, downloads and probes. The private pointer is how poll() gets from a
// finished curl handle back to its Transfer.
void commonOptions(Transfer& t) {
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    // Keeps curl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so a server cannot send the transfer on to file:
    // or another protocol.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
}

void httpOptions(Transfer& t, const std::string& method, const Headers& headers,
                 const std::string& body) {
    CURL* e = t.easy;
    commonOptions(t);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    for (const auto& [name, value] : headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    // No "Expect: 100-continue" round trip for larger bodies.
    t.headers = curl_slist_append(t.headers, "Expect:");
    // Curl does not copy this list, so it stays in the Transfer and is freed with it.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    if (method == "POST" || !body.empty()) {
        // The size must be set before the body is copied; otherwise curl measures the body as a C
        // string and cuts it at the first zero byte.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    // Setting a body turns the request into a POST. Other methods therefore need their name
    // forced, and so does a GET that carries a body.
    if (method != "POST" && method != "GET")
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    else if (method == "GET" && !body.empty())
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "GET");
}

// Queues a failure for the next poll(), so the caller has the id in hand before its listener hears
// of it.
void defer(RequestId id, std::function<void()> call) {
    state().deferred.push_back({id, std::move(call)});
}

// Prefers the detailed text curl left in errbuf; it starts zeroed, so an empty first byte means
// curl wrote none.
std::string curlMessage(const Transfer& t, CURLcode code) {
    if (t.errbuf[0]) return t.errbuf;
    return curl_easy_strerror(code);
}

// Starts the transfer or, when curl refuses it, reports the failure from poll().
RequestId start(std::unique_ptr<Transfer> t, const std::function<void(const std::string&)>& fail) {
    auto& s = state();
    RequestId id = t->id;
    // The easy handle is null when the library is unavailable, and that test comes first so a null
    // multi handle is never passed on. On failure the Transfer is freed on return, which is why
    // fail holds its own copies.
    if (!t->easy || curl_multi_add_handle(s.multi(), t->easy) != CURLM_OK) {
        llog("could not start a transfer to " + redactUrl(t->url));
        defer(id, [fail] { fail("could not start the transfer"); });
        return id;
    }
    s.transfers.emplace(id, std::move(t));
    return id;
}

std::unique_ptr<Transfer> makeTransfer(Kind kind, std::string url) {
    auto t = std::make_unique<Transfer>();
    t->id = state().nextId++;
    t->kind = kind;
    t->url = std::move(url);
    // A null easy handle is a valid result: callers skip the curl options and start() reports the
    // failure.
    t->easy = state().multi() ? curl_easy_init() : nullptr;
    return t;
}

// Closes and deletes what a failed or cancelled download wrote. A .part file is always deleted; a
// direct target only when bytes were stored, so a download that got nothing does not delete an
// older file there.
void removePartial(Transfer& t) {
    if (t.fp) {
        std::fclose(t.fp);
        t.fp = nullptr;
    }
    if (!t.writePath.empty() && (t.writePath != t.target || t.received > 0)) {
        std::error_code ec;
        fs::remove(t.writePath, ec);
    }
}

// Takes a snapshot for the listener. The path is the final target even while bytes still go to a
// .part file, and bytesEstimated is -1 when the server gave no length. The easy handle must still
// exist.
DownloadEvent downloadEvent(const Transfer& t, Phase phase) {
    DownloadEvent ev;
    ev.id = t.id;
    ev.phase = phase;
    ev.url = t.url;
    ev.path = t.target;
    ev.bytesTransferred = t.received;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &ev.status);
    curl_off_t len = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len);
    ev.bytesEstimated = len;
    return ev;
}

// Began and Progress events due for a running download.
void progressEvents(Transfer& t, std::vector<Event>& out) {
    if (!t.began) return;
    auto listener = t.onDownload;
    if (t.reported < 0) {
        auto ev = downloadEvent(t, Phase::Began);
        out.push_back({t.id, [listener, ev] { listener(ev); }});
        t.reported = 0;
    }
    if (t.received != t.reported) {
        auto ev = downloadEvent(t, Phase::Progress);
        out.push_back({t.id, [listener, ev] { listener(ev); }});
        t.reported = t.received;
    }
}

// The final events of a transfer that curl reports done.
void finish(Transfer& t, CURLcode code, std::vector<Event>& out) {
    if (t.kind == Kind::Probe) {
        bool up = code == CURLE_OK;
        auto listener = t.onProbe;
        out.push_back({t.id, [listener, up] { listener(up); }});
        return;
    }
    if (t.kind == Kind::Request) {
        Response r;
        r.id = t.id;
        r.url = t.url;
        // Only transport failures and the size limit count as errors here. A 404 arrives as a
        // normal response with its status, and a body cut short by an error is not passed on.
        if (code != CURLE_OK) {
            r.isError = true;
            r.errorMessage = t.overflow ? "answer too large" : curlMessage(t, code);
            llog("request failed: " + t.method + " " + redactUrl(t.url) + " (" + r.errorMessage +
                 ")");
        } else {
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
            r.response = std::move(t.body);
        }
        auto listener = t.onResponse;
        out.push_back({t.id, [listener, r = std::move(r)] { listener(r); }});
        return;
    }
    // Download
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // An answer without a body never reaches onBody, so it is marked here; the listener still gets
    // Began before Ended.
    if (code == CURLE_OK && status > 0) t.began = true;
    std::string error;
    if (code != CURLE_OK)
        error = t.writeFailed ? "could not write " + t.writePath : curlMessage(t, code);
    // A status of 400 or more without a curl error skips the file work and sets no error text, so
    // the listener has to look at the event's status.
    if (error.empty() && status < 400) {
        if (!t.fp) t.fp = std::fopen(t.writePath.c_str(), "wb");  // an empty file
        // The result of fclose counts because buffered bytes may only reach the disk now, for
        // example when it is full. The pointer is cleared even on failure, or the destructor would
        // close the file twice.
        bool ok = t.fp && std::fclose(t.fp) == 0;
        t.fp = nullptr;
        if (ok && t.writePath != t.target) {
            std::error_code ec;
            // The .part file lies beside the target, so the complete file takes the target's name
            // in one step and a reader does not see half of it.
            fs::rename(t.writePath, t.target, ec);
            ok = !ec;
        }
        if (!ok) error = "could not write " + t.target;
    }
    if (!error.empty())
        removePartial(t);
    else if (t.fp) {
        std::fclose(t.fp);
        t.fp = nullptr;
    }
    // Reports bytes not yet announced before Ended. A download that failed before any answer gets
    // Ended alone.
    if (error.empty() || t.began) progressEvents(t, out);
    auto ev = downloadEvent(t, Phase::Ended);
    if (!error.empty()) {
        ev.isError = true;
        ev.errorMessage = error;
        llog("download failed: " + redactUrl(t.url) + " (" + error + ")");
    }
    auto listener = t.onDownload;
    out.push_back({t.id, [listener, ev] { listener(ev); }, error.empty() ? t.target : ""});
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Header names are compared without regard to case, as HTTP requires, so a caller's "content-type"
// also counts.
bool hasHeader(const Headers& h, std::string_view name) {
    for (const auto& [n, v] : h)
        if (lower(n) == lower(std::string(name))) return true;
    return false;
}

std::string probeUrl(const std::string& host, int port) {
    bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

const char* phaseName(Phase p) {
    switch (p) {
        case Phase::Began:
            return "began";
        case Phase::Progress:
            return "progress";
        case Phase::Ended:
            return "ended";
    }
    return "";
}

// HTTP statuses and failures both reach the listener from a later poll(), never from inside this
// call.
RequestId request(std::string url, RequestOptions options, ResponseListener listener) {
    auto t = makeTransfer(Kind::Request, std::move(url));
    t->method = options.method;
    t->maxBody = options.maxBodyBytes;
    t->onResponse = listener ? std::move(listener) : [](const Response&) {};
    if (t->easy) {  // without one, start() reports the failure
        httpOptions(*t, options.method, options.headers, options.body);
        curl_easy_setopt(t->easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, options.timeoutMs);
        // Connecting gets at most 15 seconds of the total: a timeout of 30000 gives 15000, one of
        // 5000 stays 5000.
        curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(options.timeoutMs, 15000L));
    }
    auto* raw = t.get();
    // Copies what the failure needs, because start() takes the Transfer over and frees it when
    // curl refuses it.
    auto fail = [id = raw->id, url = raw->url, l = raw->onResponse](const std::string& msg) {
        Response r;
        r.id = id;
        r.isError = true;
        r.url = url;
        r.errorMessage = msg;
        l(r);
    };
    return start(std::move(t), fail);
}

RequestId get(std::string url, Headers headers, ResponseListener listener) {
    RequestOptions o;
    o.headers = std::move(headers);
    return request(std::move(url), std::move(o), std::move(listener));
}

RequestId post(std::string url, std::string body, Headers headers, ResponseListener listener) {
    RequestOptions o;
    o.method = "POST";
    o.headers = std::move(headers);
    o.body = std::move(body);
    return request(std::move(url), std::move(o), std::move(listener));
}

RequestId postForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                   Headers headers, ResponseListener listener) {
    // A Content-Type given by the caller wins; adding a second one would send the header twice.
    if (!hasHeader(headers, "Content-Type"))
        headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return post(std::move(url), formEncode(fields), std::move(headers), std::move(listener));
}

RequestId postJson(std::string url, std::string json, Headers headers, ResponseListener listener) {
    if (!hasHeader(headers, "Content-Type"))
        headers.emplace_back("Content-Type", "application/json");
    return post(std::move(url), std::move(json), std::move(headers), std::move(listener));
}

void setDownloadHook(std::function<void(const std::string&, const std::string&)> fn) {
    state().downloadHook = std::move(fn);
}

RequestId download(std::string url, std::string absolutePath, DownloadListener listener,
                   DownloadOptions options) {
    // The hook runs at once, before the transfer exists and while both strings are still intact;
    // they are moved away below.
    if (auto& hook = state().downloadHook) hook(url, absolutePath);
    auto t = makeTransfer(Kind::Download, std::move(url));
    t->method = options.method;
    t->onDownload = listener ? std::move(listener) : [](const DownloadEvent&) {};
    t->target = std::move(absolutePath);
    // The id in the name keeps two downloads to the same target from writing into one .part file.
    t->writePath = options.atomic ? t->target + ".part-" + std::to_string(t->id) : t->target;
    if (t->easy) {
        httpOptions(*t, options.method, options.headers, options.body);
        curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
        // There is no limit on the total time, so large files may take long; the transfer ends
        // when it stays below 1 byte per second for the stall time. Curl counts that in whole
        // seconds: 2500 ms becomes 2, and 400 ms is raised to 1 because 0 would turn the check
        // off.
        curl_easy_setopt(t->easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(t->easy, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, options.stallTimeoutMs / 1000));
    }
    auto* raw = t.get();
    auto fail = [id = raw->id, url = raw->url, path = raw->target,
                 l = raw->onDownload](const std::string& msg) {
        DownloadEvent ev;
        ev.id = id;
        ev.phase = Phase::Ended;
        ev.isError = true;
        ev.url = url;
        ev.path = path;
        ev.errorMessage = msg;
        l(ev);
    };
    if (raw->target.empty()) {
        RequestId id = raw->id;
        defer(id, [fail] { fail("no target file"); });
        return id;
    }
    return start(std::move(t), fail);
}

// Only opens a connection and sends no HTTP request, so true means that the port accepted, not
// that a web server answers. The method set here is not given to curl.
RequestId probe(std::string host, int port, long timeoutMs, std::function<void(bool)> listener) {
    auto t = makeTransfer(Kind::Probe, probeUrl(host, port));
    t->method = "CONNECT";
    t->onProbe = listener ? std::move(listener) : [](bool) {};
    if (t->easy) {
        commonOptions(*t);
        curl_easy_setopt(t->easy, CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(t->easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(t->easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    }
    auto fail = [l = t->onProbe](const std::string&) { l(false); };
    return start(std::move(t), fail);
}

// Blocks the caller for up to timeoutMs. It uses its own easy handle outside the multi handle, so
// it takes no id, needs no poll() and cannot be cancelled.
bool probeNow(const std::string& host, int port, long timeoutMs) {
    Transfer t;
    t.url = probeUrl(host, port);
    if (!state().multi()) return false;
    t.easy = curl_easy_init();
    if (!t.easy) return false;
    commonOptions(t);
    curl_easy_setopt(t.easy, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(t.easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    return curl_easy_perform(t.easy) == CURLE_OK;
}

// Returns true when something was still pending for the id. During a poll round it also has to
// deal with events already queued; outside one, only with the deferred list and the running
// transfers.
bool cancel(RequestId id) {
    auto& s = state();
    auto pending = s.undelivered.find(id);
    if (pending != s.undelivered.end() && !s.cancelledInPoll.count(id)) {
        // Finished in this round but not yet heard: it counts as not finished.
        s.cancelledInPoll.insert(id);
        if (!pending->second.empty() && !s.transfers.count(id)) {
            std::error_code ec;
            fs::remove(pending->second, ec);
        }
        // A running download with progress events queued is still in transfers and goes on below
        // to be stopped.
        if (!s.transfers.count(id)) return true;
    }
    s.cancelledInPoll.insert(id);
    for (auto it = s.deferred.begin(); it != s.deferred.end(); ++it) {
        if (it->id == id) {
            s.deferred.erase(it);
            return true;
        }
    }
    auto it = s.transfers.find(id);
    if (it == s.transfers.end()) return false;
    // The handle must leave the multi handle before erasing the Transfer frees it.
    curl_multi_remove_handle(s.multi(), it->second->easy);
    if (it->second->kind == Kind::Download) removePartial(*it->second);
    s.transfers.erase(it);
    return true;
}

void cancelAll() {
    // The ids are collected first because cancel() erases from both containers while it works.
    std::vector<RequestId> ids;
    for (const auto& [id, t] : state().transfers) ids.push_back(id);
    for (const auto& e : state().deferred) ids.push_back(e.id);
    for (RequestId id : ids) cancel(id);
}

void poll(int waitMs) {
    auto& s = state();
    // Listeners run inside the round below; a poll from one of them would
    // deliver out of order and clear the round's bookkeeping.
    if (s.polling) return;
    s.polling = true;
    // Clears the flag on every way out, an exception included; left set, it would turn every later
    // poll() into a no-op.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{s.polling};
    // Failures that listeners defer during this round go into the emptied list and wait for the
    // next poll(), so the local vector does not grow while it is being walked.
    std::vector<Event> events = std::move(s.deferred);
    s.deferred.clear();
    if (!s.transfers.empty()) {
        // Waits for network activity only when nothing is ready to deliver; a deferred failure
        // would otherwise be held up for waitMs.
        if (waitMs > 0 && events.empty()) curl_multi_poll(s.multi(), nullptr, 0, waitMs, nullptr);
        int running = 0;
        curl_multi_perform(s.multi(), &running);
        // Runs before the finished transfers are taken, so Began and Progress stand ahead of Ended
        // in the queue.
        for (auto& [id, t] : s.transfers)
            if (t->kind == Kind::Download) progressEvents(*t, events);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(s.multi(), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // The result is read before the handle is removed, since curl's message is no longer
            // valid after that.
            CURLcode code = msg->data.result;
            auto it = s.transfers.find(raw->id);
            if (it == s.transfers.end()) continue;
            // Keeps the Transfer alive until finish() has copied all it needs; from here on
            // cancel() finds the id only in undelivered.
            auto owned = std::move(it->second);
            s.transfers.erase(it);
            curl_multi_remove_handle(s.multi(), owned->easy);
            finish(*owned, code, events);
        }
    }
    // Listeners may start or cancel transfers; a transfer cancelled by an
    // earlier listener of this round hears nothing more.
    s.cancelledInPoll.clear();
    s.undelivered.clear();
    for (const auto& ev : events) {
        // An entry is made for every queued id, and the path is filled in only by an event that
        // carries one, so progress events do not wipe it.
        auto& file = s.undelivered[ev.id];
        if (!ev.file.empty()) file = ev.file;
    }
    for (auto& ev : events) {
        if (s.cancelledInPoll.count(ev.id)) continue;
        // A small download can queue Began, Progress and Ended in one round. Dropping its id after
        // the first would make cancel() miss the other two.
        bool last = true;  // whether this is the id's last event of the round
        for (auto* e = &ev + 1; e < events.data() + events.size(); ++e)
            if (e->id == ev.id) last = false;
        guardCall("network listener", ev.call);
        if (last) s.undelivered.erase(ev.id);
    }
    s.cancelledInPoll.clear();
    s.undelivered.clear();
}

// Events already taken into a running poll() round do not count, so a listener may see false while
// others are still to be called.
bool busy() {
    const auto& s = state();
    return !s.transfers.empty() || !s.deferred.empty();
}

namespace {

// Every byte that `keep` refuses becomes "%XX"; in the form flavour a blank is
// "+" and a line feed "%0D%0A".
template <typename Keep>
std::string percentEncode(std::string_view text, Keep keep, bool formFlavour) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (formFlavour && c == '\n') {
            out += "%0D%0A";
        } else if (formFlavour && c == ' ') {
            out += '+';
        } else if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool asciiAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Keeps letters, digits and the four marks below. A blank becomes "%20", which reads the same in a
// path and in a query.
std::string urlEncode(std::string_view text) {
    return percentEncode(
        text,
        [](unsigned char c) {
            return asciiAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
        },
        false);
}

// Stricter than urlEncode: every mark is escaped, so "a-b c" becomes "a%2Db+c".
std::string formUrlEncode(std::string_view text) { return percentEncode(text, asciiAlnum, true); }

// The inverse of formUrlEncode. "%41" gives 4 * 16 + 1 = 65, the letter A.
std::string formUrlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // The length test makes sure that both digits exist, so a text ending in "%" or "%4"
            // is not read past its end.
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;  // a bad escape stays as it is
        }
    }
    // The encoder's CR LF goes back to a line feed.
    std::string lf;
    lf.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // Drops a carriage return only directly before a line feed. A "\r\n" in the source is
        // encoded as "%0D%0D%0A" and loses one of its two returns here, so it comes back
        // unchanged.
        if (out[i] == '\r' && i + 1 < out.size() && out[i + 1] == '\n') continue;
        lf += out[i];
    }
    return lf;
}

// Joins the pairs in their given order, duplicates included. The field "a b" with value "1&2"
// gives "a%20b=1%262", so a mark inside a value cannot split it.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += urlEncode(name);
        out += '=';
        out += urlEncode(value);
    }
    return out;
}

std::string redactUrl(std::string_view url) {
    std::string_view u = url;
    size_t cut = u.find_first_of("?#");
    // The query goes first, so that a slash or "@" inside it cannot be taken for part of the host.
    if (cut != std::string_view::npos) u = u.substr(0, cut);
    std::string out(u);
    size_t scheme = out.find("://");
    size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    size_t hostEnd = out.find('/', hostStart);
    // Searches back from the end of the host, so an "@" in the path is left alone and a password
    // that itself holds an "@" is removed whole.
    size_t at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
    if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    if (cut != std::string_view::npos) out += "?...";
    return out;
}

}  // namespace engine::net
