#include "engine/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/backend.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/texture_state.h"

namespace engine {

namespace display {
void answerColorSamples(const Renderer& r);  // display.cpp
}

Matrix letterbox(double cw, double ch, int pw, int ph) {
    double s = std::min(pw / cw, ph / ch);
    return Matrix::translation((pw - cw * s) / 2, (ph - ch * s) / 2) * Matrix::scaling(s, s);
}

namespace {

bool isLayer(const DisplayObject& obj, bool group) {
    return obj.mask || obj.filter || (group && obj.blendMode != BlendMode::Normal);
}

// The amplitude of an image's wobble filter when that is all it has: its rows are
// shifted as it is drawn, with no layer. 0 otherwise.
double wobbleOf(const DisplayObject& obj, const Group* group) {
    if (group || obj.mask || !obj.filter || obj.blendMode != BlendMode::Normal) return 0;
    const auto* image = dynamic_cast<const Image*>(&obj);
    if (!image || image->fill) return 0;
    const std::string& n = obj.filter->name;
    if (n != "filter.wobble" && n != "wobble") return 0;
    auto it = obj.filter->params.find("amplitude");
    return it == obj.filter->params.end() ? 10 : it->second;  // the filter's own default
}

// A picture whose filter may be shown from a filtered copy of its texture (when
// the backend can for that filter): untinted, unmasked, plainly blended.
bool mayShowFilteredCopy(const DisplayObject& obj) {
    const auto* image = dynamic_cast<const Image*>(&obj);
    const Color tint = obj.tint();
    return obj.filter && !obj.mask && image && !image->fill && obj.blendMode == BlendMode::Normal &&
           tint.r >= 1 && tint.g >= 1 && tint.b >= 1;
}

// A layer is kept no larger than the object on screen.
void beginLayer(RenderBackend& be, const DisplayObject& obj, const Matrix& m) {
    be.save();
    Bounds dev = m.map(obj.localBounds());
    be.setMatrix({});
    if (!dev.empty())
        be.clip(rectPath({std::floor(dev.xMin) - 1, std::floor(dev.yMin) - 1,
                          std::ceil(dev.xMax) + 1, std::ceil(dev.yMax) + 1}));
    be.beginLayer();
}

// The mask's pixels in the object's own frame.
Matrix maskInObject(const DisplayObject& obj) {
    if (!obj.mask || !obj.mask->texture) return {};
    const Mask& k = *obj.mask;
    return Matrix::translation(k.x, k.y) * Matrix::rotationDeg(k.rotation) *
           Matrix::scaling(k.xScale, k.yScale) *
           Matrix::translation(-k.texture->width() / 2.0, -k.texture->height() / 2.0);
}

Matrix maskMatrix(const DisplayObject& obj, const Matrix& m) {
    if (!obj.mask || !obj.mask->texture) return {};
    return m * maskInObject(obj);
}

// A picture whose mask moves with it may be shown from a copy of its pixels
// times the mask (when the backend can): a whole texture drawn as a rectangle,
// with no filter, plainly blended.
bool mayShowMaskedCopy(const DisplayObject& obj) {
    const auto* image = dynamic_cast<const Image*>(&obj);
    return obj.mask && obj.mask->texture && !obj.filter && image && !image->fill &&
           image->texture() && !image->sheet() && !image->path.any() &&
           obj.blendMode == BlendMode::Normal;
}

void endLayer(RenderBackend& be, const DisplayObject& obj, const Matrix& m) {
    be.endLayer(obj.blendMode, obj.mask.get(), maskMatrix(obj, m),
                obj.filter ? &*obj.filter : nullptr);
    be.restore();
}

void drawLeaf(RenderBackend& be, const DisplayObject& obj, const Matrix& m, double a, bool layer) {
    be.setMatrix(m);
    if (!layer && obj.blendMode != BlendMode::Normal) {
        be.setBlend(obj.blendMode);
        obj.drawContent(be, a);
        be.setBlend(BlendMode::Normal);
    } else {
        obj.drawContent(be, a);
    }
}

std::uint64_t mixed(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

std::uint64_t place(int x, int y) {
    return std::uint64_t(std::uint32_t(x)) << 32 | std::uint32_t(y);
}

PixelRect shifted(const PixelRect& r, int dx, int dy) {
    return r.empty() ? r : PixelRect{r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}

void addMatrix(LookDigest& d, const Matrix& m) {
    d.add(m.a), d.add(m.b), d.add(m.c), d.add(m.d), d.add(m.tx), d.add(m.ty);
}

void addLayerState(LookDigest& d, const DisplayObject& obj) {
    d.add(int(obj.blendMode));
    if (obj.mask) {
        const Mask& k = *obj.mask;
        d.add(k.texture ? k.texture->id() : 0);
        d.add(k.x), d.add(k.y), d.add(k.xScale), d.add(k.yScale), d.add(k.rotation);
    }
    if (obj.filter) {
        d.add(obj.filter->name);
        for (const auto& [k, v] : obj.filter->params) d.add(k), d.add(v);
    }
}

}  // namespace

void drawTree(RenderBackend& be, const DisplayObject& obj, const Matrix& parent,
              double parentAlpha) {
    if (!obj.isVisible || obj.alpha <= 0) return;
    double a = parentAlpha * std::min(1.0, obj.alpha);
    Matrix m = parent * obj.localMatrix();
    const auto* group = dynamic_cast<const Group*>(&obj);
    // A picture under a colour filter shows a filtered copy of its texture, made
    // once, rather than filtering its pixels on every frame.
    const bool filteredImage = mayShowFilteredCopy(obj) && be.setImageFilter(&*obj.filter);
    if (filteredImage) {
        be.setMatrix(m);
        obj.drawContent(be, a);
        be.setImageFilter(nullptr);
        return;
    }
    if (mayShowMaskedCopy(obj) && be.setImageMask(obj.mask.get(), maskInObject(obj))) {
        be.setMatrix(m);
        obj.drawContent(be, a);
        be.setImageMask(nullptr, {});
        return;
    }
    bool layer = isLayer(obj, group);
    if (layer) beginLayer(be, obj, m);
    if (group) {
        Point off = group->childOffset();
        Matrix cm = m * Matrix::translation(off.x, off.y);
        bool clipped = false;
        if (auto clip = group->clipRect()) {
            be.save();
            be.setMatrix(m);
            be.clip(rectPath(*clip));
            clipped = true;
        }
        for (const auto& child : group->children()) drawTree(be, *child, cm, a);
        if (clipped) be.restore();
    } else {
        drawLeaf(be, obj, m, a, layer);
    }
    if (layer) endLayer(be, obj, m);
}

// One object seen by the survey, in drawing order.
struct Renderer::Node {
    const DisplayObject* obj = nullptr;
    const Group* group = nullptr;
    Matrix m;          // the object's units to pixels
    double alpha = 1;  // with its parents'
    PixelRect bounds;  // what it (and its children) may touch
    PixelRect layer;   // a layer's extent (masks, filters, group blend modes)
    size_t end = 0;    // index after its children
    bool isLayer = false, hasFilter = false;
    double wobble = 0;          // a wobbling image, drawn without its layer where the backend can
    bool steadyFilter = false;  // a picture whose filter stays as it is
    std::uint64_t digest = 0;   // what it draws from, as recorded
    std::uint64_t since = 0;    // the frame since which it drew the same
    Kept* kept = nullptr;       // a keepsPixels group's picture
};

// What a keepsPixels group drew: the first `count` nodes of its subtree (in
// drawing order), drawn into a picture of the surface's size. Drawing objects one
// over the other onto a clear picture and laying the picture over what is below
// gives what drawing them there would (up to rounding), so the picture stands in
// for them as long as none of them changes.
struct Renderer::Kept {
    std::unique_ptr<RenderBackend> picture;
    size_t count = 0;
    std::uint64_t hash = 0;   // of the nodes it holds
    std::uint64_t frame = 0;  // the last frame the group was drawn in
    // Frames an object must stay the same before it goes into the picture: doubled
    // each time the picture is dropped soon after the last time, so that a group
    // whose objects keep changing is drawn plainly rather than drawn again whole.
    std::uint64_t settle = 1;
    std::uint64_t droppedAt = 0;
};

Renderer::Renderer() : Renderer(display::pixelWidth(), display::pixelHeight()) {}

Renderer::Renderer(int pw, int ph)
    : backend_(newCairoBackend(pw, ph)), w_(std::max(1, pw)), h_(std::max(1, ph)) {
    root_ = letterbox(display::contentWidth(), display::contentHeight(), w_, h_);
}

Renderer::~Renderer() = default;

void Renderer::setTarget(std::uint8_t* pixels, int pw, int ph, int stride) {
    backend_ = pixels ? newCairoBackend(pixels, pw, ph, stride) : newCairoBackend(pw, ph);
    w_ = backend_->pixelWidth();
    h_ = backend_->pixelHeight();
    full_ = true;
}

PixelRect Renderer::deviceRect(const Bounds& b, int margin) const {
    if (b.empty() || !std::isfinite(b.xMin) || !std::isfinite(b.xMax) || !std::isfinite(b.yMin) ||
        !std::isfinite(b.yMax))
        return {};
    auto lo = [](double v, int limit) { return int(std::max(-1.0, std::min(double(limit), v))); };
    PixelRect r{lo(std::floor(b.xMin) - margin, w_), lo(std::floor(b.yMin) - margin, h_),
                lo(std::ceil(b.xMax) + margin, w_), lo(std::ceil(b.yMax) + margin, h_)};
    return r.intersected({0, 0, w_, h_});
}

// Once the damage covers nearly all of the surface the frame draws it whole
// (and the damage only grows): what more changes need not be worked in (a
// hundred turning shapes over a screen, each joined into a few dozen boxes).
void Renderer::addDamage(const PixelRect& r) {
    if (nearlyAll_) return;
    damage_.add(r);
    if (++sinceLook_ < 16) return;
    sinceLook_ = 0;
    nearlyAll_ = wholeWanted(damage_.area());
}

// Inside the `scrolls` group digests are of the look relative to the group's
// whole-pixel place, which is added to them here: one that differs from its
// record only by the group's move moved with the group.
std::uint64_t Renderer::note(const DisplayObject& obj, std::uint64_t digest,
                             const PixelRect& bounds) {
    std::uint64_t was = digest;
    if (inScroll_) {
        was = mixed(digest, place(scrollX_ - shiftX_, scrollY_ - shiftY_));
        digest = mixed(digest, place(scrollX_, scrollY_));
    }
    auto [it, fresh] = records_.try_emplace(obj.objectId());
    Record& r = it->second;
    if (fresh) {
        addDamage(bounds);
        r.since = frame_;
    } else if (r.digest != digest || !(r.bounds == bounds)) {
        if (inScroll_ && shifting_ && r.digest == was) {
            moved_.push_back({r.bounds, bounds});
        } else {
            addDamage(r.bounds);
            addDamage(bounds);
        }
        r.since = frame_;
    }
    r.digest = digest;
    r.bounds = bounds;
    r.frame = frame_;
    return r.since;
}

// inherited: what the object's groups pass down (a group moved in front of others
// makes everything it holds draw again).
void Renderer::survey(const DisplayObject& obj, const Matrix& parent, double parentAlpha,
                      std::uint64_t inherited) {
    if (!obj.isVisible || obj.alpha <= 0) return;
    const size_t idx = nodes_.size();
    nodes_.emplace_back();
    Node n;
    n.obj = &obj;
    n.group = dynamic_cast<const Group*>(&obj);
    // Inside the `scrolls` group the matrices handed down are the group's
    // without its whole-pixel place, which each node's own gets back.
    const Matrix mr = parent * obj.localMatrix();
    n.m = mr;
    if (inScroll_) n.m.tx += scrollX_, n.m.ty += scrollY_;
    n.alpha = parentAlpha * std::min(1.0, obj.alpha);
    n.isLayer = isLayer(obj, n.group);
    n.hasFilter = obj.filter.has_value();
    n.wobble = wobbleOf(obj, n.group);
    LookDigest d;
    d.add(inherited);
    d.add(n.alpha);
    addMatrix(d, mr);
    if (n.isLayer) {
        Bounds dev = n.m.map(obj.localBounds());
        n.layer = dev.empty() ? PixelRect{0, 0, w_, h_} : deviceRect(dev, halfDepth_ ? 5 : 1);
        addLayerState(d, obj);
    }
    if (n.group) {
        Point off = n.group->childOffset();
        Matrix cm = mr * Matrix::translation(off.x, off.y);
        PixelRect b;
        std::uint64_t pass = inherited * 31 + obj.lookVersion_;
        if (n.group->halfResolution) {
            d.add(1);
            ++halfDepth_;
        }
        const bool scrolls = n.group->scrolls && !inScroll_ && scrollAt_ == kNone &&
                             halfDepth_ == 0 && !n.isLayer && !n.group->keepsPixels &&
                             !n.group->halfResolution && !n.group->clipRect() &&
                             std::isfinite(cm.tx) && std::isfinite(cm.ty) &&
                             std::abs(cm.tx) < 1e6 && std::abs(cm.ty) < 1e6;
        if (scrolls) {
            // Drawn at whole pixels; moved by whole pixels since the last render
            // along one axis, with no turn or scale, it may move what it drew.
            scrollAt_ = idx;
            scrollX_ = int(std::lround(cm.tx)), scrollY_ = int(std::lround(cm.ty));
            cm.tx = cm.ty = 0;
            const Scroll& was = scroll_;
            shiftX_ = scrollX_ - was.x, shiftY_ = scrollY_ - was.y;
            shifting_ = was.id == obj.objectId() && was.frame + 1 == frame_ && was.a == cm.a &&
                        was.b == cm.b && was.c == cm.c && was.d == cm.d &&
                        (shiftX_ == 0) != (shiftY_ == 0);
            if (!shifting_) shiftX_ = shiftY_ = 0;
            scroll_ = {obj.objectId(), frame_, cm.a, cm.b, cm.c, cm.d, scrollX_, scrollY_};
            inScroll_ = true;
        }
        keptDepth_ += n.group->keepsPixels;
        for (const auto& child : n.group->children()) {
            size_t at = nodes_.size();
            survey(*child, cm, n.alpha, pass);
            if (nodes_.size() > at) b = b.united(nodes_[at].bounds);
        }
        keptDepth_ -= n.group->keepsPixels;
        if (scrolls) inScroll_ = false;
        if (n.group->halfResolution) --halfDepth_;
        std::optional<Bounds> clip = n.group->clipRect();
        if (clip) {
            PixelRect c = deviceRect(n.m.map(*clip), 1);
            b = b.intersected(c);
            d.add(clip->xMin), d.add(clip->yMin), d.add(clip->xMax), d.add(clip->yMax);
            // A clip that moves or changes size uncovers or hides children in place.
            if (!n.isLayer) n.since = note(obj, d.value(), c);
        }
        if (n.isLayer) {
            b = b.intersected(n.layer);
            n.since = note(obj, d.value(), n.layer);
        }
        n.bounds = b;
        n.digest = inScroll_ ? mixed(d.value(), place(scrollX_, scrollY_)) : d.value();
        if (!n.isLayer && !clip && keptDepth_ > 0) {
            // A plain group draws nothing of its own (its children carry the
            // damage), but a kept picture must see it turn or move.
            auto [it, fresh] = records_.try_emplace(obj.objectId());
            Record& r = it->second;
            if (fresh || r.digest != n.digest) {
                addDamage(r.bounds);  // what it covered as a layer or clip, if it was one
                r.bounds = {};
                r.since = frame_;
            }
            r.digest = n.digest;
            r.frame = frame_;
            n.since = r.since;
        }
    } else {
        Bounds lb = obj.localBounds();
        d.add(lb.xMin), d.add(lb.yMin), d.add(lb.xMax), d.add(lb.yMax);
        d.add(int(obj.blendMode));
        obj.digestLook(d);
        // Scaled up from half resolution, an object spreads a few pixels further.
        PixelRect b = deviceRect(n.m.map(obj.inkBounds()), halfDepth_ ? 6 : 2);
        if (n.isLayer) b = b.intersected(n.layer);
        n.bounds = b;
        n.digest = inScroll_ ? mixed(d.value(), place(scrollX_, scrollY_)) : d.value();
        if (n.hasFilter && mayShowFilteredCopy(obj)) {
            // A filter that changes from frame to frame (a tweened flash) is
            // drawn through its layer, not a filtered copy of the picture a
            // frame; going from one to the other draws the picture again.
            LookDigest f;
            addLayerState(f, obj);
            Record& r = records_[obj.objectId()];
            if (r.filter != f.value()) r.filter = f.value(), r.filterSince = frame_;
            n.steadyFilter = frame_ - r.filterSince >= 2;
            d.add(n.steadyFilter);
        }
        n.since = note(obj, d.value(), n.isLayer ? n.layer : b);
    }
    n.end = nodes_.size();
    nodes_[idx] = n;
}

void Renderer::drawBackground(RenderBackend& be) {
    int cw = display::contentWidth(), ch = display::contentHeight();
    Bounds area = root_.map({0, 0, double(cw), double(ch)});
    Color bg = display::defaultBackground();
    if (area.xMin <= 0.5 && area.yMin <= 0.5 && area.xMax >= w_ - 0.5 && area.yMax >= h_ - 0.5 &&
        bg.a >= 1) {
        be.fillClip(bg);  // one pass when the content area covers the surface
        return;
    }
    // Outside the content area is the letterbox's black.
    be.fillClip({0, 0, 0, 1});
    be.setMatrix(root_);
    be.fillPath(rectPath({0, 0, double(cw), double(ch)}), Paint::solid(bg), {}, 1);
}

void Renderer::drawNodes(RenderBackend& be, size_t begin, size_t end, bool everything, size_t from,
                         size_t to, bool pictures) {
    auto shows = [this](const PixelRect& b) {
        if (!visible_) return damage_.intersects(b);
        for (const PixelRect& r : *visible_)
            if (r.intersects(b)) return true;
        return false;
    };
    for (size_t i = begin; i < end && i < to;) {
        const Node& n = nodes_[i];
        size_t next = n.end;
        if (next <= from || n.bounds.empty() || (!everything && !shows(n.bounds))) {
            i = next;
            continue;
        }
        // A group cut by the window is a plain one (keep() cuts nowhere else): it
        // is entered for what it holds on the window's side.
        const bool whole = i >= from && next <= to;
        bool layer = n.isLayer && whole;
        // A wobbling image: as through its layer, clipped to it, its rows shifted
        // within it as drawn.
        const bool wobbled =
            layer && !n.group && n.wobble != 0 && be.setImageWobble(n.wobble, n.layer);
        if (wobbled) {
            layer = false;
            be.save();
            be.setMatrix({});
            be.clip(rectPath(
                {double(n.layer.x0), double(n.layer.y0), double(n.layer.x1), double(n.layer.y1)}));
        }
        // A picture under a steady colour filter: from its filtered copy, as a
        // full redraw shows it, with no layer a frame.
        const bool filtered = layer && !wobbled && !n.group && n.steadyFilter &&
                              mayShowFilteredCopy(*n.obj) && be.setImageFilter(&*n.obj->filter);
        if (filtered) layer = false;
        // A picture under a mask that moves with it (a cut half): from its copy
        // times the mask, with no layer a frame.
        const bool masked = layer && !wobbled && !filtered && !n.group &&
                            mayShowMaskedCopy(*n.obj) &&
                            be.setImageMask(n.obj->mask.get(), maskInObject(*n.obj));
        if (masked) layer = false;
        if (layer) {
            beginLayer(be, *n.obj, n.m);
            ++stats_.layers;
        }
        if (n.group) {
            bool clipped = false;
            if (auto clip = n.group->clipRect()) {
                be.save();
                be.setMatrix(n.m);
                be.clip(rectPath(*clip));
                clipped = true;
            }
            size_t inner = from;
            if (whole && n.group->halfResolution) {
                // Drawn at half resolution where this frame draws, then scaled up.
                if (!half_ || half_->fullW != be.pixelWidth() || half_->fullH != be.pixelHeight())
                    half_ = std::make_unique<Half>(
                        Half{newHalfBackend(be.pixelWidth(), be.pixelHeight()), be.pixelWidth(),
                             be.pixelHeight()});
                RenderBackend& hb = *half_->backend;
                if (everything)
                    beginHalf(hb, {{0, 0, be.pixelWidth(), be.pixelHeight()}});
                else
                    beginHalf(hb, damage_.rects());
                drawNodes(hb, i + 1, next, true, inner, to, false);
                hb.restore();
                hb.finish();
                // The content area, whole pixels inside it.
                const Bounds ca = root_.map(
                    {0, 0, double(display::contentWidth()), double(display::contentHeight())});
                be.drawDoubled(
                    hb,
                    PixelRect{int(std::ceil(ca.xMin - 1e-6)), int(std::ceil(ca.yMin - 1e-6)),
                              int(std::floor(ca.xMax + 1e-6)), int(std::floor(ca.yMax + 1e-6))});
            } else {
                if (pictures && whole && n.kept && n.kept->count > 0) {
                    be.drawSurface(*n.kept->picture);
                    inner = i + 1 + n.kept->count;
                }
                drawNodes(be, i + 1, next, everything, inner, to, pictures);
            }
            if (clipped) be.restore();
        } else {
            drawLeaf(be, *n.obj, n.m, n.alpha, n.isLayer && !wobbled && !filtered && !masked);
        }
        if (filtered) be.setImageFilter(nullptr);
        if (masked) be.setImageMask(nullptr, {});
        if (layer) endLayer(be, *n.obj, n.m);
        if (wobbled) {
            be.restore();
            be.setImageWobble(0, {});
        }
        i = next;
    }
}

// The outermost keepsPixels groups drawn this frame keep their pictures up to
// date; those of groups no longer drawn are freed.
void Renderer::keepPictures() {
    for (size_t i = 0; i < nodes_.size(); ++i) {
        Node& n = nodes_[i];
        if (!n.group || !n.group->keepsPixels) continue;
        auto& slot = kept_[n.obj->objectId()];
        if (!slot) slot = std::make_unique<Kept>();
        slot->frame = frame_;
        n.kept = slot.get();
        keep(i, *slot);
        i = n.end - 1;  // one inside draws plainly into this one's picture
    }
    for (auto it = kept_.begin(); it != kept_.end();)
        it = it->second->frame == frame_ ? std::next(it) : kept_.erase(it);
}

// Checks that the picture still holds the group's first nodes as they are, drops
// it when not, then draws into it the nodes after them that stayed the same long
// enough. The picture ends only where no layer is open (a mask or filter acts on
// all it holds at once) and before an object that blends with what lies under
// the group (a multiply stroke would meet clear pixels in the picture).
void Renderer::keep(size_t g, Kept& k) {
    const Node& group = nodes_[g];
    if (k.picture && (k.picture->pixelWidth() != w_ || k.picture->pixelHeight() != h_)) {
        k.picture.reset();
        k.count = 0;
    }
    const std::uint64_t seed = group.obj->objectId();
    std::uint64_t h = seed;
    size_t j = g + 1;
    int layers = 0;
    open_.clear();
    auto enter = [&](size_t at) {
        while (!open_.empty() && open_.back().first <= at) {
            layers -= open_.back().second;
            open_.pop_back();
        }
    };
    auto add = [&](const Node& m) {
        h = mixed(h, m.obj->objectId());
        h = mixed(h, m.digest);
        h = mixed(h, open_.size());
        // A group's bounds grow with what it gains; its objects carry their own.
        auto pair = [](int a, int b) {
            return std::uint64_t(std::uint32_t(a)) << 32 | std::uint32_t(b);
        };
        if (!m.group) {
            h = mixed(h, pair(m.bounds.x0, m.bounds.y0));
            h = mixed(h, pair(m.bounds.x1, m.bounds.y1));
        } else {
            open_.emplace_back(m.end, m.isLayer);
            layers += m.isLayer;
        }
    };
    const size_t held = g + 1 + k.count;
    bool same = k.count == 0 || held <= group.end;
    if (same && k.count > 0) {
        for (; j < held; ++j) {
            enter(j);
            add(nodes_[j]);
        }
        same = h == k.hash;
    }
    if (!same) {
        // The long-lived pixels of what changed cannot be taken out: start again.
        k.settle = k.droppedAt && frame_ - k.droppedAt < 64
                       ? std::min<std::uint64_t>(k.settle * 2, 32)
                       : 1;
        k.droppedAt = frame_;
        k.count = 0;
        if (k.picture) k.picture->clear({0, 0, 0, 0});
        ++stats_.keptDropped;
        h = seed;
        j = g + 1;
        layers = 0;
        open_.clear();
    }
    const size_t start = j;
    size_t cut = j;
    std::uint64_t cutHash = h;
    for (; j < group.end; ++j) {
        enter(j);
        if (layers == 0) cut = j, cutHash = h;
        const Node& m = nodes_[j];
        if (frame_ - m.since < k.settle) break;
        if (layers == 0 && m.obj->blendMode != BlendMode::Normal) break;
        add(m);
    }
    if (j == group.end) cut = j, cutHash = h;  // every group inside closes here
    if (cut <= start) return;
    if (!k.picture) k.picture = newCairoBackend(w_, h_);
    RenderBackend& pb = *k.picture;
    pb.save();
    pb.setMatrix({});
    pb.clip(rectPath({0, 0, double(w_), double(h_)}));
    drawNodes(pb, g + 1, group.end, true, start, cut, false);
    pb.restore();
    pb.finish();
    stats_.kept += static_cast<long long>(cut - start);
    k.count = cut - (g + 1);
    k.hash = cutHash;
}

size_t Renderer::keptPictures() const {
    size_t n = 0;
    for (const auto& [id, k] : kept_) n += k->picture != nullptr;
    return n;
}

size_t Renderer::keptBytes() const {
    size_t n = 0;
    for (const auto& [id, k] : kept_)
        if (k->picture) n += size_t(k->picture->stride()) * size_t(k->picture->pixelHeight());
    return n;
}

bool Renderer::render() {
    auto t0 = std::chrono::steady_clock::now();
    // Before looking at the tree: pictures shown steadily smaller since the last
    // frame keep only their drawn-size copy, and decodes finished in the background
    // are taken in, so that this frame draws them and the tree stays as drawn
    // until the next render.
    textures::endFrame();
    ++frame_;
    ++stats_.frames;
    root_ = letterbox(display::contentWidth(), display::contentHeight(), w_, h_);
    LookDigest sd;
    addMatrix(sd, root_);
    sd.add(display::defaultBackground());
    sd.add(display::pixelsPerUnit());
    sd.add(w_), sd.add(h_);
    if (sd.value() != sceneDigest_) full_ = true;
    sceneDigest_ = sd.value();

    // What changed: every object against its record of the last frame.
    nodes_.clear();
    damage_.clear();
    nearlyAll_ = false;
    sinceLook_ = 0;
    scrollAt_ = kNone;
    shifting_ = false;
    shiftX_ = shiftY_ = 0;
    moved_.clear();
    moves_.clear();
    survey(display::stage(), root_, 1, 0);
    for (auto it = records_.begin(); it != records_.end();) {
        if (it->second.frame != frame_) {
            addDamage(it->second.bounds);  // removed or hidden since
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    growToFilters();
    planScroll();

    keepPictures();

    // The whole surface only when nearly all of it changed: drawing a region of
    // a few dozen rectangles costs little more than its pixels (the home
    // dragged: 85 % of the surface in 14 to 20 rectangles, 5 % fewer
    // instructions than drawing it whole).
    bool full = full_ || nearlyAll_ || wholeWanted(damage_.area());
    changed_.clear();
    lastFull_ = false;
    if (full) {
        damage_.clear();
        damage_.add({0, 0, w_, h_});
        // A clip of whole pixels even here: turned pictures take the fast compositor then.
        drawUncovered(*backend_);
        backend_->finish();
        full_ = false;
        lastFull_ = true;
        changed_ = damage_;
        ++stats_.full;
    } else if (!damage_.empty()) {
        drawUncovered(*backend_);
        backend_->finish();
        changed_ = damage_;
    } else if (!moves_.empty()) {
        backend_->finish();
    }
    const long long drawnArea = changed_.area();
    // Pixels moved change on the screen too.
    if (!full)
        for (const PixelRect& r : moves_) changed_.add(r);
    bool drew = !changed_.empty();
    for (const PixelRect& r : changed_.rects()) unsent_.add(r);
    if (drew) {
        ++stats_.drawn;
        stats_.pixelsDrawn += drawnArea;
    }
    lastMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    display::answerColorSamples(*this);
    return drew;
}

// A filter reads its whole layer: what touches one redraws all of it.
void Renderer::growToFilters() {
    for (bool grew = !damage_.empty() && !nearlyAll_; grew;) {
        grew = false;
        for (const Node& n : nodes_)
            if (n.hasFilter && damage_.intersects(n.layer) && !damage_.covers(n.layer)) {
                damage_.add(n.layer);
                grew = true;
            }
    }
}

namespace {

// The parts of the rectangles outside cut.
void cutOut(std::vector<PixelRect>& rects, const PixelRect& cut, std::vector<PixelRect>& scratch);

}  // namespace

// A pixel shows, after the `scrolls` group moved by s, what the pixel s before
// it showed when nothing but the group is drawn at either, over a backdrop of
// one colour (the last plain opaque rectangle of one colour drawn before the
// group, else the background within the content area), and nothing changed
// there: those pixels are moved rather than drawn again.
void Renderer::planScroll() {
    if (moved_.empty()) return;
    auto drawAll = [this] {
        for (const auto& [was, now] : moved_) addDamage(was), addDamage(now);
        moved_.clear();
    };
    if (!shifting_ || full_ || nearlyAll_ || scrollAt_ >= nodes_.size()) return drawAll();
    const size_t g = scrollAt_, gEnd = nodes_[g].end;
    const int sx = shiftX_, sy = shiftY_;
    auto plainGroup = [](const Node& n) {
        return !n.isLayer && !n.group->halfResolution && !n.group->keepsPixels &&
               !n.group->clipRect() && n.wobble == 0;
    };
    auto holdsPlainly = [&](size_t i) {  // the groups holding node i are plain ones
        for (size_t a = 0; a < i; ++a)
            if (nodes_[a].end > i && nodes_[a].group && !plainGroup(nodes_[a])) return false;
        return true;
    };
    if (!holdsPlainly(g)) return drawAll();
    // What moves must draw the same wherever it stands.
    for (size_t i = g + 1; i < gEnd; ++i)
        if (nodes_[i].wobble != 0 || (nodes_[i].group && nodes_[i].group->halfResolution))
            return drawAll();
    PixelRect base;
    size_t from = 0;
    for (size_t i = g; i-- > 0;) {
        const Node& n = nodes_[i];
        if (n.group || n.end > g) continue;
        const auto* rect = dynamic_cast<const Rect*>(n.obj);
        if (!rect || typeid(*rect) != typeid(Rect)) continue;
        const PixelRect r = opaqueRect(n);
        if (r.empty() || !holdsPlainly(i)) continue;
        base = r, from = i + 1;
        break;
    }
    if (from == 0) {
        const Bounds ca =
            root_.map({0, 0, double(display::contentWidth()), double(display::contentHeight())});
        base = PixelRect{int(std::ceil(ca.xMin - 1e-6)), int(std::ceil(ca.yMin - 1e-6)),
                         int(std::floor(ca.xMax + 1e-6)), int(std::floor(ca.yMax + 1e-6))}
                   .intersected({0, 0, w_, h_});
    }
    std::vector<PixelRect> s{base.intersected(shifted(base, sx, sy))}, scratch;
    if (s.front().empty()) return drawAll();
    auto cut = [&](const PixelRect& r) {
        if (r.empty() || s.empty()) return;
        cutOut(s, r, scratch);
        cutOut(s, shifted(r, sx, sy), scratch);
    };
    // What else is drawn there, now and (s before) then; what changed.
    for (size_t i = from; i < nodes_.size(); ++i) {
        if (i == g) i = gEnd;
        if (i >= nodes_.size()) break;
        const Node& n = nodes_[i];
        if (n.end > g && i < g) continue;     // holds the group
        if (n.group && !n.isLayer) continue;  // its objects are looked at
        cut(n.isLayer ? n.layer.united(n.bounds) : n.bounds);
    }
    for (const PixelRect& r : damage_.rects()) cut(r);
    // Only where something that moved now lies: elsewhere the pixels stay.
    Region lies;
    for (const auto& [was, now] : moved_) lies.add(now);
    scratch.clear();
    for (const PixelRect& a : s)
        for (const PixelRect& b : lies.rects())
            if (const PixelRect c = a.intersected(b); !c.empty()) scratch.push_back(c);
    s.swap(scratch);
    // Slivers are drawn: a rectangle more costs about what drawing them does.
    s.erase(std::remove_if(s.begin(), s.end(),
                           [](const PixelRect& r) {
                               return r.area() < Region::kJoinPixels || r.width() < 8 ||
                                      r.height() < 4;
                           }),
            s.end());
    if (s.size() > Region::kMaxRects) {
        std::sort(s.begin(), s.end(),
                  [](const PixelRect& a, const PixelRect& b) { return a.area() > b.area(); });
        s.resize(Region::kMaxRects);
    }
    if (s.empty() || !backend_->movePixels(s, sx, sy)) return drawAll();
    moves_ = s;
    for (const PixelRect& r : moves_) stats_.moved += r.area();
    std::vector<PixelRect> rest;
    for (const auto& [was, now] : moved_)
        for (const PixelRect& r : {was, now}) {
            if (r.empty()) continue;
            rest.assign(1, r);
            for (const PixelRect& m : moves_) cutOut(rest, m, scratch);
            for (const PixelRect& x : rest) addDamage(x);
        }
    moved_.clear();
    growToFilters();
}

namespace {

// The largest box of opaque pixels found about the middle of the w x h pixels
// at px (rows stride pixels apart), greedily, row by row from the middle one: a
// panel's inside without its rounded corners, a backdrop whole. Empty when the
// middle is not opaque.
PixelRect opaqueInside(const std::uint32_t* px, int stride, int w, int h) {
    if (w < 16 || h < 16) return {};
    const int cx = w / 2, cy = h / 2;
    std::vector<int> lo(static_cast<size_t>(h)), hi(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = px + size_t(y) * size_t(stride);
        int l = cx, r = cx;
        if ((row[cx] >> 24) == 255) {
            while (l > 0 && (row[l - 1] >> 24) == 255) --l;
            r = cx + 1;
            while (r < w && (row[r] >> 24) == 255) ++r;
        }
        lo[size_t(y)] = l, hi[size_t(y)] = r;
    }
    int y0 = cy, y1 = cy + 1, l = lo[size_t(cy)], r = hi[size_t(cy)];
    PixelRect best = r > l ? PixelRect{l, y0, r, y1} : PixelRect{};
    while (r > l) {
        const int wa =
            y0 > 0 ? std::min(r, hi[size_t(y0 - 1)]) - std::max(l, lo[size_t(y0 - 1)]) : 0;
        const int wb = y1 < h ? std::min(r, hi[size_t(y1)]) - std::max(l, lo[size_t(y1)]) : 0;
        if (wa <= 0 && wb <= 0) break;
        const int y = wa >= wb ? --y0 : y1++;
        l = std::max(l, lo[size_t(y)]), r = std::min(r, hi[size_t(y)]);
        if (PixelRect c{l, y0, r, y1}; c.area() > best.area()) best = c;
    }
    return best;
}

// The opaque box of the part src (texture pixels) of t, in texture pixels, from
// the pixels at hand (none: empty). A drawn-size copy is looked at where it
// holds src, its box taken a copy's pixel in and back at the texture's scale.
PixelRect opaqueOfPart(const Texture& t, const Bounds& src) {
    const Texture::State* st = TextureAccess::state(t);
    textures::DrawSource ds;
    ds.texture = &t;
    const auto& full = TextureAccess::pixels(t);
    if (!full.empty()) {
        ds.pixels = full.data(), ds.width = t.width(), ds.height = t.height();
    } else if (st && !st->level.empty() && st->levelW > 0 && st->levelH > 0 &&
               st->level.size() == size_t(st->levelW) * st->levelH) {
        ds.pixels = st->level.data(), ds.width = st->levelW, ds.height = st->levelH;
        ds.full = false;
        // Frames packed one by one into the copy: only a frame it holds as such.
        const bool whole =
            src.xMin == 0 && src.yMin == 0 && src.xMax == t.width() && src.yMax == t.height();
        if (st->frames.size() > 1 || (!st->frames.empty() && !whole)) {
            const PixelRect key{int(std::lround(src.xMin)), int(std::lround(src.yMin)),
                                int(std::lround(src.xMax)), int(std::lround(src.yMax))};
            if (!st->levelOf.count(rectKey(key))) return {};
        }
    } else {
        return {};
    }
    const Bounds m = ds.map(src);
    const int x0 = std::max(0, int(std::ceil(m.xMin - 1e-9))),
              y0 = std::max(0, int(std::ceil(m.yMin - 1e-9)));
    const int x1 = std::min(ds.width, int(std::floor(m.xMax + 1e-9))),
              y1 = std::min(ds.height, int(std::floor(m.yMax + 1e-9)));
    if (x1 - x0 < 16 || y1 - y0 < 16) return {};
    const PixelRect r =
        opaqueInside(ds.pixels + size_t(y0) * ds.width + x0, ds.width, x1 - x0, y1 - y0);
    if (r.empty()) return {};
    if (ds.full)
        return {int(src.xMin) + r.x0, int(src.yMin) + r.y0, int(src.xMin) + r.x1,
                int(src.yMin) + r.y1};
    const double kx = src.width() / (m.xMax - m.xMin), ky = src.height() / (m.yMax - m.yMin);
    auto tx = [&](double v) { return src.xMin + (x0 + v - m.xMin) * kx; };
    auto ty = [&](double v) { return src.yMin + (y0 + v - m.yMin) * ky; };
    const PixelRect o{int(std::ceil(tx(r.x0 + 1))), int(std::ceil(ty(r.y0 + 1))),
                      int(std::floor(tx(r.x1 - 1))), int(std::floor(ty(r.y1 - 1)))};
    return o.empty() ? PixelRect{} : o;
}

// The parts of the rectangles outside cut.
void cutOut(std::vector<PixelRect>& rects, const PixelRect& cut, std::vector<PixelRect>& scratch) {
    scratch.clear();
    for (const PixelRect& r : rects) {
        const PixelRect c = r.intersected(cut);
        if (c.empty()) {
            scratch.push_back(r);
            continue;
        }
        if (r.y0 < c.y0) scratch.push_back({r.x0, r.y0, r.x1, c.y0});
        if (c.y1 < r.y1) scratch.push_back({r.x0, c.y1, r.x1, r.y1});
        if (r.x0 < c.x0) scratch.push_back({r.x0, c.y0, c.x0, c.y1});
        if (c.x1 < r.x1) scratch.push_back({c.x1, c.y0, r.x1, c.y1});
    }
    rects.swap(scratch);
}

}  // namespace

// Device pixels that the node, a picture drawn plainly and upright at full
// alpha, covers with opaque pixels whatever lies below; empty when it does not
// or its pixels are not at hand (only large pictures are looked at: they pay).
PixelRect Renderer::opaqueRect(const Node& n) {
    // Drawn plainly, upright and at full alpha, and large enough to pay.
    if (n.isLayer || n.hasFilter || n.alpha < 1 || n.obj->blendMode != BlendMode::Normal ||
        std::abs(n.m.b) > 1e-9 || std::abs(n.m.c) > 1e-9 ||
        n.bounds.area() * 16 < (long long)w_ * h_)
        return {};
    if (n.obj->opaqueInBounds()) return deviceRect(n.m.map(n.obj->localBounds()), -1);
    if (const auto* rect = dynamic_cast<const Rect*>(n.obj); rect && typeid(*rect) == typeid(Rect))
        return opaqueBox(n, *rect);
    const auto* image = dynamic_cast<const Image*>(n.obj);
    if (!image || n.group || n.wobble != 0 || image->fill || image->path.any() ||
        !image->texture() || n.obj->tint().a < 1)
        return {};
    const Texture& t = *image->texture();
    // Pictures from files only: a video or camera frame is new every frame, and
    // looking through it each time would cost what it saves.
    const Texture::State* st = TextureAccess::state(t);
    if (!st || st->file.empty()) return {};
    // A sheet's frame as a still picture draws it (an animation's frame changes).
    Bounds src{0, 0, double(t.width()), double(t.height())}, box = image->localBounds();
    int frame = 0;
    if (const ImageSheet* sh = image->sheet().get()) {
        const SheetFrame* f = typeid(*image) == typeid(Image) ? sh->frame(image->frame()) : nullptr;
        if (!f || f->width <= 0 || f->height <= 0) return {};
        const double rx = sh->pixelRatioX(), ry = sh->pixelRatioY();
        src = {f->x * rx, f->y * ry, (f->x + f->width) * rx, (f->y + f->height) * ry};
        const double sx = box.width() / std::max(1, f->fullWidth()),
                     sy = box.height() / std::max(1, f->fullHeight());
        const double ox = f->trimmed ? f->sourceX : 0, oy = f->trimmed ? f->sourceY : 0;
        box = {box.xMin + ox * sx, box.yMin + oy * sy, box.xMin + (ox + f->width) * sx,
               box.yMin + (oy + f->height) * sy};
        frame = image->frame();
    }
    Opaque& o = opaque_[t.id() * 0x9e3779b97f4a7c15ull + std::uint64_t(frame)];
    if (o.frame == 0 || o.generation != t.generation()) {
        // From the pixels at hand, not decoded again for this.
        if (TextureAccess::pixels(t).empty() && st->level.empty()) return {};
        o.rect = opaqueOfPart(t, src);
        o.generation = t.generation();
    }
    o.frame = frame_;
    if (o.rect.empty()) return {};
    const double sx = box.width() / src.width(), sy = box.height() / src.height();
    const Bounds dev =
        n.m.map({box.xMin + (o.rect.x0 - src.xMin) * sx, box.yMin + (o.rect.y0 - src.yMin) * sy,
                 box.xMin + (o.rect.x1 - src.xMin) * sx, box.yMin + (o.rect.y1 - src.yMin) * sy});
    // Two pixels in from the edge: smoothing and drawn-size copies blend the
    // edge pixels with what lies outside the box.
    const PixelRect r{int(std::ceil(dev.xMin)) + 2, int(std::ceil(dev.yMin)) + 2,
                      int(std::floor(dev.xMax)) - 2, int(std::floor(dev.yMax)) - 2};
    return r.intersected({0, 0, w_, h_});
}

// A plain rectangle of one opaque colour (a sky): its whole pixels are that colour.
PixelRect Renderer::opaqueBox(const Node& n, const Rect& rect) const {
    if (rect.fill.kind != Paint::Kind::Solid || rect.fill.color.a < 1) return {};
    const Bounds dev = n.m.map(rect.localBounds());
    if (!std::isfinite(dev.xMin) || !std::isfinite(dev.yMin) || !std::isfinite(dev.xMax) ||
        !std::isfinite(dev.yMax))
        return {};
    auto at = [](double v, int limit) { return int(std::clamp(v, -1.0, limit + 1.0)); };
    const PixelRect r{at(std::ceil(dev.xMin), w_), at(std::ceil(dev.yMin), h_),
                      at(std::floor(dev.xMax), w_), at(std::floor(dev.yMax), h_)};
    return r.intersected({0, 0, w_, h_});
}

void Renderer::drawUncovered(RenderBackend& be) {
    // Up to three large opaque pictures; each hides what is drawn before it
    // there. Drawing stops and starts at each, so the groups that hold one must
    // be plain ones (no layer, half resolution or kept picture cut in two).
    std::vector<Cover>& covers = covers_;
    covers.clear();
    const long long least = std::max<long long>(20000, damage_.area() / 16);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        if (n.group || n.bounds.area() < least) continue;
        const PixelRect r = opaqueRect(n);
        if (r.empty()) continue;
        long long hides = 0;
        for (const PixelRect& d : damage_.rects()) hides += d.intersected(r).area();
        if (hides < least) continue;
        bool plain = true;
        PixelRect shows = r;  // inside the clips of the groups that hold it
        for (size_t a = 0; a < i && plain; ++a) {
            const Node& g = nodes_[a];
            if (g.end <= i || !g.group) continue;
            plain = !g.isLayer && !g.group->halfResolution && !g.kept && g.wobble == 0;
            if (auto clip = g.group->clipRect()) {
                const Bounds c = g.m.map(*clip);
                plain = plain && std::abs(g.m.b) < 1e-9 && std::abs(g.m.c) < 1e-9;
                shows = shows.intersected({int(std::ceil(c.xMin)), int(std::ceil(c.yMin)),
                                           int(std::floor(c.xMax)), int(std::floor(c.yMax))});
            }
        }
        if (!plain || shows.empty()) continue;
        hides = 0;
        for (const PixelRect& d : damage_.rects()) hides += d.intersected(shows).area();
        if (hides >= least) covers.push_back({i, shows, hides});
    }
    if (covers.size() > 3) {
        std::sort(covers.begin(), covers.end(),
                  [](const Cover& a, const Cover& b) { return a.hides > b.hides; });
        covers.resize(3);
        std::sort(covers.begin(), covers.end(),
                  [](const Cover& a, const Cover& b) { return a.at < b.at; });
    }
    for (const Cover& c : covers) stats_.covered += c.hides;
    std::vector<PixelRect>&shown = shown_, &scratch = scratch_;
    // Segment k draws the nodes from the k-th cover (the first: from the
    // background) to the next, where no later cover lies.
    for (size_t k = 0; k <= covers.size(); ++k) {
        shown = damage_.rects();
        for (size_t m = k; m < covers.size(); ++m) cutOut(shown, covers[m].rect, scratch);
        const size_t from = k == 0 ? 0 : covers[k - 1].at;
        const size_t to = k == covers.size() ? nodes_.size() : covers[k].at;
        if (shown.empty() || (from == to && k > 0)) continue;
        be.save();
        be.setMatrix({});
        Path clip;
        for (const PixelRect& r : shown) {
            Path p = rectPath({double(r.x0), double(r.y0), double(r.x1), double(r.y1)});
            clip.insert(clip.end(), p.begin(), p.end());
        }
        be.clip(clip);
        if (k == 0) drawBackground(be);
        visible_ = &shown;
        drawNodes(be, 0, nodes_.size(), false, from, to, true);
        visible_ = nullptr;
        be.restore();
    }
    if (opaque_.size() > 64)
        for (auto it = opaque_.begin(); it != opaque_.end();)
            it = it->second.frame + 600 < frame_ ? opaque_.erase(it) : std::next(it);
}

void Renderer::drawWhole(RenderBackend& be) {
    be.save();
    be.setMatrix({});
    be.clip(rectPath({0, 0, double(w_), double(h_)}));
    drawBackground(be);
    drawNodes(be, 0, nodes_.size(), true, 0, nodes_.size(), false);
    be.restore();
    be.finish();
}

Color Renderer::pixel(int px, int py) const {
    if (px < 0 || py < 0 || px >= w_ || py >= h_) return {0, 0, 0, 0};
    std::uint32_t p;
    std::memcpy(&p, backend_->pixels() + size_t(py) * backend_->stride() + size_t(px) * 4, 4);
    double a = (p >> 24) / 255.0;
    if (a == 0) return {0, 0, 0, 0};
    return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a, a};
}

Color Renderer::contentPixel(double cx, double cy) const {
    Point p = root_.apply({cx, cy});
    return pixel(int(std::floor(p.x)), int(std::floor(p.y)));
}

bool Renderer::savePng(const std::string& file) const {
    return textures::savePixels(reinterpret_cast<const std::uint32_t*>(backend_->pixels()), w_, h_,
                                backend_->stride(), file);
}

}  // namespace engine
