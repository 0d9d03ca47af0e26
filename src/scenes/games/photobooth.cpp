/*
 * Shows the live camera picture over the whole screen with a character on top that takes
 * multitouch gestures, and saves the screen as a numbered photo in the album folder. onShow builds
 * the display objects and onHide takes them down, switching multitouch on and off with them. When
 * the camera is missing or fails, a plain backdrop and a notice take its place and the camera
 * button still works. That button goes through the snapshot helper to savePhoto, which keeps the
 * photo count in the album index.
 */
#include "scenes/games/photobooth.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/core/tools.h"
#include "app/game/snapshot.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "engine/camera.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "scenes/photobooth/albumIndex.h"

namespace scenes {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {
const engine::Logger plog("PHOTOBOOTH");
}  // namespace

void PhotoBooth::onCreate() {
    tutorial = "photobooth";
    backScene =
        params.get("type").asString() == "photobooth" ? "scenes.photobooth.home" : "scenes.endGame";
    frameCount = 0;
}

void PhotoBooth::onShow() {
    build();
    onEnterFrame([this](const engine::FrameEvent&) {
        // The running sum of sin(1), sin(2) and so on stays between about -0.13 and 1.96, so the
        // dot trembles just right of x = 10 and never wanders off. The null tests cover frames
        // after removeObjects.
        ++frameCount;
        // The screen changes every frame, so the camera picture is always redrawn.
        if (redrawDot) redrawDot->x += std::sin(double(frameCount));
        // A camera that fails to open or stops leaves the plain backdrop and says so.
        if (noCamera && !noCamera->isVisible &&
            engine::camera::state() == engine::camera::State::Failed)
            showNoCamera();
    });
}

// The order of creation is the order of drawing: the character comes over the camera picture, the
// buttons and the notice over the character.
void PhotoBooth::build() {
    const double W = display::contentWidth(), H = display::contentHeight();

    // Under the camera picture, and the photo's background when there is no camera.
    backdrop = display::newRect(view.get(), W / 2, H / 2, W, H);
    backdrop->setFillColor(kBackdrop);
    backdrop->name = "photobooth.backdrop";

    // A desktop's webcam gives a landscape picture: the layer covers the screen unturned.
    cameraLayer = display::newRect(view.get(), W / 2, H / 2, W, H);
    cameraLayer->name = "photobooth.camera";
    const bool camera = engine::camera::available();
    if (camera) engine::camera::attachFill(cameraLayer);

    // For the character's gestures; onHide switches it off again.
    engine::runtime().input().setMultitouch(true);

    redrawDot = display::newCircle(view.get(), 10, 10, 2);
    // Just above 1/255: hardly visible, yet not zero.
    redrawDot->alpha = 0.004;

    placeCharacter();

    cameraButton = display::newImageRect(view.get(), kCameraIcon, BaseDir::Resources, 128, 128);
    if (cameraButton) {
        cameraButton->xScale = cameraButton->yScale = 0.9;
        cameraButton->anchorX = cameraButton->anchorY = 1;
        cameraButton->x = W - 5;
        cameraButton->y = H - 5;
        cameraButton->name = "photobooth.cameraButton";
        engine::onTap(cameraButton, [this](const engine::TapEvent&) {
            goSave();
            return true;
        });
    } else {
        plog(std::string("no camera button ") + kCameraIcon);
    }

    auto alive = guard([this] { leave(); });
    backButton = corelib::commonUI::backButton([alive] { alive(); });
    if (backButton) {
        view->insert(backButton);
        backButton->name = "photobooth.back";
    }

    engine::TextOptions o;
    o.text = app::_t("no_camera");
    o.font = app::globals().fawnFont;
    o.fontSize = 30;
    o.align = engine::TextAlign::Center;
    noCamera = display::newGroup(view.get());
    noCamera->name = "photobooth.noCamera";
    auto text = display::newText(noCamera.get(), o);
    text->setFillColor({0.13, 0.17, 0.35, 1});
    corelib::commonUI::addBackGround(noCamera, corelib::objectValue(text));
    noCamera->x = W / 2;
    noCamera->y = 60;
    noCamera->isVisible = false;
    if (!camera) showNoCamera();
}

// Called from build when no camera is available and from the frame handler when one fails. The
// visible notice is also the mark that keeps the handler from calling this again on the next
// frame.
void PhotoBooth::showNoCamera() {
    plog("no camera: the character over a plain backdrop");
    if (cameraLayer) {
        engine::camera::detachFill(cameraLayer.get());
        cameraLayer->isVisible = false;
    }
    if (noCamera) noCamera->isVisible = true;
}

void PhotoBooth::placeCharacter() {
    const std::string dir =
        contentData.get("path").isString() ? contentData.get("path").asString() : "";
    const std::string file =
        contentData.get("char").isString() ? contentData.get("char").asString() : "front.png";
    // Both come with the content: only checked names become a path.
    if (!app::safeComponent(file) || (!dir.empty() && !app::safePath(dir))) {
        plog("refused character \"" + dir + "\" / \"" + file + "\": none shown");
        return;
    }
    const std::string path = dir.empty() ? file : dir + "/" + file;
    // The content folder is tried first, then the app's resources; a file missing from both leaves
    // the scene without a character.
    BaseDir base = app::contentDir();
    if (!engine::files::exists(path, base)) base = BaseDir::Resources;
    if (!engine::files::exists(path, base)) {
        plog("no character " + path + ": none shown");
        return;
    }
    character = display::newImage(view.get(), path, base);
    if (!character) return;
    const double W = display::contentWidth(), H = display::contentHeight();
    character->x = 0.7 * W;
    character->y = H / 2;
    const double h = character->height();
    // Only shrinks: on a screen 768 high the limit is 576, so a picture 1152 high is scaled by 0.5
    // and one 400 high keeps its size.
    if (h > 0 && h >= 0.75 * H) character->xScale = character->yScale = 0.75 * H / h;
    character->name = "photobooth.character";
    characterGestures = app::multitouch::attach(character);
}

// The index holds the number of the last photo: with nb at 4 this writes photo 5 and then stores
// 5. Without an index, or with a negative nb, numbering starts at 1.
bool PhotoBooth::savePhoto() {
    using namespace scenes::photobooth;
    engine::files::makeDir(kAlbumFolder, BaseDir::Documents);
    Value index = loadConf();
    if (!index.isTable()) index = Value(Table::make());
    const long nb = std::max(0L, long(std::floor(index.get("nb").asNumber(0))));
    if (!index.get("format").isString()) index.set("format", "photo");
    std::string prefix = index.get("format").asString();
    // The prefix comes from a file: it names a file of the album folder only.
    if (!app::safeComponent(prefix)) {
        plog("unsafe photo prefix in the index, \"photo\" used");
        // Changes the prefix for this file name only; the index keeps its own text.
        prefix = "photo";
    }
    const double W = display::contentWidth(), H = display::contentHeight();
    const engine::Bounds all{0, 0, W, H};
    if (!display::captureBounds(all, photoFile(nb + 1, prefix), BaseDir::Documents)) return false;
    // Reached only after the capture has worked, so a failed one leaves the stored count alone and
    // its number is used by the next photo.
    index.set("nb", nb + 1);
    saveConf(index);
    return true;
}

void PhotoBooth::goSave() {
    // The photo takes in the whole screen, so the controls and a showing notice are named here to
    // be kept out of it.
    std::vector<engine::DisplayObjectRef> hide{backButton, cameraButton};
    if (noCamera && noCamera->isVisible) hide.push_back(noCamera);
    app::snapshot::goSave(*this, {.hide = hide, .clear = {}, .save = [] { return savePhoto(); }});
}

void PhotoBooth::leave() {
    Value p(Table::make());
    p.set("data", contentData);
    p.set("endtype", "back");
    app::tools::fadeToHome(
        {backdrop, cameraLayer, redrawDot, character, cameraButton, backButton, noCamera}, p,
        backScene);
}

// Runs from onHide and again from onDestroy; the references are reset at the end, so a second call
// finds nothing to do. Gestures are cleared and the camera fill detached while their objects still
// exist.
void PhotoBooth::removeObjects() {
    if (characterGestures) characterGestures->clear();
    characterGestures.reset();
    if (cameraLayer) {
        engine::camera::detachFill(cameraLayer.get());
        cameraLayer->removeSelf();
    }
    // The casts give the list a single element type, which the loop needs.
    for (auto* o :
         {static_cast<engine::DisplayObject*>(redrawDot.get()), character.get(), cameraButton.get(),
          backButton.get(), static_cast<engine::DisplayObject*>(backdrop.get()),
          static_cast<engine::DisplayObject*>(noCamera.get())})
        if (o) o->removeSelf();
    backdrop.reset();
    noCamera.reset();
    cameraLayer.reset();
    redrawDot.reset();
    character.reset();
    cameraButton.reset();
    backButton.reset();
}

void PhotoBooth::onHide() {
    engine::runtime().input().setMultitouch(false);
    removeObjects();
}

void PhotoBooth::onDestroy() { removeObjects(); }

}  // namespace scenes

KIDSAPP_SCENE("scenes.games.photobooth", scenes::PhotoBooth);
