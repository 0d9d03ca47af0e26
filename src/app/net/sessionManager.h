// The play-session log `sessionManager`: a seed, a counter and one entry per
// finished game or buy action, saved as the checked file "sessionStore".
#pragma once

#include <string>

#include "engine/value.h"

namespace app {

class SessionManager {
  public:
    SessionManager();
    // Once: the saved log replaces the one in memory when it passes its check.
    void init();

    void storeSeed(const engine::Value& seed);
    engine::Value getSeed() const;
    double getCount() const;

    void startGame(const engine::Value& gameId, const engine::Value& bet,
                   const engine::Value& zeroSelected, const engine::Value& seed);
    void lastActionCalled();
    void addBonus(const engine::Value& probability);
    void addCashBonus(const engine::Value& boost);
    void storeGameData(const std::string& name, const engine::Value& value);
    void logPlayer(const engine::Value& gp, const engine::Value& pp);  // simulator only
    void addLastAction(const engine::Value& probability, const engine::Value& randomValue,
                       const engine::Value& result);
    void addFullRandomElement(const engine::Value& number, const engine::Value& value);
    void addDiceElement(const engine::Value& dice);
    void addGameResultElement(const engine::Value& choice, const engine::Value& result,
                              const engine::Value& randomValue, const engine::Value& choices);
    void endGame(const engine::Value& result = {}, const engine::Value& gpWon = {},
                 const engine::Value& ppWon = {});
    void addBuyAction(const engine::Value& pp = {});

    void saveData();
    engine::Value getSessionData() const;  // the saved log when it passes, else the one in memory
    void resetSessionData();

    engine::Value data() const { return data_; }
    engine::Value currentGame() const { return currentGame_; }
    static constexpr const char* sessionFilename = "sessionStore";

  private:
    engine::Value list(const char* key);
    void addEntry(const engine::Value& entry);

    bool initDone_ = false;
    engine::Value data_;
    engine::Value currentGame_;
};

SessionManager& sessionManager();
void resetSessionManager();

}  // namespace app
