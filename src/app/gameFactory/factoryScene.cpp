/*
 * The win callback goes into the content before newGame runs, because the object is initialised
 * with that content. The frame comes next, and the object's view is inserted above whatever
 * underlay drew. Showing hands the object's start function to the frame's starter; winning and
 * hiding stop the object, and destroying the scene releases it.
 */
#include "app/gameFactory/factoryScene.h"

#include "app/gameFactory/gameFactory.h"
#include "engine/log.h"

namespace app::gameFactory {

using engine::Table;
using engine::Value;

void FactoryScene::onCreate() {
    if (!contentData.get("settings").isTable()) contentData.set("settings", Value(Table::make()));
    useBoardLayout();
    contentData.set("showPaper", true);
    auto alive = guard([this] { finished(); });
    contentData.set("onWin", Value([alive](const engine::Args&) {
                        alive();
                        return Value();
                    }));
    game = newGame(contentData);
    auto& f = buildFrame();
    underlay(*f.activityLayer);
    if (game && game->getView()) {
        f.activityLayer->insert(game->getView());
        place(*game->getView());
    }
    // Two cases share this ending: no object could be made, or the object reports a reason why it
    // can't be played.
    if (!game)
        nothingToPlay("no game object for the entry");
    else if (auto why = game->nothingToPlay(); !why.empty())
        nothingToPlay(why);
}

void FactoryScene::onShow() {
    if (!frame) return;
    frame->showRoundedRect(false);
    frame->startStarter(game ? game->startFn() : nullptr);
}

void FactoryScene::finished() {
    if (game) game->stop();
    won();
}

void FactoryScene::onHide() {
    if (game) game->stop();
}

void FactoryScene::onDestroy() {
    if (game) game->destroy();
    game.reset();
    forget();
}

}  // namespace app::gameFactory
