// Players of the canvases and the boards without an end: colouring (pencils
// or pots), scratching the cover off a picture, the photo booth and the
// sticker board.
#include <algorithm>

#include "engine/nativeui.h"
#include "scenes/canvas/grattage.h"
#include "scenes/canvas/maincanvas.h"
#include "scenes/games/photobooth.h"
#include "scenes/games/stickers.h"
#include "walker/players/moves.h"

namespace {

using namespace walker::moves;
using engine::Point;

// Back and forth over an area in one touch, rows `step` apart.
void scrub(walker::Play& p, const engine::Bounds& area, double step) {
    std::vector<Point> pts;
    bool right = true;
    for (double y = area.yMin; y <= area.yMax + step / 2; y += step) {
        pts.push_back({right ? area.xMin : area.xMax, std::min(y, area.yMax)});
        pts.push_back({right ? area.xMax : area.xMin, std::min(y, area.yMax)});
        right = !right;
    }
    p.app.drag(pts);
}

// Takes the first pencil (or pot) and colours the whole sheet, rows closer than the brush.
void playColouring(walker::Play& p) {
    p.app.advance(500);
    auto* c = scene<scenes::canvas::MainCanvas>();
    if (!c) return;
    const char* tool = c->pots ? "canvas.pot1" : "canvas.pencil1";
    if (!p.app.tapNamed(tool)) {
        p.note(std::string("canvas: no ") + tool + " to take");
        return;
    }
    p.app.advance(300);
    const double step = std::max(5.0, 0.6 * (c->brush ? c->brush->settings.lineWidth : 27));
    const auto* layer = c->paintLayer ? c->paintLayer->parent() : nullptr;
    const Point mid = layer ? layer->localToContent(c->portX, c->portY) : Point{c->portX, c->portY};
    scrub(p,
          {mid.x - c->portWidth / 2 + 5, mid.y - c->portHeight / 2 + 5,
           mid.x + c->portWidth / 2 - 5, mid.y + c->portHeight / 2 - 5},
          step);
    p.app.advance(500);
    if (c->brush && !c->brush->ended)
        p.note("canvas: the whole sheet is coloured and the game goes on");
}
WALKER_PLAYER("scenes.canvas.maincanvas", playColouring);

// Rubs the whole picture free.
void playScratch(walker::Play& p) {
    p.app.advance(500);
    auto* g = scene<scenes::canvas::Grattage>();
    if (!g) return;
    const double cx = engine::display::contentWidth() / 2,
                 cy = engine::display::contentHeight() / 2;
    scrub(p,
          {cx - g->areaWidth / 2 + 2, cy - g->areaHeight / 2 + 2, cx + g->areaWidth / 2 - 2,
           cy + g->areaHeight / 2 - 2},
          30);
    p.app.advance(500);
    if (g->brush && !g->brush->ended)
        p.note("grattage: the whole picture is rubbed and the game goes on");
}
WALKER_PLAYER("scenes.canvas.grattage", playScratch);

// No end: moves the character a little, takes a photo (the album then has one
// to show), then leaves by the back button.
void playPhotoBooth(walker::Play& p) {
    p.app.advance(1000);
    if (auto ch = p.app.find("photobooth.character"); ch && shown(*ch)) {
        const Point c = centre(*ch);
        drag(p, c, {c.x + 80, c.y + 40}, 6);
    }
    if (auto cam = p.app.find("photobooth.cameraButton"); cam && tapVisible(p, cam)) {
        if (advanceUntil(
                p, [] { return engine::native::alertOpen(); }, 5000)) {
            p.app.tapNamed("alertButton1");
            p.app.advance(500);
            p.note("photo booth: a photo taken");
        }
    }
    back(p, "photobooth.back");
}
WALKER_PLAYER("scenes.games.photobooth", playPhotoBooth);

// No end: drags one picture of the strip onto the board, then leaves by the back button.
void playStickers(walker::Play& p) {
    p.app.advance(1000);
    if (auto pic = p.app.find("stickers.item1"); pic && shown(*pic)) {
        const Point c = centre(*pic);
        const Point to{engine::display::contentWidth() / 2.0,
                       engine::display::contentHeight() / 2.0};
        trace(p, {c, to});
    }
    back(p, "stickers.back");
}
WALKER_PLAYER("scenes.games.stickers", playStickers);

}  // namespace
