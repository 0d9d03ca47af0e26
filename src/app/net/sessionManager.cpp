/*
 * Builds a record of the running game in memory and moves it into a persistent log when the game
 * ends. startGame opens a fresh record, the calls made during play fill it key by key, and endGame
 * files it under a numbered key and saves. Until then nothing of the running game reaches the
 * file. A buy action bypasses the running record and goes straight into the log.
 */
#include "app/net/sessionManager.h"

#include <memory>

#include "corelib/net/netPlatform.h"
#include "corelib/tools/loadSave.h"
#include "engine/runtime.h"

namespace app {
namespace {

using engine::Value;

std::unique_ptr<SessionManager>& instance() {
    static std::unique_ptr<SessionManager> s;
    return s;
}

Value orZero(const Value& v) { return v.isNil() ? Value(0) : v; }

}  // namespace

SessionManager::SessionManager()
    : data_(Value(engine::newTable())), currentGame_(Value(engine::newTable())) {}

void SessionManager::init() {
    if (initDone_) return;
    // Set before the load, so a missing or rejected file is not tried again and the constructor's
    // empty table stays in use.
    initDone_ = true;
    Value saved = corelib::loadSave::loadTableAndCheck(sessionFilename);
    if (saved.isTable()) data_ = saved;
}

void SessionManager::storeSeed(const Value& seed) {
    data_.set("seed", seed);
    saveData();
}

Value SessionManager::getSeed() const { return data_.get("seed"); }

double SessionManager::getCount() const { return data_.get("count").asNumber(0); }

// A game still running is dropped here without an entry, since only endGame files the record.
void SessionManager::startGame(const Value& gameId, const Value& bet, const Value& zero,
                               const Value& seed) {
    currentGame_ = Value(engine::newTable());
    currentGame_.set("game", gameId);
    currentGame_.set("bet", bet);
    currentGame_.set("day", std::to_string(engine::runtime().weekday() - 1));
    currentGame_.set("zeroSelected", zero);
    currentGame_.set("startSeed", seed);
    currentGame_.set("init", true);
}

void SessionManager::lastActionCalled() { currentGame_.set("lastAction", true); }
void SessionManager::addBonus(const Value& p) { currentGame_.set("bonusProba", p); }
void SessionManager::addCashBonus(const Value& b) { currentGame_.set("bonusCash", b); }

void SessionManager::storeGameData(const std::string& name, const Value& value) {
    Value gd = currentGame_.get("gameData");
    if (!gd.isTable()) {
        gd = Value(engine::newTable());
        currentGame_.set("gameData", gd);
    }
    gd.set(name, value);
}

void SessionManager::logPlayer(const Value& gp, const Value& pp) {
    if (!corelib::platform::isSimulator()) return;
    currentGame_.set("finalGp", gp);
    currentGame_.set("finalPp", pp);
}

// Creates the list on first use. Callers push into the returned value, so they rely on it sharing
// its table with the one stored in the running game.
Value SessionManager::list(const char* key) {
    Value l = currentGame_.get(key);
    if (!l.isTable()) {
        l = Value(engine::newTable());
        currentGame_.set(key, l);
    }
    return l;
}

void SessionManager::addLastAction(const Value& p, const Value& r, const Value& result) {
    currentGame_.set("lastActionProba", p);
    list("randValues").push(r);
    // Only a bool that is true counts as 1; false, nil and non-bool values are logged as 0.
    list("results").push(Value(result.isBool() && result.asBool() ? 1 : 0));
}

// Number and value go into one flat list, so (3, 0.5) followed by (7, 0.2) gives 3, 0.5, 7, 0.2.
void SessionManager::addFullRandomElement(const Value& n, const Value& v) {
    Value l = list("fullRandValues");
    l.push(n);
    l.push(v);
}

void SessionManager::addDiceElement(const Value& d) { list("randValues").push(d); }

void SessionManager::addGameResultElement(const Value& choice, const Value& result, const Value& r,
                                          const Value& choices) {
    currentGame_.set("userChoice", choice);
    currentGame_.set("choices", choices);
    list("results").push(result);
    list("randValues").push(r);
}

// Games and buy actions share the counter: after two games and one purchase the next entry is
// number 4.
void SessionManager::addEntry(const Value& entry) {
    double count = getCount() + 1;
    data_.set("count", count);
    Value games = data_.get("games");
    if (!games.isTable()) {
        games = Value(engine::newTable());
        data_.set("games", games);
    }
    games.set("game" + Value(count).asString(), entry);
}

void SessionManager::endGame(const Value& result, const Value& gp, const Value& pp) {
    currentGame_.set("init", Value());
    currentGame_.set("result", orZero(result));
    currentGame_.set("gpWon", orZero(gp));
    currentGame_.set("ppWon", orZero(pp));
    addEntry(currentGame_);
    // A new table rather than a cleared one, because the finished record now belongs to the log.
    currentGame_ = Value(engine::newTable());
    saveData();
}

void SessionManager::addBuyAction(const Value& pp) {
    auto entry = engine::newTable();
    entry->set("type", "buypp");
    entry->set("pp", orZero(pp));
    addEntry(Value(entry));
    saveData();
}

void SessionManager::saveData() {
    corelib::loadSave::saveTableAndEncryptedVersion(data_, sessionFilename);
}

Value SessionManager::getSessionData() const {
    Value saved = corelib::loadSave::loadTableAndCheck(sessionFilename);
    return saved.isTable() ? saved : data_;
}

// Seed, count and entries all go; a running game is kept and becomes entry 1 if it ends next.
void SessionManager::resetSessionData() {
    data_ = Value(engine::newTable());
    saveData();
}

SessionManager& sessionManager() {
    auto& s = instance();
    if (!s) {
        s = std::make_unique<SessionManager>();
        s->init();
    }
    return *s;
}

// References obtained earlier from sessionManager() dangle after this. A running game is lost, and
// the next call reloads the saved log.
void resetSessionManager() { instance().reset(); }

}  // namespace app
