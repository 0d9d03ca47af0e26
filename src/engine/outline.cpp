/*
 * Finds the largest opaque region of a picture and turns its border into a simplified polygon,
 * either directly from pixels or for many files on background workers. Tracing labels the regions,
 * walks the edge of the biggest one, drops the points on straight runs and simplifies the rest.
 * The file form resolves paths on the calling thread, then lets workers claim jobs through a
 * shared counter and fulfil one promise per path. The worker futures sit in a list behind a mutex,
 * which finish() empties and waits on.
 */
#include "engine/outline.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>

#include "engine/texture_state.h"

namespace engine::outline {

std::vector<Point> trace(const std::uint32_t* px, int stride, PixelRect r, double threshold) {
    const int x0 = r.x0, y0 = r.y0, w = r.width(), h = r.height();
    if (!px || w <= 0 || h <= 0) return {};
    // Truncated to a whole alpha: 0.5 gives 127, so alpha 128 and up is solid; a threshold of 1
    // gives 255, which no alpha exceeds, and the outline is empty.
    unsigned lim = unsigned(std::clamp(threshold, 0.0, 1.0) * 255);
    auto solid = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h &&
               (px[size_t(y0 + y) * size_t(stride) + size_t(x0 + x)] >> 24) > lim;
    };
    // The largest 4-connected opaque region...
    std::vector<int> comp(size_t(w) * h, 0);
    int best = 0, bestCount = 0, label = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (comp[size_t(y) * w + x] || !solid(x, y)) continue;
            int count = 0;
            comp[size_t(y) * w + x] = ++label;
            stack.push_back({x, y});
            while (!stack.empty()) {
                auto [cx, cy] = stack.back();
                stack.pop_back();
                ++count;
                const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
                for (int k = 0; k < 4; ++k) {
                    int nx = cx + dx[k], ny = cy + dy[k];
                    // Marked when pushed, not when popped, so a pixel with several solid
                    // neighbours enters the stack only once and count stays exact.
                    if (solid(nx, ny) && !comp[size_t(ny) * w + nx]) {
                        comp[size_t(ny) * w + nx] = label;
                        stack.push_back({nx, ny});
                    }
                }
            }
            if (count > bestCount) bestCount = count, best = label;
        }
    if (!best) return {};
    auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && comp[size_t(y) * w + x] == best;
    };
    // ...walked along its outer edge on the pixel grid (the region on the right of each
    // step, so the walk goes clockwise on screen and leaves holes aside)...
    auto edgeOut = [&](int vx, int vy, int dir) {
        // Whether an edge leaves vertex (vx, vy) in dir (0 right, 1 down, 2 left, 3 up).
        switch (dir) {
            // Vertex (vx, vy) is the top-left corner of pixel (vx, vy). Going right, the pixel
            // below the edge must be in the region and the one above it must not; the other cases
            // are this one turned.
            case 0:
                return in(vx, vy) && !in(vx, vy - 1);
            case 1:
                return in(vx - 1, vy) && !in(vx, vy);
            case 2:
                return in(vx - 1, vy - 1) && !in(vx - 1, vy);
            default:
                return in(vx, vy - 1) && !in(vx - 1, vy - 1);
        }
    };
    // The first region pixel in row order has none of the region above it or to its left. Its
    // top-left vertex therefore starts an edge to the right (dir 0), and the outline passes it
    // only once, so coming back to it ends the walk.
    int sx0 = 0, sy0 = 0;
    for (int i = 0; i < w * h; ++i)
        if (comp[size_t(i)] == best) {
            sx0 = i % w;
            sy0 = i / w;
            break;
        }
    std::vector<Point> ring;
    int vx = sx0, vy = sy0, dir = 0;
    const int mx[] = {1, 0, -1, 0}, my[] = {0, 1, 0, -1};
    for (size_t guard = 0; guard < size_t(4) * (w + 1) * (h + 1); ++guard) {
        ring.push_back({double(vx), double(vy)});
        vx += mx[dir];
        vy += my[dir];
        if (vx == sx0 && vy == sy0) break;
        // Right turn first keeps to this region where two pixels touch at a corner.
        for (int turn : {1, 0, 3}) {
            int nd = (dir + turn) % 4;
            if (edgeOut(vx, vy, nd)) {
                dir = nd;
                break;
            }
        }
    }
    // ...with the points on straight runs dropped and the stairs simplified
    // (Douglas-Peucker, one pixel of tolerance).
    std::vector<Point> corners;
    for (size_t i = 0; i < ring.size(); ++i) {
        Point a = ring[(i + ring.size() - 1) % ring.size()], b = ring[i],
              c = ring[(i + 1) % ring.size()];
        // The cross product of the steps into and out of b is zero on a straight run. A region 3
        // pixels wide and 1 high has 8 ring points and keeps 4.
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) != 0) corners.push_back(b);
    }
    // Works through index ranges from a stack instead of recursing; pts must not be empty. Both
    // ends stay, and a range is split at its farthest point while that lies more than eps from the
    // chord.
    auto simplify = [](const std::vector<Point>& pts, double eps) {
        std::vector<char> keep(pts.size(), 0);
        std::vector<std::pair<size_t, size_t>> todo{{0, pts.size() - 1}};
        keep.front() = keep.back() = 1;
        while (!todo.empty()) {
            auto [i, j] = todo.back();
            todo.pop_back();
            double ax = pts[i].x, ay = pts[i].y, bx = pts[j].x, by = pts[j].y;
            double len = std::hypot(bx - ax, by - ay);
            double far = -1;
            size_t at = i;
            for (size_t k = i + 1; k < j; ++k) {
                double d =
                    len > 0
                        ? std::abs((bx - ax) * (ay - pts[k].y) - (ax - pts[k].x) * (by - ay)) / len
                        : std::hypot(pts[k].x - ax, pts[k].y - ay);
                if (d > far) far = d, at = k;
            }
            if (far > eps) {
                keep[at] = 1;
                todo.push_back({i, at});
                todo.push_back({at, j});
            }
        }
        std::vector<Point> r;
        for (size_t k = 0; k < pts.size(); ++k)
            if (keep[k]) r.push_back(pts[k]);
        return r;
    };
    std::vector<Point> hull;
    if (corners.size() <= 4) {
        hull = corners;
    } else {
        // A closed ring: split at the corner farthest from the first one.
        size_t far = 0;
        double fd = -1;
        for (size_t k = 1; k < corners.size(); ++k) {
            double d = std::hypot(corners[k].x - corners[0].x, corners[k].y - corners[0].y);
            if (d > fd) fd = d, far = k;
        }
        // With 6 corners and far == 3, first holds 0 1 2 3 and second holds 3 4 5 0. The halves
        // share both ends, so the join below skips those of the second one and no corner is
        // repeated.
        std::vector<Point> first(corners.begin(), corners.begin() + far + 1);
        std::vector<Point> second(corners.begin() + far, corners.end());
        second.push_back(corners[0]);
        hull = simplify(first, 1.0);
        auto rest = simplify(second, 1.0);
        hull.insert(hull.end(), rest.begin() + 1, rest.end() - 1);
    }
    return hull;
}

namespace {

// Workers still running, kept so that none outlives the process's end.
std::mutex gMutex;
// Callers hold gMutex. The futures come from std::async, whose destructor waits for its task, so
// destroying the list at exit waits for the workers.
std::vector<std::future<void>>& running() {
    static std::vector<std::future<void>> v;
    return v;
}

}  // namespace

std::vector<std::shared_future<std::vector<Point>>> traceFiles(
    const std::vector<std::string>& paths, BaseDir base, double threshold, int workers) {
    struct Job {
        std::string file;
        std::promise<std::vector<Point>> result;
    };
    // Shared by the workers, so the jobs outlive this call; the vector never grows, so references
    // into it stay valid.
    auto jobs = std::make_shared<std::vector<Job>>(paths.size());
    std::vector<std::shared_future<std::vector<Point>>> out;
    for (size_t i = 0; i < paths.size(); ++i) {
        // Paths are resolved here: the resolver belongs to the main thread.
        (*jobs)[i].file = textures::resolve(paths[i], base).value_or("");
        out.push_back((*jobs)[i].result.get_future().share());
    }
    auto next = std::make_shared<std::atomic<size_t>>(0);
    auto work = [jobs, next, threshold] {
        for (size_t i; (i = (*next)++) < jobs->size();) {
            auto& job = (*jobs)[i];
            std::vector<Point> pts;
            // An unresolved path or a failed decode leaves pts empty, and the promise is still
            // fulfilled with that.
            if (!job.file.empty()) {
                Decoded d = decodePicture(job.file);
                if (d.error.empty())
                    pts = trace(d.pixels.data(), d.width, PixelRect{0, 0, d.width, d.height},
                                threshold);
            }
            job.result.set_value(std::move(pts));
        }
    };
    std::lock_guard<std::mutex> lock(gMutex);
    auto& list = running();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](std::future<void>& f) {
                                  return f.wait_for(std::chrono::seconds(0)) ==
                                         std::future_status::ready;
                              }),
               list.end());
    // 3 paths and 4 workers start 3 threads; a workers value of 0 or less still starts one, and no
    // paths start none.
    const size_t n = std::min(paths.size(), size_t(std::max(1, workers)));
    for (size_t k = 0; k < n; ++k) list.push_back(std::async(std::launch::async, work));
    return out;
}

void finish() {
    std::vector<std::future<void>> done;
    {
        // Swapped out under the lock and waited for outside it, so traceFiles() is not blocked
        // meanwhile; workers it starts after the swap are not waited for here.
        std::lock_guard<std::mutex> lock(gMutex);
        done.swap(running());
    }
    for (auto& f : done) f.wait();
}

}  // namespace engine::outline
