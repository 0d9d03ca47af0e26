/*
 * Gives display objects their shared behaviour: placement, measuring, hit tests, properties by
 * name and event listeners, along with the paints, masks and digests that go with them. Local
 * points reach content space by climbing the parents, with each parent's childOffset() put in
 * between, and come back through the inverse matrix. Nothing here caches a matrix or bounds, so a
 * changed position or parent shows in the next call.
 */
#include <algorithm>

#include "engine/backend.h"
#include "engine/display.h"
#include "engine/display_state.h"
#include "engine/texture.h"

namespace engine {

using namespace displaystate;

namespace {
// "fill.effect.size" and "effect.size" both become "size". An empty result means the key names no
// filter parameter, and callers test for that.
std::string stripFilterPrefix(std::string_view key) {
    for (std::string_view pre : {"fill.effect.", "effect."})
        if (key.substr(0, pre.size()) == pre) return std::string(key.substr(pre.size()));
    return {};
}
}  // namespace

BlendMode blendModeFromName(std::string_view n) {
    if (n == "add") return BlendMode::Add;
    if (n == "multiply") return BlendMode::Multiply;
    if (n == "screen") return BlendMode::Screen;
    // An unknown name falls back to normal blending without an error.
    return BlendMode::Normal;
}

Paint Paint::image(const std::string& path, BaseDir base) {
    Paint p;
    auto sel = textures::loadForDisplay(path, base);
    // A failed load returns the default-constructed paint, so the caller gets no separate error.
    if (!sel.texture) return p;
    p.kind = Kind::Image;
    p.texture = sel.texture;
    return p;
}

Paint Paint::sheetFrame(std::shared_ptr<ImageSheet> sheet, int frame) {
    Paint p;
    if (!sheet || !sheet->frame(frame)) return p;
    p.kind = Kind::Image;
    // The texture field stays unset for a sheet; the digest below takes the texture from the sheet
    // instead.
    p.sheet = std::move(sheet);
    p.frame = frame;
    return p;
}

std::shared_ptr<Mask> newMask(const std::string& path, BaseDir base) {
    auto sel = textures::loadForDisplay(path, base);
    if (!sel.texture) return nullptr;
    auto m = std::make_shared<Mask>();
    m->texture = sel.texture;
    return m;
}

// ---- Digests ----

void LookDigest::add(const std::string& s) { add(std::uint64_t(std::hash<std::string>{}(s))); }

// Adds what the paint's kind uses, so changing the second colour of a paint that is not a gradient
// leaves the digest alone.
void LookDigest::add(const Paint& p) {
    add(int(p.kind));
    if (p.kind == Paint::Kind::None) return;
    add(p.color);
    if (p.kind == Paint::Kind::Gradient) {
        add(p.color2);
        add(p.direction);
    } else if (p.kind == Paint::Kind::Image) {
        // A sheet takes precedence over the paint's own texture.
        const Texture* t = p.sheet ? p.sheet->texture().get() : p.texture.get();
        add(t ? t->id() : 0);
        add(t ? t->generation() : 0);
        if (p.sheet)
            if (const SheetFrame* f = p.sheet->frame(p.frame))
                add(f->x), add(f->y), add(f->width), add(f->height);
        add(p.scaleX), add(p.scaleY), add(p.x), add(p.y);
    }
}

// ---- DisplayObject ----

namespace {
std::uint64_t nextObjectId() {
    static std::uint64_t next = 0;
    // Ids start at 1 and are not reused. The counter is a plain static, so objects have to be
    // created by one thread at a time.
    return ++next;
}
}  // namespace

DisplayObject::DisplayObject() : objectId_(nextObjectId()) {}

// Position, rotation, scale and alpha are not added here, so the digest alone does not tell that
// an object moved or faded.
void DisplayObject::digestLook(LookDigest& d) const {
    d.add(tint_);
    d.add(lookVersion_);
}
DisplayObject::~DisplayObject() = default;

void DisplayObject::removeSelf() {
    // The parent may hold the last reference, so this object can be gone once remove() returns;
    // nothing may use its members after this call.
    if (parent_) parent_->remove(this);
}

bool DisplayObject::isOnStage() const {
    const DisplayObject* o = this;
    while (o->parent_) o = o->parent_;
    // True for the stage itself and what hangs below it; a detached subtree ends at another root.
    return o == st().stage.get();
}

Matrix DisplayObject::localMatrix() const {
    // Applied right to left: a point is scaled, then turned, then moved. With x 10 and xScale 2,
    // local 5 lands at 5 * 2 + 10 = 20. Factors that would change nothing are skipped.
    Matrix m = Matrix::translation(x, y);
    if (rotation != 0) m = m * Matrix::rotationDeg(rotation);
    if (xScale != 1 || yScale != 1) m = m * Matrix::scaling(xScale, yScale);
    return m;
}

Matrix DisplayObject::contentMatrix() const {
    if (!parent_) return localMatrix();
    Point off = parent_->childOffset();
    // The offset is in the parent's local space, so it sits between the parent's matrix and this
    // one. The recursion costs one step per ancestor, and childOffset() may measure all the
    // siblings.
    return parent_->contentMatrix() * Matrix::translation(off.x, off.y) * localMatrix();
}

Bounds DisplayObject::localBounds() const {
    double w = width(), h = height();
    // The anchor point is local 0,0: a width of 100 with anchorX 0.25 spans -25 to 75.
    return {-anchorX * w, -anchorY * h, (1 - anchorX) * w, (1 - anchorY) * h};
}

Bounds DisplayObject::contentBounds() const { return contentMatrix().map(localBounds()); }

Point DisplayObject::localToContent(double lx, double ly) const {
    return contentMatrix().apply({lx, ly});
}
Point DisplayObject::contentToLocal(double cx, double cy) const {
    return contentMatrix().inverse().apply({cx, cy});
}

bool DisplayObject::hitTest(double cx, double cy) const {
    // hitArea gets content coordinates and can only narrow the hit, since the point must still
    // fall within the local bounds.
    if (hitArea && !hitArea(cx, cy)) return false;
    Point p = contentToLocal(cx, cy);
    return localBounds().contains(p);
}

std::optional<double> DisplayObject::getProperty(std::string_view k) const {
    if (k == "x") return x;
    if (k == "y") return y;
    if (k == "rotation") return rotation;
    if (k == "xScale") return xScale;
    if (k == "yScale") return yScale;
    if (k == "alpha") return alpha;
    if (k == "anchorX") return anchorX;
    if (k == "anchorY") return anchorY;
    if (k == "width") return width();
    if (k == "height") return height();
    // Readable but not writable: setProperty() has no case for the content sizes.
    if (k == "contentWidth") return contentBounds().width();
    if (k == "contentHeight") return contentBounds().height();
    if (mask) {
        if (k == "maskX") return mask->x;
        if (k == "maskY") return mask->y;
        if (k == "maskScaleX") return mask->xScale;
        if (k == "maskScaleY") return mask->yScale;
        if (k == "maskRotation") return mask->rotation;
    }
    if (filter) {
        std::string p = stripFilterPrefix(k);
        if (!p.empty()) {
            auto it = filter->params.find(p);
            // A parameter not set yet reads as nothing, though setProperty() would create it.
            if (it != filter->params.end()) return it->second;
        }
    }
    return std::nullopt;
}

// Returns whether the name was accepted. Alpha is clamped to 0 to 1, so 1.5 is stored as 1. Mask
// and filter keys are refused while the object has no mask or filter; with a filter, any name
// behind the prefix is stored, so a misspelt parameter also returns true.
bool DisplayObject::setProperty(std::string_view k, double v) {
    if (k == "x")
        x = v;
    else if (k == "y")
        y = v;
    else if (k == "rotation")
        rotation = v;
    else if (k == "xScale")
        xScale = v;
    else if (k == "yScale")
        yScale = v;
    else if (k == "alpha")
        alpha = std::clamp(v, 0.0, 1.0);
    else if (k == "anchorX")
        anchorX = v;
    else if (k == "anchorY")
        anchorY = v;
    else if (k == "width")
        setWidth(v);
    else if (k == "height")
        setHeight(v);
    else if (mask && k == "maskX")
        mask->x = v;
    else if (mask && k == "maskY")
        mask->y = v;
    else if (mask && k == "maskScaleX")
        mask->xScale = v;
    else if (mask && k == "maskScaleY")
        mask->yScale = v;
    else if (mask && k == "maskRotation")
        mask->rotation = v;
    else if (std::string p = stripFilterPrefix(k); filter && !p.empty())
        filter->params[p] = v;
    else
        return false;
    return true;
}

int DisplayObject::addEventListener(const std::string& eventName, Listener fn) {
    // Ids count per object and are not reused after a removal, so an id has meaning only together
    // with the object that gave it. Adding one function twice makes two entries, and both get
    // called.
    int id = nextListenerId_++;
    listeners_.push_back({id, eventName, std::move(fn)});
    return id;
}

bool DisplayObject::removeEventListener(int id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [id](const ListenerEntry& e) { return e.id == id; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

void DisplayObject::removeEventListeners(const std::string& eventName) {
    std::erase_if(listeners_, [&](const ListenerEntry& e) { return e.name == eventName; });
}

bool DisplayObject::hasEventListener(const std::string& eventName) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const ListenerEntry& e) { return e.name == eventName; });
}

// The first listener to return true ends the dispatch, and later ones do not see the event.
// Because of the snapshot, a listener removed during the dispatch may still be called, while one
// added waits for the next event.
bool DisplayObject::dispatchEvent(const std::string& eventName, const Value& event) {
    // A listener may add or remove listeners; run over a snapshot.
    std::vector<Listener> fns;
    for (const auto& e : listeners_)
        if (e.name == eventName) fns.push_back(e.fn);
    // Holds the object in case a listener removes it from its parent. shared_from_this() throws
    // unless a shared_ptr already owns the object, so one on the stack cannot dispatch.
    auto keep = shared_from_this();
    for (auto& fn : fns)
        if (fn && fn(event)) return true;
    return false;
}
}  // namespace engine
