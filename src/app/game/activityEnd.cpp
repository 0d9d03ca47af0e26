/*
 * Takes a won activity from its report to the next scene. winRoad sends the report when online,
 * and the reply, the failure or the offline case all continue in the same callback, which plays
 * the celebration and then calls openAfterWin. The helpers build the reported item names and the
 * parameters of the end scene from the activity's record. openReturnScene is a separate way out,
 * for records that name their own screen to go back to.
 */
#include "app/game/activityEnd.h"

#include "app/constants.h"
#include "app/core/sceneManager.h"
#include "app/game/winAnimation.h"
#include "app/gameConf/gameConf.h"
#include "corelib/net/netCore.h"
#include "corelib/ui/commonUi.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace app::activityEnd {

using engine::Table;

namespace {

const engine::Logger elog("ACTIVITY END");

// The size test has to come first: without it the unsigned subtraction would wrap round for a text
// shorter than the tail.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// `content` names exactly one pack ("items.S.pack1"), not a list or a reference.
bool isOnePack(const Value& content) {
    if (!content.isString()) return false;
    const std::string& c = content.strRef();
    return !c.empty() && c != "all" && !endsWith(c, "*") && !endsWith(c, ".all");
}

std::string idText(const Value& id) { return id.isString() ? id.strRef() : id.asString(); }

}  // namespace

// With content "items.S.pack1", an item with id 3 is reported as "items.S.pack1.3". With
// "items.S.*" the item's own `fullid` is tried first, then `group`, then `pack`. Items that are
// not tables or have no id are skipped, so the result can be shorter than the input.
Value reportItems(const Value& contentData) {
    Value out(Table::make());
    Value items = contentData.get("items");
    auto t = items.asTable();
    if (!t) return out;
    const Value content = contentData.get("content");
    const bool onePack = isOnePack(content);
    auto add = [&](const Value& item) {
        if (!item.isTable()) return;
        const Value id = item.get("id");
        if (id.isNil()) return;
        const std::string sid = idText(id);
        if (onePack) {
            out.push(content.strRef() + "." + sid);
            return;
        }
        // Without any content the item's own pack fields are not consulted.
        if (content.isNil()) {
            out.push("none." + sid);
            return;
        }
        // Several packs: each item carries its own pack's full id.
        const Value own = item.get("fullid");
        // The dot is part of the test so that id 3 matches "items.S.pack2.3" but not
        // "items.S.pack2.13".
        if (own.isString() && endsWith(own.strRef(), "." + sid)) {
            out.push(own);
            return;
        }
        for (const char* key : {"group", "pack"}) {
            const Value pack = item.get(key);
            if (pack.isString() && !pack.strRef().empty()) {
                out.push(pack.strRef() + "." + sid);
                return;
            }
        }
        out.push("none." + sid);
    };
    for (const auto& item : t->items()) add(item);
    // Keyed entries are used only when the list part is empty; a table with both reports its list
    // part alone.
    if (t->items().empty())
        for (const auto& [k, item] : t->entries()) add(item);
    return out;
}

std::string endSceneName() {
    Value v = gameConf().get("scenes").get("endgame");
    return v.isString() && !v.strRef().empty() ? v.strRef() : std::string("scenes.endGame");
}

Value endSceneParams(const Value& contentData, const std::string& endtype) {
    Value p(Table::make());
    p.set("activity", "games");
    Value licence = contentData.get("licence");
    // The record spells the key "licence" and the scene parameter "license"; a value that is not a
    // text counts as absent.
    p.set("license", licence.isString() ? licence : gameConf().get("monoLicence"));
    p.set("data", contentData);
    p.set("endtype", endtype);
    return p;
}

void openEndScene(const Value& contentData, const std::string& endtype) {
    Value p = endSceneParams(contentData, endtype);
    // What "play again" opens for a record that no catalogue entry stands for.
    const std::string played = engine::composer().currentName();
    if (!played.empty()) p.set("gameScene", played);
    sceneManager().gotoScene(endSceneName(), "", 0, p);
}

std::string returnScene(const Value& contentData) {
    Value s = contentData.get("endScreen");
    if (!s.isString() || !engine::isSceneRegistered(s.strRef())) return "";
    return s.strRef();
}

bool openReturnScene(const Value& contentData) {
    // An unregistered scene name also comes back empty, so the caller gets false and can choose
    // another way out.
    const std::string scene = returnScene(contentData);
    if (scene.empty()) return false;
    Value p(Table::make());
    p.set("data", contentData);
    sceneManager().gotoScene(scene, "", 0, p);
    return true;
}

void openAfterWin(const Value& contentData) {
    if (globals().specialContext == "games") {
        Value p(Table::make());
        p.set("data", contentData);
        sceneManager().gotoScene("scenes.licences.games", "", 0, p);
        return;
    }
    openEndScene(contentData, "win");
}

void winRoad(WinOptions o) {
    // Only nil asks for the computed list; an empty table is kept and reported as it is.
    if (o.items.isNil()) o.items = reportItems(o.contentData);
    std::weak_ptr<engine::Group> parent = o.parent;
    // Continues after the report in a fixed order: stage check, beforeCelebration, voice,
    // celebration. The check is made here because the player may have left while the reply was on
    // its way; after that neither hook runs and no scene is opened.
    auto leadOn = [o, parent](const Value& payload) {
        auto p = parent.lock();
        if (!p || !p->isOnStage()) {
            elog("the activity left before its celebration");
            return;
        }
        if (o.beforeCelebration) o.beforeCelebration();
        corelib::commonUI::wellDoneSound();
        winAnimation::Options w;
        w.parent = p;
        Value won = payload.get("item_won");
        // A numeric id is turned into text. Nil means no sticker and is not logged, while any
        // other type is logged and the celebration goes on without one.
        if (won.isString() || won.isNumber())
            w.item_won = won.asString();
        else if (!won.isNil())
            elog("the activityend reply's item_won is a " + std::string(won.typeName()) +
                 ", not a sticker id: no sticker shown");
        Value data = o.contentData;
        auto beforeLeaving = o.beforeLeaving;
        // The next scene waits for the celebration to complete, and beforeLeaving runs while the
        // activity's scene has not yet been asked to change.
        w.onComplete = [data, beforeLeaving] {
            if (beforeLeaving) beforeLeaving();
            openAfterWin(data);
        };
        winAnimation::winEffect(w);
    };
    if (!gameConf().get("online").truthy()) {
        leadOn(Value());
        return;
    }
    Value params(Table::make());
    params.set("items", o.items);
    Value fullid = o.contentData.get("fullid");
    // A record without a `fullid` is still reported, just without the "activity" field.
    if (!fullid.isNil()) params.set("activity", fullid);
    params.set("endtype", "win");
    // A failed report goes on like a success, with whatever payload it carries.
    corelib::netCore().ws("activityend", params, leadOn, leadOn);
}

}  // namespace app::activityEnd
