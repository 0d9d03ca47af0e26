// The sample app headless, with a canvas open on a record built as its callers
// build them (the content manager's entry, the word planet's launch record),
// strokes fed as touches, and the end screen replaced by a stand-in that keeps
// its params.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/ContentManager.h"
#include "app/core/WordManager.h"
#include "app/game/dotManager.h"
#include "app/game/paintManager.h"
#include "app/gameConf/gameConf.h"
#include "corelib/net/netCore.h"
#include "devserver/server.h"
#include "engine/backend.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "scenes/canvas/grattage.h"
#include "scenes/canvas/maincanvas.h"
#include "scenes/media_fixture.h"
#include "support/localService.h"

namespace testsupport {

class CanvasApp : public MediaApp {
  protected:
    void SetUp() override {
        startApp();
        replaceScene("scenes.endGame",
                     [this] { return std::make_unique<StandInScene>(&endParams); });
    }
    void TearDown() override {
        app::dotManager::cleanUp();
        if (online_) {
            testsupport::localService().clearFaults();
            corelib::resetNetCore();
        }
        MediaApp::TearDown();
    }

    // The app reports to the local web service as a logged-in user.
    devserver::Server& goOnline() {
        auto& s = testsupport::localService();
        EXPECT_TRUE(s.running());
        online_ = true;
        s.clearFaults();
        s.clearRequests();
        app::gameConf().set("online", true);
        app::gameConf().set("http_root", s.rootUrl());
        corelib::resetNetCore();
        static int n = 0;
        auto rec = s.addEmailAccount("painter" + std::to_string(++n) + "@kidsapp.test", "pw", "P");
        corelib::netCore().userReceived(engine::parseJson(rec.dump()));
        return s;
    }

    // An entry as the content manager hands it to its scene.
    static engine::Value entry(const std::string& fullid) {
        engine::Value e = engine::deepCopy(app::contentManager().getAvailableData(fullid));
        EXPECT_TRUE(e.isTable()) << fullid;
        return e.isTable() ? app::contentManager().fillGame(e) : e;
    }

    // The word planet's launch record for a word ("colorier" or "draw"): the word
    // record, its folder as `path`, the resources as `dir`, one item, the dots file.
    static engine::Value wordRecord(const std::string& name, const std::string& activity) {
        engine::Value words = app::wordManager().getWords(26);
        engine::Value rec;
        for (size_t i = 1; i <= words.size(); ++i)
            if (words.at(i).get("name").asString() == name) rec = engine::deepCopy(words.at(i));
        EXPECT_TRUE(rec.isTable()) << name;
        if (!rec.isTable()) return engine::Value(engine::Table::make());
        std::string folder = rec.get("dir").asString();
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        rec.set("path", folder);
        rec.set("dir", engine::Value::handle(
                           std::make_shared<engine::BaseDir>(engine::BaseDir::Resources)));
        engine::Value item(engine::Table::make());
        item.set("id", name);
        item.set("img", folder + "/front.png");
        item.set("loc", rec.get("loc"));
        item.set("audio", folder + "/en/name.mp3");
        rec.set("items", engine::Value(engine::Table::array({item})));
        rec.set("dotsFilePath", "content/dots/Fimbo/all/" +
                                    std::string(activity == "draw" ? "outline_" : "") + name +
                                    ".json");
        if (activity == "draw") rec.set("dotsFrame", "draw/masque_dessin.png");
        return rec;
    }

    static engine::Value params(const engine::Value& record) {
        engine::Value p(engine::Table::make());
        p.set("data", record);
        return p;
    }

    scenes::canvas::MainCanvas* openCanvas(const engine::Value& record) {
        return open<scenes::canvas::MainCanvas>(scenes::canvas::MainCanvas::kName, params(record));
    }
    scenes::canvas::Grattage* openGrattage(const engine::Value& record) {
        return open<scenes::canvas::Grattage>(scenes::canvas::Grattage::kName, params(record));
    }

    // A finger along the points, with the moves fed at once (no frame between).
    void stroke(const std::vector<engine::Point>& pts, bool framesBetween = false) {
        auto& in = engine::runtime().input();
        in.touch(engine::TouchPhase::Began, 0, pts.front().x, pts.front().y);
        for (size_t i = 1; i < pts.size(); ++i) {
            in.touch(engine::TouchPhase::Moved, 0, pts[i].x, pts[i].y);
            if (framesBetween) app->frames(1);
        }
        in.touch(engine::TouchPhase::Ended, 0, pts.back().x, pts.back().y);
        app->frames(1);
    }
    // Back and forth over a rectangle of the screen, rows `step` apart.
    void scrub(const engine::Bounds& area, double step) {
        std::vector<engine::Point> pts;
        bool right = true;
        for (double y = area.yMin; y <= area.yMax + step / 2; y += step) {
            pts.push_back({right ? area.xMin : area.xMax, y});
            pts.push_back({right ? area.xMax : area.xMin, y});
            right = !right;
        }
        stroke(pts);
    }

    bool ended() { return reach("scenes.endGame", 20000); }
    std::string endtype() const { return endParams.get("endtype").asString(); }

    // A finger along the points with a frame, drawn by `live`, after each touch:
    // the screen as the window shows it while drawing.
    void liveStroke(engine::Renderer& live, const std::vector<engine::Point>& pts) {
        auto& in = engine::runtime().input();
        for (size_t i = 0; i < pts.size(); ++i) {
            in.touch(i ? engine::TouchPhase::Moved : engine::TouchPhase::Began, 0, pts[i].x,
                     pts[i].y);
            app->frames(1);
            live.render();
        }
        in.touch(engine::TouchPhase::Ended, 0, pts.back().x, pts.back().y);
        app->frames(1);
        live.render();
    }
    // Pixels of `live` in a content rectangle where a channel is more than 2
    // apart from a fresh full redraw (nothing kept).
    static int apartFromRedraw(const engine::Renderer& live, const engine::Bounds& area) {
        engine::Renderer fresh(live.pixelWidth(), live.pixelHeight());
        fresh.render();
        const engine::Bounds px = live.contentToPixel().map(area);
        const int x0 = std::max(0, int(px.xMin)), x1 = std::min(live.pixelWidth(), int(px.xMax));
        const int y0 = std::max(0, int(px.yMin)), y1 = std::min(live.pixelHeight(), int(px.yMax));
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* a = live.backend().pixels() + size_t(y) * live.backend().stride();
            const std::uint8_t* b = fresh.backend().pixels() + size_t(y) * fresh.backend().stride();
            for (int x = 4 * x0; x < 4 * x1; x += 4) {
                bool far = false;
                for (int c = 0; c < 4; ++c) far = far || std::abs(a[x + c] - b[x + c]) > 2;
                n += far;
            }
        }
        return n;
    }

    // The screen as drawn now.
    static engine::Color pixel(double x, double y) {
        engine::Renderer r;
        r.render();
        return r.contentPixel(x, y);
    }

    engine::Value endParams;

  private:
    bool online_ = false;
};

}  // namespace testsupport
