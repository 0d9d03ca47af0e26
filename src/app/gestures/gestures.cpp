/*
 * Turns touch events into a label: Start collects the points of a stroke, and at its end thin
 * drops the close ones, directionCode names each step, and match picks the nearest reference
 * string. The state lives in one Gestures record made when the module is loaded. GestureResult,
 * Exit and EnableDebug find it through a weak reference and do nothing, or give an empty value,
 * when it is gone.
 */
#include "app/gestures/gestures.h"

#include <algorithm>
#include <cmath>

#include "corelib/coreapp.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace app::gestures {

namespace {

constexpr const char* kModule = "scripts.gestures.gestures";

// The instance the last load made (GestureResult and Exit act on it).
std::weak_ptr<Gestures>& current() {
    static std::weak_ptr<Gestures> g;
    return g;
}

// One digit per code, which holds because codes run from 0 to 7: {2, 6, 0} becomes "260".
std::string codeString(const std::vector<int>& codes) {
    std::string s;
    for (int c : codes) s += char('0' + c);
    return s;
}

// The listener captures a weak reference, so it doesn't keep the record alive; once the record is
// gone, touches are reported as not handled.
const corelib::ModuleRegistration reg(kModule, [] {
    auto g = std::make_shared<Gestures>();
    std::weak_ptr<Gestures> weak = g;
    g->listener =
        engine::runtime().input().addRuntimeTouchListener([weak](const engine::TouchEvent& e) {
            auto self = weak.lock();
            return self ? self->Start(e) : false;
        });
    current() = g;
    return engine::Value::handle(g);
});

}  // namespace

// Order matters: on equal distances the earlier string wins.
const std::array<const char*, 52> Gestures::gestures = {
    "53",        "67612",   "53032",      "6212",     "7612",      "260123401234", "43210",
    "26701234",  "2107654", "4321043210", "42",       "432107650", "267012",       "234",
    "3456701",   "46",      "6172",       "626",      "616",       "432107654",    "012345670",
    "6701234",   "601234",  "4321076540", "67012341", "612302",    "6134012",      "67023412",
    "432101234", "02",      "21076",      "35",       "2716",      "1076543",      "21076234567",
    "030",       "0",       "4",          "2",        "6",         "0246",         "2064",
    "0642",      "2460",    "4206",       "305",      "053",       "146",          "247",
    "14676",     "7614",    "7624"};
// Parallel to gestures by index, so an entry added, removed or moved there needs the same change
// here: index 5 pairs "260123401234" with "B". Several strings may share a label.
const std::array<const char*, 52> Gestures::gesturesSign = {
    "A",        "A",        "A",        "A",       "A",      "B",        "C",        "D",
    "D",        "E",        "F",        "G",       "H",      "J",        "K",        "L",
    "M",        "N",        "N",        "O",       "O",      "P",        "P",        "Q",
    "R",        "R",        "R",        "R",       "S",      "T",        "U",        "V",
    "W",        "X",        "Y",        "Z",       "SwipeR", "SwipeL",   "SwipeD",   "I",
    "Square",   "Square",   "Square",   "Square",  "Square", "Triangle", "Triangle", "Triangle",
    "Triangle", "Triangle", "Triangle", "Triangle"};

std::optional<int> directionCode(double dx, double dy) {
    // From the downward vertical towards the right, turned so that 0 is right:
    // -90 down, -180 left, 90 (or -270) up.
    double d = std::atan2(dx, dy) * 180 / M_PI - 90;
    // Both bounds are excluded. A step equally far right and down gives -45 and code 1; -23.5
    // falls between two ranges and gives no code.
    auto in = [d](double lo, double hi) { return d > lo && d < hi; };
    if (in(-23, 22)) return 0;
    if (in(-59, -24)) return 1;
    if (in(-105, -60)) return 2;
    if (in(-150, -106)) return 3;
    if (in(-196, -151)) return 4;
    if (in(-241, -197)) return 5;
    // Up lies across the ends of the angle's span, -270 to 90, hence two conditions. It is tested
    // before code 7, so 61 counts as 6 although the next range reaches 62.
    if (d > 60 || d < -242) return 6;
    if (in(23, 62)) return 7;
    return std::nullopt;
}

std::vector<engine::Point> thin(const std::vector<engine::Point>& points, double tolerance) {
    std::vector<engine::Point> kept;
    if (points.empty()) return kept;
    kept.push_back(points.front());
    size_t last = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        // Distance is taken from the last kept point, not the previous one, so slow movement adds
        // up: with tolerance 20 and x at 0, 8, 16, 24, the points 0 and 24 are kept.
        const auto& k = kept.back();
        if (std::hypot(points[i].x - k.x, points[i].y - k.y) >= tolerance) {
            kept.push_back(points[i]);
            last = i;
        }
    }
    // The last-but-one recorded point closes the stroke when the walk stopped
    // before it; the very last one never does.
    const size_t n = points.size();
    // Written as a sum so that the unsigned size can't wrap. With five points and last = 2,
    // points[3] is added, even if it is closer than the tolerance.
    if (n >= 2 && last + 2 < n) kept.push_back(points[n - 2]);
    return kept;
}

int editDistance(std::string_view a, std::string_view b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        // One row serves for the whole table, so diag saves the upper-left value before it is
        // overwritten. "42" against "432" gives 1, a single insertion.
        int diag = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// There is no threshold, so some label always comes back. An empty string is as far from a
// reference as that reference is long; the first one-code string, "0", then wins with "SwipeR".
std::string match(std::string_view codes) {
    size_t best = 0;
    int bestDist = editDistance(codes, Gestures::gestures[0]);
    for (size_t i = 1; i < Gestures::gestures.size(); ++i) {
        int d = editDistance(codes, Gestures::gestures[i]);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return Gestures::gesturesSign[best];
}

void Gestures::LowPointsToMatch(std::vector<engine::Point> points, double tol) {
    linePoints = std::move(points);
    tolerance = tol;
    auto kept = thin(linePoints, tolerance);
    // Codes need at least two steps, that is three kept points; otherwise anglesMap is left as it
    // was.
    if (kept.size() <= 2) return;
    for (size_t i = 1; i < kept.size(); ++i) {
        auto code = directionCode(kept[i].x - kept[i - 1].x, kept[i].y - kept[i - 1].y);
        // A step without a code is skipped and doesn't break a run: 2, none, 2 still leaves a
        // single 2.
        if (code && (anglesMap.empty() || anglesMap.back() != *code)) anglesMap.push_back(*code);
    }
}

bool Gestures::Start(const engine::TouchEvent& e) {
    using engine::TouchPhase;
    switch (e.phase) {
        case TouchPhase::Began:
            linePoints.push_back({e.x, e.y});
            break;
        case TouchPhase::Moved:
            linePoints.push_back({e.x, e.y});
            recording = true;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            recording = false;
            // The points move into the by-value parameter first and from there back into
            // linePoints, so the list is full again after the call and the clear below is needed.
            // Without both clears the next stroke would be added to this one.
            LowPointsToMatch(std::move(linePoints), tolerance);
            finalResult = engine::Value(match(codeString(anglesMap)));
            linePoints.clear();
            anglesMap.clear();
            break;
        }
        default:
            break;
    }
    return true;
}

Gestures& load() {
    auto g = corelib::coreapp().require(kModule).handleAs<Gestures>();
    // The registry gives the same record while it lives; loading again never
    // registers a second listener.
    return *g;
}

engine::Value GestureResult() {
    auto g = current().lock();
    return g ? g->finalResult : engine::Value();
}

void Exit() {
    auto g = current().lock();
    if (!g) return;
    // The runtime may already be gone when this is called. Setting the id to 0 afterwards makes a
    // second Exit skip the removal.
    if (g->listener && engine::hasRuntime()) engine::runtime().input().removeListener(g->listener);
    g->listener = 0;
    // Swapping with an empty temporary frees the storage, which clear() would keep.
    std::vector<engine::Point>().swap(g->linePoints);
    std::vector<int>().swap(g->anglesMap);
    if (g->debug) engine::log("--> GESTURE.CleanUp(): FINISHED.");
}

void EnableDebug(const engine::Value& state) {
    if (auto g = current().lock()) g->debug = state.isBool() && state.asBool();
}

}  // namespace app::gestures
