// The zoomed word card "scenes.licences.zoom": one word as a large card in
// the middle with its neighbours peeping in at the edges, swiped like a
// carousel; the card's heart marks the word a favourite, its watch button
// plays the word's video and its game button starts the word's own game. The
// header leads to the library, the dictionary and the parents' gate. Built
// anew on every visit, on the position it is given.
#pragma once

#include <memory>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/scene.h"
#include "engine/value.h"

namespace scenes::words {

class Zoom : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.zoom";
    static constexpr double timeto = 300;

    void create(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // One carousel step to the word at that position.
    void gotoPage(long position);
    void nextPage() { gotoPage(currentWord + 1); }
    void previousPage() { gotoPage(currentWord - 1); }
    // Only the card in the middle shows its buttons and heart.
    void showControls();
    void TransitionBack();

    // Read by tests and the tour.
    engine::Value words;
    long nbWords = 0, currentWord = 0;
    double Space = 0, cardWidth = 641;
    // The previous, current and next cards.
    std::shared_ptr<engine::Group> thumb0, thumb, thumb2;
    std::shared_ptr<engine::Group> header;
    engine::DisplayObjectRef background;

  private:
    void drawScene(long position);
    std::shared_ptr<engine::Group> getThumb(const engine::Value& word, double x);
    std::shared_ptr<engine::Group> getThumbFromId(long position, double x);
    bool onCardTouch(const engine::TouchEvent& e);
    void toggleHeart(const engine::Value& word, engine::Group& heart);
    void watch(const engine::Value& word);
    void playGame(const engine::Value& word);
    void slide(const std::shared_ptr<engine::Group>& card, double x, bool removeAfter);
    double restY() const;
    bool touching_ = false;
    double startX_ = 0, startCards_[3] = {0, 0, 0};
};

}  // namespace scenes::words
