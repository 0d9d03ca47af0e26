// The hidden-object game "scenes.games.hiddenobject": a picture composed of
// the layers of the entry's "layers.json" (scenery and findable objects); the
// character's head at the top asks for one object at a time (the item's
// picture in its bubble, its name spoken); the child taps that object, which
// bursts and vanishes. As many questions as objects, at most six, win.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"

namespace scenes {

class HiddenObject : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.hiddenobject";
    static constexpr int kMaxQuestions = 6;

    struct LayerObject {
        engine::DisplayObjectRef object;  // null when its picture is missing
        std::string text;                 // the layer's name
        std::string picture;              // the layer's picture file
        engine::Value data;               // the layer's record
        engine::Value question;           // what the question picker reads and marks
        bool findable = false;
        bool isAnswer = false;
        bool isClicked = false;
    };

    void onCreate() override;
    void onHide() override;
    void onDestroy() override;

    void resetGame();
    void drawWorld();
    void nextQuestion();
    bool playerTap(const std::shared_ptr<LayerObject>& o);

    engine::Value layersData;                          // the file's record (nil when unreadable)
    std::vector<std::shared_ptr<LayerObject>> layers;  // drawn, bottom first
    std::map<std::string, std::shared_ptr<LayerObject>> assetList;  // findable, by name
    std::shared_ptr<LayerObject> answer;                            // of the current question
    int maxQuestions = 0;
    int currentQuestion = 1;
    double scale = 1;
    engine::Point topLeft;

  private:
    std::string folder_;
};

}  // namespace scenes
