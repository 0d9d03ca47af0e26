// The stroke machinery of the drawing screens: each touch on the canvas draws
// one stroke, a dab where the finger lands and, for every move, a quad along the
// segment and a dab at its end, in the current paint (paintManager), laid into
// the paint layer; every shape marks the coverage dots (dotManager) it covers.
// At a stroke's end the canvas wins (at most 5 dots left) and runs the win road,
// or, past 1000 segments since the last merge, merges its layers into one image.
//
//   BrushStroke::Layers layers{base, paint, grouping};
//   BrushStroke::Settings s;
//   s.convert = [](double x, double y) { return engine::Point{x - 600, y - 400}; };
//   s.lineWidth = 50;
//   s.flatWidth = 1200; s.flatHeight = 800;    // size of the merged image
//   s.celebrationParent = topLayer; s.contentData = entry;
//   brush = std::make_unique<BrushStroke>(layers, s);
//   brush->listen();                           // newBrushStroke on the grouping layer
//
// A letter game sets winTest false and reads the dots in onStrokeEnd itself.
// The object cancels its timers and tweens and stops listening when destroyed.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/files.h"
#include "engine/timer.h"
#include "engine/value.h"

namespace scenes::canvas {

class BrushStroke {
  public:
    struct Layers {
        std::shared_ptr<engine::Container> baseLayer;   // under the painting
        std::shared_ptr<engine::Container> paintLayer;  // strokes since the last merge
        std::shared_ptr<engine::Group> groupingLayer;   // holds both (base first), gets the touches
    };
    struct Settings {
        // A touch point (content units) in paint-layer coordinates.
        std::function<engine::Point(double x, double y)> convert;
        double lineWidth = 27;     // brush width; the canvas may change it between strokes
        bool randomAccess = true;  // free mode of the dots (false: ordered)
        bool winTest = true;       // test the dots at every stroke's end
        // Faded to alpha 0 in 500 ms while a stroke is drawn, back to 1 after it.
        std::vector<engine::DisplayObjectRef> fadedButtons;
        // Removed when the win is shown.
        std::vector<engine::DisplayObjectRef> winRemovedButtons;
        std::shared_ptr<engine::Group> celebrationParent;  // receives the celebration
        double flatWidth = 0, flatHeight = 0;              // the merged image's size
        engine::Value contentData;                         // reported and handed on
        std::function<void()> onStrokeEnd;                 // after the canvas's own end
    };

    static constexpr int maxStrokesTillFlatten = 1000;

    BrushStroke(Layers layers, Settings settings);
    ~BrushStroke();
    BrushStroke(const BrushStroke&) = delete;
    BrushStroke& operator=(const BrushStroke&) = delete;

    // Adds (or removes) newBrushStroke as the grouping layer's touch listener.
    void listen();
    void stopListening();
    bool listening() const { return listener_ != 0; }

    // The touch listener: began, moved, ended, cancelled. True while a stroke is drawn.
    bool newBrushStroke(const engine::TouchEvent& e);
    // Merges the base and paint layers into one image file of the temporary folder
    // ("paintImageTemp<N>.png") shown in the base layer; deletes the one before.
    void flattenBG();

    // ---- Stroke state ----
    std::vector<std::shared_ptr<engine::Group>> brushStrokesTable;
    std::vector<engine::Point> linePoints;
    bool validTouchActive = false;
    int strokeCounter = 0;  // segments since the last merge
    int tempFileCount = 0;  // number of the last merged image
    bool ended = false;     // the win has started
    Settings settings;
    Layers layers;

    static std::string tempFileName(int n);

  private:
    void dab(engine::Group& group, engine::Point p);
    void segment(engine::Group& group, engine::Point from, engine::Point to);
    void endStroke();
    void fadeButtons(double alpha);
    void win();

    engine::ListenerId listener_ = 0;
    engine::TimerHandle flattenTimer_;
    std::string tweenTag_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- Brush shapes in the current paint (paintManager) ----
// A dab of radius r at p, laid into group; the coverage dots are not checked.
std::shared_ptr<engine::Circle> paintDab(engine::Group& group, engine::Point p, double r);
// The band of half-width w around the segment from -> to (not of zero length),
// centred on its midpoint; the coverage dots are not checked.
std::shared_ptr<engine::Polygon> paintBand(engine::Group& group, engine::Point from,
                                           engine::Point to, double w);

// ---- Files of a canvas record ----
// `dir` of the record (a base folder handle or name), else the read-only resources.
engine::BaseDir recordDir(const engine::Value& record);
// `path` of the record joined with a file name ("" path: the name alone).
std::string inFolder(const engine::Value& record, const std::string& name);
// The record's key as a relative file path (fallback when absent), or nothing,
// logged, when it could leave its folder (absolute, "..", backslash, control
// character) or is not text.
std::optional<std::string> checkedFile(const engine::Value& record, const std::string& key,
                                       const std::string& fallback = "");
// The dots file, `dotsFilePath` else `path`/`dotsFile` ("dots.json"), checked:
// a list of points, or a record holding it as "dots", each point {x, y} or
// [x, y]; given as {x, y} records with coordinates in range (the others left
// out with a line), or nil when it is missing, refused or holds no point.
engine::Value readDots(const engine::Value& record);

}  // namespace scenes::canvas
