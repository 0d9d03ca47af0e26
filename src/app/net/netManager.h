// The account client `networkManager`: logins by device id, e-mail and
// Facebook, the saved users ("netUsers"), its own request layer with the
// server callbacks, and the game and social services.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/value.h"

namespace engine {
class Timer;
}

namespace app {

namespace ConnectionModes {
inline constexpr const char* NONE = "none";
inline constexpr const char* DEVICE = "device";
inline constexpr const char* EMAIL = "email";
inline constexpr const char* FB = "fb";
}  // namespace ConnectionModes

class NetworkManager {
  public:
    // A callback's argument is nil when the text says "no argument".
    using Callback = std::function<void(const engine::Value&)>;
    using Handler = std::function<void(const engine::Value& event)>;
    struct Reply {
        bool isError = false;
        // The server failed rather than refused: no answer, a status of 500 or above
        // without error codes or message, or a body that is not JSON.
        bool serverFault = false;
        engine::Value payload;  // an empty record when the reply has none
        engine::Value user;     // an empty record when the reply has none
    };

    NetworkManager();
    ~NetworkManager();
    void init();
    void loadData();
    void saveData();

    // Queries
    engine::Value getUserId() const;
    void setUserId(const engine::Value& id);
    void restoreUserId();
    std::string getConnexionMode() const;
    bool isAccountCreated() const;
    bool isFacebookUser() const;
    std::pair<engine::Value, engine::Value> getUserFromFbId(const engine::Value& fbId) const;
    std::string userName() const;
    bool isAdminUser() const;
    bool isDebugUser() const;
    bool connexionIsUp() const;
    bool loggedIn() const { return loggedIn_; }

    // Logins: each ends with exactly one of its two callbacks.
    void forceAutoLogin(Callback success, Callback failure);
    void tryAutoLogin(Callback success, Callback failure);
    void loginCurrentUser(Callback success, Callback failure);
    void connectWithDeviceId(Callback success = nullptr, Callback failure = nullptr);
    void connectWithEmail(Callback success, const engine::Value& email,
                          const engine::Value& password = {}, const engine::Value& user = {},
                          Callback failure = nullptr);
    void emailStartup(Callback success, const engine::Value& email, const engine::Value& password,
                      const engine::Value& nickname = {}, const engine::Value& user = {},
                      Callback failure = nullptr);
    void facebookLogin(Callback success = nullptr, Callback failure = nullptr);
    void fbStartup(const engine::Value& fbToken, const engine::Value& fbUserId,
                   const engine::Value& savedUserId, const engine::Value& savedUser);
    void currentUserInfoReceived(const engine::Value& profile = {});
    void fbListener(const engine::Value& event);
    // The parents' "disconnect": logs out and forgets the user's token in the
    // core too, so the next start logs in by the device.
    void logout();

    // Request layer
    void callWebService(const std::string& name, Handler handler = nullptr,
                        engine::Value params = {}, const engine::Value& user = {});
    void ws(const std::string& name, engine::Value params, Callback success, Callback failure);
    Reply manageNetResponse(const engine::Value& event);
    void webserviceListener(const engine::Value& event);
    std::string servicePath(const std::string& name) const;
    void initConfig(Callback callback = nullptr);
    void refreshConfig(Callback callback = nullptr) { initConfig(std::move(callback)); }
    void resetPassword(const engine::Value& email, Callback success = nullptr,
                       Callback failure = nullptr);
    void getCatalog(Callback success, Callback failure);
    void getFile(const std::string& fullid, Callback callback);
    void tryRegisterPush();
    void setDeviceToken(const engine::Value& token);
    void setLanguages(const engine::Value& primary = {}, const engine::Value& secondary = {});
    void log(const std::string& text);
    // Repeats a "error_network" popup until the connection is back.
    void blockIfNoConnexion(std::function<void()> toggle = nullptr,
                            std::function<void()> removeIndicator = nullptr);
    void setNetCallback(const std::string& name, Callback fn) {
        netcallbacks_[name] = std::move(fn);
    }

    // Game and social services
    void startGameSession(Callback success, Callback failure);
    void startGameSessionAnswer(Callback success, const engine::Value& answer);
    void endGameSession(Callback success, Callback failure);
    void getLeaderboards(Callback success, Callback failure);
    void getStats(Callback success, Callback failure);
    void trySendUser();
    void getChallenges(Callback success, Callback failure);
    void launchChallenge(Callback success, const engine::Value& challenger,
                         const engine::Value& challenge, const engine::Value& bet,
                         const engine::Value& data, const engine::Value& user = {});
    void challengeAnswer(Callback success, const engine::Value& challenger,
                         const engine::Value& answer, const engine::Value& data,
                         const engine::Value& user = {});
    void challengeSeen(Callback success, const engine::Value& challenge,
                       const engine::Value& user = {});
    void challengeOver(Callback success, const engine::Value& challenger,
                       const engine::Value& user = {});
    void sendEmailInvitation(Callback success, const engine::Value& email);
    void accountDataUpdate(Callback success, const engine::Value& email,
                           const engine::Value& password, const engine::Value& nickname);
    std::pair<engine::Value, engine::Value> getChallengeInfo(const engine::Value& friendId) const;
    static engine::Value setLevels(const engine::Value& list);
    static engine::Value sortFriendsList(const engine::Value& list, const std::string& field);

    engine::Value data() const { return data_; }
    bool gotUser() const { return getUser_; }

  private:
    void logoutForLogin();
    void fgUserRecieved(const engine::Value& event);
    void userReceived(const engine::Value& user);  // _userReceived
    void basicUserRecieved(const engine::Value& user);
    void fbUserDataReceived(const engine::Value& profile);
    void loginSucceeded(const engine::Value& arg);
    void loginFailed(bool serverFault = false);
    void cancelFbWait();
    void installNetCallbacks();
    Callback slot(const std::string& name) const;
    // The reply, or nothing after calling the failure slot (with no argument).
    std::optional<Reply> okReply(const engine::Value& event, const std::string& failureSlot);
    void sessionStartReply(const engine::Value& event);

    bool initDone_ = false;
    bool loggedIn_ = false;
    bool lastLoginServerFault_ = false;  // the last login ended on a server fault
    bool getUser_ = false;
    engine::Value data_;
    Callback loginSuccess_, loginFailure_;
    Callback configCallback_, fileCallback_;
    std::map<std::string, Callback> slots_;
    std::map<std::string, Callback> netcallbacks_;
    engine::Value pushToken_;
    std::shared_ptr<engine::Timer> fbWait_;
    int fbAttempt_ = 0;  // a platform login's late answer must not end a newer one
    std::shared_ptr<bool> alive_;
};

NetworkManager& networkManager();
bool hasNetworkManager();
void resetNetworkManager();

}  // namespace app
