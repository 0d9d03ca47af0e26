// Pictures kept at the size they are drawn. The backend asks for a texture's
// pixels with the scale it draws them at; a picture drawn at one other scale
// for a few frames keeps only a copy at that size (the frames of a sheet each
// scaled on their own), which then draws as a plain copy of pixels: smaller
// pictures take less memory, and none is scaled again frame after frame. Drawn
// larger than its copy, a picture is decoded again from its file.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/log.h"
#include "engine/texture_state.h"

namespace engine {

namespace {
Logger llog("TEXTURE");

// A scale held this many frames is the size the picture is shown at.
constexpr std::uint64_t kSteadyFrames = 8;
// Full-size pixels drawn from (fills, masks) in this many frames are kept.
constexpr std::uint64_t kFullUseFrames = 30;
// A frame draws only where the screen changed, so it asks only for the uses it
// draws (a turned copy asks for at most its own size, a still one elsewhere for
// more): a smaller scale is taken once it has held this many frames.
constexpr std::uint64_t kShrinkFrames = 45;

std::uint64_t gFrame = 1;
bool gBackground = false;
std::uint64_t gLate = 0;

struct Lists {
    std::vector<const Texture*> drawn;     // asked for in this frame
    std::vector<const Texture*> settling;  // whose drawn size may still change what is kept
    std::vector<const Texture*> waiting;   // with a decode in the background
};
Lists& lists() {
    // Never destroyed: textures held by other statics go at exit, after this.
    static auto* l = new Lists;
    return *l;
}
void addOnce(std::vector<const Texture*>& v, const Texture* t) {
    if (std::find(v.begin(), v.end(), t) == v.end()) v.push_back(t);
}

// A copy is made at most this much larger than the picture (a window a little
// larger than the content area draws everything slightly enlarged).
constexpr double kMaxEnlarged = 2;

// Scales this close to 1 (less than half a pixel over the picture), or beyond
// what a copy is made for, draw from the full pixels.
bool nearFull(const Texture& t, double need) {
    return std::abs(need - 1) <= 0.5 / std::max(1, std::max(t.width(), t.height())) ||
           need > kMaxEnlarged;
}

// Pixels of a copy that shows t at `scale`: never fewer than asked.
int levelSize(int size, double scale) {
    return std::clamp(int(std::ceil(size * scale - 1e-6)), 1, int(size * kMaxEnlarged));
}

double levelScale(const Texture& t, const Texture::State& st) {
    if (st.level.empty()) return 1;
    return std::min(double(st.levelW) / t.width(), double(st.levelH) / t.height());
}

void dropFull(const Texture& t) {
    auto& px = TextureAccess::pixels(t);
    countBytes(-(long long)px.size() * 4);
    std::vector<std::uint32_t>().swap(px);
}

void dropLevel(Texture::State& st) {
    countBytes(-(long long)st.level.size() * 4);
    std::vector<std::uint32_t>().swap(st.level);
    st.levelW = st.levelH = 0;
    st.levelOf.clear();
}

void setLevel(Texture::State& st, Decoded&& d, const std::vector<LevelRect>& rects) {
    dropLevel(st);
    countBytes((long long)d.pixels.size() * 4);
    st.level = std::move(d.pixels);
    st.levelW = d.width;
    st.levelH = d.height;
    for (const auto& r : rects) st.levelOf[rectKey(r.from)] = r.to;
}

void startJob(const Texture& t, Texture::State& st, int levelW, int levelH) {
    auto job = std::make_shared<DecodeJob>();
    job->file = st.file;
    job->width = t.width();
    job->height = t.height();
    if (levelW > 0 && levelH > 0) {
        job->levelW = levelW;
        job->levelH = levelH;
        job->rects = levelRects(st.frames, t.width(), t.height(), levelW, levelH);
    }
    st.job = job;
    addOnce(lists().waiting, &t);
    queueDecode(job);
}

bool fullRecently(const Texture::State& st) {
    return st.fullUse != 0 && gFrame - st.fullUse < kFullUseFrames;
}

// Takes a finished background decode in (outside drawing: surfaces are dropped).
void install(const Texture& t, Texture::State& st) {
    auto job = std::move(st.job);
    st.job.reset();
    Decoded& r = job->result;
    if (!r.error.empty()) {
        llog("cannot load picture " + st.file + ": " + r.error);
        st.failed = true;
    } else if (job->isLevel) {
        setLevel(st, std::move(r), job->rects);
        if (!fullRecently(st)) dropFull(t);
    } else if (!r.pixels.empty()) {
        auto& px = TextureAccess::pixels(t);
        if (px.empty()) {
            countBytes((long long)r.pixels.size() * 4);
            px = std::move(r.pixels);
        }
    }
    st.missed = false;
    TextureAccess::changed(t);
}

// What to keep for a texture drawn at its latest scale; true when nothing is left to do.
bool settle(const Texture& t, Texture::State& st) {
    if (st.job || st.failed) return !st.job;
    double need = st.lastNeed;
    if (need <= 0) return true;
    auto& px = TextureAccess::pixels(t);
    if (nearFull(t, need) || fullRecently(st)) {
        bool changed = false;
        if (px.empty()) {
            if (gBackground) {
                startJob(t, st, 0, 0);
                return false;
            }
            takeFullPixels(t);
            changed = true;
        }
        if (!st.level.empty() && nearFull(t, need)) {
            dropLevel(st);
            changed = true;
        }
        if (changed) TextureAccess::changed(t);
        return true;
    }
    if (gFrame - st.needSince < kSteadyFrames) return false;
    int lw = levelSize(t.width(), need), lh = levelSize(t.height(), need);
    if (!st.level.empty() && st.levelW == lw && st.levelH == lh) {
        if (!px.empty()) {
            dropFull(t);
            TextureAccess::changed(t);
        }
        return true;
    }
    if (gBackground) {
        startJob(t, st, lw, lh);
        return false;
    }
    if (px.empty()) takeFullPixels(t);
    auto rects = levelRects(st.frames, t.width(), t.height(), lw, lh);
    setLevel(st, scalePixels(px.data(), t.width(), t.height(), lw, lh, rects), rects);
    dropFull(t);
    TextureAccess::changed(t);
    return true;
}

}  // namespace

void forgetTexture(const Texture* t) {
    auto& l = lists();
    std::erase(l.drawn, t);
    std::erase(l.settling, t);
    std::erase(l.waiting, t);
}

void takeFullPixels(const Texture& t) {
    auto& px = TextureAccess::pixels(t);
    Texture::State* st = TextureAccess::state(t);
    if (!px.empty() || !st) return;
    st->fullUse = gFrame;
    // Another user of the picture (a fill, a mask) needs it now; a draw that
    // found nothing this frame draws it next frame.
    if (st->missed) {
        st->missed = false;
        ++gLate;
        TextureAccess::arrived(t);
    }
    if (st->job) {
        // Wait for it here; a full decode gives its pixels at once, the rest waits
        // for the end of the frame (surfaces may be in use now).
        finishDecode(*st->job);
        if (!st->job->isLevel && st->job->result.error.empty() && !st->job->result.pixels.empty()) {
            px = std::move(st->job->result.pixels);
            countBytes((long long)px.size() * 4);
            return;
        }
    }
    if (!st->failed) {
        Decoded d = decodePicture(st->file);
        if (d.error.empty() && (d.width != t.width() || d.height != t.height()))
            d.error = "its size differs from its header";
        if (d.error.empty()) {
            countBytes((long long)d.pixels.size() * 4);
            px = std::move(d.pixels);
            return;
        }
        llog("cannot load picture " + st->file + ": " + d.error);
        st->failed = true;
    }
    // A picture that cannot be read is transparent.
    px.assign(size_t(t.width()) * size_t(t.height()), 0);
    countBytes((long long)px.size() * 4);
}

std::vector<LevelRect> levelRects(const std::vector<PixelRect>& frames, int sw, int sh, int dw,
                                  int dh) {
    std::vector<LevelRect> out;
    double kx = double(dw) / sw, ky = double(dh) / sh;
    for (const PixelRect& f : frames) {
        PixelRect to{int(std::lround(f.x0 * kx)), int(std::lround(f.y0 * ky)),
                     int(std::lround(f.x1 * kx)), int(std::lround(f.y1 * ky))};
        to = to.intersected({0, 0, dw, dh});
        if (to.x1 <= to.x0 || to.y1 <= to.y0) continue;
        out.push_back({f, to});
    }
    return out;
}

namespace {

// Paints from (fw x fh pixels, its first row fromY rows into them) scaled onto
// `to`, only within the rows clipY0..clipY1.
void paintScaled(cairo_t* cr, cairo_surface_t* from, int fw, int fh, int fromY, const PixelRect& to,
                 int clipY0, int clipY1) {
    const int y0 = std::max(to.y0, clipY0), y1 = std::min(to.y1, clipY1);
    if (y1 <= y0) return;
    cairo_save(cr);
    cairo_rectangle(cr, to.x0, y0, to.width(), y1 - y0);
    cairo_clip(cr);
    cairo_translate(cr, to.x0, to.y0);
    cairo_scale(cr, double(to.width()) / fw, double(to.height()) / fh);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(from);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, 0, -fromY);
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

}  // namespace

Decoded scalePixels(const std::uint32_t* src, int sw, int sh, int dw, int dh,
                    const std::vector<LevelRect>& rects) {
    Decoded out;
    out.width = dw;
    out.height = dh;
    out.pixels.assign(size_t(dw) * size_t(dh), 0);
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(src)), CAIRO_FORMAT_ARGB32, sw,
        sh, sw * 4);
    cairo_surface_t* d = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(out.pixels.data()), CAIRO_FORMAT_ARGB32, dw, dh, dw * 4);
    cairo_t* cr = cairo_create(d);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    paintScaled(cr, s, sw, sh, 0, {0, 0, dw, dh}, 0, dh);
    // Each frame from its own pixels only: no frame takes colour from its neighbours.
    for (const LevelRect& r : rects) {
        if (r.from.empty()) continue;
        cairo_surface_t* sub = cairo_surface_create_for_rectangle(s, r.from.x0, r.from.y0,
                                                                  r.from.width(), r.from.height());
        paintScaled(cr, sub, r.from.width(), r.from.height(), 0, r.to, r.to.y0, r.to.y1);
        cairo_surface_destroy(sub);
    }
    cairo_destroy(cr);
    cairo_surface_flush(d);
    cairo_surface_destroy(d);
    cairo_surface_destroy(s);
    return out;
}

void scaleRows(const std::uint32_t* band, int sw, int sy0, int sy1, int sh, Decoded& out, int oy0,
               int oy1, const std::vector<LevelRect>& rects) {
    const int dw = out.width, dh = out.height;
    if (sy1 <= sy0 || oy1 <= oy0) return;
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(band)), CAIRO_FORMAT_ARGB32, sw,
        sy1 - sy0, sw * 4);
    cairo_surface_t* d = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(out.pixels.data()), CAIRO_FORMAT_ARGB32, dw, dh, dw * 4);
    cairo_t* cr = cairo_create(d);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // The rows of the band stand at their place in the picture.
    paintScaled(cr, s, sw, sh, sy0, {0, 0, dw, dh}, oy0, oy1);
    for (const LevelRect& r : rects) {
        if (r.from.empty()) continue;
        int fy0 = std::max(r.from.y0, sy0), fy1 = std::min(r.from.y1, sy1);
        if (fy1 <= fy0) continue;
        cairo_surface_t* sub =
            cairo_surface_create_for_rectangle(s, r.from.x0, fy0 - sy0, r.from.width(), fy1 - fy0);
        paintScaled(cr, sub, r.from.width(), r.from.height(), fy0 - r.from.y0, r.to, oy0, oy1);
        cairo_surface_destroy(sub);
    }
    cairo_destroy(cr);
    cairo_surface_flush(d);
    cairo_surface_destroy(d);
    cairo_surface_destroy(s);
}

namespace textures {

Bounds DrawSource::map(const Bounds& src) const {
    if (full || !texture) return src;
    const Texture::State* st = TextureAccess::state(*texture);
    PixelRect key{int(std::lround(src.xMin)), int(std::lround(src.yMin)),
                  int(std::lround(src.xMax)), int(std::lround(src.yMax))};
    if (st && std::abs(src.xMin - key.x0) < 1e-6 && std::abs(src.yMin - key.y0) < 1e-6 &&
        std::abs(src.xMax - key.x1) < 1e-6 && std::abs(src.yMax - key.y1) < 1e-6) {
        auto it = st->levelOf.find(rectKey(key));
        if (it != st->levelOf.end())
            return {double(it->second.x0), double(it->second.y0), double(it->second.x1),
                    double(it->second.y1)};
    }
    double kx = double(width) / texture->width(), ky = double(height) / texture->height();
    return {src.xMin * kx, src.yMin * ky, src.xMax * kx, src.yMax * ky};
}

DrawSource drawSource(const Texture& t, double scale) {
    DrawSource ds;
    ds.texture = &t;
    auto& px = TextureAccess::pixels(t);
    auto full = [&] {
        ds.pixels = px.data();
        ds.width = t.width();
        ds.height = t.height();
        ds.full = true;
        return ds;
    };
    Texture::State* st = TextureAccess::state(t);
    if (!st || st->file.empty()) return px.empty() ? ds : full();
    if (!st->listed) {
        st->listed = true;
        st->need = 0;
        lists().drawn.push_back(&t);
    }
    st->need = std::max(st->need, scale);
    auto level = [&] {
        ds.pixels = st->level.data();
        ds.width = st->levelW;
        ds.height = st->levelH;
        ds.full = false;
        return ds;
    };
    bool hasLevel = !st->level.empty();
    if (hasLevel && scale <= levelScale(t, *st) * 1.005) return level();
    if (!px.empty()) return full();
    if (st->failed) return ds;
    if (gBackground) {
        // Decoded on a worker, at the size asked unless that is its own.
        if (!st->job) {
            bool sized = !hasLevel && !nearFull(t, scale) && !fullRecently(*st);
            startJob(t, *st, sized ? levelSize(t.width(), scale) : 0,
                     sized ? levelSize(t.height(), scale) : 0);
        }
        if (hasLevel) return level();  // the copy there is meanwhile
        st->missed = true;
        return ds;
    }
    takeFullPixels(t);
    return full();
}

void noteFullUse(const Texture& t) {
    if (Texture::State* st = TextureAccess::state(t)) st->fullUse = gFrame;
}

void decodeAhead(const Texture& t) {
    Texture::State* st = TextureAccess::state(t);
    if (!st || st->file.empty()) return;
    st->fullUse = gFrame;
    if (gBackground && TextureAccess::pixels(t).empty() && !st->job && !st->failed)
        startJob(t, *st, 0, 0);
}

void setFrameRects(const Texture& t, const std::vector<PixelRect>& rects) {
    Texture::State* st = TextureAccess::state(t);
    if (!st) return;
    for (const PixelRect& r : rects)
        if (!r.empty() && std::find(st->frames.begin(), st->frames.end(), r) == st->frames.end())
            st->frames.push_back(r);
}

void endFrame() {
    ++gFrame;
    Lists& l = lists();
    for (const Texture* t : std::vector<const Texture*>(l.waiting)) {
        Texture::State* st = TextureAccess::state(*t);
        if (!st || !st->job) {
            std::erase(l.waiting, t);
            continue;
        }
        bool done;
        {
            std::lock_guard<std::mutex> lock(st->job->m);
            done = st->job->phase == DecodeJob::Phase::Done;
        }
        if (!done) continue;
        install(*t, *st);
        std::erase(l.waiting, t);
    }
    for (const Texture* t : l.drawn) {
        Texture::State* st = TextureAccess::state(*t);
        st->listed = false;
        double need = st->need;
        const double near = std::max(1e-4, 0.002 * need);
        if (need > st->lastNeed + near) {
            st->lastNeed = need;
            st->needSince = gFrame;
            st->lowSince = 0;
        } else if (need < st->lastNeed - near) {
            if (st->lowSince == 0) {
                st->lowSince = gFrame;
                st->lowNeed = need;
            }
            st->lowNeed = std::max(st->lowNeed, need);
            if (gFrame - st->lowSince >= kShrinkFrames) {
                st->lastNeed = st->lowNeed;
                st->needSince = st->lowSince;
                st->lowSince = 0;
            }
        } else {
            st->lowSince = 0;
        }
        addOnce(l.settling, t);
    }
    l.drawn.clear();
    for (const Texture* t : std::vector<const Texture*>(l.settling))
        if (settle(*t, *TextureAccess::state(*t))) std::erase(l.settling, t);
}

void setBackgroundDecoding(bool on) { gBackground = on; }
bool backgroundDecoding() { return gBackground; }
bool decoding() { return !lists().waiting.empty(); }

bool settleDecodes(const std::function<void()>& frame, double limitMs) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(static_cast<long long>(limitMs * 1000));
    while (decoding()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frame();
    }
    return true;
}
std::uint64_t lateArrivals() { return gLate; }

}  // namespace textures
}  // namespace engine
