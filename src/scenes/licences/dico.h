// The picture dictionary "scenes.licences.dico": one word over its full-screen
// picture, written large under three language flags (a flag writes it in its
// language for the rest of the visit), a strip of word cards six a page along
// the bottom to pick another, and a back button to the zoomed card on the word
// shown. Built anew on every visit, in English.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "engine/value.h"

namespace scenes::words {

class Dico : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.licences.dico";

    void create(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    // The word record at that list position, else the one whose `id` is id,
    // with its position.
    std::optional<std::pair<engine::Value, long>> getWordFromId(long id) const;
    void gotoWord(long id);
    void gotoPage(int p);
    void wordplay(const std::string& lang);
    void gotoZoom();

    struct Card {
        std::shared_ptr<engine::Group> group;
        engine::Value word;
    };
    // Read by tests and the tour.
    engine::Value words;
    long currentWord = 0;
    std::string activeLang = "en";
    std::shared_ptr<engine::Group> strip;
    std::vector<std::shared_ptr<engine::Group>> pages;
    std::vector<Card> cards;
    std::vector<engine::DisplayObjectRef> leftArrows, rightArrows, flags;
    engine::DisplayObjectRef background, back;
    std::shared_ptr<engine::Text> wordText;
    int nbPages = 0;

  private:
    void drawScene(long position);
    void addHeader();
    void showWord(const engine::Value& word);
    std::shared_ptr<engine::Group> newPage(int p);
    engine::DisplayObjectRef arrow(engine::Group* page, int p, bool right);
    std::string textOf(const engine::Value& word) const;
    engine::TweenHandle slide_;
};

}  // namespace scenes::words
