/*
 * Lets a person edit the curves of one letter at a time over a faint picture of it, and moves an
 * arrow along curves being traced. showLetter picks the letter, buildCurves turns its records in
 * localData into curve objects, and saveLetter writes those objects back. Points are stored in
 * table coordinates and shown in screen coordinates, so building adds tableShift and saving takes
 * it away. currentCurveIndex counts from 1, with 0 for no curve. TraceArrow works apart from the
 * editor and holds only its marker and a weak link to its layer.
 */
#include "app/game/curveEditor.h"

#include <cmath>

#include "corelib/ui/commonUi.h"
#include "engine/files.h"

namespace app {

using engine::Table;
using engine::Value;
namespace display = engine::display;

// A table passed in is worked on directly; anything else is replaced by an empty one. The layer is
// held weakly, so the editor does not keep it alive, and it must already be owned by a shared
// pointer for shared_from_this to work.
CurveEditor::CurveEditor(engine::Group* layer, engine::Logger log, Value table)
    : localData(table.isTable() ? table : Value(Table::make())), log_(std::move(log)) {
    if (layer) layer_ = layer->shared_from_this();
}

CurveEditor::~CurveEditor() { clearCurves(); }

engine::Group* CurveEditor::layer() const {
    auto l = layer_.lock();
    return l ? static_cast<engine::Group*>(l.get()) : nullptr;
}

void CurveEditor::setPicture(const std::string& letter) {
    if (picture) picture->removeSelf();
    picture = nullptr;
    const std::string path = letterCurves::picturePath(letter);
    if (!path.empty() && engine::files::exists(path, engine::BaseDir::Resources))
        picture = display::newImage(layer(), path);
    if (!picture) {
        log_("no picture for the letter \"" + letter + "\"");
        return;
    }
    picture->x = display::contentWidth() / 2.0;
    picture->y = display::contentHeight() / 2.0;
    picture->alpha = 0.3;
}

void CurveEditor::clearCurves() {
    for (auto& c : curves) c->clean();
    curves.clear();
    currentCurveIndex = 0;
}

// buildCurves adds this shift and saveLetter subtracts it, so both must see the same screen size
// or the stored points drift.
engine::Point CurveEditor::tableShift() const {
    // In whole units, so that on the screen the table was drawn for (whose
    // middle lies half a unit past its centre) every point keeps its value.
    return {std::floor(display::contentWidth() / 2.0) - letterCurves::kTableCentreX,
            std::floor(display::contentHeight() / 2.0) - letterCurves::kTableCentreY};
}

namespace {

// The record with its points moved by d (a copy: the table keeps its own).
Value shifted(const Value& rec, engine::Point d) {
    Value out = engine::deepCopy(rec);
    Value points = out.get("points");
    if (!points.isTable()) return out;
    for (size_t i = 1; i <= points.size(); ++i) {
        Value pt = points.at(i);
        if (!pt.isTable()) continue;
        // A missing coordinate counts as 0, so it ends up at the shift itself.
        pt.set("x", pt.get("x").asNumber(0) + d.x);
        pt.set("y", pt.get("y").asNumber(0) + d.y);
    }
    return out;
}

}  // namespace

void CurveEditor::buildCurves(bool allPoints) {
    clearCurves();
    Value list = letterCurves::lettersOf(localData, currentChar);
    const engine::Point d = tableShift();
    for (size_t i = 1; i <= list.size(); ++i) {
        Value rec = list.at(i);
        if (!rec.isTable()) {
            log_("a curve of \"" + currentChar + "\" is not a record");
            continue;
        }
        curves.push_back(curveFactory::setupCurve(shifted(rec, d), true, layer()));
    }
    // Selects the last curve. The count comes from curves and not from list, because records
    // skipped above leave no curve.
    currentCurveIndex = curves.size();
    // Every handle over every curve: a later curve's line hides no earlier handle.
    for (auto& c : curves) c->raisePoints();
    // Outside editing each curve is locked and its points hidden; while editing, only the selected
    // curve shows its points unless allPoints is set.
    for (size_t i = 0; i < curves.size(); ++i) {
        if (!editing) {
            curves[i]->editable = false;
            curves[i]->showDebug(false);
            curves[i]->showPoints(false);
        } else {
            curves[i]->showPoints(allPoints || i + 1 == currentCurveIndex);
        }
    }
}

void CurveEditor::showLetter(const std::string& letter, bool buildNow, bool allPoints) {
    clearCurves();
    // The letter has to be set before buildCurves, which looks its records up by currentChar.
    currentChar = letter;
    setPicture(letter);
    if (buildNow) buildCurves(allPoints);
}

// Replaces the letter's whole entry with the curves now held, so the curves must have been built
// first: with none, an empty list is stored.
bool CurveEditor::saveLetter() {
    Value list(Table::make());
    const engine::Point d = tableShift();
    // Undoes the shift made when building: with a shift of 40, a stored x of 100 is shown at 140
    // and saved as 100 again.
    for (auto& c : curves) list.push(shifted(c->getData(), {-d.x, -d.y}));
    localData.set(currentChar, list);
    return letterCurves::write(localData, log_);
}

std::shared_ptr<curveFactory::Curve> CurveEditor::current() const {
    if (currentCurveIndex < 1 || currentCurveIndex > curves.size()) return nullptr;
    return curves[currentCurveIndex - 1];
}

// True means that the key is known, not that something changed: "RemovePoint" with no curve
// selected also gives true.
bool CurveEditor::editAction(const std::string& key) {
    if (key == "AddPoint")
        addPoint();
    else if (key == "RemovePoint")
        removePoint();
    else if (key == "AddCurve")
        addCurve();
    else if (key == "PreviousCurve")
        previousCurve();
    else if (key == "NextCurve")
        nextCurve();
    else
        return false;
    return true;
}

void CurveEditor::addPoint() {
    if (auto c = current()) c->addCurvePoint(0.5);
}

void CurveEditor::removePoint() {
    if (auto c = current()) c->removePoint();
}

void CurveEditor::addCurve() {
    auto c = curveFactory::setupCurve(Value(Table::make()), true, layer());
    if (!editing) c->editable = false;
    c->showPoints(true);
    curves.push_back(c);
    // With no selection the index is put one short of the new curve, so that nextCurve lands on
    // it: for a first curve, 0 and then 1.
    if (currentCurveIndex == 0) currentCurveIndex = curves.size() - 1;
    nextCurve();
}

void CurveEditor::showOnly(size_t index) {
    // The old curve's points are hidden before the index moves, since current() follows the index.
    if (auto c = current()) c->showPoints(false);
    currentCurveIndex = index;
    if (auto c = current()) c->showPoints(true);
}

void CurveEditor::previousCurve() {
    if (curves.empty()) return;
    // Wraps round: from curve 1, or from no selection, it goes to the last one.
    showOnly(currentCurveIndex <= 1 ? curves.size() : currentCurveIndex - 1);
}

void CurveEditor::nextCurve() {
    if (curves.empty()) return;
    showOnly(currentCurveIndex >= curves.size() ? 1 : currentCurveIndex + 1);
}

void CurveEditor::next(bool allPoints) {
    // Saving comes first because showLetter throws the present curves away.
    saveLetter();
    showLetter(letterCurves::nextLetter(currentChar), true, allPoints);
}

void CurveEditor::previous(bool allPoints) {
    saveLetter();
    showLetter(letterCurves::previousLetter(currentChar), true, allPoints);
}

// Closes small gaps between neighbouring curves: when one ends at (100, 50) and the next starts at
// (104, 52), about 4.5 apart, and that is under kCleanupJoin, both are given (102, 51). The far
// ends are passed on unchanged. A gap exactly at the limit stays.
void CurveEditor::cleanup() {
    for (size_t k = 1; k < curves.size(); ++k) {
        auto& before = *curves[k - 1];
        auto& after = *curves[k];
        if (before.ctrlPoints.empty() || after.ctrlPoints.empty()) continue;
        auto end = before.ctrlPoints.back(), start = after.ctrlPoints.front();
        if (std::hypot(start->x() - end->x(), start->y() - end->y()) >= kCleanupJoin) continue;
        const engine::Point mid{(start->x() + end->x()) / 2, (start->y() + end->y()) / 2};
        const auto first = before.ctrlPoints.front(), last = after.ctrlPoints.back();
        before.setEdges({first->x(), first->y()}, mid);
        after.setEdges(mid, {last->x(), last->y()});
    }
    // buildCurves reads from localData, so the joined ends must be stored before the curves are
    // made again.
    saveLetter();
    buildCurves(true);
    for (auto& c : curves) c->showPoints(false);
    for (auto& c : curves) c->showDebug(true);
}

void CurveEditor::buttons(engine::Group* group, const std::vector<std::string>& keys,
                          std::function<void(const std::string& key)> onPress) {
    const double right = display::contentWidth() - 10, width = 200;
    double height = 60;
    std::vector<engine::DisplayObjectRef> made;
    for (const auto& key : keys) {
        Value rec(Table::make());
        rec.set("text", key);
        rec.set("r", 212);
        rec.set("g", 77);
        rec.set("b", 139);
        rec.set("width", width);
        // The callback runs after this method has returned, so it holds its own copies of onPress
        // and key.
        rec.set("callback", Value([onPress, key](const engine::Args&) {
                    onPress(key);
                    return Value();
                }));
        auto b = corelib::commonUI::mainMenuItem(rec);
        b->name = "editor_" + key;
        if (group) group->insert(b);
        height = b->height() > 0 ? b->height() : height;
        made.push_back(b);
    }
    // Centred on halfH: the column's middle is halfway between button 1 and button n.
    const double step = height + 10;
    // Buttons are placed only after all are made, because the spacing uses the last measured
    // height. Three buttons of height 60 give a step of 70 and a middle of 140, so they sit at
    // -70, 0 and +70 from the screen's centre.
    const double middle = (1 + double(keys.size())) / 2 * step;
    for (size_t k = 0; k < made.size(); ++k) {
        made[k]->x = right - width / 2;
        made[k]->y = display::contentHeight() / 2.0 + double(k + 1) * step - middle;
    }
}

TraceArrow::TraceArrow(engine::Group* layer, engine::Logger log) : log_(std::move(log)) {
    if (layer) layer_ = layer->shared_from_this();
}

TraceArrow::~TraceArrow() { remove(); }

void TraceArrow::remove() {
    if (marker) marker->removeSelf();
    marker = nullptr;
}

void TraceArrow::place(const letterCurves::Curves& curves, double progress,
                       const std::function<bool(double dx, double dy)>& turns) {
    const auto at = letterCurves::currentDot(curves, progress);
    // The arrow goes away at the end of the path, which also ensures that the point looked up
    // 0.001 further on is still short of 1.
    if (!at || progress + 0.001 >= 1) {
        remove();
        return;
    }
    auto l = layer_.lock();
    auto* layer = l ? static_cast<engine::Group*>(l.get()) : nullptr;
    // The marker is made on first use and then moved; after remove, the next call makes a new one.
    if (!marker) {
        const char* path = "Assets/letters/arrow.png";
        if (engine::files::exists(path, engine::BaseDir::Resources))
            marker = display::newImage(layer, path);
        if (marker) {
            marker->xScale = marker->yScale = 0.5;
        } else {
            log_("no arrow picture: a drawn arrow stands in");
            // The tip lies at (18, 0), so the shape points right at rotation 0, matching the angle
            // computed below.
            auto arrow = display::newPolygon(
                layer, 0, 0, {{-14, -8}, {2, -8}, {2, -16}, {18, 0}, {2, 16}, {2, 8}, {-14, 8}});
            arrow->setFillColor({0.95, 0.45, 0.1, 1});
            marker = arrow;
        }
    }
    marker->x = at->x;
    marker->y = at->y;
    if (auto* parent = marker->parent()) parent->toFront(marker.get());
    const auto next = letterCurves::currentDot(curves, progress + 0.001);
    if (!next) return;
    const double dx = next->x - at->x, dy = next->y - at->y;
    // Two equal points give no direction, so turns is not asked; when it answers false the old
    // rotation stays. turns must hold a function, since calling an empty one throws. The angle is
    // floored to a tenth of a degree: a step of (1, 2) gives 63.4, and (1, -2) gives -63.5.
    if ((dx != 0 || dy != 0) && turns(dx, dy))
        marker->rotation = std::floor(std::atan2(dy, dx) * 180 / M_PI * 10) / 10;
}

}  // namespace app
