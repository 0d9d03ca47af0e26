// The light rays of the win celebration and the sticker reward: each ray is
// one object that blends its bands straight into the frame, and it draws what
// its bands drawn as shapes of their own draw, on our path and on cairo's.
#include "app/game/rayEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/backend.h"
#include "engine/renderer.h"
#include "support/harness.h"
#include "support/redrawn.h"

namespace {

using namespace engine;
using testsupport::largestDifference;

// The rays' tree again with each band a polygon, as the effect once made it.
std::shared_ptr<Group> asShapes(const Group& effect, double length, double width, Color from,
                                Color to) {
    auto copy = display::newGroup();
    copy->x = effect.x, copy->y = effect.y;
    copy->xScale = effect.xScale, copy->yScale = effect.yScale;
    for (const auto& innerRef : effect.children()) {
        auto* inner = dynamic_cast<const Group*>(innerRef.get());
        if (!inner) continue;
        auto innerCopy = display::newGroup(copy.get());
        innerCopy->rotation = inner->rotation;
        for (const auto& rayRef : inner->children()) {
            auto ray = display::newGroup(innerCopy.get());
            ray->rotation = rayRef->rotation;
            ray->xScale = rayRef->xScale, ray->yScale = rayRef->yScale;
            for (int b = 0; b < 5; ++b) {
                const double f0 = b / 5.0, f1 = (b + 1) / 5.0;
                const double h0 = width * f0 / 2, h1 = width * f1 / 2;
                auto band = display::newPolygon(
                    ray.get(), (f0 + f1) / 2 * length, 0,
                    {{f0 * length, -h0}, {f1 * length, -h1}, {f1 * length, h1}, {f0 * length, h0}});
                const double t = (b + 0.5) / 5;
                band->setFillColor({from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
                                    from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t});
            }
        }
    }
    return copy;
}

TEST(RayEffect, EachRayDrawsWhatItsBandsDrawnAsShapesDraw) {
    testsupport::Harness h;
    struct Case {
        const char* what;
        double length, width;
        int rays;
        Color from, to;
        double turn;
        double ms;  // after the start: growing, grown, pulsing
    } cases[] = {
        {"a sticker's rays, growing", 200, 10 * M_PI, 20, {1, 1, 1, 0.9}, {1, 1, 1, 0}, 9, 300},
        {"a sticker's rays, pulsing", 200, 10 * M_PI, 20, {1, 1, 1, 0.9}, {1, 1, 1, 0}, 9, 2500},
        {"a celebration's rays, grown", 150, 30, 14, {1, 1, 1, 1}, {1, 1, 1, 0}, 0, 1100},
        {"coloured rays, faded", 120, 40, 7, {1, 0.5, 0, 0.8}, {0, 0.2, 1, 0.3}, 33, 1700},
    };
    for (const Case& c : cases) {
        auto effect = display::newGroup();
        app::rayEffect::createRayEffect(effect, 420.5, 300.25, c.length, c.width, c.rays, 12, 1,
                                        c.from, c.to, c.turn, 360);
        h.advance(c.ms);
        Renderer r;
        const auto rays = testsupport::redrawn(r);
        effect->isVisible = false;
        auto shapes = asShapes(*effect, c.length, c.width, c.from, c.to);
        const auto reference = testsupport::redrawn(r);
        shapes->isVisible = false;
        EXPECT_GT(largestDifference(rays, testsupport::redrawn(r)), 100) << c.what << " shows";
        shapes->isVisible = true;
        EXPECT_LE(largestDifference(rays, reference), 1) << c.what;
        // Where the frame takes no straight drawing, the bands go as shapes.
        setOwnCompositors(false);
        shapes->isVisible = false;
        effect->isVisible = true;
        const auto plainRays = testsupport::redrawn(r);
        effect->isVisible = false;
        shapes->isVisible = true;
        EXPECT_EQ(plainRays, testsupport::redrawn(r)) << c.what << ", on cairo's path";
        setOwnCompositors(true);
        effect->removeSelf();
        shapes->removeSelf();
    }
}

}  // namespace
