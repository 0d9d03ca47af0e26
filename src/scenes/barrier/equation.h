// The equation gate ("scenes.barrier.equation"): a small equation with one
// missing digit (7 + ? = 12, 9 - ? = 4) above a row of the ten digits. It
// honours `target`, `callback` (wins over target) and `mode` (analytics
// "subbarrier" with "<mode>:show" at creation and "<mode>:go" when passed).
// A configured scene: its layout "barrier|equation" holds `logo` and a group
// filled by `createButtons`.
#pragma once

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/core/sceneManager.h"
#include "engine/display.h"

namespace scenes::barrier {

class EquationGate : public app::ConfiguredScene {
  public:
    static constexpr const char* kName = "scenes.barrier.equation";

    EquationGate();
    void onCreate(const engine::SceneEvent& e) override;
    void onShow(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

    // The digit row of the layout's group: ten buttons 100 apart.
    void createButtons(const engine::Value& group);
    void check(int digit);

    // A question for two numbers (3 to 12 each): "a + ? = b" or "a - ? = b".
    struct Question {
        std::string text;
        int answer = 0;
    };
    static Question makeQuestion(int a, int b);

    const Question& question() const { return question_; }

  private:
    void drawQuestion();

    Question question_;
    std::optional<std::mt19937> rng_;
    engine::Value callback_, target_, mode_;
    std::shared_ptr<engine::Group> questionGroup_;
    std::shared_ptr<engine::Text> questionText_;
    std::vector<engine::DisplayObjectRef> elements_;
};

}  // namespace scenes::barrier
