// The web service's replies on the online branch, through the app's own
// clients: the local web service answers one service with the input (body and
// HTTP status) while every other service answers as usual.
//   "startup": a login (logged out first), which ends with exactly one of its
//              two callbacks;
//   "catalog": the content set-up, which always ends, leaves a catalogue of
//              records and serves what the screens ask of it;
//   "activityend": the report of a won game, then the celebration, the sticker
//              reward when one is named and the screen after it.
// An input that takes too long on the wall clock is a hang; afterwards the app
// must come back to the home.
//
// Input: "<service> [<HTTP status>]\n<body>".
#include <atomic>
#include <mutex>

#include "app/core/ContentManager.h"
#include "app/game/activityEnd.h"
#include "app/gameConf/gameConf.h"
#include "app/net/netManager.h"
#include "devserver/server.h"
#include "engine/display.h"
#include "engine/net.h"
#include "engine/scene.h"
#include "fuzz/fuzz.h"
#include "fuzz/session.h"
#include "support/addresses.h"
#include "support/appHarness.h"

namespace {

constexpr double kWallSeconds = 30;

struct Service {
    const char* name;
    const char* path;  // under the web-service root
};
const Service kServices[] = {{"startup", "users/startup"},
                             {"catalog", "content/available"},
                             {"activityend", "activity/end"}};

// What the raw routes answer: the current input, else a server error.
struct Answer {
    std::mutex mu;
    std::string service;
    int status = 503;
    std::string body;
};
Answer& answer() {
    static Answer* a = new Answer();
    return *a;
}

devserver::Server& server() {
    static devserver::Server* s = [] {
        devserver::Options o;
        o.rootPath = "/ws/";
        o.contentDir = fuzz::resources();
        auto* srv = new devserver::Server(o);  // serves to the end of the process
        if (!srv->start()) fuzz::fail("the local web service did not start");
        return srv;
    }();
    return *s;
}

fuzz::Session& online() {
    static fuzz::Session& s = [&]() -> fuzz::Session& {
        const int port = server().port();
        fuzz::SessionOptions o;
        o.branches = std::vector<std::string>{"online", "autoskip"};
        o.beforeStart = [port] {
            app::gameConfLoader().setSettings(testsupport::localServiceSettings(port));
        };
        auto& made = fuzz::Session::get(o);
        // Started and at the home: from now on these services answer the inputs.
        for (const auto& svc : kServices) {
            const std::string name = svc.name;
            server().addRoute("fuzz-" + name, "POST", std::string("/ws/") + svc.path,
                              [name](const devserver::RawRequest&) {
                                  auto& a = answer();
                                  std::lock_guard lock(a.mu);
                                  devserver::RawResponse r;
                                  r.contentType = "application/json";
                                  r.status = a.service == name ? a.status : 503;
                                  r.body = a.service == name ? a.body : "";
                                  return r;
                              });
        }
        return made;
    }();
    return s;
}

void setAnswer(const std::string& service, int status, std::string_view body) {
    auto& a = answer();
    std::lock_guard lock(a.mu);
    a.service = service;
    a.status = status;
    a.body = std::string(body);
}

void login(fuzz::Session& s) {
    app::networkManager().logout();
    int ok = 0, failed = 0;
    app::networkManager().forceAutoLogin([&](const engine::Value&) { ++ok; },
                                         [&](const engine::Value&) { ++failed; });
    s.app().runUntil([&] { return ok + failed > 0; }, 20000);
    s.frames(30);
    fuzz::check(ok + failed == 1, "a login ended " + std::to_string(ok + failed) + " times");
}

void catalog(fuzz::Session& s) {
    auto& cm = app::contentManager();
    const engine::Value kept = engine::deepCopy(cm.data);
    bool done = false;
    cm.setup([&done](const engine::Value&) { done = true; });
    fuzz::check(s.app().runUntil([&] { return done; }, 60000), "the content set-up did not end");
    for (const char* k : {"content", "tree", "licences"})
        fuzz::check(cm.data.get(k).isTable(), std::string("the catalogue has no ") + k + " record");
    engine::Value licences = cm.getLicences();
    for (size_t i = 1; i <= licences.size() && i <= 20; ++i) {
        const std::string lic = licences.at(i).get("id").asString("");
        engine::Value games = cm.getSortedActivities("games", lic);
        for (size_t k = 1; k <= games.size() && k <= 20; ++k)
            cm.checkContent(games.at(k).get("fullid").asString(""));
        cm.getSortedActivities("videos", lic);
    }
    // The series screen on it, then the catalogue the run had before.
    engine::Value p(engine::Table::make());
    if (licences.size() > 0) p.set("license", licences.at(1).get("id"));
    p.set("activity", "games");
    engine::composer().gotoScene("scenes.licences.activities", "", 0, p);
    s.play(30);
    s.home();
    cm.data = kept;
}

void won(fuzz::Session& s) {
    engine::Value entry =
        engine::deepCopy(app::contentManager().checkContent("games.Quendor.memory5"));
    auto layer = engine::display::newGroup(engine::composer().current()->view.get());
    app::activityEnd::WinOptions o;
    o.contentData = entry;
    o.parent = layer;
    app::activityEnd::winRoad(o);
    // The celebration closes within 5 s; the sticker reward waits for a touch.
    s.app().runUntil([] { return engine::net::busy() == false; }, 5000);
    s.play(240);
}

}  // namespace

std::vector<std::string> fuzz::seeds() {
    std::vector<std::string> s;
    const std::string user =
        R"({"user_id":"12","user_token":"t12","mode":"device","items":["items.Quendor.pack1.apple"],)"
        R"("collections":[],"nickname":"Kid"})";
    for (const char* status : {"200", "500"}) {
        s.push_back(withHeader("startup", status, R"({"response":{},"user":)" + user + "}"));
        s.push_back(withHeader("startup", status,
                               R"({"response":{},"user":)" + user +
                                   R"(,"messages":["welcome"],"callbacks":[{"name":"upgrade"}]})"));
    }
    s.push_back(withHeader("startup", "200", R"({"error_codes":["bad_login"],"error_msg":"no"})"));
    s.push_back(withHeader("startup", "500", R"({"error_msg":"database down"})"));
    s.push_back(withHeader("startup", "200", "<html>busy</html>"));
    s.push_back(withHeader("startup", "404", ""));
    // The catalogue: as the local web service gives it, a few entries of it, and damage.
    std::string shipped = resourceFile("catalog.json");
    engine::Value cat = engine::parseJson(shipped);
    engine::Value payload(engine::Table::make());
    for (const auto& [type, byLicence] : cat.get("tree").asTable()->entries())
        for (const auto& [lic, ids] : byLicence.asTable()->entries())
            for (const auto& [id, rec] : ids.asTable()->entries())
                payload.set(type + "." + lic + "." + id, rec);
    engine::Value reply(engine::Table::make()), inner(engine::Table::make());
    inner.set("data", payload);
    reply.set("response", inner);
    s.push_back(withHeader("catalog", "200", engine::toJson(reply)));
    s.push_back(withHeader(
        "catalog", "200",
        R"({"response":{"data":{"interface.Quendor.all":{"type":"interface","licence":"Quendor",)"
        R"("id":"all","ts":"9e99","rights":{"free":true}},"games.Quendor.x":{"type":"games",)"
        R"("licence":"Quendor","id":"x","path":"../../etc","gameEngine":"memory"},)"
        R"("thumbs":{"ts":7},"tree":{"games":{"Quendor":{"memory5":"1e400"}}}}}})"));
    s.push_back(withHeader("catalog", "500", R"({"error_msg":"x","response":{"data":[]}})"));
    // The report of a win, with and without a sticker.
    for (const char* won : {R"("items.Quendor.pack1.apple")", "12", "{}", "null", "true",
                            R"("../../../etc/passwd")", R"("")"})
        s.push_back(withHeader("activityend", "200",
                               std::string(R"({"response":{"item_won":)") + won + "}}"));
    s.push_back(withHeader("activityend", "500", "oops"));
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto header = fuzz::readHeader(data, size);
    if (!header || header->base != engine::BaseDir::Resources) return 0;
    int status = 200;
    if (!header->entry.empty()) {
        char* end = nullptr;
        long v = std::strtol(header->entry.c_str(), &end, 10);
        if (*end || v < 100 || v > 599) return 0;
        status = int(v);
    }
    void (*flow)(fuzz::Session&) = nullptr;
    if (header->file == "startup") flow = login;
    if (header->file == "catalog") flow = catalog;
    if (header->file == "activityend") flow = won;
    if (!flow) return 0;

    auto& session = online();
    fuzz::Watchdog dog(kWallSeconds, "a reply to " + header->file);
    setAnswer(header->file, status, header->body);
    flow(session);
    setAnswer("", 503, "");
    session.endInput();
    return 0;
}
