/*
 * Lays out a picture whose two halves are compared, with a row of circles below it that fill up as
 * spots are found. `init` reads the spots, scales the picture, sizes the row from the space left
 * over and then places both, so each step depends on the one before. Taps on either zone of a spot
 * lead to `validateSpot`, which records it in `found` and reports the win when that set is as
 * large as `spots`.
 */
#include "app/gameFactory/differences.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/game/contentNumbers.h"
#include "engine/input.h"
#include "engine/log.h"

namespace app::gameFactory {

using engine::Value;

namespace {
void dlog(const std::string& m) { engine::log("[DIFFERENCES] " + m); }
}  // namespace

void Differences::init(Value params) {
    coreinit(std::move(params));
    spots.clear();
    found.clear();
    circles.clear();
    won = false;
    const Value dots = parameters.get("dots");
    const std::string entry = parameters.get("fullid").asString("the entry");
    for (size_t i = 1; i <= dots.size(); ++i) {
        Value d = dots.at(i);
        const std::string where = entry + " dots[" + std::to_string(i) + "]";
        namespace cn = app::contentNumbers;
        auto x = cn::coordinate(d.get("x"), {where, "x"});
        auto y = cn::coordinate(d.get("y"), {where, "y"});
        auto r = cn::size(d.get("radius"), {where, "radius"});
        if (!x || !y || !r) {
            // Spots are numbered after the refused ones are dropped: if dots[2] is refused,
            // dots[3] becomes spot 2. The win counts only the spots kept.
            dlog("spot " + std::to_string(i) + " has no usable x, y and radius, left out");
            continue;
        }
        spots.push_back({*x, *y, *r, d.get("name"), nullptr, nullptr});
    }

    // The picture in a group of its own, by its top-left corner.
    const double w = pictureWidth(), h = pictureHeight();
    pictureGroup = engine::display::newGroup(view.get());
    pictureGroup->name = "differences.picture";
    if (image) {
        // With the corner at the group's origin, group coordinates equal picture pixels, so the
        // zones can use the spots' values unscaled.
        image->anchorX = image->anchorY = 0;
        image->x = image->y = 0;
        pictureGroup->insert(image);
    }
    // From here `coredelete` removes the whole group, zones included, through `image`.
    image = pictureGroup;

    // Never enlarged; shrunk to leave 100 free in both directions.
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    ratio = 1;
    // On a 1200 by 800 screen, a 1600 by 1000 picture gets 0.7 from its height and 0.6875 from its
    // width. The smaller one wins, and it is shown at 1100 by 687.5.
    if (h > H - 100) ratio = (H - 100) / h;
    if (w > W - 100) ratio = std::min(ratio, (W - 100) / w);
    pictureGroup->xScale = pictureGroup->yScale = ratio;
    const double shownW = w * ratio, shownH = h * ratio;

    // The row of circles against the bottom edge, 5 apart.
    const size_t n = spots.size();
    row = engine::display::newGroup(view.get());
    row->name = "differences.row";
    rowHeight = 0;
    if (n > 0) {
        // Continuing with five spots, `cw` is the smaller of 56.25 and 220, which gives a radius
        // of 23 and a row 46 high. With very many spots the subtraction could reach zero or less,
        // so the radius is kept at 1 or more.
        const double cw = std::min((H - shownH) / 2, shownW / double(n));
        circleRadius = std::max(1.0, std::floor(cw / 2) - 5);
        for (size_t i = 0; i < n; ++i) {
            auto c = engine::display::newCircle(row.get(), double(i) * (2 * circleRadius + 5), 0,
                                                circleRadius);
            c->setFillColor({1, 1, 1, 0.85});
            c->setStrokeColor({0.35, 0.35, 0.35, 1});
            c->strokeWidth = 3;
            c->name = "differences.circle" + std::to_string(i + 1);
            circles.push_back(c);
        }
        rowHeight = 2 * circleRadius;
    }
    // This is the distance between the first and last centres, as the circles are placed by their
    // centres: 4 steps of 51 make 204, so the row starts at x 498.
    const double rowWidth = n ? double(n - 1) * (2 * circleRadius + 5) : 0;
    row->x = W / 2 - rowWidth / 2;
    row->y = H - rowHeight / 2;

    // The view at the origin: the picture and the row sit at screen positions.
    view->x = view->y = 0;
    pictureGroup->x = W / 2 - shownW / 2;
    // The picture moves up by half the row's height, here to y 33.25. It ends at 720.75, above the
    // row's top at 754.
    pictureGroup->y = H / 2 - rowHeight / 2 - shownH / 2;
    view->toFront(pictureGroup.get());
    view->toFront(row.get());

    // Two invisible zones a spot, one in each half; a tap on either finds it.
    for (size_t k = 1; k <= n; ++k) {
        Spot& s = spots[k - 1];
        auto zone = [&](double x) {
            auto c = engine::display::newCircle(pictureGroup.get(), x, s.y, s.radius);
            c->setFillColor({1, 0, 0, 0.01});
            c->name = "differences.spot" + std::to_string(k);
            // The listener belongs to the zone, so a strong reference to the zone inside it could
            // keep the circle alive through itself.
            std::weak_ptr<engine::Circle> weakZone = c;
            std::weak_ptr<BaseGame> weakSelf = shared_from_this();
            engine::onTap(c, [weakSelf, weakZone, k](const engine::TapEvent&) {
                auto self = std::static_pointer_cast<Differences>(weakSelf.lock());
                if (self) self->validateSpot(k, weakZone.lock());
                return true;
            });
            return c;
        };
        s.left = zone(s.x);
        // The offset is half the unscaled width, since the group applies the ratio: in a picture
        // 1600 wide, a spot at 300 has its twin at 1100.
        s.right = zone(s.x + w / 2);
    }

    // The found circles show the picture file itself.
    fill_ = engine::Paint();
    if (!pictureFile().empty() && engine::files::exists(pictureFile(), pictureDir()))
        fill_ = engine::Paint::image(pictureFile(), pictureDir());
}

void Differences::validateSpot(size_t k, const std::shared_ptr<engine::Circle>& zone) {
    // A second tap on a found spot, in either half, changes nothing, so only the zone tapped first
    // gets the red outline.
    if (k < 1 || k > spots.size() || found.count(k)) return;
    if (zone) {
        zone->setStrokeColor({1, 0, 0, 1});
        zone->strokeWidth = 4;
    }
    const Spot& s = spots[k - 1];
    // Without a picture file the circle stays white, but the spot still counts.
    if (k <= circles.size() && fill_.kind == engine::Paint::Kind::Image) {
        // At the picture's own scale, the spot on the circle's centre.
        const double d = 2 * circleRadius, w = pictureWidth(), h = pictureHeight();
        engine::Paint p = fill_;
        // For a circle 46 across and a picture 1600 wide, the scale is about 34.8, and a spot at x
        // 300 gives an offset of -0.3125.
        p.scaleX = w / d;
        p.scaleY = h / d;
        // The circle's centre shows the fill at 0.5 + offset: the spot.
        p.x = s.x / w - 0.5;
        p.y = s.y / h - 0.5;
        circles[k - 1]->fill = p;
    }
    found.insert(k);
    if (found.size() == spots.size() && !won) {
        won = true;
        callOnWin();
    }
}

void Differences::destroy() {
    if (row) row->removeSelf();
    if (view) view->removeSelf();
    coredelete();
    row = nullptr;
    pictureGroup = nullptr;
    circles.clear();
    spots.clear();
    parameters = Value();
}

}  // namespace app::gameFactory
