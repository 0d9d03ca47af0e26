/*
 * Builds controls from named sheet frames and keeps the state of each toggle on its own group. The
 * toggle builders make a detached group, add its pictures and hand it to armToggle, which sets the
 * callback, the list, the first look and the tap; later taps run through toggle, which reaches the
 * other members by the shared list. Sheet buttons are likewise made detached, then inserted and
 * placed by whoever asked for them. The sheet names are read while a control is built, so changing
 * one affects only controls built afterwards.
 */
#include "app/tools/CommonUI.h"

#include "app/constants.h"
#include "app/core/Preferences.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/SheetHelper.h"
#include "corelib/ui/objectData.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace app::CommonUI {

namespace {

constexpr const char* kSheet01 = "Assets.legacy.sheet01";
constexpr const char* kSheet02 = "Assets.legacy.sheet02";
constexpr double kButtonW = 26, kButtonH = 24;

double screenW() { return engine::display::contentWidth(); }
double screenH() { return engine::display::contentHeight(); }

// Null group: the stage, as the display factories do.
void insertInto(Group* group, const engine::DisplayObjectRef& obj) {
    // A null object is skipped, so a picture that could not be made never reaches the group.
    if (obj) (group ? *group : engine::display::stage()).insert(obj);
}

void openScene(const std::string& name, engine::GotoOptions opts = {}) {
    // A scene that cannot be opened is only logged; the caller is not told.
    if (!engine::gotoScene(name, std::move(opts))) engine::log("[CommonUI] cannot open " + name);
}

// The account screens live in the parents' home, behind the configured gate.
void openAccountThroughGate() {
    engine::Value scenes = gameConf().get("scenes");
    engine::GotoOptions o;
    o.params = engine::Value(engine::Table::make());
    // The scene opened is the gate itself; the parents' home travels along only as its target
    // parameter.
    o.params.set("target", scenes.get("parentshome"));
    openScene(scenes.get("barrier").asString(), std::move(o));
}

std::shared_ptr<engine::Text> newLabel(Group* parent, const std::string& text,
                                       const std::string& font, double size, double x, double y) {
    engine::TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = size;
    return engine::display::newText(parent, o, x, y);
}

// Keeps the flag and the pictures in step, so state changes should go through here. Either picture
// may be null: the practice toggle has no inactive one.
void show(Toggle& t, bool active) {
    t.active = active;
    if (t.buttonToggleOn) t.buttonToggleOn->isVisible = active;
    if (t.buttonToggleOff) t.buttonToggleOff->isVisible = !active;
}

}  // namespace

// Returns the stored string itself, so assigning to the result changes the sheet for the whole
// process.
std::string& SHEET01() {
    static std::string s = kSheet01;
    return s;
}
std::string& SHEET02() {
    static std::string s = kSheet02;
    return s;
}
engine::Color royalBlue() { return engine::rgb255(0, 59, 117); }

void resetForTests() {
    SHEET01() = kSheet01;
    SHEET02() = kSheet02;
}

ButtonList newButtonList() { return std::make_shared<std::vector<std::weak_ptr<Group>>>(); }

// The record is owned by the group's fields, which is why it can be added to a const group. The
// reference holds as long as the "toggle" field keeps this handle.
Toggle& toggleOf(const Group& g) {
    engine::Value& fields = corelib::objectData(g).fields;
    auto t = fields.get("toggle").handleAs<Toggle>();
    if (!t) {
        t = std::make_shared<Toggle>();
        fields.set("toggle", engine::Value::handle(t));
    }
    return *t;
}

// In a set with ids 1, 2 and 3 where 1 is active, a tap on 2 shows 2 and hides 1 and 3. A second
// tap on 2 changes no state, yet still runs onTap.
void toggle(const std::shared_ptr<Group>& g, const engine::TapEvent& event,
            std::optional<bool> boolCallOnTap) {
    if (!g) return;
    Toggle& t = toggleOf(*g);
    if (t.buttonList && !t.active) {
        show(t, true);
        for (auto& w : *t.buttonList) {
            // The list holds its members weakly, so it keeps no group alive. Entries of destroyed
            // groups stay in it and are passed over here.
            auto other = w.lock();
            if (!other || other == g) continue;
            Toggle& o = toggleOf(*other);
            // A member with the same id in the same type counts as the same choice and is left as
            // it is. A member without an id is always switched off, so sets that give no ids still
            // work.
            if (o.id.isNil() || o.id.asString() != t.id.asString() || o.id.type() != t.id.type())
                show(o, false);
        }
    } else if (!t.buttonList) {
        show(t, !t.active);
    } else if (boolCallOnTap && !*boolCallOnTap) {
        // Reached only by an active set member, which can be switched off in this way but not by
        // an ordinary tap.
        show(t, false);
    }
    // Runs after the states have settled, so the callback can read the new active flag. Passing
    // false changes the state silently, also when it makes an inactive member active.
    if (!(boolCallOnTap && !*boolCallOnTap) && t.onTap) {
        engine::log("ONTAP");
        t.onTap(event);
    }
}

void applyToggleFunction(const std::shared_ptr<Group>& g) {
    if (!g) return;
    // The handler belongs to the group, so a strong pointer in it could keep the group alive
    // through itself. The lock inside then holds the group until toggle returns, even if the
    // callback removes it from the screen.
    std::weak_ptr<Group> weak = g;
    engine::onTap(g, [weak](const engine::TapEvent& e) {
        if (auto s = weak.lock()) toggle(s, e);
        return true;
    });
}

namespace {

// The common end of a toggle: its tap, its place in the button list and its
// first state.
std::shared_ptr<Group> armToggle(const std::shared_ptr<Group>& g, Toggle& t,
                                 std::function<void(const engine::TapEvent&)> onTap,
                                 ButtonList buttonList, bool active) {
    t.onTap = std::move(onTap);
    t.buttonList = std::move(buttonList);
    if (t.buttonList) t.buttonList->push_back(g);
    // Uses show rather than toggle, so building a control neither runs onTap nor switches off
    // other members. The caller must therefore pass active for at most one member of a set.
    show(t, active);
    applyToggleFunction(g);
    return g;
}

}  // namespace

std::shared_ptr<Group> newRatioButtonImage(const std::string& sheet, const std::string& imageFrame,
                                           ButtonList buttonList,
                                           std::function<void(const engine::TapEvent&)> onTap,
                                           bool active) {
    auto g = engine::display::newGroup();
    // A group made without a parent lands on the stage; taking it off leaves the caller to choose
    // where it goes.
    g->removeSelf();
    Toggle& t = toggleOf(*g);
    t.buttonToggleOff = SheetHelper::newImage(sheet, imageFrame);
    t.buttonToggleOn = SheetHelper::newImage(sheet, imageFrame + "_over");
    // Both pictures lie on the same spot and show hides one of them. If a frame is missing, the
    // toggle still keeps its state but draws nothing for it.
    for (auto& img : {t.buttonToggleOff, t.buttonToggleOn})
        if (img) {
            g->insert(img);
            img->x = img->y = 0;
        }
    return armToggle(g, t, std::move(onTap), std::move(buttonList), active);
}

std::shared_ptr<engine::Rect> loadBackgroundGrey(Group* group) {
    const double w = engine::display::contentWidth(), h = engine::display::contentHeight();
    auto r = engine::display::newRect(group, w / 2, h / 2, w, h);
    r->setFillColor({0, 0, 0, 80 / 255.0});
    // Touches and taps are separate events, so both need a handler that reports them as taken;
    // with one alone, the other kind could reach the controls underneath.
    engine::onTouch(r, [](const engine::TouchEvent&) { return true; });
    engine::onTap(r, [](const engine::TapEvent&) { return true; });
    return r;
}

engine::DisplayObjectRef loadBackground(Group* group, const std::string& imgPath, double w,
                                        double h) {
    auto img = engine::display::newImageRect(group, imgPath, engine::BaseDir::Resources, w, h);
    // Callers must be ready for null when the picture cannot be made.
    if (!img) return nullptr;
    img->x = engine::display::contentWidth() / 2;
    img->y = engine::display::contentHeight() / 2;
    return img;
}

std::shared_ptr<engine::widget::Button> newButtonWithSheet(
    ReleaseFn onRelease, const std::shared_ptr<engine::ImageSheet>& sheet, int defaultIndex,
    int overIndex, const std::string& label, const LabelColor& labelColor) {
    engine::widget::ButtonOptions o;
    o.width = kButtonW;
    o.height = kButtonH;
    // Frame numbers start at 1 and 0 stands for not found, so a missing sheet and a missing
    // default frame both lead to the placeholder. Its size is the same, which keeps layouts
    // unchanged.
    if (sheet && defaultIndex > 0) {
        o.sheet = sheet;
        o.defaultFrame = defaultIndex;
        o.overFrame = overIndex;
    } else {
        o.shape = "roundedRect";
        o.cornerRadius = 4;
        o.fillDefault = {0.6, 0.6, 0.6};
        o.fillOver = {0.45, 0.45, 0.45};
    }
    o.label = label;
    o.font = soupOfJusticeFont;
    o.fontSize = 10;
    o.labelDefault = labelColor.def;
    o.labelOver = labelColor.over;
    o.onRelease = std::move(onRelease);
    auto b = engine::widget::newButton(nullptr, std::move(o));
    // Detached like the toggle groups: the caller must insert the button, or it is not drawn.
    b->removeSelf();
    return b;
}

std::shared_ptr<engine::widget::Button> newButtonWithSheet(
    ReleaseFn onRelease, const std::string& sheetName, const std::string& defaultFrame,
    const std::string& overFrame, const std::string& label, const LabelColor& labelColor) {
    auto entry = SheetHelper::getSheet(sheetName);
    std::shared_ptr<engine::ImageSheet> sheet;
    int def = 0, over = 0;
    // An unknown sheet, or one without a name lookup, leaves both numbers at 0 and so ends in the
    // placeholder instead of an error.
    if (entry && entry->sheet.frameIndex) {
        def = entry->sheet.frameIndex(defaultFrame).value_or(0);
        over = entry->sheet.frameIndex(overFrame).value_or(0);
        sheet = entry->sheet.sheet;
    }
    if (def == 0)
        engine::log("[CommonUI] no frame " + defaultFrame + " in " + sheetName +
                    ": placeholder button");
    return newButtonWithSheet(std::move(onRelease), sheet, def, over, label, labelColor);
}

std::shared_ptr<engine::widget::Button> newBackButton(ReleaseFn onRelease, Group* group) {
    auto b = newButtonWithSheet(std::move(onRelease), SHEET01(), "popup_close", "popup_close_over");
    insertInto(group, b);
    // x and y are the button's centre: at 26 by 24 its right edge lies 2 from the screen's edge
    // and its bottom 3.
    b->x = screenW() - 15;
    b->y = screenH() - 15;
    return b;
}

std::shared_ptr<engine::widget::Button> newReturnButton(ReleaseFn onRelease, Group* group) {
    auto b = newButtonWithSheet(std::move(onRelease), SHEET01(), "endgame_button_back",
                                "endgame_button_back_over");
    insertInto(group, b);
    // Half the size is taken off because x and y are the centre: it lies at screenW - 263 and
    // screenH - 27.
    b->x = screenW() - 250 - kButtonW / 2;
    b->y = screenH() - 15 - kButtonH / 2;
    return b;
}

std::shared_ptr<Group> newToggleButtonPractice(const std::string& label,
                                               std::function<void(const engine::TapEvent&)> onTap,
                                               bool boolActive, ButtonList buttonList,
                                               std::optional<engine::Color> labelColor) {
    auto g = engine::display::newGroup();
    g->removeSelf();
    double bw = 0, bh = 0;
    // The background's size drives the rest of the layout, so the mark and the label follow
    // whatever art the sheet holds.
    if (auto bg = SheetHelper::newImage(SHEET01(), "practice_choice")) {
        bw = bg->width();
        bh = bg->height();
        g->insert(bg);
        // The picture is placed by its centre, so half its size puts its top-left corner at the
        // group's origin.
        bg->x = bw / 2;
        bg->y = bh / 2;
    } else {
        // No background frame: a plain card keeps the control tappable.
        bw = 200;
        bh = 40;
        engine::display::newRoundedRect(g.get(), bw / 2, bh / 2, bw, bh, 6)
            ->setFillColor({0.92, 0.92, 0.92});
    }
    Toggle& t = toggleOf(*g);
    t.buttonToggleOn = SheetHelper::newImage(SHEET02(), "practice_checkbox");
    // Only the active picture is set, so an inactive control simply hides the mark. Without that
    // frame the state still changes, but nothing shows it.
    if (t.buttonToggleOn) {
        g->insert(t.buttonToggleOn);
        t.buttonToggleOn->x = bw - 15;
        t.buttonToggleOn->y = 15;
    }
    // Shifted left of the middle to leave room for the mark: on the plain 200 by 40 card the label
    // is centred at (85, 19) and the mark at (185, 15).
    auto text = newLabel(g.get(), label, soupOfJusticeFont, 12, bw * 0.5 - 15, bh * 0.5 - 1);
    text->setFillColor(labelColor.value_or(royalBlue()));
    return armToggle(g, t, std::move(onTap), std::move(buttonList), boolActive);
}

std::shared_ptr<engine::widget::Spinner> showSpriteLoaderBlack(Group* group, double x, double y) {
    engine::widget::SpinnerOptions o;
    o.width = o.height = 30;
    o.x = x;  // the spinner's centre: its top-left corner is at (x - 15, y - 15)
    o.y = y;
    auto s = engine::widget::newSpinner(group, o);
    s->start();
    return s;
}

std::shared_ptr<Group> showLoader(Group* group, std::optional<double> spriteX,
                                  std::optional<double> spriteY) {
    auto g = engine::display::newGroup(group);
    g->name = "loader";
    // The veil goes in first so that the spinner is drawn over it.
    loadBackgroundGrey(g.get());
    showSpriteLoaderBlack(g.get(), spriteX.value_or(screenW() / 2),
                          spriteY.value_or(screenH() / 2));
    return g;
}

std::shared_ptr<Group> getDisciplineButton(ReleaseFn changeDiscipline) {
    auto g = engine::display::newGroup();
    g->removeSelf();
    const std::string home = std::string(ASSET_FOLDER) + "home/";
    // A missing backing is only logged; the button is made all the same and still works.
    if (!engine::display::newImageRect(g.get(), home + "home_background_choix_matiere.png",
                                       engine::BaseDir::Resources, 127.5, 33.5))
        engine::log("[CommonUI] no subject-choice backing");
    engine::widget::ButtonOptions o;
    o.id = "1";
    o.defaultFile = home + "home_choix_matiere_hd.png";
    o.width = 97.5;
    o.height = 29.5;
    // Turns a top-left corner of (-25, -15) into the centre the widget expects: (23.75, -0.25) for
    // 97.5 by 29.5.
    o.x = -25 + o.width / 2;
    o.y = -15 + o.height / 2;
    o.onRelease = std::move(changeDiscipline);
    engine::widget::newButton(g.get(), std::move(o));
    return g;
}

TopBar loadTopBar(Group* group) {
    TopBar bar;
    const std::string sheet = SHEET01();
    // Gives null for a missing frame and leaves the other parts unaffected, so the bar can be
    // built from incomplete art. The anchors default to the centre.
    auto frame = [&](const char* name, double x, double y, double ax = 0.5, double ay = 0.5) {
        auto img = SheetHelper::newImage(sheet, name);
        if (!img) return engine::DisplayObjectRef();
        insertInto(group, img);
        img->anchorX = ax;
        img->anchorY = ay;
        img->x = x;
        img->y = y;
        return engine::DisplayObjectRef(img);
    };
    const double cx = screenW() / 2;
    // Anchored at the middle of its top edge, so it hangs from the top of the screen whatever its
    // height.
    bar.header = frame("header", cx, 0, 0.5, 0);
    bar.level = frame("header_level", cx + 135, 10);
    bar.star = frame("header_star", cx + 90, 10);
    bar.coins = frame("header_coins", 18, 18);
    bar.coinsText = newLabel(group, "9", globals().fawnFont, 13, 40, 18);
    // Anchored at its left edge, so a longer number grows to the right, away from the coins
    // picture.
    bar.coinsText->anchorX = 0;
    bar.coinsText->setFillColor(engine::rgb255(232, 171, 35));

    bar.settings = newButtonWithSheet(
        [](const engine::widget::ButtonEvent&) { openScene("scenes.settings.settingsMenu"); },
        sheet, "header_option", "header_option_over");
    insertInto(group, bar.settings);
    // Half the size is added to a top-left corner of (screenW - 35, 5), giving a centre of
    // (screenW - 22, 17).
    bar.settings->x = screenW() - 35 + kButtonW / 2;
    bar.settings->y = 5 + kButtonH / 2;

    engine::Value user = User::instance().record();
    engine::Value nick = user.get("nickname"), fb = user.get("fb_id");
    // Either field is enough to count as known, so exactly one of connection and hello is set. The
    // record is read once, while the bar is built; a later change of user shows only in a new bar.
    if (!nick.truthy() && !fb.truthy()) {
        bar.connection =
            newButtonWithSheet([](const engine::widget::ButtonEvent&) { openAccountThroughGate(); },
                               sheet, "header_button_connection", "header_button_connection_over");
        insertInto(group, bar.connection);
        bar.connection->x = cx + 95 + kButtonW / 2;
        bar.connection->y = 20 + kButtonH / 2;
    } else {
        std::string who = fb.truthy() ? fb.asString() : nick.asString();
        bar.hello = newLabel(group, "Hello " + who, soupOfJusticeFont, 12, cx - 30, 0);
    }
    return bar;
}

SubTitle loadSubTitle(Group* group, const std::string& titleBackground,
                      const std::string& titleText) {
    SubTitle st;
    double fx = screenW() / 2 - 40, fy = 100, fw = 0;
    if (auto img = SheetHelper::newImage(SHEET01(), titleBackground)) {
        insertInto(group, img);
        img->x = fx;
        img->y = fy;
        fw = img->width();
        st.frame = img;
    }
    // The title starts just inside the frame: with a width of 200 the left edge is at fx - 100 and
    // the text at fx - 96. Without a frame the width is 0 and the text starts at fx itself.
    const double tx = fx - fw * 0.48;
    // Made before the title so that it lies underneath.
    st.shadow = newLabel(group, titleText, soupOfJusticeFont, 14, tx + 1, fy + 1);
    st.shadow->setFillColor(engine::rgb255(0, 0, 0, 180));
    st.text = newLabel(group, titleText, soupOfJusticeFont, 14, tx, fy);
    st.text->setFillColor({1, 1, 1});
    // Labels are made centred; moving both anchors to the left edge makes tx their common start
    // and keeps the shadow's offset the same for any title length.
    for (auto* t : {st.shadow.get(), st.text.get()}) t->anchorX = 0;
    return st;
}

}  // namespace app::CommonUI
