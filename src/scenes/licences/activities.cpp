/*
 * Shows the activities of one licence as tiles in a slider, with two buttons that switch between
 * videos and games. create takes licence and category from the scene params and drawScene builds
 * the screen from them; a switch cleans up and draws again within the same scene. What clean
 * removes is held in elements and tiles, while the music button and the flag are kept apart and
 * outlast a switch. Sound runs beside this: show starts it, `playing` holds the 1-based number of
 * the current sound, and hide fades it out. Delayed callbacks test alive_ before using the scene.
 */
#include "scenes/licences/activities.h"

#include <algorithm>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/slider.h"
#include "corelib/ui/tiles.h"
#include "corelib/ui/uiMaker.h"
#include "engine/files.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes::home {

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Table;
namespace display = engine::display;

namespace {

engine::Logger alog("ACTIVITIES");

// The words serve both as category values and as parts of the frame names in the button sheet.
// Their order fixes the buttons' positions, and startSound relies on games being the second.
const char* const kCategories[] = {"videos", "games"};

}  // namespace

bool Activities::isHome() const { return app::gameConfLoader().HOMESCREEN() == kName; }

void Activities::create(const engine::SceneEvent& e) {
    Value conf = app::gameConf();
    // The licence goes into the paths and lookups of drawScene, so it has to be set before that
    // call. Without a param the configuration's monoLicence is used.
    licence = e.params.get("license").asString(conf.get("monoLicence").asString());
    category = e.params.get("activity").asString("videos");
    hooks().setSpecialContext("none");
    drawScene(category);
    std::string folder = app::contentPath() + "/interface/" + licence + "/all/";
    // The order matters: playMusic takes the third sound as the music, and `playing` counts these
    // from 1.
    sounds = {corelib::commonUI::voicePath("ip_1"), corelib::commonUI::voicePath("ip_2"),
              folder + "music.mp3"};
}

void Activities::show(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    Value p(Table::make());
    p.set("eventtype", licence);
    hooks().logEventScreen(kName, p);
    startSound();
}

void Activities::hide(const engine::SceneEvent& e) {
    if (e.isWill()) {
        clean();
        clearSounds();
        return;
    }
    // Every visit builds the screen anew from its params.
    engine::composer().removeScene(kName);
}

void Activities::destroy(const engine::SceneEvent&) {
    musicBtn.reset();
    flag.reset();
    clean();
}

void Activities::clean() {
    // The slider was given the tiles by drawScene, so it is cleared before they are removed. The
    // category buttons are also in elements, so their own list only needs emptying.
    corelib::slider::clean();
    for (auto& [name, obj] : elements)
        if (obj) obj->removeSelf();
    elements.clear();
    for (auto& t : tiles)
        if (t) t->removeSelf();
    tiles.clear();
    categoryButtons.clear();
}

void Activities::changeContext(const std::string& c) {
    // c may belong to the touch listener of a button that clean is about to remove, so it is
    // copied first and not read again afterwards.
    category = c;
    clean();
    drawScene(category);
}

void Activities::drawScene(std::string c) {
    if (c == "none") c = "videos";
    category = c;
    auto& cm = app::contentManager();
    std::string folder = app::contentPath() + "/interface/" + licence + "/all";
    auto recent = cm.GetMostRecentData(folder);
    // The descriptor's folder also decides where background, title and character are loaded from;
    // when none is reported, the app's resources are used.
    BaseDir base = recent.dir.value_or(BaseDir::Resources);
    Value descriptor = recent.data.isTable() ? recent.data : Value(Table::make());
    if (!recent.data.isTable()) alog("no descriptor for series " + licence);
    Value list = cm.getSortedActivities(c, licence);

    double W = display::contentWidth(), H = display::contentHeight();
    // A missing background or title leaves out that picture only.
    if (auto background = corelib::commonUI::seriesBackground(licence, c, base)) {
        view->insert(background);
        view->toBack(background.get());
        elements["background"] = background;
    }
    bool home = isHome();
    if (home) {
        hooks().setBackButtonCallback(nullptr);
        // Made only once, since clean leaves it in place; a second drawing would otherwise put
        // another button on top.
        if (!musicBtn) {
            std::weak_ptr<bool> alive = alive_;
            musicBtn = corelib::commonUI::musicButton(
                view.get(), 0.5,
                [this, alive] {
                    if (!alive.expired()) playMusic();
                },
                [this, alive] {
                    if (!alive.expired()) clearSounds();
                });
        }
        // The flag comes before the music button is placed, because that one is lined up against
        // the flag's left edge.
        Value langs = app::gameConf().get("languages").get("available");
        if (langs.size() > 1 && !flag) {
            std::weak_ptr<bool> alive = alive_;
            flag = corelib::commonUI::langFlag(view.get(), [this, alive] {
                if (alive.expired()) return;
                // Category and licence travel along as params, and create reads them back, so the
                // screen returns with the same content.
                Value p(Table::make());
                p.set("activity", category);
                p.set("license", licence);
                hooks().fadeToHome(p, kName);
                hooks().gotoScene(kName, "", 0, p);
            });
        }
        if (musicBtn) {
            // 15 from the top, and 15 from the right edge or left of the flag.
            view->toFront(musicBtn.get());
            auto b = musicBtn->contentBounds();
            double right = flag ? flag->contentBounds().xMin - 15 : W - 15;
            // Moving by the difference between the wanted and the present edge works whatever the
            // anchor or scale. With W = 1024, no flag and a right edge now at 990, the button
            // moves by 1009 - 990 = 19. The logo and the parents' item are placed the same way.
            musicBtn->x += right - b.xMax;
            musicBtn->y += 15 - b.yMin;
        }
        if (auto logo = corelib::commonUI::getLogo(view.get())) {
            auto b = logo->contentBounds();
            logo->x += W / 2 - (b.xMin + b.xMax) / 2;
            logo->y += 10 - b.yMin;
            elements["logo"] = logo;
        }
        if (auto parents = corelib::commonUI::parentsCornerItem(
                [](const std::string& scene, const std::string& effect, double time,
                   const Value& p) { hooks().gotoScene(scene, effect, time, p); })) {
            view->insert(parents);
            auto b = parents->contentBounds();
            parents->x += 5 - b.xMin;
            parents->y += 5 - b.yMin;
            elements["parents"] = parents;
        }
    } else if (auto title = corelib::commonUI::seriesTitle(licence, base)) {
        view->insert(title);
        elements["title"] = title;
    }

    // The version ceiling: the app's own, or the server's for this platform when higher.
    Value server = hooks().serverVersions();
    Value forPlatform = server.isTable() ? server.get(hooks().platformCode()) : Value();
    double ceiling = versionCeiling(app::gameConf().get("appversion"), forPlatform);
    entries = Value(Table::make());
    Value marks = animationData().get("newcontent");
    for (size_t i = 1; i <= list.size(); ++i) {
        Value entry = list.at(i);
        Value version = entry.get("rights").get("version");
        if (!versionAllowed(version, ceiling)) {
            alog(" Activity " + entry.get("id").asString() +
                 " is not added because the version number " + version.asString() + " is too high");
            continue;
        }
        entries.push(entry);
        // The entry is the tile's action record: a tap bounces it and starts the entry.
        auto tile = corelib::commonUI::drawMarkedTile(entry, licence, marks);
        // The entry is already in entries at this point, so a position in entries need not match
        // the same position in tiles.
        if (!tile) continue;
        tiles.push_back(tile);
    }
    Value opts(Table::make());
    opts.set("parent", corelib::objectValue(view));
    corelib::slider::drawSlider(tiles, descriptor, "activities", licence, opts);

    // True only when the configuration holds mono as the boolean false; a missing value or another
    // type gives no home button.
    bool mono = app::gameConf().get("mono").isBool() && !app::gameConf().get("mono").asBool();
    // The character stands 10 right of the home button, or of a 20-wide margin.
    double left = 20 + 10;
    if (mono) {
        // A failure here costs only the button: left keeps its margin of 30 and the character
        // moves into the free place.
        try {
            std::weak_ptr<bool> alive = alive_;
            auto btn = corelib::commonUI::backButton(
                [] {
                    Value p(Table::make());
                    p.set("activity", "none");
                    hooks().fadeToHome(p, "");
                },
                true);
            if (btn) {
                view->insert(btn);
                elements["home"] = btn;
                left = btn->contentBounds().xMax + 10;
            }
        } catch (const std::exception& ex) {
            alog(std::string("no home button: ") + ex.what());
        }
    }
    // The character picture of the descriptor's folder (the content folder's
    // copy falls back to the resources).
    std::string frontPath = folder + "/front.png";
    DisplayObjectRef front;
    if (base == BaseDir::Resources)
        front = display::newImageRect(nullptr, frontPath, base, 488, 592);
    else
        front = corelib::commonUI::loadLocalImage(frontPath, 488, 592);
    if (front) {
        view->insert(front);
        // Smaller where the tiles come nearer (a 4:3 screen), so that none stands on it.
        double scale = 0.65;
        // Only the first six tiles count, and they are measured after drawSlider has been given
        // them. With left = 30 and a picture 488 wide, tiles starting at 300 give 260 / 488, about
        // 0.53; tiles at 400 would give 0.74, which is held to 0.65. Without tiles the scale stays
        // 0.65.
        double gridLeft = W;
        for (size_t i = 0; i < tiles.size() && i < 6; ++i)
            if (tiles[i]) gridLeft = std::min(gridLeft, tiles[i]->contentBounds().xMin);
        if (front->width() > 0 && gridLeft < W)
            scale = std::clamp((gridLeft - 10 - left) / front->width(), 0.3, scale);
        front->xScale = front->yScale = scale;
        front->anchorX = 0;
        front->anchorY = 1;
        front->x = left;
        front->y = H - 10;
        elements["front"] = front;
    }

    auto sheet = corelib::uiMaker().loadSheet("Assets.barker.spritesheet_buttons",
                                              "Assets/barker/spritesheet_buttons.png");
    // Without the sheet categoryButtons stays empty, which is why startSound checks its size
    // before making a button blink.
    if (sheet && sheet->sheet && sheet->frameIndex) {
        for (int k = 0; k < 2; ++k) {
            std::string cat = kCategories[k];
            int on = sheet->frameIndex("home_activitybutton_" + cat + "_on").value_or(1);
            int off = sheet->frameIndex("home_activitybutton_" + cat + "_off").value_or(1);
            engine::SequenceData sOn, sOff, blink;
            sOn.name = "on";
            sOn.frames = {on};
            sOff.name = "off";
            sOff.frames = {off};
            blink.name = "blink";
            blink.frames = {on, off};
            blink.count = 2;
            blink.time = 1000;
            blink.loopCount = 2;
            auto sp = display::newSprite(view.get(), sheet->sheet, {sOn, sOff, blink});
            sp->setSequence(cat == c ? "on" : "off");
            sp->xScale = sp->yScale = 0.5;
            // The sprite is shown at half size, so a quarter of its own width is half of what is
            // seen, and its left edge lies on the screen's edge: 200 wide gives x = 50.
            sp->x = sp->width() * 0.25;
            sp->y = 200.0 * (k + 1);
            sp->name = "activity" + std::to_string(k + 1);
            std::weak_ptr<bool> alive = alive_;
            // The blink ends on "_off"; the button of the category shown goes back to "_on".
            sp->setSpriteListener([this, alive, cat](const engine::SpriteEvent& ev) {
                if (alive.expired() || ev.phase != "ended" || !ev.target) return;
                // The category is compared when the blink ends, not when the button was made, as
                // it may have changed in between.
                if (ev.target->sequence() == "blink" && cat == category)
                    ev.target->setSequence("on");
            });
            engine::onTouch(sp, [this, alive, cat](const engine::TouchEvent& ev) {
                if (alive.expired()) return true;
                // Redraws on release only, and does so for the category already shown too. This
                // removes the touched button itself, so nothing after the call may use it.
                // Returning true in each phase keeps the touch from what lies below.
                if (ev.phase == engine::TouchPhase::Ended) changeContext(cat);
                return true;
            });
            // Held twice: elements is what clean removes it by, categoryButtons lets startSound
            // reach it by number.
            elements["activity" + std::to_string(k + 1)] = sp;
            categoryButtons.push_back(sp);
        }
    }
}

void Activities::startSound() {
    // Games start with the music at once; other categories first wait a second and play the
    // voices. changeContext does not call this, so a switch of category leaves the running sound
    // alone.
    if (category == "games") {
        playMusic();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    timer_ = engine::performWithDelay(1000, [this, alive] {
        // The screen may have been left during that second, so it is checked again before a voice
        // starts.
        if (alive.expired() || hooks().currentScene() != kName) return;
        playVoiceChain(
            sounds, alive, [] { return hooks().currentScene() == kName; },
            [this](int step) {
                playing = step;
                // The games button blinks along with the second sound, and the number is noted in
                // `playing` for clearSounds.
                if (step == 2 && categoryButtons.size() > 1) {
                    categoryButtons[1]->setSequence("blink");
                    categoryButtons[1]->play();
                }
            },
            [this] { playMusic(); });
    });
}

void Activities::playMusic() {
    // Also reached from the music button and at the end of the voices, so it checks for itself
    // that the screen is current and sound is switched on.
    if (hooks().currentScene() != kName) return;
    if (!app::preferences().byName("soundEnabled").truthy()) return;
    auto& am = corelib::audioManager();
    am.preloadSound(sounds[2], app::contentDir());
    playing = 3;
    Value o(Table::make());
    // -1 repeats the music without end, until clearSounds fades it out.
    o.set("loops", -1);
    am.play(sounds[2], o);
}

void Activities::clearSounds() {
    auto& am = corelib::audioManager();
    // The current sound is faded over a second and left out of the unloading below, which would
    // cut it off. With playing = 3 the music fades and the two voices are unloaded; with 0 the
    // loop unloads the whole list.
    if (playing > 0 && size_t(playing) <= sounds.size())
        am.fadeoutAndKill(sounds[size_t(playing - 1)], 1000);
    for (size_t i = 0; i < sounds.size(); ++i)
        if (int(i) + 1 != playing) am.unloadSound(sounds[i]);
    playing = 0;
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.activities", scenes::home::Activities);
