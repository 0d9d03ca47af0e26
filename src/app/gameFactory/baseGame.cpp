/*
 * Prepares what the factory's games share. `coreinit` runs `defaults`, which completes the
 * caller's record and tries to load the picture, then builds the view around the result. The
 * loaded size, the file and the folder stay in private fields that the picture getters answer
 * from, so those getters depend on `defaults` having run. The start and stop callbacks go through
 * weak references, which requires the game to be held by a shared_ptr.
 */
#include "app/gameFactory/baseGame.h"

#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/game/contentNumbers.h"
#include "app/gameConf/gameConf.h"
#include "engine/log.h"

namespace app::gameFactory {

using engine::Table;
using engine::Value;

namespace {

void glog(const std::string& m) { engine::log("[GAME FACTORY] " + m); }

// Only nil counts as missing, so a given 0, false or empty text stays.
void fill(const Value& rec, const char* key, Value v) {
    if (rec.get(key).isNil()) rec.set(key, std::move(v));
}

Value logOnly(const char* line) {
    return Value([line](const engine::Args&) {
        engine::log(line);
        return Value();
    });
}

double W() { return engine::display::contentWidth(); }
double H() { return engine::display::contentHeight(); }

}  // namespace

BaseGame::~BaseGame() = default;

Value BaseGame::defaults(Value params) {
    if (!params.isTable()) params = Value(Table::make());
    fill(params, "dir", Value(engine::baseDirName(globals().CONTENT_DIR)));
    fill(params, "path", "");
    fill(params, "format", "image");
    fill(params, "imageName", "img.jpg");
    fill(params, "imageX", 0);
    fill(params, "imageY", 0);
    fill(params, "onWin", logOnly("NO WIN CALLBACK DEFINED"));
    fill(params, "onLoose", logOnly("NO LOOSE CALLBACK DEFINED"));
    const bool full = params.get("format").asString() == "full";
    // A size given is checked here once; one refused counts as not given.
    namespace cn = app::contentNumbers;
    const std::string where = params.get("fullid").asString("the game");
    // A refused size goes back to nil before `givenW` and `givenH` are read, so it gets the
    // default further down.
    for (const char* key : {"width", "height"})
        if (!params.get(key).isNil() && !cn::size(params.get(key), {where, key}))
            params.set(key, Value());
    const bool givenW = params.get("width").isNumber(), givenH = params.get("height").isNumber();

    const std::string path = params.get("path").asString();
    const std::string name = params.get("imageName").asString();
    imagepath = path + "/" + name;
    // The name comes from the entry: it becomes a path only when every part of
    // it is a plain name.
    const std::string rel = path.empty() ? name : imagepath;
    // With an empty path the bare name is used, since joining would give "/img.jpg" with a leading
    // slash. An empty `pictureFile_` marks a refused name and skips both the load and the
    // missing-picture message.
    pictureFile_ = safePath(rel) ? rel : "";
    if (pictureFile_.empty()) glog("picture name refused: " + imagepath);

    // A folder name that `baseDirOf` does not know falls back to the content folder.
    dir_ = baseDirOf(params.get("dir")).value_or(globals().CONTENT_DIR);
    image = nullptr;
    picW_ = picH_ = 0;
    std::shared_ptr<engine::Image> pic;
    if (!pictureFile_.empty() && engine::files::exists(pictureFile_, pictureDir()))
        pic = engine::display::newImage(nullptr, pictureFile_, pictureDir());
    else if (!pictureFile_.empty())
        glog("no picture " + pictureFile_ + " in " + engine::baseDirName(pictureDir()));
    if (pic) {
        pic->anchorX = pic->anchorY = 0.5;
        pic->x = cn::coordinateOr(params, "imageX", 0, where);
        pic->y = cn::coordinateOr(params, "imageY", 0, where);
        image = pic;
        picW_ = pic->width();
        picH_ = pic->height();
        params.set("image", Value::handle<engine::DisplayObject>(pic));
    }
    // For example, a 640 by 480 picture with a given width of 300 and format "image" ends with
    // width 300 and height 480, while `pictureWidth()` still gives 640. Without a picture the
    // height would be 600.
    if (!givenW) params.set("width", full ? W() : (pic ? picW_ : 800.0));
    if (!givenH) params.set("height", full ? H() : (pic ? picH_ : 600.0));
    parameters = params;
    return params;
}

void BaseGame::coreinit(Value params) {
    defaults(std::move(params));
    // Placed by its centre on the screen's centre; the content is laid out
    // around the group's origin, so that ink drawn beyond the picture never
    // moves what is already there.
    view = engine::display::newGroup();
    view->name = std::string(engineName()) + ".view";
    view->x = W() / 2;
    view->y = H() / 2;
    if (image) view->insert(image);
}

void BaseGame::coredelete() {
    if (image) image->removeSelf();
    if (view) view->removeSelf();
    image = nullptr;
    view = nullptr;
}

std::function<void()> BaseGame::startFn() {
    // A strong reference here would let a stored callback keep the game alive. The lock holds it
    // just for the length of the call.
    std::weak_ptr<BaseGame> weak = shared_from_this();
    return [weak] {
        if (auto self = weak.lock()) self->start();
    };
}

std::function<void()> BaseGame::stopFn() {
    std::weak_ptr<BaseGame> weak = shared_from_this();
    return [weak] {
        if (auto self = weak.lock()) self->stop();
    };
}

double BaseGame::pictureWidth() const {
    return picW_ > 0 ? picW_ : parameters.get("width").asNumber(800);
}

double BaseGame::pictureHeight() const {
    return picH_ > 0 ? picH_ : parameters.get("height").asNumber(600);
}

engine::BaseDir BaseGame::pictureDir() const { return dir_; }

void BaseGame::callOnWin() {
    // The function is held in a local, so a callback that destroys the game and clears
    // `parameters` does not clear the value being called.
    Value f = parameters.get("onWin");
    if (f.isFunction())
        f.call();
    else
        engine::log("NO WIN CALLBACK DEFINED");
}

void BaseGame::callOnLoose() {
    Value f = parameters.get("onLoose");
    if (f.isFunction())
        f.call();
    else
        engine::log("NO LOOSE CALLBACK DEFINED");
}

}  // namespace app::gameFactory
