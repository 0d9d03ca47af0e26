// The new-book form "scenes.workshop.createbook": title and author fields, the
// book's language among five circle buttons, a cover picture from the photo
// library, and "start", which makes the book and opens its page editor.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/nativeui.h"
#include "engine/scene.h"

namespace scenes::workshop {

class CreateBook : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.workshop.createbook";
    static constexpr const char* kRefs = "createbook";
    static constexpr const char* kCover = "cover.png";  // in the temporary folder

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void draw(const engine::Value& params);
    void drawFrontPageEdit();
    void setLanguage(const std::string& code);
    void pickCover(bool takePhoto);
    // Checks the form and makes the book with its cover; the record, or nil
    // when refused or when no book can be made.
    engine::Value startBook();
    // "start": startBook, then the page editor on the new book.
    void start();
    void empty();

    // Read by tests and the tour.
    std::string language = "en";
    bool coverPicked = false;
    bool drawn = false;
    std::shared_ptr<engine::native::TextField> titleField, authorField;
    std::map<std::string, engine::DisplayObjectRef> languageButtons;
    std::shared_ptr<engine::Group> page, coverGroup;

  private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::workshop
