/*
 * Runs a free-play board where touching a picture in the top strip makes a movable copy of it.
 * dragItem handles the touch that made a sticker until it ends or turns into a scroll; after that
 * the sticker's own gesture handler takes over. Both paths ask check_diagonale about the trash and
 * pass a hit to removeSticker. The stickers vector keeps live stickers alive, while listeners hold
 * weak references.
 */
#include "scenes/games/stickers.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/core/sceneManager.h"
#include "app/game/snapshot.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "engine/camera.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/runtime.h"
#include "scenes/games/photobooth.h"

namespace scenes {

using engine::BaseDir;
using engine::Table;
using engine::TouchEvent;
using engine::TouchPhase;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger slog("STICKERS");

}  // namespace

void Stickers::onCreate() {
    tutorial = "stickers";
    // A weightless world of the board's own (it adds no bodies), stopped with it.
    usePhysics(0, 0, WorldAtHide::stop);
    // Several fingers move, turn and resize a sticker while the board shows.
    multitouchBefore_ = engine::runtime().input().multitouch();
    // The old setting is read before this line overwrites it, because onHide restores that value.
    engine::runtime().input().setMultitouch(true);

    const double W = display::contentWidth(), H = display::contentHeight();
    background = corelib::commonUI::loadBG(view.get(), contentData);

    trash = display::newImageRect(view.get(), "Assets/common/trash.png", BaseDir::Resources,
                                  kTrashSize, kTrashSize);
    if (trash) {
        trash->xScale = trash->yScale = 0.9;
        // Hangs from its bottom right corner at (W - 5, H - 110). check_diagonale repeats these
        // offsets, so both places must change together.
        trash->anchorX = trash->anchorY = 1;
        trash->x = W - 5;
        trash->y = H - 110;
        trash->name = "stickers.trash";
    }

    Value cancel(Table::make());
    cancel.set("text", "Cancel");
    cancel.set("r", 255);
    cancel.set("g", 0);
    cancel.set("b", 0);
    cancel.set("font", engine::native::systemFontBold);
    cancel.set("callback",
               Value([g = guard([this] { clearBoard(); })](const engine::Args&) -> Value {
                   g();
                   return Value();
               }));
    cancelButton = corelib::commonUI::mainMenuItem(cancel);
    if (cancelButton) {
        view->insert(cancelButton);
        cancelButton->x = W / 2;
        cancelButton->y = H - 50;
        cancelButton->name = "stickers.cancel";
    }

    cameraButton =
        display::newImageRect(view.get(), PhotoBooth::kCameraIcon, BaseDir::Resources, 128, 128);
    if (cameraButton) {
        cameraButton->xScale = cameraButton->yScale = 0.9;
        cameraButton->anchorX = cameraButton->anchorY = 1;
        cameraButton->x = W - 5;
        cameraButton->y = H - 5;
        cameraButton->name = "stickers.cameraButton";
        engine::onTap(cameraButton, [this](const engine::TapEvent&) {
            goSave();
            return true;
        });
    } else {
        slog(std::string("no camera button ") + PhotoBooth::kCameraIcon);
    }

    auto back = guard([this] { leave(); });
    backButton = corelib::commonUI::backButton([back] { back(); });
    if (backButton) {
        view->insert(backButton);
        backButton->anchorX = 0;
        backButton->anchorY = 1;
        // In from both edges, as the other corners' buttons.
        backButton->x = 15;
        backButton->y = H - 15;
        backButton->name = "stickers.back";
    }

    // Above everything else of the board: stickers cover the strip and the trash.
    stripLayer = display::newGroup(view.get());
    stripLayer->name = "stickers.stripLayer";
    scroller();
    stickersLayer = display::newGroup(view.get());
    stickersLayer->name = "stickers.board";
}

// i rises before the checks that can skip an entry, so an unusable picture leaves a gap and the
// others keep their places. The third entry sits at x = 70 + 120 * 2 = 310 whether or not the
// second one loaded.
void Stickers::scroller() {
    const double W = display::contentWidth();
    const auto items = entryItems();
    engine::widget::ScrollViewOptions o;
    o.x = W / 2;
    o.y = 100;
    o.width = W;
    o.height = 200;
    o.verticalScrollDisabled = true;
    o.scrollHeight = 200;
    // Five entries need 70 + 600 = 670 units, with the last picture ending at 600; a short list
    // still fills the width W.
    o.scrollWidth = std::max(W, 70 + 120.0 * double(items.size()));
    strip = engine::widget::newScrollView(stripLayer.get(), o);
    strip->name = "stickers.strip";
    pictures.clear();
    int i = 0;
    for (const auto& item : items) {
        ++i;
        auto pic = std::make_shared<StripPicture>();
        pic->file = item.get("img").asString();
        pic->dir = app::baseDirOf(item.get("dir")).value_or(app::contentDir());
        if (!pic->file.empty() && !engine::files::exists(pic->file, pic->dir) &&
            engine::files::exists(pic->file, BaseDir::Resources))
            pic->dir = BaseDir::Resources;
        if (pic->file.empty() || !engine::files::exists(pic->file, pic->dir)) {
            slog("no picture \"" + pic->file + "\" for the strip");
            continue;
        }
        pic->image =
            display::newImageRect(nullptr, pic->file, pic->dir, kPictureSize, kPictureSize);
        if (!pic->image) continue;
        pic->image->removeSelf();
        strip->insert(pic->image);
        pic->image->x = 70 + 120.0 * (i - 1);
        pic->image->y = 100;
        pic->image->name = "stickers.item" + std::to_string(i);
        // Weak, since the picture owns the image and the image keeps this listener; a shared
        // capture would keep both alive in a circle.
        std::weak_ptr<StripPicture> weak = pic;
        engine::onTouch(pic->image, [this, weak](const TouchEvent& e) {
            auto p = weak.lock();
            return p && dragItem(p, e);
        });
        pic->image->addEventListener("focusLost", [weak](const Value&) {
            if (auto p = weak.lock()) p->hasFocus = false;
            return true;
        });
        pictures.push_back(pic);
    }
}

// The picture sits at the group's origin, so the group's position is the sticker's centre. The
// push into stickers is what keeps the sticker alive once the caller returns, as
// StripPicture::made is weak.
std::shared_ptr<Stickers::Sticker> Stickers::duplicate(const StripPicture& pic, double x,
                                                       double y) {
    auto s = std::make_shared<Sticker>();
    s->group = display::newGroup(stickersLayer.get());
    s->group->name = "stickers.sticker";
    auto img = display::newImageRect(s->group.get(), pic.file, pic.dir, kPictureSize, kPictureSize);
    if (img) img->x = img->y = 0;
    s->width = kPictureSize;
    s->height = kPictureSize;
    s->group->x = x;
    s->group->y = y;
    std::weak_ptr<Sticker> weak = s;
    app::multitouch::Options o;
    o.dots = app::multitouch::DotStyle::sticker;
    o.released = [this, weak](const TouchEvent&) {
        // Judged where the sticker lies, which the finger need not hold by its centre.
        auto st = weak.lock();
        if (!st || !st->group->parent()) return false;
        // check_diagonale expects content coordinates, so the position in the parent is converted
        // first.
        const engine::Point at = st->group->parent()->localToContent(st->group->x, st->group->y);
        if (!check_diagonale(st->width, st->height, at.x, at.y)) return false;
        removeSticker(st);
        return true;
    };
    s->gestures = app::multitouch::attach(s->group, std::move(o));
    stickers.push_back(s);
    return s;
}

// Began makes the sticker at once, so even a plain tap leaves one on the board. Later events count
// only for the finger in touchId, and only while hasFocus holds.
bool Stickers::dragItem(const std::shared_ptr<StripPicture>& pic, const TouchEvent& e) {
    if (e.phase == TouchPhase::Began) {
        engine::setFocus(pic->image, e.id);
        pic->hasFocus = true;
        pic->touchId = e.id;
        pic->made = duplicate(*pic, e.x, e.y);
        return true;
    }
    if (!pic->hasFocus || e.id != pic->touchId) return false;
    if (e.phase == TouchPhase::Moved) {
        const double dx = e.x - e.xStart, dy = e.y - e.yStart;
        // Past 10 units, the whole way from the start decides. At (dx, dy) = (30, 40) the sticker
        // follows the finger; at (40, 30) the touch goes to the strip for scrolling. The test runs
        // on each move, so a downward drag can still become a scroll.
        if (std::hypot(dx, dy) > 10) {
            if (std::abs(dy) > std::abs(dx)) {
                if (auto s = pic->made.lock()) {
                    s->group->x = e.x;
                    s->group->y = e.y;
                }
            } else if (strip) {
                // The sticker made at the start stays where it was last put.
                pic->hasFocus = false;
                strip->takeFocus(e);
            }
        }
        return true;
    }
    // Ended and Cancelled both land here. The finger stands in for the sticker's centre, where a
    // drag puts the group.
    engine::runtime().input().setFocus(nullptr, e.id);
    pic->hasFocus = false;
    if (auto s = pic->made.lock(); s && check_diagonale(s->width, s->height, e.x, e.y))
        removeSticker(s);
    pic->made.reset();
    return true;
}

// Testing corners is enough because a 100 unit sticker is smaller than the 128 unit box; a larger
// object could cover the box with its corners all outside. With W = 768 and H = 1024 the box spans
// x 635 to 763 and y 786 to 914, so a sticker centred on (600, 800) hits with its corner (650,
// 850).
bool Stickers::check_diagonale(double width, double height, double x, double y) {
    const double W = display::contentWidth(), H = display::contentHeight();
    const double tx = W - 5, ty = H - 110;
    const double hw = width / 2, hh = height / 2;
    for (double cx : {x - hw, x + hw})
        for (double cy : {y - hh, y + hh})
            if (cx >= tx - kTrashSize && cx <= tx && cy >= ty - kTrashSize && cy <= ty) return true;
    return false;
}

void Stickers::removeSticker(const std::shared_ptr<Sticker>& s) {
    if (!s) return;
    // Holds the sticker after the vector lets go of it, so its group can still be removed from the
    // screen.
    auto keep = s;
    std::erase(stickers, s);
    if (keep->group) keep->group->removeSelf();
}

void Stickers::clearBoard() {
    // The list is emptied before the teardown starts, so nothing run by it finds half-removed
    // stickers there. The fresh layer is added last and so lies on top again.
    auto gone = std::move(stickers);
    stickers.clear();
    for (auto& s : gone)
        if (s->gestures) s->gestures->clear();
    if (stickersLayer) stickersLayer->removeSelf();
    stickersLayer = display::newGroup(view.get());
    stickersLayer->name = "stickers.board";
}

void Stickers::goSave() {
    app::snapshot::goSave(*this, {.hide = {backButton, cameraButton, stripLayer},
                                  .clear = {trash, cancelButton},
                                  .save = [] {
                                      const engine::Bounds all{0, 0,
                                                               double(display::contentWidth()),
                                                               double(display::contentHeight())};
                                      return engine::photos::saveScreenRegion(all).has_value();
                                  }});
}

void Stickers::leave() {
    Value p(Table::make());
    p.set("data", contentData);
    p.set("endtype", "back");
    app::sceneManager().gotoScene("scenes.endGame", "", 0, p);
}

// Runs from onHide and from onDestroy; the first run leaves empty lists and null references, so a
// second finds nothing to do.
void Stickers::removeObjects() {
    for (auto& s : stickers)
        if (s->gestures) s->gestures->clear();
    stickers.clear();
    // A finger may still rest on a strip picture. Its focus is released only if it still belongs
    // to that image, so one already passed to the strip is left alone. This needs the touch ids,
    // hence before pictures.clear().
    for (auto& p : pictures)
        if (p->hasFocus && p->image &&
            engine::runtime().input().focusOf(p->touchId) == p->image.get())
            engine::runtime().input().setFocus(nullptr, p->touchId);
    pictures.clear();
    for (auto* o : {background.get(), trash.get(), cancelButton.get(), cameraButton.get(),
                    backButton.get(), static_cast<engine::DisplayObject*>(stripLayer.get()),
                    static_cast<engine::DisplayObject*>(stickersLayer.get())})
        if (o) o->removeSelf();
    // The strip lies inside stripLayer and left the screen with it, so only the reference remains
    // to drop.
    strip.reset();
    stripLayer.reset();
    stickersLayer.reset();
    background.reset();
    trash.reset();
    cancelButton.reset();
    cameraButton.reset();
    backButton.reset();
}

void Stickers::onHide() {
    engine::runtime().input().setMultitouch(multitouchBefore_);
    removeObjects();
}

void Stickers::onDestroy() { removeObjects(); }

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.stickers", scenes::Stickers);
