// HTTP requests, downloads to a file and a TCP connect probe.
//
// Everything is non-blocking: transfers run inside curl's multi interface and
// advance when poll() is called from the main loop. Every listener is called
// from poll() on the main loop, never from inside the call that started the
// transfer and never from another thread (probeNow is the one blocking call).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/files.h"

namespace engine::net {

using Headers = std::vector<std::pair<std::string, std::string>>;
using RequestId = int;  // 0 is never a valid id

// The completion of a request.
struct Response {
    RequestId id = 0;
    bool isError = false;  // transport failure: no HTTP answer (status is then 0)
    long status = 0;       // HTTP status
    std::string url;       // as requested (may hold secrets: do not log it)
    std::string response;  // body text
    std::string errorMessage;
};
using ResponseListener = std::function<void(const Response&)>;

struct RequestOptions {
    std::string method = "GET";  // "GET", "POST", "PUT", "DELETE", ...
    Headers headers;
    std::string body;                 // sent also with GET when not empty
    long timeoutMs = 60000;           // whole transfer
    size_t maxBodyBytes = 64u << 20;  // a larger answer fails as a transport error
};

RequestId request(std::string url, RequestOptions options, ResponseListener listener);
RequestId get(std::string url, Headers headers, ResponseListener listener);
// A URL-encoded form ("a=1&b=x%20y"), Content-Type set unless given.
RequestId postForm(std::string url, const std::vector<std::pair<std::string, std::string>>& fields,
                   Headers headers, ResponseListener listener);
// A JSON body (already encoded), Content-Type application/json unless given.
RequestId postJson(std::string url, std::string json, Headers headers, ResponseListener listener);
// A body sent as it is (for example "json=<url-encoded json>").
RequestId post(std::string url, std::string body, Headers headers, ResponseListener listener);

// Downloads. Events: Began once the answer's headers are in (status and the
// announced size known), Progress whenever more bytes arrived since the last
// poll, then one Ended. A transport failure gives an Ended event with isError
// (with or without a Began before it). The body of an answer with a status of
// 400 or more is not written. A transport failure removes what was written;
// with `atomic` the target only ever changes to the complete file.
enum class Phase { Began, Progress, Ended };
struct DownloadEvent {
    RequestId id = 0;
    Phase phase = Phase::Began;
    bool isError = false;
    long status = 0;
    long long bytesTransferred = 0;
    long long bytesEstimated = -1;  // -1 when the server announced no size
    std::string url;
    std::string path;  // absolute target path
    std::string errorMessage;
};
using DownloadListener = std::function<void(const DownloadEvent&)>;
const char* phaseName(Phase p);  // "began", "progress", "ended"

struct DownloadOptions {
    std::string method = "GET";
    Headers headers;
    std::string body;
    // Write to "<target>.part" and rename over the target only once complete.
    bool atomic = false;
    long connectTimeoutMs = 15000;
    long stallTimeoutMs = 30000;  // fails when nothing arrives for this long
};

RequestId download(std::string url, std::string absolutePath, DownloadListener listener,
                   DownloadOptions options = {});
// Into a file of a base folder; a name that would leave the folder fails (as an
// Ended event with isError, delivered from poll()).
RequestId download(std::string url, std::string_view name, BaseDir base, DownloadListener listener,
                   DownloadOptions options = {});

// Called as each download starts, with its URL and its absolute target path
// (diagnostics: which file holds which remote picture). One hook; empty: none.
void setDownloadHook(std::function<void(const std::string& url, const std::string& path)> fn);

// Stops a request, download or probe; its listener is never called again,
// and no file of a cancelled download stays (also when it had just finished
// but its end was not yet heard). Gives false for an unknown id or one whose
// end was already delivered.
bool cancel(RequestId id);
void cancelAll();

// TCP connect probe: the listener gets true once a connection to host:port
// is made within the timeout, false otherwise. Non-blocking.
RequestId probe(std::string host, int port, long timeoutMs, std::function<void(bool)> listener);
// The same, blocking the caller for at most timeoutMs.
bool probeNow(const std::string& host, int port, long timeoutMs);

// Advances every transfer and calls the listeners of those that moved on.
// waitMs > 0 waits up to that long for network activity first (for the
// headless runner and tests; the frame loop passes 0).
void poll(int waitMs = 0);
// Whether any request, download or probe is pending or has undelivered events.
bool busy();

// Helpers.
std::string urlEncode(std::string_view text);  // RFC 3986 unreserved kept, others %XX
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);
// The older form flavour the web-service bodies use: a line feed becomes CR LF,
// a blank "+", every byte that is not an ASCII letter or digit "%XX". Decoding
// undoes it; a bad escape stays as it is.
std::string formUrlEncode(std::string_view text);
std::string formUrlDecode(std::string_view text);
// The URL as it may be logged: no user info, no query, no fragment.
std::string redactUrl(std::string_view url);

}  // namespace engine::net
