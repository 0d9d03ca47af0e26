// Starting an entry as its tile does: news, videos, books, articles and games,
// each on its scene, fetching what it still needs first.
#include <stdexcept>

#include "app/Languages/translations.h"
#include "app/core/ContentManager.h"
#include "app/core/ContentManager_shared.h"
#include "app/core/imageManager.h"
#include "app/game/videoPlayer.h"

namespace app {

using engine::BaseDir;
using engine::Table;
namespace files = engine::files;
using namespace contentmanager;

void ContentManager::startLatestNews() {
    Value news = getSortedActivities("news", "img");
    // Lists count from 1, so this is the first news entry; with no news nothing starts.
    if (news.size() > 0) startContent(str(news.at(1)["fullid"]));
}

// Engines without a case of their own get a scene named after them: "puzzle" gives
// "scenes.games.puzzle". The text goes into the scene name unchanged, which is why gotoGame checks
// it with safeComponent first.
std::string ContentManager::gameScene(const std::string& engine) {
    if (engine == "canvas") return "scenes.canvas.maincanvas";
    if (engine == "grattage" || engine == "grattagev2") return "scenes.canvas.grattage";
    if (engine == "letterreader") return "scenes.games.lettergrattage";
    if (engine == "mathrunner") return "scripts.game.gameScene";
    return "scenes.games." + engine;
}

// An empty result means the engine needs no picture unless its entry names a set. "grattagev2"
// shares the scene of "grattage" but has no default here.
std::string ContentManager::defaultImageSet(const std::string& engine) {
    if (engine == "puzzle" || engine == "square" || engine == "grattage" || engine == "orderpuzzle")
        return "png43";
    return "";
}

void ContentManager::startContent(const std::string& fullid, Callback ok, Callback fail) {
    llog("trying to start " + fullid);
    Value entry = getAvailableData(fullid);
    // An unknown id becomes an empty record, so the fields below read as empty text and the type
    // tests fail until the empty check stops the start.
    if (!entry.isTable()) entry = tbl();
    auto& svc = contentServices();
    const std::string type = str(entry["type"]);
    const std::string label = str(entry["licence"]) + ":" + str(entry["id"]);
    auto params = [](const Value& e) {
        Value p = tbl();
        p.set("data", e);
        return p;
    };
    // News is shown without any fetch. If the image scene is already open it is not entered again;
    // ok receives the entry instead.
    if (type == "news") {
        svc.logEvent("news", label);
        if (svc.currentScene() != "scenes.image.image") {
            if (!svc.gotoScene("scenes.image.image", params(entry)) && fail)
                fail(Value("no scene scenes.image.image"));
        } else if (ok) {
            ok(entry);
        }
        return;
    }
    if (entry.asTable()->empty()) {
        llog(fullid + ". no such content.");
        return;
    }
    // A video on the device plays at once. Otherwise the end scene is opened with "start_video",
    // or ok is called alone when that scene is already showing.
    if (type == "videos") {
        if (videoPlayer().localFileExists(entry)) {
            svc.logEvent("video", label);
            videoPlayer().play(entry);
            return;
        }
        if (svc.currentScene() != "scenes.endGame") {
            Value p = params(entry);
            p.set("endtype", "start_video");
            if (!svc.gotoScene("scenes.endGame", p)) {
                if (fail) fail(Value("no scene scenes.endGame"));
                return;
            }
        }
        if (ok) ok(entry);
        return;
    }
    // Being offline matters only when the copy on the device is missing or out of date; a current
    // one starts without a connection.
    if (!isCurrent(entry) && !svc.connexionIsUp()) {
        svc.addPopup(
            _t("you_need_a_connexion_to_download_this_content"),
            [fail] {
                if (fail) fail(Value("no connection"));
            },
            600, 400);
        return;
    }
    // From here on both callbacks are filled in, so getContent can report either result even if
    // the caller gave none.
    if (!fail)
        fail = [](const Value& m) {
            llog(" load content failed : " + str(m));
            Value p = tbl();
            p.set("activity", "none");
            contentServices().fadeToHome(p);
        };
    if (!ok) {
        // Only these three types have a scene in startByType; a different type without an ok
        // callback is fetched and merely logged.
        if (type == "books" || type == "articles" || type == "games")
            ok = [this](const Value& e) { startByType(e); };
        else
            ok = [](const Value&) { llog(" No ok callback defined"); };
    }
    getContent(fullid, std::move(ok), std::move(fail));
}

void ContentManager::startByType(const Value& entry) {
    const std::string type = str(entry["type"]);
    const std::string label = str(entry["licence"]) + ":" + str(entry["id"]);
    // Copied before a scene opens, so this start keeps its own failure callback even if the new
    // scene makes a request that replaces the member.
    Callback fail = callbackFail_;
    Value p = tbl();
    p.set("data", entry);
    auto open = [&](const std::string& event, const std::string& scene) {
        contentServices().logEvent(event, label);
        if (!contentServices().gotoScene(scene, p)) {
            llog("cannot open " + scene);
            if (fail) fail(Value("no scene " + scene));
        }
    };
    if (type == "books")
        open("book", "scenes.bookreader.story_main");
    else if (type == "articles")
        open("article", "scenes.bookreader.article_main");
    else if (type == "games")
        gotoGame(entry, fail);
}

// Draws the picture of a game before the game starts and keeps it under the entry's fullid, so
// that gotoGame uses this same picture instead of drawing a different one.
Value ContentManager::drawPictureAhead(const Value& entry) {
    // Emptied first, so each early return below leaves no picture from a previous entry.
    aheadFor_.clear();
    aheadPicture_ = Value();
    const std::string engine = str(entry["gameEngine"]);
    std::string set =
        entry["randomImageSet"].isString() ? str(entry["randomImageSet"]) : defaultImageSet(engine);
    if (set.empty() || str(entry["fullid"]).empty()) return Value();
    Value picture;
    try {
        // The callback writes to a local variable, so this relies on it running before
        // getRandomImageData returns; the same holds in gotoGame.
        imageManager().getRandomImageData(
            str(entry["licence"], "none"), set, [&picture](const Value& v) { picture = v; }, true);
    } catch (const std::exception&) {
        return Value();  // the start draws again and says why
    }
    if (!picture.isTable()) return Value();
    aheadFor_ = str(entry["fullid"]);
    aheadPicture_ = picture;
    return picture;
}

bool ContentManager::gotoGame(const Value& entry, Callback fail) {
    auto failWith = [&](const std::string& m) {
        llog(m);
        if (fail) fail(Value(m));
        return false;
    };
    const std::string engine = str(entry["gameEngine"]);
    if (engine.empty()) return failWith("no game engine defined for " + str(entry["fullid"]));
    if (!safeComponent(engine)) return failWith("bad game engine for " + str(entry["fullid"]));
    // The default is written into the entry itself, because the scene receives that entry and the
    // tests below read the set from it.
    if (!entry["randomImageSet"].isString() && !defaultImageSet(engine).empty())
        entry.set("randomImageSet", defaultImageSet(engine));
    // A picture drawn at a tap is this start's, or no one's.
    Value picture;
    // Used only when the ids match, and forgotten in either case: a picture drawn for game A is
    // dropped when game B starts, and a second start of A draws anew.
    if (!aheadFor_.empty() && aheadFor_ == str(entry["fullid"])) picture = aheadPicture_;
    aheadFor_.clear();
    aheadPicture_ = Value();
    if (entry["randomImageSet"].isString()) {
        if (!picture.isTable()) {
            // A draw that throws ends the start with its message, before the event is logged or a
            // scene is opened.
            try {
                imageManager().getRandomImageData(
                    str(entry["licence"], "none"), entry["randomImageSet"].strRef(),
                    [&picture](const Value& v) { picture = v; }, true);
            } catch (const std::exception& e) {
                return failWith(e.what());
            }
        }
        entry.set("imageData", picture);
    }
    contentServices().logEvent("games", str(entry["licence"]) + ":" + str(entry["id"]));
    Value p = tbl();
    p.set("data", entry);
    const std::string scene = gameScene(engine);
    if (!contentServices().gotoScene(scene, p)) return failWith("cannot open " + scene);
    return true;
}

}  // namespace app
