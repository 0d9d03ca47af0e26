/*
 * Shows an article as layers of tiles and keeps only those near the screen. displayArticle has the
 * shared display core build the layers, works out each layer's grid, loads the first tiles and
 * starts a listener that calls loadTiles on each frame. Those passes do nothing unless the moving
 * flag is on and the group, held weakly, still exists. initialize must come first, after the scene
 * has stored its folder in the shared constants.
 */
#include "scenes/bookreader/article_display.h"

#include <cmath>

#include "engine/log.h"
#include "engine/numbers.h"
#include "engine/runtime.h"

namespace scenes::bookreader {

namespace display = engine::display;

namespace {

void say(const std::string& line) { engine::log(ArticleDisplay::kTag + line); }

}  // namespace

// Calling this again points the shared display core back at this article after another reader has
// used it.
void ArticleDisplay::initialize(const MainInfo& mainInfo) {
    ArticleConstant& c = article_constant();
    magazineNum_ = mainInfo.number;
    dir_ = c.articleDir;
    mainDisplay().initialize(c, c.articleFolder, mainInfo.number, c.articleDir);
}

void ArticleDisplay::displayArticle(const PageRecord& data, const std::shared_ptr<PageGroup>& g) {
    if (!g) return;
    const ArticleConstant& c = article_constant();
    mainDisplay().displayGroup(data, g, DisplayMode::Article, std::nullopt);
    g->group->name = "article.group";
    for (int n = 1; n <= int(g->layerArray.size()); ++n) {
        // Layer 1 is 4100 by 1300, so it gets floor(8.01) + 1 = 9 columns and floor(2.54) + 1 = 3
        // lines, the last of each only partly filled.
        LayerGroup& l = g->layerArray[size_t(n - 1)];
        // Layer sizes come from the article's data: held to a count of tiles an int keeps.
        l.maxLine =
            engine::clampedTo<int>(std::floor(c.height(n) / c.elementSize), 0, 1 << 20, 0) + 1;
        l.maxColumn =
            engine::clampedTo<int>(std::floor(c.width(n) / c.elementSize), 0, 1 << 20, 0) + 1;
    }
    currentGroup_ = g;
    // loadTiles does nothing while the flag is off, so it is raised for this one pass, or the
    // article would open without tiles.
    setIsMoving(true);
    loadTiles();
    setIsMoving(false);
    // One listener serves every later call. It captures this object, so cleanGroup has to run
    // before the object goes away.
    if (!loader_)
        loader_ = engine::runtime().addEnterFrameListener(
            [this](const engine::FrameEvent&) { loadTiles(); });
}

// Tests each tile's place on screen, loads those that came near and drops those that left. With a
// screen 1024 wide and layer 1 at rest, left is -1538, so columns 3 to 6 are kept: column 3 ends
// at -2, within the 20 px margin, and column 6 starts at 1022.
void ArticleDisplay::loadTiles() {
    auto g = currentGroup_.lock();
    if (!isMoving_ || !g) return;
    const ArticleConstant& c = article_constant();
    const double W = display::contentWidth(), H = display::contentHeight();
    const double size = c.elementSize, marge = c.margeToload;
    auto inside = [marge](double v, double screen) { return v > -marge && v < screen + marge; };
    for (int n = 1; n <= int(g->layerArray.size()); ++n) {
        LayerGroup& l = g->layerArray[size_t(n - 1)];
        const double ox = l.group->x, oy = l.group->y;
        // Layers are centred on the screen, so the grid starts at a negative offset when the layer
        // is larger.
        const double left = (W - c.width(n)) / 2, top = (H - c.height(n)) / 2;
        for (int line = 1; line <= l.maxLine; ++line) {
            const double y0 = top + (line - 1) * size, y1 = y0 + size;
            // The last test catches a tile larger than the screen, whose two edges both lie
            // outside while it covers everything between.
            const bool inY =
                inside(y0 + oy, H) || inside(y1 + oy, H) || (y0 + oy < 0 && y1 + oy > H);
            for (int column = 1; column <= l.maxColumn; ++column) {
                const double x0 = left + (column - 1) * size, x1 = x0 + size;
                const bool inX =
                    inside(x0 + ox, W) || inside(x1 + ox, W) || (x0 + ox < 0 && x1 + ox > W);
                const int index = articleTileIndex(line, column, l.maxColumn);
                auto it = l.tiles.find(index);
                if (inX && inY) {
                    // An entry means the tile is loaded or is known to be missing.
                    if (it != l.tiles.end()) continue;
                    // The entry is made before the file is looked for, so a missing tile is marked
                    // once and not searched for again on each frame.
                    TileElement& e = l.tiles[index];
                    auto path = mediaPath(c.articleFolder, "",
                                          articleTileFile(magazineNum_, n, index), false, kTag);
                    auto tile = path && engine::files::exists(*path, dir_)
                                    ? display::newImage(l.group.get(), *path, dir_)
                                    : nullptr;
                    if (!tile) {
                        e.emptyElement = true;
                        continue;
                    }
                    tile->anchorX = tile->anchorY = 0;
                    tile->x = x0;
                    tile->y = y0;
                    tile->name = "article.tile" + std::to_string(n) + "_" + std::to_string(index);
                    // Tiles go under whatever else the layer holds, such as animations placed
                    // there before the tile came near.
                    l.group->toBack(tile.get());
                    e.object = tile;
                } else if (it != l.tiles.end() && it->second.object) {
                    if (auto* img = dynamic_cast<engine::Image*>(it->second.object.get());
                        img && img->texture()) {
                        // Only the texture is held; the image itself is removed below. Past 12
                        // textures the oldest is let go.
                        left_.push_back(img->texture());
                        if (left_.size() > kKeptTiles) left_.pop_front();
                    }
                    it->second.object->removeSelf();
                    // Erasing the entry lets the tile load again when it comes back. Entries of
                    // missing tiles have no object and stay until the group is cleaned.
                    l.tiles.erase(it);
                }
            }
        }
    }
}

void ArticleDisplay::stopLoader() {
    if (loader_) engine::runtime().removeListener(loader_);
    loader_ = 0;
}

// The core removes the tile images along with the layers. The kept textures are let go here, since
// nothing else empties that list.
void ArticleDisplay::cleanGroup(PageGroup* g) {
    mainDisplay().cleanGroup(g);
    currentGroup_.reset();
    left_.clear();
    stopLoader();
}

// An article has no text to set, so this call from the interaction engine is only logged.
void ArticleDisplay::setTextContent(PageGroup&) { say("no page in article"); }

void ArticleDisplay::launchAnimation(PageGroup& g, int animIndex) {
    mainDisplay().launchAnimation(g, animIndex);
}

void ArticleDisplay::removeAnimation(PageGroup& g, int animIndex) {
    mainDisplay().removeAnimation(g, animIndex);
}

}  // namespace scenes::bookreader
