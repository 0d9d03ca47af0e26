// The base of the factory's game objects: the entry's picture loaded, a view
// (a group centred on the screen holding the picture), the defaults written
// into the parameters, and the lifecycle a game scene drives:
//
//   auto game = gameFactory::newGame(entry);      // init with the entry
//   frame.activityLayer->insert(game->getView());
//   frame.startStarter(game->startFn());          // start when play begins
//   ... the object calls the entry's onWin ...
//   game->stop();                                 // at the end and at hide
//   game->destroy();                              // at the scene's destroy
//
// Parameter keys read or filled (a value given stays): dir (CONTENT_DIR), path
// (""), format ("image"; "full": the size of the screen), imageName
// ("img.jpg"), imageX and imageY (0), width and height (the picture's size once
// it loads, else 800 by 600; the screen's in the "full" format), image (set to
// the picture), onWin and onLoose (functions that only log when absent).
// The parameters are the caller's own record, changed in place.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display.h"
#include "engine/files.h"
#include "engine/value.h"

namespace app::gameFactory {

class BaseGame : public std::enable_shared_from_this<BaseGame> {
  public:
    virtual ~BaseGame();

    engine::Value parameters;
    std::shared_ptr<engine::Group> view;
    // The picture (a derived object may put a group of its own here).
    engine::DisplayObjectRef image;
    std::string imagepath;  // "<path>/<imageName>"

    // The engine name the object plays ("connectdots", ...).
    virtual const char* engineName() const = 0;

    // Fills the defaults and loads the picture (centred at imageX, imageY);
    // gives the record, which becomes `parameters`.
    engine::Value defaults(engine::Value params = engine::Value());
    // defaults, then the view: a group at (halfW, halfH) holding the picture.
    void coreinit(engine::Value params);
    std::shared_ptr<engine::Group> getView() const { return view; }
    // Removes the picture and the view and forgets both.
    void coredelete();
    // `delete` of the base.
    void deleteGame() { coredelete(); }
    void corestart() {}
    void corestop() {}

    virtual void init(engine::Value params) { coreinit(std::move(params)); }
    virtual void start() { corestart(); }
    virtual void stop() { corestop(); }
    virtual void destroy() { coredelete(); }
    // Why the object, once made, has nothing to be played with ("" when it has).
    virtual std::string nothingToPlay() const { return ""; }

    // start and stop as plain callbacks bound to this object (a countdown's
    // start action, say); they do nothing once the object is gone.
    std::function<void()> startFn();
    std::function<void()> stopFn();

    // The picture's own size (the parameters' size when it did not load).
    double pictureWidth() const;
    double pictureHeight() const;
    // Base folder and relative file of the picture; the file is "" when the
    // name cannot be a path.
    engine::BaseDir pictureDir() const;
    const std::string& pictureFile() const { return pictureFile_; }

  protected:
    // The parameters' onWin (or onLoose), or the log line when there is none.
    void callOnWin();
    void callOnLoose();

  private:
    std::string pictureFile_;
    engine::BaseDir dir_ = engine::BaseDir::Resources;
    double picW_ = 0, picH_ = 0;
};

}  // namespace app::gameFactory
