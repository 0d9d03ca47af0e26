// The runner's bonus bar ("scripts.game.bonusUI"): along the bottom of the runner
// game with sums, one button per bonus the level offers, with how many are left.
// A button carries its bonus id (the field "bonus" of its object data) and hands
// its touch to the handler the scene sets; a grey cover shows while it cannot be
// used (none left, the bar greyed out while a bonus runs or before the start).
#include <cmath>
#include <map>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/game/gameScene.h"
#include "app/game/player.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "corelib/ui/objectData.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/scene.h"

namespace app::runner {

namespace {

using engine::Value;
namespace display = engine::display;

// The bonuses a level may offer, in the bar's order, and their colours.
struct Kind {
    const char* id;
    engine::Color colour;
};
const Kind kKinds[] = {{"shield", {0.3, 0.6, 0.95, 1}},    {"shieldScore", {0.95, 0.65, 0.2, 1}},
                       {"freeze", {0.45, 0.75, 0.95, 1}},  {"slowAll", {0.6, 0.5, 0.9, 1}},
                       {"slowChrono", {0.4, 0.8, 0.6, 1}}, {"turnCoins", {0.95, 0.5, 0.2, 1}}};

// What each bonus does, drawn in white on its disc: a shield, a snowflake, a
// clock, a coin.
void drawSign(engine::Group* g, const std::string& id) {
    const engine::Color white{1, 1, 1, 1};
    auto line = [&](std::vector<engine::Point> pts, double width) {
        auto l = display::newLine(g, std::move(pts));
        l->stroke = engine::Paint::solid(white);
        l->strokeWidth = width;
    };
    if (id == "shield" || id == "shieldScore") {
        auto s = display::newPolygon(g, 0, 0, {{-16, -18}, {16, -18}, {16, 0}, {0, 20}, {-16, 0}});
        s->setFillColor(white);
    } else if (id == "freeze") {
        for (int i = 0; i < 3; ++i) {
            const double a = i * M_PI / 3;
            line({{-20 * std::cos(a), -20 * std::sin(a)}, {20 * std::cos(a), 20 * std::sin(a)}}, 5);
        }
    } else if (id == "turnCoins") {
        auto c = display::newCircle(g, 0, 0, 17);
        c->setFillColor({1, 0.85, 0.15, 1});
        c->setStrokeColor(white);
        c->strokeWidth = 3;
    } else {
        auto c = display::newCircle(g, 0, 0, 18);
        c->setFillColor({1, 1, 1, 0});
        c->setStrokeColor(white);
        c->strokeWidth = 4;
        line({{0, 0}, {0, -12}}, 4);
        line({{0, 0}, {9, 4}}, 4);
    }
}

class AppBonusUI : public BonusUI {
  public:
    std::shared_ptr<Entry> get(const std::string& id) override {
        auto it = buttons_.find(id);
        return it == buttons_.end() ? nullptr : it->second.entry;
    }
    void removeOneBonus(const std::string& id) override {
        auto it = buttons_.find(id);
        if (it == buttons_.end() || it->second.left <= 0) return;
        --it->second.left;
        it->second.count->setText(std::to_string(it->second.left));
        refresh();
    }
    void inactiveBonus() override {
        active_ = false;
        refresh();
    }
    void activeBonus() override {
        active_ = true;
        refresh();
    }
    void setCallbackTouch(std::function<bool(const engine::TouchEvent&)> handler) override {
        handler_ = std::move(handler);
        build();
    }

  private:
    struct Button {
        std::shared_ptr<Entry> entry;
        std::shared_ptr<engine::Text> count;
        int left = 0;
    };

    // The bar of the level on screen (its `bonuses`: id -> how many).
    void build() {
        if (bar_) bar_->removeSelf();
        bar_.reset();
        buttons_.clear();
        auto* scene = engine::composer().current();
        auto cp = runnerConstants();
        if (!scene || !scene->view || !cp) return;
        const Value offered = levelBonuses();
        const double W = display::contentWidth(), H = display::contentHeight();
        const double barH = cp->BOTTOM_BAR_HEIGHT;
        auto bar = display::newGroup(scene->view.get());
        bar_ = bar;
        bar->name = "runner.bonusBar";
        display::newRect(bar.get(), W / 2, H - barH / 2, W, barH)
            ->setFillColor({0.1, 0.15, 0.35, 0.45});
        double x = 70;
        for (const auto& k : kKinds) {
            const int n = int(offered.get(k.id).asInt(0));
            if (n <= 0) continue;
            auto g = display::newGroup(bar.get());
            g->name = std::string("runner.bonus.") + k.id;
            g->x = x;
            g->y = H - barH / 2;
            auto disc = display::newCircle(g.get(), 0, 0, 34);
            disc->setFillColor(k.colour);
            disc->setStrokeColor({1, 1, 1, 1});
            disc->strokeWidth = 4;
            drawSign(g.get(), k.id);
            // How many are left, on a badge at the disc's edge.
            auto badge = display::newCircle(g.get(), 26, -24, 14);
            badge->setFillColor({0.15, 0.15, 0.3, 1});
            engine::TextOptions o;
            o.text = std::to_string(n);
            o.font = globals().fawnFont;
            o.fontSize = 20;
            auto count = display::newText(g.get(), o, 26, -24);
            count->setFillColor({1, 1, 1, 1});
            auto cover = display::newCircle(g.get(), 0, 0, 36);
            cover->setFillColor({0.4, 0.4, 0.4, 0.7});
            // The button is the whole disc with its count and cover.
            corelib::objectData(*g).fields.set("bonus", k.id);
            std::weak_ptr<engine::Group> weak = g;
            engine::onTouch(g, [this, weak](const engine::TouchEvent& e) {
                if (e.phase != engine::TouchPhase::Began || !handler_) return true;
                engine::TouchEvent ev = e;
                if (auto b = weak.lock()) ev.target = b.get();
                return handler_(ev);
            });
            Button b;
            b.entry = std::make_shared<Entry>();
            b.entry->inactiveBonusUI = cover;
            b.count = count;
            b.left = n;
            buttons_[k.id] = b;
            x += 100;
        }
        refresh();
    }

    static Value levelBonuses();

    void refresh() {
        for (auto& [id, b] : buttons_)
            if (b.entry && b.entry->inactiveBonusUI)
                b.entry->inactiveBonusUI->isVisible = !active_ || b.left <= 0;
    }

    std::map<std::string, Button> buttons_;
    std::shared_ptr<engine::Group> bar_;
    std::function<bool(const engine::TouchEvent&)> handler_;
    bool active_ = false;
};

// The scene on screen is the runner: its level record's bonuses.
Value AppBonusUI::levelBonuses() {
    auto* runner = dynamic_cast<GameScene*>(engine::composer().current());
    return runner ? runner->game.levelParams.get("bonuses") : Value();
}

const corelib::ModuleRegistration reg("scripts.game.bonusUI", [] {
    useAppRunnerConstants();
    return Value::handle(std::static_pointer_cast<BonusUI>(std::make_shared<AppBonusUI>()));
});

}  // namespace

}  // namespace app::runner
