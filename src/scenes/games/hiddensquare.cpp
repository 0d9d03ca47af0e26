/*
 * Deals pictures cut into squares and asks which square matches a model shown beside them. The
 * starter's callback calls nextImage, which draws a picture, lays out its squares and flies them
 * in; taps go to tapSquare, which sends a wrong square away or, on the right one, clears the board
 * and deals again until winCount reaches kTarget. A square's gone flag and the scene's finished
 * flag are what keep taps during the flights from counting twice. Departing squares outlive the
 * bits list, held by their own tweens.
 */
#include "scenes/games/hiddensquare.h"

#include <stdexcept>

#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/core/imageManager.h"
#include "app/game/contentNumbers.h"
#include "app/game/gameTools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes {

using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger slog("HIDDENSQUARE");

long long rnd(long long n) { return app::gameTools::draw(n); }

}  // namespace

// Fits the picture into the screen less 200 across and 100 down, where ratio is height over width.
// For 1024 x 768 and 0.75 the room is 824 x 668; the height shrinks to 618, the second test
// changes nothing, leftSpace is 1024 - 824 - 10 = 190 and a square measures 206 x 206. At most one
// of the two tests shrinks the area, apart from rounding.
HiddenSquare::Layout HiddenSquare::layoutFor(double screenW, double screenH, double ratio) {
    Layout l;
    l.areaW = screenW - 200;
    l.areaH = screenH - 100;
    if (l.areaW * ratio < l.areaH) l.areaH = l.areaW * ratio;
    if (l.areaH / ratio < l.areaW) l.areaW = l.areaH / ratio;
    l.leftSpace = screenW - l.areaW - 10;
    l.squareW = l.areaW / kColumns;
    l.squareH = l.areaH / kLines;
    return l;
}

void HiddenSquare::onCreate() {
    tutorial = "hiddensquare";
    winCount = 0;
    finished = false;
    // A licence passed in the scene's parameters wins over the entry's own.
    licence = params.get("license").isString() ? params.get("license").asString()
                                               : contentData.get("licence").asString();
    useBoardLayout();
    contentData.set("showscore", true);
    contentData.set("woodBackground", true);
    auto& f = buildFrame();
    // Each right tap adds one point, so the score reaches this target on the tap that wins.
    f.setTarget(kTarget);
    // The first picture flies in at the countdown's last frame.
    f.startStarter(nullptr, [this] { nextImage(); });
}

void HiddenSquare::onDestroy() {
    bits.clear();
    model.reset();
}

// Picks a point 400 beyond one of the four edges, random along that edge, with a random angle. The
// time is the base plus a random share of it, so squares that start together do not all arrive
// together.
HiddenSquare::Offscreen HiddenSquare::getRandomPosition(double timeScale) {
    const double W = display::contentWidth(), H = display::contentHeight();
    Offscreen o{};
    const long long side = rnd(100);
    if (side <= 25) {
        o.x = -400;
        o.y = double(rnd((long long)H));
    } else if (side <= 50) {
        o.x = double(rnd((long long)W));
        o.y = -400;
    } else if (side <= 75) {
        o.x = double(rnd((long long)W));
        o.y = H + 400;
    } else {
        o.x = W + 400;
        o.y = double(rnd((long long)H));
    }
    o.time = timeScale + double(rnd((long long)timeScale));
    o.rotation = double(rnd(360));
    return o;
}

void HiddenSquare::nextImage() {
    if (!frame || finished) return;
    // A failing picture bank is treated like an empty one: the error is logged and the nil record
    // ends the deal below.
    try {
        picture = app::imageManager().getRandomDownloadedImageData(licence, "png43");
    } catch (const std::exception& e) {
        slog(std::string("no picture bank: ") + e.what());
        picture = Value();
    }
    if (!picture.isTable()) {
        // The frame alone: its back button leaves.
        slog("no \"png43\" picture of the series \"" + licence + "\" on the device");
        return;
    }
    const std::string rel =
        picture.get("path").asString() + "/" + picture.get("filename").asString();
    const engine::BaseDir base = app::baseDirOf(picture.get("dir")).value_or(app::contentDir());
    // The paint stays None when the path is refused or the file is missing, and the test below
    // then stops before any square is made.
    engine::Paint fill;
    if (app::safePath(rel) && engine::files::exists(rel, base))
        fill = engine::Paint::image(rel, base);
    if (fill.kind == engine::Paint::Kind::None) {
        slog("cannot show the picture \"" + rel + "\"");
        return;
    }
    namespace cn = app::contentNumbers;
    const std::string where = entryName() + " item " + picture.get("id").asString();
    double pw = cn::sizeOr(picture, "width", 0, where),
           ph = cn::sizeOr(picture, "height", 0, where);
    // Without a usable size the picture is taken as 4 by 3, which also keeps the ratio below from
    // dividing by zero.
    if (pw <= 0 || ph <= 0) pw = 4, ph = 3;
    layout = layoutFor(display::contentWidth(), display::contentHeight(), ph / pw);
    const engine::Paint wood =
        engine::Paint::image(std::string(app::ASSET_FOLDER) + "game/background.jpg");

    const int answer = int(rnd(kColumns * kLines));
    auto part = [&](int c, int l) {
        engine::Paint p = fill;
        p.scaleX = kColumns;
        p.scaleY = kLines;
        // The square's centre shows the picture at 0.5 + offset of its width.
        p.x = (c - 0.5) / kColumns - 0.5;
        p.y = (l - 0.5) / kLines - 0.5;
        return p;
    };
    for (int c = 1; c <= kColumns; ++c)
        for (int l = 1; l <= kLines; ++l) {
            auto s = std::make_shared<Square>();
            s->index = (c - 1) * kLines + l;
            s->good = s->index == answer;
            // Placed at its final position, since tweenFrom below starts at the random point and
            // ends where the square already stands.
            s->rect = display::newRect(
                view.get(), layout.leftSpace + c * layout.squareW - layout.squareW / 2,
                100 + l * layout.squareH - layout.squareH / 2, layout.squareW, layout.squareH);
            s->rect->name = "hiddenSquare" + std::to_string(s->index);
            s->rect->fill = part(c, l);
            s->rect->stroke = wood;
            s->rect->strokeWidth = 2;
            // The square owns the rectangle that holds this listener, so a strong pointer would
            // keep both alive for good.
            std::weak_ptr<Square> weak = s;
            engine::onTap(s->rect, [this, weak](const engine::TapEvent&) {
                // Taken even once the square is gone: a tap never falls through
                // to the next picture's square below a flying one.
                if (auto sq = weak.lock()) tapSquare(sq);
                return true;
            });
            const auto from = getRandomPosition();
            engine::TweenParams t;
            t.props = {{"x", from.x}, {"y", from.y}, {"rotation", from.rotation}};
            t.time = from.time;
            tweenFrom(s->rect, t);
            bits.push_back(s);
            if (s->good) {
                // The model takes the same paint as the right square. It waits a second before
                // fading in, which gives the squares time to land.
                model =
                    display::newRect(view.get(), layout.leftSpace / 2, display::contentHeight() / 2,
                                     layout.squareW, layout.squareH);
                model->name = "hiddenSquareModel";
                model->fill = part(c, l);
                model->stroke = engine::Paint::solid({1, 1, 1, 1});
                model->strokeWidth = 3;
                // A margin narrower than a square shrinks the model to leave 20 free: with 190 of
                // margin and a square of 206 the scale is 170 / 206, about 0.83.
                if (layout.leftSpace < layout.squareW)
                    model->xScale = model->yScale = (layout.leftSpace - 20) / layout.squareW;
                model->alpha = 0;
                engine::TweenParams in;
                in.props = {{"alpha", 1}};
                in.time = 500;
                in.delay = 1000;
                tween(model, in);
            }
        }
}

// Returns true in every case, so the tap is always used up. Right taps one to four deal another
// picture; the fifth ends the game without one.
bool HiddenSquare::tapSquare(const std::shared_ptr<Square>& s) {
    // A square on its way out, or any square once the game is won, is not
    // counted again.
    if (!frame || finished || s->gone) return true;
    if (s->good) {
        ++winCount;
        if (winCount >= kTarget) {
            // Set before anything else, so that neither a late tap nor nextImage can act after the
            // win.
            finished = true;
            cleanAndReset();
            frame->addScore(1);
            won();
            return true;
        }
        engine::audio::play(corelib::commonUI::winFile());
        frame->addScore(1);
        // The old squares must leave before nextImage fills bits again, or clearing the list would
        // take the new ones too.
        cleanAndReset();
        nextImage();
        return true;
    }
    engine::audio::play(corelib::commonUI::wrongFile());
    // The square stays in bits; the flag makes cleanAndReset pass over it, so it is not sent off
    // twice.
    s->gone = true;
    flyAway(s->rect, s);
    return true;
}

// Sends an object off the screen and removes it on arrival. The base time of 250 is half that of
// the way in. For the model, square is null and only the display object is involved.
void HiddenSquare::flyAway(const engine::DisplayObjectRef& obj, std::shared_ptr<Square> square) {
    if (!obj) return;
    if (auto* p = obj->parent()) p->toFront(obj.get());
    const auto to = getRandomPosition(250);
    engine::TweenParams t;
    t.props = {{"x", to.x}, {"y", to.y}, {"rotation", to.rotation}};
    t.time = to.time;
    std::weak_ptr<engine::DisplayObject> weak = obj;
    // The square lives (and takes its taps, as a gone one) until it is removed.
    t.onComplete = [weak, square] {
        if (auto o = weak.lock()) o->removeSelf();
    };
    tween(obj, t);
}

// Sends off the squares still in place, then the model, and forgets them all at once. Marking them
// gone first means that the flying squares take no more taps while the next picture is being
// dealt.
void HiddenSquare::cleanAndReset() {
    for (auto& s : bits)
        if (!s->gone) {
            s->gone = true;
            flyAway(s->rect, s);
        }
    if (model) flyAway(model);
    model.reset();
    bits.clear();
}

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.hiddensquare", scenes::HiddenSquare);
