// The stroke editor bench "scenes.games.letterreader2": the curve editing of
// the letter-tracing editor over the letters a to z and A to Z, a plainer
// tracing test (every curve traced on its own, 10 px lead, no voice, no end)
// and the export of the stroke table by e-mail. With a record that names a
// series it shows the first letter and its curves without buttons. Its stroke
// table is the resource copy, else the documents copy.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game/curveEditor.h"
#include "app/game/miniGameScene.h"

namespace scenes {

class LetterReader2 : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.letterreader2";
    static constexpr double kLead = 10;
    static constexpr double kStep = 0.001;
    // Configuration key of the export's recipient.
    static constexpr const char* kRecipientKey = "letterDataEmail";

    void onCreate() override;
    void onShow() override;
    void onHide() override;
    void onDestroy() override;

    std::unique_ptr<app::CurveEditor> editor;
    std::unique_ptr<app::TraceArrow> arrow;
    bool withButtons = true;
    double progress = 0;
    std::map<size_t, std::shared_ptr<engine::Line>> playCurves;  // by curve
    std::shared_ptr<engine::Rect> area;
    std::vector<engine::DisplayObjectRef> elements;

    const std::string& currentChar() const { return editor->currentChar; }
    void action(const std::string& key);
    void play();
    void sendbyEmail();
    void positionMarker();

  private:
    bool onAreaTouch(const engine::TouchEvent& e);
    void removeTraceLines();
    engine::ListenerId areaListener_ = 0;
};

}  // namespace scenes
