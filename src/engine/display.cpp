/*
 * Holds the display-wide state behind the factories and the renderer: screen and content size, the
 * stage, the hooks and the composite filters. All of it lives in the one State that st() returns.
 * configure() derives the content area and scale that the size getters report, so it has to run
 * again when the screen size changes.
 */
#include "engine/display.h"

#include <algorithm>
#include <cmath>

#include "engine/display_state.h"

namespace engine {

namespace displaystate {

State& st() {
    static State s;
    return s;
}

display::Creation beginCreation(const char* factory, std::string path, BaseDir base) {
    display::Creation c{factory, std::move(path), base};
    if (st().onCreateBegin) st().onCreateBegin(c);
    return c;
}

}  // namespace displaystate

using namespace displaystate;

std::vector<std::string> compositeStages(const std::string& name) {
    auto it = st().composites.find(name);
    return it == st().composites.end() ? std::vector<std::string>{} : it->second;
}

// Strips the prefixes, so "filter.composite.glow" is stored as "glow". compositeStages() strips
// nothing and needs the bare name. Defining a name again replaces its stages.
void defineCompositeFilter(const std::string& name, const std::vector<std::string>& stages) {
    std::string n = name.rfind("filter.", 0) == 0 ? name.substr(7) : name;
    if (n.rfind("composite.", 0) == 0) n = n.substr(10);
    st().composites[n] = stages;
}

namespace display {

// Works from the long and short sides, so a portrait size gives the same landscape area. 1024 x
// 768 has ratio 1.33 and gives 1067 x 800; 2340 x 1080 has 2.17 and gives 1200 x 554. A side of 0
// or less gives the default area.
ContentArea contentAreaFor(int pw, int ph) {
    int lo = std::min(pw, ph), hi = std::max(pw, ph);
    ContentArea a;
    if (lo <= 0) return a;
    double r = double(hi) / lo;
    int shortSide = r < 1.5 ? 800 : int(std::floor(1200 / r + 1));
    int longSide = r > 1.5 ? 1200 : int(std::floor(800 * r + 1));
    a.width = longSide;
    a.height = shortSide;
    return a;
}

void configure(int pw, int ph) {
    State& s = st();
    s.pixelW = std::max(1, pw);
    s.pixelH = std::max(1, ph);
    s.area = contentAreaFor(s.pixelW, s.pixelH);
    // The smaller ratio lets the whole area fit: for 1024 x 768 it is 1024 / 1067, about 0.96.
    s.ppu = std::min(double(s.pixelW) / s.area.width, double(s.pixelH) / s.area.height);
}

int contentWidth() { return st().area.width; }
int contentHeight() { return st().area.height; }
int pixelWidth() { return st().pixelW; }
int pixelHeight() { return st().pixelH; }
double pixelsPerUnit() { return st().ppu; }
bool useHighResolution() { return st().ppu >= 1.3; }

Group& stage() { return *stageRef(); }
std::shared_ptr<Group> stageRef() {
    if (!st().stage) {
        st().stage = std::make_shared<Group>();
        st().stage->anchorX = st().stage->anchorY = 0;
    }
    return st().stage;
}

// The stage object itself stays, so references to it remain valid. Screen size and composite
// filters are kept too.
void reset() {
    State& s = st();
    if (s.stage) s.stage->removeAll();
    s.onCreateBegin = nullptr;
    s.onCreate = nullptr;
    s.onRemove = nullptr;
    s.sprites.clear();
    s.samples.clear();
    s.background = {0, 0, 0, 1};
}

void setDefaultBackground(Color c) { st().background = c; }
Color defaultBackground() { return st().background; }

void setCreateHook(std::function<void(DisplayObject&)> fn) {
    // An empty function must not be wrapped: the wrapper would count as a set hook and throw when
    // called.
    if (!fn) {
        st().onCreate = nullptr;
        return;
    }
    st().onCreate = [fn = std::move(fn)](DisplayObject& o, const Creation&) { fn(o); };
}
void setCreateHook(std::function<void(DisplayObject&, const Creation&)> fn) {
    st().onCreate = std::move(fn);
}
void setCreateBeginHook(std::function<void(const Creation&)> fn) {
    st().onCreateBegin = std::move(fn);
}
void setRemoveHook(std::function<void(DisplayObject&)> fn) { st().onRemove = std::move(fn); }

}  // namespace display
}  // namespace engine
