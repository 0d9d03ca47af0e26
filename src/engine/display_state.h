// Inside the display module: the display-wide state the object kinds share, and
// the steps every factory takes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display.h"
#include "engine/log.h"

namespace engine::displaystate {

inline Logger llog("DISPLAY");

struct State {
    int pixelW = 1200, pixelH = 800;
    display::ContentArea area;
    double ppu = 1;
    Color background{0, 0, 0, 1};
    std::shared_ptr<Group> stage;
    std::function<void(const display::Creation&)> onCreateBegin;
    std::function<void(DisplayObject&, const display::Creation&)> onCreate;
    std::function<void(DisplayObject&)> onRemove;
    std::vector<std::weak_ptr<Sprite>> sprites;
    std::map<std::string, std::vector<std::string>> composites;
    std::vector<std::pair<Point, std::function<void(Color)>>> samples;
};
State& st();

// Tells the create-begin hook, before the object is made.
display::Creation beginCreation(const char* factory, std::string path = {},
                                BaseDir base = BaseDir::Resources);

// Puts a made object into its parent (the stage when none) and tells the create hook.
template <class T>
std::shared_ptr<T> place(Group* parent, std::shared_ptr<T> obj, const display::Creation& c) {
    (parent ? *parent : display::stage()).insert(obj);
    if (st().onCreate) st().onCreate(*obj, c);
    return obj;
}

}  // namespace engine::displaystate
