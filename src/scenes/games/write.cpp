/*
 * Runs a join-the-dots game over a hidden picture, one sequence after another. drawNextSequence
 * finishes the sequence just drawn, advances current, and then sets up the next one or calls
 * reveal. screenTouchInk inks a line whenever the finger reaches the next dot and calls
 * drawNextSequence at the last. current counts from 1, with 0 before the first sequence, while
 * currentDot counts from 0.
 */
#include "scenes/games/write.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/log.h"

namespace scenes {

using engine::BaseDir;
using engine::Point;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger wlog("WRITE");

// Left squared and compared with kReach squared, which spares the square root.
double dist2(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

}  // namespace

void Write::onCreate() {
    tutorial = "puzzle";
    const double SW = display::contentWidth(), SH = display::contentHeight();
    const double ratio = useBoardLayout(800, 600);
    auto& f = buildFrame();
    auto* layer = f.activityLayer.get();
    const double halfW = SW / 2, halfH = SH / 2;

    const std::string bg = std::string(app::ASSET_FOLDER) + "game/background.jpg";
    if (engine::files::exists(bg, BaseDir::Resources))
        background = display::newImage(layer, bg, BaseDir::Resources);
    if (background) {
        background->x = halfW;
        background->y = halfH;
    } else {
        wlog("no background \"" + bg + "\"");
    }

    // The hidden picture, at its own size; without it the sheet keeps the nominal size.
    const std::string path = contentData.get("path").asString() + "/img.jpg";
    const auto base = app::baseDirOf(contentData.get("dir")).value_or(app::contentDir());
    if (app::safePath(path) && engine::files::exists(path, base))
        picture = display::newImage(layer, path, base);
    if (picture) {
        pictureW = picture->width();
        pictureH = picture->height();
    } else {
        wlog("no picture \"" + path + "\"");
        // convertPosition measures from the sheet's corner, so the size must be set even without a
        // picture.
        pictureW = ratio * 800;
        pictureH = ratio * 600;
    }
    auto white = display::newRect(layer, halfW, halfH, pictureW, pictureH);
    white->setFillColor({1, 1, 1, 1});
    white->name = "writeSheet";
    sheet = white;
    if (picture) {
        picture->x = halfW;
        picture->y = halfH;
        picture->alpha = 0;
        picture->name = "writePicture";
        layer->toFront(picture.get());
    }
    // Both groups come after the sheet and the picture, so ink and dots are drawn above them.
    drawingLayer = display::newGroup(layer);
    drawingLayer->name = "writeDrawing";
    dotsLayer = display::newGroup(layer);
    dotsLayer->name = "writeDots";

    sequences = app::basedots::ofEntry(contentData);
    current = 0;
    if (sequences.empty()) nothingToPlay("no sequence of two dots or more");
}

void Write::onShow() {
    onTouch([this](const engine::TouchEvent& e) { return screenTouchInk(e); });
    if (frame->roundedRect) frame->roundedRect->isVisible = false;
    frame->startStarter([this] { drawNextSequence(); });
}

// Sequence points are offsets from the sheet's top left corner. On 1000 by 700 content a 600 by
// 400 picture has that corner at (200, 150), so (50, 20) becomes (250, 170).
Point Write::convertPosition(Point p) const {
    return {display::contentWidth() / 2 - pictureW / 2 + p.x,
            display::contentHeight() / 2 - pictureH / 2 + p.y};
}

// ---------------------------------------------------------------- sequences

void Write::drawSequence(size_t s) {
    const auto& seq = sequences[s - 1];
    dots.clear();
    for (auto& p : seq.sequence) dots.push_back(convertPosition(p));
    currentDot = 0;
    circles.assign(dots.size(), nullptr);
    numbers.assign(dots.size(), nullptr);
    lines.clear();
    // A sequence no one could draw past ends at once, so the game can always end.
    if (dots.size() < 2) {
        wlog("sequence " + std::to_string(s) + " has fewer than two dots");
        drawNextSequence();
        return;
    }
    frame->showRoundedRect(true);
    const bool closed = seq.closed();
    for (size_t k = 0; k < dots.size(); ++k) {
        auto c = display::newCircle(dotsLayer.get(), dots[k].x, dots[k].y, 20);
        c->setFillColor({0, 0, 0, 1});
        c->name = "writeDot";
        circles[k] = c;
        // The last dot of a closed sequence gets no number: four dots read 1, 2, 3. Its entry in
        // numbers stays null, which removeDot allows for.
        if (closed && k + 1 == dots.size()) continue;
        engine::TextOptions o;
        o.text = std::to_string(k + 1);
        o.font = app::globals().fawnFont;
        o.fontSize = 20;
        auto t = display::newText(dotsLayer.get(), o, dots[k].x, dots[k].y);
        t->setFillColor({1, 1, 1, 1});
        t->name = "writeNumber";
        numbers[k] = t;
    }
    // Circles made later may cover number 1, so it is raised again.
    if (numbers[0]) dotsLayer->toFront(numbers[0].get());
}

void Write::drawNextSequence() {
    // Skipped on the first call, when current is 0 and nothing has been drawn.
    if (current >= 1 && current <= sequences.size()) {
        const auto& done = sequences[current - 1];
        if (done.fill) {
            std::vector<Point> corners;
            for (auto& p : done.shape()) corners.push_back(convertPosition(p));
            if (corners.size() >= 3) {
                double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
                for (auto& p : corners) {
                    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                }
                // Placed by the middle of the corners' bounding box: x from 100 to 300 and y from
                // 50 to 150 give (200, 100).
                auto poly =
                    display::newPolygon(drawingLayer.get(), (x0 + x1) / 2, (y0 + y1) / 2, corners);
                poly->setFillColor(done.color);
                poly->strokeWidth = done.strokewidth;
                poly->setStrokeColor(done.strokecolor);
                poly->name = "writeShape";
                shapes.push_back(poly);
            }
            for (auto& l : lines) l->removeSelf();
        }
        // Drops only the references. Lines of an unfilled sequence stay on drawingLayer until
        // reveal fades it.
        lines.clear();
    }
    ++current;
    if (current > sequences.size()) {
        dots.clear();
        reveal();
        return;
    }
    drawSequence(current);
}

void Write::reveal() {
    // Keeps the win from being scheduled twice. It follows the picture's fade-in or, without a
    // picture, a delay of the same length.
    if (revealed) return;
    revealed = true;
    tween(drawingLayer, engine::tweenOver({{"alpha", 0}}, kRevealMs));
    auto win = [this] { won(); };
    if (picture)
        tween(picture, engine::tweenOver({{"alpha", 1}}, kRevealMs, win));
    else
        after(kRevealMs, win);
}

// ---------------------------------------------------------------- drawing

void Write::removeDot(size_t k) {
    if (k < circles.size() && circles[k]) circles[k]->removeSelf(), circles[k].reset();
    if (k < numbers.size() && numbers[k]) numbers[k]->removeSelf(), numbers[k].reset();
}

void Write::drawRubber(double x, double y) {
    if (rubber) rubber->removeSelf();
    rubber = display::newLine(drawingLayer.get(), {dots[currentDot], {x, y}});
    rubber->setStrokeColor({0, 0, 0, 1});
    rubber->strokeWidth = kLineWidth;
    rubber->name = "writeRubber";
}

bool Write::screenTouchInk(const engine::TouchEvent& e) {
    // Ensures that a current and a next dot exist for the indexing below; between sequences and
    // after the last there is none.
    if (dots.empty() || currentDot + 1 >= dots.size()) return false;
    const Point finger{e.x, e.y};
    if (e.phase == engine::TouchPhase::Began) {
        drawing = dist2(finger, dots[currentDot]) < kReach * kReach;
        if (drawing) drawRubber(e.x, e.y);
        return true;
    }
    if (!drawing) return true;
    // Only the next dot is tested, so none can be skipped. One stroke can run through several
    // dots, since currentDot moves on while the finger stays down.
    if (dist2(finger, dots[currentDot + 1]) < kReach * kReach) {
        if (rubber) rubber->removeSelf(), rubber.reset();
        auto line = display::newLine(drawingLayer.get(), {dots[currentDot], dots[currentDot + 1]});
        line->setStrokeColor({0, 0, 0, 1});
        line->strokeWidth = kLineWidth;
        line->name = "writeLine";
        lines.push_back(line);
        removeDot(currentDot);
        ++currentDot;
        if (currentDot + 1 == dots.size()) {
            removeDot(currentDot);
            // drawNextSequence refills or empties dots, so the method must return right after it:
            // drawRubber would index the changed list. With drawing off, the next sequence needs a
            // fresh touch at its first dot.
            drawing = false;
            drawNextSequence();
            return true;
        }
    }
    if (e.phase == engine::TouchPhase::Moved)
        drawRubber(e.x, e.y);
    else {
        // A lifted or cancelled touch loses its loose line, but finished lines stay and the next
        // touch resumes from currentDot.
        if (rubber) rubber->removeSelf(), rubber.reset();
        drawing = false;
    }
    return true;
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.write", scenes::Write);
