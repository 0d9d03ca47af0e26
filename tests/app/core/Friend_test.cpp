// Friend rows drawn into a table view on the running app, with avatars from a
// local server of this test.
#include "app/core/Friend.h"

#include <gtest/gtest.h>

#include "app/gameConf/gameConf.h"
#include "devserver/server.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/widgets.h"
#include "support/appHarness.h"

namespace {

using app::Friend;
using engine::Value;
namespace friends = app::friends;

TEST(FormatScore, GroupsTheDigitsByThrees) {
    // Groups are counted from the right: 123456 gets one space and none in front, the minus sign
    // is not counted as a digit, and a fraction follows the last group unchanged.
    const std::pair<double, const char*> cases[] = {{1234567, "1 234 567"}, {123456, "123 456"},
                                                    {999, "999"},           {1000, "1 000"},
                                                    {-1234, "-1 234"},      {0, "0"},
                                                    {1234.5, "1 234.5"},    {12, "12"}};
    for (auto [n, text] : cases) EXPECT_EQ(app::formatScore(n), text) << n;
}

// Ties friends to table rows by index: add() notes the friend in byRow, the table's render
// callback draws it, and the resulting group is kept in groups for the checks.
class FriendRows : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::AppOptions o;
        o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
        h = std::make_unique<testsupport::AppHarness>(o);
        // The app has to have reached its home screen before the test puts its own table on the
        // stage.
        ASSERT_TRUE(h->runUntil(
            [] { return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN(); }));
        // The settings and ladder state of friends are shared by the whole program, so they are
        // reset here and again in TearDown.
        friends::resetForTests();
        friends::settings().customFont = "Comic Neue";
        engine::widget::TableViewOptions t;
        t.scroll.width = 320;
        t.scroll.height = 400;
        t.onRowRender = [this](const engine::widget::RowEvent& e) {
            auto it = byRow.find(e.row->index);
            // A row without a friend is left undrawn. Drawing a row again replaces the group kept
            // for it.
            if (it != byRow.end()) groups[e.row->index] = it->second->displayInRow(e, ladder);
        };
        table = engine::widget::newTableView(nullptr, t);
    }
    void TearDown() override {
        friends::resetForTests();
        // The table goes before the harness, because it belongs to the app that the harness runs.
        table.reset();
        h.reset();
    }

    std::shared_ptr<Friend> add(Value record, bool frame = true) {
        auto f = Friend::create(record);
        // Rows count from 1 and are drawn during insertRow, so the friend must be stored under the
        // coming index first.
        byRow[table->getNumRows() + 1] = f;
        table->insertRow({});
        // Without the frame the app's loop does not run here, which lets a test change rows before
        // any avatar can arrive.
        if (frame) h->frames(1);
        return f;
    }
    static Value rec(const std::string& id, double score, Value extra = Value()) {
        Value r(engine::Table::object(
            {{"user_id", id}, {"id", id}, {"name", "Sam " + id}, {"xp", 3}, {"score", score}}));
        // Applied last, so a test can override a standard field as well as add one.
        if (extra.isTable())
            for (const auto& [k, v] : extra.asTable()->entries()) r.set(k, v);
        return r;
    }
    // Takes a null group, so a row that was not drawn shows up as a failed check and not as a
    // crash.
    static engine::DisplayObjectRef in(const std::shared_ptr<engine::Group>& g,
                                       std::string_view name) {
        return g ? g->findByName(name) : nullptr;
    }

    std::unique_ptr<testsupport::AppHarness> h;
    std::shared_ptr<engine::widget::TableView> table;
    std::map<int, std::shared_ptr<Friend>> byRow;
    // Holds its own reference, so a group can still be examined after its row is deleted.
    std::map<int, std::shared_ptr<engine::Group>> groups;
    bool ladder = true;
};

TEST_F(FriendRows, LadderPlacesAndAPlainRowAfterThem) {
    // The scores run from 4999 down to 4996, so the fourth row shows "4 996".
    for (int i = 1; i <= 4; ++i) add(rec("friend_" + std::to_string(i), 5000 - i));
    for (auto [rank, place] : {std::pair{1, "gold"}, {2, "silver"}, {3, "bronze"}, {4, "other"}}) {
        auto g = groups[rank];
        ASSERT_TRUE(g) << rank;
        EXPECT_TRUE(in(g, std::string("challenge_bare_") + place)) << rank;
        EXPECT_EQ(g->children().front(), in(g, std::string("challenge_bare_") + place))
            << "the background lies at the bottom";
        EXPECT_EQ(bool(in(g, std::string("challenge_blason_") + place)), rank <= 3) << rank;
        auto r = std::dynamic_pointer_cast<engine::Text>(in(g, "friendRank"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->text(), std::to_string(rank));
        EXPECT_TRUE(in(g, "challenge_star")) << "a placeholder avatar brings its star at once";
        EXPECT_FALSE(in(g, "friendChallenge")) << "no challenge count, no button";
    }
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Text>(in(groups[4], "friendScore"))->text(),
              "4 996");
    EXPECT_TRUE(friends::isLadder);
    EXPECT_EQ(friends::offsetX, 20);

    ladder = false;
    // Drawing this row switches the shared ladder flag and brings the offset from 20 back to 0.
    add(rec("friend_5", 12));
    EXPECT_FALSE(friends::isLadder);
    EXPECT_EQ(friends::offsetX, 0);
    EXPECT_FALSE(in(groups[5], "challenge_bare_other"));
    EXPECT_EQ(groups[5]->x, -6);
    EXPECT_EQ(groups[5]->y, -10);
    EXPECT_EQ(friends::rowIndex().size(), 5u);
}

TEST_F(FriendRows, ChallengeButtons) {
    friends::settings().FEATURE_CHALLENGE = true;
    std::vector<std::shared_ptr<Friend>> defied;
    friends::settings().defyFriend = [&](const std::shared_ptr<Friend>& f) { defied.push_back(f); };
    ladder = false;
    // A count of 0 differs from no count at all, which gives no button.
    auto zero = add(rec("friend_1", 10, Value(engine::Table::object({{"defyCount", 0}}))));
    auto b = std::dynamic_pointer_cast<engine::widget::Button>(in(groups[1], "friendChallenge"));
    ASSERT_TRUE(b) << "a count of 0 still shows the button";
    EXPECT_EQ(b->getLabel(), "0");
    // Taps the middle of the button as it lies on the screen, so the whole way from touch to
    // defyFriend is tested.
    const auto bb = b->contentBounds();
    h->tap((bb.xMin + bb.xMax) / 2, (bb.yMin + bb.yMax) / 2);
    ASSERT_EQ(defied.size(), 1u);
    EXPECT_EQ(defied[0], zero);

    friends::settings().FEATURE_CHALLENGE = false;
    // The setting is read when a row is drawn, so this row follows the new value.
    add(rec("friend_2", 10, Value(engine::Table::object({{"defyCount", 4}}))));
    auto plain = in(groups[2], "friendChallenge");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(std::dynamic_pointer_cast<engine::widget::Button>(plain))
        << "challenges off: a plain picture";
}

TEST_F(FriendRows, AvatarsArriveOnlyInTheirLiveRow) {
    devserver::Server server;
    server.addStaticDir("avatars", "/avatars/",
                        std::string(KIDSAPP_TEST_RESOURCES) + "/Assets/slide_multi");
    ASSERT_TRUE(server.start());
    const std::string url = server.baseUrl() + "/avatars/friend_avatar_placeholder.png";
    // rec() gives both ids the same value; here id is set apart from user_id so that the two can
    // disagree.
    auto withUrl = [&](const std::string& userId, const std::string& id) {
        Value r = rec(userId, 100);
        r.set("id", id);
        r.set("avatarUrl", url);
        return r;
    };
    add(withUrl("friend_1", "friend_1"), false);
    add(withUrl("friend_2", "friend_2"), false);  // its row goes before the picture comes
    add(withUrl("friend_3", "friend_9"), false);  // the file names another id
    add(withUrl("friend_4", "../x"), false);      // a name that leaves the temporary folder
    ASSERT_TRUE(groups[2]) << "rows are drawn as they are inserted";
    EXPECT_FALSE(in(groups[1], "challenge_star")) << "the star waits for the avatar";
    // Deleted before a frame has run, so the picture for this row arrives when its row is gone.
    table->deleteRow(2);
    // Rows 1 to 3 ask for their picture, the deleted one included; the fourth never sends a
    // request.
    ASSERT_TRUE(h->runUntil([&] { return server.requestCount("avatars") >= 3; }, 20000));
    h->runUntil([&] { return bool(in(groups[1], "friendAvatar")); }, 5000);
    // A few more frames give late pictures the chance to land in the wrong place before the
    // checks.
    h->frames(3);

    EXPECT_EQ(server.requestCount("avatars"), 3u) << "the refused id fetched nothing";
    auto avatar = in(groups[1], "friendAvatar");
    ASSERT_TRUE(avatar);
    EXPECT_NEAR(avatar->width() * avatar->xScale, 25, 0.01);
    // The 20 is the ladder offset, as these rows are drawn with ladder left at true.
    EXPECT_DOUBLE_EQ(avatar->x, 37.5 + 20);
    EXPECT_TRUE(in(groups[1], "challenge_star"));
    EXPECT_FALSE(in(groups[2], "challenge_star")) << "a gone row gets no star";
    EXPECT_FALSE(in(groups[3], "friendAvatar"));
    EXPECT_FALSE(in(groups[3], "challenge_star"));
    // Nothing left lying on the stage by the pictures that found no row.
    int loose = 0;
    for (const auto& c : engine::display::stage().children()) loose += c->name == "friendAvatar";
    EXPECT_EQ(loose, 0);
    EXPECT_TRUE(in(groups[4], "friendAvatar")) << "a refused id shows the placeholder";
    EXPECT_TRUE(h->logged("refusing the avatar file name"));
}

TEST(FriendRecords, TestFriendAndSorting) {
    testsupport::AppHarness h;
    // Without a record, create() makes up a test friend: ids beginning with "friend_" and a score
    // from 1 to 999999.
    auto t = Friend::create();
    EXPECT_EQ(t->id.rfind("friend_", 0), 0u);
    EXPECT_EQ(t->user_id.rfind("friend_", 0), 0u);
    EXPECT_GE(t->score, 1);
    EXPECT_LE(t->score, 999999);
    EXPECT_FALSE(t->defyCount);
    EXPECT_TRUE(t->refreshEnabled);
    std::vector<std::shared_ptr<Friend>> list;
    for (double s : {5.0, 50.0, 20.0})
        list.push_back(Friend::create(Value(engine::Table::object({{"score", s}}))));
    // Sorts the caller's list in place, highest first, and returns that same list: 5, 50, 20
    // becomes 50, 20, 5.
    auto& sorted = Friend::sortByScore(list);
    EXPECT_EQ(&sorted, &list);
    EXPECT_EQ(list[0]->score, 50);
    EXPECT_EQ(list[2]->score, 5);
}

}  // namespace
