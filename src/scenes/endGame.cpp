/*
 * Builds the screen that follows an activity from a params table and routes what the child picks
 * next. create() and show() hand the params to build(), which settles record, series and colours
 * before setupBackground() lays out the fixed parts and picks the tiles for the end type. Tile
 * callbacks lead to playAction(), downloadAction() or a scene change, and each checks the shared
 * alive_ flag before it acts. A finished video comes back through endVideo(), which opens the
 * screen again. The video's record and a pending flag live outside the scene object, so they
 * survive its removal in between.
 */
#include "scenes/endGame.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/Languages/translations.h"
#include "app/constants.h"
#include "app/core/ContentManager.h"
#include "app/core/contentServices.h"
#include "app/core/sceneManager.h"
#include "app/core/tools.h"
#include "app/game/activityEnd.h"
#include "app/game/videoPlayer.h"
#include "app/gameConf/gameConf.h"
#include "corelib/core/analyticsManager.h"
#include "corelib/ui/commonUi.h"
#include "corelib/ui/commonUiFrame.h"
#include "corelib/ui/tiles.h"
#include "engine/log.h"

namespace scenes {

using engine::BaseDir;
using engine::DisplayObjectRef;
using engine::Group;
using engine::Table;
namespace display = engine::display;

namespace {

const engine::Logger elog("ENDGAME");
constexpr const char* kLoading = "scenes.loadingScreen";

double W() { return display::contentWidth(); }
double H() { return display::contentHeight(); }
Value tbl() { return Value(Table::make()); }
Value conf(const char* key) { return app::gameConf().get(key); }
// Strings pass through, numbers become text and anything else becomes "", so callers can treat a
// missing field and an empty one alike.
std::string str(const Value& v) {
    return v.isString() ? v.strRef() : v.isNumber() ? v.asString() : "";
}
std::string language() {
    auto& t = app::translations();
    return t.getContextLanguage("interface", t.getLanguage("en"));
}
// A record with licence "abc" and id "7" gives "abc:7"; missing fields leave their side of the
// colon empty.
std::string label(const Value& rec) { return str(rec.get("licence")) + ":" + str(rec.get("id")); }

// Analytics: the event with `eventtype` (when given) and the record's label.
void logEvent(const std::string& event, const std::string& eventtype, const Value& rec) {
    if (!corelib::hasAnalyticsManager()) return;
    // Stays nil without an event type, so the event then goes out with no parameter table.
    Value p;
    if (!eventtype.empty()) {
        p = tbl();
        p.set("eventtype", eventtype);
    }
    corelib::analyticsManager().logEvent(event, p, Value(label(rec)));
}

// A record of channels 0..255: missing colour channels 0, a missing alpha 255.
engine::Color colour255(const Value& c) {
    // Each channel falls back by itself, so a record with none of them gives opaque black, the
    // same as the defaults in the class.
    auto ch = [&](const char* k, double d) {
        Value v = c.get(k);
        return v.isNumber() ? v.asNumber() : d;
    };
    return engine::rgb255(ch("red", 0), ch("green", 0), ch("blue", 0), ch("alpha", 255));
}

Value copyOf(const Value& rec) { return corelib::commonUI::copyTable(rec); }

bool magazineModeOff() {
    // A missing or non-boolean setting does not count as off: the value has to be present and
    // false.
    Value m = conf("magazineMode");
    return m.isBool() && !m.asBool();
}

// Shares its name with the analytics label() above; the parameters decide which one is meant. This
// one makes a centred text object inside the parent.
std::shared_ptr<engine::Text> label(Group* parent, const std::string& text, double size,
                                    engine::Color colour, double width = 0) {
    engine::TextOptions o;
    o.text = text;
    o.font = app::globals().fawnFont;
    o.fontSize = size;
    o.width = width;
    o.align = engine::TextAlign::Center;
    auto t = display::newText(parent, o);
    t->setFillColor(colour);
    return t;
}

// The record of the video that plays from the end screen, and the tiles the
// end of that video lays out once the screen is there.
Value& playingVideo() {
    // Static, so the record is still there for endVideo() when the scene object that started the
    // video has been removed.
    static Value v;
    return v;
}
bool& endTilesPending() {
    static bool p = false;
    return p;
}

// Looks for the configured end scene first, then for this file's own name. The result is null when
// neither scene exists or when the one found is not an EndGame, so callers have to test it.
EndGame* endScreen() {
    auto* s = engine::composer().find(app::activityEnd::endSceneName());
    if (!s) s = engine::composer().find(EndGame::kName);
    return dynamic_cast<EndGame*>(s);
}

}  // namespace

// ---------------------------------------------------------------- lifecycle

void EndGame::create(const engine::SceneEvent& e) { build(e.params); }

void EndGame::show(const engine::SceneEvent& e) {
    if (!e.isWill() && !e.isDid()) {
        // A call without a phase (a record of params only) is logged and not served.
        elog("show, end type " + (endtype.empty() ? std::string("none") : endtype));
        return;
    }
    // Tables are compared by identity, not by content. The table that create() built from is
    // therefore not built a second time on the first show, while a new table with equal fields
    // does cause a rebuild.
    if (e.isWill()) {
        // Shown again with new params (the end of a video): built anew.
        if (e.params.isTable() && e.params.asTable() != builtFrom_.asTable()) {
            clean();
            build(e.params);
        }
        elog("show will, end type " + (endtype.empty() ? std::string("none") : endtype));
        // In this context the screen only passes through: the scene that came before is removed,
        // unless it is this one, and the games list opens.
        if (app::globals().specialContext == "games") {
            const std::string prev = engine::composer().previousName();
            if (!prev.empty() && prev != sceneName()) engine::composer().removeScene(prev);
            app::sceneManager().gotoScene("scenes.licences.games", "", 0, tbl());
        }
        return;
    }
    elog("show did, end type " + (endtype.empty() ? std::string("none") : endtype));
    if (engine::composer().previousName() == kLoading) engine::composer().removeScene(kLoading);
    // Covers the case where endVideo() ran before this scene was there to take the tiles.
    if (endTilesPending()) endVideoTiles();
}

void EndGame::hide(const engine::SceneEvent& e) {
    if (!e.isDid()) return;
    // Every visit builds the screen anew (unless it is shown again in place).
    if (engine::composer().currentName() != sceneName())
        engine::composer().removeScene(sceneName());
}

// The flag is cleared before the objects go. Callbacks hold a weak pointer to it and do nothing
// once it is false or expired, so a late tap does not reach a destroyed scene.
void EndGame::destroy(const engine::SceneEvent&) {
    *alive_ = false;
    clean();
}

// Takes the display objects off the screen and drops the references to them. The record, end type
// and colours stay as they are, because build() overwrites them.
void EndGame::clean() {
    for (auto& [k, o] : elements)
        if (o) o->removeSelf();
    elements.clear();
    if (tileGroup) tileGroup->removeSelf();
    tileGroup.reset();
    tiles.clear();
}

void EndGame::build(const Value& paramsIn) {
    // Anything but a table becomes an empty one, so builtFrom_ holds a table after each build and
    // show() can compare it.
    Value params = paramsIn.isTable() ? paramsIn : tbl();
    builtFrom_ = params;
    // 1. The record, the end type and the series.
    record = params.get("data").isTable() ? params.get("data") : tbl();
    endtype = str(params.get("endtype"));
    licence = str(record.get("licence"));
    gameScene_ = str(params.get("gameScene"));
    // A scene that is unknown, or this screen itself, cannot be replayed. Clearing the name makes
    // suggestions() leave out the replay tile.
    if (gameScene_ == sceneName() || !engine::isSceneRegistered(gameScene_)) gameScene_.clear();
    // The configured series is filled in before the check below, so it has to pass the same test
    // as one from the record.
    if (licence.empty()) licence = str(conf("monoLicence"));
    // The series becomes a folder name in the paths below. A refused one is emptied, which skips
    // the descriptor, the background lookup and the character.
    if (!licence.empty() && !app::safeComponent(licence)) {
        elog("refused series " + licence);
        licence.clear();
    }
    // 2. The descriptor's colours; without one, the defaults and the resources.
    Value descriptor;
    // Reset on each build, since the same object can be built again for another series.
    descriptorDir = BaseDir::Resources;
    if (!licence.empty()) {
        auto copy = app::contentManager().GetMostRecentData(app::contentPath() + "/interface/" +
                                                            licence + "/all");
        if (copy.data.isTable()) {
            descriptor = copy.data;
            descriptorDir = copy.dir.value_or(BaseDir::Resources);
        } else {
            elog("no descriptor for series " + licence);
        }
    }
    // Both colours must be set before setupBackground(), which uses them for the message, its
    // panel and the tile captions.
    fontColor = colour255(descriptor.get("fontColor"));
    backColor = colour255(descriptor.get("backColor"));
    // 3.
    setupBackground(descriptorDir);
}

void EndGame::setupBackground(BaseDir dir) {
    // 1. Background and title.
    DisplayObjectRef background, title;
    if (!licence.empty()) {
        std::string context = str(record.get("type"));
        if (context.empty()) context = "games";
        // A failure here leaves both pointers null, and the screen is still built with its message
        // and tiles.
        try {
            std::tie(background, title) = corelib::commonUI::licenceScene(licence, context, dir);
        } catch (const std::exception& ex) {
            elog(std::string("no background or title: ") + ex.what());
        }
    }
    if (background) {
        view->insert(background);
        background->name = "endBackground";
        elements["background"] = background;
    }
    // With "mono" set, the logo takes the place of the series title, which is taken off before it
    // was ever inserted.
    if (conf("mono").truthy()) {
        if (title) title->removeSelf();
        title = corelib::commonUI::getLogo();
        if (title) {
            title->x = W() / 2;
            // Half the scaled height plus 10 keeps the top edge 10 below the screen's. A logo 200
            // high at scale 0.5 gets y = 60.
            title->y = title->height() * std::abs(title->yScale) / 2 + 10;
        }
    }
    double titleY = 90, titleH = 153.6;
    if (title) {
        view->insert(title);
        title->name = "endTitle";
        elements["title"] = title;
        titleY = title->y;
        titleH = title->height() * std::abs(title->yScale);
    }
    // 2. The back button.
    std::weak_ptr<bool> alive = alive_;
    if (auto btn = corelib::commonUI::backButton([this, alive] {
            if (!alive.expired() && *alive.lock()) back();
        })) {
        btn->name = "endBack";
        view->insert(btn);
        elements["back"] = btn;
    }
    // 3. The character, only with magazineMode present and false.
    if (magazineModeOff() && !licence.empty()) {
        const std::string path = app::contentPath() + "/interface/" + licence + "/all/front.png";
        std::shared_ptr<engine::Image> front;
        if (engine::files::exists(path, dir)) front = display::newImage(view.get(), path, dir);
        if (front) {
            front->xScale = front->yScale = 0.7;
            // The size is multiplied by the scale by hand, as in the title's case. A picture 200
            // wide gets x = 70 + 10 = 80, which leaves a margin of 10 at the left.
            front->x = front->width() * 0.7 / 2 + 10;
            front->y = H() - front->height() * 0.7 / 2 - 10;
            front->name = "endFront";
            elements["front"] = front;
        }
    }
    // 4. The message group.
    auto msg = display::newGroup(view.get());
    msg->name = "endMessage";
    msg->anchorChildren = true;
    // Other end types, such as "back" or "done", keep the key empty and show the question alone.
    std::string key;
    if (endtype == "win") key = "well_done";
    if (endtype == "lose") key = "you_lose";
    if (endtype == "timeout") key = "you_ran_out_of_time";
    std::shared_ptr<engine::Text> message;
    if (!key.empty()) {
        message = label(msg.get(), app::_t(key), 35, fontColor);
        message->name = "endMessageText";
    }
    auto question = label(msg.get(), app::_t("what_would_you_like_to_do"), 20, fontColor);
    question->name = "endQuestion";
    const double qh = question->height();
    // The question's top edge sits 5 above the message's bottom edge. With the message at y 0 and
    // 40 high, and a question 24 high, y is 20 + 12 - 5 = 27.
    question->y = message ? message->y + message->height() / 2 + qh / 2 - 5 : qh / 2 - 5;
    corelib::commonUI::addBackGround(
        msg, Value(), Value(Table::array({backColor.r, backColor.g, backColor.b, backColor.a})));
    msg->x = W() / 2;
    msg->y = titleY + titleH / 2 + msg->height() / 2 + 10;  // under the title, not on it
    elements["message"] = msg;
    // 5. The end type's action.
    // "done": a game that ends by itself without a winner (a show).
    if (endtype == "back" || endtype == "win" || endtype == "lose" || endtype == "timeout" ||
        endtype == "done")
        suggestions();
    else if (endtype == "start_video")
        videoChoice();
}

// ---------------------------------------------------------------- tiles

void EndGame::AddTile(const Tile& tile, Group& group) {
    Value rec = tile.data.isTable() ? tile.data : tbl();
    std::string caption = tile.text;
    // Without a caption of its own the tile shows the record's title in the interface language; if
    // that is missing too, no caption is drawn.
    if (caption.empty()) caption = str(rec.get("title").get(language()));
    // The screen's series wins over the tile's, and the record's own comes last.
    std::string series = licence;
    if (series.empty()) series = tile.licence;
    if (series.empty()) series = str(rec.get("licence"));
    if (str(rec.get("type")) == "videos") rec.set("star", app::videoPlayer().localFileExists(rec));
    auto t = corelib::commonUI::drawTile(rec, series);
    if (!t) return;
    // The number counts children, and captions are children too: after one captioned tile the next
    // is named "endTile3".
    t->name = "endTile" + std::to_string(group.numChildren() + 1);
    const double tw = corelib::commonUI::tileWidth, th = corelib::commonUI::tileHeight;
    // Finds the right edge of the row so far. With tiles 200 wide, the first sits at x = 100 and
    // the second at 200 + 10 + 100 = 310. Captions share their tile's x, so they do not shift the
    // result.
    double right = 0;
    for (const auto& c : group.children()) right = std::max(right, c->x + tw / 2);
    t->x = group.numChildren() == 0 ? tw / 2 : right + 10 + tw / 2;
    t->y = 0;
    group.insert(t);
    if (!caption.empty()) {
        auto cap = display::newGroup(&group);
        cap->name = "endCaption";
        auto panel = display::newRoundedRect(cap.get(), 0, 0, tw - 10, 60, 15);
        panel->setFillColor(backColor);
        auto text = label(cap.get(), caption, 20, fontColor, tw - 10);
        text->name = "endCaptionText";
        cap->x = t->x;
        // The panel is 60 high, so its half of 30 plus 10 leaves a gap of 10 above the tile.
        cap->y = -th / 2 - 10 - 30;
    }
}

void EndGame::DrawTileGroup(const std::vector<Tile>& list) {
    if (tileGroup) tileGroup->removeSelf();
    // The group exists even for an empty list; playAction() takes a non-null tileGroup to mean
    // that the choice is still on the screen.
    tileGroup = display::newGroup(view.get());
    tileGroup->name = "endTiles";
    tileGroup->anchorChildren = true;
    tiles = list;
    for (const auto& t : list) {
        AddTile(t, *tileGroup);
        tileGroup->x = W() / 2;
        tileGroup->y = H() / 2 + 30;
    }
}

EndGame::Tile EndGame::playTile(const Value& video, const std::string& text) {
    // The callback goes on a copy, so the content record itself does not carry a function bound to
    // this screen.
    Value copy = copyOf(video);
    std::weak_ptr<bool> alive = alive_;
    copy.set("callback", Value([this, alive, video](const engine::Args&) -> Value {
                 if (!alive.expired() && *alive.lock()) playAction(video);
                 return Value();
             }));
    copy.set("callbackData", video);
    return {copy, licence, text};
}

EndGame::Tile EndGame::downloadTile(const Value& video) {
    Value copy = copyOf(video);
    // Only the copy gets the download picture; the callback and its data keep the untouched
    // record.
    copy.set("thumbImg", "Assets/common/thumb_dl.png");
    copy.set("download", true);
    std::weak_ptr<bool> alive = alive_;
    copy.set("callback", Value([this, alive, video](const engine::Args&) -> Value {
                 if (!alive.expired() && *alive.lock()) downloadAction(video);
                 return Value();
             }));
    copy.set("callbackData", video);
    return {copy, licence, app::_t("download")};
}

void EndGame::suggestions() {
    std::vector<Tile> list;
    // The full id decides how a replay works: with one, the record itself is the tile, without one
    // the tile needs a callback to the scene that played.
    if (!str(record.get("fullid")).empty()) {
        list.push_back({record, licence, app::_t("play_again")});
    } else if (!gameScene_.empty()) {
        // A record that no catalogue entry stands for (a word card's game) is
        // played again as it was.
        list.push_back(replayTile());
    } else {
        elog("nothing to play again: the record has no full id");
    }
    auto [same, other] = app::contentManager().getProximateContent(str(record.get("fullid")));
    logEvent("games", "end/" + endtype, record);
    // A series without another entry of a type offers fewer tiles.
    if (same.isTable()) list.push_back({same, licence, ""});
    // A video is wrapped by playTile() so that a tap goes through playAction(), whose completion
    // brings the child back here. Other records are handed over as they are.
    if (other.isTable()) {
        if (str(other.get("type")) == "videos")
            list.push_back(playTile(other, ""));
        else
            list.push_back({other, licence, ""});
    }
    DrawTileGroup(list);
}

EndGame::Tile EndGame::replayTile() {
    Value copy = copyOf(record);
    std::weak_ptr<bool> alive = alive_;
    // The callback keeps its own record and scene name and does not use this object; the alive
    // check still stops it after the screen is gone.
    const Value rec = record;
    const std::string scene = gameScene_;
    copy.set("callback", Value([alive, rec, scene](const engine::Args&) -> Value {
                 if (alive.expired() || !*alive.lock()) return Value();
                 Value p = tbl();
                 p.set("data", rec);
                 app::sceneManager().gotoScene(scene, "", 0, p);
                 return Value();
             }));
    copy.set("callbackData", record);
    return {copy, licence, app::_t("play_again")};
}

void EndGame::videoChoice() {
    // A video already on the device starts at once, without tiles. This runs inside build(), so
    // tileGroup is still null and a failed start can draw the choice.
    if (app::videoPlayer().localFileExists(record)) {
        playAction(record);
        return;
    }
    DrawTileGroup({playTile(record, app::_t("play_video")), downloadTile(record)});
}

void EndGame::endVideoTiles() {
    // Cleared first, because both show() and endVideo() test it and the tiles must be laid out
    // once per video.
    endTilesPending() = false;
    const Value video = record;
    std::vector<Tile> list;
    list.push_back(playTile(video, app::_t("play_video")));
    auto [same, other] = app::contentManager().getProximateContent(str(video.get("fullid")));
    // With a local file the second place goes to another video; without one it goes to the
    // download.
    if (app::videoPlayer().localFileExists(video)) {
        if (same.isTable()) list.push_back(playTile(same, ""));
    } else {
        list.push_back(downloadTile(video));
    }
    if (other.isTable()) list.push_back({other, licence, ""});
    DrawTileGroup(list);
}

// ---------------------------------------------------------------- actions

void EndGame::playAction(const Value& rec) {
    logEvent("video", "", rec);
    // Stored before play() is called, since endVideo() reads it when the video finishes.
    playingVideo() = rec;
    // A video that cannot be played (its alert says so) leaves the child here,
    // offered it again.
    std::weak_ptr<bool> alive = alive_;
    auto failed = [this, alive, rec] {
        if (alive.expired() || !*alive.lock() || tileGroup) return;
        record = rec;
        DrawTileGroup({playTile(rec, app::_t("play_video")), downloadTile(rec)});
    };
    if (!app::videoPlayer().play(
            rec, [] { endVideo(); }, failed))
        return;
    // Reached when play() has accepted the video. Dropping the group here is what lets a later
    // call of failed draw the choice again; with tiles still standing it returns early.
    record = rec;
    if (tileGroup) tileGroup->removeSelf();
    tileGroup.reset();
}

void EndGame::downloadAction(const Value& rec) {
    logEvent("video", "dl", rec);
    app::videoPlayer().dl(rec);
}

// Tries three ways out in order: the screen the game was opened from, the series' activity list
// when magazine mode is off, and otherwise a fade of the objects on this screen towards home.
void EndGame::back() {
    // A game played from another screen (a word card) leads back there.
    if (app::activityEnd::openReturnScene(record)) return;
    if (!licence.empty() && magazineModeOff()) {
        Value p = tbl();
        // Scene params spell the key "license", while content records use "licence"; the two are
        // not interchangeable.
        p.set("license", licence);
        p.set("activity", record.get("type"));
        app::sceneManager().gotoScene("scenes.licences.activities", "", 0, p);
        return;
    }
    std::vector<DisplayObjectRef> objs;
    for (auto& [k, o] : elements) objs.push_back(o);
    if (tileGroup) objs.push_back(tileGroup);
    Value p = tbl();
    p.set("activity", "none");
    app::tools::fadeToHome(objs, p);
}

void endVideo() {
    auto& sm = engine::composer();
    if (sm.previousName() == kLoading && sm.currentName() != kLoading) sm.removeScene(kLoading);
    Value video = playingVideo();
    // Falls back from the video started here to the player's current entry, then to an empty
    // table, so the gets below have a table to read.
    if (!video.isTable()) video = app::videoPlayer().currentEntry();
    if (!video.isTable()) video = tbl();
    Value p = tbl();
    p.set("activity", "videos");
    Value lic = video.get("licence");
    p.set("license", lic.isString() ? lic : conf("monoLicence"));
    p.set("data", video);
    p.set("endtype", "end_video");
    // Must be set before gotoScene(): if the did phase of show() runs within that call, it lays
    // out the tiles and clears the flag, and the block at the end then does nothing.
    endTilesPending() = true;
    app::sceneManager().gotoScene(app::activityEnd::endSceneName(), "", 0, p);
    logEvent("video", "end", video);
    // The screen shown again lays its tiles out now; one still opening does at its show.
    if (auto* s = endScreen();
        s && s->record.isTable() && s->record.asTable() == video.asTable() && endTilesPending())
        s->endVideoTiles();
}

}  // namespace scenes

// The registered name has to equal EndGame::kName, which endScreen() uses for its lookup.
KIDSAPP_SCENE("scenes.endGame", scenes::EndGame);
