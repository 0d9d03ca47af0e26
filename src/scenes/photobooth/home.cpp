/*
 * Builds the photo booth's entry screen and switches it between two views, the main menu and a
 * character chooser. onCreate builds the menu; the chooser and its slider are built the first time
 * drawCharSlider runs and are afterwards shown or hidden. A tap on a character goes through
 * choose, which opens the game with that character's record. The slider is shared with other
 * screens, so slide_ remembers the group drawn here and is compared with the current one before
 * the slider is touched. Button callbacks hold a weak copy of alive_ and do nothing once onDestroy
 * has replaced it.
 */
#include "scenes/photobooth/home.h"

#include <algorithm>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/contentServices.h"
#include "app/core/tools.h"
#include "app/gameConf/gameConf.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/slider.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"
#include "scenes/photobooth/albumIndex.h"
#include "scenes/photobooth/photoFrame.h"

namespace scenes::photobooth {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;

namespace {

const engine::Logger llog("PHOTOBOOTH");

double screenW() { return app::gameConfLoader().screenW(); }
double screenH() { return app::gameConfLoader().screenH(); }

std::shared_ptr<engine::Text> label(engine::Group* parent, const std::string& key, double size) {
    engine::TextOptions o;
    o.text = app::_t(key);
    o.font = app::globals().fawnFont;
    o.fontSize = size;
    o.align = engine::TextAlign::Center;
    return display::newText(parent, o);
}

// Reads components 1 to 3 of "textcolor"; a missing or non-numeric one counts as 0 and alpha is
// fixed at 1. So {1, 0.5} gives (1, 0.5, 0, 1), and no table at all gives black.
engine::Color configuredTextColor() {
    Value c = app::gameConf().get("textcolor");
    auto comp = [&](size_t i, double def) {
        Value v = c.isTable() ? c.at(i) : Value();
        return v.isNumber() ? v.asNumber() : def;
    };
    return {comp(1, 0), comp(2, 0), comp(3, 0), 1};
}

// A picture of the interface folder, detached.
std::shared_ptr<engine::Image> picture(const std::string& file, BaseDir base) {
    // The image is created without a parent and then detached, so the returned pointer is what
    // keeps it until the caller inserts it in a group. The result is null when the image cannot be
    // made, and callers have to check for that.
    auto img = display::newImage(nullptr, file, base);
    if (img) img->removeSelf();
    return img;
}

}  // namespace

Home::Home() : ConfiguredScene(kName) { app::sceneManager().setupScene(*this); }

// For i = 3 the record names "perso3.png" and its full path. These are the .png pictures for the
// game; the chooser's tiles show the .jpg of the same number.
Value Home::characterRecord(int i) {
    const std::string folder = app::contentPath() + "/interface/photobooth/all";
    Value r(Table::make());
    r.set("id", i);
    r.set("license", "photobooth");
    r.set("char", "perso" + std::to_string(i) + ".png");
    r.set("path", folder);
    r.set("charpath", folder + "/perso" + std::to_string(i) + ".png");
    return r;
}

void Home::onCreate(const engine::SceneEvent&) {
    mainMenu.reset();
    // An empty chooser is what makes the next drawCharSlider build a new one instead of showing
    // the old.
    chooser.reset();
    tiles.clear();
    buildMainMenu();
}

void Home::buildMainMenu() {
    const std::string folder = interfaceFolder();
    const std::string lang = app::translations().getLanguage("en");
    const double W = screenW(), H = screenH();

    // The title stays above both views.
    if ((title = picture(folder + "title_" + lang + ".png", BaseDir::Resources))) {
        view->insert(title);
        title->anchorY = 0;
        title->x = W / 2;
        title->y = 2;
        title->name = "photobooth.title";
    } else {
        llog("no title for " + lang);
    }

    mainMenu = display::newGroup(view.get());
    mainMenu->name = "photobooth.menu";
    // Both labels are made before the buttons because their measured sizes decide the box: the
    // wider text plus 40, so that the two boxes match. They are detached here and inserted into
    // their tags by place below.
    auto photoLabel = label(nullptr, "take_a_photo", 35);
    auto albumLabel = label(nullptr, "my_photo_album", 35);
    photoLabel->removeSelf();
    albumLabel->removeSelf();
    const double boxW = std::max(photoLabel->width(), albumLabel->width()) + 40;
    const double boxH = albumLabel->height() + 10;

    std::weak_ptr<bool> alive = alive_;
    // Puts a picture and its caption box in the menu and returns the picture, or null when it did
    // not load. The caption is made either way: with H = 768 and no picture, top stays at 460.8,
    // and a box 50 high is centred at 465.8.
    auto place = [&](const std::string& file, double x, const std::shared_ptr<engine::Text>& text,
                     engine::Color fill, const std::string& name) -> engine::DisplayObjectRef {
        auto pic = picture(folder + file, BaseDir::Resources);
        double top = 0.6 * H;
        if (pic) {
            mainMenu->insert(pic);
            pic->x = x;
            pic->y = 0.6 * H;
            pic->name = name;
            // Measured only after the picture is inserted and positioned, since the caption hangs
            // from its real top edge.
            top = pic->contentBounds().yMin;
        } else {
            llog("no picture " + folder + file);
        }
        auto tag = display::newGroup(mainMenu.get());
        auto box = display::newRoundedRect(tag.get(), 0, 0, boxW, boxH, 25);
        box->setFillColor(fill);
        tag->insert(text);
        text->x = text->y = 0;
        tag->x = x;
        tag->y = top + 30 - boxH / 2;  // its bottom 30 below the picture's top
        tag->name = name + ".label";
        return pic;
    };
    photoButton =
        place("photo.png", W / 4, photoLabel, {0.423, 0.698, 0.98, 1}, "photobooth.photo");
    albumButton =
        place("album.png", 3 * W / 4, albumLabel, {1, 0.223, 0.388, 1}, "photobooth.album");

    if (photoButton)
        engine::onTap(photoButton, [this, alive](const engine::TapEvent&) {
            if (!alive.expired()) drawCharSlider();
            return true;
        });

    // The count as stored: a rebuild is the album's.
    Value index = loadConf();
    // Without a stored index, or with a count of 0, the album button is dimmed and gets no tap
    // handler.
    albumOpen = index.isTable() && index.get("nb").asNumber(0) > 0;
    if (albumButton) {
        if (albumOpen) {
            // Nothing of the scene is captured here, so this handler needs no alive check.
            engine::onTap(albumButton, [](const engine::TapEvent&) {
                Value p(Table::make());
                p.set("type", "photobooth");
                app::sceneManager().gotoScene("scenes.photobooth.photoalbum", "crossFade", 500, p);
                return true;
            });
        } else {
            albumButton->alpha = 0.5;
        }
    }

    homeButton = corelib::commonUI::backButton(
        [this, alive] {
            if (!alive.expired()) leave();
        },
        true);
    if (homeButton) {
        // As a child of the menu, the home button disappears with it when the chooser opens.
        mainMenu->insert(homeButton);
        homeButton->name = "photobooth.home";
    }
}

void Home::leave() {
    Value p(Table::make());
    p.set("activity", "none");
    app::tools::fadeToHome({mainMenu, chooser}, p);
}

void Home::drawCharSlider() {
    if (mainMenu) mainMenu->isVisible = false;
    // Already built: show it again. The slider is made visible only if the current one is still
    // ours.
    if (chooser) {
        chooser->isVisible = true;
        if (slide_ && corelib::slider::slideGroup() == slide_) corelib::slider::visibility(true);
        return;
    }
    const double W = screenW();
    chooser = display::newGroup(view.get());
    chooser->name = "photobooth.chooser";
    auto question = label(chooser.get(), "take_photo_with_who", 25);
    question->x = W / 2;
    question->y = 180;
    question->setFillColor(configuredTextColor());
    std::weak_ptr<bool> alive = alive_;
    chooserBack = corelib::commonUI::backButton([this, alive] {
        if (!alive.expired()) drawMainMenu();
    });
    if (chooserBack) {
        chooser->insert(chooserBack);
        chooserBack->name = "photobooth.chooserBack";
    }

    const std::string folder = interfaceFolder();
    tiles.clear();
    // Tiles are numbered without gaps: the first number whose picture cannot be loaded ends the
    // list. With perso1, perso2 and perso4 present, two tiles are made.
    for (int i = 1; i < 1000; ++i) {
        const std::string thumb = folder + "perso" + std::to_string(i) + ".jpg";
        // A character sent with the content comes first; the shipped ones after.
        BaseDir base =
            engine::files::exists(thumb, BaseDir::Caches) ? BaseDir::Caches : BaseDir::Resources;
        auto pic = picture(thumb, base);
        if (!pic) break;
        auto tile = display::newGroup(nullptr);
        tile->removeSelf();
        tile->insert(pic);
        // Inserted after the picture so that the frame is drawn over it; without the frame the
        // tile is still usable.
        if (auto frame = picture(folder + "mask_polaroid.png", BaseDir::Resources))
            tile->insert(frame);
        tile->xScale = tile->yScale = 0.34;
        tile->name = "photobooth.character" + std::to_string(i);
        // The tile carries the same record that choose later builds again from i.
        corelib::objectData(*tile).fields.set("character", characterRecord(i));
        engine::onTap(tile, [this, alive, i](const engine::TapEvent&) {
            if (!alive.expired()) choose(i);
            return true;
        });
        tiles.push_back(tile);
    }
    // One slider at a time: a screen still holding it lets go.
    if (corelib::slider::active()) corelib::slider::clean();
    Value opts(Table::make());
    opts.set("frontW", 0);
    opts.set("parent", corelib::objectValue(view));
    corelib::slider::drawSlider(tiles, Value(), kSliderName, "photobooth", opts);
    // Kept for the ownership checks in the show, hide and clean-up code.
    slide_ = corelib::slider::slideGroup();
    // The slider is given the view as its parent, so the chooser is raised afterwards to keep the
    // question and back button on top.
    view->toFront(chooser.get());
}

// Reverses drawCharSlider without destroying anything, so the tiles are reused when the chooser is
// opened again.
void Home::drawMainMenu() {
    if (mainMenu) mainMenu->isVisible = true;
    if (chooser) chooser->isVisible = false;
    if (slide_ && corelib::slider::slideGroup() == slide_) corelib::slider::visibility(false);
}

void Home::choose(int i) {
    corelib::analyticsManager().logEvent("photobooth", Value(Table::make()), Value(i));
    Value p(Table::make());
    p.set("data", characterRecord(i));
    p.set("type", "photobooth");
    if (!app::sceneManager().gotoScene(kGame, "crossFade", 500, p))
        llog(std::string("cannot open ") + kGame + " for character " + std::to_string(i));
}

// The slider goes before the transition, while it can still be recognised as ours; the scene
// itself is removed only once it is hidden. Resetting slide_ keeps onDestroy from cleaning a
// slider that another screen has drawn since.
void Home::onHide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        if (slide_ && corelib::slider::slideGroup() == slide_) corelib::slider::clean();
        slide_.reset();
        return;
    }
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void Home::onDestroy(const engine::SceneEvent&) {
    *alive_ = false;
    // Replacing the token drops its last strong reference, so callbacks made earlier see it as
    // expired. The new one serves a later onCreate on the same object.
    alive_ = std::make_shared<bool>(true);
    if (slide_ && corelib::slider::slideGroup() == slide_) corelib::slider::clean();
    slide_.reset();
    mainMenu.reset();
    chooser.reset();
    title.reset();
    photoButton.reset();
    albumButton.reset();
    homeButton.reset();
    chooserBack.reset();
    tiles.clear();
}

}  // namespace scenes::photobooth

// The same text as kName, which onHide hands to removeScene; change the two together.
KIDSAPP_SCENE("scenes.photobooth.home", scenes::photobooth::Home);
