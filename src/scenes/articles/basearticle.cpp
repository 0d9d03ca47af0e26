/*
 * Stacks four pictures in one centred group and shifts each by the tilt divided by its depth,
 * within the spare width and height measured when the picture loads. Dragging moves the outer
 * group and tilting the layers inside it, so the two add up without disturbing each other. The
 * accelerometer and the back key are connected once the scene is fully shown and released as soon
 * as it starts to hide; destroying it releases them again in case no hide came first.
 */
#include "scenes/articles/basearticle.h"

#include <algorithm>
#include <cmath>

#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/gravity.h"
#include "corelib/ui/commonUi.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace scenes::articles {

using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("ARTICLE");

double halfW() { return display::contentWidth() / 2.0; }
double halfH() { return display::contentHeight() / 2.0; }
// Rounds down, also below zero: 0.127 becomes 0.12 and -0.127 becomes -0.13. Tilt changes smaller
// than a hundredth mostly leave the picture still.
double hundredths(double v) { return std::floor(100 * v) / 100; }

}  // namespace

void BaseArticle::create(const engine::SceneEvent&) {
    llog("Creating image scene");
    alive_ = std::make_shared<bool>(true);
    dragging_ = false;
    mainGroup_ = display::newGroup(view.get());
    mainGroup_->name = "basearticle.main";
    mainGroup_->x = halfW();
    mainGroup_->y = halfH();
    for (int i = 1; i <= 4; ++i) {
        Layer& l = layers_[size_t(i - 1)];
        // Starts from a blank layer, so a second creation inherits no bars or reach from the
        // first.
        l = Layer{};
        l.group = display::newGroup(mainGroup_.get());
        l.group->name = "basearticle.layer" + std::to_string(i);
        // Depths run 100, 70, 40, 10, while the picture numbers run 4 down to 1. The last layer is
        // the nearest and is drawn on top.
        l.depth = 130 - 30 * i;
        const std::string path =
            std::string(app::MAG_FOLDER) + kStem + "_couche" + std::to_string(5 - i) + ".png";
        if (auto pic = display::newImage(l.group.get(), path)) {
            pic->x = 0;
            pic->y = 0;
            // Half of what exceeds the screen: a picture 1200 wide on a screen of 1000 may move
            // 100 each way. A smaller or absent picture has a reach of 0 and stays put.
            l.reachX = std::max(0.0, (pic->width() - display::contentWidth()) / 2);
            l.reachY = std::max(0.0, (pic->height() - display::contentHeight()) / 2);
        } else {
            llog("no picture " + path);
        }
    }
    // Placed in the view, not in the main group, so a drag leaves it where the tilt put it.
    marker_ = display::newCircle(view.get(), halfW(), halfH(), 20);
    marker_->setFillColor({1, 0, 0, 0.7});
    marker_->name = "basearticle.marker";
    std::weak_ptr<bool> alive = alive_;
    engine::onTouch(mainGroup_, [this, alive](const engine::TouchEvent& e) {
        return !alive.expired() && onTouch(e);
    });
    // The way out for a mouse as well as for the back key.
    backBtn = corelib::commonUI::backButton([this, alive] {
        if (!alive.expired()) goBack();
    });
    if (backBtn) {
        backBtn->name = "basearticle.back";
        view->insert(backBtn);
    }
}

void BaseArticle::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    std::weak_ptr<bool> alive = alive_;
    // Registers at most one listener, even if the scene is shown again without a hide.
    if (!accel_)
        accel_ = engine::runtime().addAccelerometerListener(
            [this, alive](const engine::AccelerometerEvent& a) {
                if (!alive.expired()) onAccelerometer(a);
            });
    app::setBackButtonCallback(alive_, [this] { goBack(); });
}

void BaseArticle::hide(const engine::SceneEvent& e) {
    if (!e.isWill()) return;
    if (accel_) engine::runtime().removeListener(accel_);
    accel_ = 0;
    app::clearBackButtonCallback(alive_);
}

void BaseArticle::destroy(const engine::SceneEvent&) {
    if (accel_) engine::runtime().removeListener(accel_);
    accel_ = 0;
    // Must come before the flag is reset, since the flag identifies the callback to clear.
    app::clearBackButtonCallback(alive_);
    alive_.reset();
    for (auto& l : layers_) l = Layer{};
    mainGroup_.reset();
    marker_.reset();
    backBtn.reset();
}

void BaseArticle::goBack() {
    Value params(Table::make());
    params.set("activity", "none");
    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, params);
}

void BaseArticle::onAccelerometer(const engine::AccelerometerEvent& e) {
    // The two landscape positions see opposite gravity, so one of them flips the sign. The y
    // reading drives the horizontal shift and the x reading the vertical one.
    const double sign = corelib::gravity::orientation() == "landscapeRight" ? -1 : 1;
    const double gx = sign * hundredths(e.yGravity), gy = sign * hundredths(e.xGravity);
    // With a half width of 512 and gx 0.1, depth 100 shifts by 2.56 px and depth 10 by 25.6 px,
    // before the limit of the layer's reach.
    for (auto& l : layers_) {
        if (!l.group) continue;
        // A nearer layer moves more, yet never so far that its edge shows.
        l.group->x = l.startX + std::clamp(halfW() * gx * 5 / l.depth, -l.reachX, l.reachX);
        if (!l.lockY)
            l.group->y = l.startY + std::clamp(halfH() * gy * 5 / l.depth, -l.reachY, l.reachY);
        // The two kinds of bar turn in opposite directions: gx 0.2 gives 18 degrees for a standing
        // bar and -18 for a hanging one.
        for (auto& b : l.standing) b->rotation = gx * 90;
        for (auto& b : l.hanging) b->rotation = -gx * 90;
    }
    if (marker_) {
        marker_->x = halfW() + gx * halfW();
        marker_->y = halfH() + gy * halfH();
    }
}

bool BaseArticle::onTouch(const engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Began) {
        dragging_ = true;
        touchX_ = e.x;
        touchY_ = e.y;
        groupX_ = mainGroup_->x;
        groupY_ = mainGroup_->y;
        return true;
    }
    // Ignores movement until a touch has begun on the picture, as there is no start position to
    // measure from.
    if (!dragging_) return false;
    // Measured from the start of the touch, not from the last event: a group at 512 with the
    // finger going from 300 to 340 lands on 552.
    mainGroup_->x = groupX_ + (e.x - touchX_);
    mainGroup_->y = groupY_ + (e.y - touchY_);
    return true;
}

void BaseArticle::fillLayer(Layer& l, double depth) {
    if (!l.group) return;
    // The layer's own depth wins, then the argument, then 100, so the divisions below never meet
    // zero.
    const double d = l.depth > 0 ? l.depth : (depth > 0 ? depth : 100);
    auto& rt = engine::runtime();
    const double W = display::contentWidth(), H = display::contentHeight();
    // Nearer layers come out brighter: depth 100 gives about 0.61, depth 10 about 0.96.
    const double shade = (255 - d) / 255;
    if (!l.lockY) {
        for (int i = 0; i < 20; ++i) {
            double x = rt.random() * W - halfW(), y = rt.random() * H - halfH();
            auto c = display::newCircle(l.group.get(), x, y, (300 + double(rt.random(1, 100))) / d);
            c->setFillColor({shade, shade, 0});
        }
        return;
    }
    for (int i = 0; i < 10; ++i) {
        const bool standing = i >= 5;
        // At depth 100 a bar is 30.1 to 40 px long, at depth 10 it is 301 to 400; its width is a
        // tenth of that.
        const double length = (300 + double(rt.random(1, 100))) * 10 / d;
        auto bar = display::newRect(l.group.get(), rt.random() * W - halfW(),
                                    standing ? H - halfH() : -halfH(), length / 10, length);
        bar->setFillColor({0, shade, shade});
        bar->anchorX = 0.5;
        // The pivot lies on the screen edge, a tenth of the length in from the bar's end, so that
        // when it turns its foot stays tucked past the edge.
        bar->anchorY = standing ? 0.9 : 0.1;
        (standing ? l.standing : l.hanging).push_back(bar);
    }
}

}  // namespace scenes::articles

KIDSAPP_SCENE("scenes.articles.basearticle", scenes::articles::BaseArticle);
