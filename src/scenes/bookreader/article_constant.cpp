/*
 * Fills in the article's layer sizes and movement limits, and shares one instance, built on first
 * use, between its callers.
 */
#include "scenes/bookreader/article_constant.h"

namespace scenes::bookreader {

ArticleConstant::ArticleConstant() {
    maxLayer = 5;
    maxWidthArray = {4100, 4100, 4141, 4182, 4306};
    maxHeightArray = {1300, 1300, 1312, 1326, 1365};
    maxXMove = 2000;
    maxYMove = 500;
    maxDistToTouch = 60;
}

ArticleConstant& article_constant() {
    static ArticleConstant c;
    return c;
}

}  // namespace scenes::bookreader
