// The runner's skins ("scripts.game.playerSkin"): the player of the runner game
// with sums as the character a level names (`custom.skin`, a picture under
// "Assets/runner/skin_<skin>.png") wearing its hat ("hat_<hat>.png"), one lane
// high. Without the picture: a round face in its place.
#include <cctype>

#include "app/constants.h"
#include "app/game/player.h"
#include "app/game/runnerConstants.h"
#include "corelib/coreapp.h"
#include "engine/display.h"
#include "engine/files.h"
#include "engine/log.h"

namespace app::runner {

namespace {

using engine::Value;
namespace display = engine::display;

const engine::Logger llog("RUNNER SKIN");

// A plain name: letters, digits, '_' and '-' only.
bool plainName(const std::string& s) {
    if (s.empty() || s.size() > 40) return false;
    for (unsigned char ch : s)
        if (!std::isalnum(ch) && ch != '_' && ch != '-') return false;
    return true;
}

std::string pictureOf(const char* kind, const Value& name) {
    const std::string n = name.asString();
    if (n.empty()) return "";
    if (!plainName(n)) {
        llog(std::string(kind) + " \"" + n + "\" is no plain name: refused");
        return "";
    }
    const std::string path = std::string(ASSET_FOLDER) + "runner/" + kind + "_" + n + ".png";
    if (!engine::files::exists(path, engine::BaseDir::Resources)) {
        llog("no picture " + path);
        return "";
    }
    return path;
}

class AppPlayerSkin : public PlayerSkin {
  public:
    SkinSprite loadSprite(double lineHeight, const Value& skin, const Value& hat) override {
        SkinSprite s;
        s.sprite = display::newGroup(nullptr);
        s.sprite->removeSelf();
        s.sprite->name = "runner.player";
        // The picture stands on the sprite's middle, so the question line below it is clear.
        const double h = lineHeight * 0.9, up = -h * 0.3;
        const std::string body = pictureOf("skin", skin);
        if (!body.empty()) {
            auto img =
                display::newImageRect(s.sprite.get(), body, engine::BaseDir::Resources, h * 0.8, h);
            img->name = "runner.playerBody";
            img->y = up;
        } else {
            auto face = display::newCircle(s.sprite.get(), 0, up, h * 0.4);
            face->setFillColor({1, 0.6, 0.2, 1});
            face->name = "runner.playerBody";
        }
        const std::string cap = pictureOf("hat", hat);
        if (!cap.empty())
            display::newImageRect(s.sprite.get(), cap, engine::BaseDir::Resources, h * 0.5, h * 0.3)
                ->y = up - h * 0.5;
        return s;
    }
};

const corelib::ModuleRegistration reg("scripts.game.playerSkin", [] {
    useAppRunnerConstants();
    return Value::handle(std::static_pointer_cast<PlayerSkin>(std::make_shared<AppPlayerSkin>()));
});

}  // namespace

}  // namespace app::runner
