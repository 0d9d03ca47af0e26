/*
 * Runs a puzzle in which pieces are dragged, one at a time, from a tray on the right to their
 * place in a picture on the left. onCreate() builds the board and resetGame() starts the round.
 * From there nextPiece() announces a piece and enables its drag, dropped() either sends it back or
 * calls clearPiece(), and the end of that piece's fade calls nextPiece() again until the list runs
 * out. W, the picture's right edge, divides the two areas and decides at which size a piece is
 * shown. currentPiece counts from 1, with 0 meaning that none has been announced.
 */
#include "scenes/games/audiopuzzle.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace scenes {

using engine::BaseDir;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger plog("AUDIOPUZZLE");

// The picture's natural size, without drawing it.
bool naturalSize(const std::string& file, BaseDir base, double& w, double& h) {
    // The texture is loaded just to read its size. A zero side counts as failure, because callers
    // divide by these numbers.
    auto t = engine::textures::load(file, base);
    if (!t) return false;
    w = t->width();
    h = t->height();
    return w > 0 && h > 0;
}

}  // namespace

void AudioPuzzle::onCreate() {
    if (!contentData.get("settings").isTable())
        contentData.set("settings", Value(engine::Table::make()));
    useBoardLayout(800, 600);
    tutorial = "puzzle";
    // The frame has to come before build(), which puts its objects into the frame's activity
    // layer.
    buildFrame();
    build();
    // Happens when the entry lists no pieces or when each id was refused; a missing picture alone
    // does not drop a piece.
    if (pieces.empty()) {
        nothingToPlay("no piece to lay");
        return;
    }
    resetGame();
}

void AudioPuzzle::onDestroy() {
    // The drag callbacks hold weak pointers to the pieces, so after this they find nothing to
    // move.
    pieces.clear();
    picture.reset();
    trayFrame.reset();
}

engine::DisplayObjectRef AudioPuzzle::image(engine::Group& g, const std::string& file, double w,
                                            double h) {
    // Callers have to expect null: a missing file is logged and the game goes on without that
    // picture.
    if (!engine::files::exists(file, base) || w <= 0 || h <= 0) {
        plog("no picture \"" + file + "\"");
        return nullptr;
    }
    return display::newImageRect(&g, file, base, w, h);
}

void AudioPuzzle::build() {
    auto& layer = *frame->activityLayer;
    const double SW = display::contentWidth(), SH = display::contentHeight();
    folder_ = contentData.get("path").asString();
    if (!folder_.empty() && !app::safePath(folder_)) {
        plog("the entry's folder \"" + folder_ + "\" cannot be a path");
        folder_.clear();
    }
    auto inFolder = [this](const std::string& name) {
        return folder_.empty() ? name : folder_ + "/" + name;
    };

    // The picture, from the resources or else the caches; its folder serves the rest.
    const std::string bg = inFolder("background.png");
    double pw = 0, ph = 0;
    base = BaseDir::Resources;
    if (!engine::files::exists(bg, base) && engine::files::exists(bg, BaseDir::Caches))
        base = BaseDir::Caches;
    if (naturalSize(bg, base, pw, ph)) {
        // The picture fills the screen's height and its width follows. With SH = 600, a picture of
        // 1200 by 1200 gives imgscale 0.5 and W = 600.
        imgscale = SH / ph;
        W = imgscale * pw;
        picture = display::newImageRect(&layer, bg, base, W, SH);
        picture->x = W / 2;
        picture->y = SH / 2;
        picture->name = "puzzlePicture";
    } else {
        plog("no picture \"" + bg + "\"");
        imgscale = 1;
        W = SW * 0.75;
    }

    // The tray frame, from the resources, fills the room right of the picture
    // (wider or narrower than drawn at other shapes of screen): its cards hold the pieces.
    const double trayW = SW - W;
    const std::string licence = contentData.get("licence").asString();
    if (app::safeComponent(licence)) {
        const std::string tf =
            app::contentPath() + "/interface/" + licence + "/all/puzzle_frame.png";
        double fw = 0, fh = 0;
        if (naturalSize(tf, BaseDir::Resources, fw, fh)) {
            trayFrame = display::newImageRect(&layer, tf, BaseDir::Resources, trayW, SH);
            trayFrame->x = W + trayW / 2;
            trayFrame->y = SH / 2;
        } else {
            plog("no tray frame \"" + tf + "\"");
        }
    }

    // The pieces the tray lays out (those whose id can name files and a text
    // key) at their size over the picture.
    struct Laid {
        Value rec;
        std::string file;
        double w = 0, h = 0;
    };
    // The list is read from index 1. A refused piece takes no number and no cell, since numbering
    // starts later, from the accepted ones.
    Value list = contentData.get("settings").get("pieces");
    std::vector<Laid> laid;
    for (size_t i = 1; i <= list.size(); ++i) {
        Value rec = list.at(i);
        const std::string id = rec.get("id").asString();
        if (!app::safeComponent(id)) {
            plog("piece refused: id \"" + id + "\"");
            continue;
        }
        const std::string file = inFolder(id + ".png");
        double nw = 0, nh = 0;
        if (!naturalSize(file, base, nw, nh)) {
            plog("no piece picture \"" + file + "\"");
            // A piece without a picture counts as 200 by 200, so it still gets a cell, a name and
            // an area to drag.
            nw = nh = 200;
        }
        laid.push_back({rec, file, nw * imgscale, nh * imgscale});
    }
    // Every piece lies on the screen: rows of a quarter of its height (more, and
    // lower, when the pieces need them), in one column or in two, whichever
    // leaves the pieces larger; a piece larger than its cell shrinks to it.
    constexpr double kLabelRoom = 40 + 30;  // its name below it, and the margins
    const int n = int(laid.size());
    auto layout = [&](int cols) {
        // Rounds up, with at least four rows: 7 pieces in two columns need 4 rows, 9 need 5.
        const int rows = std::max(4, (n + cols - 1) / cols);
        return std::pair<double, double>{trayW / cols, SH / rows};
    };
    // The scale of the piece that would shrink most, capped at 1. In a cell of 200 by 150, a piece
    // of 240 by 100 gives the smaller of 180 / 240 and 80 / 100, so 0.75.
    auto smallest = [&](int cols) {
        auto [cw, ch] = layout(cols);
        double least = 1;
        for (const auto& l : laid)
            least = std::min({least, 0.9 * cw / l.w, std::max(0.0, ch - kLabelRoom) / l.h});
        return least;
    };
    // A tie keeps one column, and up to four pieces are never split.
    const int cols = n > 4 && smallest(2) > smallest(1) ? 2 : 1;
    const auto [cellW, cellH] = layout(cols);
    int k = 0;
    for (const Laid& l : laid) {
        const Value& rec = l.rec;
        const std::string id = rec.get("id").asString();
        auto p = std::make_shared<Piece>();
        p->id = ++k;
        p->name = id;
        namespace cn = app::contentNumbers;
        const std::string where = entryName() + " piece " + id;
        // This is the piece's own scale over the picture; the member imgscale of the game, used
        // for the targets below, is the picture's.
        p->imgscale = cn::scaleOr(rec, "scale", 1, where);
        const std::string& file = l.file;
        const double w = l.w, h = l.h, s = p->imgscale;
        // k starts at 1, hence the k - 1: with two columns, piece 3 lands in row 2, column 1.
        const int row = (k - 1) / cols + 1, col = (k - 1) % cols + 1;
        const double trayX = W + cellW * (col - 0.5);
        // The centre lies 20 above the middle of the cell, which leaves room for the name below.
        const double y = cellH * (row - 0.5) - 20;
        p->startx = trayX;
        p->starty = y;
        // Coordinates are given in the picture's own pixels and scaled with it: x = 400 at
        // imgscale 0.5 becomes 200 on the screen.
        p->targetx = cn::coordinateOr(rec, "x", 0, where) * imgscale;
        p->targety = cn::coordinateOr(rec, "y", 0, where) * imgscale;

        // Drawn at w * s by h * s, the size the dragged piece takes on over the picture, so the
        // two match when it is laid down.
        if (auto m = image(layer, inFolder(id + "_nb.png"), w * s, h * s)) {
            m->x = p->targetx;
            m->y = p->targety;
            m->name = "piece" + std::to_string(k) + "_nb";
            p->marker = m;
        }
        engine::TextOptions o;
        o.text = app::_t(id);
        o.font = app::globals().fawnFont;
        o.fontSize = 30;
        p->label = display::newText(&layer, o);
        p->label->setFillColor({0.25, 0.15, 0.05, 1});
        if (p->label->width() > 0.95 * cellW)
            p->label->xScale = p->label->yScale = 0.95 * cellW / p->label->width();
        const double labelH = p->label->height() * p->label->yScale;
        p->label->x = trayX;
        p->label->y = cellH * row - 10 - labelH / 2;
        // The piece in the tray fits its cell above its name.
        const double room = cellH - labelH - 30;
        // In a cell 150 high with a label 36 high, room is 84, so a piece 100 high is limited to
        // 0.84. When no room is left, the height is ignored and the width alone decides.
        p->trayScale = std::min({1.0, 0.9 * cellW / w, room > 0 ? room / h : 1.0});

        // This copy stays in the tray while the piece is dragged away; nextPiece() dims it once
        // the piece is done.
        if (auto b = image(layer, file, w * p->trayScale, h * p->trayScale)) {
            b->x = trayX;
            b->y = y;
            b->name = "piece" + std::to_string(k) + "_bg";
            p->background = b;
        }

        p->piece = display::newGroup(&layer);
        p->piece->name = "piece" + std::to_string(k);
        p->piece->x = trayX;
        p->piece->y = y;
        // The group's content has its full size and only the group is scaled, so a tween of its
        // scale is enough to resize the piece.
        p->piece->xScale = p->piece->yScale = p->trayScale;
        if (!image(*p->piece, file, w, h)) {
            // Nothing to see, but the place still takes the drag: play goes on.
            auto hit = display::newRect(p->piece.get(), 0, 0, w, h);
            hit->alpha = 0;
            hit->isHitTestable = true;
        }
        // The voices in the chosen language where the entry has them, else its
        // French recordings.
        const auto& texts = app::translations();
        const std::string lang = texts.getContextLanguage("games", texts.getLanguage("en"));
        auto spoken = [&](const std::string& stem) {
            // For id "cat" and language "en" this tries audio/cat_en.wav, then settles for
            // audio/cat_fr.wav without checking that it exists.
            const std::string own = inFolder("audio/" + stem + "_" + lang + ".wav");
            return engine::files::exists(own, base) ? own : inFolder("audio/" + stem + "_fr.wav");
        };
        p->voice = spoken(id);
        p->announcement = spoken("place_" + id);
        pieces.push_back(p);
    }
    // Done after the whole list is built; otherwise markers and names of later pieces would lie
    // over earlier ones.
    for (auto& p : pieces) layer.toFront(p->piece.get());
    for (auto& p : pieces) {
        preloadSound(p->voice, base);
        preloadSound(p->announcement, base);
    }
}

void AudioPuzzle::resetGame() {
    stopAll();
    after(200, [this] {
        // nextPiece() adds one before it uses the number, so 0 makes the first piece come up.
        currentPiece = 0;
        if (frame) frame->startStarter(nullptr, [this] { nextPiece(); });
    });
}

void AudioPuzzle::nextPiece() {
    if (!frame) return;
    // Skipped on the first call, when no piece came before. Later it clears away the piece just
    // placed.
    if (currentPiece >= 1 && currentPiece <= int(pieces.size())) {
        auto& p = *pieces[size_t(currentPiece - 1)];
        if (p.piece) p.piece->removeSelf();
        if (p.marker) p.marker->removeSelf();
        if (p.background) p.background->alpha = 0.5;
    }
    ++currentPiece;
    if (currentPiece > int(pieces.size())) {
        won();
        return;
    }
    auto p = pieces[size_t(currentPiece - 1)];
    play(p->announcement);
    p->active = true;
    // The drag is kept in the piece itself, so a shared pointer in its callbacks could keep the
    // piece alive through its own member.
    std::weak_ptr<Piece> weak = p;
    p->drag = drag(p->piece, {.began =
                                  [this, weak](const engine::TouchEvent& e) {
                                      if (auto q = weak.lock()) dragged(*q, e);
                                  },
                              .moved =
                                  [this, weak](const engine::TouchEvent& e) {
                                      if (auto q = weak.lock()) dragged(*q, e);
                                  },
                              .ended =
                                  [this, weak](const engine::TouchEvent& e) {
                                      if (auto q = weak.lock()) dropped(*q, e);
                                  }});
}

void AudioPuzzle::dragged(Piece& p, const engine::TouchEvent& e) {
    if (!p.active) return;
    // The position is the tray place plus the finger's travel. From startx 700, a touch that goes
    // from 710 to 410 puts the piece at x = 400.
    p.piece->x = p.startx + (e.x - e.xStart);
    p.piece->y = p.starty + (e.y - e.yStart);
    // away means the piece has its tray size. The flag flips as x crosses W, so a resize starts
    // once per crossing rather than on each move; the running one is cancelled first, since both
    // would drive the same scale.
    if (p.away && p.piece->x < W) {
        p.away = false;
        if (p.sizing) p.sizing->cancel();
        p.sizing = tween(p.piece,
                         engine::tweenOver({{"xScale", p.imgscale}, {"yScale", p.imgscale}}, 1000));
    } else if (!p.away && p.piece->x > W) {
        if (p.sizing) p.sizing->cancel();
        p.sizing = tween(
            p.piece, engine::tweenOver({{"xScale", p.trayScale}, {"yScale", p.trayScale}}, 1000));
        p.away = true;
    }
}

void AudioPuzzle::dropped(Piece& p, const engine::TouchEvent& e) {
    if (!p.active) return;
    // Takes in the release point before the distance is measured.
    dragged(p, e);
    // Adds the horizontal and vertical offsets: 12 to the side and 9 down count as 21.
    const double d = std::abs(p.piece->x - p.targetx) + std::abs(p.piece->y - p.targety);
    if (d < kNear) {
        clearPiece(p);
    } else {
        if (p.sizing) p.sizing->cancel();
        p.sizing = tween(p.piece, engine::tweenOver({{"x", p.startx},
                                                     {"y", p.starty},
                                                     {"xScale", p.trayScale},
                                                     {"yScale", p.trayScale}},
                                                    1000));
    }
    p.away = true;
}

void AudioPuzzle::clearPiece(Piece& p) {
    // Placed: it takes no more drags, so it moves the game on once.
    p.active = false;
    if (p.drag) p.drag->stop();
    // Starts the brightness at 0, so that the tween of the effect's intensity below has a value to
    // raise.
    p.piece->filter = engine::Filter{"brightness", {{"intensity", 0}}};
    auto burst = corelib::commonUI::explosion(frame->activityLayer.get(), true, p.piece);
    playBurst(burst, [this] {
        if (frame && frame->endType.empty()) frame->canPlay = true;
    });
    // Copies of the pointers keep both objects available to the callback, which runs after this
    // function and its reference have ended.
    auto piece = p.piece;
    auto marker = p.marker;
    // The fades wait for the voice to finish. Only the piece's own fade calls nextPiece(), which
    // then removes the piece and its marker; a second such call would skip a piece.
    play(p.voice, [this, piece, marker] {
        tween(piece, engine::tweenOver({{"fill.effect.intensity", 0.6}}, 500));
        if (marker) tween(marker, engine::tweenOver({{"alpha", 0}}, 1200));
        tween(piece, engine::tweenOver({{"alpha", 0}}, 1200, [this] { nextPiece(); }));
    });
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.audiopuzzle", scenes::AudioPuzzle);
