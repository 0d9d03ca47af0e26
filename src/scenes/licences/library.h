// The word library "scenes.licences.library": a book of pages, each a picture
// of the series with ten word cards in two rows of five (favourites first,
// with a heart), turned by swiping or with the arrows; a card opens the
// zoomed word card on its word. The header leads to the dictionary and to the
// parents' gate. Built anew on every visit.
#pragma once

#include <memory>
#include <vector>

#include "engine/display.h"
#include "engine/events.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/value.h"

namespace scenes::words {

class Library : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.library";

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void gotoPage(int p);
    void nextPage() { gotoPage(currentPage + 1); }
    void previousPage() { gotoPage(currentPage - 1); }

    struct Card {
        std::shared_ptr<engine::Group> group;
        engine::Value word;
        int page = 0;
    };
    // Read by tests and the tour.
    engine::Value words;
    std::shared_ptr<engine::Group> book, header;
    std::vector<std::shared_ptr<engine::Group>> pages;
    std::vector<Card> cards;
    std::vector<engine::DisplayObjectRef> leftArrows, rightArrows;
    int currentPage = 1, nbPages = 0;

  private:
    void drawScene();
    std::shared_ptr<engine::Group> newPage(int p);
    engine::DisplayObjectRef arrow(engine::Group* page, int p, bool right);
    bool onBookTouch(const engine::TouchEvent& e);
    void openCard(const Card& c);
    bool touching_ = false;
    double startX_ = 0, bookStartX_ = 0;
    engine::TweenHandle slide_;
};

}  // namespace scenes::words
