// The account, game and logging services of the local web service.
#include <set>

#include "server.h"

namespace devserver {
namespace {

// Null covers both a request without a user_token and a token that matches no account, so handlers
// need a single check.
Account* caller(Call& call) {
    auto token = call.str("user_token");
    return token ? call.server.accountByToken(*token) : nullptr;
}

// Replies that need a known user answer this when the token matches nobody.
bool requireCaller(Call& call, Account*& account) {
    // The error reply is already made when this returns false, so a handler must return at once
    // and not touch account, which is null then.
    account = caller(call);
    if (!account) call.errorMessage("not authenticated");
    return account != nullptr;
}

// Shared last step of the device, e-mail and Facebook logins. The caller must pass an existing
// account; created only tells the client whether this call made it.
void loggedIn(Call& call, Account& a, bool created) {
    call.sendUser(a.record);
    call.respond({{"user_id", a.record["user_id"]},
                  {"nickname", a.record["nickname"]},
                  {"name", a.record["name"]},
                  {"mode", a.record["mode"]},
                  {"created", created}});
}

// Device login: the token is the SHA-1 of the hashed device id written twice.
void startupDevice(Call& call) {
    auto deviceid = call.str("deviceid").value_or("");
    if (deviceid.empty()) return call.errorMessage("missing deviceid");
    // Checked before the lookup, so a wrong token never creates an account. For the device id "ab"
    // the expected token is the SHA-1 of "abab".
    if (call.str("user_token").value_or("") != sha1Hex(deviceid + deviceid))
        return call.errorCode("incorrect_password");
    bool created = false;
    Account* a = call.server.accountByDevice(deviceid);
    if (!a) {
        // The new account comes back as JSON, while loggedIn needs the stored Account, hence the
        // second lookup by its user_id.
        Json made = call.server.addDeviceAccount(deviceid);
        a = call.server.accountById(made["user_id"]);
        created = true;
    }
    loggedIn(call, *a, created);
}

// E-mail: with a nickname an unknown address makes a new account; without one
// it is a login. The token is SHA-1(e-mail + password), or the session token
// that an earlier reply gave.
void startupEmail(Call& call) {
    std::string email = lower(call.str("email").value_or(""));
    std::string token = call.str("user_token").value_or("");
    auto nickname = call.str("nickname");
    Account* a = call.server.accountByEmail(email);
    // Accepts the password token or the session token. The empty check matters because an account
    // without a password has an empty loginToken, which a request without a token would otherwise
    // match.
    auto tokenMatches = [&](const Account& acc) {
        return !token.empty() &&
               (token == acc.loginToken || token == acc.record.value("user_token", ""));
    };
    if (email.empty()) {
        // A re-login after a logout carries no address, only the session token.
        Account* byToken = call.server.accountByToken(token);
        // A session token alone is not enough: the account must also have a password token, so a
        // device account is refused here until accountDataUpdate gives it one.
        if (!byToken || byToken->loginToken.empty()) return call.errorCode("email_doesnt_exist");
        return loggedIn(call, *byToken, false);
    }
    // The presence of the parameter picks this branch, even when it is empty. An empty nickname is
    // then refused for an unknown address but ignored for a known one.
    if (nickname) {
        if (!a) {
            if (token.empty()) return call.errorCode("account_invalid_password");
            if (nickname->empty()) return call.errorCode("account_invalid_nickname");
            Account& made = call.server.createAccount({{"email", email},
                                                       {"nickname", *nickname},
                                                       {"name", *nickname},
                                                       {"mode", "email"}});
            // The password itself never arrives, only the hash made by the client. It is kept as
            // received, and tokenMatches compares later logins with it.
            made.loginToken = token;
            return loggedIn(call, made, true);
        }
        // A known address with the right token is a plain login, so repeating a sign-up succeeds
        // with created set to false and leaves the stored nickname alone.
        if (!tokenMatches(*a)) return call.errorCode("email_already_used");
        return loggedIn(call, *a, false);
    }
    if (!a) return call.errorCode("email_doesnt_exist");
    if (!tokenMatches(*a)) return call.errorCode("incorrect_password");
    loggedIn(call, *a, false);
}

// Facebook: the token must be one the server was told about.
void startupFacebook(Call& call) {
    std::string token = call.str("fb_token").value_or("");
    const Json& known = call.server.options().fbAccounts;
    if (token.empty() || !known.contains(token)) return call.errorCode("facebook_error");
    // Accounts are found by fb_id and not by token, so two configured tokens with the same fb_id
    // lead to the same account.
    std::string fbId = known[token].value("fb_id", "");
    bool created = false;
    Account* a = call.server.accountByFbId(fbId);
    if (!a) {
        a = &call.server.createAccount({{"fb_id", fbId}, {"mode", "fb"}});
        created = true;
    }
    loggedIn(call, *a, created);
}

void startup(Call& call) {
    std::string mode = call.str("mode").value_or("device");
    if (mode == "device") return startupDevice(call);
    if (mode == "email") return startupEmail(call);
    if (mode == "fb") return startupFacebook(call);
    call.errorMessage("unknown mode " + mode);
}

// The flag empty tells whether the current part has no characters yet. "items.a.b.c" passes;
// "items.a..c" fails at the third dot, "items.a.b." at the end because the last part stays empty,
// and "items.a.b" because it has three parts.
bool isStickerId(const std::string& id) {
    // "items.<licence>.<pack>.<name>": four non-empty parts.
    size_t parts = 1;
    bool empty = true;
    for (char c : id) {
        if (c == '.') {
            if (empty) return false;
            ++parts;
            empty = true;
        } else {
            empty = false;
        }
    }
    return !empty && parts == 4 && id.rfind("items.", 0) == 0;
}

// Counts a win and, at every stickerEvery-th one, gives the first sticker offered in the request
// that the account does not own. Any other endtype changes nothing and gets an empty payload.
void activityEnd(Call& call) {
    Account* a = nullptr;
    if (!requireCaller(call, a)) return;
    Json payload = Json::object();
    if (call.str("endtype").value_or("") == "win") {
        ++a->wins;
        int every = call.server.options().stickerEvery;
        // The test for a positive value comes first because a zero would divide by zero, and it
        // lets zero turn the stickers off. With 3, wins 3, 6 and 9 qualify.
        if (every > 0 && a->wins % every == 0) {
            std::set<std::string> owned;
            for (const auto& i : a->record["items"])
                if (i.is_string()) owned.insert(i.get<std::string>());
            // The candidates come from the client. A value that is not an array counts as an empty
            // list, and if no entry qualifies, the next chance comes at the next multiple.
            const Json items = call.params.value("items", Json::array());
            for (const auto& i : items.is_array() ? items : Json::array()) {
                if (!i.is_string() || !isStickerId(i) || owned.count(i)) continue;
                payload["item_won"] = i;
                a->record["items"].push_back(i);
                // Stops after one sticker, so a win gives at most one.
                break;
            }
        }
    }
    call.respond(payload);
    call.sendUser(a->record);
}

void registerPush(Call& call) {
    Account* a = nullptr;
    if (!requireCaller(call, a)) return;
    if (call.str("devicetoken").value_or("").empty())
        return call.errorMessage("missing devicetoken");
    // Keeps the whole parameter set and appends it, so registering the same device twice leaves
    // two entries.
    a->pushRegistrations.push_back(call.params);
    call.respond({{"registered", true}});
}

void resetPassword(Call& call) {
    std::string email = lower(call.str("email").value_or(""));
    if (email.empty()) return call.errorCode("account_invalid_email");
    // Looked up first, so that only addresses with an account are recorded.
    if (!call.server.accountByEmail(email)) return call.errorCode("email_doesnt_exist");
    call.server.recordPasswordReset(email);
    call.respond({{"sent", true}});
}

void updateFbName(Call& call) {
    Account* a = nullptr;
    if (!requireCaller(call, a)) return;
    auto nickname = call.str("nickname");
    if (!nickname || nickname->empty()) return call.errorMessage("missing nickname");
    a->record["nickname"] = *nickname;
    call.respond(Json::object());
    call.sendUser(a->record);
}

// Each field is optional, and a missing or empty one keeps its stored value. The address conflict
// is tested before the first change, so a refused call leaves the account as it was.
void accountDataUpdate(Call& call) {
    Account* a = nullptr;
    if (!requireCaller(call, a)) return;
    std::string email = lower(call.str("email").value_or(""));
    if (!email.empty() && email != a->record.value("email", "")) {
        Account* other = call.server.accountByEmail(email);
        if (other && other != a) return call.errorCode("email_already_used");
        a->record["email"] = email;
    }
    if (auto nickname = call.str("nickname"); nickname && !nickname->empty())
        a->record["nickname"] = *nickname;
    // Here "token" is the new password token, while "user_token" identifies the caller. Once
    // stored, it is accepted by startupEmail.
    if (auto token = call.str("token"); token && !token->empty()) {
        a->loginToken = *token;
        // Only a device account changes mode; a Facebook account keeps "fb" even after it gets a
        // password.
        if (a->record.value("mode", "") == "device") a->record["mode"] = "email";
    }
    call.respond({{"user_token", a->record["user_token"]}});
    call.sendUser(a->record);
}

// The win counter serves as both score and xp, so the two are always equal.
Json leaderboardRow(const Account& a) {
    return {{"user_id", a.record["user_id"]},
            {"name", a.record.value("nickname", "")},
            {"score", a.wins},
            {"xp", a.wins}};
}

}  // namespace

// Binds each service name and path to its handler. The handlers hold no state of their own: what
// must outlast a call lives in the Server or its accounts.
void installAccountServices(Server& s) {
    s.addService("startup", "users/startup", startup);
    s.addService("registerpush", "users/register", registerPush);
    s.addService("resetpassword", "users/resetpassword", resetPassword);
    s.addService("updatefbname", "users/updatefbname", updateFbName);
    s.addService("activityend", "activity/end", activityEnd);
    s.addService("getconfig", "config/retrieve", [](Call& c) {
        c.respond({{"gamedatas", c.server.gameDatas()}});
    });
    // Needs no known caller, so events sent before a login are recorded too.
    s.addService("logevent", "log/event", [](Call& c) {
        c.server.recordEvent(c.params);
        c.respond(Json::object());
    });
    s.addService("log", "log/index", [](Call& c) {
        c.server.recordLog(c.str("log").value_or(""));
        c.respond(Json::object());
    });
    // Placeholders until a content extension registers the real ones.
    s.addService("catalog", "content/available", [](Call& c) {
        c.respond({{"data", Json::object()}});
    });
    s.addService("s3file", "s3file/get", [](Call& c) {
        c.respond(Json::object());
        c.errorMessage("no content for " + c.str("fullid").value_or(""));
    });

    // Game and social services: small, consistent answers.
    s.addService("updateuser", "users/updateuser", [](Call& c) {
        Account* a = nullptr;
        if (!requireCaller(c, a)) return;
        c.respond(Json::object());
        c.sendUser(a->record);
    });
    s.addService("accountdataupdate", "users/accountdataupdate", accountDataUpdate);
    s.addService("invitebyemail", "users/invitebyemail", [](Call& c) {
        std::string email = lower(c.str("email").value_or(""));
        if (email.empty()) return c.errorCode("account_invalid_email");
        c.respond({{"user_exists", c.server.accountByEmail(email) != nullptr}});
    });
    s.addService("startsession", "sessions/start", [](Call& c) {
        Account* a = nullptr;
        if (!requireCaller(c, a)) return;
        // If the stored seed is "7", sending "7" answers "-1" and sending "8" stores "8" and
        // answers "null". An empty seed never continues a session and clears the stored one.
        std::string seed = c.str("seed").value_or("");
        // "-1": the stored seed goes on; "null": a new session starts.
        if (!seed.empty() && seed == a->seed) return c.respond({{"seed", "-1"}});
        a->seed = seed;
        c.respond({{"seed", "null"}});
    });
    s.addService("startsessionanswer", "sessions/startanswer", [](Call& c) {
        c.respond({{"seed", "null"}});
    });
    s.addService("endsession", "sessions/end", [](Call& c) {
        Account* a = nullptr;
        if (!requireCaller(c, a)) return;
        // A request without a sequence stores null, replacing what an earlier session left.
        a->sequence = c.params.value("sequence", Json());
        c.respond({{"seed", "null"}});
    });
    s.addService("testsequence", "sessions/test", [](Call& c) { c.respond(Json::object()); });
    s.addService("testsequencestart", "sessions/teststart",
                 [](Call& c) { c.respond(Json::object()); });
    s.addService("options", "fake/do/options", [](Call& c) { c.respond(Json::object()); });
    s.addService("leaderboard", "users/leaderboards", [](Call& c) {
        Json global = Json::array();
        // Held in a named variable because items() only refers to the object; called on a
        // temporary, it would leave the loop reading a destroyed value.
        const Json users = c.server.users();
        for (const auto& [id, rec] : users.items())
            if (Account* a = c.server.accountById(id)) global.push_back(leaderboardRow(*a));
        c.respond({{"friends", Json::array()}, {"global", global}});
    });
    s.addService("getstats", "stats/list", [](Call& c) {
        Account* a = nullptr;
        if (!requireCaller(c, a)) return;
        c.respond({{"stats", {{"played", a->wins}}}});
    });
    s.addService("challenges", "challenge/challenges", [](Call& c) {
        c.respond({{"challenges", Json::array()}});
    });
    // Echoes the request back and stores nothing. The fallback for previous_data is the
    // two-character string "{}", not an empty object, so the client gets text to parse.
    s.addService("launchchallenge", "challenge/launch", [](Call& c) {
        c.respond({{"challenge",
                    {{"challenger", c.params.value("challenger", Json())},
                     {"challenge", c.params.value("challenge", Json())},
                     {"bet", c.params.value("bet", Json())},
                     {"previous_data", c.params.value("data", Json("{}"))}}}});
    });
    s.addService("challengeanswer", "challenge/answer", [](Call& c) {
        c.respond({{"answer", c.params.value("answer", Json())},
                   {"previous_data", c.params.value("data", Json("{}"))}});
    });
    s.addService("challengeover", "challenge/over", [](Call& c) { c.respond(Json::object()); });
    s.addService("challengeseen", "challenge/seen", [](Call& c) { c.respond(Json::object()); });
}

}  // namespace devserver
