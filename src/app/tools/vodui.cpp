/*
 * Lays out a row made of a logo and tappable pictures, and sends each tap to a scene. addHeader
 * gets its pictures from picture and binds each button to a plain function, which gathers the
 * parameters of its scene and calls go. That hands them to the navigator if one is set, else to
 * the scene manager. The library action doubles as the global back callback, set anew by each
 * addHeader.
 */
#include "app/tools/vodui.h"

#include <utility>
#include <vector>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/gameConf/gameConf.h"
#include "engine/input.h"
#include "engine/log.h"

namespace app::vodui {

using engine::DisplayObjectRef;
using engine::Table;
using engine::Value;

namespace {

const engine::Logger dlog("DEFAULT");
const std::string kFolder = "Assets/vod/";
constexpr double kLogoW = 199, kLogoH = 87, kTop = 30;

Navigator& navigator() {
    static Navigator n;
    return n;
}

void go(const std::string& scene, engine::SceneEffect effect, double time, Value params) {
    engine::GotoOptions o;
    o.effect = effect;
    o.time = time;
    o.params = std::move(params);
    // An empty navigator counts as none, so passing an empty function to setNavigator brings the
    // scene manager back.
    if (navigator())
        navigator()(scene, o);
    else
        engine::gotoScene(scene, o);
}

void toLibrary() {
    Value params(Table::make());
    params.set("data", Value(Table::make()));
    go("scenes.licences.library", engine::SceneEffect::CrossFade, 1000, params);
}

void toDictionary() {
    Value word = globals().myData.get("currentWord");
    dlog("current word = " + (word.isNil() ? std::string("nil") : word.asString()));
    Value data(Table::make());
    // With no current word the id is left out, and the scene gets an empty data table.
    if (!word.isNil()) data.set("id", word);
    Value params(Table::make());
    params.set("data", data);
    go("scenes.licences.dico", engine::SceneEffect::CrossFade, 1000, params);
}

void toGate() {
    Value scenes = gameConf().get("scenes");
    Value barrier = scenes.get("barrier");
    if (!barrier.isString() || barrier.strRef().empty()) {
        dlog("no parental gate configured");
        return;
    }
    // The parents' scene travels only as a parameter: the tap itself opens the gate.
    Value params(Table::make());
    params.set("target", scenes.get("parentshome"));
    go(barrier.asString(), engine::SceneEffect::None, 0, params);
}

// The picture at its size, or a plain box of that size when it is missing.
DisplayObjectRef picture(engine::Group* g, const std::string& file, double w, double h) {
    const std::string path = kFolder + file;
    if (engine::files::exists(path, engine::BaseDir::Resources))
        if (auto img = engine::display::newImageRect(g, path, engine::BaseDir::Resources, w, h))
            return img;
    dlog("missing picture " + path);
    // addHeader names and places the result without a null check, so a missing file must still
    // give an object.
    auto box = engine::display::newRoundedRect(g, 0, 0, w, h, 12);
    box->setFillColor({0.9, 0.9, 0.9, 1});
    return box;
}

}  // namespace

void setNavigator(Navigator n) { navigator() = std::move(n); }

std::shared_ptr<engine::Group> addHeader(engine::Group* scenegroup, const std::string& current) {
    auto header = engine::display::newGroup(scenegroup);
    header->name = "vodui.header";
    const std::string lang = translations().getLanguage("en");
    // Only the logo is swapped: for "es" the row loads logo_en.png but coin_es.png.
    const std::string logoLang = lang == "es" ? "en" : lang;
    const double y = kTop + kLogoH / 2;

    std::vector<DisplayObjectRef> row;
    auto logo = picture(header.get(), "logo_" + logoLang + ".png", kLogoW, kLogoH);
    logo->name = "vodui.logo";
    row.push_back(logo);

    // Replaces whatever callback was set before, even when the library button itself is left out.
    globals().backButtonCallback = toLibrary;

    struct Button {
        const char* id;
        std::string image;
        double w, h;
        void (*action)();
    };
    const Button buttons[] = {{"library", "home", 117, 117, toLibrary},
                              {"dico", "dico", 117, 117, toDictionary},
                              {"parents", "coin_" + lang, 120, 122, toGate}};
    for (const auto& b : buttons) {
        if (current == b.id) continue;
        dlog("Loading " + b.image + ".png");
        auto obj = picture(header.get(), b.image + ".png", b.w, b.h);
        obj->name = std::string("vodui.") + b.id;
        // Copied out because the buttons array is gone by the time a tap arrives.
        auto action = b.action;
        engine::onTap(obj, [action](const engine::TapEvent&) {
            action();
            return true;
        });
        row.push_back(obj);
    }

    const double screenW = engine::display::contentWidth();
    const double count = double(row.size());
    for (size_t k = 0; k < row.size(); ++k) {
        // Each item is centred in an equal share of the width: on 1000, four items sit at 125,
        // 375, 625 and 875; with one button left out, three sit at about 167, 500 and 833.
        row[k]->x = screenW / count * (double(k) + 0.5);
        row[k]->y = y;
    }
    if (auto* parent = header->parent()) parent->toFront(header.get());
    return header;
}

}  // namespace app::vodui
