/*
 * Tests the device module: fixed platform facts, the stored device id, the locale taken from the
 * environment and accelerometer events. The module keeps global state, so the fixture resets it
 * around each test and clears the locale variables. The id tests point the documents folder at the
 * fixture's directory before asking for an id, and reset in between to act out a restart.
 */
#include "engine/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/log.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

class DeviceTest : public ::testing::Test {
  protected:
    // The folder is removed but not created, so the first id is made with a documents folder that
    // does not exist yet.
    void SetUp() override {
        device::reset();
        dir_ = fs::temp_directory_path() / ("kidsapp_device_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            const char* old = std::getenv(v);
            // The value is copied because the unsetenv below may invalidate getenv's pointer;
            // nullopt keeps "was unset" apart from "was empty".
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(v);
        }
    }
    void TearDown() override {
        // Variables that were unset are unset again, not left as empty strings.
        for (auto& [k, v] : saved_) v ? ::setenv(k.c_str(), v->c_str(), 1) : ::unsetenv(k.c_str());
        fs::remove_all(dir_);
        device::reset();
    }
    fs::path dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DeviceTest, FixedFacts) {
    EXPECT_EQ(device::platformName(), "Linux");
    EXPECT_FALSE(device::isSimulator());
    EXPECT_EQ(device::orientation(), "landscapeRight");
    EXPECT_FALSE(device::platformVersion().empty());
    EXPECT_FALSE(device::architecture().empty());
    device::setAppInfo("kidsapp", "1.2.3");
    EXPECT_EQ(device::info("appVersionString"), "1.2.3");
    EXPECT_EQ(device::info("platformName"), "Linux");
    EXPECT_EQ(device::info("no such key"), "");
    device::setPixelSize(1200, 800);
    EXPECT_EQ(device::pixelWidth(), 1200);
    EXPECT_EQ(device::textureMemoryUsed(), 0);
    // The provider replaces the default 0, and info() gives its number as text.
    device::setTextureMemoryProvider([] { return 4096LL; });
    EXPECT_EQ(device::info("textureMemoryUsed"), "4096");
}

TEST_F(DeviceTest, DeviceIdIsMadeOnceAndKept) {
    device::setDocumentsDir(dir_.string());
    std::string id = device::deviceId();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(device::deviceId(), id);
    EXPECT_EQ(fs::status(dir_ / ".deviceid").permissions() & fs::perms::others_read,
              fs::perms::none);
    // Dropping the state in memory forces the next id to come from the file.
    device::reset();
    device::setDocumentsDir(dir_.string());
    EXPECT_EQ(device::deviceId(), id) << "a restart keeps the id";

    // Another install (another folder) gets another id; a damaged file a new one.
    device::setDocumentsDir((dir_ / "other").string());
    EXPECT_NE(device::deviceId(), id);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // id is read.
    std::ofstream(dir_ / ".deviceid") << "garbage";
    device::setDocumentsDir(dir_.string());
    std::string fresh = device::deviceId();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, id);
}

// A damaged id cannot name the old account again: it is logged and kept aside,
// and the new id is written whole (no temporary file left beside it).
TEST_F(DeviceTest, DamagedDeviceIdIsLoggedAndKeptAside) {
    // The 31 letters 'a' are all valid hexadecimal digits, so that case fails on length alone; why
    // is the reason expected in the log.
    struct Case {
        const char* label;
        std::string content;  // empty with folder set: the name is a folder
        bool folder;
        const char* why;
    } cases[] = {
        {"garbage", "garbage", false, "does not hold 32 hexadecimal digits"},
        {"cut", std::string(31, 'a'), false, "does not hold 32 hexadecimal digits"},
        {"empty", "", false, "it is empty"},
        {"folder", "", true, "it is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        if (c.folder)
            fs::create_directories(dir_ / ".deviceid" / "inner");
        else
            std::ofstream(dir_ / ".deviceid") << c.content;
        // Cleared for each case, or an earlier case's message could satisfy the checks below.
        logcapture::clear();
        device::reset();
        device::setDocumentsDir(dir_.string());
        std::string id = device::deviceId();
        EXPECT_EQ(id.size(), 32u);
        EXPECT_TRUE(logcapture::contains("[DEVICE] the device id in " +
                                         (dir_ / ".deviceid").string() + " is damaged ("))
            << c.label;
        EXPECT_TRUE(logcapture::contains(c.why));
        std::ifstream in(dir_ / ".deviceid");
        std::string kept{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(kept, id + "\n");
        if (c.folder) {
            // The inner folder shows that the whole tree was moved aside, not replaced by an empty
            // folder.
            EXPECT_TRUE(fs::is_directory(dir_ / ".deviceid.damaged" / "inner"));
        } else {
            std::ifstream aside(dir_ / ".deviceid.damaged");
            // For the empty case a missing file would read the same; the directory listing below
            // proves that it exists.
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), c.content);
        }
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".deviceid", ".deviceid.damaged"}));
    }
    // A sound id with a line break (as written) is no damage.
    logcapture::clear();
    // The folder still holds the id written by the last case, so both reads here meet an intact
    // file.
    device::reset();
    device::setDocumentsDir(dir_.string());
    std::string id = device::deviceId();
    device::reset();
    device::setDocumentsDir(dir_.string());
    EXPECT_EQ(device::deviceId(), id);
    EXPECT_FALSE(logcapture::contains("damaged"));
}

TEST_F(DeviceTest, LocaleFromTheEnvironment) {
    EXPECT_EQ(device::interfaceLanguage(), "en");
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    // "fr_FR.UTF-8" loses its encoding suffix and splits at the underscore into fr and FR.
    auto l = device::locale();
    EXPECT_EQ(l.country, "FR");
    EXPECT_EQ(l.identifier, "fr_FR");
    EXPECT_EQ(l.language, "fr");
    EXPECT_EQ(device::interfaceLanguage(), "fr");
    ::setenv("LC_ALL", "de_CH", 1);
    // LANG still says fr_FR, so CH shows that LC_ALL wins, and that the environment is read again
    // without a reset.
    EXPECT_EQ(device::locale().country, "CH");
    ::setenv("LANGUAGE", "es:en", 1);
    // The first entry of the LANGUAGE list beats the de from LC_ALL.
    EXPECT_EQ(device::interfaceLanguage(), "es");
}

TEST_F(DeviceTest, AccelerometerEventsComeFromPoll) {
    std::vector<double> seen;
    int a = device::addAccelerometerListener(
        [&](const device::AccelerometerEvent& e) { seen.push_back(e.xGravity); });
    // Declared before the lambda, which captures it by reference and reads the id assigned by the
    // time poll() runs.
    int b = 0;
    b = device::addAccelerometerListener([&](const device::AccelerometerEvent& e) {
        seen.push_back(-e.xGravity);
        device::removeAccelerometerListener(b);  // removing itself while the event goes round
    });
    device::AccelerometerEvent ev;
    ev.xGravity = 0.25;
    device::injectAccelerometer(ev);
    // Injecting only queues the event; listeners run inside poll().
    EXPECT_TRUE(seen.empty());
    device::poll();
    EXPECT_EQ(seen, (std::vector<double>{0.25, -0.25}));
    device::injectAccelerometer(ev);
    device::poll();
    // Two values from the first round plus one from a, since b has removed itself.
    EXPECT_EQ(seen.size(), 3u);
    device::removeAccelerometerListener(a);
    EXPECT_EQ(device::accelerometerListenerCount(), 0u);
}

}  // namespace
