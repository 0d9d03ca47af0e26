// The sample app at the home with a game scene opened on an entry, as the
// content manager opens it, and the moves the physics games' tests share.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/game/gameTools.h"
#include "app/game/game_fixture.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/renderer.h"
#include "engine/runtime.h"

class PhysicsGames : public GameFixture {
  protected:
    // A test's scripted draws end with it.
    void TearDown() override {
        app::gameTools::setDraw(nullptr);
        GameFixture::TearDown();
    }
    // Every draw gives 1.
    static void drawOnes() {
        app::gameTools::setDraw([](long long) { return 1LL; });
    }

    // Opens the scene with {data = entry}; null when it did not settle.
    template <class Scene>
    Scene* open(const std::string& name, const engine::Value& data) {
        engine::Value p(engine::Table::make());
        if (!data.isNil()) p.set("data", data);
        engine::composer().gotoScene(name, "", 0, p);
        h->frames(1);
        if (!settled(name)) return nullptr;
        return dynamic_cast<Scene*>(engine::composer().current());
    }

    // The entry of the sample with only its first n items.
    static engine::Value withItems(engine::Value e, size_t n) {
        engine::Value items(engine::Table::make());
        for (size_t i = 1; i <= n && i <= e.get("items").size(); ++i)
            items.push(e.get("items").at(i));
        e.set("items", items);
        return e;
    }

    // The entry with items of these ids, in that order, pictures "<folder><id>.png".
    static engine::Value withItemIds(engine::Value e, const std::string& folder,
                                     const std::vector<std::string>& ids) {
        engine::Value list(engine::Table::make());
        for (const auto& id : ids) {
            engine::Value item(engine::Table::make());
            item.set("id", id);
            item.set("img", folder + id + ".png");
            list.push(item);
        }
        e.set("items", list);
        return e;
    }

    // A point of obj that is on top there (no other object covers it), searched
    // over a grid inside its content bounds; false when it is covered everywhere.
    static bool visiblePoint(const engine::DisplayObject& obj, engine::Point& at) {
        auto b = obj.contentBounds();
        for (double fy : {0.5, 0.35, 0.65, 0.25, 0.75})
            for (double fx : {0.5, 0.35, 0.65, 0.25, 0.75}) {
                const double x = b.xMin + (b.xMax - b.xMin) * fx,
                             y = b.yMin + (b.yMax - b.yMin) * fy;
                auto hit = engine::runtime().input().hitTest(x, y);
                for (auto* o = hit.get(); o; o = o->parent())
                    if (o == &obj) {
                        at = {x, y};
                        return true;
                    }
            }
        return false;
    }

    // The screen at a point and on rings of these radii about it, as drawn now.
    static std::vector<engine::Color> around(engine::Point at,
                                             std::initializer_list<double> radii = {25, 50}) {
        engine::Renderer r;
        r.render();
        std::vector<engine::Color> out{r.contentPixel(at.x, at.y)};
        for (double radius : radii)
            for (int k = 0; k < 12; ++k)
                out.push_back(r.contentPixel(at.x + radius * std::cos(k * M_PI / 6),
                                             at.y + radius * std::sin(k * M_PI / 6)));
        return out;
    }
    // The mean difference of two such looks, 0 to 1.
    static double difference(const std::vector<engine::Color>& a,
                             const std::vector<engine::Color>& b) {
        double sum = 0;
        for (size_t k = 0; k < a.size() && k < b.size(); ++k)
            sum += (std::abs(a[k].r - b[k].r) + std::abs(a[k].g - b[k].g) +
                    std::abs(a[k].b - b[k].b)) /
                   3;
        return sum / double(std::max<size_t>(1, a.size()));
    }

    bool tapVisible(const engine::DisplayObject& obj) {
        engine::Point at;
        if (!visiblePoint(obj, at)) return false;
        h->tap(at.x, at.y);
        return true;
    }

    // Opens the scene on an entry that leaves it nothing to play: it must end as
    // "back" on the end screen with a line saying why, and never be won.
    void expectNothingToPlay(const std::string& scene, const engine::Value& data,
                             const std::string& why) {
        h->clearLog();
        engine::Value p(engine::Table::make());
        p.set("data", data);
        engine::composer().gotoScene(scene, "", 0, p);
        ASSERT_TRUE(h->runUntil([] { return settled(scenes::EndGame::kName); }, 10000))
            << "on " << engine::composer().currentName();
        EXPECT_EQ(endScreen()->endtype, "back");
        EXPECT_TRUE(h->logged(scene + ": nothing to play (" + why + ")"));
        h->advance(5000);
        EXPECT_FALSE(h->logged("end of the game: win"));
        EXPECT_TRUE(settled(scenes::EndGame::kName));
    }

    // Leaves by the frame's back button (the press lasts its 800 ms).
    void pressBack() {
        ASSERT_TRUE(h->tapNamed("backBtn"));
        h->advance(1000);
    }
};
