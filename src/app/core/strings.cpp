/*
 * Fills one table with French interface texts and registers it as a module. build() writes the
 * entries, table() runs it on the first call and keeps the result, and the registration hands out
 * that same record. Most entries are plain strings, but two are lists and one is a nested table of
 * network error texts, so a reader has to know which shape a key gives.
 */
#include "app/core/strings.h"

#include "corelib/coreapp.h"

namespace app::strings {

namespace {

using engine::Table;
using engine::Value;

Value build() {
    auto t = Table::make();
    auto text = [&](const char* key, const char* s) { t->set(key, Value(s)); };
    text("account_title", "Mon compte");
    // The leading space belongs to this text, as it does in others such as "ladder_friends" and
    // "settings_button_account"; trimming it changes what is displayed.
    text("account_title_button_creation", " Créer un compte");
    text("account_title_button_connexion", " Se connecter");
    text("account_title_button_facebook_connect", " Connexion par réseau social");
    // The asterisks tie labels to footnotes: the one here matches the start of
    // "account_label_mail_asterisk", and the two in "account_label_nickname_with_asterisk" match
    // "account_label_nickname_asterisk". Change a mark and its note together.
    text("account_label_mail", "Adresse e-mail*");
    text("account_label_password", "Mot de passe");
    text("account_label_nickname_with_asterisk", "Pseudo**");
    text("account_label_nickname", "Pseudo");
    text("account_button_disconnect", "Se déconnecter");
    text("account_label_nickname_asterisk",
         "** Votre pseudo est le nom sous lequel vous apparaissez dans les classements.");
    text("account_label_mail_asterisk",
         "* Si vous avez déjà un compte chez l'éditeur de nos jeux, utilisez la même adresse "
         "e-mail.");
    text("account_button_lost_password", "Mot de passe oublié ?");
    text("account_text_lost_password",
         "Entrez l'adresse e-mail de votre compte : nous vous enverrons un nouveau mot de passe.");
    text("daily_bonus_scratch",
         "Grattez la carte avec votre doigt pour découvrir votre gain du jour !");
    text("daily_bonus_button", "Gratter");
    text("home_defis", "Défiez vos amis");
    text("menuMG_bonus", "Bonus");
    // Ends in a space so that a value can follow directly: with 7 appended it reads "Vous êtes
    // maintenant niveau 7".
    text("player_levelup", "Vous êtes maintenant niveau ");
    text("player_vousgagnez", "Vous gagnez");
    text("ladder_friends", " Amis");
    text("ladder_global", " Général");
    text("ladder_nofriends",
         "Aucun de vos amis n'est encore dans le classement : invitez-les à vous rejoindre !");
    text("invite_ou", "ou");
    text("invite_entrez_email", "Entrez l'adresse e-mail de votre ami");
    text("invite_button_send", " Envoyer");
    text("invite_did_send", "Votre invitation a bien été envoyée !");
    text("invite_added", "Votre ami a été ajouté !");
    text("password_did_send", "Un nouveau mot de passe vient de vous être envoyé par e-mail.");
    text("facebook_invite_text",
         "Viens me défier à Trèfle Doré, le jeu de cartes à gratter entre amis !");
    text("stats_challenge_wins", "Défis gagnés");
    text("stats_general", "Chance générale");
    text("stats_rentable", "Rentable");
    text("stats_played", "Parties jouées");
    text("stats_luckday", "Jour de chance");
    // The states have no keys of their own, only their position, and run from luckiest to
    // unluckiest; inserting one shifts those after it.
    t->set(
        "luck_states",
        Value(Table::array({"Baraka", "Très Chanceux", "Chanceux", "Petite Forme", "Poissard"})));
    // The list starts on Monday, so an index from a calendar whose week starts on Sunday has to be
    // converted first.
    t->set("day_names", Value(Table::array({"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi",
                                            "Samedi", "Dimanche"})));
    text("grattage", "Grattez avec votre doigt !");
    text("settings_button_account", " Compte");
    text("settings_button_credits", " Crédits");
    text("settings_button_reglement", " Règlement");
    text("bonus_winratio", "Chances de gagner une partie");
    text("bonus_coins", "Gain en fin de partie");
    text("bonus_niv", "Niveau");
    text("MG_bet_bonus_cost", "Coût : ");
    text("MG_bet_custom_bet", "Mise personnalisée");
    // The 25 is written into the text, not filled in, so a change of that amount elsewhere has to
    // be repeated here.
    text("MG_bet_low_money", "Vous êtes dans une mauvaise passe!\nMisez gratuitement 25 pièces.");
    text("challenge_recieved_label_mise", "Mise: ");
    text("challenge_button_accept", "Accepter");
    text("challenge_button_cancel", "Annuler le défi");
    text("challenge_button_refuse", "Refuser");
    text("challenge_button_view_result", "Voir le résultat");
    // The arguments go in the order opponent, game, stake. The stake is a text here and comes out
    // quoted, while the next entry takes a whole number: 10 gives "misé 10 pièce".
    text("challenge_sent", "Vous avez défié %s au jeu %q et vous avez misé %q.");
    text("challenge_sent_money", "Vous avez défié %s au jeu %q et vous avez misé %d pièce");
    text("MG_score", "Cumul hebdomadaire: ");
    text("MG_gagne", "Gagné !");
    text("MG_perdu", "Perdu ! Vous perdez votre mise.");
    text("MG_egalite", "Égalité ! Votre mise vous est rendue.");
    text("MG_bonus", "Bonus +");
    text("error_adress", "Cette adresse e-mail n'est pas valide.\nVérifiez-la puis réessayez.");
    text("error_network", "Aucune connexion à Internet.\nConnectez-vous pour créer votre compte.");
    // Adjacent literals join into one string, so the space before the first closing quote is what
    // keeps "pour" and "continuer" apart.
    text("error_offline_game_count_exceded",
         "Vous avez joué toutes les parties permises hors connexion : connectez-vous pour "
         "continuer.");
    text("error_double_session",
         "Tout recommencer ? Les informations qui n'ont pas été sauvegardées seront perdues.");
    auto net = Table::make();
    // These two messages each serve two codes; editing one changes both the general entry and its
    // "lostpassword_" counterpart.
    const char* sendFailed = "Erreur : l'e-mail n'a pas pu être envoyé, réessayez plus tard.";
    const char* noAccount = "Erreur : aucun compte n'utilise cette adresse e-mail.";
    net->set("nickname_exists", "Erreur : ce pseudo est déjà utilisé.");
    net->set("email_exists", "Erreur : cette adresse e-mail est déjà utilisée.");
    net->set("email_doesnt_exist", noAccount);
    net->set("incorrect_password", "Erreur : le mot de passe est incorrect.");
    net->set("missing_user", "Erreur : vous n'êtes pas identifié.");
    net->set("already_invited", "Erreur : vous avez déjà invité cet ami.");
    net->set("already_friend", "Erreur : vous êtes déjà amis.");
    net->set("adding_yourself", "Erreur : vous ne pouvez pas vous inviter vous-même.");
    net->set("problem_sending_email", sendFailed);
    net->set("lostpassword_problem_sending_email", sendFailed);
    net->set("lostpassword_no_such_email", noAccount);
    net->set("lostpassword_email_sent_already",
             "Erreur : un nouveau mot de passe vous a déjà été envoyé par e-mail.");
    net->set("problem_cnx", "Erreur : la connexion au serveur a échoué.");
    net->set("maintenance", "Le serveur est en maintenance : revenez dans quelques instants.");
    // A message takes two lookups: "neterror_strings" first, then the code, for example
    // "email_exists".
    t->set("neterror_strings", Value(net));
    text("popup_confirm_quit", "Quitter");
    text("popup_confirm_quit_text", "Voulez-vous vraiment quitter le jeu ?");
    text("popup_button_cancel", "Annuler");
    text("popup_button_validate", "Quitter");
    return Value(t);
}

const corelib::ModuleRegistration reg("scripts.core.strings", [] { return table(); });

}  // namespace

Value table() {
    // A local static is initialised on the first call, whatever order the statics of different
    // files are set up in, and only once even with several threads. As callers share the record, a
    // change made through it is seen by all of them.
    static const Value t = build();
    return t;
}

}  // namespace app::strings
