/*
 * Plays the celebration after a win and hands over when it is done. winEffect() builds a group of
 * four layers, starts the transitions and two timers, and returns; after that the limit timer or a
 * touch on the veil leads to close(), whose ray layer transition ends in finish(). A list owns the
 * state of each celebration while the callbacks hold weak references, so they do nothing once it
 * is dropped. Confetti needs no transitions: confettiParty() puts one object into the newest
 * confetti layer, and a frame hook moves its pieces.
 */
#include "app/game/winAnimation.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/game/rayEffect.h"
#include "app/gameConf/gameConf.h"
#include "app/ui/stickerWinScreen.h"
#include "engine/backend.h"
#include "engine/compose.h"
#include "engine/easing.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/timer.h"
#include "engine/tween.h"

namespace app::winAnimation {

using engine::BaseDir;
using engine::Group;
namespace display = engine::display;

namespace {

const engine::Logger wlog("WIN");

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }

// The flags go one way: armed lets touches count, closing lets close() run once, ended lets
// finish() run once. live() asks for the group on stage, so a celebration whose parent was taken
// away counts as over though ended is still false.
struct Celebration {
    Options options;
    std::shared_ptr<Group> group, veilLayer, rayLayer, confettiLayer, pictureLayer;
    engine::TimerHandle limit, touchable;
    engine::TweenHandle growth;
    bool armed = false, closing = false, ended = false;
    bool live() const { return !ended && group && group->isOnStage(); }
};
using CelebrationRef = std::shared_ptr<Celebration>;

// The celebrations under way (one at a time in practice); the last one takes confetti.
std::vector<CelebrationRef>& running() {
    static std::vector<CelebrationRef> list;
    return list;
}
std::weak_ptr<Group>& confettiTarget() {
    static std::weak_ptr<Group> g;
    return g;
}
StickerLauncher& launcher() {
    static StickerLauncher l;
    return l;
}

// The white veil over the whole screen. At half strength (all the celebration
// long) white over a pixel is the pixel's average with white, channel by
// channel, exactly the level pixman's source over gives: one instruction for
// four pixels where cairo's fill spends about four a pixel. Its border pixels
// (the content area's edge between pixels) take their share as a fill's do.
// Fading, turned or stroked, it is a rectangle as any other.
class Veil : public engine::Rect {
  public:
    using Rect::Rect;
    void drawContent(engine::RenderBackend& be, double a) const override {
        // halfWhite() comes last because it paints as well as answers: true means the veil is
        // already drawn, false leaves the painting to Rect. The tests before it want a solid fill
        // without a stroke whose colour and opacity come to 0x80 in each channel, as white at 0.5
        // does.
        if (fill.kind != engine::Paint::Kind::Solid ||
            (stroke.kind != engine::Paint::Kind::None && strokeWidth > 0) ||
            engine::premultipliedSolid(fill.color, a) != 0x80808080u || !halfWhite(be))
            Rect::drawContent(be, a);
    }

  private:
    bool halfWhite(engine::RenderBackend& be) const {
        const engine::Matrix m = be.matrix();
        if (m.b != 0 || m.c != 0) return false;
        const engine::Bounds b = localBounds();
        const engine::Point p = m.apply({b.xMin, b.yMin}), q = m.apply({b.xMax, b.yMax});
        // On cairo's grid of 256ths.
        auto grid = [](double v) { return std::round(v * 256) / 256; };
        const double ex0 = grid(std::min(p.x, q.x)), ey0 = grid(std::min(p.y, q.y));
        const double ex1 = grid(std::max(p.x, q.x)), ey1 = grid(std::max(p.y, q.y));
        // Written as a negated test so that NaN, which fails each comparison, is refused too. The
        // bound also keeps the later casts to int in range.
        if (!(std::abs(ex0) < 1e6 && std::abs(ey0) < 1e6 && std::abs(ex1) < 1e6 &&
              std::abs(ey1) < 1e6))
            return false;
        // The part of pixel at, from 0 to 1, that lies between lo and hi. With lo 10.25 and hi 20,
        // pixel 10 gives 11 - 10.25 = 0.75, pixel 15 gives 1 and pixel 20 gives 0.
        auto share = [](double lo, double hi, int at) {
            return std::clamp(std::min(hi, at + 1.0) - std::max(lo, double(at)), 0.0, 1.0);
        };
        return be.drawPixels([&](std::uint32_t* px, int stride, const engine::Matrix&,
                                 const std::vector<engine::PixelRect>& clip) {
            const __m128i white = _mm_set1_epi8(char(0xff));
            const int ax0 = int(std::floor(ex0)), ax1 = int(std::ceil(ex1));
            const int ay0 = int(std::floor(ey0)), ay1 = int(std::ceil(ey1));
            const int ix0 = int(std::ceil(ex0)), ix1 = int(std::floor(ex1));
            for (const engine::PixelRect& c : clip) {
                const int x0 = std::max(c.x0, ax0), x1 = std::min(c.x1, ax1);
                const int y0 = std::max(c.y0, ay0), y1 = std::min(c.y1, ay1);
                if (x0 >= x1) continue;
                for (int y = y0; y < y1; ++y) {
                    std::uint32_t* row = px + size_t(y) * size_t(stride);
                    const double cy = share(ey0, ey1, y);
                    int s0 = x1, s1 = x1;  // wholly covered
                    if (cy >= 1) s0 = std::clamp(ix0, x0, x1), s1 = std::clamp(ix1, s0, x1);
                    for (int x = x0; x < x1; ++x) {
                        if (x == s0) {
                            std::uint32_t* d = row + s0;
                            int n = s1 - s0;
                            // The unaligned load and store let a span start at any pixel.
                            // _mm_avg_epu8 rounds up, so a channel of 100 becomes (100 + 255 + 1)
                            // / 2 = 178.
                            for (; n >= 4; n -= 4, d += 4) {
                                const __m128i v =
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
                                _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                                                 _mm_avg_epu8(v, white));
                            }
                            // (v + 256) / 2 in each byte, as the average rounds.
                            for (; n > 0; --n, ++d) *d = (*d >> 1 & 0x7f7f7f7fu) + 0x80808080u;
                            x = s1 - 1;
                            continue;
                        }
                        engine::coverPixel(row + x, cy * share(ex0, ex1, x), 0x80808080u);
                    }
                }
            }
        });
    }
};

// The confetti of one party as one object: each piece falls, spins and sways
// as its three transitions would move a rectangle of its own (the same
// easings, from the same times), worked out once a frame after the
// transitions, and each is blended straight into the frame as a turned
// rectangle is. Hundreds of rectangles, each with three transitions, cost the
// frame more in their bookkeeping than in their pixels.
class Confetti : public engine::DisplayObject {
  public:
    // Times are in ms. begin is a point on the runtime's clock, while fall, spinMs and swayMs are
    // durations; spinTo and swayBy are the changes handed to the easings.
    struct Piece {
        double x0, w, h;  // its place across, its size
        engine::Color colour;
        double alpha0;       // its opacity until it falls
        double begin, fall;  // its fall: from begin, for fall ms
        double spinTo, spinMs, swayBy, swayMs;
        // As last worked out.
        bool shown = false, gone = false;
        double x = 0, y = -50, rotation = 0, alpha = 1;
    };

    Confetti() {
        name = "confetti";
        anchorX = anchorY = 0;
    }
    const char* typeName() const override { return "confetti"; }

    void add(Piece p) { pieces_.push_back(p); }

    // The places at time now (ms, the frame's), as the transitions set them.
    void update(double now) {
        constexpr double kEps = 1e-6;  // the transitions' own
        const double bottom = H();
        bool changed = false;
        for (Piece& p : pieces_) {
            if (p.gone) continue;
            // Time since creation, folded into one round of ms: after 7500 ms a round of 3000
            // gives 7500 - 2 * 3000 = 1500. kEps makes a time that rounding left just short of a
            // full round count as the start of the next.
            auto loop = [&](double ms) {
                const double e = std::max(0.0, now - created_);
                return ms <= 0 ? 0 : e - std::floor((e + kEps) / ms) * ms;
            };
            p.rotation = p.spinMs <= 0 ? p.spinTo
                                       : engine::easing::continuousLoop(loop(p.spinMs), p.spinMs, 0,
                                                                        p.spinTo);
            p.x = p.swayMs <= 0
                      ? p.x0 + p.swayBy
                      : engine::easing::outElastic(loop(p.swayMs), p.swayMs, p.x0, p.swayBy);
            // Before its begin a piece stays hidden, so its new x and rotation do not raise
            // version_: nothing on screen has changed.
            if (now + kEps < p.begin) continue;
            const double e = now - p.begin;
            // A finished piece is marked here and erased after the loop, so the vector being
            // walked is not altered. It still sets changed, because its disappearance alters the
            // picture.
            if (p.fall <= 0 || e + kEps >= p.fall) {
                p.gone = true, p.shown = false, changed = true;
                continue;
            }
            p.shown = true;
            // The last two arguments are the start and the change, not the end: with a bottom of
            // 480, half way through the fall y is -50 + 530 / 2 = 215. In the same way alpha rises
            // from alpha0 to 1.
            p.y = engine::easing::linear(e, p.fall, -50, bottom + 50);
            p.alpha = engine::easing::linear(e, p.fall, p.alpha0, 1 - p.alpha0);
            changed = true;
        }
        if (changed) ++version_;
        pieces_.erase(
            std::remove_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.gone; }),
            pieces_.end());
    }

    // The box around the shown pieces, or an empty one at the origin when none is shown. Half the
    // diagonal reaches the corners at any rotation: a piece of 24 by 10 has a diagonal of 26, so r
    // is 13 plus 1 to spare.
    engine::Bounds localBounds() const override {
        engine::Bounds b{0, 0, 0, 0};
        bool any = false;
        for (const Piece& p : pieces_) {
            if (!p.shown) continue;
            const double r = std::hypot(p.w, p.h) / 2 + 1;
            const engine::Bounds q{p.x - r, p.y - r, p.x + r, p.y + r};
            b = any ? engine::Bounds{std::min(b.xMin, q.xMin), std::min(b.yMin, q.yMin),
                                     std::max(b.xMax, q.xMax), std::max(b.yMax, q.yMax)}
                    : q;
            any = true;
        }
        return b;
    }

    // Paints into the pixels if drawPixels() accepts, otherwise piece by piece with fillPath().
    // corners() leaves its result in pts, one buffer for all pieces, so a piece has to be painted
    // before the next call.
    void drawContent(engine::RenderBackend& be, double a) const override {
        std::vector<engine::Point> pts(4);
        auto corners = [&](const Piece& p) {
            const double t = p.rotation * M_PI / 180, cs = std::cos(t), sn = std::sin(t);
            const double hw = p.w / 2, hh = p.h / 2;
            const engine::Point c[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
            for (int i = 0; i < 4; ++i)
                pts[size_t(i)] = {p.x + cs * c[i].x - sn * c[i].y, p.y + sn * c[i].x + cs * c[i].y};
        };
        if (be.drawPixels([&](std::uint32_t* px, int stride, const engine::Matrix& to,
                              const std::vector<engine::PixelRect>& clip) {
                for (const Piece& p : pieces_) {
                    if (!p.shown) continue;
                    corners(p);
                    for (engine::Point& q : pts) q = to.apply(q);
                    engine::fillConvex(px, stride, pts,
                                       engine::premultipliedSolid(p.colour, a * p.alpha), clip);
                }
            }))
            return;
        const engine::Bounds box = localBounds();
        for (const Piece& p : pieces_) {
            if (!p.shown) continue;
            corners(p);
            be.fillPath(engine::polyPath(pts, true), engine::Paint::solid(p.colour), box,
                        a * p.alpha);
        }
    }

    // A new version_ changes the digest, which makes moved pieces count as a new look although the
    // object's own place is the same.
    void digestLook(engine::LookDigest& d) const override {
        DisplayObject::digestLook(d);
        d.add(version_);
    }
    std::optional<double> getProperty(std::string_view key) const override {
        if (key == "pieces") return double(pieces_.size());
        if (key == "falling")
            return double(std::count_if(pieces_.begin(), pieces_.end(),
                                        [](const Piece& p) { return p.shown; }));
        return DisplayObject::getProperty(key);
    }

  private:
    std::vector<Piece> pieces_;
    double created_ = engine::runtime().now();
    std::uint64_t version_ = 0;
};

// The parties falling, worked out after the frame's transitions.
std::vector<std::weak_ptr<Confetti>>& parties() {
    static std::vector<std::weak_ptr<Confetti>> list;
    return list;
}

// Drops c and also each celebration that is no longer live. With nullptr no entry matches by
// address, so just the dead ones go.
void forget(const Celebration* c) {
    auto& l = running();
    l.erase(std::remove_if(l.begin(), l.end(),
                           [c](const CelebrationRef& r) { return r.get() == c || !r->live(); }),
            l.end());
}

// The series of the entry the content manager started last, else the single series.
std::string seriesShown() {
    Value current = contentManager().currentData();
    Value lic = current.get("licence");
    if (lic.isString() && !lic.strRef().empty()) return lic.strRef();
    Value mono = gameConf().get("monoLicence");
    return mono.isString() ? mono.strRef() : std::string();
}

// ended is set before anything else, so a second call returns at once. The caller must hold its
// own reference, as the lambda in close() does: forget() erases the one in the list, and c must
// not refer to that entry.
void finish(const CelebrationRef& c) {
    if (c->ended) return;
    c->ended = true;
    if (c->limit) c->limit->cancel();
    if (c->touchable) c->touchable->cancel();
    if (c->group) c->group->removeSelf();
    forget(c.get());
    const Options o = c->options;
    // With a sticker won, onComplete is not called here but travels in the options to the
    // launcher. The group and the list entry are already gone, so whoever is called next may start
    // a new celebration.
    if (!o.item_won.empty()) {
        stickerWinLauncher(o);
        return;
    }
    if (o.onComplete) o.onComplete();
}

void close(const CelebrationRef& c) {
    if (c->closing || !c->live()) return;
    c->closing = true;
    if (c->limit) c->limit->cancel();
    std::weak_ptr<Celebration> weak = c;
    auto& tw = engine::runtime().tweens();
    tw.cancel(c->rayLayer.get());
    engine::TweenParams rays;
    rays.props = {{"xScale", 0}, {"yScale", 0}};
    rays.time = kClosingMs;
    // finish() hangs on this transition, so the ray layer is shrunk even when it holds no rays. If
    // the group leaves the stage meanwhile, finish() is not called and no completion is reported.
    rays.onComplete = [weak] {
        auto cc = weak.lock();
        if (cc && cc->group && cc->group->isOnStage()) finish(cc);
    };
    engine::tweenTo(c->rayLayer, rays);

    if (c->growth) c->growth->cancel();
    engine::TweenParams shrink;
    shrink.props = {{"xScale", 0}, {"yScale", 0}};
    shrink.time = kClosingMs;
    engine::tweenTo(c->pictureLayer, shrink);
    // Five turns of 200 ms would take 1000 ms; finish() removes the group at 500 ms, after about
    // two and a half.
    engine::TweenParams turn;
    turn.props = {engine::by("rotation", 360)};
    turn.time = 200;
    turn.iterations = 5;
    turn.easing = engine::easing::inQuad;
    engine::tweenTo(c->pictureLayer, turn);

    engine::TweenParams fade;
    fade.props = {{"alpha", 0}};
    fade.time = 400;
    engine::tweenTo(c->veilLayer, fade);
}

// Sizes in here are small because winEffect() then scales the whole layer up to 25. Without a
// usable series or picture file the banner is shown by itself.
void drawPicture(Celebration& c) {
    const std::string series = seriesShown();
    std::shared_ptr<engine::Image> pic;
    if (!series.empty() && safeComponent(series)) {
        const std::string folder = contentPath() + "/interface/" + series + "/all/";
        for (const char* name : {"win.png", "gamefront.png"}) {
            if (!engine::files::exists(folder + name, BaseDir::Resources)) continue;
            pic = display::newImage(c.pictureLayer.get(), folder + name, BaseDir::Resources);
            if (pic) break;
        }
    }
    double picH = 0;
    if (pic) {
        pic->name = "winPicture";
        // Brings the picture to a width of 11: one of 550 gets 0.02 and, at the layer's scale of
        // 25, shows 275 wide. A width of 0 keeps scale 1 instead of dividing by zero.
        const double s = pic->width() > 0 ? 11.0 / pic->width() : 1;
        pic->xScale = pic->yScale = s;
        pic->x = pic->y = 0;
        picH = pic->height() * s;
    } else {
        wlog("no win picture for series \"" + series + "\": the banner alone");
    }
    if (auto banner = display::newImage(c.pictureLayer.get(), "Assets/game/win_banner.png")) {
        banner->name = "winBanner";
        banner->xScale = banner->yScale = 0.03;
        banner->x = 0;
        // Alone, the banner stands where the picture would.
        banner->y = pic ? picH / 3 + banner->height() * 0.03 / 2 : 0;
    }
}

}  // namespace

void winEffect(const Options& options) {
    auto c = std::make_shared<Celebration>();
    c->options = options;
    forget(nullptr);
    if (!options.parent) {
        wlog("a celebration needs a parent");
        return;
    }
    // 1. The group and its four layers, back to front.
    c->group = display::newGroup(options.parent.get());
    c->group->name = "winAnimation";
    c->veilLayer = display::newGroup(c->group.get());
    c->rayLayer = display::newGroup(c->group.get());
    c->rayLayer->name = "rayLayer";
    c->confettiLayer = display::newGroup(c->group.get());
    c->confettiLayer->name = "confettiLayer";
    c->pictureLayer = display::newGroup(c->group.get());
    c->pictureLayer->name = "winPictureLayer";
    // The layer scales about its own origin, so the origin goes where the picture's centre
    // belongs, 100 above the middle of the screen.
    c->pictureLayer->x = W() / 2;
    c->pictureLayer->y = H() / 2 - 100;
    running().push_back(c);
    confettiTarget() = c->confettiLayer;
    std::weak_ptr<Celebration> weak = c;

    // 2. Rays and confetti.
    if (gameConf().get("endGameConfetti").truthy()) {
        rayEffect::createRayEffect(c->rayLayer, W() / 2, H() / 2, 150, 30, 14, 12, 1, {1, 1, 1, 1},
                                   {1, 1, 1, 0}, 0, 360);
        confettiParty(240, 2000, 5000, 5000, 11, 24, 6, 10);
    } else {
        c->rayLayer->x = W() / 2;
        c->rayLayer->y = H() / 2;
    }
    // 3. The limit.
    c->limit = engine::performWithDelay(kCelebrationMs, [weak] {
        if (auto cc = weak.lock()) close(cc);
    });
    // 4. The win picture and the banner, 5. zooming in.
    drawPicture(*c);
    engine::TweenParams grow;
    grow.props = {{"xScale", 25}, {"yScale", 25}};
    grow.time = 1000;
    grow.easing = engine::easing::outBounce;
    c->growth = engine::tweenTo(c->pictureLayer, grow);
    // 6. The veil.
    auto veil = std::make_shared<Veil>(W(), H());
    veil->x = W() / 2;
    veil->y = H() / 2;
    c->veilLayer->insert(veil);
    veil->name = "winVeil";
    veil->setFillColor({1, 1, 1, 1});
    veil->alpha = 0;
    veil->isHitTestable = true;
    engine::TweenParams show;
    show.props = {{"alpha", 0.5}};
    show.time = 1000;
    engine::tweenTo(veil, show);
    // 7. From 1200 ms the veil takes every touch; one that ends closes.
    engine::onTouch(veil, [weak](const engine::TouchEvent& e) {
        // An unarmed veil does not claim the touch. Once armed it goes on claiming touches while
        // the celebration closes, though they no longer start anything.
        auto cc = weak.lock();
        if (!cc || !cc->armed) return false;
        if (e.phase == engine::TouchPhase::Ended && !cc->closing) close(cc);
        return true;
    });
    c->touchable = engine::performWithDelay(kTouchableAfterMs, [weak] {
        if (auto cc = weak.lock()) cc->armed = cc->live();
    });
}

void confettiParty(int nbParticles, double minSpeed, double maxSpeed, double maxDelay,
                   double minWidth, double maxwidth, double minHeight, double maxHeight) {
    auto layer = confettiTarget().lock();
    if (!layer || !layer->isOnStage()) return;
    auto& rt = engine::runtime();
    // A whole number from lo to hi, both cut to whole numbers first. If lo exceeds hi, lo is
    // returned and no random number is drawn.
    auto rnd = [&rt](double lo, double hi) {
        const long long a = (long long)(lo), b = (long long)(hi);
        return double(a <= b ? rt.random(a, b) : a);
    };
    static const engine::Color colours[] = {
        {0.85, 0.45, 0.35, 1}, {0.5, 0.85, 0.35, 1}, {0.35, 0.76, 0.85, 1}};
    auto party = std::make_shared<Confetti>();
    const double now = rt.now();
    // The draws in the order the pieces always took them.
    auto piece = [](double x, double, double w, double h) {
        Confetti::Piece p{};
        p.x0 = p.x = x, p.w = w, p.h = h;
        return p;
    };
    for (int i = 0; i < nbParticles; ++i) {
        Confetti::Piece p =
            piece(rnd(0, W()), -50, rnd(minWidth, maxwidth), rnd(minHeight, maxHeight));
        p.colour = colours[rt.random(0, 2)];
        p.alpha0 = p.alpha = 0.7 + rt.random() * 0.3;
        p.begin = now + rnd(0, maxDelay);
        p.fall = rnd(minSpeed, maxSpeed);
        p.spinTo = rnd(15, 180);
        p.spinMs = rnd(2000, 4000);
        p.swayBy = rnd(-6, 6);
        p.swayMs = rnd(3000, 4000);
        party->add(p);
    }
    layer->insert(party);
    parties().push_back(party);
    engine::ensureFrameHook("winAnimation.confetti", engine::FramePhase::Tweens, [](double) {
        // remove_if applies its test once to each entry, so moving the pieces inside it gives each
        // party one update a frame. A party off the stage is dropped without one.
        auto& l = parties();
        const double t = engine::runtime().now();
        l.erase(std::remove_if(l.begin(), l.end(),
                               [t](const std::weak_ptr<Confetti>& w) {
                                   auto c = w.lock();
                                   if (!c || !c->isOnStage()) return true;
                                   c->update(t);
                                   return false;
                               }),
                l.end());
    });
}

void setStickerWinLauncher(StickerLauncher l) { launcher() = std::move(l); }

void stickerWinLauncher(const Options& options) {
    // A launcher put in place receives the whole options, and with them the duty to call
    // onComplete.
    if (launcher()) {
        launcher()(options);
        return;
    }
    stickerWinScreen::stickerWinLauncher(options);
}

}  // namespace app::winAnimation
