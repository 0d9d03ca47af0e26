// The set-up, the two download queues and their failure paths, the image-bank
// preload and the video names, on fake web services and transfers (the packs
// are real archives, unpacked by the engine's checked extraction).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "content_fixture.h"
#include "devserver/content.h"
#include "engine/archive.h"

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace files = engine::files;
using Zip = std::vector<std::pair<std::string, std::string>>;

// Fakes the web services in memory. offer() fills catalog_ and served_, the fake getFile turns an
// id into a url, the fake download writes the served body to disk, and extraction waits in timers_
// until advance() runs it. Catalogue, address and transfer replies come synchronously, inside the
// call that asks for them.
class QueueTest : public ContentFixture {
  protected:
    // The reply to one url. With drop set the transfer ends in an error whatever the status says,
    // and no file is written.
    struct Served {
        long status = 200;
        std::string body;
        bool drop = false;
    };
    void SetUp() override {
        start(
            false, true,
            R"({"contentPath":"content","imagePath":"content/images","s3Bucket":"http://bucket.test/"})");
        connected_ = true;
        auto& s = app::contentServices();
        // A nil catalog_ stands for a failed request. The counter goes up before the outcome is
        // chosen, so failed calls count too.
        s.getCatalog = [this](auto ok, auto fail) {
            ++catalogCalls_;
            if (catalog_.isNil()) return fail(Value(Table::make()));
            ok(catalog_);
        };
        // An address in urls_ wins over the served pack, even when it is an empty string. With
        // neither, the reply is a table without fileurl.
        s.getFile = [this](const std::string& name, auto done) {
            asked_.push_back(name);
            Value r(Table::make());
            if (auto it = urls_.find(name); it != urls_.end())
                r.set("fileurl", it->second);
            else if (served_.count("http://packs.test/" + name))
                r.set("fileurl", "http://packs.test/" + name);
            done(r);
        };
        s.download = [this](const std::string& url, const std::string& name, BaseDir base,
                            std::function<void(const app::TransferEvent&)> l) {
            // Recorded before the outcome is known, so fetched_ also holds transfers that fail. An
            // address refused earlier by the manager never gets here.
            fetched_.push_back(url);
            app::TransferEvent e;
            auto it = served_.find(url);
            // A url nobody served answers 404, so a test gets a failing transfer just by not
            // offering it. Looking up with find keeps served_ free of empty entries.
            Served sv = it == served_.end() ? Served{404, "missing"} : it->second;
            e.status = sv.status;
            e.bytesEstimated = static_cast<long long>(sv.body.size());
            l(e);
            e.phase = app::TransferEvent::Phase::Progress;
            // The listener hears three events: the start with the size, one at half the bytes, and
            // the end. The half-way one is what the progress checks count on.
            e.bytesTransferred = e.bytesEstimated / 2;
            l(e);
            e.phase = app::TransferEvent::Phase::Ended;
            // Tested before the status, so a dropped 200 leaves no file. An error status such as
            // 404 leaves isError false and writes nothing either, so the listener has to look at
            // both.
            if (sv.drop) {
                e.isError = true;
            } else if (sv.status >= 200 && sv.status < 300) {
                // The file must be on disk before the Ended event goes out, since the listener may
                // open it straight away.
                files::writeFile(name, sv.body, base);
                e.bytesTransferred = e.bytesEstimated;
            }
            l(e);
        };
        // Extraction completes later, from the loop, as the engine's does.
        s.extract = [this](const std::string& zip, BaseDir zb, const std::string& dest, BaseDir db,
                           auto done) {
            // Everything is captured by copy because the arguments are gone by the time the timer
            // runs. It is due at the present time, so advance(0) is enough to run it.
            timers_.push_back({nowMs_, [=] {
                                   std::vector<std::string> names;
                                   std::string err;
                                   auto zp = files::path(zip, zb), dp = files::path(dest, db);
                                   // If either path cannot be resolved, nothing is unpacked and
                                   // done gets false with an empty list.
                                   bool ok = zp && dp &&
                                             engine::archive::extractNow(*zp, *dp, &names, &err);
                                   done(ok, names, err);
                               }});
        };
        // An empty but well-formed catalogue, so that set-up succeeds in a test that offers
        // nothing.
        catalog_ = Value(Table::make());
        catalog_.set("data", Value(Table::make()));
    }
    // A catalogue entry with its pack served at the given ts.
    void offer(const std::string& fullid, double ts, bool free, Zip files = {},
               Value extra = Value()) {
        // The id needs its three dotted parts, as they are indexed unchecked: "items.A.p" gives
        // type items, licence A, id p and the path items/A/p.
        auto p = split(fullid);
        Value e(Table::make());
        e.set("type", p[0]), e.set("licence", p[1]), e.set("id", p[2]);
        e.set("ts", ts);
        e.set("path", p[0] + "/" + p[1] + "/" + p[2]);
        Value rights(Table::make());
        rights.set("free", free);
        e.set("rights", rights);
        // A caller that gives no files gets a pack holding just a content.json with the same ts as
        // the catalogue. In a caller's own list content.json has to come first, because files[0]
        // is parsed below.
        if (files.empty())
            files.push_back({"content.json", R"({"ts":)" + std::to_string(long(ts)) + "}"});
        // The catalogue carries the pack's own record, as the server's does.
        for (const auto& [k, v] : members(engine::parseJson(files[0].second)))
            if (k != "ts") e.set(k, v);
        // Applied last, so extra overrides what came before. It changes the catalogue entry alone,
        // not the pack's content.json.
        for (const auto& [k, v] : members(extra)) e.set(k, v);
        catalog_["data"].set(fullid, e);
        // Offering an id again replaces both its entry and its reply, which puts status and drop
        // back to normal. A test must therefore set its fault after the offer.
        served_["http://packs.test/" + fullid] = {200, devserver::content::makeZip(files)};
    }
    static std::vector<std::string> split(const std::string& s) {
        std::vector<std::string> out;
        std::stringstream ss(s);
        for (std::string p; std::getline(ss, p, '.');) out.push_back(p);
        return out;
    }
    // Anything but a table gives an empty list, which is why the nil default of offer()'s extra
    // needs no check.
    static std::vector<std::pair<std::string, Value>> members(const Value& v) {
        std::vector<std::pair<std::string, Value>> out;
        if (auto t = v.asTable())
            for (auto& e : t->entries()) out.push_back(e);
        return out;
    }
    // Runs a set-up to its end: advance(0) lets the queued extractions finish without moving the
    // clock. The result tells whether the callback fired; it writes to a local, so it must not
    // fire after this returns.
    bool setupNow() {
        bool done = false;
        app::contentManager().setup([&](const Value&) { done = true; });
        advance(0);
        return done;
    }
    // Events of that name without a numeric pct are skipped, so the list holds real progress
    // values in the order they were reported.
    std::vector<double> pcts(const std::string& name) {
        std::vector<double> out;
        for (auto& e : status_)
            if (e["name"].asString() == name && e["pct"].isNumber())
                out.push_back(e["pct"].asNumber());
        return out;
    }

    // Nil makes the catalogue request fail.
    Value catalog_;
    int catalogCalls_ = 0;
    // Addresses by content id that replace the normal one, used for refused or missing addresses.
    std::map<std::string, std::string> urls_;
    // Replies by full url, for packs and pictures and videos alike.
    std::map<std::string, Served> served_;
    // asked_ holds the ids whose address was requested and fetched_ the urls whose transfer began.
    // A refused address shows in the first but not in the second.
    std::vector<std::string> asked_, fetched_;
};

TEST_F(QueueTest, FirstStartFetchesTheStartUpPacksWithProgressAndTheSecondNothing) {
    offer("interface.A.all", 10, true, {{"content.json", R"({"ts":10,"priority":3})"}});
    offer("items.A.p", 10, true, {{"content.json", R"({"ts":10})"}, {"sub/apple.png", pngBytes()}});
    offer("games.A.g", 10, true);  // games are never fetched at start-up
    offer("loc.common.en", 10, false,
          {{"content.json", R"({"ts":10,"loc":{"hello":"Hi there"}})"}});
    ASSERT_TRUE(setupNow());
    // The order matters as well as the set. The loc pack is fetched although its rights are not
    // free, and the game is left out although it is.
    EXPECT_EQ(asked_, (std::vector<std::string>{"interface.A.all", "loc.common.en", "items.A.p"}));
    EXPECT_TRUE(files::exists("content/items/A/p/sub/apple.png", BaseDir::Caches));
    EXPECT_EQ(app::translations().getText("en", "hello"), "Hi there");
    EXPECT_EQ(app::contentManager().getLicences().at(1)["priority"].asInt(), 3);
    // Progress: half-way through the second of three, then after it.
    auto p = pcts("progress");
    auto has = [&](double want) {
        for (double v : p)
            if (std::abs(v - want) < 1e-9) return true;
        return false;
    };
    // Each of the three packs is worth a third, so one finished pack and half of the next give 1/3
    // + 1/6 = 0.5. The comparison has a tolerance because the sums are floating point.
    EXPECT_TRUE(has(1.0 / 3 + 0.5 / 3));
    EXPECT_TRUE(has(2.0 / 3));
    EXPECT_EQ(p.back(), 1);
    EXPECT_EQ(status_.front()["name"].asString(), "LOAD_START_INIT");
    // The downloaded archive is saved under the pack's id and has to be gone once it is unpacked.
    EXPECT_FALSE(files::exists("items.A.p", BaseDir::Temporary));
    EXPECT_TRUE(files::exists("catalog.json", BaseDir::Caches));
    // Second start: everything current.
    asked_.clear();
    // The reset leaves the unpacked packs on disk, and it is from these that the second set-up
    // must see that it has nothing to fetch.
    app::contentManager().resetForTests();
    ASSERT_TRUE(setupNow());
    EXPECT_TRUE(asked_.empty());
    // A newer edition on the server is fetched again.
    offer("items.A.p", 11, true);
    asked_.clear();
    app::contentManager().resetForTests();
    ASSERT_TRUE(setupNow());
    // The other two packs still match their catalogue ts of 10, so the one raised to 11 is the
    // only one asked for.
    EXPECT_EQ(asked_, (std::vector<std::string>{"items.A.p"}));
}

TEST_F(QueueTest, StartUpFailuresAreRetriedFourTimesThenDropped) {
    offer("items.A.p", 10, true);
    // Set after offer(), which would otherwise put the status back to 200.
    served_["http://packs.test/items.A.p"].status = 500;
    ASSERT_TRUE(setupNow());
    // Four is the total, first attempt included, and each attempt asks for the address again.
    // Set-up still completes, so one broken pack cannot hold up the start.
    EXPECT_EQ(std::count(asked_.begin(), asked_.end(), "items.A.p"), 4);
    EXPECT_EQ(app::contentManager().failCount("items.A.p"), 4);
    EXPECT_TRUE(app::contentManager().currentDownload().empty());
    // Offline with no catalogue reply: the saved catalogue, completing at once.
    catalog_ = Value();
    // The device still counts as connected here; it is the nil catalogue that makes the request
    // fail. The catalogue saved by the first set-up is what remains to load.
    app::contentManager().resetForTests();
    EXPECT_TRUE(setupNow());
    EXPECT_TRUE(logged("Loading local content because cnx is down or game is offline"));
}

TEST_F(QueueTest, BadPacksAreFailedDownloadsAndLeaveNothingBehind) {
    // prepare is given the content id after the pack has been offered, and spoils its address or
    // its reply.
    struct Case {
        std::string what;
        std::function<void(const std::string&)> prepare;
    };
    const std::vector<Case> cases = {
        {"ftp url", [&](const std::string& id) { urls_[id] = "ftp://packs.test/x.zip"; }},
        {"404", [&](const std::string& id) { served_["http://packs.test/" + id].status = 404; }},
        {"corrupt",
         [&](const std::string& id) {
             // Begins with the signature of a zip but has no archive behind it, so the transfer
             // succeeds and the failure comes from the extraction.
             served_["http://packs.test/" + id].body = "PK\x03\x04garbage";
         }},
        {"dotdot",
         [&](const std::string& id) {
             // A good content.json stands before the entry that climbs out, so the case also shows
             // that the good part of a refused pack is not kept.
             served_["http://packs.test/" + id].body =
                 devserver::content::makeZip({{"content.json", "{}"}, {"../../evil.txt", "x"}});
         }},
        {"absolute",
         [&](const std::string& id) {
             served_["http://packs.test/" + id].body =
                 devserver::content::makeZip({{"/tmp/evil.txt", "x"}});
         }},
        {"dropped", [&](const std::string& id) { served_["http://packs.test/" + id].drop = true; }},
        {"file url", [&](const std::string& id) { urls_[id] = "file:///etc/passwd"; }},
        {"no address", [&](const std::string& id) { urls_[id] = ""; }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh id for each case, g1, g2 and so on, so that no leftover state or fail count from
        // one case reaches the next.
        const std::string id = "games.A.g" + std::to_string(++n);
        offer(id, 10, false, {}, Value());
        c.prepare(id);
        // Games are not fetched at start-up, so set-up passes in spite of the fault, which then
        // shows in startContent.
        ASSERT_TRUE(setupNow());
        std::string failed;
        bool ok = false;
        // The log is emptied so that the checks below see the lines of this case alone.
        engine::logcapture::clear();
        app::contentManager().startContent(
            id, [&](const Value&) { ok = true; }, [&](const Value& m) { failed = m.asString(); });
        advance(0);
        EXPECT_FALSE(ok) << c.what;
        // A refused address is said to be one, with its scheme, and never counts as
        // a network error.
        const auto colon = c.what.find(" url");
        if (colon != std::string::npos) {
            // The scheme is taken from the case's name: in "ftp url" the search finds " url" at 3,
            // which leaves "ftp". New cases for refused schemes must keep to that form.
            const std::string scheme = c.what.substr(0, colon);
            const std::string line =
                "[CONTENT MGR] file address of " + id + " refused: scheme \"" + scheme + "\"";
            EXPECT_TRUE(logged(line)) << c.what;
            EXPECT_EQ(failed, "download refused: file address of " + id + " refused: scheme \"" +
                                  scheme + "\"");
            EXPECT_FALSE(logged("Network error")) << c.what;
        } else if (c.what == "no address") {
            EXPECT_EQ(failed, "download refused: no file address for " + id);
        } else {
            // rfind from position 0 tests for a prefix; what follows it depends on the kind of
            // failure.
            EXPECT_EQ(failed.rfind("Network error - download failed", 0), 0u)
                << c.what << ": " << failed;
        }

        EXPECT_TRUE(app::contentManager().currentDownload().empty()) << c.what;
        // "games.A." has eight characters, so substr(8) leaves the last part of the id, such as
        // "g1", which names the pack's folder.
        EXPECT_FALSE(
            files::exists("content/games/A/" + id.substr(8) + "/content.json", BaseDir::Caches))
            << c.what;
        // Neither the archive nor a partly unpacked folder may remain, whichever step failed.
        EXPECT_FALSE(files::exists(id, BaseDir::Temporary)) << c.what;
        EXPECT_TRUE(files::list("unpack", BaseDir::Temporary).empty()) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil.txt"));
    EXPECT_FALSE(files::exists("evil.txt", BaseDir::Caches));
    EXPECT_FALSE(files::exists("content/evil.txt", BaseDir::Caches));
    // The fake notes each url as its first act, so this proves that the ftp and file addresses
    // were refused before a transfer was started.
    for (const auto& u : fetched_) EXPECT_EQ(u.rfind("http://", 0), 0u) << u;
}

TEST_F(QueueTest, OnDemandRetrievalFetchesDependenciesFirstBehindTheLoadingScreen) {
    Value extra(Table::make());
    extra.set("gameEngine", "memory");
    // The wildcard covers both items packs, which makes the game depend on them without naming
    // them.
    extra.set("content", "items.A.*");
    offer("items.A.p1", 10, false,
          {{"content.json", R"({"ts":10,"img":"png","items":{"a":{},"b":{}}})"}});
    offer("items.A.p2", 10, false, {{"content.json", R"({"ts":10,"img":"png","items":{"c":{}}})"}});
    offer("games.A.g", 10, false,
          {{"content.json", R"({"ts":10,"gameEngine":"memory","content":"items.A.*"})"}}, extra);
    // None of these packs is free, so they are still to be fetched when the game is started.
    ASSERT_TRUE(setupNow());
    asked_.clear();
    std::vector<double> progress;
    app::contentManager().loadingCallback = [&](const Value& e) {
        progress.push_back(e["pct"].asNumber());
    };
    app::contentManager().startContent("games.A.g");
    advance(0);
    // The game's own pack comes last, so its data can be put together from items that are already
    // on disk.
    EXPECT_EQ(asked_, (std::vector<std::string>{"items.A.p1", "items.A.p2", "games.A.g"}));
    bool sawLoadStart = false;
    for (auto& e : status_) sawLoadStart |= e["name"].asString() == "LOAD_START";
    EXPECT_TRUE(sawLoadStart);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].scene, "scenes.games.memory");
    // The items of both packs are merged: a and b from p1 and c from p2.
    EXPECT_EQ(opened_[0].params["data"]["items"].size(), 3u);
    EXPECT_EQ(app::contentManager().currentData(), opened_[0].params["data"]);
    // No `filesize` anywhere: progress by file count, never NaN or above 1.
    ASSERT_FALSE(progress.empty());
    for (double p : progress) EXPECT_TRUE(p >= 0 && p <= 1) << p;
    // Everything current now: the next start opens at once and fetches nothing.
    asked_.clear();
    // There is no advance() after this call, so the scene has to open synchronously when nothing
    // needs fetching.
    app::contentManager().startContent("games.A.g");
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(opened_.size(), 2u);
    // Stale and offline: the connection popup, nothing fetched.
    offer("games.A.h", 10, false);
    // A new set-up is needed for the manager to learn of the added entry. The game is not free, so
    // it stays stale.
    ASSERT_TRUE(setupNow());
    connected_ = false;
    app::contentManager().startContent("games.A.h");
    EXPECT_EQ(popups_.back(), app::_t("you_need_a_connexion_to_download_this_content"));
}

TEST_F(QueueTest, ARequestDuringASetUpIsAnsweredWhenItEnds) {
    offer("games.A.g", 10, false);
    ASSERT_TRUE(setupNow());
    // The next catalogue reply is held back.
    app::ContentServices::Callback held;
    // Keeps the success callback instead of calling it, which leaves the set-up open until the
    // test calls held.
    app::contentServices().getCatalog = [&](auto ok, auto) {
        held = [ok, this](const Value&) { ok(catalog_); };
    };
    bool done = false;
    app::contentManager().setup([&](const Value&) { done = true; });
    Value got;
    // Made while the catalogue is outstanding, so the request must wait: got stays nil and no
    // failure is reported.
    app::contentManager().getContent("games.A.g", [&](const Value& e) { got = e; });
    EXPECT_TRUE(got.isNil());
    ASSERT_TRUE(held);
    // One call releases the catalogue and lets the set-up end. The waiting request then downloads
    // the pack, which start-up would not have fetched.
    held(Value());
    advance(0);
    EXPECT_TRUE(done);
    ASSERT_TRUE(got.isTable());
    EXPECT_EQ(got["fullid"].asString(), "games.A.g");
    EXPECT_TRUE(files::exists("content/games/A/g/content.json", BaseDir::Caches));
    // Set-up without a function is a broken contract.
    EXPECT_THROW(app::contentManager().setup(Value(1)), std::runtime_error);
}

TEST_F(QueueTest, CheckUpdateAfterTwentyMinutes) {
    ASSERT_TRUE(setupNow());
    // The limit is exclusive: at exactly 1200 s no check is due, and one second later it is. The
    // clock is moved directly, so no timers run.
    nowMs_ += 1200 * 1000;
    EXPECT_FALSE(app::contentManager().checkUpdate([](const Value&) {}));
    nowMs_ += 1000;
    EXPECT_TRUE(app::contentManager().checkUpdate([](const Value&) {}));
    // One call from the set-up and one from the check that returned true; the refused check asked
    // for nothing.
    EXPECT_EQ(catalogCalls_, 2);
}

TEST_F(QueueTest, ImageBankPreloadOrder) {
    for (auto [lic, nb] : {std::pair{"A", 7}, {"B", 3}}) {
        Value extra(Table::make());
        extra.set("filename", "pic"), extra.set("nb", nb), extra.set("format", "png");
        offer(std::string("images.") + lic + ".png43", 10, false, {}, extra);
        // Pictures are numbered from 1 up to and including nb, and served as for example
        // images.A.pic1.png.
        for (int i = 1; i <= nb; ++i)
            served_["http://bucket.test/images." + std::string(lic) + ".pic" + std::to_string(i) +
                    ".png"] = {200, "img"};
    }
    fetched_.clear();
    connected_ = false;
    ASSERT_TRUE(setupNow());  // no connection: the saved catalogue, no banks yet
    EXPECT_TRUE(fetched_.empty());
    connected_ = true;
    app::contentManager().resetForTests();
    ASSERT_TRUE(setupNow());
    // Keeps the order of the transfers and leaves out the packs. The bucket's address has 19
    // characters and "images." 7, hence 26, which leaves names like "A.pic1.png".
    auto pics = [&] {
        std::vector<std::string> out;
        for (auto& u : fetched_)
            if (u.rfind("http://bucket.test/", 0) == 0) out.push_back(u.substr(26));
        return out;
    };
    // First pass back to back: 1 and 2 of every bank, then 3..5 of A (B's last never here).
    EXPECT_EQ(pics(),
              (std::vector<std::string>{"A.pic1.png", "B.pic1.png", "A.pic2.png", "B.pic2.png",
                                        "A.pic3.png", "A.pic4.png", "A.pic5.png", "A.pic6.png"}));
    // Eight pictures came without a wait. The ninth takes a full second: nothing at 999 ms, A.pic7
    // at 1000.
    advance(999);
    EXPECT_EQ(pics().size(), 8u);
    advance(1);
    EXPECT_EQ(pics().size(), 9u);
    EXPECT_EQ(pics().back(), "A.pic7.png");
    // A step that falls due without a connection fetches nothing and logs the reason, but the
    // preload is not given up: it goes on once the connection is back.
    connected_ = false;
    advance(1000);
    EXPECT_EQ(pics().size(), 9u);
    EXPECT_TRUE(logged(" connexion is down "));
    connected_ = true;
    advance(10000);
    // The last picture of the shorter bank was left out of the first pass and comes at the very
    // end.
    EXPECT_EQ(pics().back(), "B.pic3.png");
    EXPECT_TRUE(files::exists("content/images/images.B.pic3.png", BaseDir::Caches));
    EXPECT_TRUE(app::imageManager().imageIsDownloaded("images.B.pic3.png"));
    advance(5000);
    EXPECT_FALSE(app::imageManager().preloadPending());
    EXPECT_TRUE(files::exists("_imageData.json", BaseDir::Caches));
    // Offline builds skip it.
    online_ = false;
    // After the reset the preload could start afresh, so the log line shows that being offline is
    // what stops it.
    app::imageManager().resetForTests();
    app::imageManager().tryPreloadProcess();
    EXPECT_TRUE(logged(" game offline, return"));
}

TEST_F(QueueTest, VideoNamesAndAddresses) {
    auto& vp = app::videoPlayer();
    Value e(Table::make());
    e.set("licence", "Wbk"), e.set("video_id", 12), e.set("id", "x");
    app::translations().setContextLanguage("videos", "fr");
    // The saved file keeps the licence as written and the bare language code. The server's paths
    // use a folder name for the licence, WobbleNook for Wbk and lower case for MyShow, and "fr_no"
    // for the language.
    EXPECT_EQ(vp.getLocalFilepath(e).value_or(""), "videos/Wbk.12.fr.mp4");
    EXPECT_EQ(vp.streamPath(e).value_or(""), "WobbleNook/streaming/iphone/12/fr_no/fr_no.m3u8");
    EXPECT_EQ(vp.progressivePath(e).value_or(""), "WobbleNook/dl/iphone/12/fr_no.mp4");
    e.set("licence", "MyShow");
    EXPECT_EQ(vp.progressivePath(e).value_or(""), "myshow/dl/iphone/12/fr_no.mp4");
    EXPECT_EQ(vp.getLocalFilepath(e).value_or(""), "videos/MyShow.12.fr.mp4");
    // Without a video_id the local name falls back on the id, but there is no stream path, since
    // that needs the video_id.
    e.set("video_id", Value());
    e.set("id", 7);
    EXPECT_EQ(vp.getLocalFilepath(e).value_or(""), "videos/MyShow.7.fr.mp4");
    EXPECT_FALSE(vp.streamPath(e));
    // An id that would lead out of the video folder gives no local path at all.
    e.set("id", "../../x");
    EXPECT_FALSE(vp.getLocalFilepath(e));

    // Download: behind the loading screen, a whole 2xx file only.
    Value v(Table::make());
    v.set("licence", "Wbk"), v.set("video_id", 12), v.set("fullid", "videos.Wbk.12");
    const std::string url = app::VideoPlayer::hostBase() + "WobbleNook/dl/iphone/12/fr_no.mp4";
    // A 200 that is dropped: the good status alone must not make the file count as downloaded.
    served_[url] = {200, "movie", true};
    // dl() opens the loading screen first. The transfer begins when that screen hands over its
    // callback, which the test does in its place.
    EXPECT_TRUE(vp.dl(v));
    ASSERT_EQ(opened_.back().scene, "scenes.loadingScreen");
    Value reg(Table::make());
    reg.set("callback", Value([](const engine::Args&) { return Value(); }));
    opened_.back().params["callback"](reg);
    EXPECT_FALSE(files::exists("videos/Wbk.12.fr.mp4", BaseDir::Caches));
    // A failed download says so and goes back to the video's end screen.
    EXPECT_EQ(alerts_.back(), app::_t("video_dl_failed"));
    EXPECT_EQ(opened_.back().scene, "scenes.endGame");
    EXPECT_EQ(opened_.back().params["endtype"].asString(), "start_video");
    EXPECT_EQ(opened_.back().params["data"]["fullid"].asString(), "videos.Wbk.12");
    served_[url] = {200, "movie"};
    // No second dl() is needed: the player still holds the video after the failure, so registering
    // again repeats the transfer.
    vp.registerLoadingScreenCallback(reg);
    EXPECT_TRUE(files::exists("videos/Wbk.12.fr.mp4", BaseDir::Caches));
    EXPECT_EQ(opened_.back().scene, "scenes.endGame");
    EXPECT_TRUE(vp.localFileExists(v));
    EXPECT_TRUE(vp.play(v));
    EXPECT_EQ(played_.back(), "videos/Wbk.12.fr.mp4");

    // Another configured folder: the download lands where the file is looked for.
    app::gameConf().set("videoPath", "films");
    // The folder is read at the time of use, by the same player object, for both saving and
    // looking up.
    v.set("video_id", 14);
    served_[app::VideoPlayer::hostBase() + "WobbleNook/dl/iphone/14/fr_no.mp4"] = {200, "movie"};
    EXPECT_TRUE(vp.dl(v));
    vp.registerLoadingScreenCallback(reg);
    EXPECT_TRUE(files::exists("films/Wbk.14.fr.mp4", BaseDir::Caches));
    EXPECT_TRUE(vp.localFileExists(v));
    app::gameConf().set("videoPath", "videos");

    connected_ = false;
    // Video 13 was never downloaded, so playing it means streaming, which needs the connection.
    v.set("video_id", 13);
    EXPECT_FALSE(vp.play(v));
    EXPECT_EQ(alerts_.back(), app::_t("need_internet_video_stream"));
}

TEST_F(QueueTest, ASetUpThatTakesOverARunningRequestAnswersItWhenItEnds) {
    offer("games.A.g", 10, false);
    ASSERT_TRUE(setupNow());
    // The pack's transfer is held while a new set-up starts.
    auto& s = app::contentServices();
    auto real = s.download;
    std::function<void()> release;
    // Holds back the call and keeps copies of its arguments, so that release can carry out the
    // real transfer later.
    s.download = [&](const std::string& url, const std::string& name, BaseDir base, auto l) {
        release = [=] { real(url, name, base, l); };
    };
    Value got;
    app::contentManager().getContent("games.A.g", [&](const Value& e) { got = e; });
    ASSERT_TRUE(release);
    // Put back before the new set-up, so that further transfers run normally; the held one goes
    // through its own copy.
    s.download = real;
    bool done = false;
    app::contentManager().setup([&](const Value&) { done = true; });
    EXPECT_FALSE(done);  // waits for the download in flight
    release();
    advance(0);
    EXPECT_TRUE(done);
    // The new set-up must not lose the caller it took over from: the first request still gets its
    // entry.
    ASSERT_TRUE(got.isTable());
    EXPECT_EQ(got["fullid"].asString(), "games.A.g");
    EXPECT_EQ(app::contentManager().currentDownload(), "");
}

TEST_F(QueueTest, AFailureCallbackMayStartTheNextRequest) {
    offer("games.A.g", 10, false);
    offer("games.A.h", 10, false);
    ASSERT_TRUE(setupNow());
    // Changed after set-up, which had no reason to fetch a game, so the 404 is met by the request
    // below.
    served_["http://packs.test/games.A.g"].status = 404;
    std::string failed;
    Value got;
    app::contentManager().getContent(
        "games.A.g", [](const Value&) { ADD_FAILURE() << "answered a failed request"; },
        [&](const Value& m) {
            failed = m.asString();
            // Starts a request from inside the failure callback. The failed one must be cleared
            // from the queue before the callback runs, or this one would be blocked or wiped out.
            app::contentManager().getContent("games.A.h", [&](const Value& e) { got = e; });
        });
    advance(0);
    EXPECT_EQ(failed, "Network error - download failed status : 404");
    ASSERT_TRUE(got.isTable());
    EXPECT_EQ(got["fullid"].asString(), "games.A.h");
    EXPECT_TRUE(files::exists("content/games/A/h/content.json", BaseDir::Caches));
}

TEST_F(QueueTest, APackCopiedHalfwayStaysStale) {
    offer("games.A.g", 10, false,
          {{"content.json", R"({"ts":10})"}, {"a.png", "a"}, {"b.png", "b"}});
    ASSERT_TRUE(setupNow());
    // The listing names a file that the extraction did not produce: the copy fails.
    auto& s = app::contentServices();
    auto real = s.extract;
    // Extracts normally, then alters the list of names passed on, so the failure arises while
    // files are copied and not while they are unpacked.
    s.extract = [real](const std::string& zip, BaseDir zb, const std::string& dest, BaseDir db,
                       auto done) {
        real(zip, zb, dest, db,
             [done](bool ok, std::vector<std::string> names, const std::string& err) {
                 // Put second, so that content.json is listed before the missing file and the
                 // other pictures after it. The list must hold at least one name for begin() + 1
                 // to be valid.
                 names.insert(names.begin() + 1, "lost.png");
                 done(ok, names, err);
             });
    };
    std::string failed;
    app::contentManager().getContent(
        "games.A.g", [](const Value&) {}, [&](const Value& m) { failed = m.asString(); });
    advance(0);
    EXPECT_FALSE(failed.empty());
    // content.json carries the ts. Left in place, it would make a pack without its pictures look
    // current.
    EXPECT_FALSE(files::exists("content/games/A/g/content.json", BaseDir::Caches));
    auto [current, dir] =
        app::contentManager().DoesUpToDateContentFileExist("content/games/A/g", 10);
    EXPECT_FALSE(current);
}

// An update that fails in any way leaves the installed copy whole and in use; one that
// succeeds replaces it in one move, files the new pack lacks included.
TEST_F(QueueTest, AFailedUpdateKeepsTheInstalledCopy) {
    const std::string id = "interface.A.all", dir = "content/interface/A/all";
    const std::string plot = pngBytes();
    // old.png is in this edition but not in the next, which tells apart a copy that was replaced
    // from one that was merged or left alone.
    offer(id, 10, true,
          {{"content.json", R"({"ts":10,"priority":1})"}, {"plot.png", plot}, {"old.png", plot}});
    ASSERT_TRUE(setupNow());
    ASSERT_TRUE(files::exists(dir + "/old.png", BaseDir::Caches));
    // Each fault is applied after the new edition has been offered, so the rest of the update is
    // in order.
    const std::vector<std::pair<std::string, std::function<void()>>> faults = {
        {"404", [&] { served_["http://packs.test/" + id].status = 404; }},
        {"dropped", [&] { served_["http://packs.test/" + id].drop = true; }},
        {"refused", [&] { urls_[id] = "file:///etc/passwd"; }},
        {"cut short",
         [&] {
             // A zip has its directory at the end, so half the file is an archive that cannot be
             // opened, although the transfer itself succeeds.
             auto& b = served_["http://packs.test/" + id].body;
             b.resize(b.size() / 2);
         }},
    };
    for (const auto& [what, fault] : faults) {
        SCOPED_TRACE(what);
        app::contentManager().resetForTests();
        // Removes the address left by the "refused" case. The other faults are undone by the offer
        // that follows.
        urls_.clear();
        offer(id, 11, true, {{"content.json", R"({"ts":11,"priority":2})"}, {"plot.png", plot}});
        fault();
        ASSERT_TRUE(setupNow());
        // Checked on disk here and through the manager below, since both must still speak of
        // edition 10.
        EXPECT_EQ(engine::parseJson(*files::readFile(dir + "/content.json", BaseDir::Caches))["ts"]
                      .asNumber(),
                  10);
        EXPECT_TRUE(files::exists(dir + "/plot.png", BaseDir::Caches));
        EXPECT_TRUE(files::exists(dir + "/old.png", BaseDir::Caches));
        EXPECT_EQ(app::contentManager().GetMostRecentData(dir).ts, 10);
        EXPECT_TRUE(files::list(".staging", BaseDir::Caches).empty());
    }
    // The same edition 11 without a fault: the failed attempts before it must not keep it from
    // being installed.
    app::contentManager().resetForTests();
    urls_.clear();
    offer(id, 11, true, {{"content.json", R"({"ts":11,"priority":2})"}, {"plot.png", plot}});
    ASSERT_TRUE(setupNow());
    EXPECT_EQ(app::contentManager().GetMostRecentData(dir).ts, 11);
    EXPECT_TRUE(files::exists(dir + "/plot.png", BaseDir::Caches));
    EXPECT_FALSE(files::exists(dir + "/old.png", BaseDir::Caches));
    EXPECT_TRUE(files::list(".staging", BaseDir::Caches).empty());
}

// A downloaded picture that no longer decodes makes its entry stale: fetched anew at
// the next set-up, and whole again afterwards.
TEST_F(QueueTest, ADamagedPictureIsFetchedAnew) {
    const std::string id = "interface.A.all", dir = "content/interface/A/all";
    offer(id, 10, true, {{"content.json", R"({"ts":10})"}, {"plot.png", pngBytes()}});
    ASSERT_TRUE(setupNow());
    // First an undamaged run as a control: whole pictures must not cause a new download.
    asked_.clear();
    app::contentManager().resetForTests();
    ASSERT_TRUE(setupNow());
    EXPECT_EQ(std::count(asked_.begin(), asked_.end(), id), 0);

    // The ts stays at 10 on both sides, so nothing but the check of the picture itself can make
    // the entry stale.
    files::writeFile(dir + "/plot.png", "garbage", BaseDir::Caches);
    app::contentManager().resetForTests();
    ASSERT_TRUE(setupNow());
    EXPECT_EQ(std::count(asked_.begin(), asked_.end(), id), 1);
    EXPECT_TRUE(logged("damaged picture " + dir + "/plot.png"));
    EXPECT_EQ(*files::readFile(dir + "/plot.png", BaseDir::Caches), pngBytes());
}

TEST_F(QueueTest, ImageBankCountsFromTheCatalogueAreClamped) {
    // One count is far beyond the range of an integer and the other is below zero. Set-up must
    // cope with both without a runaway loop.
    for (auto [lic, nb] : {std::pair{"A", 1e300}, {"B", -4.0}}) {
        Value extra(Table::make());
        extra.set("filename", "pic"), extra.set("nb", nb), extra.set("format", "png");
        offer(std::string("images.") + lic + ".png43", 10, false, {}, extra);
    }
    // The only picture served. The next in bank A falls to the fake's default 404.
    served_["http://bucket.test/images.A.pic1.png"] = {200, "img"};
    fetched_.clear();
    ASSERT_TRUE(setupNow());
    std::vector<std::string> pics;
    // Removes the 19 characters of the bucket's address and keeps "images.", so the bank can be
    // read from the name.
    for (auto& u : fetched_)
        if (u.rfind("http://bucket.test/", 0) == 0) pics.push_back(u.substr(19));
    // A's first picture comes first; B has none; the chain stops at A2's 404.
    ASSERT_FALSE(pics.empty());
    EXPECT_EQ(pics[0], "images.A.pic1.png");
    for (auto& p : pics) EXPECT_EQ(p.rfind("images.B.", 0), std::string::npos) << p;
}
