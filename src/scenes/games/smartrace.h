// The race game "scenes.games.smartrace", on the runner engine
// (scenes/games/plateformer.h): no gravity and no jump; a finger dragged up or
// down anywhere steers the character, at most `characterSpeed` a second,
// within the band between the top bar and the ground line, into one of three
// cards stacked over the track. A tutorial hand drags the character down and
// back up until the child's first touch.
#pragma once

#include <optional>

#include "scenes/games/plateformer.h"

namespace scenes {

class SmartRace : public Runner {
  public:
    static constexpr const char* kName = "scenes.games.smartrace";
    static constexpr double characterSpeed = 1000;

    // Where the finger wants the character; absent while no finger steers.
    std::optional<double> targetY;

    void onCreate() override;
    void onShow() override;
    // Every touch on the screen.
    bool characterYMove(const engine::TouchEvent& e);
    // Card n of count: its y in the band.
    double cardY(int number, int count) const;

  protected:
    const char* themeName() const override { return "smartrace_theme.json"; }
    const char* logTag() const override { return "SMARTRACE"; }
    engine::BaseDir worldDir() const override;
    void update(double dt) override;
    void askQuestion(double x) override;
    std::shared_ptr<Card> createTarget(const engine::Value& item, int number, int count,
                                       double x) override;
    double characterStartY() const override { return 0; }
    void addCharacterBody() override;
    double imageDensity(const engine::DisplayObject&) const override { return 1; }
    double groundLine(const engine::Value& entry, const engine::DisplayObject& img,
                      double y) const override;
    bool bringCharacterForwardAtBuild() const override { return false; }
    bool switchesPlatforms() const override { return false; }

  private:
    std::optional<double> touchStartY_;  // the finger's y when its touch began in play
    double characterStartY_ = 0;
};

}  // namespace scenes
