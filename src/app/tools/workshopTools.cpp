/*
 * Turns a picked photo into a saved file plus a display object for the caller's callback, and
 * builds the workshop background. selectImage fills in missing parameters, remembers them and
 * passes a request to the photo source in force; the answer, possibly frames later, is saved and
 * reported. A source set without a pick function means the platform default. A cancel and a failed
 * save both end without a call, so a screen must not depend on being called back.
 */
#include "app/tools/workshopTools.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "corelib/ui/objectData.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/timer.h"
#if __has_include("engine/camera.h")
#include "engine/camera.h"
// defaultPhotoSource chooses between its two bodies by this, so a platform without the camera
// header still compiles.
#define KIDSAPP_HAS_CAMERA 1
#endif

namespace app::workshopTools {

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Table;
using engine::Value;

namespace {

const engine::Logger wlog("WSHOP TOOLS");

Value& slot() {
    static Value v;
    return v;
}
PhotoSource& source() {
    static PhotoSource s;
    return s;
}

// Also replaces values that pass the truthy tests in selectImage but are no string: a table given
// as type counts as "library".
std::string text(const Value& v, const std::string& def) {
    return v.isString() && !v.strRef().empty() ? v.asString() : def;
}

// Gives empty bounds when the source is no display object, as with the default empty table.
engine::Bounds anchorOf(const Value& src) {
    if (auto obj = corelib::objectOf(src)) return obj->contentBounds();
    return {};
}

DisplayObjectRef loadTemp(const std::string& name) {
    auto img = engine::display::newImage(nullptr, name, BaseDir::Temporary);
    // Taken off the display at once but kept alive by the returned reference, so whoever wants to
    // show the photo has to insert it.
    if (img) img->removeSelf();
    return img;
}

}  // namespace

PhotoSource defaultPhotoSource() {
    PhotoSource s;
#ifdef KIDSAPP_HAS_CAMERA
    s.hasCamera = [] { return engine::camera::available(); };
    s.pick = [](const PhotoRequest& r, std::function<void(DisplayObjectRef)> done) {
        if (r.camera) {
            // Answered from a later frame, as a picker view would.
            const std::string name = "wshop_camera.png";
            engine::camera::snapshot(name, BaseDir::Temporary, [done, name](bool saved) {
                done(saved ? loadTemp(name) : nullptr);
            });
            return;
        }
        engine::photos::selectPhoto(
            [done](std::optional<std::string> path) {
                // path only tells whether a photo was chosen; the picture is read from the
                // destination given below.
                done(path ? loadTemp("wshop_library.png") : nullptr);
            },
            engine::photos::Destination{"wshop_library.png", BaseDir::Temporary});
    };
#else
    // No camera or photo library on this platform: every pick is cancelled.
    s.hasCamera = [] { return false; };
    s.pick = [](const PhotoRequest&, std::function<void(DisplayObjectRef)> done) {
        wlog("no photo library on this device");
        // Answered through a timer and not from inside pick, so that callers meet the same order
        // of events as with a real picker.
        engine::performWithDelay(0, [done] { done(nullptr); });
    };
#endif
    return s;
}

void setPhotoSource(PhotoSource s) { source() = std::move(s); }

Value lastParams() { return slot(); }

void selectImage(const Value& paramsIn) {
    Value params = paramsIn.isTable() ? paramsIn : Value(Table::make());
    if (!params.get("source").truthy()) params.set("source", Value(Table::make()));
    if (!params.get("target").truthy()) params.set("target", "fallback.png");
    if (!params.get("type").truthy()) params.set("type", "library");
    // Stored before the callback test, so lastParams also reports a call that started nothing.
    slot() = params;
    if (!params.get("callback").isFunction()) {
        wlog("ERROR : NO CALLBACK DEFINED FOR WORKSHOP TOOLS SELECT IMAGE");
        return;
    }
    PhotoSource src = source().pick ? source() : defaultPhotoSource();
    PhotoRequest req;
    // A request for the camera falls back to the library when the source has no hasCamera function
    // or it answers false.
    req.camera =
        text(params.get("type"), "library") == "camera" && src.hasCamera && src.hasCamera();
    req.anchor = anchorOf(params.get("source"));
    req.destination = BaseDir::Temporary;
    src.pick(req, [params](DisplayObjectRef photo) {
        if (!photo) return;  // cancelled
        const std::string target = text(params.get("target"), "fallback.png");
        photo->anchorX = photo->anchorY = 0.5;
        photo->x = engine::display::contentWidth() / 2;
        photo->y = engine::display::contentHeight() / 2;
        wlog("photo " + std::to_string(int(photo->width())) + " x " +
             std::to_string(int(photo->height())) + ", saving " + target);
        // A photo that could not be saved is reported as a cancel: the screen
        // would otherwise copy a file that is not there.
        if (!engine::display::capture(*photo, target, BaseDir::Temporary) ||
            !engine::files::exists(target, BaseDir::Temporary)) {
            wlog("could not save " + target + "; pick dropped");
            photo->removeSelf();
            return;
        }
        Value result(Table::make());
        result.set("path", target);
        // On success the photo is not removed: it goes to the callback together with its file.
        result.set("object", corelib::objectValue(photo));
        result.set("directory", Value::handle(std::make_shared<BaseDir>(BaseDir::Temporary)));
        params.get("callback").call({result});
    });
}

DisplayObjectRef backdrop(engine::Group* parent, bool plain) {
    auto img = engine::display::newImage(
        parent, plain ? "Assets/workshop/workbench_plain.jpg" : "Assets/workshop/workbench.jpg",
        BaseDir::Resources);
    // A size of zero would be a divisor in the scale below.
    if (!img || img->width() <= 0 || img->height() <= 0) return nullptr;
    const double W = engine::display::contentWidth(), H = engine::display::contentHeight();
    // The larger ratio covers the screen and lets the excess run over its edges: a 500 x 200
    // picture on a 1000 x 800 screen gets max(2, 4) = 4 and is drawn 2000 x 800.
    img->xScale = img->yScale = std::max(W / img->width(), H / img->height());
    img->x = W / 2;
    img->y = H / 2;
    if (parent) parent->insert(0, img);
    img->name = "workshop.backdrop";
    return img;
}

}  // namespace app::workshopTools
