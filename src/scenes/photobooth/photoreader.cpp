/*
 * Shows one framed photo at a time and lets the user page through the album by arrow or swipe, or
 * delete the current photo. index is the number on display and conf the rebuilt album index, whose
 * minID and maxID limit the paging. goLeft and goRight find the next existing file, set index,
 * refresh the arrows and then call slide, which builds the photo from index. While transition is
 * set, paging and deleting are refused. Deletion rescans the files and then moves to a neighbour,
 * or shows the no-photo alert when none is left.
 */
#include "scenes/photobooth/photoreader.h"

#include <algorithm>

#include "app/Languages/translations.h"
#include "app/gameConf/gameConf.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/tween.h"
#include "scenes/photobooth/albumIndex.h"
#include "scenes/photobooth/home.h"
#include "scenes/photobooth/photoFrame.h"
#include "scenes/photobooth/photoalbum.h"

namespace scenes::photobooth {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("PHOTO READER");

double screenW() { return app::gameConfLoader().screenW(); }
double halfW() { return screenW() / 2; }

// Returns null when the sheet or the named frame is missing; the caller then goes without that
// arrow and its tap handler.
engine::DisplayObjectRef arrow(engine::Group* parent, const std::string& frame) {
    auto sheet = corelib::uiMaker().loadSheet("Assets.home.home2", "Assets/home/home2.png");
    if (!sheet || !sheet->sheet || !sheet->frameIndex) return nullptr;
    auto row = sheet->frameIndex(frame);
    if (!row) {
        llog("no frame " + frame + " in the home2 sheet");
        return nullptr;
    }
    auto img = display::newImageFromSheet(parent, sheet->sheet, *row);
    img->xScale = img->yScale = 0.7;
    return img;
}

}  // namespace

PhotoReader::PhotoReader() : ConfiguredScene(kName) { app::sceneManager().setupScene(*this); }

long PhotoReader::minID() const {
    return engine::clampedTo<long>(conf.get("minID").asNumber(0), 0, 1L << 40, 0);
}
long PhotoReader::maxID() const { return long(conf.get("maxID").asNumber(0)); }

void PhotoReader::onCreate(const engine::SceneEvent& e) {
    folder_ = interfaceFolder(interfaceType(e.params));
    transition = false;
    title = albumTitle(view.get(), folder_);
    Value stored = loadConf();
    if (!stored.isTable()) stored = Value(Table::make());
    if (!stored.get("nb").isNumber()) stored.set("nb", 0);
    conf = scanFiles(stored);
    if (!conf.isTable()) {
        llog("no photo to read");
        showNoPhotoAlert({title});
        return;
    }
    photos_ = display::newGroup(view.get());
    const double titleH = title ? title->contentBounds().yMax - title->contentBounds().yMin : 0;
    // Moves the photo down by a quarter of the title's height: on a screen 768 high with a title
    // of 80, its centre is at 404.
    photoY_ = app::gameConfLoader().screenH() / 2 + titleH / 4;

    Value asked = e.params.get("data").get("id");
    // Numbers from the album file and the params: out of a long's range is no photo id.
    index = asked.isNumber()
                ? engine::truncatedIn<long>(asked.asNumber(), 0, 1L << 40).value_or(minID())
                : minID();
    auto photo = framedPhoto(index, folder_);
    const long count = engine::clampedTo<long>(conf.get("nb").asNumber(0), 0, 1L << 40, 0);
    // If the asked photo is gone, the next number is tried once, as long as the asked one is
    // within the count. index itself is advanced so that it keeps matching the picture shown.
    if (!photo && index <= count) photo = framedPhoto(++index, folder_);
    // Neither the asked photo nor the next: the lowest, which the rebuild just found.
    if (!photo) {
        llog("no photo " + std::to_string(index) + ", showing " + std::to_string(minID()));
        index = minID();
        photo = framedPhoto(index, folder_);
    }
    if (photo) {
        photos_->insert(photo);
        photo->x = halfW();
        photo->y = photoY_;
        showPhoto(photo);
    }

    std::weak_ptr<bool> alive = alive_;
    if ((rightArrow = arrow(view.get(), "FLECHE_DROIT"))) {
        auto b = rightArrow->contentBounds();
        // Shifts by the measured bounds, so the result does not depend on the anchor: with a width
        // of 1024 and xMax at 30, the shift of 984 puts the right edge at 1014, 10 inside the
        // screen.
        rightArrow->x += screenW() - 10 - b.xMax;
        rightArrow->y = photoY_;
        rightArrow->name = "photoreader.right";
        engine::onTap(rightArrow, [this, alive](const engine::TapEvent&) {
            if (!alive.expired()) goRight();
            return true;
        });
    }
    if ((leftArrow = arrow(view.get(), "FLECHE_GAUCHE"))) {
        auto b = leftArrow->contentBounds();
        leftArrow->x += 10 - b.xMin;
        leftArrow->y = photoY_;
        leftArrow->name = "photoreader.left";
        engine::onTap(leftArrow, [this, alive](const engine::TapEvent&) {
            if (!alive.expired()) goLeft();
            return true;
        });
    }
    // Needs index, conf and both arrows in place, so it comes after them.
    updateArrows();

    backButton = corelib::commonUI::backButton([this, alive] {
        if (!alive.expired()) leave();
    });
    if (backButton) {
        view->insert(backButton);
        backButton->name = "photoreader.back";
    }
    deleteButton = display::newImage(view.get(), "Assets/common/trash.png", BaseDir::Resources);
    if (deleteButton) {
        deleteButton->name = "photoreader.delete";
        auto b = deleteButton->contentBounds();
        // As far in from the right edge as the back button from the left.
        const double inset = backButton ? std::max(0.0, backButton->contentBounds().xMin) : 15;
        // With a width of 1024, an inset of 20 and xMax at 25, the shift is 979 and the right edge
        // lands at 1004. Below, the button is also centred vertically on the back button, if there
        // is one.
        deleteButton->x += screenW() - inset - b.xMax;
        if (backButton) {
            auto bb = backButton->contentBounds();
            deleteButton->y += (bb.yMin + bb.yMax) / 2 - (b.yMin + b.yMax) / 2;
        }
        engine::onTap(deleteButton, [this, alive](const engine::TapEvent&) {
            if (!alive.expired()) deleteCurrent();
            return true;
        });
    }
}

// Each photo put on display passes through here, so that shown is current and the photo can be
// swiped.
void PhotoReader::showPhoto(const std::shared_ptr<engine::Group>& photo) {
    shown = photo;
    attachSwipe(photo);
}

// More than decoration: attachSwipe reads the arrows' visibility to decide whether a swipe in that
// direction is allowed.
void PhotoReader::updateArrows() {
    if (leftArrow) leftArrow->isVisible = index > minID();
    if (rightArrow) rightArrow->isVisible = index < maxID();
}

void PhotoReader::goLeft() {
    if (transition || index == minID()) return;
    // Steps over deleted numbers: from photo 4 with only 1 below it, 3 and 2 are skipped and index
    // becomes 1. The old photo then goes out to the right.
    for (long n = index - 1; n >= 1; --n) {
        if (!engine::files::exists(photoFile(n), BaseDir::Documents)) continue;
        index = n;
        updateArrows();
        slide(+1);
        return;
    }
}

// The mirror of goLeft, up to maxID; the old photo goes out to the left.
void PhotoReader::goRight() {
    if (transition || index == maxID()) return;
    for (long n = index + 1; n <= maxID(); ++n) {
        if (!engine::files::exists(photoFile(n), BaseDir::Documents)) continue;
        index = n;
        updateArrows();
        slide(-1);
        return;
    }
    // The photos above are gone: the index ends here.
    conf.set("nb", index);
    saveConf(conf);
    if (rightArrow) rightArrow->isVisible = false;
}

// d is the direction the old photo moves, +1 for right. With a width of 1024 and d = +1, it
// travels to x = 1536 while the new one comes from -512 to 512. index must already name the new
// photo.
void PhotoReader::slide(int d) {
    auto next = framedPhoto(index, folder_);
    if (!next || !photos_) return;
    leaving = shown;
    transition = true;
    std::weak_ptr<bool> alive = alive_;
    const double W = screenW();
    if (leaving) {
        photos_->toFront(leaving.get());
        // A spring-back may still be moving this photo and would compete with the slide for x.
        engine::runtime().tweens().cancel(leaving.get());
        engine::TweenParams out;
        out.props = {{"x", halfW() + d * W}, {"alpha", 0}};
        out.time = kSlideMs;
        auto done = [this, alive] {
            if (alive.expired()) return;
            if (leaving && leaving->parent()) leaving->removeSelf();
            leaving.reset();
            transition = false;
        };
        // Cancelling has to finish the slide too; otherwise transition would stay set and block
        // paging and deleting.
        out.onComplete = done;
        out.onCancel = done;
        engine::tweenTo(leaving, out);
    }
    photos_->insert(next);
    next->x = halfW() - d * W;
    next->y = photoY_;
    next->alpha = 0;
    showPhoto(next);
    engine::TweenParams in;
    in.props = {{"x", halfW()}, {"alpha", 1}};
    in.time = kSlideMs;
    engine::tweenTo(next, in);
    // With no old photo there is no callback to clear the flag, so it is cleared here.
    if (!leaving) transition = false;
}

void PhotoReader::attachSwipe(const std::shared_ptr<engine::Group>& photo) {
    struct Start {
        bool set = false;
        double photoX = 0, touchX = 0;
    };
    // One gesture's state, shared by the successive touch events on this photo.
    auto start = std::make_shared<Start>();
    std::weak_ptr<bool> alive = alive_;
    // The handler belongs to the photo, so a strong pointer in it would keep the photo alive
    // through itself.
    std::weak_ptr<engine::Group> weak = photo;
    engine::onTouch(photo, [this, alive, weak, start](const engine::TouchEvent& ev) {
        auto p = weak.lock();
        if (alive.expired() || !p) return false;
        if (ev.phase == engine::TouchPhase::Began) {
            start->set = true;
            start->photoX = p->x;
            start->touchX = ev.x;
            return true;
        }
        // Without a start, either because none was seen or because the gesture was already used
        // up, later events are ignored.
        if (!start->set) return false;
        const bool ended =
            ev.phase == engine::TouchPhase::Ended || ev.phase == engine::TouchPhase::Cancelled;
        // Ends the gesture and returns the photo to where it was when the finger came down.
        auto springBack = [&] {
            start->set = false;
            engine::runtime().tweens().cancel(p.get());
            engine::TweenParams back;
            back.props = {{"x", start->photoX}};
            back.time = kSpringMs;
            engine::tweenTo(p, back);
        };
        const double dx = ev.x - start->touchX;
        // A missing arrow counts as hidden, so swiping that way is refused as well.
        const bool leftHidden = !leftArrow || !leftArrow->isVisible;
        const bool rightHidden = !rightArrow || !rightArrow->isVisible;
        if ((dx > 0 && leftHidden) || (dx < 0 && rightHidden)) {
            // The photo stays; a finger lifted after moving it the other way puts it back.
            if (ended && p->x != start->photoX) springBack();
            if (ended) start->set = false;
            return false;
        }
        // Measured from the start of the touch, not added step by step: a photo at 512 touched at
        // 600 and dragged to 640 stands at 552.
        p->x = start->photoX + dx;
        // Past the threshold the page turns at once, without waiting for the finger to lift.
        if (dx > kSwipe || dx < -kSwipe) {
            // The photo leaves with the slide: the rest of this touch is not its own.
            start->set = false;
            if (dx > 0)
                goLeft();
            else
                goRight();
            return true;
        }
        if (ended) springBack();
        return true;
    });
}

void PhotoReader::deleteCurrent() {
    std::weak_ptr<bool> alive = alive_;
    engine::native::showAlert(app::_t("delete_img"),
                              app::_t("are_you_sure_you_want_to_delete_this_img"),
                              {app::_t("delete_img"), app::_t("cancel")}, [this, alive](int i) {
                                  // Buttons count from 1, so 1 is the delete label. The alert can
                                  // outlast the screen, hence the check.
                                  if (i == 1 && !alive.expired()) deletePhoto();
                              });
}

void PhotoReader::deletePhoto() {
    if (transition) return;
    // Kept aside because goLeft and goRight change index.
    const long deleted = index;
    std::string why;
    if (!engine::files::remove(photoFile(deleted), BaseDir::Documents, &why))
        llog("cannot delete " + photoFile(deleted) + ": " + why);
    Value stored = conf.isTable() ? conf : Value(Table::make());
    conf = scanFiles(stored);
    if (!conf.isTable()) {
        // conf goes back to being a table, since the rescan returned none.
        conf = stored;
        if (shown && shown->parent()) shown->removeSelf();
        shown.reset();
        updateArrows();
        showNoPhotoAlert({title, leftArrow, rightArrow, backButton, deleteButton});
        return;
    }
    // conf is already rescanned here. With photos 2, 5 and 7, deleting 5 leaves maxID at 7 and
    // moves right to 7; deleting 7 lowers maxID to 5 and moves left to 5.
    if (deleted < maxID())
        goRight();
    else
        goLeft();
}

void PhotoReader::leave() {
    leaveTo(PhotoAlbum::kName,
            {title, shown, leaving, leftArrow, rightArrow, backButton, deleteButton});
}

void PhotoReader::onHide(const engine::SceneEvent& e) {
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void PhotoReader::onDestroy(const engine::SceneEvent&) {
    *alive_ = false;
    // Expires the token held by earlier callbacks, so a slide that ends or is cancelled during the
    // clean-up below no longer touches the members.
    alive_ = std::make_shared<bool>(true);
    for (auto* o : {&title, &leftArrow, &rightArrow, &backButton, &deleteButton})
        if (*o && (*o)->parent()) (*o)->removeSelf();
    for (auto* g : {&shown, &leaving, &photos_})
        if (*g && (*g)->parent()) (*g)->removeSelf();
    title.reset();
    leftArrow.reset();
    rightArrow.reset();
    backButton.reset();
    deleteButton.reset();
    shown.reset();
    leaving.reset();
    photos_.reset();
    // The slide's own callback returns early once the token has expired, so the flag is cleared
    // here for a later onCreate.
    transition = false;
}

}  // namespace scenes::photobooth

// The album's thumbnails open this scene by the same literal name.
KIDSAPP_SCENE("scenes.photobooth.photoreader", scenes::photobooth::PhotoReader);
