// The curve-editing core of the two letter-stroke editors (the tracing game's
// editor mode and the stroke editor bench): the current letter's picture and
// curves over the stroke table, the current curve, adding and removing points
// and curves, moving between letters with saving, joining close curve ends,
// and the column of editor buttons.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/game/letterCurves.h"
#include "engine/display.h"
#include "engine/log.h"
#include "engine/value.h"

namespace app {

class CurveEditor {
  public:
    static constexpr double kCleanupJoin = 40;  // ends closer than this are joined

    CurveEditor(engine::Group* layer, engine::Logger log, engine::Value table);
    ~CurveEditor();

    engine::Value localData;       // the stroke table
    letterCurves::Curves curves;   // of the current letter
    size_t currentCurveIndex = 0;  // from 1; 0 without curves
    std::string currentChar = "a";
    std::shared_ptr<engine::Image> picture;
    // Cleared once tracing began: curves are drawn then, and cannot be edited.
    bool editing = true;

    // The letter's picture, centred at (halfW, halfH) at alpha 0.3, below
    // the curves (replacing the one before); null with a log line when missing.
    void setPicture(const std::string& letter);
    // The current letter's curves from the table (the default curve when it
    // has none), placed on the picture; the last one is current. While editing: every curve shows
    // its points (allPoints) or only the current one does.
    void buildCurves(bool allPoints);
    void clearCurves();
    // Picture and curves of another letter (the curves, when built now).
    void showLetter(const std::string& letter, bool buildNow, bool allPoints);

    // The table entry of the letter becomes its curves' getData (in the
    // table's units), then the whole table is written; false when the file could not be written.
    bool saveLetter();

    // The buttons' actions; editAction runs the curve buttons' ones by key
    // ("AddPoint", "RemovePoint", "AddCurve", "PreviousCurve", "NextCurve") and
    // is false for any other key.
    bool editAction(const std::string& key);
    void addPoint();
    void removePoint();
    void addCurve();
    void previousCurve();
    void nextCurve();
    // Saves, then shows the next (previous) letter of the editors' order.
    void next(bool allPoints);
    void previous(bool allPoints);
    // Joins curve ends closer than kCleanupJoin at their midpoint, saves, rebuilds
    // and shows every curve's handles.
    void cleanup();

    std::shared_ptr<curveFactory::Curve> current() const;

    // The column of mainMenuItem buttons, 200 wide, fill (212, 77, 139), key k
    // (from 1) at y = k (height + 10), centred on halfH, its right edge 10 from
    // the screen's right; each calls onPress with its key. Into group.
    static void buttons(engine::Group* group, const std::vector<std::string>& keys,
                        std::function<void(const std::string& key)> onPress);

  private:
    void showOnly(size_t index);
    // From the table's units to the layer's: the picture's centre against the
    // table's one.
    engine::Point tableShift() const;
    std::weak_ptr<engine::DisplayObject> layer_;
    engine::Logger log_;
    engine::Group* layer() const;
};

// The arrow of a trace: "Assets/letters/arrow.png" at scale 0.5 (a drawn
// arrow with a log line while the picture is missing), on the target point of
// the progress and in front; gone once progress + 0.001 reaches 1. It turns
// towards the point at progress + 0.001 only when `turns` accepts the step
// (dx, dy) to it; otherwise its rotation stays.
class TraceArrow {
  public:
    TraceArrow(engine::Group* layer, engine::Logger log);
    ~TraceArrow();
    engine::DisplayObjectRef marker;
    void place(const letterCurves::Curves& curves, double progress,
               const std::function<bool(double dx, double dy)>& turns);
    void remove();

  private:
    std::weak_ptr<engine::DisplayObject> layer_;
    engine::Logger log_;
};

}  // namespace app
