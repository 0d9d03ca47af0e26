// The dots tool "scenes.canvas.canvassample": for each word of the single
// series it shows the word's drawing mask ("draw/masque_dessin.png") at the
// top-left of the screen, finds by reading back screen colours the points where
// the mask lets the background through, and writes them as
// "outline_<name>.json" in the documents folder (JSON null when none).
//
// Passes, each over a background of its own colour: 1 a 70 by 70 grid (yellow),
// 2 its matches again (magenta), 3 a 10 px grid over what pass 2 found, widened
// by 30 (cyan), 4 its matches again (magenta), 5 the save. Points are taken from
// the end of each list, one every 5 ms; an answer is judged against the colour
// of the pass current when it arrives, and recorded under that pass.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/timer.h"
#include "engine/value.h"

namespace scenes::canvas {

class CanvasSample : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.canvas.canvassample";
    static constexpr double kMatchDistance = 0.15;
    static constexpr double kStartDelayMs = 2000, kSampleMs = 5;

    // Reads the rendered screen's colour at a point and answers later.
    using Sampler = std::function<void(double x, double y, std::function<void(engine::Color)>)>;
    // Null: the display's own read-back (tests answer late on purpose).
    static void setSampler(Sampler s);

    ~CanvasSample() override;
    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    static engine::Color targetColor(int pass);  // passes 1 to 4
    // The output file of a word.
    static std::string outputName(const std::string& word);

    // ---- Read by tests ----
    int pass = 0;      // 0 before the first word and once every word is done
    std::string word;  // the word being sampled
    std::vector<engine::Point> pending;
    std::vector<std::vector<engine::Point>> valid = std::vector<std::vector<engine::Point>>(6);
    std::vector<std::string> written;  // output files, in order
    bool finished = false;
    std::shared_ptr<engine::Rect> background;
    std::shared_ptr<engine::Image> mask;
    engine::DisplayObjectRef backBtn;

  private:
    void nextWord();
    void startPass(int n);
    void sampleOne();
    void answer(engine::Point p, engine::Color c);
    void save();
    void stop();

    engine::Value words_;
    size_t nextIndex_ = 0;  // records are taken from the end
    std::vector<engine::DisplayObjectRef> markers_;
    engine::TimerHandle timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::canvas
