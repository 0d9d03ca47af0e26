/*
 * Shows the cover of one series: a stack of picture layers that shifts with the tilt, thumbnails
 * that tumble as physics bodies between hidden walls, and an animated character in front. create
 * builds it all in a paused physics world; show lets the world run and starts listening to the
 * tilt, and hide undoes both. Each tilt reading goes through onTilt, which turns the gravity and
 * moves the layers, and flattenLayers then redraws them as one picture. The world is shared by the
 * whole program, so its id is kept and checked before the world is resumed, paused or stopped.
 */
#include "scenes/licences/magcover.h"

#include <algorithm>
#include <cmath>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/sheetinfo.h"
#include "corelib/coreutils.h"
#include "corelib/tools/audioManager.h"
#include "corelib/tools/gravity.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/tiles.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/runtime.h"

namespace scenes::home {

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace ph = engine::physics;

namespace {

const engine::Logger clog("MAGCOVER");

std::string language() { return app::translations().getLanguage("en"); }
// Keeps tilt values between -1 and 1, which the layer shifts and the square root in onTilt rely
// on.
double clamp1(double v) { return std::clamp(v, -1.0, 1.0); }

}  // namespace

// The tilt added up so far, from -1 to 1 on each axis. Being static, it carries over from one
// visit to the next.
double MagCover::ox = 0;
double MagCover::oy = 0;

// The configured home screen decides the layout: as home, the cover has the flag, music button and
// parents' corner in place of the title.
bool MagCover::isHome() const { return app::gameConfLoader().HOMESCREEN() == kName; }

void MagCover::create(const engine::SceneEvent& e) {
    const double W = display::contentWidth();
    // A world left by another scene would bring its bodies along.
    if (ph::isStarted()) ph::stop();
    ph::start();
    // Paused while the bodies are added, so nothing falls before show reaches its did phase.
    ph::pause();
    world_ = ph::worldId();
    // The engine's own gravity until the first tilt reading (a screen before
    // may have left another).
    ph::setGravity(0, 9.8);
    corelib::spinner(true);

    license = e.params.get("license").asString("num1");
    activity = e.params.get("activity").asString("videos");
    entries = app::contentManager().getSortedActivities("all", license);
    const std::string folder = app::contentPath() + "/interface/" + license + "/all/";
    // Set before buildHomeExtras makes the music button, whose callbacks read this list.
    sounds = {folder + "music.mp3"};
    playing.clear();
    // The object outlives a visit: nothing of the last one stays.
    front.reset();
    thumbnails.clear();
    walls.clear();
    parents.reset();

    buildLayers(folder);

    if (!isHome()) {
        const std::string path = folder + "title_" + language() + ".png";
        title = corelib::commonUI::loadLocalImage(path);
        if (title) {
            view->insert(title);
            title->xScale = title->yScale = 0.5;
            title->anchorY = 0;
            title->x = W / 2;
            title->y = 10;
            elements["title"] = title;
        } else {
            clog("no title " + path);
        }
    } else {
        buildHomeExtras();
    }

    Value thumbs = app::gameConf().get("thumbs");
    const double tw = thumbs.get("width").asNumber(160), th = thumbs.get("height").asNumber(152);
    auto& rt = engine::runtime();
    for (size_t k = 1; k <= entries.size(); ++k) {
        Value entry = entries.at(k);
        auto thumb = thumbnail(entry, tw, th);
        view->insert(thumb);
        const size_t t = k - 1;
        auto b = thumb->contentBounds();
        // Measured before the rotation is set, so the grid uses the upright size.
        const double w = b.xMax - b.xMin, h = b.yMax - b.yMin;
        // Four to a row, with random shifts to look scattered. The sixth entry has t = 5, so
        // column 1 and row 1: at 160 by 152 its x is 300 and its y 283, each plus the random 1 to
        // 50. The rotation runs from -4 to 5 degrees.
        thumb->x = double(t % 4) * (w + 10) + w / 2 + 50 + double(rt.random(1, 50));
        thumb->y = double(t / 4) * (h + 5) + h / 2 + 50 + double(rt.random(1, 50));
        thumb->rotation = -5 + double(rt.random(1, 10));
        thumb->name = "thumb." + entry.get("fullid").asString();
        ph::BodyOptions o;
        ph::Element el;
        el.density = 4;
        el.friction = 0.1;
        el.bounce = 0.3;
        o.elements = {el};
        ph::addBody(thumb, o);
        corelib::commonUI::setData(*thumb, entry);
        corelib::commonUI::addTapCallback(thumb);
        thumbnails.push_back(thumb);
    }

    buildFront(folder);

    Value mono = app::gameConf().get("mono");
    // The button appears only where mono is explicitly false; a missing value or one of another
    // type leaves it out.
    if (mono.isBool() && !mono.asBool()) {
        try {
            // The callback captures nothing, so it does not depend on this scene still being
            // there. A failure to make the button is logged and the cover goes on without it.
            backBtn = corelib::commonUI::backButton(
                [] {
                    Value p(Table::make());
                    p.set("activity", "none");
                    engine::composer().gotoScene(app::gameConfLoader().HOMESCREEN(), "crossFade",
                                                 500, p);
                },
                true);
        } catch (const std::exception& ex) {
            clog(std::string("no home button: ") + ex.what());
        }
        if (backBtn) {
            view->insert(backBtn);
            elements["back"] = backBtn;
        }
    }

    // The particle painting needs particle systems, which the physics engine
    // here does not offer: touches on the cover paint nothing.

    buildWalls();

    // Bottom to top: layers, home extras, thumbnails, title, character, back button.
    for (auto& o : {title, DisplayObjectRef(front), backBtn})
        if (o) view->toFront(o.get());
}

void MagCover::buildLayers(const std::string& folder) {
    const double W = display::contentWidth(), H = display::contentHeight();
    layers.clear();
    std::vector<DisplayObjectRef> imgs;
    // The first missing number ends the list, so a gap in the numbering hides the layers after it.
    for (int i = 1;; ++i) {
        auto img =
            corelib::commonUI::loadLocalImage(folder + "01_sommaire_" + std::to_string(i) + ".png");
        if (!img) break;
        imgs.push_back(img);
    }
    if (imgs.empty()) {
        // Without a first layer the cover has no layer stack; the rest stands.
        clog("no cover layers in " + folder);
        return;
    }
    // The first layer sets the size of the stack, and the shifts of the others are measured
    // against it.
    w1 = imgs.front()->width();
    h1 = imgs.front()->height();
    stack = display::newContainer(view.get(), w1, h1);
    stack->name = "coverLayers";
    stack->x = W / 2;
    stack->y = H / 2;
    // Fills the screen in both directions and never shrinks: on 1024 by 768, a first layer of 512
    // by 600 needs 2 and 1.28, so the scale is 2.
    const double s = std::max({1.0, W / w1, H / h1});
    stack->xScale = stack->yScale = s;
    for (auto& img : imgs) {
        stack->insert(img);
        img->x = 0;
        img->y = 0;
        // The factors are half of what a layer has over the first one, as a share of it. A layer
        // 1100 wide over one of 1000 gets 0.05, so a full tilt moves it 50, just its overhang on
        // one side, and no gap opens. The first layer gets 0 and stays still.
        layers.push_back({img, (img->width() / w1 - 1) / 2, (img->height() / h1 - 1) / 2});
    }
    elements["layers"] = stack;
    // An empty key differs from that of any stack with layers, so the call below always makes the
    // first flat picture.
    flatKey_.clear();
    // Where the last visit's tilt left them.
    onTilt(0, 0);
}

void MagCover::buildHomeExtras() {
    const double W = display::contentWidth();
    std::weak_ptr<bool> alive = alive_;
    // The flag and the music button are kept until destroy, while the parents' corner is made anew
    // each time.
    if (!flag) {
        // Copied into the callback, which therefore needs nothing from this object.
        const std::string act = activity, lic = license;
        flag = corelib::commonUI::langFlag(view.get(), [act, lic] {
            Value p(Table::make());
            p.set("activity", act);
            p.set("license", lic);
            // Comes back to this same scene with the same series, so that create builds the title
            // cards in the current language.
            engine::composer().gotoScene(kName, "crossFade", 500, p);
        });
    }
    if (!musicBtn) {
        musicBtn = corelib::commonUI::musicButton(
            view.get(), 0.5,
            [this, alive] {
                if (!alive.expired()) playMusic();
            },
            [this, alive] {
                if (!alive.expired()) releaseSounds();
            });
    }
    if (musicBtn) {
        auto b = musicBtn->contentBounds();
        // The button's right edge goes 15 left of the flag, or 15 from the screen edge if there is
        // no flag. Shifting by measured bounds works whatever its anchor.
        const double right = flag ? flag->contentBounds().xMin - 15 : W - 15;
        musicBtn->x += right - b.xMax;
        if (flag) {
            auto f = flag->contentBounds();
            musicBtn->y += (f.yMin + f.yMax) / 2 - (b.yMin + b.yMax) / 2;
        }
    }
    parents = corelib::commonUI::parentsCornerItem(
        [](const std::string& scene, const std::string& effect, double time, const Value& p) {
            engine::composer().gotoScene(scene, effect, time, p);
        });
    if (parents) {
        view->insert(parents);
        auto b = parents->contentBounds();
        parents->x += 5 - b.xMin;
        parents->y += 5 - b.yMin;
        parents->name = "parentsCorner";
    }
}

// Tries the local picture first, then downloadThumb, and last a card with the title. An id that
// isSafeName turns down goes straight to the card and is never put into a path.
DisplayObjectRef MagCover::thumbnail(const Value& entry, double w, double h) {
    const std::string fullid = entry.get("fullid").asString();
    if (corelib::commonUI::isSafeName(fullid)) {
        if (auto img = corelib::commonUI::loadLocalImage("thumb/" + fullid + ".png", w, h))
            return img;
        // Inside this if, ph is the picture and hides the physics alias.
        if (auto ph = corelib::commonUI::downloadThumb(fullid, w, h)) return ph;
    }
    // Its picture is already being fetched: a card with the entry's title.
    Value t = entry.get("title");
    Value local = t.isTable() ? t.get(language()) : Value();
    auto card = display::newGroup();
    // Leaves the card without a parent; create inserts it into the view.
    card->removeSelf();
    card->anchorChildren = true;
    engine::TextOptions o;
    o.text = local.isString() ? local.asString() : fullid;
    o.font = app::globals().fawnFont;
    o.fontSize = 20;
    o.width = 200;
    o.align = engine::TextAlign::Center;
    // Made before the text so that it lies beneath, and sized afterwards, once the text can be
    // measured. Text of 200 by 24 gets a card of 210 by 34, a margin of 5 all round.
    auto back = display::newRect(card.get(), 0, 0, 10, 10);
    auto text = display::newText(card.get(), o);
    text->setFillColor({0, 0, 0, 1});
    back->setWidth(text->width() + 10);
    back->setHeight(text->height() + 10);
    back->setFillColor({1, 1, 1, 1});
    card->name = "titleCard";
    return card;
}

void MagCover::buildFront(const std::string& folder) {
    const double W = display::contentWidth(), H = display::contentHeight();
    const std::string list = folder + "front.json";
    std::optional<BaseDir> base;
    // The content folder wins over the bundled resources. The sheet picture is then loaded from
    // the same place as its list, so the two cannot come from different sets.
    for (BaseDir b : {app::globals().CONTENT_DIR, BaseDir::Resources})
        if (!base && engine::files::exists(list, b)) base = b;
    if (!base) {
        clog("no front.json in " + folder + ": no character");
        return;
    }
    auto text = engine::files::readFile(list, *base);
    std::shared_ptr<engine::ImageSheet> sheet;
    int count = 0;
    try {
        auto info = corelib::SheetInfo::fromJson(text.value_or(""), list);
        count = info->getFrameCount();
        sheet = engine::newImageSheet(folder + "front.png", *base, corelib::engineSheetOptions(*info));
    } catch (const corelib::SheetError& ex) {
        clog(std::string("unreadable front.json: ") + ex.what());
        return;
    }
    if (!sheet || count == 0) {
        clog("no front character sheet in " + folder);
        return;
    }
    engine::SequenceData seq;
    seq.name = "front";
    seq.start = 1;
    seq.count = count;
    // The time covers one whole loop, so each frame lasts frameMs however many there are. A loop
    // count of 0 repeats without end.
    seq.time = count * frameMs;
    seq.loopCount = 0;
    front = display::newSprite(view.get(), sheet, {seq});
    // The centre lies half of 317.2 by 384.8, plus a margin of 10, in from the right and bottom
    // edges: at W = 1024, x is 855.4.
    front->x = W - 317.2 / 2 - 10;
    front->y = H - 384.8 / 2 - 10;
    front->name = "frontCharacter";
    front->play();
}

void MagCover::buildWalls() {
    const double W = display::contentWidth(), H = display::contentHeight();
    struct Place {
        double x, y, w, h;
    };
    // Centres and sizes. With H = 768 the bottom wall covers 738 to 768, while the top one covers
    // -30 to 0 and takes no room on the screen.
    const Place places[] = {
        {W / 2, H - 15, W, 30},  // bottom, inside
        {W / 2, -15, W, 30},     // top, just outside
        {15, H / 2, 30, H},      // left, inside
        {W - 15, H / 2, 30, H},  // right, inside
    };
    walls.clear();
    for (const auto& p : places) {
        auto wall = display::newRect(view.get(), p.x, p.y, p.w, p.h);
        // The rectangle is there only to carry its body.
        wall->isVisible = false;
        ph::BodyOptions o;
        o.type = ph::BodyType::Static;
        ph::Element el;
        el.friction = 0.1;
        el.bounce = 0;
        el.boxWidth = p.w;
        el.boxHeight = p.h;
        o.elements = {el};
        ph::addBody(wall, o);
        walls.push_back(wall);
    }
}

void MagCover::onTilt(double x, double y) {
    // The layers follow the sum of the readings, while the gravity below follows the latest
    // reading alone.
    ox = clamp1(ox + x);
    oy = clamp1(oy + y);
    // A zero reading leaves the gravity as it is, so the call from buildLayers keeps the one
    // create set.
    if (x != 0 || y != 0) {
        const double gx = clamp1(x);
        // The pull keeps a strength of 10 and never points up: x = 0.6 gives -6 across and 8 down.
        // y has no part in its direction.
        ph::setGravity(-10 * gx, 10 * std::sqrt(1 - gx * gx));
    }
    std::string key;
    for (auto& l : layers) {
        l.img->x = ox * w1 * l.fx;
        l.img->y = oy * h1 * l.fy;
        // Rounded to whole pixels, so a move from 12.2 to 12.4 costs no redraw while one from 12.4
        // to 12.6 does.
        key += std::to_string(std::lround(l.img->x)) + "," + std::to_string(std::lround(l.img->y)) +
               ";";
    }
    if (stack && key != flatKey_) {
        flatKey_ = key;
        flattenLayers();
    }
}

void MagCover::flattenLayers() {
    // Four screen-sized pictures a frame cost more than the frame has: the
    // stack is drawn once into one picture whenever a layer has moved.
    stack->isVisible = true;
    engine::Bounds b;
    auto tex = display::renderToTexture(*stack, &b);
    // The stack is shown only while it is drawn into the texture; afterwards the flat picture
    // stands in for it.
    stack->isVisible = false;
    auto img = display::newImageFromTexture(nullptr, tex, b.width(), b.height());
    // On failure the previous flat picture stays up.
    if (!img) return;
    img->x = (b.xMin + b.xMax) / 2;
    img->y = (b.yMin + b.yMax) / 2;
    img->name = "coverPicture";
    // Finds the place just over the hidden stack, which keeps the new picture beneath the
    // thumbnails. The old picture also lies above the stack, so removing it does not upset this
    // index.
    size_t at = 0;
    for (size_t i = 0; i < view->numChildren(); ++i)
        if (view->child(i) == stack) at = i + 1;
    if (flatLayers) flatLayers->removeSelf();
    view->insert(at, img);
    flatLayers = img;
    elements["flatLayers"] = img;
}

void MagCover::playMusic() {
    // The music button can call this at other times than a visit, so nothing starts unless this
    // scene is current and sound is switched on.
    if (engine::composer().currentName() != kName) return;
    if (!app::preferences().byName("soundEnabled").truthy()) return;
    auto& am = corelib::audioManager();
    am.preloadSound(sounds[0], app::globals().CONTENT_DIR);
    Value o(Table::make());
    o.set("loops", -1);
    am.play(sounds[0], o);
    playing = sounds[0];
}

void MagCover::releaseSounds() {
    auto& am = corelib::audioManager();
    // The playing sound is left to the fade, which ends by killing it; unloading it below would
    // cut the fade short.
    if (!playing.empty()) am.fadeoutAndKill(playing);
    for (auto& s : sounds)
        if (s != playing) am.unloadSound(s);
    playing.clear();
}

void MagCover::show(const engine::SceneEvent& e) {
    if (e.isWill()) {
        corelib::spinner(false);
        return;
    }
    if (!e.isDid()) return;
    // Waits for the did phase, so the thumbnails start to fall once the cover is fully shown.
    if (ownsWorld()) ph::resume();
    std::weak_ptr<bool> alive = alive_;
    corelib::gravity::addListener(kTiltListener, [this, alive](double x, double y) {
        if (!alive.expired()) onTilt(x, y);
    });
}

void MagCover::hide(const engine::SceneEvent& e) {
    // Also the did phase, so the cover stays whole until the transition is over.
    if (!e.isDid()) return;
    clean();
    releaseSounds();
    if (ownsWorld()) ph::pause();
    corelib::gravity::removeListener(kTiltListener);
}

void MagCover::destroy(const engine::SceneEvent&) {
    flag.reset();
    musicBtn.reset();
    parents.reset();
    front.reset();
    thumbnails.clear();
    walls.clear();
    clean();
    // hide may have taken the listener off already.
    if (corelib::gravity::hasListener(kTiltListener))
        corelib::gravity::removeListener(kTiltListener);
    // The next scene may have started a world of its own by now.
    if (ownsWorld()) ph::stop();
    world_ = 0;
}

// An id of 0 means no world. A world started later by another scene has a different id, and must
// not be paused or stopped from here.
bool MagCover::ownsWorld() const { return world_ != 0 && ph::worldId() == world_; }

void MagCover::clean() {
    // Thumbnails, walls, the character and the home extras are not in elements, so they stay in
    // the view.
    for (auto& [name, obj] : elements)
        if (obj) obj->removeSelf();
    elements.clear();
    stack.reset();
    layers.clear();
    flatLayers.reset();
    title.reset();
    backBtn.reset();
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.magcover", scenes::home::MagCover);
