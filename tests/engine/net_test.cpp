/*
 * Runs the HTTP client against a small server on loopback that has its own thread, with a
 * temporary folder for each test. A call only starts a transfer; listeners run later, from
 * net::poll on the test's thread, so the helpers keep polling until a result has arrived. SetUp
 * adds the routes, binds a port and waits for the server loop. TearDown cancels transfers first,
 * then stops and joins the server, then deletes the folder. Port probes, archive extraction and
 * text encoding are checked as well.
 */
#include "engine/net.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "engine/archive.h"
#include "engine/curllib.h"
#include "engine/files.h"
#include "engine/log.h"
#include "support/addresses.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// A port on loopback that refuses every connection (held by this process).
int closedPort() { return testsupport::refusedPort(); }

std::string readAll(const fs::path& p) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as empty.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives a, h, o and so on, repeating after 26 bytes because 7 and 26 share no factor. A 16 KiB
// piece is 4 bytes more than a multiple of 26, so a lost or doubled piece shifts the letters and
// shows in a comparison.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

class NetTest : public ::testing::Test {
  protected:
    // Sent in pieces of 16 KiB this makes 16 writes, enough for progress to be seen.
    static constexpr size_t kFileSize = 256 * 1024;

    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir_ = fs::temp_directory_path() /
               ("kidsapp_net_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so files of an earlier run are cleared first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::signal(SIGPIPE, SIG_IGN);  // the server writes to connections that clients dropped
        server_.set_keep_alive_max_count(1);  // so that stop() need not wait for idle clients

        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            // Answers with method, content type, X-Test, body and length, split by bars. A header
            // that was not sent leaves its place empty.
            std::string out = req.method + "|" + req.get_header_value("Content-Type") + "|" +
                              req.get_header_value("X-Test") + "|" + req.body + "|" +
                              req.get_header_value("Content-Length");
            res.set_content(out, "text/plain");
        };
        server_.Post("/echo", echo);
        server_.Get("/echo", echo);
        server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
            // The provider runs after this handler has returned, so it holds a shared pointer that
            // keeps the bytes alive until the answer is sent.
            auto data = std::make_shared<std::string>(pattern(kFileSize));
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [data](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // Writes less than it is asked for; the server calls
                                         // again with the next offset until the announced size is
                                         // reached.
                                         size_t n = std::min<size_t>(length, 16 * 1024);
                                         sink.write(data->data() + offset, n);
                                         return true;
                                     });
        });
        server_.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
            auto data = std::make_shared<std::string>(pattern(kFileSize));
            // Announces the full size but gives up after 128 KiB, that is 16 writes of 8 KiB, so
            // the client can tell that bytes are missing.
            res.set_content_provider(data->size(), "application/octet-stream",
                                     [data](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= kFileSize / 2) return false;  // hang up
                                         sink.write(data->data() + offset, 8 * 1024);
                                         return true;
                                     });
        });
        server_.Get("/empty",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echo");
        });
        server_.Get("/tofile", [](const httplib::Request&, httplib::Response& res) {
            // Leads away from http, to a scheme that the client must refuse to follow.
            res.set_redirect("file:///etc/passwd");
        });
        server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 // Sends 300 pieces of 10 bytes. Chunked answers
                                                 // carry no length, so the client learns the size
                                                 // only at the end.
                                                 if (offset >= 3000) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 sink.write("0123456789", 10);
                                                 return true;
                                             });
        });
        // The system picks a free port, so tests running side by side do not collide. url() needs
        // the number.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs would be lost and join() would hang.
        while (!server_.is_running()) std::this_thread::yield();
        // Drops log lines of earlier tests, so that searches of the log see only this test's own.
        logcapture::clear();
    }

    void TearDown() override {
        // Comes first so that no transfer is left with a listener that refers to locals of the
        // finished test.
        net::cancelAll();
        // Makes the listening loop return; without it the join below would wait forever.
        server_.stop();
        thread_.join();
        fs::remove_all(dir_);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Polls until pred holds or 5 s have passed.
    template <class Pred>
    bool pumpUntil(Pred pred) {
        // A steady clock, so a change of the system time can neither cut the wait short nor
        // stretch it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is checked before the first poll, so one that already holds returns at
        // once. Listeners run inside poll, so a plain sleep here would never change what the
        // condition looks at.
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            net::poll(20);
        }
        return true;
    }

    // Turns a listener call into a plain return value: send receives the listener, starts the
    // request and returns, and polling goes on until the answer is in. After a timeout the test is
    // marked as failed and the empty response comes back.
    net::Response call(std::function<net::RequestId(net::ResponseListener)> send) {
        net::Response got;
        bool done = false;
        send([&](const net::Response& r) {
            got = r;
            done = true;
        });
        // Callers may rely on having the request id before their listener runs, even when the
        // request fails at once.
        EXPECT_FALSE(done) << "listener ran inside the call";
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        return got;
    }

    struct Recorded {
        std::vector<net::DownloadEvent> events;
        // Looks at the last event only, so anything reported after Ended would make it false
        // again.
        bool ended() const { return !events.empty() && events.back().phase == net::Phase::Ended; }
    };

    // Takes a path on the test server. The variant below takes a whole address, which allows an
    // empty one.
    Recorded fetch(const std::string& path, const fs::path& target, net::DownloadOptions o = {}) {
        return fetchUrl(url(path), target, o);
    }
    Recorded fetchUrl(const std::string& address, const fs::path& target,
                      net::DownloadOptions o = {}) {
        Recorded rec;
        net::download(
            address, target.string(), [&](const net::DownloadEvent& e) { rec.events.push_back(e); },
            o);
        // Began, too, must come from poll and not from the call that starts the download.
        EXPECT_TRUE(rec.events.empty());
        EXPECT_TRUE(pumpUntil([&] { return rec.ended(); }));
        // Once Ended has been heard, the transfer no longer counts as running.
        EXPECT_FALSE(net::busy());
        return rec;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    fs::path dir_;
    // Body of the /pack.zip answer. The server's thread reads it, so it must be filled before that
    // address is requested.
    std::string zipBytes_;
};

TEST_F(NetTest, RequestsCarryTheirBodyAndHeaders) {
    auto form = call([&](auto l) {
        return net::postForm(url("/echo"), {{"json", "{\"a\":1}"}, {"b", "x y&z"}}, {}, l);
    });
    EXPECT_FALSE(form.isError);
    EXPECT_EQ(form.status, 200);
    // Braces, quotes, colon, space and ampersand are percent-encoded. The body is 34 bytes long:
    // 22 for the json pair, 3 for &b= and 9 for the value.
    EXPECT_EQ(form.response,
              "POST|application/x-www-form-urlencoded||json=%7B%22a%22%3A1%7D&b=x%20y%26z|34");

    auto json = call([&](auto l) {
        return net::postJson(url("/echo"), "{\"k\":true}", {{"X-Test", "yes"}}, l);
    });
    EXPECT_EQ(json.response, "POST|application/json|yes|{\"k\":true}|10");

    auto get = call([&](auto l) { return net::get(url("/echo"), {{"X-Test", "g"}}, l); });
    EXPECT_EQ(get.response, "GET||g||");

    // No method is set, and the echo shows that a body alone does not turn the GET into a POST.
    net::RequestOptions withBody;
    withBody.headers = {{"Content-Type", "text/plain"}};
    withBody.body = "hello";
    auto getBody = call([&](auto l) { return net::request(url("/echo"), withBody, l); });
    // The test server does not read GET bodies, but the length shows it was sent.
    EXPECT_EQ(getBody.response, "GET|text/plain|||5");

    auto missing = call([&](auto l) { return net::get(url("/nothing"), {}, l); });
    // An HTTP error status is still an answer. isError is kept for transfers that got none or
    // broke off.
    EXPECT_FALSE(missing.isError);
    EXPECT_EQ(missing.status, 404);

    // A listener that polls (say, to wait for another transfer) changes nothing.
    int heard = 0;
    net::get(url("/echo"), {}, [&](const net::Response&) {
        ++heard;
        net::poll();
    });
    ASSERT_TRUE(pumpUntil([&] { return heard > 0; }));
    // The poll inside the listener must not deliver the same answer a second time.
    EXPECT_EQ(heard, 1);
}

TEST_F(NetTest, TheLibraryLoadsForTheFirstTransferNotForALookAtThem) {
    // Loading happens once per process and is not undone, so this can only be observed before
    // anything else has been sent.
    if (curllib::loaded()) GTEST_SKIP() << "an earlier test in this process sent something";
    // What every frame does, and a transfer that fails before it could start.
    net::poll();
    EXPECT_FALSE(net::busy());
    net::cancelAll();
    EXPECT_FALSE(curllib::loaded());
    // The first real transfer; the flag must change between the two checks around it.
    auto got = call([&](auto l) { return net::get(url("/echo"), {{"X-Test", "first"}}, l); });
    EXPECT_TRUE(curllib::loaded());
    EXPECT_EQ(got.status, 200);
    EXPECT_NE(got.response.find("|first|"), std::string::npos);
}

TEST_F(NetTest, TransportFailuresAreErrorsWithoutStatus) {
    auto refused = call([&](auto l) {
        // The marker in the query, like the one in the next request's body, is searched for in the
        // log further down.
        return net::get("http://127.0.0.1:" + std::to_string(closedPort()) + "/x?user_token=SECRET",
                        {}, l);
    });
    EXPECT_TRUE(refused.isError);
    // Status 0 stands for no HTTP answer at all.
    EXPECT_EQ(refused.status, 0);
    // Even an empty address is reported through the listener, like other failures.
    auto bad = call([&](auto l) { return net::post("", "password=SECRET", {}, l); });
    EXPECT_TRUE(bad.isError);
    auto otherScheme = call([&](auto l) { return net::get("file:///etc/passwd", {}, l); });
    EXPECT_TRUE(otherScheme.isError);
    EXPECT_TRUE(otherScheme.response.empty());
    // Redirects are followed, but only to http and https.
    auto moved = call([&](auto l) { return net::get(url("/moved"), {}, l); });
    EXPECT_EQ(moved.status, 200);
    // The answer comes from /echo, which proves that the redirect was followed.
    EXPECT_EQ(moved.response.substr(0, 4), "GET|");
    auto toFile = call([&](auto l) { return net::get(url("/tofile"), {}, l); });
    EXPECT_TRUE(toFile.isError);
    // This text would appear if the local file behind the redirect had been read.
    EXPECT_EQ(toFile.response.find("root:"), std::string::npos);
    for (const auto& line : logcapture::lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos);

    // Both failures come in one poll round; the first listener throwing loses nothing.
    int heard = 0;
    // Poll must catch what this listener throws, or the exception would end the test and the
    // second listener would not be called.
    net::get("", {}, [](const net::Response&) { throw std::runtime_error("listener"); });
    net::get("", {}, [&](const net::Response&) { ++heard; });
    net::poll();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(net::busy());
}

TEST_F(NetTest, DownloadReportsBeganProgressAndEnded) {
    // The folder sub does not exist yet; the download has to create it.
    auto rec = fetch("/file", dir_ / "sub" / "file.bin");
    // At least Began, one Progress and Ended.
    ASSERT_GE(rec.events.size(), 3u);
    EXPECT_EQ(rec.events.front().phase, net::Phase::Began);
    EXPECT_EQ(rec.events.front().status, 200);
    EXPECT_EQ(rec.events.front().bytesEstimated, static_cast<long long>(kFileSize));
    // Starting at -1 lets a first count of 0 pass. After that each count must be larger than the
    // one before, so a progress event without new bytes is a failure.
    long long last = -1;
    // Leaves out the first and the last event, which are Began and Ended.
    for (size_t i = 1; i + 1 < rec.events.size(); ++i) {
        EXPECT_EQ(rec.events[i].phase, net::Phase::Progress);
        EXPECT_GT(rec.events[i].bytesTransferred, last);
        last = rec.events[i].bytesTransferred;
    }
    const auto& end = rec.events.back();
    EXPECT_FALSE(end.isError);
    EXPECT_EQ(end.status, 200);
    EXPECT_EQ(end.bytesTransferred, static_cast<long long>(kFileSize));
    EXPECT_EQ(readAll(dir_ / "sub" / "file.bin"), pattern(kFileSize));

    // Without an announced size the estimate is -1 and the count still grows.
    auto chunked = fetch("/chunked", dir_ / "chunked.bin");
    EXPECT_EQ(chunked.events.front().bytesEstimated, -1);
    EXPECT_EQ(chunked.events.back().bytesTransferred, 3000);
    EXPECT_EQ(fs::file_size(dir_ / "chunked.bin"), 3000u);
}

TEST_F(NetTest, FailedDownloadsLeaveNoBrokenFile) {
    // 404: status reported, body not written, an earlier file kept.
    std::ofstream(dir_ / "keep.bin") << "old";
    auto notFound = fetch("/missing", dir_ / "keep.bin");
    // The server did answer, so this is no error. A caller that needs the file has to look at the
    // status as well.
    EXPECT_FALSE(notFound.events.back().isError);
    EXPECT_EQ(notFound.events.back().status, 404);
    EXPECT_EQ(readAll(dir_ / "keep.bin"), "old");

    // Connection dropped half way: an error, and the partial file is gone.
    auto dropped = fetch("/drop", dir_ / "drop.bin");
    EXPECT_TRUE(dropped.events.back().isError);
    EXPECT_FALSE(fs::exists(dir_ / "drop.bin"));

    // Atomic: the earlier file stays until a complete one replaces it.
    net::DownloadOptions atomic;
    atomic.atomic = true;
    // The same broken transfer as before, but now onto a file that exists and has to survive.
    auto droppedAtomic = fetch("/drop", dir_ / "keep.bin", atomic);
    EXPECT_TRUE(droppedAtomic.events.back().isError);
    EXPECT_EQ(readAll(dir_ / "keep.bin"), "old");
    auto good = fetch("/file", dir_ / "keep.bin", atomic);
    EXPECT_FALSE(good.events.back().isError);
    EXPECT_EQ(readAll(dir_ / "keep.bin"), pattern(kFileSize));
    // Only keep.bin is left in the folder, so the atomic downloads have cleaned up their temporary
    // files as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // No address at all (as when a file service gave none): an error event from poll.
    auto noUrl = fetchUrl("", dir_ / "none.bin");
    // Nothing was ever received, so Ended comes alone, without a Began.
    ASSERT_EQ(noUrl.events.size(), 1u);
    EXPECT_TRUE(noUrl.events.back().isError);

    // An empty answer makes an empty file.
    auto empty = fetch("/empty", dir_ / "empty.bin");
    EXPECT_EQ(empty.events.back().status, 204);
    // No body bytes arrive with a 204, so the file cannot depend on a first write to be created.
    EXPECT_TRUE(fs::exists(dir_ / "empty.bin"));
    EXPECT_EQ(fs::file_size(dir_ / "empty.bin"), 0u);
}

TEST_F(NetTest, CancelledTransfersStaySilent) {
    int events = 0;
    auto id = net::download(url("/file"), (dir_ / "c.bin").string(),
                            [&](const net::DownloadEvent&) { ++events; });
    auto req = net::get(url("/echo"), {}, [&](const net::Response&) { ++events; });
    EXPECT_TRUE(net::busy());
    EXPECT_TRUE(net::cancel(id));
    EXPECT_TRUE(net::cancel(req));
    // An id that has already been cancelled is no longer known, and the result says so.
    EXPECT_FALSE(net::cancel(id));
    EXPECT_FALSE(net::busy());
    // Some further rounds give a late event the chance to show up.
    for (int i = 0; i < 5; ++i) net::poll(10);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(fs::exists(dir_ / "c.bin"));

    // Cancelled by another transfer's listener, possibly within the same poll
    // round in which it finished: either the cancel wins (nothing more is
    // heard and no file stays) or the end had already been heard.
    bool cancelled = false, heardAfter = false, secondEnded = false, firstEnded = false;
    // The first listener captures this by reference. It is assigned only after that download has
    // been started, which is in time because listeners wait for poll.
    net::RequestId second = 0;
    net::download(url("/file"), (dir_ / "1.bin").string(), [&](const net::DownloadEvent& e) {
        // Tries until the cancel succeeds or the second download has ended, so the two outcomes
        // cannot both be true.
        if (!cancelled && !secondEnded) cancelled = net::cancel(second);
        firstEnded = e.phase == net::Phase::Ended;
    });
    second =
        net::download(url("/file"), (dir_ / "2.bin").string(), [&](const net::DownloadEvent& e) {
            // Becomes true if this listener is called at all after the cancel.
            heardAfter = heardAfter || cancelled;
            secondEnded = e.phase == net::Phase::Ended;
        });
    ASSERT_TRUE(pumpUntil([&] { return firstEnded; }));
    EXPECT_TRUE(cancelled || secondEnded);
    EXPECT_FALSE(heardAfter);
    // When the first download ends, the second has either ended or been cancelled, so nothing can
    // be left running.
    EXPECT_FALSE(net::busy());
    EXPECT_EQ(fs::exists(dir_ / "2.bin"), !cancelled);
}

TEST_F(NetTest, ProbeTellsOpenFromClosedPorts) {
    int answers = 0;
    // Both start with the opposite of the expected answer, so a result that is never delivered
    // cannot pass.
    bool open = false, closed = true;
    net::probe("127.0.0.1", port_, 2000, [&](bool up) {
        open = up;
        ++answers;
    });
    net::probe("127.0.0.1", closedPort(), 2000, [&](bool up) {
        closed = up;
        ++answers;
    });
    EXPECT_EQ(answers, 0);
    // The two probes may answer in either order, so the wait counts answers instead of watching
    // for one.
    ASSERT_TRUE(pumpUntil([&] { return answers == 2; }));
    EXPECT_TRUE(open);
    EXPECT_FALSE(closed);
    // This form returns the answer directly and needs no polling.
    EXPECT_TRUE(net::probeNow("127.0.0.1", port_, 2000));
    EXPECT_FALSE(net::probeNow("127.0.0.1", closedPort(), 2000));
}

// The road of a content pack: download into the temporary folder, extract
// into a documents folder, both named relative to their base folders.
TEST_F(NetTest, BaseFolderDownloadAndExtraction) {
    server_.Get("/pack.zip", [this](const httplib::Request&, httplib::Response& res) {
        // Read when the request arrives, not when the route is added, so the bytes can be filled
        // in below.
        res.set_content(zipBytes_, "application/zip");
    });
    {
        int err = 0;
        std::string zipPath = (dir_ / "src.zip").string();
        zip_t* z = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // libzip reads the buffer only in zip_close, so it must live until then. The final 0
        // passed with it tells the library not to free it.
        static const char kHi[] = "hi";
        zip_file_add(z, "a.txt", zip_source_buffer(z, kHi, 2, 0), ZIP_FL_ENC_UTF_8);
        ASSERT_EQ(zip_close(z), 0);
        // The archive is written to disk by zip_close, so reading it any earlier would find no
        // finished file.
        zipBytes_ = readAll(zipPath);
    }
    // Places the base folders inside this test's own directory, so TearDown removes what is
    // written there too.
    files::configure(KIDSAPP_TEST_RESOURCES, (dir_ / "data").string());

    // The error flag starts as true and is cleared only by an Ended event with status 200.
    bool ended = false, error = true;
    net::download(url("/pack.zip"), "pack.zip", BaseDir::Temporary,
                  [&](const net::DownloadEvent& e) {
                      if (e.phase != net::Phase::Ended) return;
                      ended = true;
                      error = e.isError || e.status != 200;
                  });
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
    ASSERT_FALSE(error);
    EXPECT_TRUE(files::exists("pack.zip", BaseDir::Temporary));

    int done = 0;
    archive::Result result;
    archive::extract("pack.zip", BaseDir::Temporary, "content/a/b", BaseDir::Documents,
                     [&](const archive::Result& r) {
                         result = r;
                         ++done;
                     });
    // A name that climbs out of its base folder is reported as an error to the listener, and the
    // other extraction goes on unharmed.
    archive::extract("../pack.zip", BaseDir::Temporary, "x", BaseDir::Documents,
                     [&](const archive::Result& r) {
                         EXPECT_TRUE(r.isError);
                         ++done;
                     });
    // First wait for the work to finish, then poll to run the listeners. In the other order a
    // result could still be on its way and done would fall short of 2.
    archive::waitIdle();
    archive::poll();
    ASSERT_EQ(done, 2);
    EXPECT_FALSE(result.isError) << result.errorMessage;
    EXPECT_EQ(files::readFile("content/a/b/a.txt", BaseDir::Documents).value_or(""), "hi");

    bool refused = false;
    // The same rule holds for a download's target: an error event and no file.
    net::download(url("/pack.zip"), "../outside.zip", BaseDir::Temporary,
                  [&](const net::DownloadEvent& e) { refused = e.isError; });
    ASSERT_TRUE(pumpUntil([&] { return refused; }));
    EXPECT_FALSE(fs::exists(dir_ / "data" / "outside.zip"));
}

TEST(NetHelpers, EncodingAndRedaction) {
    // Letters, digits and the four marks - _ . ~ stay as they are. The accented letter is two
    // UTF-8 bytes and becomes two escapes.
    EXPECT_EQ(net::urlEncode("a-b_c.d~e f/é"), "a-b_c.d~e%20f%2F%C3%A9");
    EXPECT_EQ(net::formEncode({{"a", "1"}, {"b c", "&="}}), "a=1&b%20c=%26%3D");
    // The form variant differs in three ways: a space becomes a plus, the tilde is encoded, and a
    // line break becomes CR LF.
    EXPECT_EQ(net::formUrlEncode("a b~\n"), "a+b%7E%0D%0A");
    // Decoding turns CR LF back into a single line break. %zz is no hexadecimal pair, so it is
    // left as it stands.
    EXPECT_EQ(net::formUrlDecode("a+b%7E%0D%0A%zz"), "a b~\n%zz");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"https://h.example/a/b?user_token=abc", "https://h.example/a/b?..."},
        {"https://u:pw@h.example/p", "https://h.example/p"},
        {"http://h/p#frag", "http://h/p?..."},
        {"http://h/p", "http://h/p"},
    };
    // User name and password vanish, and a query or fragment shrinks to ?... so that the host and
    // path stay readable in a log.
    for (const auto& c : cases) EXPECT_EQ(net::redactUrl(c.in), c.out) << c.in;
}

}  // namespace
