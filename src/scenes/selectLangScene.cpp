// The language screen: interface flags, activity flags when the configuration
// splits them, and a confirm button that saves the choice and calls back.
#include <cstdlib>
#include <map>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/Preferences.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/net/Localisation.h"
#include "corelib/coreutils.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/uiMaker.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/tween.h"

namespace {

using engine::Value;
// Takes a language choice from a tapped flag through to the saved preferences. The constructor
// sets up the layout, replaces or completes it when the screen could not be drawn or left, and
// registers the methods that the layout names. Two of those fill flags_, which the preselection
// and later taps use to enlarge the current flag. A choice reaches the translations at once, but
// the preferences are written when OK is released. The caller's callback then decides what
// follows, and hiding the scene removes it.
engine::Logger llog("LANGUAGE SELECTION");

// The chosen flag of a row is drawn this much larger.
constexpr double kChosenScale = 1.4;

// The layout the screen falls back on: the shipped one. A first start must never
// end on a blank screen or on one without a way on.
const char* const kBuiltinLayout = R"({
  "base": {
    "type": "group",
    "elements": ["background", "subtitle"],
    "background": {"type": "gradient", "color1": [112, 222, 255], "color2": [185, 239, 255],
                   "x": "halfW", "y": "halfH"},
    "subtitle": {"type": "text", "loctext": "subtitle", "size": 28, "x": "halfW", "y": "dH1"}
  },
  "ui": {
    "type": "group",
    "elements": ["text1", "flags1", "text2", "flags2", "okBtn"],
    "text1": {"type": "text", "loctext": "choose_language", "size": 40, "x": "halfW", "y": "dH2"},
    "flags1": {"type": "group", "filler": "makePrimaryFlags", "x": "cW35", "y": "dH3"},
    "text2": {"type": "text", "text": "", "size": 40, "x": "halfW", "y": "dH5"},
    "flags2": {"type": "group", "filler": "makeSecondaryFlags", "x": "cW35", "y": "dH6"},
    "okBtn": {
      "type": "group", "elements": ["plate", "label"], "callback": "onOkRelease",
      "animateOnTouch": true, "x": "halfW", "y": "cH88",
      "plate": {"type": "gradient", "width": 220, "height": 80, "color1": [97, 196, 248],
                "color2": [60, 150, 220]},
      "label": {"type": "text", "text": "OK", "size": 40}
    }
  }
})";

// Parses the text anew on each call, so the result is a fresh table and checkLayout may move a
// part of it into another layout. Positions are written as names such as halfW and dH1, which are
// translated with the configuration's constants.
Value builtinLayout() {
    return corelib::deeptranslate(engine::parseJson(kBuiltinLayout),
                                  app::gameConfLoader().constants());
}

// Why a group of the layout cannot be drawn, or empty when it can: every element it
// lists is described, of a type the object builder makes, and so on down its groups.
std::string groupProblem(const Value& g, const std::string& key, int depth = 0) {
    if (!g.isTable()) return "no \"" + key + "\" group";
    // Bounds the recursion. The top group has depth 0, so groups down to depth 8 pass and one at
    // depth 9 is refused.
    if (depth > 8) return "\"" + key + "\" is nested too deeply";
    Value elements = g.get("elements");
    // A table with named keys is not a plain list and is refused. An empty list is a problem at
    // the top, where it would leave nothing to draw, but is accepted in a nested group.
    if (!elements.isTable() || elements.asTable()->keyCount() > 0 ||
        (depth == 0 && elements.size() == 0))
        return "\"" + key + "\" has no list of elements";
    for (size_t i = 1; i <= elements.size(); ++i) {
        Value name = elements.at(i);
        Value element = name.isString() ? g.get(name.strRef()) : Value();
        if (!element.isTable()) return "\"" + key + "\" names an element it does not describe";
        Value type = element.get("type");
        // An element without a type is taken as an image when it has a path and as a group
        // otherwise. A type that is present but not a string is cleared below, so its text form
        // cannot pass for a builder's name.
        std::string t =
            type.isNil() ? (element.get("path").truthy() ? "image" : "group") : type.asString();
        if (!type.isNil() && !type.isString()) t.clear();
        if (!corelib::UiMaker::hasBuilder(t))
            return "\"" + name.strRef() + "\" is of no known type";
        // A group without elements, such as flags1 with its filler, has no list to check and
        // passes here.
        if (t == "group" && element.get("elements").truthy()) {
            std::string why = groupProblem(element, name.strRef(), depth + 1);
            if (!why.empty()) return why;
        }
    }
    return {};
}

// The button must be both listed and described; one without the other does not count. checkLayout
// adds both halves when this returns false.
bool hasOkButton(const Value& layout) {
    Value ui = layout.get("ui");
    Value elements = ui.get("elements");
    for (size_t i = 1; i <= elements.size(); ++i)
        if (elements.at(i).asString() == "okBtn" && ui.get("okBtn").isTable()) return true;
    return false;
}

class SelectLangScene : public app::ConfiguredScene {
  public:
    SelectLangScene() : ConfiguredScene("scenes.selectLangScreen") {
        app::sceneManager().setupScene(*this);
        // Reads and may replace objdata, so it has to follow setupScene.
        checkLayout();
        setMethod("makePrimaryFlags", [](ConfiguredScene& s, const Value& g) {
            static_cast<SelectLangScene&>(s).makeFlags(g, 1);
            return Value();
        });
        setMethod("makeSecondaryFlags", [](ConfiguredScene& s, const Value& g) {
            static_cast<SelectLangScene&>(s).makeFlags(g, 2);
            return Value();
        });
        setMethod("onOkRelease", [](ConfiguredScene& s, const Value&) {
            static_cast<SelectLangScene&>(s).onOkRelease();
            return Value();
        });
    }

    void onCreate(const engine::SceneEvent& e) override {
        // Flags and choices of an earlier creation are dropped, so scaleFlag cannot reach display
        // objects that are gone.
        flags_[0].clear();
        flags_[1].clear();
        primary_.clear();
        secondary_.clear();
        Value cb = e.params.get("callback");
        // onOkRelease calls done_ without testing it, so a missing callback is replaced by a
        // function that just logs.
        done_ = cb.isFunction() ? cb : Value([](const engine::Args&) -> Value {
            llog("no callback");
            return Value();
        });
    }

    void onShow(const engine::SceneEvent& e) override {
        if (e.isWill()) {
            preselect();
        } else if (e.isDid()) {
            std::string prev = app::sceneManager().getSceneName("previous");
            // The previous scene is removed once this one is fully shown. The name test keeps the
            // screen from removing itself when it follows itself.
            if (!prev.empty() && prev != "scenes.selectLangScene")
                app::sceneManager().removeScene(prev);
        }
    }

    void onHide(const engine::SceneEvent& e) override {
        if (e.isDid()) app::sceneManager().removeScene("scenes.selectLangScene");
    }

    void SetPrimaryLanguage(const std::string& lang) {
        auto& flags = flags_[0];
        // The old flag shrinks before the new one grows, so tapping the chosen flag again still
        // ends at kChosenScale. On the first choice primary_ is empty and the new flag stands in
        // for the old one.
        scaleFlag(flags, primary_.empty() ? lang : primary_, 1);
        primary_ = lang;
        scaleFlag(flags, lang, kChosenScale);
        app::translations().setPrimaryLanguage(lang);
        // Comes after the translations have switched, so that the texts are looked up in the new
        // language.
        refreshTexts();
    }

    void SetSecondaryLanguage(const std::string& lang) {
        // Without split languages secondary_ stays empty, and onOkRelease then saves the primary
        // language in its place.
        if (!app::gameConf().get("splitLanguages").asBool(true)) return;
        auto& flags = flags_[1];
        if (!secondary_.empty()) scaleFlag(flags, secondary_, 1);
        secondary_ = lang;
        scaleFlag(flags, lang, kChosenScale);
        app::translations().setSecondaryLanguage(lang);
    }

  private:
    using FlagMap = std::map<std::string, std::shared_ptr<engine::DisplayObject>>;

    // A layout that cannot be drawn is replaced whole, while one that merely lacks the OK button
    // keeps its own look and gains the built-in button at the end of its list.
    void checkLayout() {
        std::string why = groupProblem(objdata.get("base"), "base");
        if (why.empty()) why = groupProblem(objdata.get("ui"), "ui");
        if (!why.empty()) {
            llog("the layout selectLangScreen cannot be drawn (" + why +
                 "): the built-in one is used");
            objdata = builtinLayout();
            return;
        }
        if (hasOkButton(objdata)) return;
        llog("the layout selectLangScreen has no OK button: one is added");
        Value ui = objdata.get("ui");
        ui.set("okBtn", builtinLayout().get("ui").get("okBtn"));
        ui.get("elements").push(Value("okBtn"));
    }

    static void scaleFlag(FlagMap& flags, const std::string& lang, double s) {
        auto it = flags.find(lang);
        // A language without a flag, because its picture is missing or its row was not filled, is
        // passed over; the choice itself still stands.
        if (it == flags.end() || !it->second) return;
        engine::TweenParams p;
        p.props = {{"xScale", s}, {"yScale", s}};
        p.time = 250;
        // Enlarged, a flag reaches over its neighbour: the chosen one goes on top.
        if (s > 1)
            if (auto* g = it->second->parent()) g->toFront(it->second.get());
        engine::tweenTo(it->second, p);
    }

    // Row 1 goes to flags_[0] and row 2 to flags_[1]. A code whose picture cannot be loaded gets
    // no flag, but k still counts it, so its place stays free. For a flag 100 wide the step is 100
    // * 2.4 / 2 + 10 = 130: the enlarged half takes 70, the neighbour's half 50, and 10 remain.
    void makeFlags(const Value& groupValue, int row) {
        auto obj = corelib::objectOf(groupValue);
        auto* group = dynamic_cast<engine::Group*>(obj.get());
        if (!group) return;
        Value available = app::gameConf().path("languages.available");
        for (size_t k = 1; k <= available.size(); ++k) {
            std::string code = available.at(k).asString();
            if (code.empty()) continue;
            std::string path = std::string(app::ASSET_FOLDER) + "settings/flag_" + code + ".png";
            auto flag = engine::display::newImage(group, path);
            if (!flag) continue;
            // Far enough apart that the chosen flag, enlarged (kChosenScale), keeps 10
            // units from its neighbours.
            flag->x = (flag->width() * (1 + kChosenScale) / 2 + 10) * double(k % 6);
            flag->y = 0;
            flag->name = "flag" + std::to_string(row) + "_" + code;
            flags_[row - 1][code] = flag;
            engine::onTap(flag, [this, code, row](const engine::TapEvent&) {
                if (row == 1)
                    SetPrimaryLanguage(code);
                else
                    SetSecondaryLanguage(code);
                return true;
            });
        }
    }

    void setTextOf(const char* element, const std::string& key) {
        auto obj = corelib::uiMaker().findElement(element, _scenename);
        if (auto* t = dynamic_cast<engine::Text*>(obj.get())) t->setText(app::_t(key));
    }

    // With split languages both rows get a heading. Otherwise text2 keeps what the layout gave it,
    // which is an empty text in the built-in one.
    void refreshTexts() {
        setTextOf("subtitle", "subtitle");
        if (app::gameConf().get("splitLanguages").asBool(false)) {
            setTextOf("text1", "choose_first_language");
            setTextOf("text2", "choose_second_language");
        } else {
            setTextOf("text1", "choose_language");
        }
    }

    void preselect() {
        auto& tr = app::translations();
        std::string lang;
        // With no saved preferences or no current language, Localisation picks the starting
        // language.
        if (!app::preferences().exists() || tr.getLanguage().empty())
            lang = app::Localisation::getValidLanguage("");
        else
            lang = tr.getLanguage();
        char* end = nullptr;
        std::strtol(lang.c_str(), &end, 10);
        // The language may be held as a number, a name or a code. If strtol stops at the end of
        // the text, as for "12", it is a number and goes through codeTable, with "en" for an
        // unknown one. Other text is tried as a name, and stays as it is when nameTable has no
        // entry.
        if (!lang.empty() && end && *end == '\0') {
            lang = app::Localisation::codeTable().get(lang).asString("en");
        } else if (Value code = app::Localisation::nameTable().get(lang); code.isString()) {
            lang = code.strRef();
        }
        SetPrimaryLanguage(lang);
        std::string activity = tr.getSecondaryLanguage();
        SetSecondaryLanguage(activity.empty() ? lang : activity);
    }

    void onOkRelease() {
        auto& prefs = app::preferences();
        // The stored preferences are loaded before the new languages are set, since loading
        // afterwards could overwrite the choice made here.
        prefs.loadFromFile();
        prefs.set("primaryLanguage", primary_);
        // With primary_ "fr" and no second choice, all three settings become "fr".
        std::string second = secondary_.empty() ? primary_ : secondary_;
        prefs.set("secondaryLanguage", second);
        prefs.set("activityLanguage", second);
        auto& tr = app::translations();
        app::contentManager().fillLoc(primary_);
        tr.setPrimaryLanguage(primary_);
        app::contentManager().fillLoc(second);
        tr.setSecondaryLanguage(second);
        prefs.save();
        // Runs last, when the choice is saved and the translations are set, so the callback can
        // rely on both.
        done_();
    }

    FlagMap flags_[2];
    std::string primary_, secondary_;
    Value done_;
};

}  // namespace

KIDSAPP_SCENE("scenes.selectLangScene", SelectLangScene);
