/*
 * Drives the shared session log and the saved records through their public calls, then checks what
 * can be read back. The log tests drop the live manager with resetSessionManager, so the next
 * sessionManager() call has to load what was stored. The record tests save, spoil or reset their
 * JSON files and load fresh objects from them.
 */
#include "app/net/sessionManager.h"

#include "app/net/netRecords.h"
#include "corelib/net/websvcFixture.h"
#include "corelib/tools/Debug.h"
#include "engine/digest.h"

namespace {

using app::sessionManager;
using engine::Value;

class SessionTest : public websvc_test::WebsvcTest {};

TEST_F(SessionTest, GamesAndBuyActionsShareOneNumbering) {
    auto& s = sessionManager();
    EXPECT_EQ(s.getCount(), 0);
    s.storeSeed(Value(77));
    for (int i = 0; i < 3; ++i) {
        s.startGame(Value("dice"), Value(10 + i), Value(false), Value(77));
        s.addLastAction(Value(0.5), Value(0.25), Value(i == 0 ? Value(true) : Value("true")));
        s.addDiceElement(Value(6));
        s.addFullRandomElement(Value(1), Value(0.75));
        s.storeGameData("level", Value(i));
        s.logPlayer(Value(5), Value(6));  // a device, not the simulator: nothing
        s.endGame(Value("won"), Value(3));
    }
    s.addBuyAction(Value(20));
    // The three games took game1 to game3, so the purchase becomes game4 and the count covers both
    // kinds.
    EXPECT_EQ(s.getCount(), 4);

    // What was saved is what the next run reads.
    app::resetSessionManager();
    Value d = sessionManager().getSessionData();
    EXPECT_EQ(d.get("seed").asNumber(), 77);
    Value games = d.get("games");
    Value g1 = games.get("game1");
    EXPECT_EQ(g1.get("game").asString(), "dice");
    EXPECT_EQ(g1.get("bet").asNumber(), 10);
    // The false passed to startGame is not stored as false: the key is absent.
    EXPECT_TRUE(g1.get("init").isNil());
    // endGame received only one amount, 3, which lands in gpWon; the omitted second amount is
    // stored as 0 rather than left out.
    EXPECT_EQ(g1.get("gpWon").asNumber(), 3);
    EXPECT_EQ(g1.get("ppWon").asNumber(), 0);
    EXPECT_EQ(g1.get("day").asString().size(), 1u);
    EXPECT_TRUE(g1.get("finalGp").isNil());
    // The list keeps call order: 0.25 came from addLastAction's second argument, then 6 from
    // addDiceElement.
    EXPECT_EQ(engine::toJson(g1.get("randValues")), "[0.25,6]");
    EXPECT_EQ(engine::toJson(g1.get("fullRandValues")), "[1,0.75]");
    EXPECT_EQ(engine::toJson(g1.get("results")), "[1]");
    // A result flag given as a text is not true.
    EXPECT_EQ(engine::toJson(games.get("game2").get("results")), "[0]");
    EXPECT_EQ(games.get("game4").get("type").asString(), "buypp");
    EXPECT_EQ(games.get("game4").get("pp").asNumber(), 20);
    EXPECT_TRUE(games.get("game5").isNil());

    // The reset has to reach the stored copy as well, so the count is read again after a reload.
    sessionManager().resetSessionData();
    EXPECT_EQ(sessionManager().getCount(), 0);
    app::resetSessionManager();
    EXPECT_EQ(sessionManager().getCount(), 0);
}

TEST_F(SessionTest, EndWithoutStartAndARefusedStore) {
    // With no game open, endGame still creates game1, but it holds only the result and the two
    // amounts, with no game name or bet.
    sessionManager().endGame(Value("lost"));
    Value g = sessionManager().data().get("games").get("game1");
    ASSERT_TRUE(g.isTable());
    EXPECT_EQ(engine::toJson(g), R"({"result":"lost","gpWon":0,"ppWon":0})");

    // A store whose companion does not match is not read; the log starts empty.
    engine::files::writeFile("HsessionStore", "0000", engine::BaseDir::Documents);
    app::resetSessionManager();
    EXPECT_EQ(sessionManager().getCount(), 0);
    sessionManager().addBuyAction();
    // Numbering starts again at game1 although an entry of that name was stored before, and a
    // purchase without an amount is logged as 0.
    EXPECT_EQ(sessionManager().getSessionData().get("games").get("game1").get("pp").asNumber(), 0);
}

TEST_F(SessionTest, RecordsFilesAndDefaults) {
    using app::ApplicationData;
    using app::ConnectionData;
    Value ser = ApplicationData().getSerializableObject();
    EXPECT_EQ(ser.get("major_version").asNumber(), 1);
    EXPECT_EQ(ser.get("minor_version").asNumber(), 0);
    EXPECT_EQ(ser.get("notification_id").asString(), "");

    ApplicationData a;
    a.majorVersion = Value(3);
    a.minorVersion = Value(4);
    a.save();
    EXPECT_EQ(engine::parseJson(documents("appdata.json")).get("majorVersion").asNumber(), 3);
    EXPECT_EQ(ApplicationData::loadFromFile().minorVersion.asNumber(), 4);
    // Text that does not parse must give a default record, version 1, and not the 3 saved just
    // before.
    engine::files::writeFile("appdata.json", "{broken", engine::BaseDir::Documents);
    EXPECT_EQ(ApplicationData::loadFromFile().majorVersion.asNumber(), 1);

    // The token hashes the address directly followed by the password, with no separator between
    // them.
    EXPECT_EQ(ConnectionData::createToken("a@b.c", "pw"), engine::digest::sha1Hex("a@b.cpw"));
    ConnectionData c;
    c.email = Value("a@b.c");
    c.user_token = Value("t");
    c.connectionMethods = Value(app::ConnectionMethods::EMAIL_VALUE);
    c.save();
    Value file = engine::parseJson(documents("connectdata.json"));
    EXPECT_EQ(file.asTable()->entries().size(), 3u);  // no Facebook token on disk
    ConnectionData back = ConnectionData::loadFromFile();
    EXPECT_EQ(back.email.asString(), "a@b.c");
    EXPECT_EQ(back.connectionMethods.asNumber(), 1);
    EXPECT_EQ(ConnectionData::loadFromFile("missing.json").email.asString(), "");
    EXPECT_EQ(app::ConnectionMethods::valueKeyEnum().get("2").asString(), "FB");

    auto up = app::ContentUpdate::createFromStream(
        engine::parseJson(R"({"major_version":2,"minor_version":"x","hp_prices":{"1":"50"}})"));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->majorVersion.asNumber(), 2);
    // A version that is not a number becomes nil without making the whole update fail.
    EXPECT_TRUE(up->minorVersion.isNil());
    // Both the key "1" and the price "50" arrive as texts and are read as the integers 1 and 50.
    EXPECT_EQ(up->energyPrices.at(1), 50);
    EXPECT_FALSE(app::ContentUpdate::createFromStream(Value()));

    const auto& nc = app::networkConstants();
    EXPECT_EQ(nc.APP_ID, "fbapp");
    EXPECT_EQ(nc.FAKE_TOKEN, "fake-fb");
}

TEST_F(SessionTest, RecordResetsNeedTheDebugLogger) {
    using app::ApplicationData;
    using app::ConnectionData;
    auto& debug = corelib::debugLogger();
    const bool was = debug.DEBUG_ENABLED;
    // The flag is shared by the whole process, so the destructor puts the old value back however
    // the test body is left.
    struct Restore {
        bool v;
        ~Restore() { corelib::debugLogger().DEBUG_ENABLED = v; }
    } restore{was};

    ApplicationData a;
    a.majorVersion = Value(3);
    a.save();
    ConnectionData c;
    c.email = Value("a@b.c");
    c.user_token = Value("t");
    c.connectionMethods = Value(app::ConnectionMethods::EMAIL_VALUE);
    c.save();

    debug.DEBUG_ENABLED = false;  // a release: the records and their files stay
    a.reset();
    c.reset();
    // The objects in memory and the files are checked separately, since a reset could spare one
    // and clear the other.
    EXPECT_EQ(a.majorVersion.asNumber(), 3);
    EXPECT_EQ(c.email.asString(), "a@b.c");
    EXPECT_EQ(ApplicationData::loadFromFile().majorVersion.asNumber(), 3);
    EXPECT_EQ(ConnectionData::loadFromFile().email.asString(), "a@b.c");

    debug.DEBUG_ENABLED = true;
    a.reset();
    c.reset();
    // A fresh load shows that reset rewrote the file: the saved 3 is back to the default 1.
    EXPECT_EQ(ApplicationData::loadFromFile().majorVersion.asNumber(), 1);
    ConnectionData back = ConnectionData::loadFromFile();
    EXPECT_EQ(back.email.asString(), "");
    EXPECT_EQ(back.user_token.asString(), "");
    EXPECT_EQ(back.connectionMethods.asNumber(), 0);
}

}  // namespace
