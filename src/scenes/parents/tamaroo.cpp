// The brand page ("scenes.parents.tamaroo", the "tamaroo" tab): an item with
// `content` is a badge grid (its file and icons under the folder "content" of
// the entry's base folder, whatever the configured content root); any other
// item is an object description for the object builder, handed the item's
// box width (and, for a text, the bold system font in black). Items are
// aligned by their displayed width.
#include <cmath>
#include <stdexcept>

#include "app/core/contentServices.h"
#include "corelib/ui/uiMaker.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "scenes/parents/infoPage.h"

namespace scenes::parents {

namespace {

using engine::Table;
using engine::Value;

const engine::Logger llog("TAMAROO");

class TamarooPage : public InfoPage {
  public:
    static constexpr const char* kName = "scenes.parents.tamaroo";
    TamarooPage() : InfoPage(kName, "tamaroo") {}

  protected:
    engine::DisplayObjectRef makeItem(const Value& item, double w) override {
        if (item.get("content").truthy()) return badgeGrid(item);
        // A copy: the entry keeps its own width fraction for the next build.
        Value d = engine::deepCopy(item);
        d.set("width", w);
        if (d.get("type").asString() == "text") {
            d.set("font", engine::native::systemFontBold);
            d.set("fillColor", Value(Table::array({0, 0, 0})));
        }
        if (d.get("dir").isNil() && !dir_.isNil()) d.set("dir", dir_);
        Value local(Table::make());
        local.set("contentpath", path_ ? Value(*path_) : Value());
        local.set("licence", entry_.get("licence"));
        auto& maker = corelib::uiMaker();
        // A picture's path comes from the downloaded entry: a plain relative path only.
        Value picture = d.get("path");
        if (picture.isString()) {
            Value filled = maker.fillPlaceholders(picture, local);
            if (!app::safePath(filled.asString())) {
                llog("item refused: not a plain path");
                return nullptr;
            }
        }
        try {
            return maker.makeObject(d, Value(), local, _scenename);
        } catch (const std::exception& e) {
            llog(std::string("item left out: ") + e.what());
            return nullptr;
        }
    }
    double alignWidth(const engine::DisplayObject& obj, double) const override {
        return obj.width() * std::abs(obj.xScale);
    }
    std::string badgeFolder() const override { return "content/" + path_.value_or(""); }
};

}  // namespace

}  // namespace scenes::parents

KIDSAPP_SCENE(scenes::parents::TamarooPage::kName, scenes::parents::TamarooPage);
