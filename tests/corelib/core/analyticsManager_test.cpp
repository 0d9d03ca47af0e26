/*
 * Checks how logged events and errors are named, bucketed and passed on to the analytics backends.
 * Results are read at two ends: the client calls recorded in this process, and the events a local
 * test server files. Tests that log first write the backend settings with enable, then fetch the
 * manager. Server events arrive asynchronously, so those tests note the event count beforehand and
 * pump until it has grown by the expected number.
 */
#include "corelib/core/analyticsManager.h"

#include <limits>
#include <set>

#include "corelib/net/websvcFixture.h"

namespace {

using corelib::AnalyticsManager;
using engine::analytics::calls;

// A recorded parameter, "" when absent.
std::string param(const engine::analytics::Call& c, const std::string& key) {
    // Takes the first match. A parameter stored as an empty string cannot be told from an absent
    // one.
    for (auto& [k, v] : c.params)
        if (k == key) return v;
    return "";
}
using engine::Value;

class AnalyticsTest : public websvc_test::WebsvcTest {
  protected:
    // Replaces the whole "external" setting. Flurry is active in either case; the flag decides on
    // gameAnalytics alone and is spliced in as the JSON word true or false.
    void enable(bool ga) {
        conf_.set("external", engine::parseJson(std::string(R"({"Flurry":{"active":true,"ios":"fk"},
            "gameAnalytics":{"active":)") + (ga ? "true" : "false") +
                                                R"(,"custom_id":true}})"));
    }
};

// Up to 10 a number stands for itself. Above that the bucket is 10^order wide and includes its
// upper end: with order 2, 100 falls in 1-100 and 101 in 101-200. Negative numbers are bucketed by
// size and marked "(-)".
TEST_F(AnalyticsTest, Buckets) {
    struct Case {
        double n;
        int order;
        const char* text;
    };
    for (auto c : {Case{5, 2, "5"}, Case{10, 2, "10"}, Case{11, 2, "1-100"}, Case{57, 2, "1-100"},
                   Case{100, 2, "1-100"}, Case{101, 2, "101-200"}, Case{2500, 3, "2001-3000"},
                   Case{-57, 2, "(-)1-100"}})
        EXPECT_EQ(AnalyticsManager::toRange(c.n, c.order), c.text) << c.n;
    EXPECT_EQ(AnalyticsManager::scale(2500), 3);
    // No order of magnitude: 0, a negative count or an infinity gives 0.
    for (double n : {0.0, -5.0, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(AnalyticsManager::scale(n), 0) << n;
}

#ifdef WEBSVC_HAVE_DEVSERVER
TEST_F(AnalyticsTest, EventIdsPerBackend) {
    auto& s = startServer();
    enable(true);
    size_t base = s.events().size();  // the server lives for the whole run
    auto& a = corelib::getAnalyticsManager(Value("u1"));
    // Kept in a variable so that the end of the test can check that logEvent added no default keys
    // to the caller's table.
    Value p = Value(engine::newTable());
    a.logEvent("video", p, Value("Wbk:12"));
    // The eventtype is appended after a slash in the id sent to the server, "video:Wbk:12/dl",
    // while the gameanalytics design event stays "video:Wbk:12".
    Value q = Value(engine::Table::object({{"eventtype", "dl"}}));
    a.logEvent("video", q, Value("Wbk:12"));
    a.logEvent("parents", Value(engine::Table::object({{"type", "x"}})));
    a.logEvent("ask_response");
    // A request is counted when it arrives and its event filed once handled.
    ASSERT_TRUE(pump([&] { return s.events().size() == base + 4; }));
    // Requests travel side by side, so they may arrive in any order.
    auto events = s.events();
    // A multiset ignores arrival order but still notices an event that was filed twice.
    std::multiset<std::string> ids;
    for (size_t i = base; i < events.size(); ++i) {
        std::string id = events[i]["event_id"];
        ids.insert(id);
        if (id == "video:Wbk:12") {
            EXPECT_EQ(events[i]["type"], "Wbk:12");
        }
    }
    EXPECT_EQ(ids, (std::multiset<std::string>{"video:Wbk:12", "video:Wbk:12/dl", "parents:x",
                                               "ask_response"}));
    std::vector<std::string> design;
    for (auto& c : calls())
        if (c.client == "gameanalytics" && c.op == "event" && c.name == "design")
            design.push_back(param(c, "event_id"));
    EXPECT_EQ(design, (std::vector<std::string>{"video:Wbk:12", "video:Wbk:12", "parents:x",
                                                "ask_response"}));
    // Flurry gets the event's own keys, not the service's defaults.
    for (auto& c : calls())
        if (c.client == "flurry" && c.op == "event") {
            EXPECT_EQ(param(c, "deviceid"), "");
        }
    EXPECT_TRUE(p.get("deviceid").isNil());
    EXPECT_TRUE(engine::logcapture::contains(" unregistered event  = ask_response"));
}

// Repeats the "parents" call of the test above with gameAnalytics off: the id is then "parents"
// instead of "parents:x".
TEST_F(AnalyticsTest, WithoutGameAnalyticsTheTypeIsNoSubtype) {
    auto& s = startServer();
    enable(false);
    size_t base = s.events().size();
    corelib::getAnalyticsManager().logEvent("parents",
                                            Value(engine::Table::object({{"type", "x"}})));
    ASSERT_TRUE(pump([&] { return s.events().size() == base + 1; }));
    EXPECT_EQ(s.events()[base]["event_id"], "parents");
}
#endif

TEST_F(AnalyticsTest, ErrorsAndStart) {
    enable(true);
    // Set before the manager is fetched, because the start-up call must carry Flurry's "ios" key,
    // "fk".
    corelib::platform::testing::device().platformName = "iPhone OS";
    auto& a = corelib::getAnalyticsManager(Value("u1"));
    bool flurryStarted = false, gaUser = false;
    for (auto& c : calls()) {
        if (c.client == "flurry" && c.op == "init") flurryStarted = c.name == "fk";
        if (c.op == "customUserId") gaUser = c.name == "u1";
    }
    EXPECT_TRUE(flurryStarted);
    EXPECT_TRUE(gaUser);
    // Drops the start-up calls, so that calls()[0] below is the first one made by logError.
    engine::analytics::clearCalls();
    // "fatal" is no known level, so the first call recorded is a complaint about the level itself,
    // sent with severity "error".
    a.logError("boom", Value(engine::newTable()), "fatal");
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls()[0].name, "Trying to log with unknown severity level fatal");
    EXPECT_EQ(param(calls()[0], "severity"), "error");
    // An unhandled error is reported as critical and swallowed for other users.
    engine::analytics::clearCalls();
    // guard has to catch the exception; if it escaped, the test would fail here before looking at
    // the calls.
    engine::runtime().guard("test", [] { throw std::runtime_error("bad"); });
    bool critical = false;
    for (auto& c : calls())
        if (c.op == "event" && c.name == "error") critical = param(c, "severity") == "critical";
    EXPECT_TRUE(critical);
}

}  // namespace
