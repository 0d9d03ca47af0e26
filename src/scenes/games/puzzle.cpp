#include "scenes/games/puzzle.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "app/core/contentServices.h"
#include "app/game/mainGame.h"
#include "app/game/prepare.h"
#include "app/gameConf/gameConf.h"
#include "app/sheets/puzzlesets.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/outline.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "scenes/games/puzzleanimation.h"

namespace scenes {

using engine::BaseDir;
using engine::Point;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger plog("PUZZLE");

// The frame's wood background (its play area is drawn from a copy of it).
constexpr const char* kWood = "Assets/game/background.jpg";

long long rnd(long long lo, long long hi) { return engine::runtime().random(lo, hi); }

// A traced mask: its outline in mask pixels from the top-left, and its bounds.
struct Traced {
    std::vector<Point> points;
    engine::Bounds bounds;
};

// Every mask is traced once for the run, on worker threads, all the masks of a
// set at once (each is a whole-picture file: decoding and tracing them one by
// one held the opening frame for a fifth of a second); later visits reuse them.
std::map<std::string, std::shared_future<std::vector<Point>>>& traces() {
    static std::map<std::string, std::shared_future<std::vector<Point>>> m;
    return m;
}

void prepareMasks(const std::vector<std::string>& paths) {
    std::vector<std::string> missing;
    for (const auto& p : paths)
        if (!traces().count(p)) missing.push_back(p);
    if (missing.empty()) return;
    auto futures = engine::outline::traceFiles(missing, BaseDir::Resources);
    for (size_t i = 0; i < missing.size(); ++i) traces().emplace(missing[i], futures[i]);
}

std::vector<std::string> maskPaths(const std::string& set) {
    std::vector<std::string> out;
    const app::PuzzleSetData& grid = app::loadSetData(set);
    const std::string folder = app::puzzleSetFolder(set);
    for (int i = 1; i <= grid.cols * grid.lines; ++i)
        out.push_back(folder + "piece" + std::to_string(i) + ".png");
    return out;
}

// The picture a tapped tile's game cuts, drawn and decoded while the tile
// bounces; the game takes both when it starts.
struct Ahead {
    std::string path;  // the entry's folder, for a drawn local picture
    std::string filename;
    std::shared_ptr<engine::Texture> texture;
    // The frame's wood, which the play area's copy needs whole at the opening.
    std::shared_ptr<engine::Texture> wood;
};
Ahead& ahead() {
    static Ahead a;
    return a;
}

void decodeAhead(const std::string& path, BaseDir dir) {
    auto t = engine::textures::load(path, dir);
    if (t) engine::textures::decodeAhead(*t);
    ahead().texture = std::move(t);
}

void decodeWoodAhead() {
    auto t = engine::textures::load(kWood, BaseDir::Resources);
    if (t) engine::textures::decodeAhead(*t);
    ahead().wood = std::move(t);
}

std::string localPicture() { return "puzzle" + std::to_string(rnd(1, 3)) + ".png"; }

// At the tap on a jigsaw's tile: its set's masks traced and its picture decoded
// while the tile bounces.
const bool preparesPuzzle =
    app::gamePrepare::registerPreparer("scenes.games.puzzle", [](const Value& entry) {
        const Value& s = entry.get("set");
        const std::string set = s.isNil() ? std::string(app::kDefaultPuzzleSet) : s.asString();
        if (app::puzzleSetName(set) == set) prepareMasks(maskPaths(set));
        ahead() = {};
        decodeWoodAhead();
        // The picture drawn at the tap (a random set's).
        const Value& d = entry.get("imageData");
        if (d.isTable()) {
            const std::string picture =
                d.get("path").asString() + "/" + d.get("filename").asString();
            if (app::safePath(picture) && app::safeComponent(d.get("filename").asString()))
                decodeAhead(picture, app::baseDirOf(d.get("dir")).value_or(app::contentDir()));
            return;
        }
        const Value& path = entry.get("path");
        if (entry.get("imageSource").asString() != "local" || !path.isString()) return;
        ahead().path = path.asString();
        ahead().filename = localPicture();
        const std::string picture = ahead().path + "/" + ahead().filename;
        if (app::safePath(picture)) decodeAhead(picture, BaseDir::Resources);
    });
const bool preparesAnimatedPuzzle =
    app::gamePrepare::registerPreparer("scenes.games.puzzleanimation", [](const Value&) {
        prepareMasks(maskPaths("set4"));
        ahead() = {};
        decodeWoodAhead();
        decodeAhead(PuzzleAnimation::kPicture, BaseDir::Resources);
    });

const Traced* tracedMask(const std::string& path) {
    static std::map<std::string, Traced> cache;
    if (auto it = cache.find(path); it != cache.end()) return &it->second;
    prepareMasks({path});
    Traced t;
    t.points = traces().at(path).get();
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
    // Held from here by the game (the wood by the frame built below).
    const auto wood = std::move(ahead().wood);
    ahead() = {};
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
        // The picture drawn at the tap on the tile, else drawn now.
        const bool drawn = !ahead().filename.empty() && contentData.get("path").isString() &&
                           contentData.get("path").asString() == ahead().path;
        d.set("filename", drawn ? ahead().filename : localPicture());
        ahead().filename.clear();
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
    toBake.clear();
    pieceArray.clear();
    puzzleImage.reset();
}

// ---------------------------------------------------------------- pieces

void Puzzle::resetGame() {
    stopAll();
    if (!animated && frame) frame->showRoundedRect(true);
    addPieces();
    after(200, [this] {
        if (frame)
            frame->startStarter(nullptr, [this] {
                bakeAll();
                movePieces();
            });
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

namespace {

double sharedArea(const engine::Bounds& a, const engine::Bounds& b) {
    const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
    const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

bool Puzzle::spread(const std::vector<Reach>& reach, const std::vector<Point>& prefer,
                    const std::function<bool(size_t, const engine::Bounds&)>& allowed,
                    const std::function<double(const engine::Bounds&)>& penalty,
                    std::vector<Point>& out) const {
    const double W = display::contentWidth(), H = display::contentHeight(), m = kScatterMargin;
    const double step = std::max(4.0, std::min(W, H) / 48);
    const size_t n = reach.size();
    out.assign(n, Point{});
    std::vector<engine::Bounds> boxes(n);
    std::vector<double> area(n), covered(n, 0);
    for (size_t i = 0; i < n; ++i)
        area[i] =
            std::max(1.0, (reach[i].left + reach[i].right) * (reach[i].top + reach[i].bottom));
    bool all = true;
    for (size_t i = 0; i < n; ++i) {
        const Reach& r = reach[i];
        const double x0 = m + r.left, x1 = W - m - r.right, y0 = m + r.top, y1 = H - m - r.bottom;
        bool found = false, fits = false;
        double best = 0;
        Point chosen = prefer[i];
        for (double y = y0; y <= std::max(y0, y1); y += step)
            for (double x = x0; x <= std::max(x0, x1); x += step) {
                const engine::Bounds b = r.at({x, y});
                if (!allowed(i, b)) continue;
                // Piece i lies over the earlier ones and under none yet.
                double over = 0, worst = 0;
                for (size_t j = 0; j < i; ++j) {
                    const double s = sharedArea(b, boxes[j]);
                    over += s;
                    worst = std::max(worst, (covered[j] + s) / area[j]);
                }
                const bool ok = worst <= kMostCovered;
                const double d = std::hypot(x - prefer[i].x, y - prefer[i].y);
                const double cost = over + penalty(b) + 0.01 * d * d;
                if (!found || (ok && !fits) || (ok == fits && cost < best)) {
                    found = true;
                    fits = ok;
                    best = cost;
                    chosen = {x, y};
                }
            }
        all = all && fits;
        out[i] = chosen;
        boxes[i] = r.at(chosen);
        for (size_t j = 0; j < i; ++j) covered[j] += sharedArea(boxes[i], boxes[j]);
    }
    return all;
}

void Puzzle::aimScatter() {
    // Each piece's cell centre goes to a place in its band (the left band's
    // destination x is where the piece's left edge goes): the left-band pieces
    // reach into the left band below the back button, the top-band ones into the
    // top band right of it; both may lie over the board's edge, the less the better.
    const double W = display::contentWidth(), H = display::contentHeight(), m = kScatterMargin;
    engine::Bounds back{0, 0, 0, 0};
    if (auto b = app::MainGame::currentBackButton(); b && b->isOnStage()) back = b->contentBounds();
    std::vector<bool> leftBand;
    for (auto& p : pieceArray) leftBand.push_back(p->destination.y >= kTopBand);
    const engine::Bounds picture{centreX - ratio * iWidth / 2, centreY - ratio * iHeight / 2,
                                 centreX + ratio * iWidth / 2, centreY + ratio * iHeight / 2};
    auto allowed = [&](size_t i, const engine::Bounds& b) {
        const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
        const bool inLeft = cy > kTopBand && b.xMin < kLeftBand;
        if (leftBand[i]) return inLeft && b.yMin >= back.yMax + m;
        return !inLeft && cx > kLeftBand && b.yMin < kTopBand && b.xMin >= back.xMax + m;
    };
    auto penalty = [&](const engine::Bounds& b) { return 0.5 * sharedArea(b, picture); };
    // The pieces at the picture's size when the bands hold them so, else smaller.
    const double factors[] = {1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.45, 0.4};
    std::vector<Point> at;
    double f = 1;
    for (double tried : factors) {
        f = tried;
        std::vector<Reach> reach;
        std::vector<Point> prefer;
        for (auto& p : pieceArray) {
            sizePiece(*p, f);
            const engine::Bounds b = p->group->contentBounds();
            reach.push_back(
                {p->fakeX - b.xMin, b.xMax - p->fakeX, p->fakeY - b.yMin, b.yMax - p->fakeY});
            const bool left = p->destination.y >= kTopBand;
            prefer.push_back(left
                                 ? Point{p->destination.x + reach.back().left + m, p->destination.y}
                                 : p->destination);
        }
        if (spread(reach, prefer, allowed, penalty, at)) break;
        if (tried == factors[std::size(factors) - 1])
            log()("the scatter leaves a piece covered more than it should at " +
                  std::to_string(int(W)) + "x" + std::to_string(int(H)));
    }
    for (size_t i = 0; i < pieceArray.size(); ++i) {
        Piece& p = *pieceArray[i];
        sizePiece(p, 1);  // whole until the scatter
        p.scatterScale = f;
        p.translationX = at[i].x - p.fakeX;
        p.translationY = at[i].y - p.fakeY;
    }
}

void Puzzle::sizePiece(Piece& p, double s) {
    for (auto* o : {p.outline.get(), p.shadow.get()})
        if (o) o->xScale = o->yScale = s;
}

void Puzzle::addPieces() {
    for (auto& p : pieceArray)
        if (p->group) p->group->removeSelf();
    pieceArray.clear();
    finished = false;
    computeDestinations();
    std::vector<Point> left = destinations;

    const std::string folder = app::puzzleSetFolder(set);
    prepareMasks(maskPaths(set));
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
    toBake.clear();
    scattered = false;
    for (auto& p : pieceArray) {
        if (!p->group) continue;
        drawOutline(*p, scale);
        attachDrag(p);
        // Shown once drawn into its pictures; the whole picture stands in till then.
        p->group->isVisible = false;
        toBake.push_back(p);
    }
    if (puzzleImage && !puzzleImage->isVisible) {
        puzzleImage->isVisible = true;
        standIn = true;
    }
    // A few pieces a frame from the next one: drawing them all held the opening
    // frame for 25 to 40 ms.
    if (!baker)
        baker = onEnterFrame([this](const engine::FrameEvent&) {
            for (int i = 0; i < kPiecesAFrame && !toBake.empty(); ++i) {
                bakePiece(*toBake.front());
                toBake.erase(toBake.begin());
            }
            if (toBake.empty()) bakeAll();
        });
}

void Puzzle::bakeAll() {
    for (auto& p : toBake) bakePiece(*p);
    toBake.clear();
    if (baker) stopListening(baker);
    baker = 0;
    if (standIn && puzzleImage) puzzleImage->isVisible = false;
    standIn = false;
    if (!scattered) aimScatter();
    scattered = true;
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

    auto shadow = display::newPolygon(p.group.get(), p.shadowBaseX, p.shadowBaseY, pts);
    shadow->setFillColor({0, 0, 0, 0.5});
    shadow->xScale = shadow->yScale = maskRatio;
    p.shadow = shadow;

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
    p.outline = outline;
}

void Puzzle::bakePiece(Piece& p) {
    if (!p.group) return;
    // Each part is drawn once into a picture at its size on screen: a frame then
    // draws pictures, not picture-filled outlines.
    auto bake = [&](const engine::DisplayObjectRef& obj) -> engine::DisplayObjectRef {
        auto poly = std::dynamic_pointer_cast<engine::Polygon>(obj);
        if (!poly) return obj;  // drawn already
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
        // On top: the shadow first, then the outline over it.
        auto img = display::newImageFromTexture(p.group.get(), tex, b.x - a.x, b.y - a.y);
        img->x = (a.x + b.x) / 2;
        img->y = (a.y + b.y) / 2;
        return img;
    };
    p.shadow = bake(p.shadow);
    p.outline = bake(p.outline);
    // The picture's centre may sit off the polygon's by a part of a pixel.
    p.basex = p.outline->x;
    p.basey = p.outline->y;
    p.shadowBaseX = p.shadow->x;
    p.shadowBaseY = p.shadow->y;
    p.rest = restOf(p);
    p.group->isVisible = true;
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
                 // A piece waiting smaller grows to its size about its centre.
                 engine::runtime().tweens().cancel(p->outline.get());
                 engine::runtime().tweens().cancel(p->shadow.get());
                 sizePiece(*p, 1);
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
        const double delay = k * 100.0;
        tween(p->group,
              {.props = {engine::by("x", p->translationX), engine::by("y", p->translationY)},
               .time = 700,
               .delay = delay,
               .easing = engine::easing::outQuad});
        if (p->scatterScale != 1)
            for (auto& o : {p->outline, p->shadow})
                tween(o, {.props = {{"xScale", p->scatterScale}, {"yScale", p->scatterScale}},
                          .time = 700,
                          .delay = delay,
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
