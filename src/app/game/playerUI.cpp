// The runner's interface ("scripts.game.playerUI"): the top bar of the runner
// game with sums (the question number, the score and its combo, the clock, the
// gauge of the endless run and the pause button), the question line that follows
// the player, and the pause menu (resume, quit) or, paused inside a sum, the same
// menu under a line saying the sum waits.
#include <cmath>
#include <cstdio>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/game/player.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "corelib/ui/commonUi.h"
#include "engine/display.h"
#include "engine/input.h"

namespace app::runner {

namespace {

using engine::Color;
using engine::Value;
namespace display = engine::display;
namespace widget = engine::widget;

// The text starts empty and is filled later. anchorX decides which way it grows from x: 0 to the
// right, 1 to the left, 0.5 both ways.
std::shared_ptr<engine::Text> text(engine::Group* g, const char* name, double size, Color colour,
                                   double x, double y, double anchorX = 0.5) {
    engine::TextOptions o;
    o.text = "";
    o.font = globals().fawnFont;
    o.fontSize = size;
    auto t = display::newText(g, o, x, y);
    t->name = name;
    t->anchorX = anchorX;
    t->setFillColor(colour);
    return t;
}

class AppPlayerUI : public PlayerUI {
  public:
    // Reads runnerConstants() for the bar height, so the constants have to be in place before
    // construction; without them the bar is 80 high.
    AppPlayerUI() {
        auto cp = runnerConstants();
        const double W = display::contentWidth(), H = display::contentHeight();
        const double top = cp ? cp->TOPBAR_HEIGHT : 80;
        group = display::newGroup(nullptr);
        // Taken off the top level at once: the shared pointer keeps the group until an owner
        // inserts it where it belongs.
        group->removeSelf();
        group->name = "runner.ui";
        display::newRect(group.get(), W / 2, top / 2, W, top)
            ->setFillColor({0.1, 0.15, 0.35, 0.45});
        const Color white{1, 1, 1, 1};
        // Right of the kit's back arrow in the top left corner.
        questionLabel = text(group.get(), "runner.questionLabel", 28, white, 130, top / 2, 0);
        score = text(group.get(), "runner.score", 34, white, W / 2, top / 2);
        // Anchored on its left edge, 90 right of the score's centre, so a longer combo text grows
        // away from the score.
        multiplicator = text(group.get(), "runner.multiplicator", 22, {1, 0.85, 0.2, 1}, W / 2 + 90,
                             top / 2, 0);
        gauge = text(group.get(), "runner.gauge", 26, {0.6, 1, 0.6, 1}, W / 2 - 200, top / 2);
        chrono_ = text(group.get(), "runner.chrono", 26, white, W - 110, top / 2, 1);
        question = text(group.get(), "runner.question", 40, {0.1, 0.15, 0.45, 1}, 0, 0);
        // The question hangs below its y instead of being centred on it.
        question->anchorY = 0;

        widget::ButtonOptions b;
        b.id = "runner.pause";
        b.shape = "roundedRect";
        b.width = b.height = 56;
        b.cornerRadius = 14;
        b.x = W - 48;
        b.y = top / 2;
        b.label = "II";
        b.font = globals().fawnFont;
        b.fontSize = 28;
        b.fillDefault = {0.15, 0.25, 0.6, 0.9};
        b.fillOver = {0.1, 0.15, 0.4, 0.9};
        b.labelDefault = b.labelOver = white;
        // onPause is looked up at each release, so it can be assigned after construction; until
        // then the button does nothing.
        b.onRelease = [this](const widget::ButtonEvent&) {
            if (onPause) onPause();
        };
        buttonMenu = widget::newButton(group.get(), b);
        buttonMenu->name = "runner.pause";

        // The records must exist before buildPauseScreen, whose buttons capture these very
        // pointers. Set onRelease on the existing record: putting another pointer in the map would
        // leave the button calling the old one.
        PAUSE_MENU = {{"resume"}, {"quit"}};
        for (const auto& e : PAUSE_MENU) pauseMenu[e.varName] = std::make_shared<PauseButton>();
        buildPauseScreen(W, H);
    }

    // Also clears what the last run left in the score, combo and question. The clock keeps its old
    // text until updateChronometer is called.
    void showUI(bool level, bool endless) override {
        questionLabel->isVisible = true;
        score->isVisible = true;
        gauge->isVisible = endless;
        chrono_->isVisible = level;
        score->setText("0");
        multiplicator->setText("");
        question->setText("");
        question->isVisible = true;
        hidePauseUI();
    }
    void updateChronometer(double seconds) override {
        // Negative times count as 0 and fractions are dropped: 125.9 becomes 125 and shows "2:05".
        // Minutes do not roll into hours, so 3600 shows "60:00".
        const int s = int(std::floor(std::max(0.0, seconds)));
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
        // Within one second the string stays the same, and the text is left alone.
        if (chrono_->text() != buf) chrono_->setText(buf);
    }
    void showPauseUI() override { showPause(false); }
    void showAntiCheatUI() override { showPause(true); }
    void hidePauseUI() override {
        if (pauseScreen_) pauseScreen_->isVisible = false;
    }

  private:
    // Both pauses share one screen and its buttons; only the title differs, so it is set at each
    // showing.
    void showPause(bool antiCheat) {
        if (!pauseScreen_) return;
        pauseTitle_->setText(_t(antiCheat ? "game_anticheat" : "game_pause"));
        // Above everything the run shows.
        if (auto* parent = group->parent()) parent->insert(group);
        // Inserting it again makes it the last child, above the bar and whatever joined the group
        // since.
        group->insert(pauseScreen_);
        pauseScreen_->isVisible = true;
    }

    // Built once and then only shown or hidden. Children draw in the order they are added: veil,
    // panel, title, buttons.
    void buildPauseScreen(double W, double H) {
        pauseScreen_ = display::newGroup(group.get());
        pauseScreen_->name = "runner.pauseScreen";
        auto veil = display::newRect(pauseScreen_.get(), W / 2, H / 2, W, H);
        veil->setFillColor({0, 0, 0, 0.55});
        // The run below takes no touch while the menu shows.
        engine::onTouch(veil, [](const engine::TouchEvent&) { return true; });
        // A tap is a separate event from a touch and needs its own handler.
        engine::onTap(veil, [](const engine::TapEvent&) { return true; });
        auto panel = display::newRoundedRect(pauseScreen_.get(), W / 2, H / 2, 520, 340, 30);
        panel->setFillColor({1, 1, 1, 0.95});
        pauseTitle_ = text(pauseScreen_.get(), "runner.pauseTitle", 36, {0.2, 0.2, 0.3, 1}, W / 2,
                           H / 2 - 105);
        // The kit's menu buttons: their tap bounces before it acts, so the touch
        // that leaves the race never reaches the screen that follows.
        const char* keys[] = {"game_pause_resume", "game_pause_quit"};
        // Components here go up to 255, unlike the Color values above, which run from 0 to 1.
        const int fills[][3] = {{51, 166, 77}, {217, 77, 77}};
        // The bound of 2 matches keys and fills; a further menu entry needs a row in both, or it
        // gets no button.
        for (size_t i = 0; i < PAUSE_MENU.size() && i < 2; ++i) {
            const std::string var = PAUSE_MENU[i].varName;
            auto entry = pauseMenu[var];
            Value rec(engine::Table::make());
            rec.set("text", keys[i]);
            rec.set("r", fills[i][0]);
            rec.set("g", fills[i][1]);
            rec.set("b", fills[i][2]);
            rec.set("width", 380);
            rec.set("height", 70);
            rec.set("callback", engine::callbackValue([entry] {
                        if (entry && entry->onRelease) entry->onRelease();
                    }));
            auto item = corelib::commonUI::mainMenuItem(rec);
            item->name = "runner." + var;
            item->x = W / 2;
            // Steps of 95 with a height of 70 leave 25 between buttons: H/2 - 10, then H/2 + 85.
            item->y = H / 2 - 10 + 95 * double(i);
            pauseScreen_->insert(item);
        }
        pauseScreen_->isVisible = false;
    }

    std::shared_ptr<engine::Text> chrono_, pauseTitle_;
    std::shared_ptr<engine::Group> pauseScreen_;
};

// The constants are set first because the constructor reads them. The cast to PlayerUI gives the
// handle the interface type that requireModule asks for.
const corelib::ModuleRegistration reg("scripts.game.playerUI", [] {
    useAppRunnerConstants();
    return Value::handle(std::static_pointer_cast<PlayerUI>(std::make_shared<AppPlayerUI>()));
});

}  // namespace

}  // namespace app::runner
