// The keypad gate ("scenes.barrier.basic"): the sum of two small numbers typed
// on an on-screen keypad and confirmed with OK. It reads no params: passed,
// it always opens the configured parents' home.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"

namespace scenes::barrier {

class KeypadGate : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.barrier.basic";

    void create(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;

    // A key's value: "0".."9" or "<".
    void press(const std::string& key);
    void ok();

    const std::string& question() const { return question_; }  // "4 + 7 = "
    int answer() const { return answer_; }
    // The entry as typed: digits without leading zeros, "0" when empty. Kept as
    // text, so however many digits are typed nothing overflows.
    const std::string& entry() const { return entry_; }
    std::string shownText() const { return question_ + entry_; }

  private:
    void drawQuestion();
    void refresh();

    std::string question_, entry_ = "0";
    int answer_ = 0;
    std::shared_ptr<engine::Text> text_;
    // Handed to the fade home for removal: background, logo, keys 1 to 9.
    std::shared_ptr<std::vector<engine::DisplayObjectRef>> elements_;
};

}  // namespace scenes::barrier
