/*
 * Keeps the tree of display objects: a group owns its children through shared pointers, and a
 * child points back with a plain pointer that insert, remove and the destructor keep in step. List
 * order is stacking order with the last child in front, so bringing an object forward or back is a
 * re-insert. A group's bounds and hits are worked out from its children at every call, while a
 * container has a fixed box that also clips them.
 */
#include <algorithm>

#include "engine/display.h"
#include "engine/display_state.h"

namespace engine {

using namespace displaystate;

// ---- Group ----

Group::Group() = default;
Group::~Group() {
    // A child held elsewhere outlives the group, and its back pointer would dangle if it were not
    // cleared.
    for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(DisplayObjectRef child) { insert(children_.size(), std::move(child)); }

void Group::insert(size_t index, DisplayObjectRef child) {
    if (!child || child.get() == this) return;
    // A group cannot go inside its own subtree.
    for (Group* p = this; p; p = p->parent_)
        if (p == child.get()) return;
    if (child->parent_ == this) {
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end()) {
            size_t old = size_t(it - children_.begin());
            // Already there (a stroke brought to the front at every move): nothing
            // moves, and nothing it holds needs drawing again.
            if (std::min(index, children_.size() - 1) == old) return;
            children_.erase(it);
            // The erase moved later children down by one. Moving B in A B C D to index 3 leaves A
            // C D and index 2, giving A C B D: B lands just before the child that was at 3.
            if (index > old) --index;
        }
    } else if (child->parent_) {
        // The by-value child pointer keeps the object alive while the old group lets go of it. The
        // onRemove hook does not run for such a move.
        Group* old = child->parent_;
        std::erase(old->children_, child);
    }
    // Moved in front of or behind others: the renderer draws it (and what it holds) again.
    child->lookChanged();
    // Clamped after the erase above, which may have shortened the list. An index past the end
    // appends.
    index = std::min(index, children_.size());
    child->parent_ = this;
    children_.insert(children_.begin() + long(index), std::move(child));
}

void Group::remove(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const DisplayObjectRef& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // The list may hold the last reference, so this copy keeps the object alive through the hook
    // and the erase. The hook runs while the child is still attached.
    DisplayObjectRef keep = *it;
    if (st().onRemove) st().onRemove(*keep);
    // The hook may have moved things around; look again.
    it = std::find(children_.begin(), children_.end(), keep);
    if (it != children_.end()) children_.erase(it);
    keep->parent_ = nullptr;
}

// Going through remove() runs the hook for every child, and the list is read afresh each time
// round because the hook may change it.
void Group::removeAll() {
    while (!children_.empty()) remove(children_.back().get());
}

DisplayObjectRef Group::child(size_t index) const {
    return index < children_.size() ? children_[index] : nullptr;
}

void Group::toFront(DisplayObject* c) {
    // size() is one past the last slot, and insert() clamps it, so a child already in front causes
    // no redraw.
    if (c && c->parent_ == this) insert(children_.size(), c->shared_from_this());
}
void Group::toBack(DisplayObject* c) {
    if (c && c->parent_ == this) insert(0, c->shared_from_this());
}

// Searches depth first in list order and returns the first match, a child before its own
// descendants. The group itself is not tested.
DisplayObjectRef Group::findByName(std::string_view n) const {
    for (const auto& c : children_) {
        if (c->name == n) return c;
        if (auto* g = dynamic_cast<Group*>(c.get()))
            if (auto f = g->findByName(n)) return f;
    }
    return nullptr;
}

namespace {
Bounds childrenBounds(const Group& g) {
    Bounds b;
    // A nested group's localBounds() already includes its childOffset(), so localMatrix() is
    // enough here. Hidden children count too.
    for (const auto& c : g.children()) b.add(c->localMatrix().map(c->localBounds()));
    return b;
}
}  // namespace

Point Group::childOffset() const {
    if (!anchorChildren) return {0, 0};
    Bounds b = childrenBounds(*this);
    if (b.empty()) return {0, 0};
    // Puts the anchor point of the children's box at the group's origin. Children spanning 10 to
    // 110 with anchorX 0.5 give -(10 + 50) = -60, so the box runs from -50 to 50.
    return {-(b.xMin + anchorX * b.width()), -(b.yMin + anchorY * b.height())};
}

Bounds Group::localBounds() const {
    Bounds b = childrenBounds(*this);
    if (b.empty()) return b;
    Point o = childOffset();
    return {b.xMin + o.x, b.yMin + o.y, b.xMax + o.x, b.yMax + o.y};
}

double Group::width() const { return localBounds().width(); }
double Group::height() const { return localBounds().height(); }

bool Group::hitTest(double cx, double cy) const {
    for (const auto& c : children_)
        if (c->isVisible && c->hitTest(cx, cy)) return true;
    return false;
}

void Group::drawContent(RenderBackend&, double) const {}  // the renderer walks the children

// ---- Container ----

Container::Container(double w, double h) {
    width_ = w;
    height_ = h;
    anchorChildren = true;
}
// Fixed by size and anchor, whatever the children cover.
Bounds Container::localBounds() const { return DisplayObject::localBounds(); }
// A hit needs both the fixed box and a visible child under the point, so an empty container is
// never hit and a child's clipped part does not respond.
bool Container::hitTest(double cx, double cy) const {
    return DisplayObject::hitTest(cx, cy) && Group::hitTest(cx, cy);
}
// Children keep their coordinates, with 0,0 at the container's anchor point; anchorChildren shifts
// nothing here.
Point Container::childOffset() const { return {0, 0}; }
std::optional<Bounds> Container::clipRect() const { return DisplayObject::localBounds(); }

namespace display {

std::shared_ptr<Group> newGroup(Group* parent) {
    auto cr = beginCreation("newGroup");
    return place(parent, std::make_shared<Group>(), cr);
}

std::shared_ptr<Container> newContainer(Group* parent, double w, double h) {
    auto cr = beginCreation("newContainer");
    return place(parent, std::make_shared<Container>(w, h), cr);
}

}  // namespace display
}  // namespace engine
