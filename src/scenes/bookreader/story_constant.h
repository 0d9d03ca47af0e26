// `story_constant`: the story reader's constants, besides the shared fields
// of the display core.
#pragma once

#include <string>

#include "engine/files.h"
#include "scenes/bookreader/main_display.h"

namespace scenes::bookreader {

struct StoryConstant : ReaderConstant {
    StoryConstant();
    double minDistToSwipe = 40;    // px between two move events of one touch that turn the page
    double changePageDelay = 500;  // ms of a page slide, and of the pause after a text step
    double xTextMarge = 100;
    double buttonWidth = 68, buttonHeight = 69, buttonMarge = 10;
    double frameMarge = 10, frameWidth = 10, frameRadius = 15;
    // The entry's folder and base folder, stored when the scene is created.
    std::string storyFolder;
    engine::BaseDir storyDir = engine::BaseDir::Caches;
};

StoryConstant& story_constant();

}  // namespace scenes::bookreader
