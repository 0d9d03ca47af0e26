/*
 * Sets the story's layer sizes and limits, one width and height per layer, in an object built on
 * first use.
 */
#include "scenes/bookreader/story_constant.h"

namespace scenes::bookreader {

StoryConstant::StoryConstant() {
    maxLayer = 6;
    maxWidthArray = {1024, 1031, 1044, 1075, 1127, 1177};
    maxHeightArray = {501, 506, 511, 526, 552, 576};
    maxXMove = 250;
    maxYMove = 200;
    maxDistToTouch = 50;
}

StoryConstant& story_constant() {
    static StoryConstant c;
    return c;
}

}  // namespace scenes::bookreader
