// `article_constant`: the article reader's constants, besides the shared
// fields of the display core.
#pragma once

#include <string>

#include "engine/files.h"
#include "scenes/bookreader/main_display.h"

namespace scenes::bookreader {

struct ArticleConstant : ReaderConstant {
    ArticleConstant();
    double moveCamTimeCoeff = 1.1;  // ms of camera travel per px
    double elementSize = 512;       // side of a tile
    double margeToload = 20;        // px beyond the screen within which a tile counts as visible
    // The entry's folder and base folder, stored when the scene is created.
    std::string articleFolder;
    engine::BaseDir articleDir = engine::BaseDir::Caches;
};

ArticleConstant& article_constant();

}  // namespace scenes::bookreader
