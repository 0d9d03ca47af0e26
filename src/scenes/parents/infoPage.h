// What the information page ("scenes.parents.label") and the brand page
// ("scenes.parents.tamaroo") share: a configured scene inside the parents'
// frame whose whole text and layout come from the content entry
// "misc.parents.<page>". The entry's texts file for the interface language
// (<content root>/<path>/<lang>.json) joins the text table; its `layout` items
// are stacked top-down in one column right of the side bar (`title` gives 30
// units above instead of 10, `nospace` shares the previous item's top,
// `width` and `align` place it across); an item with `content` is a grid of
// app badges, three to a row, read from that badge file. A column at least as
// tall as the screen drags and coasts (app::KineticList).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/core/sceneManager.h"
#include "app/tools/kineticList.h"
#include "engine/display.h"

namespace scenes::parents {

class InfoPage : public app::ConfiguredScene {
  public:
    InfoPage(const std::string& sceneName, std::string tab);

    // Builds the column from a screen entry (create gives it the page's own
    // entry), replacing an earlier one; its display name is "infoColumn".
    void buildPage(const engine::Value& entry);
    std::shared_ptr<engine::Group> column() const { return column_; }
    app::KineticList& list() { return list_; }

    void onCreate(const engine::SceneEvent& e) override;
    void onShow(const engine::SceneEvent& e) override;
    void onHide(const engine::SceneEvent& e) override;
    void onDestroy(const engine::SceneEvent& e) override;

  protected:
    // The object of one layout item, null when it produces nothing (no
    // space taken); w is the item's box width.
    virtual engine::DisplayObjectRef makeItem(const engine::Value& item, double w) = 0;
    // The width by which an item is aligned across the column.
    virtual double alignWidth(const engine::DisplayObject& obj, double w) const = 0;
    // The folder of the badge files and icons, relative to the entry's base folder.
    virtual std::string badgeFolder() const = 0;
    virtual void pageLog(const std::string& line) const {}

    // The badge grid of a layout item's `content` file; null when the file is
    // refused, does not open or is not a JSON object.
    engine::DisplayObjectRef badgeGrid(const engine::Value& item);

    // The entry being built: its folder under the content root when the
    // entry names a safe one, and its base folder.
    std::optional<std::string> path_;
    engine::Value dir_;
    engine::Value entry_;

  private:
    void loadTexts();

    std::string tab_;
    std::shared_ptr<engine::Group> column_;
    app::KineticList list_;
};

// The 0-1 colour of a record's list, else the default.
engine::Color colorOr(const engine::Value& list, engine::Color def);

}  // namespace scenes::parents
