#include "scenes/games/puzzle.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "app/core/contentServices.h"
#include "app/game/mainGame.h"
#include "app/gameConf/gameConf.h"
#include "app/sheets/puzzlesets.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/texture.h"

namespace scenes {

using engine::BaseDir;
using engine::Point;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger plog("PUZZLE");

long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

// A traced mask: its outline in mask pixels from the top-left, and its bounds.
struct Traced {
    std::vector<Point> points;
    engine::Bounds bounds;
};

// Every mask is traced once for the run; later visits reuse the outline.
const Traced* tracedMask(const std::string& path) {
    static std::map<std::string, Traced> cache;
    if (auto it = cache.find(path); it != cache.end()) return &it->second;
    auto tex = engine::textures::load(path, BaseDir::Resources);
    if (!tex) return nullptr;
    engine::Image mask(tex, tex->width(), tex->height());
    Traced t;
    const double hw = tex->width() / 2.0, hh = tex->height() / 2.0;
    for (const Point& p : mask.traceOutline()) t.points.push_back({p.x + hw, p.y + hh});
    if (t.points.size() < 3) return nullptr;
    t.bounds = {t.points[0].x, t.points[0].y, t.points[0].x, t.points[0].y};
    for (const Point& p : t.points) {
        t.bounds.xMin = std::min(t.bounds.xMin, p.x);
        t.bounds.yMin = std::min(t.bounds.yMin, p.y);
        t.bounds.xMax = std::max(t.bounds.xMax, p.x);
        t.bounds.yMax = std::max(t.bounds.yMax, p.y);
    }
    return &cache.emplace(path, std::move(t)).first->second;
}

std::string describe(const Value& v) {
    if (v.isString()) return v.asString();
    if (v.isNumber()) return std::to_string(v.asNumber());
    if (v.isBool()) return v.asBool() ? "true" : "false";
    if (v.isTable()) return "table";
    return "nil";
}

}  // namespace

// ---------------------------------------------------------------- creation

void Puzzle::onCreate() {
    tutorial = "puzzle";
    settlePicture();

    // The set's grid (its descriptor is checked before any name becomes a path).
    const Value& requested = contentData.get("set");
    if (animated) {
        set = "set4";
    } else if (requested.isNil()) {
        set = std::string(app::kDefaultPuzzleSet);
    } else if (requested.isString() &&
               app::puzzleSetName(requested.asString()) == requested.asString()) {
        set = requested.asString();
    } else {
        throw std::runtime_error("no puzzle set \"" + describe(requested) +
                                 "\": module 'Assets.puzzle." + describe(requested) +
                                 ".setData' not found");
    }
    const app::PuzzleSetData& grid = app::loadSetData(set);
    if (!contentData.get("settings").isTable()) contentData.set("settings", engine::Table::make());
    nbColumns = grid.cols;
    nbLines = grid.lines;
    nbPieces = nbColumns * nbLines;

    // The picture.
    auto pictureTexture = engine::textures::load(texture, textureDir);
    if (!pictureTexture) throw std::runtime_error("no picture \"" + texture + "\"");
    iWidth = pictureTexture->width();
    iHeight = pictureTexture->height();

    writeFrameOptions();
    auto& f = buildFrame();
    afterFrame();

    ratio = std::min(playW / iWidth, playH / iHeight);
    maskRatio = std::min(iWidth / maskWidth, iHeight / maskHeight);
    puzzleImage = display::newImage(f.activityLayer.get(), texture, textureDir);
    if (!puzzleImage) throw std::runtime_error("no picture \"" + texture + "\"");
    puzzleImage->x = centreX;
    puzzleImage->y = centreY;
    puzzleImage->xScale = puzzleImage->yScale = ratio;
    puzzleImage->isVisible = false;
    puzzleImage->name = "puzzleImage";

    resetGame();
}

void Puzzle::settlePicture() {
    if (contentData.get("imageSource").asString() == "local" &&
        !contentData.get("imageData").isTable()) {
        Value d(engine::Table::make());
        d.set("filename", "puzzle" + std::to_string(rnd(1, 3)) + ".png");
        d.set("path", contentData.get("path"));
        d.set("dir", engine::baseDirName(BaseDir::Resources));
        contentData.set("imageData", d);
    }
    const Value& d = contentData.get("imageData");
    if (!d.isTable()) {
        plog("Content Data is : ");
        if (auto t = contentData.asTable())
            for (const auto& [k, v] : t->entries()) plog(k + " = " + describe(v));
        throw std::runtime_error("no imageData in game data");
    }
    texture = d.get("path").asString() + "/" + d.get("filename").asString();
    // The picture's name comes from content: it becomes a path only once checked.
    if (!app::safePath(texture) || !app::safeComponent(d.get("filename").asString()))
        throw std::runtime_error("refused picture path \"" + texture + "\"");
    textureDir = app::baseDirOf(d.get("dir")).value_or(app::contentDir());
    contentData.set("texture", texture);
    contentData.set("textureDir", engine::baseDirName(textureDir));
}

void Puzzle::writeFrameOptions() {
    const double W = display::contentWidth(), H = display::contentHeight();
    playW = W - 250 - 10;
    playH = H - 10 - 200;
    centreX = 250 + playW / 2;
    centreY = 200 + playH / 2;
    useBoardLayout(800, 600);
    contentData.set("woodBackground", true);
}

void Puzzle::onDestroy() {
    pieceArray.clear();
    puzzleImage.reset();
}

// ---------------------------------------------------------------- pieces

void Puzzle::resetGame() {
    stopAll();
    if (!animated && frame) frame->showRoundedRect(true);
    addPieces();
    after(200, [this] {
        if (frame) frame->startStarter(nullptr, [this] { movePieces(); });
    });
}

void Puzzle::computeDestinations() {
    // Half the pieces in the left band, two to a row (the left edges of its
    // halves), the others spread along the top band.
    destinations.clear();
    const int h = nbPieces / 2;
    for (int j = 1; j <= h; ++j)
        destinations.push_back({kLeftBand / 2 * ((j - 1) % 2),
                                kTopBand + (std::floor((j - 1) / 2.0) + 0.5) * 2 * playH / h});
    for (int j = 1; j <= nbPieces - h; ++j)
        destinations.push_back({kLeftBand + (j - 1) * playW / (nbPieces - h), kTopBand / 3});
}

void Puzzle::aimScatter(Piece& p, Point destination) {
    // The piece's cell centre goes to the destination, moved just enough that the
    // whole piece, shadow included, stays on the screen; in the left band the
    // destination's x is where the piece's left edge goes.
    const engine::Bounds b = p.group->contentBounds();
    const double W = display::contentWidth(), H = display::contentHeight();
    const bool leftBand = destination.y >= kTopBand;
    if (leftBand) destination.x += p.fakeX - b.xMin + kScatterMargin;
    auto fit = [](double want, double lo, double hi) {
        return lo <= hi ? std::clamp(want, lo, hi) : (lo + hi) / 2;
    };
    double left = kScatterMargin, top = kScatterMargin;
    // Nor may it cover the back button: a top-band piece keeps right of it, a
    // left-band one below it.
    if (auto back = app::MainGame::currentBackButton(); back && back->isOnStage()) {
        const engine::Bounds k = back->contentBounds();
        if (leftBand)
            top = std::max(top, k.yMax + kScatterMargin);
        else
            left = std::max(left, k.xMax + kScatterMargin);
    }
    // A top-band piece lies mostly right of the left band, whatever its tabs.
    if (!leftBand) left = std::max(left, kLeftBand - (b.xMax - b.xMin) / 2 + 1);
    const double x =
        fit(destination.x, p.fakeX - b.xMin + left, W - kScatterMargin - (b.xMax - p.fakeX));
    const double y =
        fit(destination.y, p.fakeY - b.yMin + top, H - kScatterMargin - (b.yMax - p.fakeY));
    p.translationX = x - p.fakeX;
    p.translationY = y - p.fakeY;
}

void Puzzle::addPieces() {
    for (auto& p : pieceArray)
        if (p->group) p->group->removeSelf();
    pieceArray.clear();
    finished = false;
    computeDestinations();
    std::vector<Point> left = destinations;

    const std::string folder = app::puzzleSetFolder(set);
    double absMinX = 0, absMaxX = 0;
    bool any = false;
    for (int i = 1; i <= nbPieces; ++i) {
        auto p = std::make_shared<Piece>();
        p->nb = i;
        const Traced* t = tracedMask(folder + "piece" + std::to_string(i) + ".png");
        if (!t) {
            log()("no mask " + folder + "piece" + std::to_string(i) + ".png");
            continue;
        }
        p->outlineData = t->points;
        p->minX = t->bounds.xMin;
        p->minY = t->bounds.yMin;
        p->maxX = t->bounds.xMax;
        p->maxY = t->bounds.yMax;
        absMinX = any ? std::min(absMinX, p->minX) : p->minX;
        absMaxX = any ? std::max(absMaxX, p->maxX) : p->maxX;
        any = true;

        p->group = display::newGroup(frame->activityLayer.get());
        p->group->name = "puzzlePiece" + std::to_string(i);
        if (animated) p->group->anchorChildren = true;
        p->group->x = centreX;
        p->group->y = centreY;
        p->group->xScale = p->group->yScale = ratio;

        // The centre of the piece's cell on the screen: the picture is shown
        // `ratio` times its size about the play area's centre.
        const int line = (i - 1) / nbColumns, col = (i - 1) % nbColumns;
        const double colW = ratio * iWidth / nbColumns, lineH = ratio * iHeight / nbLines;
        p->fakeX = std::floor(centreX + (col + 0.5) * colW - ratio * iWidth / 2 + 0.5);
        p->fakeY = std::floor(centreY + (line + 0.5) * lineH - ratio * iHeight / 2 + 0.5);
        const size_t pick = size_t(rnd(1, (long long)left.size()) - 1);
        p->destination = left[pick];
        left.erase(left.begin() + long(pick));
        pieceArray.push_back(p);
    }
    if (!any) return;
    scale = maskWidth / (absMaxX - absMinX);
    for (auto& p : pieceArray) {
        if (!p->group) continue;
        drawOutline(*p, scale);
        p->rest = restOf(*p);
        aimScatter(*p, p->destination);
        attachDrag(p);
    }
}

void Puzzle::drawOutline(Piece& p, double s) {
    std::vector<Point> pts;
    pts.reserve(p.outlineData.size());
    for (const Point& q : p.outlineData) pts.push_back({q.x * s, q.y * s});
    const double w = (p.maxX - p.minX) * s, h = (p.maxY - p.minY) * s;
    const double cx = (p.minX + p.maxX) / 2 * s, cy = (p.minY + p.maxY) / 2 * s;
    p.outlineW = w;
    p.outlineH = h;
    p.basex = maskRatio * (cx - maskWidth / 2);
    p.basey = maskRatio * (cy - maskHeight / 2);
    p.shadowBaseX = p.basex + 8;
    p.shadowBaseY = p.basey + 8;

    // Each part is drawn once into a picture at its size on screen: a frame then
    // draws pictures, not picture-filled outlines.
    auto bake = [&](const std::shared_ptr<engine::Polygon>& poly) -> engine::DisplayObjectRef {
        // The piece stands unturned at its place: its units map to the screen by
        // its scale alone.
        engine::Bounds covered;
        auto tex = display::renderToTexture(*poly, &covered);
        if (!tex) return poly;                             // drawn as it is
        const engine::Point off = p.group->childOffset();  // groups placed by their centre
        engine::Point a = p.group->contentToLocal(covered.xMin, covered.yMin);
        engine::Point b = p.group->contentToLocal(covered.xMax, covered.yMax);
        a = {a.x - off.x, a.y - off.y};
        b = {b.x - off.x, b.y - off.y};
        poly->removeSelf();
        auto img = display::newImageFromTexture(p.group.get(), tex, b.x - a.x, b.y - a.y);
        img->x = (a.x + b.x) / 2;
        img->y = (a.y + b.y) / 2;
        return img;
    };

    auto shadow = display::newPolygon(p.group.get(), p.shadowBaseX, p.shadowBaseY, pts);
    shadow->setFillColor({0, 0, 0, 0.5});
    shadow->xScale = shadow->yScale = maskRatio;
    p.shadow = bake(shadow);

    auto outline = display::newPolygon(p.group.get(), p.basex, p.basey, pts);
    // The whole picture spans iWidth by iHeight picture pixels, laid so that it
    // coincides with the picture beneath when the piece is at its place.
    engine::Paint fill = engine::Paint::image(texture, textureDir);
    fill.scaleX = iWidth / (w * maskRatio);
    fill.scaleY = iHeight / (h * maskRatio);
    // The offset is a fraction of the scaled fill: the box's centre shows the
    // picture at 0.5 + offset.
    fill.x = (cx - maskWidth / 2) / (w * fill.scaleX);
    fill.y = (cy - maskHeight / 2) / (h * fill.scaleY);
    outline->fill = fill;
    if (outlineWidth > 0) {
        outline->stroke = engine::Paint::solid({1, 1, 1, 0.9});
        outline->strokeWidth = outlineWidth;
    }
    outline->xScale = outline->yScale = maskRatio;
    p.outline = bake(outline);
    // The picture's centre may sit off the polygon's by a part of a pixel.
    p.basex = p.outline->x;
    p.basey = p.outline->y;
    p.shadowBaseX = p.shadow->x;
    p.shadowBaseY = p.shadow->y;
}

engine::Point Puzzle::restOf(const Piece&) const { return {centreX, centreY}; }

const engine::Logger& Puzzle::log() const { return plog; }

void Puzzle::attachDrag(const std::shared_ptr<Piece>& piece) {
    std::weak_ptr<Piece> weak = piece;
    piece->drag = drag(
        piece->group,
        {.began =
             [weak](const engine::TouchEvent&) {
                 auto p = weak.lock();
                 if (!p) return;
                 p->group->parent()->toFront(p->group.get());
                 p->outline->x = p->basex - 20;
                 p->outline->y = p->basey - 20;
                 p->isFocus = true;
                 p->markX = p->group->x;
                 p->markY = p->group->y;
             },
         .moved =
             [weak](const engine::TouchEvent& e) {
                 auto p = weak.lock();
                 if (!p) return;
                 const double W = display::contentWidth(), H = display::contentHeight();
                 const double x = std::clamp(e.x, 50.0, W + 50), y = std::clamp(e.y, 50.0, H + 50);
                 p->group->x = x - e.xStart + p->markX;
                 p->group->y = y - e.yStart + p->markY;
             },
         .ended =
             [this, weak](const engine::TouchEvent&) {
                 auto p = weak.lock();
                 if (!p) return;
                 p->outline->x = p->basex;
                 p->outline->y = p->basey;
                 p->isFocus = false;
                 const Point place = p->rest;
                 if (std::hypot(p->group->x - place.x, p->group->y - place.y) < maxDist) {
                     // Set straight in its place, so that it lies on the picture.
                     p->group->x = place.x;
                     p->group->y = place.y;
                     p->group->rotation = 0;
                     flashToBack(*p);
                     p->isPlaced = true;
                     onPlaced(*p);
                 }
                 for (auto& q : pieceArray)
                     if (!q->isPlaced) return;
                 puzzleFinished();
             },
         .accept = [this](const engine::TouchEvent&) { return frame && frame->canPlay; }});
}

void Puzzle::movePieces() {
    int k = 0;
    for (auto& p : pieceArray) {
        ++k;
        if (!p->group) continue;
        tween(p->group,
              {.props = {engine::by("x", p->translationX), engine::by("y", p->translationY)},
               .time = 700,
               .delay = k * 100.0,
               .easing = engine::easing::outQuad});
    }
}

// ---------------------------------------------------------------- placing and the end

void Puzzle::flashToBack(Piece& p) {
    corelib::commonUI::winSound();
    p.shadow->isVisible = false;
    if (p.drag) p.drag->stop();
    p.outline->filter = engine::Filter{"brightness", {{"intensity", 0}}};
    if (auto burst = corelib::commonUI::explosion(frame->activityLayer.get(), true)) {
        const double bw = p.outlineW * maskRatio * ratio, bh = p.outlineH * maskRatio * ratio;
        burst->xScale = burst->yScale = std::min(bw / 256.0, bh / 170.0);
        // Where the piece shows, the burst's layer being the piece's.
        const engine::Bounds at = p.outline->contentBounds();
        const Point c =
            frame->activityLayer->contentToLocal((at.xMin + at.xMax) / 2, (at.yMin + at.yMax) / 2);
        burst->x = c.x;
        burst->y = c.y;
        playBurst(burst);
    }
    auto outline = p.outline;
    tween(outline,
          {.props = {{"fill.effect.intensity", 0.6}}, .time = 500, .onComplete = [this, outline] {
               tween(outline, {.props = {{"fill.effect.intensity", 0}}, .time = 500});
           }});
    std::weak_ptr<engine::Group> group = p.group;
    after(1200, [this, outline, group] {
        auto g = group.lock();
        if (!g || !g->parent()) return;
        if (outline->filter) outline->filter->params["intensity"] = 0;
        g->parent()->toBack(g.get());
        if (frame && frame->roundedRect && frame->roundedRect->parent())
            frame->roundedRect->parent()->toBack(frame->roundedRect.get());
    });
}

void Puzzle::puzzleFinished() {
    if (finished) return;
    finished = true;
    log()("every piece is in: the whole picture comes");
    if (frame) frame->showRoundedRect(false);
    for (auto& p : pieceArray) {
        if (!p->group) continue;
        if (!animated || p->outline->filter) {
            if (!p->outline->filter)
                p->outline->filter = engine::Filter{"brightness", {{"intensity", 0}}};
            tween(p->outline, {.props = {{"fill.effect.intensity", 1}}, .time = 500});
        }
        std::weak_ptr<engine::Group> g = p->group;
        after(500, [g] {
            if (auto gg = g.lock()) gg->isVisible = false;
        });
    }
    after(500, [this] {
        if (!puzzleImage) return;
        puzzleImage->isVisible = true;
        puzzleImage->filter = engine::Filter{"brightness", {{"intensity", pictureFlash()}}};
        tween(puzzleImage, {.props = {{"fill.effect.intensity", 0}},
                            .time = 1000,
                            .onComplete = [this] { finishingEnd(); }});
    });
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.puzzle", scenes::Puzzle);
