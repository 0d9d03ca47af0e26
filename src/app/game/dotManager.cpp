/*
 * Holds one list of points in a function-local static and marks them off as shapes pass over them.
 * The setters parse points and append them, and the two check functions build a box test and an
 * exact test for their shape and hand both to one shared walk. The walk sets a dot's filled flag
 * and drops its marker, and checkAllDotsDone and getCurrentDotSequence then read those flags.
 * State is shared by every caller, so a new activity has to replace the list before it checks
 * anything.
 */
#include "app/game/dotManager.h"

#include <algorithm>

namespace app::dotManager {

using engine::Value;

namespace {

struct State {
    std::vector<Dot> dots;
    bool debug = false;
    // Held weakly: the layer goes with its screen, and the list may outlive it.
    std::weak_ptr<engine::Group> layer;
};

State& st() {
    static State s;
    return s;
}

std::optional<engine::Point> pointOf(const Value& v) {
    if (!v.isTable()) return std::nullopt;
    Value x = v.get("x"), y = v.get("y");
    // Each coordinate falls back on its own: a record with x = 5 and the list part (10, 20) gives
    // the point (5, 20).
    if (!x.isNumber()) x = v.at(1);
    if (!y.isNumber()) y = v.at(2);
    if (!x.isNumber() || !y.isNumber()) return std::nullopt;
    return engine::Point{x.asNumber(), y.asNumber()};
}

void removeMarker(Dot& d) {
    if (d.dot) d.dot->removeSelf();
    d.dot.reset();
}

void append(engine::Point p) {
    Dot d{p.x, p.y, false, nullptr};
    // A marker needs debug mode and a living layer at this moment. Without them the dot is still
    // added, with a null marker.
    if (st().debug)
        if (auto layer = st().layer.lock()) {
            d.dot = engine::display::newCircle(layer.get(), p.x, p.y, 3);
            d.dot->setFillColor({1, 0, 0});
        }
    st().dots.push_back(std::move(d));
}

void appendAll(const Value& points) {
    for (size_t i = 1; i <= points.size(); ++i)
        if (auto p = pointOf(points.at(i))) append(*p);
}

// The walk shared by both shapes: prefilter, then the shape's own test.
template <class Near, class Inside>
Marked walk(bool random_access, Near near, Inside inside) {
    Marked m;
    for (auto& d : st().dots) {
        // Filled dots are passed over before the coverage test, so in ordered mode they never stop
        // the walk.
        if (d.filled) continue;
        bool covered = false;
        if (near(d)) {
            ++m.nearCount;
            covered = inside(d);
        }
        if (covered) {
            d.filled = true;
            removeMarker(d);
            ++m.count;
        } else if (!random_access) {
            break;
        }
    }
    m.found = m.count > 0;
    return m;
}

}  // namespace

void setDots(const Value& points) {
    st().dots.clear();
    appendAll(points);
}

void setDots(const std::vector<engine::Point>& points) {
    st().dots.clear();
    st().dots.reserve(points.size());
    for (const auto& p : points) append(p);
}

void addDot(const Value& point) {
    if (auto p = pointOf(point)) append(*p);
}

void addDot(engine::Point p) { append(p); }

void setDotsFromDoubleTable(const Value& lines) {
    st().dots.clear();
    for (size_t i = 1; i <= lines.size(); ++i) appendAll(lines.at(i));
}

void setLayer(std::shared_ptr<engine::Group> layer) { st().layer = layer; }
void setDebugMode(bool on) { st().debug = on; }

Marked checkDotsRect(const Quad& q, bool random_access) {
    double minX = q[0], maxX = q[0], minY = q[1], maxY = q[1];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, q[2 * i]);
        maxX = std::max(maxX, q[2 * i]);
        minY = std::min(minY, q[2 * i + 1]);
        maxY = std::max(maxY, q[2 * i + 1]);
    }
    // Corners 1 and 3 are diagonal, so their midpoint is the rectangle's centre.
    const double cx = (q[0] + q[4]) / 2, cy = (q[1] + q[5]) / 2;
    // Edge i runs from corner i to the next; the centre's side of each edge.
    double ex[4], ey[4], centreSide[4];
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        ex[i] = q[2 * j] - q[2 * i];
        ey[i] = q[2 * j + 1] - q[2 * i + 1];
        // This is a dot product, so edge i bounds the shape at its start corner, across the edge's
        // direction. For corners (0,0), (10,0), (10,4), (0,4), edge 0 gives the centre 50 and a
        // dot at (-1,2) gives -10; the signs differ and the dot is outside. A zero-length edge
        // gives 0 and rejects nothing.
        centreSide[i] = ex[i] * (cx - q[2 * i]) + ey[i] * (cy - q[2 * i + 1]);
    }
    return walk(
        random_access,
        [&](const Dot& d) { return d.x >= minX && d.x <= maxX && d.y >= minY && d.y <= maxY; },
        [&](const Dot& d) {
            for (int i = 0; i < 4; ++i) {
                const double side = ex[i] * (d.x - q[2 * i]) + ey[i] * (d.y - q[2 * i + 1]);
                if (side * centreSide[i] < 0) return false;  // 0: on the edge, kept
            }
            return true;
        });
}

Marked checkDotsCircle(double x, double y, double radius, bool random_access) {
    const double r2 = radius * radius;
    return walk(
        random_access,
        [&](const Dot& d) {
            return d.x >= x - radius && d.x <= x + radius && d.y >= y - radius &&
                   d.y <= y + radius;
        },
        [&](const Dot& d) {
            const double dx = d.x - x, dy = d.y - y;
            // Strictly inside: with radius 5, a dot at offset (3, 4) gives 25 < 25 and stays
            // unfilled. A radius of 0 covers nothing.
            return dx * dx + dy * dy < r2;
        });
}

Done checkAllDotsDone(int threshold) {
    size_t unfilled = 0, position = 0;
    for (const auto& d : st().dots) {
        ++position;
        if (d.filled) continue;
        // A negative threshold counts as 0. With 5, the sixth unfilled dot ends the walk early, so
        // unfilled is then 6 and not the full total. An empty list is done.
        if (++unfilled > size_t(std::max(0, threshold)))
            return {false, position, unfilled, unfilled};
    }
    return {true, 0, 0, unfilled};
}

std::vector<Dot*> getCurrentDotSequence(bool unfilledOnly) {
    std::vector<Dot*> out;
    for (auto& d : st().dots)
        if (!unfilledOnly || !d.filled) out.push_back(&d);
    return out;
}

size_t dotCount() { return st().dots.size(); }

void cleanUp(std::optional<bool> resetLayer) {
    for (auto& d : st().dots) removeMarker(d);
    st().dots.clear();
    if (!(resetLayer.has_value() && !*resetLayer)) st().layer.reset();
}

std::shared_ptr<engine::Group> layer() { return st().layer.lock(); }

bool debugMode() { return st().debug; }

}  // namespace app::dotManager
