// Decoding pictures, on worker threads or on the spot. Workers only turn files
// into pixels; the main thread takes them in at the end of a frame, and the
// display tree never leaves it.
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <deque>
#include <thread>

#include "engine/picture.h"
#include "engine/texture_state.h"

namespace engine {

namespace {

// Premultiplies n ARGB32 pixels in place.
void premultiply(std::uint32_t* px, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        std::uint32_t& p = px[i];
        std::uint32_t a = p >> 24;
        if (a == 255) continue;
        if (a == 0) {
            p = 0;
            continue;
        }
        std::uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255,
                      b = (p & 255) * a / 255;
        p = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

bool isPng(std::FILE* f) {
    png_byte sig[8];
    bool png = std::fread(sig, 1, 8, f) == 8 && png_sig_cmp(sig, 0, 8) == 0;
    std::rewind(f);
    return png;
}

void pngError(png_structp png, png_const_charp msg) {
    auto* why = static_cast<std::string*>(png_get_error_ptr(png));
    if (why && why->empty()) *why = msg ? msg : "broken picture";
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// What a PNG read keeps outside the function that may jump back from libpng, so
// that nothing it changed is lost on the way (setjmp's rule).
struct PngRead {
    std::string why;
    std::vector<png_bytep> rowPointers;
    std::vector<std::uint32_t> rows;  // full-size rows [top, bottom) while scaling
};

enum class PngResult { Done, Interlaced };

// Reads a PNG with the conversions the SDL loader made (16 bits to 8, palettes
// and grey to colour, a transparent colour to alpha) into ARGB32 words, not yet
// premultiplied. Whole into out's pixels, or, given a job asking for a copy at
// another size, straight to that size: rows are read in order and scaled into
// the copy band by band as soon as the rows a band reaches are in, so that only a
// few dozen full-size rows exist at once (an interlaced file, whose rows come in
// passes, is left unread for the whole path).
PngResult readPng(std::FILE* f, const DecodeJob* level, PngRead& st, Decoded& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st.why, pngError, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        out.error = "out of memory";
        return PngResult::Done;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out = Decoded();
        out.error = st.why.empty() ? "broken picture" : st.why;
        return PngResult::Done;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (level && interlace != PNG_INTERLACE_NONE) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngResult::Interlaced;
    }
    picture::Header header;
    header.format = picture::Format::Png;
    header.status = picture::Status::Ok;
    header.width = w;
    header.height = h;
    if (std::string refused = picture::refusal(header); !refused.empty()) {
        st.why = refused;
        png_longjmp(png, 1);
    }
    if (level && (int(w) != level->width || int(h) != level->height)) {
        st.why = "its size differs from its header";
        png_longjmp(png, 1);
    }
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);  // palettes and grey under 8 bits to 8 bits a channel
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);  // B, G, R, A in memory: ARGB32 words on this machine
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4) {
        st.why = "unexpected pixel layout";
        png_longjmp(png, 1);
    }
    const int sw = int(w), sh = int(h);
    if (!level) {
        out.pixels.resize(size_t(sw) * size_t(sh));
        out.width = sw;
        out.height = sh;
        st.rowPointers.resize(sh);
        for (int y = 0; y < sh; ++y)
            st.rowPointers[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t(y) * sw);
        png_read_image(png, st.rowPointers.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        return PngResult::Done;
    }
    const int dw = level->levelW, dh = level->levelH;
    out.width = dw;
    out.height = dh;
    out.pixels.assign(size_t(dw) * size_t(dh), 0);
    // The rows a band of the copy reaches: its own, widened by more than the
    // filter's reach (the frames of a sheet round their edges on their own).
    const double ky = double(dh) / sh;
    const int margin = int(std::ceil(3 / ky)) + 4;
    constexpr int kBand = 16;
    int top = 0, bottom = 0;
    for (int oy0 = 0; oy0 < dh; oy0 += kBand) {
        const int oy1 = std::min(dh, oy0 + kBand);
        const int sy0 = std::clamp(int(std::floor(oy0 / ky)) - margin, 0, sh);
        const int sy1 = std::clamp(int(std::ceil(oy1 / ky)) + margin, sy0, sh);
        if (sy0 > top) {  // rows no later band reaches
            int drop = std::min(sy0, bottom) - top;
            st.rows.erase(st.rows.begin(), st.rows.begin() + ptrdiff_t(drop) * sw);
            top += drop;
        }
        for (; bottom < sy1; ++bottom) {
            size_t at = st.rows.size();
            st.rows.resize(at + sw);
            png_read_row(png, reinterpret_cast<png_bytep>(st.rows.data() + at), nullptr);
            if (bottom < sy0) {
                st.rows.resize(at);  // above every band left: read past
                top = bottom + 1;
                continue;
            }
            premultiply(st.rows.data() + at, size_t(sw));
        }
        scaleRows(st.rows.data(), sw, sy0, sy1, sh, out, oy0, oy1, level->rects);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return PngResult::Done;
}

// Other formats through the SDL loader, converted into the picture's pixels
// without a second surface.
void decodeOther(const std::string& file, Decoded& out) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) {
        out.error = IMG_GetError();
        return;
    }
    out.width = raw->w;
    out.height = raw->h;
    out.pixels.resize(size_t(raw->w) * size_t(raw->h));
    bool ok = !raw->format->palette && !SDL_HasColorKey(raw) &&
              SDL_ConvertPixels(raw->w, raw->h, raw->format->format, raw->pixels, raw->pitch,
                                SDL_PIXELFORMAT_ARGB8888, out.pixels.data(), raw->w * 4) == 0;
    if (!ok) {
        // Palettes (and colour keys) through a converted surface.
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        ok = s != nullptr;
        if (s) {
            SDL_LockSurface(s);
            for (int y = 0; y < s->h; ++y)
                std::copy_n(reinterpret_cast<const std::uint32_t*>(
                                static_cast<const std::uint8_t*>(s->pixels) + size_t(y) * s->pitch),
                            s->w, out.pixels.data() + size_t(y) * s->w);
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
    }
    SDL_FreeSurface(raw);
    if (!ok) {
        out = Decoded();
        out.error = "cannot convert its pixels";
    }
}

std::atomic<size_t> gBudget{24u << 20};
std::atomic<size_t> gPeak{0};

// What a decode holds while it runs: a PNG asked for at another size its copy
// and the band of full-size rows it scales from; a whole PNG its pixels; other
// formats their pixels twice (the loader keeps a surface of its own beside them).
size_t jobBytes(const DecodeJob& job) {
    const size_t w = size_t(std::max(0, job.width)), h = size_t(std::max(0, job.height));
    const size_t full = w * h * 4,
                 level = size_t(std::max(0, job.levelW)) * size_t(std::max(0, job.levelH)) * 4;
    auto dot = job.file.find_last_of('.');
    bool png = dot != std::string::npos &&
               (job.file.compare(dot, 4, ".png") == 0 || job.file.compare(dot, 4, ".PNG") == 0);
    if (!png) return full * 2 + level;
    if (job.levelH <= 0) return full;
    const double perRow = double(h) / job.levelH;
    return level + std::min(full, size_t((22 * perRow + 8) * double(w) * 4));
}

class Pool {
  public:
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }
    void push(const std::shared_ptr<DecodeJob>& job) {
        {
            std::lock_guard<std::mutex> lock(m_);
            if (threads_.empty()) start();
            queue_.push_back(job);
        }
        cv_.notify_one();
    }

  private:
    void start() {
        // The loaders are set up once here, not raced for by the workers.
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1;
        for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
    }
    // The next job whose bytes fit beside those of the decodes running (any job
    // when none runs), in the order asked; null when none may start yet.
    std::shared_ptr<DecodeJob> next(size_t& bytes) {
        while (!queue_.empty() && queue_.front().expired()) queue_.pop_front();
        if (queue_.empty()) return nullptr;
        auto job = queue_.front().lock();
        bytes = jobBytes(*job);
        if (running_ > 0 && held_ + bytes > gBudget) return nullptr;
        queue_.pop_front();
        return job;
    }
    void work() {
        for (;;) {
            std::shared_ptr<DecodeJob> job;
            size_t bytes = 0;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [&] { return stop_ || (job = next(bytes)); });
                if (stop_) return;
                held_ += bytes;
                ++running_;
                gPeak = std::max(gPeak.load(), held_);
            }
            finishDecode(*job);  // a job whose texture is gone is never taken
            job.reset();
            {
                std::lock_guard<std::mutex> lock(m_);
                held_ -= bytes;
                --running_;
            }
            cv_.notify_all();
        }
    }
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::weak_ptr<DecodeJob>> queue_;
    std::vector<std::thread> threads_;
    size_t held_ = 0;
    int running_ = 0;
    bool stop_ = false;
};

Pool& pool() {
    static Pool p;
    return p;
}

}  // namespace

namespace {

textures::DecodedKeeper& keeper() {
    static textures::DecodedKeeper k;
    return k;
}

}  // namespace

Decoded decodePicture(const std::string& file) {
    Decoded out;
    auto& kept = keeper();
    if (kept.find && kept.find(file, out.pixels, out.width, out.height)) {
        countDecode();
        return out;
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        out.error = "cannot open the file";
        return out;
    }
    if (isPng(f)) {
        PngRead st;
        readPng(f, nullptr, st, out);
        std::fclose(f);
    } else {
        std::fclose(f);
        decodeOther(file, out);
    }
    if (!out.error.empty()) return out;
    premultiply(out.pixels.data(), out.pixels.size());
    countDecode();
    if (kept.keep) kept.keep(file, out.pixels.data(), out.width, out.height);
    return out;
}

void runDecode(DecodeJob& job) {
    if (job.levelW > 0) {
        // Straight to the size asked, when the file allows it.
        if (std::FILE* f = std::fopen(job.file.c_str(), "rb")) {
            bool done = false;
            if (isPng(f)) {
                PngRead st;
                done = readPng(f, &job, st, job.result) == PngResult::Done;
            }
            std::fclose(f);
            if (done) {
                job.isLevel = job.result.error.empty();
                if (job.isLevel) countDecode();
                return;
            }
        }
    }
    Decoded full = decodePicture(job.file);
    if (full.error.empty() && (full.width != job.width || full.height != job.height))
        full.error = "its size differs from its header";
    if (!full.error.empty() || job.levelW <= 0) {
        job.result = std::move(full);
        return;
    }
    job.result =
        scalePixels(full.pixels.data(), full.width, full.height, job.levelW, job.levelH, job.rects);
    job.isLevel = true;
}

void finishDecode(DecodeJob& job) {
    {
        std::unique_lock<std::mutex> lock(job.m);
        if (job.phase != DecodeJob::Phase::Queued) {
            job.cv.wait(lock, [&] { return job.phase == DecodeJob::Phase::Done; });
            return;
        }
        job.phase = DecodeJob::Phase::Running;
    }
    runDecode(job);
    {
        std::lock_guard<std::mutex> lock(job.m);
        job.phase = DecodeJob::Phase::Done;
    }
    job.cv.notify_all();
}

void queueDecode(const std::shared_ptr<DecodeJob>& job) { pool().push(job); }

namespace textures {

void setDecodeBudget(size_t bytes) { gBudget = bytes; }
void setDecodedKeeper(DecodedKeeper k) { keeper() = std::move(k); }
size_t takeDecodePeak() { return gPeak.exchange(0); }

}  // namespace textures

}  // namespace engine
