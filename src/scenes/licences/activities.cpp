#include "scenes/licences/activities.h"

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/gameConf/gameConf.h"
#include "corelib/tools/audioManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/slider.h"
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

std::string contentPath() { return app::gameConf().get("contentPath").asString("content"); }
std::string language() { return app::translations().getLanguage("en"); }

Value fn(std::function<void()> f) {
    return Value([f](const engine::Args&) -> Value {
        f();
        return Value();
    });
}

// A picture of the content folder, else of the resources.
std::shared_ptr<engine::Image> contentImage(engine::Group* parent, const std::string& path,
                                            BaseDir first, double w, double h) {
    for (BaseDir b : {first, BaseDir::Resources}) {
        if (!engine::files::exists(path, b)) continue;
        if (auto img = display::newImageRect(parent, path, b, w, h)) return img;
    }
    return nullptr;
}

const char* const kCategories[] = {"videos", "games"};

}  // namespace

bool Activities::isHome() const { return app::gameConfLoader().HOMESCREEN() == kName; }

void Activities::create(const engine::SceneEvent& e) {
    Value conf = app::gameConf();
    licence = e.params.get("license").asString(conf.get("monoLicence").asString());
    category = e.params.get("activity").asString("videos");
    hooks().setSpecialContext("none");
    drawScene(category);
    std::string folder = contentPath() + "/interface/" + licence + "/all/";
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
    category = c;
    clean();
    drawScene(category);
}

DisplayObjectRef Activities::drawTile(const Value& entry) {
    // A tile 220 x 154: the series' tile back and the entry's thumbnail; the
    // entry is its action record, so a tap bounces it and starts the entry.
    auto g = display::newGroup(nullptr);
    std::string fullid = entry.get("fullid").asString();
    BaseDir dir = app::contentDir();
    std::string back =
        entry.get("backImg").asString(contentPath() + "/interface/" + licence + "/all/tile.png");
    auto bg = contentImage(g.get(), back, dir, 220, 154);
    if (!bg) {
        auto r = display::newRoundedRect(g.get(), 0, 0, 220, 154, 5);
        r->setFillColor({0.5, 0.5, 0.5});
    }
    std::string thumb = entry.get("thumbImg").asString("thumb/" + fullid + ".png");
    contentImage(g.get(), thumb, dir, 200, 134);
    if (entry.get("type").asString() == "videos" && !entry.get("download").truthy())
        contentImage(g.get(), "Assets/licenses/tv.png", BaseDir::Resources, 220, 154);
    corelib::commonUI::setData(*g, entry);
    corelib::commonUI::addTapCallback(g);
    g->name = "tile." + fullid;
    return g;
}

void Activities::drawScene(std::string c) {
    if (c == "none") c = "videos";
    category = c;
    auto& cm = app::contentManager();
    std::string folder = contentPath() + "/interface/" + licence + "/all";
    auto recent = cm.GetMostRecentData(folder);
    BaseDir base = recent.dir.value_or(BaseDir::Resources);
    Value descriptor = recent.data.isTable() ? recent.data : Value(Table::make());
    if (!recent.data.isTable()) alog("no descriptor for series " + licence);
    Value list = cm.getSortedActivities(c, licence);

    double W = display::contentWidth(), H = display::contentHeight();
    std::string bgCat = app::gameConf().get("magazineMode").truthy() ? "games" : c;
    if (auto bg = contentImage(view.get(), folder + "/bg_" + bgCat + ".jpg", base, 1200, 800)) {
        bg->x = W / 2;
        bg->y = H / 2;
        view->toBack(bg.get());
        elements["background"] = bg;
    }
    bool home = isHome();
    if (home) {
        hooks().setBackButtonCallback(nullptr);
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
        Value langs = app::gameConf().get("languages").get("available");
        if (langs.size() > 1 && !flag) {
            std::weak_ptr<bool> alive = alive_;
            flag = corelib::commonUI::langFlag(view.get(), [this, alive] {
                if (alive.expired()) return;
                Value p(Table::make());
                p.set("activity", category);
                p.set("license", licence);
                hooks().fadeToHome(p, kName);
                hooks().gotoScene(kName, "", 0, p);
            });
        }
        if (musicBtn) {
            view->toFront(musicBtn.get());
            double w = musicBtn->contentBounds().xMax - musicBtn->contentBounds().xMin;
            double right = flag ? flag->contentBounds().xMin - 15 : W - 15;
            musicBtn->x += right - (musicBtn->contentBounds().xMin + w);
        }
        if (auto logo = corelib::commonUI::getLogo(view.get())) {
            auto b = logo->contentBounds();
            logo->x += W / 2 - (b.xMin + b.xMax) / 2;
            logo->y += 10 - b.yMin;
            elements["logo"] = logo;
        }
        Value item(Table::make());
        item.set("text", "parents_corner");
        item.set("btype", "txt");
        item.set("fontsize", 25);
        item.set("background", true);
        item.set("callback", fn([] {
                     Value sc = app::gameConf().get("scenes");
                     Value p(Table::make());
                     p.set("target", sc.get("parentshome"));
                     hooks().gotoScene(sc.get("barrier").asString(), "crossFade", 500, p);
                 }));
        if (auto parents = corelib::commonUI::menuItem(item)) {
            view->insert(parents);
            auto b = parents->contentBounds();
            parents->x += 5 - b.xMin;
            parents->y += 5 - b.yMin;
            elements["parents"] = parents;
        }
    } else {
        std::string title = folder + "/title_" + language() + ".png";
        if (auto t = contentImage(view.get(), title, base, 360, 153.6)) {
            t->x = W / 2;
            t->y = 360 / 4.0;
            elements["title"] = t;
        }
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
        auto tile = drawTile(entry);
        if (marks.isTable() && marks.get(entry.get("fullid").asString()).truthy()) {
            if (auto badge = contentImage(static_cast<engine::Group*>(tile.get()),
                                          "Assets/common/new_" + language() + ".png",
                                          BaseDir::Resources, 120, 120)) {
                badge->xScale = badge->yScale = 0.4;
                badge->x = 110 - 24;
                badge->y = -77 + 24;
                badge->name = "badge";
            }
        }
        tiles.push_back(tile);
    }
    Value opts(Table::make());
    opts.set("parent", corelib::objectValue(view));
    corelib::slider::drawSlider(tiles, descriptor, "activities", licence, opts);

    bool mono = app::gameConf().get("mono").isBool() && !app::gameConf().get("mono").asBool();
    double left = 20;
    if (mono) {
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
    if (auto front = contentImage(view.get(), folder + "/front.png", base, 488, 592)) {
        front->xScale = front->yScale = 0.65;
        front->anchorX = 0;
        front->anchorY = 1;
        front->x = left;
        front->y = H - 10;
        elements["front"] = front;
    }

    auto sheet = corelib::uiMaker().loadSheet("Assets.barker.spritesheet_buttons",
                                              "Assets/barker/spritesheet_buttons.png");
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
            sp->x = sp->width() * 0.25;
            sp->y = 200.0 * (k + 1);
            sp->name = "activity" + std::to_string(k + 1);
            std::weak_ptr<bool> alive = alive_;
            engine::onTouch(sp, [this, alive, cat](const engine::TouchEvent& ev) {
                if (alive.expired()) return true;
                if (ev.phase == engine::TouchPhase::Ended) changeContext(cat);
                return true;
            });
            elements["activity" + std::to_string(k + 1)] = sp;
            categoryButtons.push_back(sp);
        }
    }
}

void Activities::startSound() {
    if (category == "games") {
        playMusic();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    timer_ = engine::performWithDelay(1000, [this, alive] {
        if (alive.expired() || hooks().currentScene() != kName) return;
        auto opts = [](std::function<void()> next) {
            Value o(Table::make());
            o.set("onComplete", fn(std::move(next)));
            return o;
        };
        playing = 1;
        corelib::audioManager().play(sounds[0], opts([this, alive, opts] {
                                         if (alive.expired() || hooks().currentScene() != kName)
                                             return;
                                         playing = 2;
                                         if (categoryButtons.size() > 1) {
                                             categoryButtons[1]->setSequence("blink");
                                             categoryButtons[1]->play();
                                         }
                                         corelib::audioManager().play(sounds[1],
                                                                      opts([this, alive] {
                                                                          if (!alive.expired())
                                                                              playMusic();
                                                                      }),
                                                                      true);
                                     }),
                                     true);
    });
}

void Activities::playMusic() {
    if (hooks().currentScene() != kName) return;
    if (!app::preferences().byName("soundEnabled").truthy()) return;
    auto& am = corelib::audioManager();
    am.preloadSound(sounds[2], app::contentDir());
    playing = 3;
    Value o(Table::make());
    o.set("loops", -1);
    am.play(sounds[2], o);
}

void Activities::clearSounds() {
    auto& am = corelib::audioManager();
    if (playing > 0 && size_t(playing) <= sounds.size())
        am.fadeoutAndKill(sounds[size_t(playing - 1)], 1000);
    for (size_t i = 0; i < sounds.size(); ++i)
        if (int(i) + 1 != playing) am.unloadSound(sounds[i]);
    playing = 0;
}

}  // namespace scenes::home

KIDSAPP_SCENE("scenes.licences.activities", scenes::home::Activities);
