/*
 * Turns a content entry into a column of page items that can be scrolled. Creating the scene draws
 * the frame, looks the entry up by the scene's name and hands it to buildPage, which keeps the
 * entry's folder and base folder in members, loads the texts and then asks the subclass for the
 * object of each layout item through makeItem. Those members have to be set first, because
 * loadTexts, badgeGrid and the subclass hooks read them. The finished column goes into the view
 * and is attached to the list, which the show and hide events switch on and off.
 */
#include "scenes/parents/infoPage.h"

#include <cmath>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/gameConf/gameConf.h"
#include "app/ui/parents.h"
#include "corelib/tools/Utilities.h"
#include "corelib/ui/commonUi.h"
#include "engine/log.h"

namespace scenes::parents {

namespace {

using engine::Table;
using engine::Value;

const engine::Logger llog("PARENTS PAGE");

constexpr double kSpace = 10, kTitleSpace = 30;
constexpr double kBadgeGapX = 20, kBadgeGapY = 10;

Value blackList() { return Value(Table::array({0, 0, 0})); }

}  // namespace

// The default stands in for the whole colour if the list is short or one of its first three values
// is no number; colours are never half taken over. Values after the third are ignored and the
// alpha is 1.
engine::Color colorOr(const Value& list, engine::Color def) {
    if (!list.isTable() || list.size() < 3) return def;
    for (size_t i = 1; i <= 3; ++i)
        if (!list.at(i).isNumber()) return def;
    return {list.at(1).asNumber(), list.at(2).asNumber(), list.at(3).asNumber(), 1};
}

InfoPage::InfoPage(const std::string& sceneName, std::string tab)
    : ConfiguredScene(sceneName), tab_(std::move(tab)) {
    app::sceneManager().setupScene(*this);
}

// The page is built here and not in the constructor because buildPage calls pure virtual hooks,
// which cannot reach the subclass while the base class is still being constructed.
void InfoPage::onCreate(const engine::SceneEvent&) {
    app::parentsUI::DrawBase(view.get(), tab_);
    buildPage(app::contentManager().getScreenContent(_scenename));
}

void InfoPage::onShow(const engine::SceneEvent& e) {
    if (e.isDid()) list_.setShown(true);
}

void InfoPage::onHide(const engine::SceneEvent& e) {
    if (e.isWill()) list_.setShown(false);
}

// The list is stopped and detached before the page gives up its own reference to the column.
void InfoPage::onDestroy(const engine::SceneEvent&) {
    list_.setShown(false);
    list_.attach(nullptr);
    column_.reset();
}

void InfoPage::loadTexts() {
    if (!path_) return;
    const std::string lang = app::translations().getLanguage("en");
    // The language code becomes a file name below, so it must be a single plain component.
    if (!app::safeComponent(lang)) return;
    const std::string file = app::contentPath() + "/" + *path_ + "/" + lang + ".json";
    pageLog("texts file " + file);
    Value texts = corelib::Utilities::extractJsonDataAtPath(
        file, app::baseDirOf(dir_).value_or(engine::BaseDir::Resources));
    // A file that is not a JSON object counts as one that does not open.
    if (!texts.isTable()) {
        llog("no texts from " + file);
        return;
    }
    app::translations().setTexts(lang, texts);
}

engine::DisplayObjectRef InfoPage::badgeGrid(const Value& item) {
    if (!path_) return nullptr;
    Value name = item.get("content");
    // The file name comes from the downloaded entry: one plain name only.
    if (!name.isString() || !app::safeComponent(name.strRef())) {
        llog("badge file refused: not a plain file name");
        return nullptr;
    }
    const std::string folder = badgeFolder();
    const std::string file = folder + "/" + name.strRef();
    Value data = corelib::Utilities::extractJsonDataAtPath(
        file, app::baseDirOf(dir_).value_or(engine::BaseDir::Resources));
    Value records = data.get("content");
    if (!records.isTable()) {
        llog("no badges from " + file);
        return nullptr;
    }
    auto grid = std::make_shared<engine::Group>();
    grid->name = "badgeGrid";
    grid->anchorChildren = true;
    grid->anchorX = 0.5;
    grid->anchorY = 0;
    const std::string lang = app::translations().getLanguage("en");
    // Counts the badges placed, while k walks the records, so a skipped record leaves no hole. The
    // fifth badge has i = 4: column 4 % 3 = 1 and row floor(4 / 3) = 1, hence x = bw + 20 and y =
    // bh + 10.
    size_t i = 0;
    for (size_t k = 1; k <= records.size(); ++k) {
        Value rec = records.at(k);
        if (!rec.isTable()) continue;
        rec.set("path", folder);
        rec.set("dir", dir_);
        rec.set("color", blackList());
        auto badge = app::parentsUI::createAppBadge(rec, lang);
        const double bw = badge->width(), bh = badge->height();
        badge->x = double(i % 3) * (bw + kBadgeGapX);
        badge->y = std::floor(double(i) / 3) * (bh + kBadgeGapY);
        grid->insert(badge);
        ++i;
    }
    return grid;
}

void InfoPage::buildPage(const Value& entryIn) {
    entry_ = entryIn.isTable() ? entryIn : Value(Table::make());
    dir_ = entry_.get("dir");
    // Cleared first, so that an entry with a missing or refused path does not inherit the folder
    // of an earlier build. Without it loadTexts and badgeGrid do nothing.
    path_.reset();
    Value path = entry_.get("path");
    if (path.isString() && app::safePath(path.strRef()))
        path_ = path.strRef();
    else if (!path.isNil())
        llog("entry folder refused: not a plain path");
    // Must run before the items are made, since makeItem may look up texts that this file
    // supplies.
    loadTexts();

    if (column_ && column_->parent()) column_->removeSelf();
    column_ = std::make_shared<engine::Group>();
    column_->name = "infoColumn";
    column_->anchorChildren = true;
    column_->anchorX = 0.5;
    column_->anchorY = 0;

    const double W = engine::display::contentWidth() - app::parentsUI::thumbSpace() - 40;
    double y = 0, prevTop = 0, prevHeight = 0;
    Value layout = entry_.get("layout");
    for (size_t i = 1; i <= layout.size(); ++i) {
        Value item = layout.at(i);
        if (!item.isTable()) continue;
        // The item's width is a fraction of the column: with W = 800, 0.5 gives a box of 400.
        const double w = W * item.get("width").asNumber(1);
        auto obj = makeItem(item, w);
        if (!obj) continue;
        double space = item.get("title").truthy() ? kTitleSpace : kSpace;
        const bool nospace = item.get("nospace").truthy();
        if (nospace) space = 0;
        obj->anchorX = 0.5;
        obj->anchorY = 0;
        if (auto* g = dynamic_cast<engine::Group*>(obj.get())) g->anchorChildren = true;
        column_->insert(obj);
        const double h = obj->height() * std::abs(obj->yScale);
        // A title 40 high at the start gets y = 0 + 30 and moves y to 70; a paragraph 100 high
        // then lands at 80 and moves y to 180.
        if (!nospace) {
            obj->y = y + space;
            y = obj->y + h;
        } else {
            obj->y = prevTop;
            y = prevTop + std::max(h, prevHeight);
        }
        prevTop = obj->y;
        prevHeight = h;

        // x is the item's centre, measured from the column's middle. With W = 800 and a width of
        // 200, right gives 400 - 100 = 300 and left gives -300.
        const std::string align = item.get("align").asString("center");
        const double width = alignWidth(*obj, w);
        if (align == "right")
            obj->x = W / 2 - width / 2;
        else if (align == "left")
            obj->x = -W / 2 + width / 2;
        else if (align == "center")
            obj->x = 0;
    }

    Value faint(Table::array({1, 1, 1, 0.1}));
    corelib::commonUI::addBackGround(column_, Value(), faint);
    const auto base = app::parentsUI::offsetCenter();
    pageLog("offsetCenter " + Value(base).asString());
    column_->x = base;
    column_->y = 20;
    if (view) view->insert(column_);
    list_.attach(column_);
}

}  // namespace scenes::parents
