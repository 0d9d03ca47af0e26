// The information page ("scenes.parents.label", the "who_we_are" tab): titles
// (upper-cased, centred, size 35), paragraphs (left-aligned, size 25), both
// black unless the item gives a `color`, and badge grids; an item with none of
// `title`, `text` and `content` is left out.
#include "app/Languages/translations.h"
#include "app/core/contentServices.h"
#include "engine/log.h"
#include "engine/nativeui.h"
#include "scenes/parents/infoPage.h"

namespace scenes::parents {

namespace {

using engine::Value;

const engine::Logger llog("LABEL");

class LabelPage : public InfoPage {
  public:
    static constexpr const char* kName = "scenes.parents.label";
    LabelPage() : InfoPage(kName, "who_we_are") {}

  protected:
    engine::DisplayObjectRef makeItem(const Value& item, double w) override {
        const std::string key = item.get("text").asString();
        if (item.get("title").truthy())
            return text(app::_T(key), key, w, engine::TextAlign::Center, 35, item);
        if (item.get("text").truthy())
            return text(app::_t(key), key, w, engine::TextAlign::Left, 25, item);
        if (item.get("content").truthy()) return badgeGrid(item);
        return nullptr;
    }
    double alignWidth(const engine::DisplayObject&, double w) const override { return w; }
    std::string badgeFolder() const override {
        return app::contentPath() + "/" + path_.value_or("");
    }
    void pageLog(const std::string& line) const override { llog(line); }

  private:
    static engine::DisplayObjectRef text(const std::string& s, const std::string& key, double w,
                                         engine::TextAlign align, double size, const Value& item) {
        engine::TextOptions o;
        o.text = s;
        o.font = engine::native::systemFontBold;
        o.fontSize = size;
        o.width = std::max(1.0, w);
        o.align = align;
        auto t = engine::display::newText(nullptr, o);
        t->removeSelf();
        t->name = "info_" + key;
        t->setFillColor(colorOr(item.get("color"), {0, 0, 0, 1}));
        return t;
    }
};

}  // namespace

}  // namespace scenes::parents

KIDSAPP_SCENE(scenes::parents::LabelPage::kName, scenes::parents::LabelPage);
