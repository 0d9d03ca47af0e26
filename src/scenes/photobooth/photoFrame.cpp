/*
 * Builds the pieces that the album and the reader have in common: the interface folder, a photo
 * cut to its window under a frame, and the title picture. Callers first turn the scene params into
 * a folder, then pass it to framedPhoto and albumTitle. Both of these return null when their
 * picture cannot be loaded.
 */
#include "scenes/photobooth/photoFrame.h"

#include <algorithm>

#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "engine/files.h"
#include "engine/log.h"
#include "scenes/photobooth/albumIndex.h"

namespace scenes::photobooth {

using engine::BaseDir;
namespace display = engine::display;

namespace {
const engine::Logger llog("PHOTO ALBUM");
}  // namespace

std::string interfaceFolder(const std::string& type) {
    const std::string t = app::safeComponent(type) ? type : "photobooth";
    return app::contentPath() + "/interface/" + t + "/all/";
}

// An absent type falls back silently; one that is present but refused, such as the number 5, is
// logged first.
std::string interfaceType(const engine::Value& params) {
    engine::Value t = params.get("type");
    if (t.isString() && app::safeComponent(t.strRef())) return t.strRef();
    if (t.truthy()) llog("refused interface type " + t.asString());
    return "photobooth";
}

// The larger factor wins so that a big photo fills the window and the excess is cut: 1360 x 672
// gives 0.5 and about 0.667, so it is drawn about 907 x 448. Smaller photos are not enlarged.
double photoScale(double w, double h) {
    const double fx = w > kWindowW ? kWindowW / w : 1;
    const double fy = h > kWindowH ? kWindowH / h : 1;
    return std::max(fx, fy);
}

std::shared_ptr<engine::Group> framedPhoto(long n, const std::string& folder) {
    const std::string file = photoFile(n);
    if (n < 1 || !engine::files::exists(file, BaseDir::Documents)) return nullptr;
    auto group = display::newGroup(nullptr);
    // Detached at once, so an early return below leaves nothing on the stage.
    group->removeSelf();
    auto window = display::newContainer(group.get(), kWindowW, kWindowH);
    auto photo = display::newImage(window.get(), file, BaseDir::Documents);
    if (!photo) {
        llog("cannot read " + file);
        return nullptr;
    }
    photo->name = "photo";
    const double s = photoScale(photo->width(), photo->height());
    photo->xScale = photo->yScale = s;
    // Its bottom-right corner 5 in from the window's.
    photo->anchorX = photo->anchorY = 1;
    photo->x = kWindowW / 2 - 5;
    photo->y = kWindowH / 2 - 5;
    auto frame = display::newImage(group.get(), folder + "mask_album.png", BaseDir::Resources);
    // Without the frame picture the window keeps its place in a frame of the usual size.
    const double fw = frame ? frame->width() : kWindowW + 2 * kWindowX;
    const double fh = frame ? frame->height() : kWindowH + kWindowY + 22;
    // Turns the window's top-left offset into a centre relative to the frame's centre. With the
    // fallback size of 718 x 486 this gives x = -359 + 19 + 340 = 0 and y = -243 + 16 + 224 = -3.
    window->x = -fw / 2 + kWindowX + kWindowW / 2;
    window->y = -fh / 2 + kWindowY + kWindowH / 2;
    group->name = "photo" + std::to_string(n);
    return group;
}

engine::DisplayObjectRef albumTitle(engine::Group* parent, const std::string& folder) {
    const std::string lang = app::translations().getLanguage("en");
    auto title = display::newImage(parent, folder + "title_" + lang + ".png", BaseDir::Resources);
    if (!title) return nullptr;
    title->xScale = title->yScale = 0.7;
    title->anchorY = 0;
    title->x = app::gameConfLoader().screenW() / 2;
    title->y = 10;
    title->name = "albumTitle";
    return title;
}

}  // namespace scenes::photobooth
