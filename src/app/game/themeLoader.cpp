// The runner's theme loader ("scripts.game.themeLoader"): the world of the runner
// game with sums from its theme file, a JSON record beside the entry:
//   {"layers": [{"file", "width", "height", "top" | "bottom" (shares of the
//     screen height), "distanceRatio", "consecutive" (default true)}, ...],
//    "ground": {"file", "width", "height"}}
// Each layer repeats its picture across the screen and over, the ground's tiles
// lie end to end at the bottom of the world. Pictures come with the content:
// only plain names below the entry's folder are read.
#include <cmath>

#include "app/core/contentServices.h"
#include "app/game/gameScene.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "corelib/tools/Utilities.h"
#include "corelib/ui/objectData.h"
#include "engine/log.h"

namespace app::runner {

namespace {

using engine::Value;
namespace display = engine::display;

const engine::Logger llog("RUNNER THEME");

// Each line names the theme file, and so the entry whose folder holds it.
class AppThemeLoader : public ThemeLoader {
  public:
    void loadTheme(engine::Group& view, const Value& themeFile,
                   std::vector<std::shared_ptr<engine::DisplayObject>>& grounds,
                   std::shared_ptr<engine::Group> world, std::optional<double>) override {
        const double W = display::contentWidth(), H = display::contentHeight();
        path_ = themeFile.asString();
        const std::string folder = path_.substr(0, path_.find_last_of('/') + 1);
        // A sky behind everything, in case a layer's picture cannot be read.
        display::newRect(&view, W / 2, H / 2, W, H)->setFillColor({0.55, 0.8, 0.95, 1});
        Value theme;
        if (app::safePath(path_))
            theme = corelib::Utilities::extractJsonDataAtPath(path_, app::contentDir());
        if (!theme.isTable()) {
            say("cannot be read: a plain sky");
        } else if (!theme.get("layers").isTable() || theme.get("layers").size() == 0) {
            say("\"layers\" holds no layer: a plain sky");
        }
        const Value layers = theme.get("layers");
        for (size_t i = 1; layers.isTable() && i <= layers.size(); ++i)
            addLayer(view, folder, layers.at(i), i, W, H);
        const Value ground = theme.get("ground");
        if (theme.isTable() && !ground.isTable()) say("\"ground\" is no record: no ground");
        if (auto file = picture(folder, ground, "ground"); !file.empty()) {
            const double w = number(ground, "width", 20, 2048, 200, "ground"),
                         h = number(ground, "height", 10, 1024, 100, "ground");
            for (int i = 0; i < int(std::ceil(W / w)) + 2; ++i) {
                auto tile = display::newImageRect(world.get(), file, app::contentDir(), w, h);
                if (!tile) break;
                tile->name = "runner.ground";
                tile->anchorX = 0;
                tile->anchorY = 1;
                tile->x = i * w;
                tile->y = H;
                grounds.push_back(tile);
            }
        }
        view.insert(world);
    }

  private:
    void say(const std::string& line) const { llog("the theme \"" + path_ + "\" " + line); }

    // A number field within [lo, hi], else `def` (absent: quietly `def`).
    double number(const Value& rec, const char* key, double lo, double hi, double def,
                  const std::string& where) const {
        const Value v = rec.get(key);
        if (v.isNil()) return def;
        const double n = v.asNumber(std::nan(""));
        if (!v.isNumber() || !std::isfinite(n) || n < lo || n > hi) {
            say(where + ": \"" + key + "\" is no number from " + Value(lo).asString() + " to " +
                Value(hi).asString() + ": " + Value(def).asString());
            return def;
        }
        return n;
    }

    std::string picture(const std::string& folder, const Value& rec,
                        const std::string& where) const {
        const std::string file = rec.get("file").asString();
        if (file.empty()) {
            if (rec.isTable()) say(where + ": no \"file\": left out");
            return "";
        }
        if (!app::safePath(file)) {
            say(where + ": \"file\" \"" + file +
                "\" is no plain name below the entry's folder: refused");
            return "";
        }
        return folder + file;
    }

    void addLayer(engine::Group& view, const std::string& folder, const Value& rec, size_t n,
                  double W, double H) const {
        const std::string where = "layer " + std::to_string(n);
        if (!rec.isTable()) {
            say(where + " is no record: left out");
            return;
        }
        const std::string file = picture(folder, rec, where);
        if (file.empty()) return;
        const double w = number(rec, "width", 20, 4096, 1280, where),
                     h = number(rec, "height", 10, 2048, 800, where);
        const double ratio = number(rec, "distanceRatio", 0, 1, 0.5, where);
        const Value c = rec.get("consecutive");
        if (!c.isNil() && !c.isBool()) say(where + ": \"consecutive\" is no yes or no: yes");
        const bool consecutive = !c.isBool() || c.truthy();
        const bool fromTop = !rec.get("top").isNil();
        const double at =
            fromTop ? number(rec, "top", 0, 1, 0, where) : number(rec, "bottom", 0, 1, 1, where);
        auto layer = display::newGroup(&view);
        layer->name = "runner.layer";
        const double step = consecutive ? w : w + W / 2;
        const int count = int(std::ceil(W / step)) + 1;
        for (int i = 0; i < count; ++i) {
            auto piece = display::newImageRect(layer.get(), file, app::contentDir(), w, h);
            if (!piece) {
                say(where + ": its picture cannot be read: left out");
                layer->removeSelf();
                return;
            }
            piece->anchorX = 0;
            piece->anchorY = fromTop ? 0 : 1;
            piece->x = i * step;
            piece->y = at * H;
        }
        auto& d = corelib::objectData(*layer).fields;
        d.set("distanceRatio", ratio);
        d.set("totalX", count * step);
        d.set("consecutiveBg", consecutive);
    }

    std::string path_;
};

const corelib::ModuleRegistration reg("scripts.game.themeLoader", [] {
    useAppRunnerConstants();
    return Value::handle(std::static_pointer_cast<ThemeLoader>(std::make_shared<AppThemeLoader>()));
});

}  // namespace

}  // namespace app::runner
