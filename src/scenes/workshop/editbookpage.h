// The workshop page editor "scenes.workshop.editbookpage": one page of a book at
// a time, with its picture (photo library or camera), its text (a multi-line
// box) and its voice (recorded during a preview); three lights tell which the
// page has. Every move and preview saves the page and the book record.
#pragma once

#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/display.h"
#include "engine/nativeui.h"
#include "engine/recording.h"
#include "engine/scene.h"

namespace scenes::workshop {

class EditBookPage : public engine::Scene {
  public:
    static constexpr const char* kName = "scenes.workshop.editbookpage";
    static constexpr const char* kRefs = "editbookpage";
    static constexpr const char* kPicked = "page.jpg";  // in the temporary folder

    void create(const engine::SceneEvent& e) override;
    void show(const engine::SceneEvent& e) override;
    void hide(const engine::SceneEvent& e) override;
    void destroy(const engine::SceneEvent& e) override;

    void draw(const engine::Value& params);
    void drawPageEdit();
    void editPageNb(int n);
    void savePage();
    void previewPage(bool record);
    void hidePreviewPage();
    void showPreviousPage();
    void showNextPage();
    void loadBackground();
    void selectImage(bool takePhoto);
    void empty();

    // Page files, relative to the documents folder.
    std::string pictureFile(int n) const;  // "<path>/img/page_<NN>.jpg"
    std::string voiceFile(
        int n) const;               // "<path>/mp3/<language>/page_<NN>.aif" (".3gp" on Android)
    std::string textsFile() const;  // "<path>/<language>.json"

    // Read by tests and the tour.
    engine::Value book;       // the record being edited (nil without one)
    engine::Value pageTexts;  // "page_<n>" -> text
    std::string language = "en";
    int current = 0;
    bool drawn = false, previewing = false;
    engine::DisplayObjectRef textLight, imageLight, voiceLight, picture;
    std::shared_ptr<engine::native::TextField> textBox;
    std::shared_ptr<engine::Group> page, pictureGroup, previewGroup, editGroup;
    std::shared_ptr<engine::Text> pageNumber, previewText;
    std::unique_ptr<engine::Recording> recording;

  private:
    struct Backed {
        std::shared_ptr<engine::Text> text;
        std::shared_ptr<engine::Rect> back;
    };
    Backed backedText(engine::Group* parent, const std::string& text, double size,
                      double width = 0);
    static void refit(const Backed& b);
    void setPreviewText(const std::string& text);
    void stopVoice();
    Backed numberText_, preview_;
    engine::SoundHandle voice_;
    int voiceChannel_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace scenes::workshop
