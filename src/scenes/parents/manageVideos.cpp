/*
 * Lists the downloaded videos and deletes the ones the user confirms. Creating the scene fills
 * videos_ once and drops the entries whose local file lies outside the video service's own folder;
 * buildList then draws a row for each remaining record. A row's button leads to confirmDelete, and
 * a yes there to deleteVideo, which removes the file, takes the entry out of videos_ and calls
 * buildList again, so the rows always follow from videos_. The button and the alert may fire after
 * the scene is gone, so both check alive_ before they touch it.
 */
#include "scenes/parents/manageVideos.h"

#include <optional>
#include <vector>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/game/videoPlayer.h"
#include "app/ui/parents.h"
#include "corelib/coreutils.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/tiles.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/nativeui.h"

namespace scenes::parents {

namespace {

using engine::Table;
using engine::Value;
namespace commonUI = corelib::commonUI;

const engine::Logger llog("PARENTSHOME");

double screenW() { return engine::display::contentWidth(); }

// An absent, empty or non-text translation falls back to English, and without an English text the
// result is an empty string.
std::string localised(const Value& map, const std::string& language) {
    Value v = map.get(language);
    if (!v.isString() || v.strRef().empty()) v = map.get("en");
    return v.isString() ? v.strRef() : std::string();
}

// Black unless the first three values are all numbers; further values are ignored and the alpha is
// 1.
engine::Color colorOf(const Value& list) {
    if (!list.isTable() || list.size() < 3) return {0, 0, 0, 1};
    for (size_t i = 1; i <= 3; ++i)
        if (!list.at(i).isNumber()) return {0, 0, 0, 1};
    return {list.at(1).asNumber(), list.at(2).asNumber(), list.at(3).asNumber(), 1};
}

}  // namespace

ManageVideos::ManageVideos()
    : ConfiguredScene(kName),
      kinetic_(app::KineticList::Options{true}),
      alive_(std::make_shared<bool>(true)) {
    app::sceneManager().setupScene(*this);
}

// Callbacks hold only a weak pointer to this flag. It turns false before the members are
// destroyed, so a late callback sees either false or an expired pointer and returns.
ManageVideos::~ManageVideos() { *alive_ = false; }

void ManageVideos::onCreate(const engine::SceneEvent&) {
    app::parentsUI::DrawBase(view.get(), "manage_videos");
    // The videos stored on the device: one the product ships is no download.
    videos_ = app::contentManager().getAllVideos(true);
    // The keys are collected first and removed afterwards, since removing an entry would disturb
    // the loop that is walking the same table. An entry for which no local file is found stays in
    // the list.
    if (auto t = videos_.asTable()) {
        std::vector<std::string> shipped;
        for (const auto& [id, e] : t->entries()) {
            auto local = app::videoPlayer().localVideo(e);
            if (local && local->base != app::videoPlayer().videoDir()) shipped.push_back(id);
        }
        for (const auto& id : shipped) t->remove(id);
    }
    buildList();
}

void ManageVideos::onShow(const engine::SceneEvent& e) {
    if (e.isDid()) kinetic_.setShown(true);
}

// Waits for the end of the hide, so the rows stay in place while the scene is leaving. Stopping
// the list is left to onDestroy.
void ManageVideos::onHide(const engine::SceneEvent& e) {
    if (e.isDid()) app::sceneManager().removeScene(kName);
}

void ManageVideos::onDestroy(const engine::SceneEvent&) {
    kinetic_.setShown(false);
    kinetic_.attach(nullptr);
    if (list_ && list_->parent()) list_->removeSelf();
    list_.reset();
}

// Positions inside the row count from its centre, where the back panel sits, so the edges are at
// plus and minus half of rw and rh.
engine::DisplayObjectRef ManageVideos::makeRow(const Value& entry) const {
    const std::string fullid = corelib::tostring(entry.get("fullid"));
    const double tw = commonUI::tileWidth, th = commonUI::tileHeight;
    // The row is 20 higher than a tile, which leaves a margin of 10 above and below it.
    const double rw = screenW() - app::parentsUI::thumbSpace() - 50, rh = th + 20;

    auto row = std::make_shared<engine::Group>();
    row->name = "videoRow_" + fullid;
    row->anchorChildren = true;
    auto back = engine::display::newRoundedRect(row.get(), 0, 0, rw, rh, 10);
    back->setFillColor({1, 1, 1, 0.5});

    // Without a tile the row is still built, and its space on the left stays empty.
    if (auto tile = commonUI::drawTile(entry, entry.get("licence").asString())) {
        row->insert(tile);
        tile->x = -rw / 2 + 10 + tw / 2;
        tile->y = 0;
    }

    engine::TextOptions o;
    o.text = localised(entry.get("title"), app::translations().getLanguage("en"));
    o.font = engine::native::systemFontBold;
    o.fontSize = 30;
    // The 30 is three gaps of 10: left of the tile, between tile and title, and right of the
    // title. With rw = 700 and tw = 200 the tile spans -340 to -140 and the title, 470 wide and
    // anchored at its right edge, spans -130 to 340.
    o.width = rw - tw - 30;
    o.align = engine::TextAlign::Center;
    auto title = engine::display::newText(row.get(), o);
    title->name = "videoTitle_" + fullid;
    title->setFillColor(colorOf(entry.get("color")));
    title->anchorX = 1;
    title->anchorY = 0;
    title->x = rw / 2 - 10;
    title->y = -rh / 2 + 10;

    Value rec(Table::make());
    rec.set("text", "remove");
    rec.set("r", 212);
    rec.set("g", 77);
    rec.set("b", 139);
    rec.set("font", engine::native::systemFontBold);
    rec.set("width", (rw - tw - 40) / 2);
    std::weak_ptr<bool> alive = alive_;
    // The method is const but the button has to start a deletion, hence the cast. The raw pointer
    // is used only after the alive check, and the entry is captured by value because the caller's
    // reference ends with buildList.
    auto* self = const_cast<ManageVideos*>(this);
    rec.set("callback", Value([alive, self, entry](const engine::Args&) -> Value {
                if (auto a = alive.lock(); a && *a) self->confirmDelete(entry);
                return Value();
            }));
    auto remove = commonUI::mainMenuItem(rec);
    remove->name = "videoRemove_" + fullid;
    row->insert(remove);
    remove->x = rw / 2 - 10 - remove->width() / 2;
    remove->y = rh / 2 - 10 - remove->height() / 2;
    return row;
}

// Can be called again at any time after creation: the old group leaves the view before a new one
// is built, and the attach at the end moves the dragging over to the new group.
void ManageVideos::buildList() {
    if (list_ && list_->parent()) list_->removeSelf();
    list_ = std::make_shared<engine::Group>();
    list_->name = "videoList";
    list_->anchorChildren = true;
    list_->anchorX = 0.5;
    list_->anchorY = 0;
    const double W = screenW() - app::parentsUI::thumbSpace() - 40;

    std::vector<Value> rows;
    if (auto t = videos_.asTable()) {
        // A table can hold entries by position and by key; both kinds become rows, the positioned
        // ones first.
        for (size_t i = 1; i <= t->size(); ++i) rows.push_back(t->at(i));
        for (const auto& [k, v] : t->entries()) rows.push_back(v);
    }
    engine::TextOptions o;
    o.text = rows.empty() ? app::_t("no_downloaded_videos") : app::_T("downloaded_videos");
    o.font = engine::native::systemFontBold;
    o.fontSize = 35;
    o.width = W;
    o.align = engine::TextAlign::Center;
    auto title = engine::display::newText(list_.get(), o);
    title->name = "videoListTitle";
    title->setFillColor({0, 0, 0, 1});
    // Its top on the group's origin, so the rows below count from there.
    title->anchorY = 0;
    title->x = title->y = 0;
    commonUI::addBackGround(list_, Value(), Value(Table::array({1, 1, 1, 0.1})));

    for (const auto& entry : rows) {
        if (!entry.isTable()) continue;
        auto row = makeRow(entry);
        const double h = row->height();
        // Read before the row is inserted, otherwise the row would count towards its own offset.
        // With a list 60 high and a row 120 high, y = 60 + 60 + 15 = 135, so the row's top is at
        // 75, 15 below what came before.
        const double bottom = list_->height();
        list_->insert(row);
        row->x = 0;
        row->y = bottom + h / 2 + 15;
    }

    list_->x = app::parentsUI::offsetCenter();
    list_->y = 20;
    if (view) view->insert(list_);
    kinetic_.attach(list_);
}

// The alert can outlive the scene, so the flag is tested before this is used. Index 1 is the first
// label, yes; with any other value nothing is deleted.
void ManageVideos::confirmDelete(const Value& entry) {
    std::weak_ptr<bool> alive = alive_;
    engine::native::showAlert(app::_t("delete"), app::_t("are_you_sure_delete_video"),
                              {app::_t("yes"), app::_t("cancel")}, [this, alive, entry](int i) {
                                  auto a = alive.lock();
                                  if (!a || !*a || i != 1) return;
                                  deleteVideo(entry);
                              });
}

void ManageVideos::deleteVideo(const Value& entry) {
    // The file the video service stores and plays; an entry whose licence, id
    // or language cannot be a file name removes nothing.
    auto path = app::videoPlayer().getLocalFilepath(entry);
    std::string reason;
    if (!path) {
        llog("file not removed because: the entry does not name a stored file");
    } else if (engine::files::remove(*path, app::videoPlayer().videoDir(), &reason)) {
        llog("file removed");
    } else {
        llog("file not removed because: " + reason);
    }

    // Entries are matched by fullid instead of by a remembered position, which an earlier deletion
    // could have made stale. The positioned entries are searched first and the keyed ones only if
    // none matched, so at most one entry goes.
    const Value fullid = entry.get("fullid");
    if (auto t = videos_.asTable()) {
        std::optional<size_t> position;
        std::optional<std::string> key;
        for (size_t i = 1; i <= t->size() && !position; ++i)
            if (t->at(i).get("fullid") == fullid) position = i;
        if (!position)
            for (const auto& [k, v] : t->entries())
                if (v.get("fullid") == fullid) {
                    // Copied, so that the removal happens after the loop and does not depend on a
                    // reference into the table being changed.
                    key = k;
                    break;
                }
        if (position) t->removeAt(*position);
        if (key) t->remove(*key);
    }
    buildList();
}

}  // namespace scenes::parents

KIDSAPP_SCENE(scenes::parents::ManageVideos::kName, scenes::parents::ManageVideos);
