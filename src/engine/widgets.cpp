/*
 * Assembles four controls from display objects, then moves them by touch events and frame steps.
 * The factory functions insert a widget into its parent or the stage; all but the spinner's also
 * attach a touch listener that holds the widget weakly. Scroll views, tables and spinners are
 * listed in one shared registry, which a frame hook walks to run momentum, glides and rotation.
 * Scroll movement goes through setOffset(), which ends in contentMoved(), and the table uses that
 * call to create and drop its row views. A scroll view can take a touch from another object, which
 * learns of it by a "focusLost" event.
 */
#include "engine/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"

namespace engine::widget {

namespace {

Logger llog("WIDGET");

// Moves shorter than this stay a press; longer ones become a scroll.
constexpr double kDragThreshold = 10;

// Weak references, so being listed here keeps no widget alive; expired entries are swept out at
// the start of a frame step.
struct Live {
    std::vector<std::weak_ptr<ScrollView>> scrolls;
    std::vector<std::weak_ptr<Spinner>> spinners;
};
// Allocated on first use and not destroyed, so the lists stay usable while other statics are torn
// down at exit.
Live& live() {
    static auto* l = new Live;
    return *l;
}

// One hook per runtime steps every live scroll view and spinner.
void ensureHook() {
    if (!hasFrameHook("widgets")) {
        // With no hook registered nothing steps the old entries, so they are dropped before the
        // new hook starts.
        live() = Live{};
        ensureFrameHook("widgets", FramePhase::Tweens, [](double dt) {
            auto& l = live();
            std::erase_if(l.scrolls, [](auto& w) { return w.expired(); });
            std::erase_if(l.spinners, [](auto& w) { return w.expired(); });
            // The loop runs over a copy because a scroll listener may create another scroll view,
            // and its push_back could move the list's storage in mid-loop.
            auto scrolls = l.scrolls;
            for (auto& w : scrolls)
                if (auto s = w.lock()) runtime().guard("scrollView", [&] { s->update(dt); });
            auto spinners = l.spinners;
            for (auto& w : spinners)
                if (auto s = w.lock()) s->update(dt);
        });
    }
}

// Tests the bounding box, not the shape: the corners around a circular button count as inside.
bool inside(const DisplayObject& o, double x, double y) {
    Bounds b = o.contentBounds();
    return b.contains({x, y});
}

}  // namespace

// ---- Button

Button::Button(ButtonOptions o) : opts_(std::move(o)) {
    double w = opts_.width, h = opts_.height;
    // The look comes from the first source that is set: a file, then a sheet, then a drawn shape.
    // A width and height above zero size a picture; otherwise it keeps its own size.
    if (!opts_.defaultFile.empty()) {
        auto img = w > 0 && h > 0
                       ? display::newImageRect(this, opts_.defaultFile, opts_.baseDir, w, h)
                       : display::newImage(this, opts_.defaultFile, opts_.baseDir);
        normal_ = img;
        // The pressed picture takes the default one's size, so the button does not change size
        // when the two are swapped.
        if (!opts_.overFile.empty())
            over_ = img ? display::newImageRect(this, opts_.overFile, opts_.baseDir, img->width(),
                                                img->height())
                        : nullptr;
    } else if (opts_.sheet) {
        auto n = display::newImageFromSheet(this, opts_.sheet, opts_.defaultFrame);
        if (n && w > 0 && h > 0) {
            n->setWidth(w);
            n->setHeight(h);
        }
        normal_ = n;
        // A frame of 0, the default, means there is no pressed picture.
        if (opts_.overFrame > 0) {
            auto ov = display::newImageFromSheet(this, opts_.sheet, opts_.overFrame);
            if (ov && n) {
                ov->setWidth(n->width());
                ov->setHeight(n->height());
            }
            over_ = ov;
        }
    } else {
        // Only shapes need a fallback size, since they have no picture to take one from.
        if (w <= 0) w = 120;
        if (h <= 0) h = 50;
        auto make = [&](Color c) -> DisplayObjectRef {
            // A circle uses the width alone. Any other unlisted shape name, the empty one
            // included, gives a plain rectangle.
            std::shared_ptr<Shape> s;
            if (opts_.shape == "circle")
                s = display::newCircle(this, 0, 0, w / 2);
            else if (opts_.shape == "roundedRect")
                s = display::newRoundedRect(this, 0, 0, w, h, opts_.cornerRadius);
            else
                s = display::newRect(this, 0, 0, w, h);
            s->setFillColor(c);
            if (opts_.strokeWidth > 0) {
                s->setStrokeColor(opts_.strokeColor);
                s->strokeWidth = opts_.strokeWidth;
            }
            return s;
        };
        normal_ = make(opts_.fillDefault);
        over_ = make(opts_.fillOver);
    }
    // A missing picture is logged and tolerated: normal_ stays null, and showPressed() checks for
    // that.
    if (!normal_) llog("button \"" + opts_.id + "\" has no picture");
    if (over_) over_->isVisible = false;
    TextOptions t;
    t.text = opts_.label;
    t.font = opts_.font;
    t.fontSize = opts_.fontSize;
    // The label is made even for an empty text and merely hidden, so setLabel() and showPressed()
    // can use label_ without a null check.
    label_ = display::newText(this, t, opts_.labelXOffset, opts_.labelYOffset);
    label_->setFillColor(opts_.labelDefault);
    label_->isVisible = !opts_.label.empty();
    name = opts_.id;
}

void Button::setLabel(const std::string& s) {
    opts_.label = s;
    label_->setText(s);
    label_->isVisible = !s.empty();
}

// Without a pressed picture the default one stays visible, and the label's colour alone shows the
// press.
void Button::showPressed(bool on) {
    pressed_ = on;
    if (over_) {
        over_->isVisible = on;
        if (normal_) normal_->isVisible = !on;
    }
    label_->setFillColor(on ? opts_.labelOver : opts_.labelDefault);
}

bool Button::onTouch(const TouchEvent& e) {
    if (!opts_.isEnabled) return false;
    ButtonEvent be{touchPhaseName(e.phase), this, e};
    // Holds the button until this call returns, since an app handler below may remove it from the
    // display.
    auto keep = shared_from_this();
    auto call = [&](const std::function<void(const ButtonEvent&)>& fn) {
        if (fn) runtime().guard("button", [&] { fn(be); });
    };
    switch (e.phase) {
        case TouchPhase::Began:
            tracking_ = true;
            dragged_ = false;
            setFocus(keep, e.id);
            showPressed(true);
            call(opts_.onPress);
            call(opts_.onEvent);
            break;
        case TouchPhase::Moved:
            // A touch that did not begin here, or that cancel() has ended, is refused so that it
            // can go elsewhere.
            if (!tracking_) return false;
            // Once set, dragged_ stays set until the next press: moving back to the start neither
            // restores the pressed look nor allows a release.
            if (std::hypot(e.x - e.xStart, e.y - e.yStart) > runtime().input().tapMoveLimit)
                dragged_ = true;
            showPressed(!dragged_ && inside(*this, e.x, e.y));
            call(opts_.onEvent);
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!tracking_) return false;
            // Tracking, look and focus are all reset before the app's handlers run, so they see a
            // button that has already let go.
            tracking_ = false;
            bool in = e.phase == TouchPhase::Ended && !dragged_ && inside(*this, e.x, e.y);
            showPressed(false);
            setFocus(nullptr, e.id);
            // onRelease needs an undragged finger lifted inside the button; onEvent hears of the
            // end in every case, a cancelled touch included.
            if (in) call(opts_.onRelease);
            call(opts_.onEvent);
            break;
        }
    }
    return true;
}

// Sends no event to the app. Focus is left alone because takeFocus() hands it to the scroll view
// right after "focusLost".
void Button::cancel() {
    tracking_ = false;
    showPressed(false);
}

std::shared_ptr<Button> newButton(Group* parent, ButtonOptions o) {
    // The position is read before the options are moved into the button.
    double x = o.x, y = o.y;
    auto b = std::make_shared<Button>(std::move(o));
    (parent ? *parent : display::stage()).insert(b);
    b->x = x;
    b->y = y;
    // The listeners are stored on the button itself, so a strong pointer in them would form a
    // cycle and the button would never be freed.
    std::weak_ptr<Button> w = b;
    onTouch(b, [w](const TouchEvent& e) {
        auto b = w.lock();
        return b && b->onTouch(e);
    });
    b->addEventListener("focusLost", [w](const Value&) {
        if (auto b = w.lock()) b->cancel();
        return false;
    });
    return b;
}

// ---- Scroll view

ScrollView::ScrollView(ScrollViewOptions o) : Container(o.width, o.height), opts_(std::move(o)) {
    back_ = display::newRect(this, 0, 0, opts_.width, opts_.height);
    back_->setFillColor(opts_.backgroundColor);
    content_ = display::newGroup(this);
    content_->name = "scrollContent";
    // During construction this reaches ScrollView's own empty contentMoved(), not an override in a
    // derived class.
    setOffset(0, 0);
}

void ScrollView::insert(DisplayObjectRef child) { content_->insert(std::move(child)); }

// An explicit scrollWidth wins. Otherwise the content is measured from its origin to its right
// edge, so parts left of 0 add nothing; empty content gives 0, which makes minX() 0 and leaves no
// room to scroll.
double ScrollView::contentWidth() const {
    if (opts_.scrollWidth > 0) return opts_.scrollWidth;
    Bounds b = content_->localBounds();
    return b.empty() ? 0 : std::max(0.0, b.xMax);
}
double ScrollView::contentHeight() const {
    if (opts_.scrollHeight > 0) return opts_.scrollHeight;
    Bounds b = content_->localBounds();
    return b.empty() ? 0 : std::max(0.0, b.yMax);
}

void ScrollView::setOffset(double x, double y) {
    if (opts_.horizontalScrollDisabled) x = 0;
    if (opts_.verticalScrollDisabled) y = 0;
    offX_ = x;
    offY_ = y;
    // The container's origin is its centre, the content's is its top-left. In a 300 x 200 window,
    // offset (0, 0) puts the content at (-150, -100), and a vertical offset of -40 puts it at y
    // -140.
    content_->x = -width() / 2 + x;
    content_->y = -height() / 2 + y;
    contentMoved();
}

void ScrollView::emit(const std::string& phase, const std::string& limit) {
    if (!opts_.listener) return;
    ScrollEvent e{phase, limit, this};
    runtime().guard("scrollView", [&] { opts_.listener(e); });
}

void ScrollView::scrollToPosition(double x, double y, double timeMs) {
    velX_ = velY_ = 0;
    // Valid offsets run from minX() to 0. minX() is never above 0, which std::clamp requires of
    // its bounds.
    x = std::clamp(x, minX(), 0.0);
    y = std::clamp(y, minY(), 0.0);
    // A jump sends no event; a glide sends "stopped" when update() finishes it.
    if (timeMs <= 0) {
        gliding_ = moving_ = false;
        setOffset(x, y);
        return;
    }
    gliding_ = moving_ = true;
    glideFromX_ = offX_;
    glideFromY_ = offY_;
    glideToX_ = x;
    glideToY_ = y;
    glideT_ = 0;
    glideTime_ = timeMs;
}

void ScrollView::takeFocus(const TouchEvent& e) {
    auto self = shared_from_this();
    // The former owner is told before focus moves, so it can drop its pressed look and ignore the
    // rest of the touch.
    if (DisplayObject* prev = runtime().input().focusOf(e.id); prev && prev != this)
        prev->dispatchEvent("focusLost", Value());
    setFocus(self, e.id);
    // The scroll starts from where the touch began, as if it had been ours.
    dragging_ = true;
    moving_ = true;
    gliding_ = false;
    // With offset -40, a touch begun at 300 and now at 280 gives a grab of 340, and the move below
    // yields 280 - 340 = -60: the content catches up with the 20 units already travelled.
    grabX_ = e.xStart - offX_;
    grabY_ = e.yStart - offY_;
    lastX_ = e.x;
    lastY_ = e.y;
    lastT_ = e.time;
    velX_ = velY_ = 0;
    emit("began");
    // Carries the same time as lastT_, so it shifts the content without producing a velocity.
    onTouch(TouchEvent{TouchPhase::Moved, e.id, e.x, e.y, e.xStart, e.yStart, e.time, this});
}

bool ScrollView::onTouch(const TouchEvent& e) {
    if (opts_.isLocked) return false;
    // Past a bound the content follows at half the finger's distance: 20 becomes 10, and with a
    // lower bound of -100, -140 becomes -120. Without bounce it stays at the bound.
    auto rubber = [this](double v, double lo) {
        if (v > 0) return opts_.isBounceEnabled ? v * 0.5 : 0.0;
        if (v < lo) return opts_.isBounceEnabled ? lo + (v - lo) * 0.5 : lo;
        return v;
    };
    switch (e.phase) {
        case TouchPhase::Began:
            setFocus(shared_from_this(), e.id);
            dragging_ = true;
            moving_ = true;
            gliding_ = false;
            velX_ = velY_ = 0;
            grabX_ = e.x - offX_;
            grabY_ = e.y - offY_;
            lastX_ = e.x;
            lastY_ = e.y;
            lastT_ = e.time;
            emit("began");
            return true;
        case TouchPhase::Moved: {
            if (!dragging_) return false;
            double dt = e.time - lastT_;
            // Two moves with the same time stamp keep the earlier velocity instead of dividing by
            // zero.
            if (dt > 0) {
                velX_ = (e.x - lastX_) / dt;
                velY_ = (e.y - lastY_) / dt;
            }
            lastX_ = e.x;
            lastY_ = e.y;
            lastT_ = e.time;
            setOffset(rubber(e.x - grabX_, minX()), rubber(e.y - grabY_, minY()));
            emit("moved");
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!dragging_) return false;
            dragging_ = false;
            setFocus(nullptr, e.id);
            // A finger held still before lifting throws nothing.
            if (e.time - lastT_ > 100) velX_ = velY_ = 0;
            // setOffset() holds a disabled axis at 0, but leftover speed on it would still delay
            // the "stopped" event in update().
            if (opts_.horizontalScrollDisabled) velX_ = 0;
            if (opts_.verticalScrollDisabled) velY_ = 0;
            emit("ended");
            return true;
    }
    return false;
}

void ScrollView::update(double dt) {
    if (dragging_ || !moving_ || dt <= 0) return;
    if (gliding_) {
        glideT_ += dt;
        double k = std::min(1.0, glideT_ / glideTime_);
        // Halfway through the time k is 0.5 and e is 0.75, so a glide from 0 to -200 is already at
        // -150.
        double e = 1 - (1 - k) * (1 - k);  // ease out
        setOffset(glideFromX_ + (glideToX_ - glideFromX_) * e,
                  glideFromY_ + (glideToY_ - glideFromY_) * e);
        if (k >= 1) {
            gliding_ = moving_ = false;
            emit("stopped");
        }
        return;
    }
    double x = offX_ + velX_ * dt, y = offY_ + velY_ * dt;
    // Friction is scaled to the frame's length, so momentum fades alike at any frame rate: at
    // 0.972, a frame of 1/30 s keeps 0.972 squared, about 0.945.
    double keep = std::pow(opts_.friction, dt / (1000.0 / 60));
    velX_ *= keep;
    velY_ *= keep;
    // Past a bound: without bounce stop there; with bounce, brake hard and spring back.
    std::string limit;
    auto bound = [&](double& v, double& vel, double lo, const char* low, const char* high) {
        if (v > 0 || v < lo) {
            double edge = v > 0 ? 0 : lo;
            if (limit.empty()) limit = v > 0 ? low : high;
            if (!opts_.isBounceEnabled) {
                v = edge;
                vel = 0;
            } else {
                vel *= 0.5;
                // Closes a fifth of the gap per 1/60 s: 10 units past the edge becomes 8. The cap
                // at 1 keeps a long frame from swinging beyond the edge.
                v += (edge - v) * std::min(1.0, 0.2 * dt / (1000.0 / 60));
                // The spring only approaches the edge, so a small remaining gap at low speed is
                // snapped shut; otherwise the view would not come to rest.
                if (std::abs(edge - v) < 0.5 && std::abs(vel) < 0.05) {
                    v = edge;
                    vel = 0;
                }
            }
        }
    };
    // The horizontal axis goes first, so when both are past a bound its limit is the one reported.
    bound(x, velX_, minX(), "left", "right");
    bound(y, velY_, minY(), "top", "bottom");
    setOffset(x, y);
    // A limit is reported on the frame it is reached, not on each frame spent beyond it.
    if (!limit.empty() && limit != lastLimit_) emit("moved", limit);
    lastLimit_ = limit;
    bool inBounds = offX_ <= 0 && offX_ >= minX() && offY_ <= 0 && offY_ >= minY();
    // Slow speed alone is not enough: content released past a bound must first be drawn back
    // inside.
    if (inBounds && std::abs(velX_) < 0.01 && std::abs(velY_) < 0.01) {
        velX_ = velY_ = 0;
        moving_ = false;
        lastLimit_.clear();
        emit("stopped");
    }
}

std::shared_ptr<ScrollView> newScrollView(Group* parent, ScrollViewOptions o) {
    double x = o.x, y = o.y;
    auto s = std::make_shared<ScrollView>(std::move(o));
    (parent ? *parent : display::stage()).insert(s);
    s->x = x;
    s->y = y;
    std::weak_ptr<ScrollView> w = s;
    onTouch(s, [w](const TouchEvent& e) {
        auto s = w.lock();
        return s && s->onTouch(e);
    });
    // Must precede the push_back: when it registers the hook it empties the lists, and would wipe
    // the new entry.
    ensureHook();
    live().scrolls.push_back(s);
    return s;
}

// ---- Table view

TableView::TableView(TableViewOptions o) : ScrollView(o.scroll), topts_(std::move(o)) {
    opts_.horizontalScrollDisabled = true;
}

Row* TableView::row(int index) {
    if (index < 1 || index > int(rows_.size())) return nullptr;
    return rows_[size_t(index) - 1].get();
}

void TableView::insertRow(RowOptions r) {
    auto row = std::make_unique<Row>();
    row->index = int(rows_.size()) + 1;
    row->height = r.rowHeight;
    row->isCategory = r.isCategory;
    row->rowColor = r.rowColor;
    row->lineColor = r.lineColor;
    row->params = r.params;
    // Rows are stacked without gaps, so an appended row needs only the last one's end: after two
    // rows of 60 the third starts at 120 and the scroll height becomes 180.
    row->y = rows_.empty() ? 0 : rows_.back()->y + rows_.back()->height;
    rows_.push_back(std::move(row));
    opts_.scrollHeight = rows_.back()->y + rows_.back()->height;
    contentMoved();
}

void TableView::layoutRows() {
    double y = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->index = int(i) + 1;
        rows_[i]->y = y;
        if (rows_[i]->view) rows_[i]->view->y = y;
        y += rows_[i]->height;
    }
    // Kept at 1 or more because 0 would make contentHeight() measure the content group, which
    // holds only the rendered rows.
    opts_.scrollHeight = std::max(1.0, y);
}

void TableView::deleteRow(int index) {
    Row* r = row(index);
    if (!r) return;
    if (r->view) r->view->removeSelf();
    // pressed_ points into rows_, so it is cleared before the erase frees the row. The other rows
    // keep their addresses, being held by unique_ptr.
    if (pressed_ == r) pressed_ = nullptr;
    rows_.erase(rows_.begin() + (index - 1));
    layoutRows();
    // A shorter table may leave the offset below its new lower bound. This pulls it back, and
    // through contentMoved() renders the rows that slid into the window.
    setOffset(offX_, std::max(offY_, minY()));
}

void TableView::deleteAllRows() {
    for (auto& r : rows_)
        if (r->view) r->view->removeSelf();
    rows_.clear();
    pressed_ = nullptr;
    opts_.scrollHeight = 1;
    setOffset(0, 0);
}

void TableView::render(Row& r, Group& into, double y) {
    auto v = display::newGroup(&into);
    v->name = "row" + std::to_string(r.index);
    v->y = y;  // placed before the app's render call, which may change the rows
    auto bg = display::newRect(v.get(), width() / 2, r.height / 2, width(), r.height);
    bg->setFillColor(r.rowColor);
    auto line = display::newRect(v.get(), width() / 2, r.height - 0.5, width(), 1);
    line->setFillColor(r.lineColor);
    // Set before the app's callback, so onRowRender can reach the new group through the row and
    // add to it.
    r.view = v;
    ++renderCalls_;
    if (topts_.onRowRender) {
        RowEvent e{"render", &r, this};
        runtime().guard("onRowRender", [&] { topts_.onRowRender(e); });
    }
}

int TableView::renderedCount() const {
    return int(std::count_if(rows_.begin(), rows_.end(), [](auto& r) { return bool(r->view); }));
}

// Rows come into being when they scroll into the window (with the margin) and go
// when they leave it, so a long table costs only what is visible.
void TableView::contentMoved() {
    if (!content_) return;
    // The window in content coordinates. With offset -150, height 200 and no margin it spans 150
    // to 350, so of rows 60 high, numbers 3 (120 to 180) to 6 (300 to 360) are rendered.
    double top = -offY_ - topts_.renderMargin, bottom = -offY_ + height() + topts_.renderMargin;
    // By index, touching no row after its render call: onRowRender may insert or delete
    // rows (a row skipped so comes at the next move).
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row* r = rows_[i].get();
        bool visible = r->y + r->height > top && r->y < bottom;
        if (visible && !r->view) {
            render(*r, *content_, r->y);
        } else if (!visible && r->view) {
            r->view->removeSelf();
            r->view.reset();
        }
    }
    // The category of the rows at the top stays pinned there.
    int cat = 0;
    // Rows are ordered by y, so the scan ends at the first one below the top edge, with the last
    // category seen being the one in force.
    for (auto& r : rows_) {
        if (r->y > -offY_) break;
        if (r->isCategory) cat = r->index;
    }
    Row* c = row(cat);
    // A category lying exactly at the top is already in place; only one that has scrolled above
    // the edge needs a pinned copy.
    bool needPin = c && c->y < -offY_;
    if (!needPin) cat = 0;
    if (cat != pinned_) {
        if (pinnedView_) pinnedView_->removeSelf();
        pinnedView_.reset();
        pinned_ = cat;
        if (cat) {
            // The copy is a child of the table, not of the scrolled content, so it stays put. It
            // is a second rendering of the row, and onRowRender runs again for it.
            auto holder = display::newGroup(this);
            holder->x = -width() / 2;
            holder->y = -height() / 2;
            holder->name = "pinnedCategory";
            std::shared_ptr<Group> keep = c->view;
            render(*c, *holder, 0);
            pinnedView_ = holder;
            c->view = keep;  // the row keeps its place in the content
        }
    }
}

Row* TableView::rowAt(double contentY) {
    // A row owns its top edge but not its bottom one: with rows of 60, y = 60 belongs to the
    // second. Above the first row or below the last, the result is null.
    for (auto& r : rows_)
        if (contentY >= r->y && contentY < r->y + r->height) return r.get();
    return nullptr;
}

bool TableView::onTableTouch(const TouchEvent& e) {
    auto send = [&](const char* phase, Row* r) {
        if (topts_.onRowTouch && r) {
            RowEvent re{phase, r, this};
            runtime().guard("onRowTouch", [&] { topts_.onRowTouch(re); });
        }
    };
    if (e.phase == TouchPhase::Began) {
        // Row positions are stored in the content's coordinates, so the touch point is converted
        // to them first.
        Point local = content_->contentToLocal(e.x, e.y);
        pressed_ = rowAt(local.y);
        pressMoved_ = false;
        // Category rows can be dragged but not pressed; send() skips a null row.
        if (pressed_ && pressed_->isCategory) pressed_ = nullptr;
        send("press", pressed_);
        return onTouch(e);
    }
    if (e.phase == TouchPhase::Moved && pressed_ && !pressMoved_ &&
        std::hypot(e.x - e.xStart, e.y - e.yStart) > kDragThreshold) {
        pressMoved_ = true;
        send("cancelled", pressed_);
        // With the row forgotten, the rest of the touch is plain scrolling and its end sends no
        // "release" or "tap".
        pressed_ = nullptr;
    }
    if ((e.phase == TouchPhase::Ended) && pressed_ && !pressMoved_) {
        Row* r = pressed_;
        pressed_ = nullptr;
        bool r1 = onTouch(e);
        // A tap may drift a little below the threshold; its last velocity is dropped so the table
        // does not slide on afterwards.
        velY_ = 0;
        send("release", r);
        send("tap", r);
        return r1;
    }
    if (e.phase == TouchPhase::Cancelled && pressed_) {
        send("cancelled", pressed_);
        pressed_ = nullptr;
    }
    return onTouch(e);
}

void TableView::reloadData() {
    // Every view is dropped first, because contentMoved() renders just those visible rows that
    // have none.
    for (auto& r : rows_)
        if (r->view) {
            r->view->removeSelf();
            r->view.reset();
        }
    contentMoved();
}

void TableView::scrollToIndex(int index, double timeMs) {
    // The target is clamped, so rows near the end may stop short of the top: with ten rows of 60
    // in a window of 200, row 9 asks for -480 and gets -400. An index out of range does nothing.
    if (Row* r = row(index)) scrollToPosition(0, -r->y, timeMs);
}

std::shared_ptr<TableView> newTableView(Group* parent, TableViewOptions o) {
    double x = o.scroll.x, y = o.scroll.y;
    auto t = std::make_shared<TableView>(std::move(o));
    (parent ? *parent : display::stage()).insert(t);
    t->x = x;
    t->y = y;
    std::weak_ptr<TableView> w = t;
    // Goes to onTableTouch(), which handles the row's press or tap and passes the touch on to
    // ScrollView::onTouch().
    onTouch(t, [w](const TouchEvent& e) {
        auto t = w.lock();
        return t && t->onTableTouch(e);
    });
    ensureHook();
    live().scrolls.push_back(t);
    return t;
}

// ---- Spinner

Spinner::Spinner(SpinnerOptions o) : opts_(std::move(o)) {
    face_ = display::newGroup(this);
    if (opts_.sheet) {
        auto img = display::newImageFromSheet(face_.get(), opts_.sheet, opts_.frame);
        if (img) {
            img->setWidth(opts_.width);
            img->setHeight(opts_.height);
        }
    } else {
        double r = std::min(opts_.width, opts_.height) / 2;
        // Twelve dots 30 degrees apart, with opacity rising from 0.2 to 1 to form a tail. For a
        // radius of 30 their centres lie at 22.5 and each has a radius of 4.5, so they stay within
        // the face.
        for (int i = 0; i < 12; ++i) {
            double a = i * 30 * M_PI / 180;
            auto d = display::newCircle(face_.get(), std::cos(a) * r * 0.75, std::sin(a) * r * 0.75,
                                        r * 0.15);
            d->setFillColor({0.3, 0.3, 0.3, 0.2 + 0.8 * i / 11.0});
        }
    }
}

void Spinner::update(double dt) {
    // An interval of zero or less would keep the loop below from ending.
    if (!running_ || opts_.incrementEvery <= 0) return;
    acc_ += dt;
    // Turns in whole steps and carries the rest over: with an interval of 100 ms, a frame of 250
    // ms makes two steps and leaves 50 ms for the next.
    while (acc_ >= opts_.incrementEvery) {
        acc_ -= opts_.incrementEvery;
        face_->rotation = std::fmod(face_->rotation + opts_.deltaAngle, 360.0);
    }
}

std::shared_ptr<Spinner> newSpinner(Group* parent, SpinnerOptions o) {
    double x = o.x, y = o.y;
    auto s = std::make_shared<Spinner>(std::move(o));
    (parent ? *parent : display::stage()).insert(s);
    s->x = x;
    s->y = y;
    // A new spinner is listed at once but stands still until start() is called.
    ensureHook();
    live().spinners.push_back(s);
    return s;
}

}  // namespace engine::widget
