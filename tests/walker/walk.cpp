#include "walker/walk.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "app/core/ContentManager.h"
#include "app/game/activityEnd.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/tiles.h"
#include "engine/camera.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/outline.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "support/addresses.h"
#include "walker/player.h"

namespace walker {

const char* kindName(Kind k) {
    switch (k) {
        case Kind::DeadEnd:
            return "dead end";
        case Kind::Trap:
            return "trap";
        case Kind::FalseSuccess:
            return "false success";
        case Kind::Overlap:
            return "overlap";
        case Kind::Outside:
            return "outside";
        case Kind::NotOpened:
            return "not opened";
        case Kind::NoPlayer:
            return "no player";
        case Kind::NoEnd:
            return "no end";
    }
    return "?";
}

testsupport::AppOptions sampleProduct(std::vector<std::string> branches) {
    testsupport::AppOptions o;
    o.pixelWidth = gWidth;
    o.pixelHeight = gHeight;
    // The admin walk: the online branch against the local web service, where
    // the parent logs in with the admin account.
    const auto admin = std::find(branches.begin(), branches.end(), kAdminBranch);
    const bool online = admin != branches.end();
    if (online) {
        branches.erase(admin);
        branches.insert(branches.begin(), "online");
    }
    gLogin = online ? gAdminLogin : Login{};
    branches.push_back("autoskip");
    o.branches = branches;
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    // The device's photo library holds a picture, as a parent's does: what a form
    // asks to pick (a book's cover) can be picked.
    o.beforeStart = [online] {
        std::ifstream in(std::string(KIDSAPP_TEST_RESOURCES) + "/thumb/books.Quendor.story1.png",
                         std::ios::binary);
        const std::string png{std::istreambuf_iterator<char>(in), {}};
        engine::files::makeDir(engine::photos::kFolder, engine::BaseDir::Documents);
        engine::files::writeFile(std::string(engine::photos::kFolder) + "/photo_000001.png", png,
                                 engine::BaseDir::Documents);
        if (online)
            app::gameConfLoader().setSettings(testsupport::localServiceSettings(gServicePort));
    };
    return o;
}

void warmUp(const std::vector<std::string>& branches) {
    for (const auto& b : branches) {
        auto app = std::make_unique<testsupport::AppHarness>(
            sampleProduct(b.empty() ? std::vector<std::string>{} : std::vector<std::string>{b}));
        if (app->waitFor(app::gameConfLoader().HOMESCREEN(), 120000)) {
            app->advance(1500);
            keepPictures();
        }
        app.reset();
        corelib::commonUI::resetTilesForTests();
    }
    // The workers fork from this process: none may be tracing a home's pictures.
    engine::outline::finish();
}

bool onEndRoad(const std::string& scene) {
    return scene == app::activityEnd::endSceneName() || scene == "scenes.licences.games";
}

bool isGameScene(const std::string& scene) {
    return scene.rfind("scenes.games.", 0) == 0 || scene == "scenes.canvas.maincanvas" ||
           scene == "scenes.canvas.grattage" || endsOnItsPanel(scene);
}

// ---------------------------------------------------------------- report

namespace {

std::string clean(std::string s) {
    for (auto& c : s)
        if (c == '\t' || c == '\n' || c == '\r' || c == '\x1e' || c == '\x1f') c = ' ';
    return s;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

void Report::add(Finding f) {
    for (const auto& g : findings)
        if (g.key == f.key) return;
    findings.push_back(std::move(f));
}

void Report::merge(const Report& o) {
    for (const auto& [k, s] : o.screens) {
        auto& mine = screens[k];
        mine.taps += s.taps;
        mine.findings.insert(s.findings.begin(), s.findings.end());
    }
    for (const auto& f : o.findings) add(f);
    opened.insert(o.opened.begin(), o.opened.end());
    expected.insert(o.expected.begin(), o.expected.end());
    passed.insert(o.passed.begin(), o.passed.end());
    taps += o.taps;
    notes.insert(notes.end(), o.notes.begin(), o.notes.end());
    handed.insert(handed.end(), o.handed.begin(), o.handed.end());
    plays.insert(plays.end(), o.plays.begin(), o.plays.end());
    ways.insert(ways.end(), o.ways.begin(), o.ways.end());
}

std::string serialiseRoad(const Road& road) {
    std::string out;
    for (const auto& s : road) {
        if (!out.empty()) out += '\x1e';
        std::ostringstream f;
        f << clean(s.from) << '\x1f' << clean(s.id) << '\x1f' << clean(s.label) << '\x1f' << s.x
          << '\x1f' << s.y << '\x1f' << '\x1f' << (s.solve ? "s" : "") << (s.play ? "p" : "")
          << '\x1f' << s.dx << '\x1f' << s.dy;
        for (const auto& p : s.pagers) f << '\x1f' << clean(p);
        out += f.str();
    }
    return out;
}

Road parseRoad(const std::string& text) {
    Road road;
    if (text.empty()) return road;
    for (const auto& part : split(text, '\x1e')) {
        auto f = split(part, '\x1f');
        if (f.size() < 9) continue;
        Step s;
        s.from = f[0];
        s.id = f[1];
        s.label = f[2];
        s.x = std::stod(f[3]);
        s.y = std::stod(f[4]);
        s.solve = f[6].find('s') != std::string::npos;
        s.play = f[6].find('p') != std::string::npos;
        if (f.size() < 9) continue;
        s.dx = std::stod(f[7]);
        s.dy = std::stod(f[8]);
        s.pagers.assign(f.begin() + 9, f.end());
        road.push_back(s);
    }
    return road;
}

std::string Report::serialise() const {
    std::ostringstream o;
    for (const auto& [k, s] : screens) {
        o << "S\t" << clean(k) << '\t' << s.taps << '\n';
        for (const auto& f : s.findings) o << "SF\t" << clean(k) << '\t' << clean(f) << '\n';
    }
    for (const auto& f : findings)
        o << "F\t" << int(f.kind) << '\t' << clean(f.key) << '\t' << clean(f.detail) << '\n';
    for (const auto& e : opened) o << "O\t" << clean(e) << '\n';
    for (const auto& e : expected) o << "X\t" << clean(e) << '\n';
    for (const auto& e : passed) o << "PT\t" << clean(e) << '\n';
    o << "T\t" << taps << '\n';
    for (const auto& n : notes) o << "N\t" << clean(n) << '\n';
    for (const auto& [k, r] : handed) o << "H\t" << clean(k) << '\t' << serialiseRoad(r) << '\n';
    for (const auto& [k, r] : plays) o << "P\t" << clean(k) << '\t' << serialiseRoad(r) << '\n';
    for (const auto& w : ways)
        o << "W\t" << clean(w[0]) << '\t' << clean(w[1]) << '\t' << clean(w[2]) << '\n';
    return o.str();
}

Report Report::parse(const std::string& text) {
    Report r;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto f = split(line, '\t');
        const std::string& t = f[0];
        if (t == "S" && f.size() >= 3) r.screens[f[1]].taps += std::stoi(f[2]);
        if (t == "SF" && f.size() >= 3) r.screens[f[1]].findings.insert(f[2]);
        if (t == "F" && f.size() >= 4) r.add({Kind(std::stoi(f[1])), f[2], f[3]});
        if (t == "O" && f.size() >= 2) r.opened.insert(f[1]);
        if (t == "X" && f.size() >= 2) r.expected.insert(f[1]);
        if (t == "PT" && f.size() >= 2) r.passed.insert(f[1]);
        if (t == "T" && f.size() >= 2) r.taps += std::stoi(f[1]);
        if (t == "N" && f.size() >= 2) r.notes.push_back(f[1]);
        if (t == "H" && f.size() >= 3) r.handed.push_back({f[1], parseRoad(f[2])});
        if (t == "P" && f.size() >= 3) r.plays.push_back({f[1], parseRoad(f[2])});
        if (t == "W" && f.size() >= 4) r.ways.push_back({f[1], f[2], f[3]});
    }
    return r;
}

// ---------------------------------------------------------------- the walk

namespace {

using engine::Value;

// WALKER_TRACE=1: every move on stderr, as it is made.
void trace(const std::string& line) {
    static const bool on = std::getenv("WALKER_TRACE") != nullptr;
    static const auto t0 = std::chrono::steady_clock::now();
    if (on)
        std::fprintf(stderr, "walker[%d] %.2f: %s\n", int(getpid()),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                     line.c_str());
}

std::string str(const Value& v) {
    return v.isString() ? v.strRef() : v.isNumber() ? v.asString() : "";
}

// The scene of a screen key: what a finding names, so that one fault seen on the
// tabs or popups of a screen is one finding.
std::string sceneOf(const std::string& key) { return key.substr(0, key.find_first_of("[({<")); }

// A state reached again: not a deeper popup over the screen it came from.
bool leadsAway(const std::string& from, const std::string& to) {
    return !sameScreen(to, from) && loose(to).rfind(loose(from) + "{", 0) != 0;
}

}  // namespace

class Walk {
  public:
    explicit Walk(std::vector<std::string> branches) : branches_(std::move(branches)) {}

    // Each job from a new start, knowing the ways of the levels before: the same
    // walk whichever worker takes it, after whatever it did before.
    bool begin() {
        rep_ = Report();
        handedKeys_.clear();
        learned_ = base_;
        if (!app_) return firstStart();
        return restart();
    }

    Report startOne() {
        begin();
        return std::move(rep_);
    }

    Report visitOne(const std::string& key, const Road& road) {
        if (!begin()) return std::move(rep_);
        visit({key.empty() ? homeKey_ : key, road});
        return std::move(rep_);
    }

    void learn(const std::string& from, const std::string& control, const std::string& to) {
        base_[from][control] = to;
    }
    void forget() { base_.clear(); }

    Report playOne(const std::string& id, const Road& road) {
        if (!begin()) return std::move(rep_);
        if (!reach(road, "")) {
            note("lost the road to " + id + " (on " + screenKey() + ")");
            return std::move(rep_);
        }
        playGame(id, road);
        return std::move(rep_);
    }

  private:
    struct Target {
        std::string key;
        Road road;
    };
    struct Outcome {
        std::string key, scene;
        std::vector<std::string> failures;  // "reason: log line"
        std::vector<std::string> started;   // entries the tap asked for
        std::vector<std::string> falseClaims;
    };

    std::vector<std::string> branches_;
    std::unique_ptr<testsupport::AppHarness> app_;
    Road at_;  // the moves made since the start: what the app shows now
    Report rep_;
    std::set<std::string> handedKeys_;
    std::string homeKey_, keptFor_;
    bool typed_ = false;  // the last move typed into a field
    // What each control has led to, from each screen: the ways a person learns.
    std::map<std::string, std::map<std::string, std::string>> learned_, base_;

    // The fewest taps (at most five) that led from the screen on now to `to` before:
    // the ways a person learns. Nothing when none is known.
    std::optional<std::vector<std::pair<std::string, std::string>>> wayTo(const std::string& to) {
        const std::string start = screenKey();
        std::vector<std::pair<std::string, std::string>> way;  // (from, control)
        if (sameScreen(start, to)) return way;
        std::map<std::string, std::pair<std::string, std::string>> prev;  // key -> (key, control)
        std::deque<std::string> q{start};
        prev[start] = {"", ""};
        std::string found;
        while (!q.empty() && found.empty()) {
            std::string k = q.front();
            q.pop_front();
            for (const auto& [id, next] : learned_[k])
                if (!prev.count(next)) {
                    prev[next] = {k, id};
                    q.push_back(next);
                    if (sameScreen(next, to)) found = next;
                }
        }
        if (found.empty()) return std::nullopt;
        for (std::string k = found; k != start; k = prev[k].first) way.push_back(prev[k]);
        if (way.size() > 5) return std::nullopt;
        std::reverse(way.begin(), way.end());
        return way;
    }

    bool follow(const std::vector<std::pair<std::string, std::string>>& way) {
        for (const auto& [from, id] : way) {
            if (!sameScreen(screenKey(), from)) return false;
            auto c = control(id);
            if (!c) return false;
            press(stepFor(*c));
        }
        return true;
    }

    bool travel(const std::string& to) {
        auto way = wayTo(to);
        return way && follow(*way) && sameScreen(screenKey(), to);
    }

    bool firstStart() {
        if (!restart()) {
            rep_.add({Kind::Trap, "trap: the home never opened", app_->currentScene()});
            app_.reset();
            return false;
        }
        expectEntries();
        return true;
    }

    void note(const std::string& s) { rep_.notes.push_back(s); }

    void finding(Kind k, const std::string& screen, const std::string& key,
                 const std::string& detail) {
        rep_.screens[screen].findings.insert(key);
        rep_.add({k, key, detail});
    }

    bool restart() {
        trace("restart");
        app_.reset();
        corelib::commonUI::resetTilesForTests();
        app_ = std::make_unique<testsupport::AppHarness>(sampleProduct(branches_));
        at_.clear();
        const std::string home = app::gameConfLoader().HOMESCREEN();
        if (!app_->runUntil(
                [&] {
                    passing();
                    return testsupport::AppHarness::settled(home);
                },
                120000))
            return false;
        // What the start-up opened before the home (the splash, or the intro video).
        for (const auto& r : app_->sceneRequests())
            if (endsByItself(r.name)) rep_.passed.insert(r.name);
        app_->advance(1500);
        corelib::commonUI::resetTilesForTests();
        settle();
        if (homeKey_.empty()) homeKey_ = screenKey();
        return true;
    }

    void expectEntries() {
        auto& cm = app::contentManager();
        Value licences = cm.getLicences();
        for (size_t i = 1; i <= licences.size(); ++i) {
            const std::string lic = str(licences.at(i).get("id"));
            for (const char* type : {"games", "videos", "books", "articles"}) {
                Value list = cm.getSortedActivities(type, lic);
                for (size_t j = 1; j <= list.size(); ++j) {
                    const std::string id = str(list.at(j).get("fullid"));
                    if (!id.empty()) rep_.expected.insert(id);
                }
            }
        }
    }

    // The scene shown now, when it is one of those a walk passes through.
    // (A screen shown only while the next one fades in is passed through too.)
    void passing() {
        auto& sm = engine::composer();
        for (const std::string& s : {sm.currentName(), sm.previousName()})
            if (endsByItself(s)) rep_.passed.insert(s);
    }

    void enqueue(const std::string& key, const Road& road) {
        if (handedKeys_.insert(key).second) rep_.handed.push_back({key, road});
    }

    // Until the screen stops changing: no transition, no screen that ends by itself
    // (a minute at most), and the same controls in the same places for 400 ms
    // (6 s at most: some screens never keep still).
    void settle(double minMs = 600) {
        auto& rt = engine::runtime();
        const double start = rt.now();
        double lastCheck = -1e9, lastChange = start, still = start;
        std::string last;
        app_->runUntil(
            [&] {
                passing();
                const double now = rt.now();
                if (now - start < minMs) return false;
                auto& sm = engine::composer();
                if (sm.inTransition() || (endsByItself(sm.currentName()) && now - start < 60000)) {
                    lastChange = still = now;
                    return false;
                }
                if (now - lastCheck < 300) return false;
                lastCheck = now;
                std::string sig = screenSignature();
                if (sig != last) {
                    last = sig;
                    lastChange = now;
                }
                return now - lastChange >= 400 || now - still >= 6000;
            },
            70000);
        if (app_->currentScene() != keptFor_) {
            keptFor_ = app_->currentScene();
            keepPictures();
        }
    }

    // A control that moves (a turning planet) or comes back (a card flipping back)
    // is waited for a few seconds, as a person waits.
    std::optional<Control> waitFor(const std::string& id) {
        for (int i = 0; i < 6; ++i) {
            if (auto c = control(id)) return c;
            app_->advance(1000);
        }
        return control(id);
    }

    static std::string controlKey(const Control& c) { return c.id; }

    // The move itself, on what the screen shows now; false when its control is
    // not there to be pressed.
    bool perform(const Step& s) {
        at_.push_back(s);
        if (s.solve) {
            if (solveGate(*app_)) return true;
            note("could not answer the gate on " + screenKey());
            return false;
        }
        if (s.play) {
            play();
            return true;
        }
        if (auto sc = parseScroll(s.id)) {
            scroll(*sc);
            return true;
        }
        auto c = control(s.id);
        if (!c && !s.pagers.empty()) c = seek(s.id, s.pagers);
        if (!c) c = waitFor(s.id);
        if (!c) return false;
        if (s.dx != 0 || s.dy != 0) {
            pull(*c, s.dx, s.dy);
            return true;
        }
        app_->tap(c->at.x, c->at.y);
        // A tap that brings up the keyboard: typed into as a form asks, then sent.
        app_->frames(2);
        typed_ = false;
        if (auto* field = engine::native::keyboardFocus()) {
            typed_ = true;
            engine::native::typeText(textFor(*field));
            engine::native::pressKey("return");
            app_->frames(1);
        }
        return true;
    }

    Outcome press(const Step& s) {
        std::vector<bool> claimed;
        for (const auto& c : claims()) claimed.push_back(c.shown());
        const std::string pictures = picturesWritten(app_->dataDir());
        app_->clearLog();
        perform(s);
        settle();
        Outcome o;
        o.key = screenKey();
        if (!s.play && !s.solve && o.key != s.from && !s.from.empty()) {
            auto& to = learned_[s.from][s.id];
            if (to != o.key) rep_.ways.push_back({s.from, s.id, o.key});
            to = o.key;
        }
        trace((s.solve  ? std::string("solve")
               : s.play ? std::string("play")
                        : "tap " + s.label) +
              " -> " + o.key);
        o.scene = app_->currentScene();
        for (const auto& [reason, line] : failures()) o.failures.push_back(reason + ": " + line);
        for (const auto& line : app_->logLines()) {
            const std::string start = "trying to start ";
            if (auto at = line.find(start); at != std::string::npos)
                o.started.push_back(line.substr(at + start.size()));
        }
        for (size_t i = 0; i < claims().size(); ++i) {
            const auto& c = claims()[i];
            if (!claimed[i] && c.shown() && !c.holds(app_->dataDir(), pictures))
                o.falseClaims.push_back(c.what);
        }
        return o;
    }

    bool replay(const Road& road) {
        for (const auto& s : road) {
            trace("  replays " + s.label +
                  (s.pagers.empty() ? "" : " (" + std::to_string(s.pagers.size()) + " pagers)"));
            if (!perform(s)) return false;
            settle();
        }
        return true;
    }

    // To the end of the road: from where the app is when the road passes there,
    // else (or `fresh`) from a new start.
    bool reach(const Road& road, const std::string& key, bool fresh = false) {
        if (at_.size() == road.size() && sameScreen(screenKey(), key)) {
            bool same = true;
            for (size_t i = 0; i < road.size() && same; ++i)
                same = at_[i].id == road[i].id && at_[i].label == road[i].label &&
                       at_[i].solve == road[i].solve && at_[i].play == road[i].play;
            if (same) return true;
        }
        // From the screen on now, when the road passes it: the rest of the road.
        const std::string here = screenKey();
        for (size_t i = road.size(); !fresh && i-- > 0;) {
            if (!sameScreen(road[i].from, here)) continue;
            at_.assign(road.begin(), road.begin() + long(i));
            if (replay(Road(road.begin() + long(i), road.end())) &&
                (key.empty() || sameScreen(screenKey(), key)))
                return true;
            break;
        }
        // Else back by the ways learned to a screen the road passes.
        for (size_t i = road.size(); !fresh && i-- > 0;) {
            if (road[i].from.empty() || sameScreen(road[i].from, here)) continue;
            auto way = wayTo(road[i].from);
            if (!way) continue;
            if (!follow(*way) || !sameScreen(screenKey(), road[i].from)) break;
            at_.assign(road.begin(), road.begin() + long(i));
            if (replay(Road(road.begin() + long(i), road.end())) &&
                (key.empty() || sameScreen(screenKey(), key)))
                return true;
            break;
        }
        trace("to " + (key.empty() ? std::string("the game") : key) + " from " + screenKey() +
              ": a new start");
        if (!restart()) return false;
        return replay(road) && (key.empty() || sameScreen(screenKey(), key));
    }

    // The game on screen, played by its player to its end.
    void play() {
        auto& sm = engine::composer();
        const std::string scene = sm.currentName();
        const Value data = sm.currentParams().get("data");
        const std::string id = str(data.get("fullid")).empty() ? scene : str(data.get("fullid"));
        const Player* player = findPlayer(scene);
        if (!player) return;
        Play p{*app_, scene, data, [this, id](const std::string& line) { note(id + ": " + line); }};
        (*player)(p);
        app_->runUntil([&] { return onEndRoad(sm.currentName()) && !sm.inTransition(); }, 60000);
    }

    // The entry (or word game) on screen now: what a game is played once for.
    static std::string gameId() {
        auto& sm = engine::composer();
        const std::string id = str(sm.currentParams().get("data").get("fullid"));
        return id.empty() ? sm.currentName() : id;
    }

    // The game at the end of the road, played by its player to its end.
    void playGame(const std::string& id, const Road& road) {
        auto& sm = engine::composer();
        const std::string scene = sm.currentName();
        if (!isGameScene(scene)) {
            note("the road to " + id + " led to " + scene);
            return;
        }
        if (!findPlayer(scene)) {
            if (!hasNoEnd(scene))
                finding(Kind::NoPlayer, scene, "no player: " + scene, "first opened with " + id);
            return;
        }
        Step p;
        p.from = screenKey();
        p.play = true;
        p.label = "play";
        app_->clearLog();
        perform(p);
        settle();
        const std::string now = sm.currentName();
        for (const auto& f : failures())
            finding(Kind::DeadEnd, scene, "dead end: " + scene + " > play " + id + ": " + f.first,
                    "while playing: " + f.second);
        // A game of free play ends when the child leaves it by its back button.
        const bool left = (hasNoEnd(scene) || endsOnItsPanel(scene)) && !isGameScene(now) &&
                          engine::isSceneRegistered(now);
        if (!onEndRoad(now) && !left) {
            finding(Kind::NoEnd, scene, "no end: " + id, "played on " + scene + ", left on " + now);
            return;
        }
        note(id + ": played to " + now + " (" + str(sm.currentParams().get("endtype")) + ")");
        // Back where it came from: it has no end screen of its own to walk.
        if (left && endsOnItsPanel(scene)) return;
        Road r = road;
        r.push_back(p);
        // Each entry's end screen is its own: its tiles name the entries around it.
        enqueue(screenKey() + "<" + id + ">", r);
    }

    // The log lines since the last clear that say a road is broken: reason, line.
    std::vector<std::pair<std::string, std::string>> failures() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& line : app_->logLines())
            for (const auto& p : failurePatterns())
                if (line.find(p.fragment) != std::string::npos) {
                    out.push_back({p.reason, line});
                    break;
                }
        return out;
    }

    Step stepFor(const Control& c) {
        Step s;
        s.from = screenKey();
        s.id = c.id;
        s.label = c.label;
        s.x = c.at.x;
        s.y = c.at.y;
        return s;
    }

    // Back to the screen being walked: its back control first, else from the start.
    bool comeBack(const Target& t, const Road& local) {
        const std::string where = baseKey(t.key);
        Road r = t.road;
        r.insert(r.end(), local.begin(), local.end());
        // What was typed on the screen is typed again: a way learned comes back to
        // empty fields.
        if (local.empty() && travel(where)) return true;
        std::set<std::string> tried;
        for (int presses = 0; presses < 2; ++presses) {
            const std::string here = screenKey();
            if (sameScreen(here, where)) return true;
            // Where the road passes, the rest of it leads on.
            if (std::any_of(r.begin(), r.end(),
                            [&](const Step& s) { return sameScreen(s.from, here); }))
                break;
            auto cs = controls();
            auto it = std::find_if(cs.begin(), cs.end(), [&](const Control& c) {
                return c.back && !tried.count(here + "|" + c.id);
            });
            if (it == cs.end()) break;
            tried.insert(here + "|" + it->id);
            press(stepFor(*it));
        }
        return sameScreen(screenKey(), where) || reach(r, where);
    }

    std::string baseKey(const std::string& key) const {
        auto lt = key.find('<');
        return lt == std::string::npos ? key : key.substr(0, lt);
    }

    static std::set<std::string> keysOf(const std::vector<Control>& cs) {
        std::set<std::string> out;
        for (const auto& c : cs) out.insert(controlKey(c));
        return out;
    }

    static const Control* byKey(const std::vector<Control>& cs, const std::string& k) {
        for (const auto& c : cs)
            if (controlKey(c) == k) return &c;
        return nullptr;
    }

    // Brings a control back into reach as a person would: the controls that turned
    // pages or scrolled on this screen, tapped again until it shows.
    // A drag from the control by (dx, dy), slowly, as a finger pulls.
    void pull(const Control& c, double dx, double dy) {
        std::vector<engine::Point> way;
        for (int i = 0; i <= 12; ++i) way.push_back({c.at.x + dx * i / 12, c.at.y + dy * i / 12});
        app_->drag(way);
    }

    // A list dragged as a finger scrolls it.
    void scroll(const Scroll& sc) {
        std::vector<engine::Point> way;
        for (int i = 0; i <= 12; ++i) way.push_back({sc.x + sc.dx * i / 12, sc.y + sc.dy * i / 12});
        app_->drag(way);
    }

    // What sticks out of an edge of the screen (a side bar's handle) is pulled in.
    // Not what a scrolled world holds (a plot at the edge of its page).
    static std::optional<engine::Point> pullFor(const Control& c) {
        const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
        const auto& b = c.bounds;
        if (b.width() > W / 2 || b.height() > H / 2) return std::nullopt;
        auto& sm = engine::composer();
        const engine::DisplayObject* top[] = {engine::display::stageRef().get(),
                                              sm.sceneLayer().get(), sm.overlayLayer().get()};
        for (auto* p = c.obj->parent(); p; p = p->parent()) {
            if (std::find(std::begin(top), std::end(top), p) != std::end(top) ||
                p->name.rfind("scenes.", 0) == 0)
                break;
            auto pb = p->contentBounds();
            if (pb.width() > W + 1 || pb.height() > H + 1) return std::nullopt;
        }
        if (b.xMin < 0) return engine::Point{350, 0};
        if (b.xMax > W) return engine::Point{-350, 0};
        if (b.yMin < 0) return engine::Point{0, 350};
        if (b.yMax > H) return engine::Point{0, -350};
        return std::nullopt;
    }

    // A pager is a control id, or "pull DX DY id" for one that is dragged in.
    static std::string pullPager(const std::string& id, double dx, double dy) {
        return "pull " + std::to_string(int(dx)) + " " + std::to_string(int(dy)) + " " + id;
    }

    // One move of a pager: a tap, a pull or a drag of a list; false when its
    // control is not there.
    bool turnPager(const std::string& pk) {
        if (auto sc = parseScroll(pk)) {
            scroll(*sc);
            return true;
        }
        double dx = 0, dy = 0;
        std::string pid = pk;
        if (pk.rfind("pull ", 0) == 0) {
            std::istringstream in(pk.substr(5));
            in >> dx >> dy;
            std::getline(in >> std::ws, pid);
        }
        auto p = control(pid);
        if (!p) return false;
        if (dx != 0 || dy != 0)
            pull(*p, dx, dy);
        else
            app_->tap(p->at.x, p->at.y);
        return true;
    }

    // The pages turned (a tab, an arrow) one at a time, and after each the lists
    // on it dragged both ways, until the control shows.
    std::optional<Control> seek(const std::string& id, const std::vector<std::string>& pagers) {
        std::optional<Control> found;
        pageThrough(pagers, "seeks " + id, 12, 48, {}, [&] { return bool(found = control(id)); });
        return found;
    }

    // Turns the pages and drags the lists as seek does, `done` asked after each
    // move, at most `perPager` moves of one pager and `budget` in all (a person
    // gives up too); `more` adds the lists to drag on each page. False when the
    // moves left the screen.
    bool pageThrough(const std::vector<std::string>& pagers, const std::string& what, int perPager,
                     int budget, const std::function<std::vector<std::string>()>& more,
                     const std::function<bool()>& done) {
        const std::string where = screenKey();
        std::vector<std::string> pages, lists;
        for (const auto& pk : pagers) (parseScroll(pk) ? lists : pages).push_back(pk);
        bool gone = false, hit = false;
        // Moves the pager while it changes what shows; `inner` after each move.
        // Gone from the screen, an arrow is tapped again where it was: each page
        // may draw its own, the same to a person.
        auto turn = [&](const std::string& pager, const std::function<void()>& inner) {
            std::string pk = pager;
            std::optional<engine::Point> spot;
            const bool plain = !parseScroll(pk) && pk.rfind("pull ", 0) != 0;
            auto cs = controls();
            std::set<std::string> before = keysOf(cs);
            for (int n = 0; n < perPager && budget > 0 && !hit && !gone; ++n, --budget) {
                if (plain) {
                    const Control* c = byKey(cs, pk);
                    if (!c && spot)
                        for (const auto& o : cs)
                            if (o.pager && std::hypot(o.at.x - spot->x, o.at.y - spot->y) < 8)
                                c = &o;
                    if (!c) break;
                    pk = controlKey(*c);
                    spot = c->at;
                }
                trace("    " + what + " by " + pk);
                if (!turnPager(pk)) break;
                settle();
                if (!sameScreen(screenKey(), where)) {
                    gone = true;
                    break;
                }
                if ((hit = done())) break;
                inner();
                cs = controls();
                auto now = keysOf(cs);
                if (now == before) break;
                before = now;
            }
        };
        auto scrollLists = [&] {
            std::vector<std::string> all = lists;
            if (more)
                for (const auto& k : more())
                    if (std::find(all.begin(), all.end(), k) == all.end()) all.push_back(k);
            for (const auto& pk : all) {
                if (hit || gone) break;
                turn(pk, [] {});
            }
        };
        for (const auto& pk : pages) {
            if (hit || gone) break;
            turn(pk, scrollLists);
        }
        if (!hit && !gone) scrollLists();
        return !gone;
    }

    void visit(const Target& t) {
        const std::string where = baseKey(t.key);
        if (!reach(t.road, where)) {
            note("lost the road to " + t.key + " (on " + screenKey() + ")");
            return;
        }
        trace("visit " + t.key);
        // WALKER_SHOTS=DIR: a picture of each screen walked, for a person to look at.
        if (const char* dir = std::getenv("WALKER_SHOTS")) {
            std::string name = t.key;
            for (auto& c : name)
                if (!std::isalnum((unsigned char)c) && c != '.') c = '_';
            app_->screenshot(std::string(dir) + "/" + name.substr(0, 120) + ".png");
        }
        const std::string scene = app_->currentScene();
        if (!engine::isSceneRegistered(scene))
            finding(Kind::DeadEnd, t.key,
                    "dead end: " + sceneOf(t.key) + ": not a registered scene",
                    "reached as " + t.key);
        layoutChecks(t.key);

        // The moves made on this screen that stayed on it (pages, fields), and for
        // each control the moves after which it was first seen.
        Road local;
        // Every move since the screen was reached that changed what it shows
        // while staying on it (a point added, a page turned): what a new start
        // makes again to find a control first seen after them, named as it was
        // then by its place in the tree.
        Road changed;
        std::map<std::string, Road> seenAfter;
        std::vector<std::string> pagers;
        std::map<std::string, int> turns;
        std::deque<std::string> todo;
        bool away = false;
        int restartsLeft = 8;
        bool cut = false;  // a control of the screen left untried
        const bool gate = isGate(scene);
        if (gate) todo.push_back("solve");
        // Controls shown during the walk of the screen, and those once on it.
        std::pair<std::set<std::string>, std::set<std::string>> placed;
        // For each control placed, the move after which it was first (none: as the
        // screen opened).
        std::map<std::string, std::string> shownBy;
        std::string lastMove;
        // The controls not seen before, each a tap to make (and a pull for what
        // sticks out of an edge), in the order shown.
        auto scan = [&](const std::vector<Control>& cs) {
            std::vector<std::string> fresh;
            if (sameScreen(screenKey(), where))
                for (const auto& [id, on] : placement()) {
                    if (placed.first.insert(id).second) shownBy[id] = lastMove;
                    if (on) placed.second.insert(id);
                }
            for (const auto& c : cs) {
                if (gate && isGateKey(scene, c)) continue;
                auto k = controlKey(c);
                if (seenAfter.count(k)) continue;
                seenAfter[k] = changed;
                fresh.push_back(k);
                if (auto d = pullFor(c)) {
                    const std::string pk = pullPager(k, d->x, d->y);
                    seenAfter[pk] = changed;
                    fresh.push_back(pk);
                }
                trace("  sees " + c.label + " at " + std::to_string(int(c.at.x)) + "," +
                      std::to_string(int(c.at.y)));
            }
            return fresh;
        };
        auto back = [&](const Road& moves, bool fresh = false) {
            Road r = t.road;
            r.insert(r.end(), moves.begin(), moves.end());
            if (!reach(r, where, fresh)) return false;
            local = changed = moves;
            return true;
        };
        // A screen whose controls come and go by themselves (drifting clouds, a
        // turning planet) has only its arrows and tabs for pages.
        const auto first = keysOf(controls());
        app_->advance(1500);
        const bool churns = keysOf(controls()) != first;
        // A state that goes by itself (a video shown full screen to its end) is no
        // trap: left alone, it leads away.
        bool goesByItself = !sameScreen(screenKey(), where);
        if (goesByItself && !engine::isSceneRegistered(app_->currentScene()))
            finding(Kind::DeadEnd, t.key, "dead end: " + sceneOf(t.key) + ": left for no scene",
                    "left alone, " + t.key + " went to " + app_->currentScene());
        for (const auto& k : scan(controls())) todo.push_back(k);
        // The lists holding a control off the screen are dragged first: every move
        // after that finds its control again by them.
        auto dragsFor = [&] {
            std::set<std::string> off;
            if (churns) return std::vector<std::string>();
            if (sameScreen(screenKey(), where))
                for (const auto& id : placed.first)
                    if (!placed.second.count(id)) off.insert(id);
            std::vector<std::string> keys;
            for (const auto& sc : scrollsFor(off))
                if (!seenAfter.count(scrollKey(sc))) {
                    keys.push_back(scrollKey(sc));
                    seenAfter[keys.back()] = local;
                }
            return keys;
        };
        // (Where arrows or tabs turn the pages, they are tried first.)
        {
            const auto cs = controls();
            if (std::none_of(cs.begin(), cs.end(), [](const Control& c) { return c.pager; })) {
                const auto drags = dragsFor();
                todo.insert(todo.begin(), drags.begin(), drags.end());
            }
        }
        // Once every control shown was tried, the lists holding one that never
        // came onto the screen are dragged, as a person scrolls them, and what
        // they bring into view is walked too.
        bool stop = false, scrolled = false;
        for (;;) {
            while (!todo.empty()) {
                const std::string k = todo.front();
                todo.pop_front();
                if (!sameScreen(screenKey(), where) && !back(local)) {
                    note("lost " + t.key + " while walking it");
                    cut = stop = true;
                    break;
                }
                Step s;
                auto cs = controls();
                if (k == "solve") {
                    s.from = where;
                    s.solve = true;
                    s.label = "the answer";
                } else if (auto sc = parseScroll(k)) {
                    s.from = where;
                    s.id = s.label = k;
                    s.x = sc->x;
                    s.y = sc->y;
                    s.dx = sc->dx;
                    s.dy = sc->dy;
                    s.pagers = pagers;
                } else {
                    // "pull DX DY id": the control dragged in from its edge.
                    std::string id = k;
                    double dx = 0, dy = 0;
                    if (k.rfind("pull ", 0) == 0) {
                        std::istringstream in(k.substr(5));
                        in >> dx >> dy;
                        std::getline(in >> std::ws, id);
                    }
                    std::optional<Control> c;
                    if (auto* now = byKey(cs, id)) c = *now;
                    // A page turner is tapped again only while it shows: what it opened can
                    // cover it (a chooser over the screen).
                    if (!c && turns.count(k)) continue;
                    if (!c) c = seek(id, pagers);
                    if (!c) c = waitFor(id);
                    // From the start again, a few times a screen: some controls go for good.
                    if (!c && restartsLeft > 0 && (--restartsLeft, back(seenAfter[k], true))) {
                        c = control(id);
                        if (!c) c = seek(id, pagers);
                    }
                    if (!c) {
                        note("lost " + k + " on " + t.key);
                        cut = true;
                        continue;
                    }
                    cs = controls();
                    s = stepFor(*c);
                    s.pagers = pagers;
                    if (dx != 0 || dy != 0) {
                        s.dx = dx;
                        s.dy = dy;
                        s.label = "pull " + s.label;
                    }
                }
                const auto before = keysOf(cs);
                const void* popupBefore = topPopup();
                lastMove = k;
                Outcome o = press(s);
                ++rep_.screens[t.key].taps;
                ++rep_.taps;
                const std::string tapName = sceneOf(t.key) + " > " + (s.solve ? s.label : s.id);
                for (const auto& f : o.failures) {
                    const std::string reason = f.substr(0, f.find(": "));
                    finding(Kind::DeadEnd, t.key, "dead end: " + tapName + ": " + reason,
                            "on " + t.key + ": " + f.substr(f.find(": ") + 2));
                }
                for (const auto& what : o.falseClaims)
                    finding(Kind::FalseSuccess, t.key, "false success: " + tapName + ": " + what,
                            "on " + t.key + " the screen says so, yet it did not happen (now " +
                                o.key + ")");
                for (const auto& id : o.started)
                    if (o.failures.empty() && !sameScreen(o.key, where) &&
                        baseKey(o.key) != homeKey_)
                        rep_.opened.insert(id);
                if (sameScreen(o.key, where)) {
                    // A popup closed onto another of the same kind (two messages of one
                    // failure): its button is tapped again, as a person does.
                    if (where.find('{') != std::string::npos && topPopup() &&
                        topPopup() != popupBefore && ++turns[k] < 6) {
                        todo.push_front(k);
                        continue;
                    }
                    auto after = controls();
                    // A page turned or a list scrolled: tapped again while it shows more,
                    // and again whenever what it showed is wanted (not part of a road).
                    // What drifts into reach by itself (clouds) is no page.
                    int more = 0;
                    for (const auto& c : after) more += !before.count(controlKey(c));
                    if (keysOf(after) != before || typed_) changed.push_back(s);
                    const auto fresh = scan(after);
                    auto self = std::find_if(cs.begin(), cs.end(), [&](const Control& x) {
                        return controlKey(x) == s.id;
                    });
                    const bool pager = (self != cs.end() && self->pager) || s.dx != 0 || s.dy != 0;
                    if (k != "solve" && ((more >= 3 && !churns) || (more > 0 && pager))) {
                        if (std::find(pagers.begin(), pagers.end(), k) == pagers.end())
                            pagers.push_back(k);
                        // Again while it shows more: the pages first, what they showed after
                        // (found again by the pages). What a pull shows is tapped at once,
                        // before the drawer closes.
                        if (++turns[k] < 12) todo.push_front(k);
                        if (s.dx != 0 || s.dy != 0)
                            todo.insert(todo.begin(), fresh.begin(), fresh.end());
                        else
                            todo.insert(todo.end(), fresh.begin(), fresh.end());
                    } else if (typed_) {
                        // What was typed stays part of the road (a form filled in); other
                        // moves that stay on the screen are left out of it.
                        local.push_back(s);
                        todo.insert(todo.end(), fresh.begin(), fresh.end());
                    } else {
                        todo.insert(todo.end(), fresh.begin(), fresh.end());
                    }
                    continue;
                }
                if (!engine::isSceneRegistered(o.scene))
                    finding(Kind::DeadEnd, t.key, "dead end: " + tapName + ": no such scene",
                            "on " + t.key + ": " + o.scene);
                else if (leadsAway(where, o.key) && o.failures.empty())
                    away = true;
                Road r = t.road;
                r.insert(r.end(), local.begin(), local.end());
                Road to = r;
                to.push_back(s);
                enqueue(o.key, to);
                if (isGameScene(o.scene) && o.failures.empty())
                    rep_.plays.push_back({gameId(), to});
                if (!comeBack(t, local)) {
                    note("could not come back to " + t.key);
                    cut = stop = true;
                    break;
                }
                // Left and opened again: the screen shows what the road to it makes.
                changed = local;
            }
            if (stop || scrolled) break;
            scrolled = true;
            for (const auto& k : dragsFor()) todo.push_back(k);
            if (todo.empty()) break;
        }
        // The home is where the ways back lead.
        if (!away && !cut && !goesByItself && !endsByItself(scene) &&
            scene != app::gameConfLoader().HOMESCREEN())
            finding(Kind::Trap, t.key, "trap: " + loose(where) + ": no control leads away",
                    std::to_string(seenAfter.size()) + " controls tapped on " + t.key);
        // Shown yet never brought onto the screen, whatever was tapped, nor when
        // sought at the end.
        std::set<std::string> off;
        for (const auto& id : placed.first)
            if (!placed.second.count(id)) off.insert(id);
        if (!off.empty()) bringOn(off, where, pagers, churns, shownBy, [&] { return back(local); });
        for (const auto& id : off)
            finding(Kind::Outside, t.key, "outside: " + sceneOf(t.key) + ": " + id,
                    "never on the screen while " + t.key + " was walked");
    }

    // The longest a thing that moves by itself (a cloud round the word planet)
    // takes to come round.
    static constexpr double kComeRoundMs = 180000;

    // What was shown yet never on the screen, brought on as a person would: the
    // move that first showed it made again (the moon that brings the night's
    // planets), a wait where things move by themselves (a cloud coming round),
    // then the pages turned and the lists holding it dragged each way. What
    // comes on leaves `off`.
    void bringOn(std::set<std::string>& off, const std::string& where,
                 const std::vector<std::string>& pagers, bool churns,
                 const std::map<std::string, std::string>& shownBy,
                 const std::function<bool()>& again) {
        auto here = [&] {
            return sameScreen(screenKey(), where) || (again() && sameScreen(screenKey(), where));
        };
        std::vector<std::string> moves;
        for (const auto& id : off) {
            auto it = shownBy.find(id);
            const std::string m = it == shownBy.end() ? "" : it->second;
            if (std::find(moves.begin(), moves.end(), m) == moves.end()) moves.push_back(m);
        }
        std::stable_partition(moves.begin(), moves.end(),
                              [](const std::string& m) { return m.empty(); });
        for (const auto& m : moves) {
            // The ones that move shows, sought until they are on.
            std::set<std::string> want;
            for (const auto& id : off) {
                auto it = shownBy.find(id);
                if ((it == shownBy.end() ? "" : it->second) == m) want.insert(id);
            }
            if (want.empty() || !here()) continue;
            auto look = [&] {
                if (!sameScreen(screenKey(), where)) return false;
                for (const auto& [id, on] : placement())
                    if (on) {
                        off.erase(id);
                        want.erase(id);
                    }
                return want.empty();
            };
            trace("  brings on " + std::to_string(want.size()) + " after " +
                  (m.empty() ? "the start" : m));
            // Made again only where what it showed is gone (the night over).
            bool shown = false;
            for (const auto& [id, on] : placement()) shown = shown || want.count(id);
            // The move itself can be out of reach for a while (the moon round
            // the far side): made once it comes round.
            bool made = m.empty() || shown;
            auto make = [&] {
                if (made || !turnPager(m)) return;
                made = true;
                settle();
            };
            make();
            if (!sameScreen(screenKey(), where)) continue;
            if (look()) continue;
            if (churns) {
                for (double waited = 0; waited < kComeRoundMs; waited += 500) {
                    app_->advance(500);
                    make();
                    if (!sameScreen(screenKey(), where) || look()) break;
                }
                if (want.empty() || !here()) continue;
            }
            auto lists = [&] {
                std::vector<std::string> keys;
                for (const auto& sc : scrollsFor(want)) keys.push_back(scrollKey(sc));
                return keys;
            };
            // The lists holding them first, then the pages with their lists.
            if (pageThrough({}, "brings on", 40, 80, lists, look) && !want.empty() && here())
                pageThrough(pagers, "brings on", 40, 120, lists, look);
        }
    }

    void layoutChecks(const std::string& key) {
        // After what opens a screen (a game's countdown) is over.
        app_->advance(4000);
        if (!sameScreen(screenKey(), baseKey(key))) return;
        const double screen = engine::display::contentWidth() * engine::display::contentHeight();
        auto covered = [&] {
            std::vector<Control> out;
            for (auto& c : controls(5, true))
                // A veil over the whole screen lies under its popup by design.
                if (c.points > 0 && c.covered * 4 > c.points &&
                    c.bounds.width() * c.bounds.height() < 0.9 * screen)
                    out.push_back(std::move(c));
            return out;
        };
        auto found = covered();
        // A cover that goes by itself (a countdown the child waits out, a piece
        // flying past) is not the layout: what covers a control at two looks a
        // while apart is.
        if (!found.empty()) {
            std::set<std::string> before;
            for (const auto& c : found) before.insert(c.id + "\n" + c.coverer);
            app_->advance(3000);
            if (!sameScreen(screenKey(), baseKey(key))) return;
            found = covered();
            std::erase_if(found,
                          [&](const Control& c) { return !before.count(c.id + "\n" + c.coverer); });
        }
        for (const auto& c : found)
            finding(Kind::Overlap, key,
                    "overlap: " + sceneOf(key) + ": " + c.id + " under " + c.coverer,
                    std::to_string(c.covered) + " of " + std::to_string(c.points) +
                        " points covered on " + key);
    }
};

Walker::Walker(std::vector<std::string> branches)
    : walk_(std::make_unique<Walk>(std::move(branches))) {}
Walker::~Walker() = default;
Report Walker::visit(const std::string& key, const Road& road) {
    return walk_->visitOne(key, road);
}
Report Walker::play(const std::string& id, const Road& road) { return walk_->playOne(id, road); }
Report Walker::start() { return walk_->startOne(); }
void Walker::learn(const std::string& from, const std::string& control, const std::string& to) {
    walk_->learn(from, control, to);
}
void Walker::forget() { walk_->forget(); }

}  // namespace walker
