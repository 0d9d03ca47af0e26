// The second string table: its keys in order, the lists and the forms callers rely on.
#include "app/core/strings.h"

#include <gtest/gtest.h>

#include "corelib/coreapp.h"

namespace {

using engine::Value;

TEST(SecondStringTable, KeysInOrderAndTheirForms) {
    const Value t = app::strings::table();
    // The order matters: the list is compared with the table's keys position by position, so a
    // missing, added or moved key fails the test.
    const std::vector<std::string> keys = {"account_title",
                                           "account_title_button_creation",
                                           "account_title_button_connexion",
                                           "account_title_button_facebook_connect",
                                           "account_label_mail",
                                           "account_label_password",
                                           "account_label_nickname_with_asterisk",
                                           "account_label_nickname",
                                           "account_button_disconnect",
                                           "account_label_nickname_asterisk",
                                           "account_label_mail_asterisk",
                                           "account_button_lost_password",
                                           "account_text_lost_password",
                                           "daily_bonus_scratch",
                                           "daily_bonus_button",
                                           "home_defis",
                                           "menuMG_bonus",
                                           "player_levelup",
                                           "player_vousgagnez",
                                           "ladder_friends",
                                           "ladder_global",
                                           "ladder_nofriends",
                                           "invite_ou",
                                           "invite_entrez_email",
                                           "invite_button_send",
                                           "invite_did_send",
                                           "invite_added",
                                           "password_did_send",
                                           "facebook_invite_text",
                                           "stats_challenge_wins",
                                           "stats_general",
                                           "stats_rentable",
                                           "stats_played",
                                           "stats_luckday",
                                           "luck_states",
                                           "day_names",
                                           "grattage",
                                           "settings_button_account",
                                           "settings_button_credits",
                                           "settings_button_reglement",
                                           "bonus_winratio",
                                           "bonus_coins",
                                           "bonus_niv",
                                           "MG_bet_bonus_cost",
                                           "MG_bet_custom_bet",
                                           "MG_bet_low_money",
                                           "challenge_recieved_label_mise",
                                           "challenge_button_accept",
                                           "challenge_button_cancel",
                                           "challenge_button_refuse",
                                           "challenge_button_view_result",
                                           "challenge_sent",
                                           "challenge_sent_money",
                                           "MG_score",
                                           "MG_gagne",
                                           "MG_perdu",
                                           "MG_egalite",
                                           "MG_bonus",
                                           "error_adress",
                                           "error_network",
                                           "error_offline_game_count_exceded",
                                           "error_double_session",
                                           "neterror_strings",
                                           "popup_confirm_quit",
                                           "popup_confirm_quit_text",
                                           "popup_button_cancel",
                                           "popup_button_validate"};
    // Guards the list above rather than the table, so that an entry lost while editing the test is
    // noticed. It is an assertion that stops the test, since later checks rely on the list.
    ASSERT_EQ(keys.size(), 67u);
    EXPECT_EQ(t.asTable()->keys(), keys);
    for (const auto& k : keys) {
        // These three hold nested tables and are checked separately below; the other 64 must be
        // strings with some text in them.
        if (k != "luck_states" && k != "day_names" && k != "neterror_strings") {
            EXPECT_FALSE(t.get(k).asString().empty()) << k;
        }
    }

    const Value net = t.get("neterror_strings");
    // The keys of the nested table are compared in order too. "maintenance" has to stay last,
    // because the prefix check below leaves out the final entry.
    const std::vector<std::string> codes = {"nickname_exists",
                                            "email_exists",
                                            "email_doesnt_exist",
                                            "incorrect_password",
                                            "missing_user",
                                            "already_invited",
                                            "already_friend",
                                            "adding_yourself",
                                            "problem_sending_email",
                                            "lostpassword_problem_sending_email",
                                            "lostpassword_no_such_email",
                                            "lostpassword_email_sent_already",
                                            "problem_cnx",
                                            "maintenance"};
    EXPECT_EQ(net.asTable()->keys(), codes);
    // rfind with position 0 can match at the very start or not at all, so a result of 0 means
    // "begins with". With 14 codes the index runs from 0 to 12 and the last code is left out.
    for (size_t i = 0; i + 1 < codes.size(); ++i)
        EXPECT_EQ(net.get(codes[i]).asString().rfind("Erreur : ", 0), 0u) << codes[i];
    // The one message without the prefix, so code that strips or expects "Erreur : " must not
    // assume it is present here.
    EXPECT_NE(net.get("maintenance").asString().rfind("Erreur : ", 0), 0u);
    // Two different codes share one text; a change to one message has to be made to the other as
    // well.
    EXPECT_EQ(net.get("problem_sending_email").asString(),
              net.get("lostpassword_problem_sending_email").asString());

    // Compares the whole list, so both the wording and the order from luckiest to unluckiest are
    // fixed. A caller that picks an entry by position depends on that order.
    EXPECT_EQ(
        t.get("luck_states").asTable()->items(),
        (std::vector<Value>{"Baraka", "Très Chanceux", "Chanceux", "Petite Forme", "Poissard"}));
    EXPECT_EQ(t.get("day_names").size(), 7u);
    // Positions count from 1 and the week starts on Monday, so 1 is "Lundi" and 7 is "Dimanche".
    // Code that numbers days from 0 or from Sunday has to convert first.
    EXPECT_EQ(t.get("day_names").at(1).asString(), "Lundi");
    EXPECT_EQ(t.get("day_names").at(7).asString(), "Dimanche");

    // These labels begin with exactly one space, which is part of the text: trimming it or adding
    // a second would change the form callers get.
    for (const char* k : {"account_title_button_creation", "account_title_button_connexion",
                          "account_title_button_facebook_connect", "ladder_friends",
                          "ladder_global", "invite_button_send", "settings_button_account",
                          "settings_button_credits", "settings_button_reglement"}) {
        const std::string s = t.get(k).asString();
        // The length is tested first, so that s[1] is read only when a second character exists.
        EXPECT_TRUE(s.size() > 1 && s[0] == ' ' && s[1] != ' ') << k;
    }
    // The texts are compared whole, so the space at the end counts. "Bonus +" has none, and "Mise:
    // " has no space before its colon while "Coût : " does; tidying them up would fail here.
    const std::pair<const char*, const char*> leadIns[] = {
        {"player_levelup", "Vous êtes maintenant niveau "},
        {"MG_bet_bonus_cost", "Coût : "},
        {"challenge_recieved_label_mise", "Mise: "},
        {"MG_score", "Cumul hebdomadaire: "},
        {"MG_bonus", "Bonus +"}};
    // The left side is a std::string, so the characters are compared and not the addresses.
    for (auto [k, v] : leadIns) EXPECT_EQ(t.get(k).asString(), v) << k;
    EXPECT_EQ(t.get("MG_bet_low_money").asString(),
              "Vous êtes dans une mauvaise passe!\nMisez gratuitement 25 pièces.");
    // Requires a line break somewhere in the text, without fixing its position.
    for (const char* k : {"error_adress", "error_network"})
        EXPECT_NE(t.get(k).asString().find('\n'), std::string::npos) << k;
    // The placeholders are part of the contract: a caller supplies three values in the order %s,
    // %q, %q. In the next text the last one is %d, so the amount is passed as a number there.
    EXPECT_EQ(t.get("challenge_sent").asString(),
              "Vous avez défié %s au jeu %q et vous avez misé %q.");
    EXPECT_EQ(t.get("challenge_sent_money").asString(),
              "Vous avez défié %s au jeu %q et vous avez misé %d pièce");
    const std::string nick = t.get("account_label_nickname_with_asterisk").asString();
    // Takes the last two characters. On a text shorter than two the subtraction would wrap round
    // and substr would throw, so the text has to be at least that long.
    EXPECT_EQ(nick.substr(nick.size() - 2), "**");
    // Here the asterisks lead the text, while in the similarly named key above they end it.
    EXPECT_EQ(t.get("account_label_nickname_asterisk").asString().rfind("**", 0), 0u);

    // Keys match as written.
    EXPECT_TRUE(t.get("mg_gagne").isNil());
    EXPECT_FALSE(t.get("MG_gagne").isNil());
    // A key that does not exist gives nil and not an empty string, so callers can tell the two
    // apart.
    EXPECT_TRUE(t.get("no_such_key").isNil());
    // The module gives the same record.
    corelib::CoreApp core;
    // Compares the table handles, not their contents: loading the module by name must not build a
    // second table, and a change made through one is seen through the other.
    EXPECT_EQ(core.require("scripts.core.strings").asTable(), t.asTable());
}

}  // namespace
