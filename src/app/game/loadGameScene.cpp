// The runner's loading indicator ("scripts.game.loadGameScene"): the kit's veil
// and spinner while the runner game with sums builds its world.
#include "app/game/gameScene.h"
#include "app/tools/CommonUI.h"
#include "corelib/coreapp.h"

namespace app::runner {

namespace {

class AppLoadGameScene : public LoadGameScene {
  public:
    void showLoader() override {
        hideLoader();
        loader_ = CommonUI::showLoader();
        if (loader_) loader_->name = "runner.loader";
    }
    void hideLoader() override {
        if (loader_) loader_->removeSelf();
        loader_.reset();
    }

  private:
    std::shared_ptr<engine::Group> loader_;
};

const corelib::ModuleRegistration reg("scripts.game.loadGameScene", [] {
    return engine::Value::handle(
        std::static_pointer_cast<LoadGameScene>(std::make_shared<AppLoadGameScene>()));
});

}  // namespace

}  // namespace app::runner
