/*
 * Builds the hub's screen from scratch each time instead of updating it in place. drawScene puts
 * the backdrop, word and buttons in the object registry under kRefs and hands the tiles to the
 * shared slider; empty() undoes both, so changeContext runs it before drawing again. The drawn
 * flag ties the scene events together: hiding empties the hub and clears the flag, and the next
 * show draws the context that was last chosen.
 */
#include "scenes/workshop/workshop.h"

#include <algorithm>
#include <cstdlib>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/refManager.h"
#include "app/core/sceneManager.h"
#include "app/gameConf/gameConf.h"
#include "app/tools/workshopTools.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/objectData.h"
#include "corelib/ui/slider.h"
#include "corelib/ui/tiles.h"
#include "engine/input.h"
#include "engine/log.h"

namespace scenes::workshop {

using engine::BaseDir;
using engine::Table;
using engine::Value;
namespace display = engine::display;
namespace refs = app::refManager;

namespace {

const engine::Logger llog("WORKSHOP");

double screenW() { return app::gameConfLoader().screenW(); }
double screenH() { return app::gameConfLoader().screenH(); }

// Describes the creation tile in the form fakeTile takes, including the scene to open and its
// parameters, so it can sit in the slider beside the tiles of real items.
Value createTileRecord() {
    Value r(Table::make());
    r.set("title", "Create a Book");
    r.set("color", Value(Table::array({255, 35, 57})));
    r.set("outercolor", Value(Table::array({255, 140, 224})));
    r.set("lineWidth", 10);
    r.set("radius", 10);
    r.set("width", 220);
    r.set("height", 154);
    r.set("scene", "scenes.workshop.createbook");
    Value p(Table::make());
    p.set("booktype", "new");
    r.set("sceneParams", p);
    return r;
}

// "book12" -> 12, so that book10 follows book9.
long bookNumber(const Value& item) {
    const std::string id = item.get("id").asString();
    size_t i = id.size();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(id[i - 1]))) --i;
    // For "book12" i stops at 4 and "12" is converted. An id without trailing digits gives 0, and
    // so does a run of ten or more, which keeps the result within a 32-bit long.
    return i < id.size() && id.size() - i < 10 ? std::atol(id.c_str() + i) : 0;
}

}  // namespace

void Workshop::create(const engine::SceneEvent&) {
    context = "books";
    drawScene("books");
}

void Workshop::show(const engine::SceneEvent& e) {
    // Hiding emptied the hub: without scene recycling the next visit draws it here.
    if (e.isWill() && !drawn) drawScene(context);
}

void Workshop::hide(const engine::SceneEvent& e) {
    // Waits for the did phase, so the hub keeps its picture until the hide has finished.
    if (e.isDid()) empty();
}

void Workshop::destroy(const engine::SceneEvent&) {
    *alive_ = false;
    // Replacing the flag frees the old one, which expires the weak pointers held by touch
    // handlers. They test for expiry, not for the value.
    alive_ = std::make_shared<bool>(true);
    empty();
}

void Workshop::empty() {
    // The slider is shared, so it is cleaned only while it still shows this hub's group. A second
    // call finds slide_ null and skips it.
    if (slide_ && corelib::slider::slideGroup() == slide_) corelib::slider::clean();
    slide_.reset();
    refs::cleanAll(kRefs);
    tiles.clear();
    drawn = false;
}

void Workshop::changeContext(const std::string& c) {
    // c is copied before empty() and not read afterwards, because it may be the string held by the
    // handler of a button that empty() clears from the registry.
    context = c;
    empty();
    drawScene(context);
}

void Workshop::drawScene(std::string c) {
    if (c.empty() || c == "none") c = "books";
    context = c;
    drawn = true;
    const double W = screenW(), H = screenH();
    std::weak_ptr<bool> alive = alive_;

    if (auto bg = app::workshopTools::backdrop(view.get())) refs::store("backdrop", bg, kRefs);

    engine::TextOptions o;
    o.text = app::_t("workshop");
    o.fontSize = 200;
    o.align = engine::TextAlign::Center;
    auto word = display::newText(view.get(), o);
    word->setFillColor({0.95, 0.95, 0.95, 1});
    word->anchorY = 1;
    word->x = W / 2;
    word->y = H;
    word->name = "workshop.background";
    refs::store("background", word, kRefs);

    auto back = corelib::commonUI::backButton([] {
        Value p(Table::make());
        p.set("activity", "none");
        app::sceneManager().gotoScene(app::gameConfLoader().HOMESCREEN(), "", 0, p);
    });
    double backH = 0;
    if (back) {
        view->insert(back);
        back->name = "workshop.back";
        // Stays 0 without a back button; otherwise it shifts the context buttons up by half this
        // height.
        backH = back->contentBounds().yMax - back->contentBounds().yMin;
        refs::store("backBtn", back, kRefs);
    }

    tiles.clear();
    if (auto create = corelib::commonUI::fakeTile(createTileRecord())) {
        create->name = "workshop.create";
        tiles.push_back(create);
    }
    std::vector<Value> items;
    Value mine = app::contentManager().getActivities(context, "workshop");
    if (auto t = mine.asTable())
        for (const auto& [id, item] : t->entries())
            if (item.isTable()) items.push_back(item);
    // Being stable, the sort leaves items with equal numbers, such as those without any, in the
    // order the table gave them.
    std::stable_sort(items.begin(), items.end(),
                     [](const Value& a, const Value& b) { return bookNumber(a) < bookNumber(b); });
    for (const auto& item : items) {
        auto tile = corelib::commonUI::drawTile(item, "workshop");
        if (!tile) continue;
        tile->name = "workshop.tile." + item.get("fullid").asString();
        tiles.push_back(tile);
    }
    if (corelib::slider::active()) corelib::slider::clean();
    Value opts(Table::make());
    opts.set("parent", corelib::objectValue(view));
    corelib::slider::drawSlider(tiles, Value(), kRefs, "workshop", opts);
    // Kept so that empty() can tell this slider from one drawn later by another scene.
    slide_ = corelib::slider::slideGroup();

    // The context buttons are pictures of their own: the barker sheet has no book button.
    const char* contexts[] = {"books", "games"};
    engine::DisplayObjectRef buttons[2];
    for (int k = 0; k < 2; ++k) {
        const std::string path =
            std::string("Assets/barker/home_activitybutton_") + contexts[k] + ".png";
        auto img = display::newImage(view.get(), path, BaseDir::Resources);
        if (!img) {
            llog("no context button " + path);
            continue;
        }
        img->xScale = img->yScale = 0.55;
        img->name = std::string("workshop.context.") + contexts[k];
        const std::string ctx = contexts[k];
        engine::onTouch(img, [this, alive, ctx](const engine::TouchEvent& ev) {
            if (alive.expired()) return true;
            if (ev.phase == engine::TouchPhase::Ended) changeContext(ctx);
            return true;
        });
        buttons[k] = img;
    }
    // The second button is placed first because the other is positioned from it. With H 768 and
    // backH 100 its y is 334; a first button 120 high then gets 334 - 130 = 204. Adding -xMin
    // brings each left edge to 0.
    if (buttons[1]) {
        auto b = buttons[1]->contentBounds();
        buttons[1]->x += 0 - b.xMin;
        buttons[1]->y = (H - backH) / 2;
    }
    if (buttons[0]) {
        auto b = buttons[0]->contentBounds();
        const double h = b.yMax - b.yMin;
        buttons[0]->x += 0 - b.xMin;
        buttons[0]->y = (buttons[1] ? buttons[1]->y : (H - backH) / 2) - (h + 10);
    }
    // Both stand under the back button, whatever the pictures' size.
    const double below = (back ? back->contentBounds().yMax : 0) + 10;
    // A missing picture counts as H, so it does not decide the minimum.
    const double top = std::min(buttons[0] ? buttons[0]->contentBounds().yMin : H,
                                buttons[1] ? buttons[1]->contentBounds().yMin : H);
    // Both move by the same amount, which keeps their spacing: with below at 120 and top at 90,
    // each goes down 30.
    if (top < below)
        for (auto& b : buttons)
            if (b) b->y += below - top;
    for (int k = 0; k < 2; ++k) {
        if (!buttons[k]) continue;
        refs::store("activity" + std::to_string(k + 1), buttons[k], kRefs);
        if (contexts[k] != context) continue;
        auto over = display::newImage(
            view.get(), std::string("Assets/barker/home_activitybutton_") + contexts[k] + ".png",
            BaseDir::Resources);
        if (!over) continue;
        // The highlight is the same picture laid over the chosen button, brightening it by
        // additive blending. It copies the button's position, so it has to come after the shift
        // above.
        over->xScale = over->yScale = 0.55;
        over->x = buttons[k]->x;
        over->y = buttons[k]->y;
        over->alpha = 0.3;
        over->blendMode = engine::BlendMode::Add;
        over->name = "workshop.activityOver";
        refs::store("activityOver", over, kRefs);
    }
}

void changeContext(const std::string& context) {
    auto* hub = dynamic_cast<Workshop*>(engine::composer().find(Workshop::kName));
    if (!hub) {
        llog("no workshop hub loaded");
        return;
    }
    hub->changeContext(context);
}

}  // namespace scenes::workshop

KIDSAPP_SCENE("scenes.workshop.workshop", scenes::workshop::Workshop);
