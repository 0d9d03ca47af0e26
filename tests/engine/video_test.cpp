/*
 * Checks a video player against short clips encoded at suite start, by feeding it clock values and
 * reading back its events, position and pixels. A local file opened with default options needs no
 * waiting, while worker and network sources are driven through settle(), which repeats update() at
 * one clock value until the player is idle. LoopbackServer supplies the remote sources, including
 * ones that never answer. Events gather in a vector that tests clear between sources, and playback
 * time counts from the first update() after play(), not from play() itself.
 */
#include "engine/video.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "videoClips.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

using videoclips::encodeVideo;
using videoclips::redThenBlue;
using videoclips::Rgb;

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A loopback HTTP server for fixed bodies (404 for other paths). Each connection is served on
// its own thread, so a connection the client opens and keeps idle delays no other request.
// Requests for a stalled path are read and never answered (a peer that stops sending).
class LoopbackServer {
  public:
    explicit LoopbackServer(std::map<std::string, std::string> bodies,
                            std::set<std::string> stalled = {})
        : bodies_(std::move(bodies)), stalled_(std::move(stalled)) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so parallel runs don't clash; getsockname reads
        // the choice back for base().
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 16);
        // Started last, once the socket is listening and the port is known.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    // Never waits on a client: every open connection is shut down, which ends its thread.
    ~LoopbackServer() {
        {
            // acceptLoop takes the same mutex after each accept, so a connection is either already
            // in open_ and shut down here, or it meets stop_ and is closed there. None slips
            // between.
            std::lock_guard lock(mu_);
            stop_ = true;
            for (int c : open_) shutdown(c, SHUT_RDWR);
        }
        // Wakes the workers parked on stalled paths, which wait for stop_ and not for their
        // socket.
        cv_.notify_all();
        // Makes the blocked accept4 return with an error. The acceptor is joined before the
        // workers because it is the one that appends to workers_.
        shutdown(fd_, SHUT_RDWR);
        acceptor_.join();
        ::close(fd_);
        // Joined without holding mu_, since each worker needs that mutex to finish.
        for (auto& t : workers_) t.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // Waits (bounded) until a request for a stalled path has arrived.
    bool waitStalledRequest(int timeoutMs) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return stalledRequests_ > 0; });
    }

  private:
    void acceptLoop() {
        while (true) {
            int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard lock(mu_);
            if (c < 0 || stop_) {
                if (c >= 0) ::close(c);
                return;
            }
            timeval tv{2, 0};  // a client that never sends its request frees the thread
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
            open_.insert(c);
            workers_.emplace_back([this, c] { serve(c); });
        }
    }

    // Reads up to the blank line that ends the request headers, or until the client closes or the
    // 2 s receive timeout passes. A connection that sent nothing gets no reply.
    void serve(int c) {
        std::string req;
        char buf[2048];
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        std::string path;
        auto sp = req.find(' ');
        // Takes the text between the first two spaces: in "GET /v/seg0.ts HTTP/1.1" they are at 3
        // and 14, giving the 10 characters "/v/seg0.ts". A query string stays part of the path.
        if (sp != std::string::npos) path = req.substr(sp + 1, req.find(' ', sp + 1) - sp - 1);
        if (stalled_.count(path)) {
            std::unique_lock lock(mu_);
            // Counted under the mutex so that waitStalledRequest can't miss the wake-up. The
            // thread then holds the connection open until the destructor sets stop_.
            ++stalledRequests_;
            cv_.notify_all();
            cv_.wait(lock, [&] { return stop_; });
        } else if (!req.empty()) {
            auto it = bodies_.find(path);
            std::string body = it == bodies_.end() ? "not here" : it->second;
            std::string all = std::string("HTTP/1.1 ") +
                              (it == bodies_.end() ? "404 Not Found" : "200 OK") +
                              "\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body;
            // send may accept only part of the response, so it continues from where it got to.
            // MSG_NOSIGNAL turns a client that hung up into an error return instead of a SIGPIPE
            // that would end the test process.
            for (size_t off = 0; off < all.size();) {
                ssize_t n = send(c, all.data() + off, all.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += static_cast<size_t>(n);
            }
        }
        std::lock_guard lock(mu_);
        // Removed and closed under one lock: once closed, the descriptor number can be reused, and
        // a stale entry would have the destructor shut down some other socket.
        open_.erase(c);
        ::close(c);
    }

    // Never changed after construction, so the workers read both without the mutex.
    const std::map<std::string, std::string> bodies_;
    const std::set<std::string> stalled_;
    int fd_ = -1;
    int port_ = 0;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stop_ = false;
    int stalledRequests_ = 0;
    // Sockets being served, guarded by mu_ along with stop_ and stalledRequests_.
    std::set<int> open_;
    std::vector<std::thread> workers_;
    std::thread acceptor_;
};

// The clips are encoded once for the suite, into a directory named by process id so that
// simultaneous runs keep apart. Each test gets a fresh player and event list.
class VideoTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir() = fs::temp_directory_path() / ("kidsapp_video_" + std::to_string(getpid()));
        fs::create_directories(dir());
        ASSERT_TRUE(encodeVideo(file("clip.mp4"), "mp4", redThenBlue()));
        ASSERT_TRUE(encodeVideo(file("seg.ts"), "mpegts", redThenBlue()));
        std::ofstream g(dir() / "garbage.mp4", std::ios::binary);
        // A fixed formula rather than random bytes, so the file is the same on every run.
        for (int i = 0; i < 4096; ++i) g.put(char((i * 7919) & 0xff));
    }
    static void TearDownTestSuite() { fs::remove_all(dir()); }
    static fs::path& dir() {
        static fs::path d;
        return d;
    }
    static std::string file(const char* n) { return (dir() / n).string(); }

    void SetUp() override {
        logcapture::clear();
        player.setListener([this](const VideoEvent& e) { events.push_back(e); });
    }

    // Pixel (x, y) of the current frame.
    Rgb pixel(int x, int y) {
        // Four bytes per pixel with no padding between rows: in a 64-wide frame, (10, 10) starts
        // at byte (10 * 64 + 10) * 4 = 2600. The fourth byte is ignored.
        const uint8_t* p = player.frame() + (static_cast<size_t>(y) * player.width() + x) * 4;
        return {p[0], p[1], p[2]};
    }
    void expectColour(Rgb want, int x = 10, int y = 10) {
        // Stops before a null frame is read. A failed ASSERT leaves only this helper, and the
        // calling test goes on.
        ASSERT_NE(player.frame(), nullptr);
        Rgb got = pixel(x, y);
        // The tolerance covers lossy encoding and the rounding of the colour conversion both ways.
        EXPECT_NEAR(got.r, want.r, 12);
        EXPECT_NEAR(got.g, want.g, 12);
        EXPECT_NEAR(got.b, want.b, 12);
    }
    // What the headless runner does with a worker-decoded source.
    void settle(double t) {
        // The clock value stays the same in every round, so the time spent waiting for the worker
        // doesn't move playback on. The 500 rounds keep a stuck worker from hanging the test.
        player.update(t);
        for (int i = 0; i < 500 && player.busy(); ++i) {
            player.waitIdle(100);
            player.update(t);
        }
        ASSERT_FALSE(player.busy());
    }
    int count(VideoEvent::Phase ph) {
        int n = 0;
        for (auto& e : events) n += e.phase == ph;
        return n;
    }

    VideoPlayer player;
    std::vector<VideoEvent> events;
};

TEST_F(VideoTest, LocalFileDecodesTheFrameForTheClockAndEnds) {
    player.open(file("clip.mp4"));
    EXPECT_FALSE(player.busy());
    EXPECT_EQ(player.videoWidth(), 64);
    EXPECT_EQ(player.videoHeight(), 48);
    EXPECT_NEAR(player.durationMs(), 1000, 1);
    // The first frame is there before playing, as a poster.
    expectColour({220, 30, 30});
    // The Ready event arrives with an update, not from open(). The clock begins at 1000 to show
    // that its absolute value doesn't matter.
    player.update(1000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, VideoEvent::Phase::Ready);

    player.play();
    player.update(1000);  // playback starts at the first frame after play
    // 300 ms after the start at 1000, which is frame 3, still red.
    player.update(1300);
    expectColour({220, 30, 30});
    auto serial = player.frameSerial();
    // 650 ms in, which is frame 6, the second blue one.
    player.update(1650);
    EXPECT_NEAR(player.positionMs(), 650, 0.01);
    expectColour({30, 30, 220});
    EXPECT_GT(player.frameSerial(), serial);
    EXPECT_EQ(count(VideoEvent::Phase::Ended), 0);

    player.pause();
    // Time that passes while paused must not count towards the position.
    player.update(5000);
    EXPECT_NEAR(player.positionMs(), 650, 0.01);
    EXPECT_EQ(count(VideoEvent::Phase::Ended), 0);
    player.play();
    // The first update after play() ties clock 5000 to position 650, so 5400 means 1050, past the
    // 1000 ms end.
    player.update(5000);
    player.update(5400);
    EXPECT_EQ(count(VideoEvent::Phase::Ended), 1);
    EXPECT_FALSE(player.isPlaying());
    // Ended is reported once, however many updates follow.
    player.update(6000);
    EXPECT_EQ(count(VideoEvent::Phase::Ended), 1);

    // The first frame and position 0 are expected at once, with no update in between.
    player.seekToStart();
    expectColour({220, 30, 30});
    EXPECT_EQ(player.positionMs(), 0);
}

// A requested size scales the frame; without enlarging, only a smaller one
// does (a small video keeps its own size, enlarged where it is drawn).
TEST_F(VideoTest, RequestedSizeScalesTheFrame) {
    // A wantH of 0 stands for the video's own height.
    struct Case {
        int w, h;
        bool enlarge;
        int wantW, wantH;
    };
    for (const Case& c : {Case{32, 20, true, 32, 20}, Case{32, 20, false, 32, 20},
                          Case{640, 480, true, 640, 480}, Case{640, 480, false, 64, 0}}) {
        player.open(file("clip.mp4"), {.width = c.w, .height = c.h, .enlarge = c.enlarge});
        EXPECT_EQ(player.width(), c.wantW) << c.w << " " << c.enlarge;
        EXPECT_EQ(player.height(), c.wantH ? c.wantH : player.videoHeight());
        EXPECT_EQ(player.videoWidth(), 64);
        // The far corner shows that the scaled picture fills the frame to its last pixel.
        expectColour({220, 30, 30}, player.width() - 1, player.height() - 1);
    }
}

TEST_F(VideoTest, MissingGarbageAndUnsupportedSourcesGiveAnErrorEvent) {
    for (std::string src : {file("missing.mp4"), file("garbage.mp4"), std::string("ftp://x/y.mp4"),
                            std::string("")}) {
        SCOPED_TRACE(src);
        events.clear();
        player.open(src);
        // Playing a source that failed to open must add no second event, which is why two updates
        // follow and exactly one event is expected.
        player.play();
        player.update(0);
        player.update(100);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].phase, VideoEvent::Phase::Error);
        EXPECT_NE(events[0].errorCode, 0);
        EXPECT_FALSE(events[0].errorMessage.empty());
        EXPECT_TRUE(player.failed());
        EXPECT_EQ(player.frame(), nullptr);
    }
    EXPECT_TRUE(logcapture::contains("[VIDEO] cannot play " + file("missing.mp4")));
}

TEST_F(VideoTest, WorkerDecodingFollowsTheClockToo) {
    player.open(file("clip.mp4"), {.decodeOnWorker = true});
    settle(0);
    EXPECT_EQ(count(VideoEvent::Phase::Ready), 1);
    expectColour({220, 30, 30});
    player.play();
    // The first update after play() fixes the start at clock 0, so the next one, at 700, lands on
    // blue frame 7.
    settle(0);
    settle(700);
    expectColour({30, 30, 220});
    settle(1100);
    EXPECT_EQ(count(VideoEvent::Phase::Ended), 1);
    // Going back to the start decodes the first frames again.
    player.seekToStart();
    player.play();
    // Playback restarts at clock 1100, so 1200 is 100 ms in: frame 1, red. The Ended count stays
    // at 1 from the first run.
    settle(1100);
    settle(1200);
    expectColour({220, 30, 30});
    EXPECT_EQ(count(VideoEvent::Phase::Ended), 1);
}

TEST_F(VideoTest, RemoteFileAndPlaylistOverLoopbackHttp) {
    std::string seg = slurp(dir() / "seg.ts");
    // The segment is named relative to the playlist, so it is requested as /v/seg0.ts from the
    // same server.
    std::string playlist =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
        "#EXTINF:1.0,\nseg0.ts\n#EXT-X-ENDLIST\n";
    // A playlist that points at a local file must not be able to read it.
    std::string sneaky = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nfile://" +
                         file("seg.ts") + "\n#EXT-X-ENDLIST\n";
    LoopbackServer server(
        {{"/v/seg0.ts", seg}, {"/v/list.m3u8", playlist}, {"/v/sneaky.m3u8", sneaky}});
    std::string base = server.base() + "v/";
    // A stall on loopback is a fault: fail in seconds rather than at the suite's timeout.
    const VideoPlayer::Options quick{.stallTimeoutMs = 5000};

    // The same steps for the bare transport stream and for the playlist that leads to it.
    for (std::string name : {"seg0.ts", "list.m3u8"}) {
        SCOPED_TRACE(name);
        events.clear();
        player.open(base + name, quick);
        settle(0);
        ASSERT_EQ(count(VideoEvent::Phase::Ready), 1);
        expectColour({220, 30, 30});
        player.play();
        settle(0);
        settle(700);
        expectColour({30, 30, 220});
        settle(1200);
        EXPECT_EQ(count(VideoEvent::Phase::Ended), 1);
    }

    // Only messages from the failing sources below may count in the log checks at the end.
    logcapture::clear();
    // The server looks up the path together with its query, finds no such body and answers 404.
    for (std::string name : {"missing.ts?token=s3cret", "sneaky.m3u8"}) {
        SCOPED_TRACE(name);
        events.clear();
        player.open(base + name, quick);
        settle(0);
        settle(100);
        EXPECT_EQ(count(VideoEvent::Phase::Error), 1);
        EXPECT_EQ(player.frame(), nullptr);
    }
    // The player belongs to the fixture and outlives the local server, so it is closed while the
    // server still exists.
    player.close();
    // The failure is logged by the address without its query.
    EXPECT_TRUE(logcapture::contains("missing.ts?..."));
    EXPECT_FALSE(logcapture::contains("s3cret"));
}

TEST_F(VideoTest, StalledPeerFailsAfterTheStallTimeAndNeverHoldsUpClose) {
    std::string playlist =
        "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nstall.ts\n#EXT-X-ENDLIST\n";
    // The first name stalls on the opened address itself; the second gets its playlist and then
    // stalls on the segment.
    for (std::string name : {"stall.ts", "stall.m3u8"}) {
        SCOPED_TRACE(name);
        {
            // close() while the worker waits on the peer, long before the stall time.
            LoopbackServer server({{"/v/stall.m3u8", playlist}}, {"/v/stall.ts"});
            player.open(server.base() + "v/" + name);
            // Makes sure the request is already pending at the server. Without this, close() might
            // run before the worker had anything to wait for.
            ASSERT_TRUE(server.waitStalledRequest(10000));
            EXPECT_TRUE(player.busy());
            auto t0 = std::chrono::steady_clock::now();
            player.close();
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - t0)
                          .count();
            EXPECT_LT(ms, 3000);
        }
        {
            // Left alone, the stalled open becomes an error event after the stall time.
            LoopbackServer server({{"/v/stall.m3u8", playlist}}, {"/v/stall.ts"});
            events.clear();
            player.open(server.base() + "v/" + name, {.stallTimeoutMs = 150});
            // Comes back once the 150 ms stall time has turned the open into a failure and the
            // player is no longer busy.
            settle(0);
            EXPECT_EQ(count(VideoEvent::Phase::Error), 1);
            EXPECT_TRUE(player.failed());
            EXPECT_EQ(player.frame(), nullptr);
            player.close();
        }
    }
}

}  // namespace
