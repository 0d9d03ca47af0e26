/*
 * Checks that a table is stored in Documents as two files, its JSON text and a companion named
 * with an H in front that holds the MD5 of that text, and that loading returns the table only when
 * the two agree. A save goes through several steps, and a load that finds one cut short has to
 * finish it or fall back on the older pair. The tests spoil or remove one half by hand, and use a
 * hook to stop a save midway.
 */
#include "corelib/tools/loadSave.h"

#include <sys/stat.h>

#include "corelib/net/websvcFixture.h"
#include "engine/digest.h"

namespace {

using corelib::loadSave::loadTableAndCheck;
using corelib::loadSave::saveTableAndEncryptedVersion;
using engine::BaseDir;
using engine::Value;
namespace files = engine::files;

class LoadSaveTest : public websvc_test::WebsvcTest {};

// The number tells versions of the record apart, and the accented letter puts a character of more
// than one UTF-8 byte under the digest.
Value record(int n) { return Value(engine::Table::object({{"n", n}, {"name", "léa"}})); }

TEST_F(LoadSaveTest, SavedPairLoadsBackAndCompanionIsTheDigestOfTheBytes) {
    saveTableAndEncryptedVersion(record(1), "netCore");
    std::string data = documents("netCore");
    EXPECT_EQ(data, engine::toJson(record(1)));
    EXPECT_EQ(documents("HnetCore"), engine::digest::md5Hex(data));
    EXPECT_EQ(documents("HnetCore").size(), 32u);
    EXPECT_EQ(loadTableAndCheck("netCore").get("n").asNumber(), 1);
    // Nothing is left aside, and both files are the user's alone.
    EXPECT_FALSE(files::exists("netCore.pending", BaseDir::Documents));
    for (auto name : {"netCore", "HnetCore"}) {
        struct stat st {};
        ASSERT_EQ(::stat(files::path(name, BaseDir::Documents)->c_str(), &st), 0);
        // The mask 077 picks the permission bits of group and others: mode 0600 passes, while 0644
        // would leave 044.
        EXPECT_EQ(st.st_mode & 077, 0u) << name;
    }
}

TEST_F(LoadSaveTest, RefusesAChangedOrMissingCompanionAndAnEditedFile) {
    saveTableAndEncryptedVersion(record(1), "sessionStore");
    std::string digest = documents("HsessionStore");
    std::string upper = digest;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The comparison is exact, so the right digest in upper case or with a line feed after it is
    // refused just like a wrong one.
    for (std::string bad : {upper, digest + "\n", std::string("0") + digest.substr(1)}) {
        files::writeFile("HsessionStore", bad, BaseDir::Documents);
        EXPECT_TRUE(loadTableAndCheck("sessionStore").isNil()) << bad;
    }
    EXPECT_TRUE(engine::logcapture::contains("les fichiers ne sont pas les mêmes"));

    files::remove("HsessionStore", BaseDir::Documents);
    EXPECT_TRUE(loadTableAndCheck("sessionStore").isNil());
    EXPECT_TRUE(engine::logcapture::contains("pas de version encryptée"));

    // One byte edited by hand is refused; the owner's next save makes it whole.
    saveTableAndEncryptedVersion(record(1), "sessionStore");
    std::string text = documents("sessionStore");
    // The value of n holds the one 1 in the text, so the result is still good JSON and just the
    // digest can give the change away.
    text[text.find('1')] = '2';
    files::writeFile("sessionStore", text, BaseDir::Documents);
    EXPECT_TRUE(loadTableAndCheck("sessionStore").isNil());
    saveTableAndEncryptedVersion(record(3), "sessionStore");
    EXPECT_EQ(loadTableAndCheck("sessionStore").get("n").asNumber(), 3);
}

TEST_F(LoadSaveTest, MissingArgumentsOrBrokenJsonGiveNothing) {
    saveTableAndEncryptedVersion(Value(), "x");
    saveTableAndEncryptedVersion(record(1), "");
    EXPECT_TRUE(files::list("", BaseDir::Documents).empty());
    EXPECT_TRUE(loadTableAndCheck("x").isNil());

    files::writeFile("x", "{broken", BaseDir::Documents);
    // The digest fits the broken text, so the pair passes that check and the nil has to come from
    // parsing.
    files::writeFile("Hx", engine::digest::md5Hex("{broken"), BaseDir::Documents);
    EXPECT_TRUE(loadTableAndCheck("x").isNil());
}

TEST_F(LoadSaveTest, SameRecordTwiceGivesTheSameCompanion) {
    saveTableAndEncryptedVersion(record(5), "notifData");
    std::string first = documents("HnotifData");
    saveTableAndEncryptedVersion(record(5), "notifData");
    // Nothing but the content goes into the companion, no time or counter, so an unchanged record
    // keeps its digest.
    EXPECT_EQ(documents("HnotifData"), first);
}

// A crash after any step of a save leaves the old pair or the new one.
TEST_F(LoadSaveTest, ACrashMidSaveLeavesTheOldOrTheNewPair) {
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        saveTableAndEncryptedVersion(record(1), "netUsers");
        // The hook is armed after record 1 is whole on disk, and it fires once: the save of record
        // 7 below goes through without disarming it.
        corelib::loadSave::testing::crashAfterStep(step);
        EXPECT_THROW(saveTableAndEncryptedVersion(record(2), "netUsers"),
                     corelib::loadSave::testing::SimulatedCrash);
        Value loaded = loadTableAndCheck("netUsers");
        ASSERT_TRUE(loaded.isTable());
        double n = loaded.get("n").asNumber();
        EXPECT_TRUE(n == 1 || n == 2);
        // From step 2 on the new pair is complete on disk, so the load must bring out record 2.
        // After step 1 either record is allowed.
        if (step >= 2) {
            EXPECT_EQ(n, 2);
        }  // the new pair was complete
        // The load finished the interrupted save: the pair in place is whole.
        EXPECT_EQ(documents("HnetUsers"), engine::digest::md5Hex(documents("netUsers")));
        // A second load must agree with the first, which has already settled the files.
        EXPECT_EQ(loadTableAndCheck("netUsers").get("n").asNumber(), n);
        // The next save goes through as usual.
        saveTableAndEncryptedVersion(record(7), "netUsers");
        EXPECT_EQ(loadTableAndCheck("netUsers").get("n").asNumber(), 7);
    }
}

TEST_F(LoadSaveTest, ACrashOnTheFirstEverSaveLeavesNothingOrTheNewPair) {
    corelib::loadSave::testing::crashAfterStep(1);
    EXPECT_THROW(saveTableAndEncryptedVersion(record(2), "netCore"),
                 corelib::loadSave::testing::SimulatedCrash);
    // There is no older pair to fall back on, so a first save stopped at step 1 counts as nothing
    // saved.
    EXPECT_TRUE(loadTableAndCheck("netCore").isNil());
    corelib::loadSave::testing::crashAfterStep(2);
    EXPECT_THROW(saveTableAndEncryptedVersion(record(2), "netCore"),
                 corelib::loadSave::testing::SimulatedCrash);
    EXPECT_EQ(loadTableAndCheck("netCore").get("n").asNumber(), 2);
}

}  // namespace
