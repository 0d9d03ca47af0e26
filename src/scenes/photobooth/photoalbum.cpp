/*
 * Shows the stored photos as thumbnails on the shared slider and holds the two exits that the
 * reader uses as well, leaveTo and showNoPhotoAlert. onCreate rebuilds the index from the files,
 * then walks from the lowest to the highest number and frames each photo it finds. With no photo
 * left it stops early, and the alert's button is the way back to the photo booth home.
 */
#include "scenes/photobooth/photoalbum.h"

#include "app/Languages/translations.h"
#include "app/core/tools.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/slider.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "scenes/photobooth/albumIndex.h"
#include "scenes/photobooth/home.h"
#include "scenes/photobooth/photoFrame.h"

namespace scenes::photobooth {

using engine::Table;
using engine::Value;

namespace {
const engine::Logger llog("PHOTO ALBUM");
}  // namespace

void leaveTo(const std::string& scene, std::vector<engine::DisplayObjectRef> objects) {
    Value p(Table::make());
    p.set("data", Value(Table::make()));
    p.set("endtype", "back");
    app::tools::fadeToHome(objects, p, scene);
}

void showNoPhotoAlert(std::vector<engine::DisplayObjectRef> objects) {
    // The callback holds its own copy of the list, so the objects live until the button is
    // pressed. Which button was pressed is not looked at.
    engine::native::showAlert(app::_t("no_photos"), app::_t("you_havent_taken_any_photos"),
                              {app::_t("ok")}, [objects](int) { leaveTo(Home::kName, objects); });
}

PhotoAlbum::PhotoAlbum() : ConfiguredScene(kName) { app::sceneManager().setupScene(*this); }

void PhotoAlbum::onCreate(const engine::SceneEvent& e) {
    const std::string folder = interfaceFolder(interfaceType(e.params));
    title = albumTitle(view.get(), folder);
    Value stored = loadConf();
    // scanFiles is handed a table with a numeric "nb" even when nothing usable was stored.
    if (!stored.isTable()) stored = Value(Table::make());
    if (!stored.get("nb").isNumber()) stored.set("nb", 0);
    index = scanFiles(stored);
    numbers.clear();
    thumbnails.clear();
    if (!index.isTable()) {
        llog("no photo in the album");
        showNoPhotoAlert({title});
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    const long first = long(index.get("minID").asNumber()),
               last = long(index.get("maxID").asNumber());
    // Numbers may have gaps after deletions: with photos 2, 4 and 5, the pass for 3 is skipped.
    // numbers and thumbnails grow together, so equal positions mean the same photo.
    for (long n = first; n <= last; ++n) {
        auto framed = framedPhoto(n, folder);
        if (!framed) continue;
        framed->xScale = framed->yScale = 0.3;
        // Captures the photo's number, not its place in the list, because gaps make the two
        // differ.
        engine::onTap(framed, [n](const engine::TapEvent&) {
            Value data(Table::make());
            data.set("id", n);
            data.set("license", "photobooth");
            Value p(Table::make());
            p.set("data", data);
            p.set("type", "photobooth");
            app::sceneManager().gotoScene("scenes.photobooth.photoreader", "crossFade", 500, p);
            return true;
        });
        numbers.push_back(n);
        thumbnails.push_back(framed);
    }
    // Only one slider exists at a time, so one left by another screen is cleaned before ours is
    // drawn.
    if (corelib::slider::active()) corelib::slider::clean();
    Value opts(Table::make());
    opts.set("frontW", 0);
    opts.set("parent", corelib::objectValue(view));
    corelib::slider::drawSlider(thumbnails, Value(), kSliderName, "photobooth", opts);
    slide_ = corelib::slider::slideGroup();

    backButton = corelib::commonUI::backButton([this, alive] {
        if (!alive.expired()) leave();
    });
    if (backButton) {
        view->insert(backButton);
        backButton->name = "photoalbum.back";
    }
}

void PhotoAlbum::leave() { leaveTo(Home::kName, {title, backButton, slide_}); }

void PhotoAlbum::onHide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        // Only our own slider is cleaned; with slide_ empty afterwards, onDestroy leaves the next
        // screen's alone.
        if (slide_ && corelib::slider::slideGroup() == slide_) corelib::slider::clean();
        slide_.reset();
        return;
    }
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void PhotoAlbum::onDestroy(const engine::SceneEvent&) {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
    if (slide_ && corelib::slider::slideGroup() == slide_) corelib::slider::clean();
    slide_.reset();
    // Either may have been removed already, hence the parent check.
    for (auto* o : {&title, &backButton})
        if (*o && (*o)->parent()) (*o)->removeSelf();
    title.reset();
    backButton.reset();
    thumbnails.clear();
}

}  // namespace scenes::photobooth

// The home screen's album button opens this scene by the same literal name.
KIDSAPP_SCENE("scenes.photobooth.photoalbum", scenes::photobooth::PhotoAlbum);
