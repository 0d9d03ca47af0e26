// The talking picture book "scenes.games.picturebook": a picture over a footer
// bar, with invisible zones over the things in it. Tapping a zone writes the
// thing's word in the footer and speaks it; the flag changes the language
// (English, French, Spanish) and says the word again; three buttons record the
// child's voice for up to six seconds, play it back and stop either. No score
// and no end: the frame's back button leaves.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/game/miniGameScene.h"
#include "engine/audio.h"
#include "engine/display.h"
#include "engine/recording.h"
#include "engine/timer.h"

namespace scenes {

class PictureBook : public app::MiniGameScene {
  public:
    static constexpr const char* kName = "scenes.games.picturebook";
    static constexpr double kRecordMs = 6000;
    static inline const std::vector<std::string> kLanguages = {"en", "fr", "es"};

    struct Zone {
        engine::Value record;
        std::string id;
        engine::DisplayObjectRef shape;
    };

    void onCreate() override;
    void onHide() override;
    void onDestroy() override;

    void resetGame();
    void activateZone(const std::shared_ptr<Zone>& zone);
    void nextLanguage();
    // The recorder's buttons.
    void tapPlay();
    void tapRec();
    void tapStop();
    bool playAvailable() const;
    bool recAvailable() const;
    bool stopAvailable() const;
    void refreshButtons();
    // The recording's name in the documents folder; nothing for an entry id
    // that is not a plain file name.
    std::optional<std::string> recordingFile() const;

    bool gameActive = false;
    std::string currentLanguage;
    std::shared_ptr<Zone> currentZone;
    bool _recording = false, _playing = false;

    std::vector<std::shared_ptr<Zone>> zones;
    engine::DisplayObjectRef picture, footer, playButton, recButton, stopButton;
    std::vector<std::pair<std::string, engine::DisplayObjectRef>> flags;
    std::shared_ptr<engine::Text> word;
    double scale = 1, xOffset = 0, footerY = 0;

  private:
    void layout();
    void addZone(const engine::Value& rec);
    void showFlag();
    void stopRecorder();
    engine::DisplayObjectRef interfacePicture(const std::string& file, double w, double h);

    std::string path_;
    engine::BaseDir pictureBase_ = engine::BaseDir::Resources;
    std::unique_ptr<engine::Recording> recorder_;
    engine::TimerHandle stopTimer_;
    engine::SoundHandle playback_;
    int playChannel_ = 0;
    bool leaving_ = false;
};

}  // namespace scenes
