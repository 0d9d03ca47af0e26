// Ready-made controls: button, scroll view, table view and spinner, built from display
// objects and driven by touches and the runtime's frames.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/value.h"

namespace engine::widget {

// ---- Button

struct ButtonEvent {
    std::string phase;  // "began", "moved", "ended", "cancelled"
    class Button* target = nullptr;
    TouchEvent touch;
};

struct ButtonOptions {
    std::string id, label;
    double x = 0, y = 0, width = 0, height = 0;  // 0: the picture's size
    // Pictures: the default one and the one shown while pressed (optional).
    std::string defaultFile, overFile;
    BaseDir baseDir = BaseDir::Resources;
    // Or frames of a sheet.
    std::shared_ptr<ImageSheet> sheet;
    int defaultFrame = 0, overFrame = 0;
    // Or a shape: "rect", "roundedRect" or "circle" (radius = width / 2).
    std::string shape;
    Color fillDefault{0.9, 0.9, 0.9}, fillOver{0.7, 0.7, 0.7};
    Color strokeColor{0, 0, 0, 0};
    double strokeWidth = 0, cornerRadius = 10;
    // The label, centred, moved by the offsets.
    std::string font = "DejaVu Sans";
    double fontSize = 20, labelXOffset = 0, labelYOffset = 0;
    Color labelDefault{0, 0, 0}, labelOver{0, 0, 0, 0.6};
    bool isEnabled = true;
    std::function<void(const ButtonEvent&)> onPress, onRelease, onEvent;
};

class Button : public Group {
  public:
    explicit Button(ButtonOptions o);
    const std::string& id() const { return opts_.id; }
    void setLabel(const std::string& s);
    const std::string& getLabel() const { return opts_.label; }
    void setEnabled(bool on) { opts_.isEnabled = on; }
    bool isEnabled() const { return opts_.isEnabled; }
    bool isPressed() const { return pressed_; }
    const char* typeName() const override { return "button"; }

    // Touch handling (the button's own touch listener).
    bool onTouch(const TouchEvent& e);
    // Shown as released; the touch went to someone else (a scroll view took it).
    void cancel();

  private:
    void showPressed(bool on);
    ButtonOptions opts_;
    DisplayObjectRef normal_, over_;
    std::shared_ptr<Text> label_;
    bool pressed_ = false, tracking_ = false;
    bool dragged_ = false;  // moved past the tap threshold: its release is no tap
};
std::shared_ptr<Button> newButton(Group* parent, ButtonOptions o);

// ---- Scroll view

struct ScrollEvent {
    std::string phase;         // "began", "moved", "ended"; "stopped" when momentum ends
    std::string limitReached;  // "top", "bottom", "left", "right" when a bound was hit
    class ScrollView* target = nullptr;
};

struct ScrollViewOptions {
    double x = 0, y = 0, width = 300, height = 200;  // centre and size of the window
    double scrollWidth = 0, scrollHeight = 0;        // content size; 0: the content's bounds
    bool horizontalScrollDisabled = false, verticalScrollDisabled = false;
    bool isBounceEnabled = true;
    bool isLocked = false;
    double friction = 0.972;  // velocity kept per 1/60 s of momentum
    Color backgroundColor{1, 1, 1, 0};
    std::function<void(const ScrollEvent&)> listener;
};

class ScrollView : public Container {
  public:
    explicit ScrollView(ScrollViewOptions o);
    // Children go into the scrolled content; (0, 0) is the content's top-left.
    void insert(DisplayObjectRef child);
    Group& content() { return *content_; }
    // Offset of the content: 0, 0 at the top-left, negative when scrolled.
    Point getContentPosition() const { return {offX_, offY_}; }
    // Jumps (time 0) or glides there over time ms.
    void scrollToPosition(double x, double y, double timeMs = 0);
    void setScrollWidth(double w) { opts_.scrollWidth = w; }
    void setScrollHeight(double h) { opts_.scrollHeight = h; }
    void setIsLocked(bool on) { opts_.isLocked = on; }
    bool isMoving() const { return moving_; }
    // Takes over a touch that another object (a button, a row) received first: the rest
    // of the touch scrolls, and the object that had it is told to let go.
    void takeFocus(const TouchEvent& e);
    const char* typeName() const override { return "scrollView"; }

    bool onTouch(const TouchEvent& e);
    void update(double dtMs);  // momentum and bounce, every frame
    double contentWidth() const;
    double contentHeight() const;
    double minX() const { return std::min(0.0, width() - contentWidth()); }
    double minY() const { return std::min(0.0, height() - contentHeight()); }

  protected:
    virtual void contentMoved() {}
    void setOffset(double x, double y);
    void emit(const std::string& phase, const std::string& limit = {});
    ScrollViewOptions opts_;
    std::shared_ptr<Group> content_;
    std::shared_ptr<Rect> back_;
    double offX_ = 0, offY_ = 0;
    bool dragging_ = false, moving_ = false, gliding_ = false;
    double grabX_ = 0, grabY_ = 0;  // touch point minus offset at the grab
    double lastX_ = 0, lastY_ = 0, lastT_ = 0, velX_ = 0, velY_ = 0;  // units per ms
    double glideFromX_ = 0, glideFromY_ = 0, glideToX_ = 0, glideToY_ = 0, glideT_ = 0,
           glideTime_ = 0;
    std::string lastLimit_;
};
std::shared_ptr<ScrollView> newScrollView(Group* parent, ScrollViewOptions o);

// ---- Table view

struct Row {
    int index = 0;  // 1-based
    double y = 0;   // top in the content
    double height = 60;
    bool isCategory = false;
    Color rowColor{1, 1, 1}, lineColor{0.85, 0.85, 0.85};
    Value params;
    std::shared_ptr<Group> view;  // the rendered row while it is on screen
};

struct RowEvent {
    std::string phase;  // render: "render"; touch: "press", "release", "tap", "cancelled"
    Row* row = nullptr;
    class TableView* target = nullptr;
};

struct TableViewOptions {
    ScrollViewOptions scroll;  // horizontal scrolling is always off
    std::function<void(const RowEvent&)> onRowRender, onRowTouch;
    double renderMargin = 0;  // extra units above and below the window rendered too
};

struct RowOptions {
    double rowHeight = 60;
    bool isCategory = false;
    Color rowColor{1, 1, 1}, lineColor{0.85, 0.85, 0.85};
    Value params;
};

class TableView : public ScrollView {
  public:
    explicit TableView(TableViewOptions o);
    void insertRow(RowOptions r);
    void deleteRow(int index);
    void deleteAllRows();
    int getNumRows() const { return int(rows_.size()); }
    Row* row(int index);  // 1-based
    void reloadData();    // renders the visible rows again
    void scrollToIndex(int index, double timeMs = 0);
    int renderedCount() const;
    int renderCalls() const { return renderCalls_; }
    // The category shown pinned at the top (0 when none).
    int pinnedCategory() const { return pinned_; }
    const char* typeName() const override { return "tableView"; }

    bool onTableTouch(const TouchEvent& e);

  protected:
    void contentMoved() override;

  private:
    void layoutRows();
    void render(Row& r, Group& into, double y);
    Row* rowAt(double contentY);
    TableViewOptions topts_;
    std::vector<std::unique_ptr<Row>> rows_;
    int renderCalls_ = 0;
    int pinned_ = 0;
    std::shared_ptr<Group> pinnedView_;
    Row* pressed_ = nullptr;
    bool pressMoved_ = false;
};
std::shared_ptr<TableView> newTableView(Group* parent, TableViewOptions o);

// ---- Spinner

struct SpinnerOptions {
    double x = 0, y = 0, width = 60, height = 60;
    std::shared_ptr<ImageSheet> sheet;  // optional picture (its first frame)
    int frame = 1;
    double deltaAngle = 30;       // degrees per increment
    double incrementEvery = 100;  // ms
};
class Spinner : public Group {
  public:
    explicit Spinner(SpinnerOptions o);
    void start() { running_ = true; }
    void stop() { running_ = false; }
    bool isRunning() const { return running_; }
    void update(double dtMs);
    const char* typeName() const override { return "spinner"; }

  private:
    SpinnerOptions opts_;
    std::shared_ptr<Group> face_;
    bool running_ = false;
    double acc_ = 0;
};
std::shared_ptr<Spinner> newSpinner(Group* parent, SpinnerOptions o);

}  // namespace engine::widget
