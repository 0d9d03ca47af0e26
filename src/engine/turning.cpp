#include "engine/turning.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

#include "engine/backend.h"
#include "engine/compose.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/texture_state.h"

namespace engine {

namespace {

Logger llog("TURNING");

// n pixels of one colour, four a store: the sky beyond the picture's reach
// (std::fill stays scalar at -O2, several instructions a pixel).
void fillRow(std::uint32_t* d, int n, std::uint32_t c) {
    const __m128i v = _mm_set1_epi32(int(c));
    for (; n >= 4; n -= 4, d += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    for (; n > 0; --n) *d++ = c;
}

std::uint32_t opaque(double r, double g, double b) {
    auto q = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return 0xff000000u | q(r) << 16 | q(g) << 8 | q(b);
}

// The fewest columns, cols over a power of two, after which the alpha by
// radius and angle comes round again: every sample within kRepeats levels (2 %)
// of the mean of those a period apart, as a picture's pixels never repeat
// exactly when turned (the start screens' rays: within 5 levels a quarter turn
// on, 21 at their own 16th). kept receives the means, rows x period; cols for none.
constexpr int kRepeats = 5;
int periodOf(const std::vector<std::uint8_t>& polar, int rows, int cols,
             std::vector<std::uint8_t>& kept) {
    for (int n = 64; n >= 2; n /= 2) {
        const int p = cols / n;
        if (p * n != cols || p < 8) continue;
        kept.assign(size_t(rows) * p, 0);
        bool repeats = true;
        for (int r = 0; r < rows && repeats; ++r) {
            const std::uint8_t* row = polar.data() + size_t(r) * cols;
            for (int c = 0; c < p && repeats; ++c) {
                int sum = 0, lo = 255, hi = 0;
                for (int k = 0; k < n; ++k) {
                    const int a = row[c + k * p];
                    sum += a, lo = std::min(lo, a), hi = std::max(hi, a);
                }
                const int mean = (sum + n / 2) / n;
                repeats = mean - lo <= kRepeats && hi - mean <= kRepeats;
                kept[size_t(r) * p + size_t(c)] = std::uint8_t(mean);
            }
        }
        if (repeats) return p;
    }
    kept = polar;
    return cols;
}

}  // namespace

// The picture's alpha by radius (rows, a texel apart) and angle (columns, a
// power of two of them round the turn), and its one colour. Each row holds its
// turn twice, so that a place shifted by less than a turn reads on without
// wrapping; one row past the last stays empty: places outside the picture
// point there. Rows go in bands of kBand, a column's kBand radii side by side:
// neighbouring pixels, a little apart in radius and angle, read from the same
// few cache lines (a row a turn long each put them thousands of bytes apart).
struct TurningPicture::Table {
    static constexpr int kBand = 8;
    // Where radius r at column c lies (cols columns, held twice).
    static size_t at(int r, int c, int cols) {
        return size_t(r / kBand) * size_t(2 * cols * kBand) + size_t(c) * kBand + size_t(r % kBand);
    }
    int rows = 0, logCols = 0;
    // Columns kept: a picture that repeats itself n times round its middle
    // keeps one turn in n, a table n times smaller. Read all over every frame,
    // the table is what such a frame waits for: at 4 MB it came from memory,
    // at a quarter of that it stays in the cache (half the frame's time).
    int period = 0;
    int texW = 0, texH = 0;    // the picture's texels
    std::uint32_t colour = 0;  // unpremultiplied, 0xRRGGBB
    std::vector<std::uint8_t> alpha;
};

// What a size draws from: for each device row its sky and the 256 blends of the
// picture's colour over it, and where the picture may show, each pixel's place
// in the table.
struct TurningPicture::Placed {
    Matrix to;
    // Pixels the box touches, all of them whole: the sky's border pixels keep
    // its colour rather than fading into the background (a content area
    // between pixels).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<std::uint32_t> lut;   // (y - y0) * 256 + alpha
    std::vector<int> spanX0, spanX1;  // where places are kept, per row (unshifted)
    std::vector<size_t> spanAt;       // where the row's places start
    std::vector<std::uint32_t> places;
    double cyDev = 0;  // the picture's middle row
};

TurningPicture::TurningPicture(double w, double h, Color top, Color bottom, const std::string& path,
                               BaseDir base)
    : top_(top), bottom_(bottom), path_(path), base_(base) {
    width_ = w;
    height_ = h;
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture || sel.texture->width() <= 0 || sel.texture->height() <= 0) {
        llog("no picture " + path + ": the sky is drawn alone");
        return;
    }
    pictureW_ = sel.contentWidth;
    pictureH_ = sel.contentHeight;
    plain_ = sel.texture;
    const Texture::State* st = TextureAccess::state(*sel.texture);
    if (!st || st->file.empty()) return;
    // The file is decoded and the table made on a thread of their own (tens of
    // milliseconds, on the splash's first frame otherwise); until the table is
    // there the picture is turned plainly. A process forked meanwhile goes on
    // drawing plainly.
    auto job = std::make_shared<Job>();
    job_ = job;
    std::thread([job, file = st->file] {
        Decoded d = decodePicture(file);
        auto tab = d.error.empty() ? makeTable(d.pixels, d.width, d.height) : nullptr;
        std::lock_guard<std::mutex> lock(job->mutex);
        job->table = std::move(tab);
        job->done = true;
        job->ready.notify_all();
    }).detach();
}

std::unique_ptr<TurningPicture::Table> TurningPicture::makeTable(
    const std::vector<std::uint32_t>& px, int tw, int th) {
    if (tw <= 0 || th <= 0 || px.size() < size_t(tw) * th) return nullptr;
    // One colour, from the pixels' sum, the more opaque weighing more (the
    // faint ones' rounding would pull it off); a picture of several is drawn
    // plainly.
    double sa = 0, sr = 0, sg = 0, sb = 0;
    for (size_t i = 0, n = size_t(tw) * th; i < n; ++i) {
        const std::uint32_t p = px[i];
        const double a = p >> 24;
        sa += a * a, sr += a * (p >> 16 & 255), sg += a * (p >> 8 & 255), sb += a * (p & 255);
    }
    if (sa <= 0) return nullptr;
    const double cr = sr / sa, cg = sg / sa, cb = sb / sa;
    // Drawn in that colour, no pixel may come out more than a few levels off.
    for (size_t i = 0, n = size_t(tw) * th; i < n; ++i) {
        const std::uint32_t p = px[i];
        const double a = p >> 24;
        if (std::abs((p >> 16 & 255) - cr * a) > 3 || std::abs((p >> 8 & 255) - cg * a) > 3 ||
            std::abs((p & 255) - cb * a) > 3)
            return nullptr;
    }
    auto tab = std::make_unique<Table>();
    tab->colour = opaque(cr, cg, cb) & 0xffffff;
    tab->texW = tw, tab->texH = th;
    // The alpha with a border of empty texels, out to the farthest that shows.
    const int pw = tw + 2, ph = th + 2;
    std::vector<float> alpha(size_t(pw) * ph, 0.f);
    const double cx = tw / 2.0, cy = th / 2.0;
    double reach = 0;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const std::uint32_t a = px[size_t(y) * tw + x] >> 24;
            alpha[size_t(y + 1) * pw + x + 1] = float(a);
            if (a) reach = std::max(reach, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
        }
    tab->rows = int(std::ceil(reach)) + 2;
    int logCols = 6;
    while ((1 << logCols) < 2 * M_PI * tab->rows && logCols < 12) ++logCols;
    tab->logCols = logCols;
    const int cols = 1 << logCols;
    std::vector<double> cs(static_cast<size_t>(cols)), sn(static_cast<size_t>(cols));
    for (int c = 0; c < cols; ++c) {
        cs[size_t(c)] = std::cos(2 * M_PI * c / cols);
        sn[size_t(c)] = std::sin(2 * M_PI * c / cols);
    }
    std::vector<std::uint8_t> polar(size_t(tab->rows) * cols);
    for (int r = 0; r < tab->rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // Bilinear between texel middles; past the border, the border's zeros.
            const double u = std::clamp(cx + r * cs[size_t(c)] + 0.5, 0.0, pw - 1.001),
                         v = std::clamp(cy + r * sn[size_t(c)] + 0.5, 0.0, ph - 1.001);
            const int iu = int(u), iv = int(v);
            const float du = float(u - iu), dv = float(v - iv);
            const float* q = alpha.data() + size_t(iv) * pw + iu;
            const float top = q[0] + (q[1] - q[0]) * du, bottom = q[pw] + (q[pw + 1] - q[pw]) * du;
            polar[size_t(r) * cols + size_t(c)] =
                std::uint8_t(std::min(255.f, top + (bottom - top) * dv + 0.5f));
        }
    }
    std::vector<std::uint8_t> kept;
    tab->period = periodOf(polar, tab->rows, cols, kept);
    const int period = tab->period;
    tab->alpha.assign(
        Table::at((tab->rows + Table::kBand) / Table::kBand * Table::kBand, 0, period), 0);
    for (int r = 0; r < tab->rows; ++r)
        for (int c = 0; c < period; ++c)
            tab->alpha[Table::at(r, c, period)] = tab->alpha[Table::at(r, c + period, period)] =
                kept[size_t(r) * period + size_t(c)];
    return tab;
}

TurningPicture::~TurningPicture() = default;

std::optional<double> TurningPicture::getProperty(std::string_view key) const {
    if (key == "angle") return angle;
    if (key == "wobble") return wobble;
    return DisplayObject::getProperty(key);
}

bool TurningPicture::setProperty(std::string_view key, double v) {
    if (key == "angle") return angle = v, true;
    if (key == "wobble") return wobble = v, true;
    return DisplayObject::setProperty(key, v);
}

void TurningPicture::digestLook(LookDigest& d) const {
    DisplayObject::digestLook(d);
    d.add(top_), d.add(bottom_);
    d.add(angle), d.add(wobble);
    d.add(table() != nullptr);
}

const TurningPicture::Table* TurningPicture::table() const {
    if (!table_ && job_ && job_->done.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(job_->mutex);
        table_ = std::move(job_->table);
        job_.reset();
        // The table stands for the picture; its pixels come again only for a
        // backend that draws it plainly.
        plain_.reset();
    }
    return table_.get();
}

int TurningPicture::repeats() const {
    const Table* tab = table();
    return tab ? (1 << tab->logCols) / tab->period : 1;
}

bool TurningPicture::fromTable(double waitMs) const {
    if (job_ && waitMs > 0) {
        std::unique_lock<std::mutex> lock(job_->mutex);
        job_->ready.wait_for(lock, std::chrono::duration<double, std::milli>(waitMs),
                             [&] { return job_->done.load(); });
    }
    return table() != nullptr;
}

void TurningPicture::drawContent(RenderBackend& be, double alpha) const {
    const Matrix m = be.matrix();
    const Bounds dev = m.map(localBounds());
    const bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && dev.xMin > -1e5 &&
                         dev.yMin > -1e5 && dev.xMax < 1e5 && dev.yMax < 1e5;
    if (upright && (table() || !hasPicture()) &&
        be.drawPixels(
            [&](std::uint32_t* px, int stride, const Matrix& to,
                const std::vector<PixelRect>& clip) { drawStraight(px, stride, to, clip, alpha); }))
        return;
    drawPlainly(be, alpha);
}

void TurningPicture::drawPlainly(RenderBackend& be, double alpha) const {
    const Bounds box = localBounds();
    be.fillPath(rectPath(box), Paint::gradient(top_, bottom_, "down"), box, alpha);
    if (!hasPicture()) return;
    if (!plain_) plain_ = textures::loadForDisplay(path_, base_).texture;
    if (!plain_) return;
    const Matrix m = be.matrix();
    const double cx = (box.xMin + box.xMax) / 2, cy = (box.yMin + box.yMax) / 2;
    const Matrix turned = m * Matrix::translation(cx, cy) * Matrix::rotationDeg(angle);
    const Bounds pic{-pictureW_ / 2, -pictureH_ / 2, pictureW_ / 2, pictureH_ / 2};
    const Bounds picDev = turned.map(pic);
    const PixelRect within =
        PixelRect{int(std::floor(picDev.xMin)) - 1, int(std::floor(picDev.yMin)) - 1,
                  int(std::ceil(picDev.xMax)) + 1, int(std::ceil(picDev.yMax)) + 1}
            .intersected({0, 0, be.pixelWidth(), be.pixelHeight()});
    const Bounds src{0, 0, double(plain_->width()), double(plain_->height())};
    if (wobble == 0 || be.setImageWobble(wobble, within)) {
        be.save();
        be.setMatrix(turned);
        be.drawImage(*plain_, src, pic, alpha, {1, 1, 1, 1});
        be.restore();
        if (wobble != 0) be.setImageWobble(0, {});
        return;
    }
    // The wobble filter on a layer of the turned picture, as an image's.
    be.save();
    be.setMatrix({});
    be.clip(rectPath({double(within.x0), double(within.y0), double(within.x1), double(within.y1)}));
    be.beginLayer();
    be.setMatrix(turned);
    be.drawImage(*plain_, src, pic, alpha, {1, 1, 1, 1});
    const Filter f{"filter.wobble", {{"amplitude", wobble}}};
    be.endLayer(BlendMode::Normal, nullptr, {}, &f);
    be.restore();
}

const TurningPicture::Placed* TurningPicture::placedFor(const Matrix& to) const {
    if (placed_ && placed_->to.a == to.a && placed_->to.d == to.d && placed_->to.tx == to.tx &&
        placed_->to.ty == to.ty)
        return placed_.get();
    placed_.reset();
    auto p = std::make_unique<Placed>();
    p->to = to;
    const Bounds box = localBounds();
    const Bounds dev = to.map(box);
    p->x0 = std::max(0, int(std::floor(dev.xMin)));
    p->y0 = std::max(0, int(std::floor(dev.yMin)));
    p->x1 = int(std::ceil(dev.xMax));
    p->y1 = int(std::ceil(dev.yMax));
    if (p->x1 <= p->x0 || p->y1 <= p->y0) return (placed_ = std::move(p)).get();
    const int h = p->y1 - p->y0;
    // The sky down the box at the pixels' middles, and the picture's colour over it.
    const std::uint32_t colour = table_ ? table_->colour : 0;
    const double kr = (colour >> 16 & 255) / 255.0, kg = (colour >> 8 & 255) / 255.0,
                 kb = (colour & 255) / 255.0;
    p->lut.resize(size_t(h) * 256);
    for (int y = 0; y < h; ++y) {
        const double t = std::clamp((p->y0 + y + 0.5 - dev.yMin) / (dev.yMax - dev.yMin), 0.0, 1.0);
        const double r = top_.r + (bottom_.r - top_.r) * t, g = top_.g + (bottom_.g - top_.g) * t,
                     b = top_.b + (bottom_.b - top_.b) * t;
        for (int a = 0; a < 256; ++a) {
            const double f = a / 255.0;
            p->lut[size_t(y) * 256 + size_t(a)] =
                opaque(kr * f + r * (1 - f), kg * f + g * (1 - f), kb * f + b * (1 - f));
        }
    }
    p->spanX0.assign(size_t(h), 0);
    p->spanX1.assign(size_t(h), 0);
    p->spanAt.assign(size_t(h), 0);
    if (table_) {
        const Table& tab = *table_;
        const int cols = 1 << tab.logCols;
        // Device pixels to texels, about the picture's middle (the box's).
        const double cxDev = to.apply({(box.xMin + box.xMax) / 2, 0}).x,
                     cyDev = to.apply({0, (box.yMin + box.yMax) / 2}).y;
        const double kx = tab.texW / (pictureW_ * to.a), ky = tab.texH / (pictureH_ * to.d);
        const double reachDev = (tab.rows - 1) / std::min(kx, ky);
        p->cyDev = cyDev;
        for (int y = 0; y < h; ++y) {
            const double dy = p->y0 + y + 0.5 - cyDev;
            const double half = reachDev * reachDev - dy * dy;
            p->spanAt[size_t(y)] = p->places.size();
            if (half <= 0) continue;
            const double s = std::sqrt(half);
            const int sx0 = std::max(p->x0, int(std::floor(cxDev - s)));
            const int sx1 = std::min(p->x1, int(std::ceil(cxDev + s)));
            if (sx1 <= sx0) continue;
            p->spanX0[size_t(y)] = sx0;
            p->spanX1[size_t(y)] = sx1;
            for (int x = sx0; x < sx1; ++x) {
                const double u = (x + 0.5 - cxDev) * kx, v = dy * ky;
                int r = int(std::lround(std::hypot(u, v)));
                if (r >= tab.rows) r = tab.rows;  // the empty row
                int c = int(std::lround(std::atan2(v, u) / (2 * M_PI) * cols)) & (cols - 1);
                p->places.push_back(std::uint32_t(Table::at(r, c % tab.period, tab.period)));
            }
        }
    }
    placed_ = std::move(p);
    return placed_.get();
}

bool TurningPicture::drawStraight(std::uint32_t* px, int stride, const Matrix& to,
                                  const std::vector<PixelRect>& clip, double alpha) const {
    const Placed* p = placedFor(to);
    if (p->x1 <= p->x0 || p->y1 <= p->y0) return true;
    const std::uint32_t a256 = std::uint32_t(std::lround(std::clamp(alpha, 0.0, 1.0) * 256));
    if (a256 == 0) return true;
    const Table* tab = table_.get();
    const int cols = tab ? 1 << tab->logCols : 1;
    const std::uint32_t mask = std::uint32_t(cols - 1);
    // The picture turned by angle shows at a device angle what it has at that
    // angle less the turn (within the period the table keeps).
    const std::uint32_t period = tab ? std::uint32_t(tab->period) : 1;
    const std::uint32_t shift = (std::uint32_t(std::lround(angle / 360.0 * cols)) & mask) % period;
    const std::uint8_t* alphas =
        tab ? tab->alpha.data() + ((period - shift) % period) * Table::kBand : nullptr;
    // The wobble counts rows from the top of the turned picture's box, as an
    // image's does from its layer's.
    int wobbleTop = 0;
    if (wobble != 0) {
        const double t = angle * M_PI / 180;
        const double half =
            (std::abs(std::cos(t)) * pictureH_ + std::abs(std::sin(t)) * pictureW_) / 2 * to.d;
        wobbleTop = std::max(0, int(std::floor(p->cyDev - half)) - 1);
    }
    for (const PixelRect& c : clip) {
        const int cx0 = std::max(c.x0, p->x0), cx1 = std::min({c.x1, p->x1, stride});
        const int cy0 = std::max(c.y0, p->y0), cy1 = std::min(c.y1, p->y1);
        if (cx1 <= cx0) continue;
        for (int y = cy0; y < cy1; ++y) {
            const size_t ry = size_t(y - p->y0);
            const std::uint32_t* lut = p->lut.data() + ry * 256;
            const std::uint32_t sky = lut[0];
            std::uint32_t* row = px + size_t(y) * size_t(stride);
            // Where the picture may show this row, its rows shifted by the wobble.
            int s0 = cx1, s1 = cx1, dx = 0;
            if (tab && p->spanX1[ry] > p->spanX0[ry]) {
                dx = wobble != 0 ? wobbleShift(wobble, y - wobbleTop) : 0;
                s0 = std::clamp(p->spanX0[ry] + dx, cx0, cx1);
                s1 = std::clamp(p->spanX1[ry] + dx, s0, cx1);
            }
            // The places of the row's pixels from s0 on.
            const std::uint32_t* places =
                s1 > s0 ? p->places.data() + p->spanAt[ry] + (s0 - p->spanX0[ry] - dx) : nullptr;
            if (a256 < 256) {
                for (int x = cx0; x < cx1; ++x) {
                    const std::uint32_t colour =
                        x >= s0 && x < s1 ? lut[alphas[places[x - s0]]] : sky;
                    row[x] = lerpPixel(row[x], colour, a256);
                }
                continue;
            }
            fillRow(row + cx0, s0 - cx0, sky);
            std::uint32_t* out = row + s0;
            const int n = s1 - s0;
            int i = 0;
            // Eight a step: the loop's own count and compare weigh a pixel's
            // three reads and store less.
            for (; i + 8 <= n; i += 8) {
                const std::uint32_t* q = places + i;
                std::uint32_t* o = out + i;
                const std::uint32_t a0 = alphas[q[0]], a1 = alphas[q[1]], a2 = alphas[q[2]],
                                    a3 = alphas[q[3]], a4 = alphas[q[4]], a5 = alphas[q[5]],
                                    a6 = alphas[q[6]], a7 = alphas[q[7]];
                o[0] = lut[a0], o[1] = lut[a1], o[2] = lut[a2], o[3] = lut[a3];
                o[4] = lut[a4], o[5] = lut[a5], o[6] = lut[a6], o[7] = lut[a7];
            }
            for (; i < n; ++i) out[i] = lut[alphas[places[i]]];
            fillRow(row + s1, cx1 - s1, sky);
        }
    }
    return true;
}

std::shared_ptr<TurningPicture> newTurningPicture(Group* parent, double w, double h, Color top,
                                                  Color bottom, const std::string& path,
                                                  BaseDir base) {
    auto obj = std::make_shared<TurningPicture>(w, h, top, bottom, path, base);
    if (parent) parent->insert(obj);
    return obj;
}

}  // namespace engine
