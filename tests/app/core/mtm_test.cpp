// The texture-memory monitor on the running app: what it records through the
// display engine's hooks and what its report says.
#include "app/core/mtm.h"

#include <gtest/gtest.h>

#include "app/gameConf/gameConf.h"
#include "app/tools/CommonUI.h"
#include "app/tools/SheetHelper.h"
#include "devserver/server.h"
#include "engine/device.h"
#include "engine/net.h"
#include "engine/scene.h"
#include "support/appHarness.h"

namespace {

namespace mtm = app::mtm;

// addCommas() works on text and groups characters in threes from the right. The sign counts as a
// character, so "-123" becomes "-,123", and an empty string stays empty.
TEST(TextureMonitorNumbers, CommasAndWidths) {
    const std::pair<const char*, const char*> commas[] = {
        {"0", "0"},        {"999", "999"}, {"1000", "1,000"},  {"1234567", "1,234,567"},
        {"-123", "-,123"}, {"", ""},       {"12345", "12,345"}};
    for (auto [in, out] : commas) EXPECT_EQ(mtm::addCommas(in), out) << in;
    // The grouped number is filled with blanks on the left to nine characters: "1,024" has five
    // and gets four blanks. "12,345,678" already has ten and is left whole, and in "-2,048" the
    // sign counts towards the width.
    EXPECT_EQ(mtm::formatNumber(1024), "    1,024 bytes ");
    EXPECT_EQ(mtm::formatNumber(0), "        0 bytes ");
    EXPECT_EQ(mtm::formatNumber(12345678), "12,345,678 bytes ") << "no blanks past nine";
    EXPECT_EQ(mtm::formatNumber(-2048), "   -2,048 bytes ");
}

TEST(TextureMonitor, RecordsWhatIsMadeAndReportsWhatIsHeld) {
    testsupport::AppOptions o;
    o.preferencesJson = R"({"primaryLanguage": "en", "secondaryLanguage": "en"})";
    testsupport::AppHarness h(o);
    // Waits for the home screen before the monitor is loaded, so the pictures made during the
    // start are not among the records.
    ASSERT_TRUE(h.runUntil(
        [] { return engine::composer().currentName() == app::gameConfLoader().HOMESCREEN(); }));
    mtm::load();
    mtm::load();  // once is enough; a second load changes nothing
    ASSERT_TRUE(mtm::records().empty());

    devserver::Server server;
    server.addStaticDir("pics", "/pics/", std::string(KIDSAPP_TEST_RESOURCES) + "/Assets/legacy");
    ASSERT_TRUE(server.start());
    bool fetched = false;
    // The picture comes through a real download because the monitor is expected to link the local
    // file name to the address it came from. The transfer runs in the background, so the test
    // waits for the callback to set the flag.
    engine::net::download(server.baseUrl() + "/pics/sheet01.png", "remote_pic.png",
                          engine::BaseDir::Temporary, [&](const engine::net::DownloadEvent& e) {
                              fetched = e.phase == engine::net::Phase::Ended && !e.isError;
                          });
    ASSERT_TRUE(h.runUntil([&] { return fetched; }, 20000));

    using engine::display::newImage;
    // The order of creation fixes the record numbers used below: held 0, rect 1, frame 2, text1 3,
    // text2 4, remote 5. The plain rectangle gets none.
    auto held = newImage(nullptr, "Assets/legacy/sheet02.png", engine::BaseDir::Resources);
    auto rect = engine::display::newImageRect(nullptr, "Assets/legacy/sheet02.png",
                                              engine::BaseDir::Resources, 40, 40);
    engine::SheetOptions so;
    so.frames = {engine::SheetFrame{0, 0, 16, 16}};
    so.sheetContentWidth = so.sheetContentHeight = 64;
    auto sheet = engine::newImageSheet("Assets/legacy/sheet02.png", engine::BaseDir::Resources, so);
    auto frame = engine::display::newImageFromSheet(nullptr, sheet, 1);
    engine::TextOptions t;
    t.text = "hello";
    auto text1 = engine::display::newText(nullptr, t, 10, 10);
    auto text2 = engine::display::newText(nullptr, t, 10, 40);
    auto remote = newImage(nullptr, "remote_pic.png", engine::BaseDir::Temporary);
    engine::display::newRect(nullptr, 0, 0, 5, 5);  // no texture: not recorded
    ASSERT_TRUE(held && rect && frame && text1 && text2 && remote);
    // Two objects are removed before the report: record 1, whose picture is still shown by another
    // object, and record 3, a text.
    rect->removeSelf();
    text1->removeSelf();

    const auto& recs = mtm::records();
    // Still six after the two removals: a record stays in the list and only its held mark changes.
    ASSERT_EQ(recs.size(), 6u);
    EXPECT_EQ(recs[0].texName.value_or(""), "Assets/legacy/sheet02.png");
    EXPECT_GT(recs[0].memUsed, 0) << "the first load of a picture takes texture memory";
    EXPECT_EQ(recs[1].texName.value_or(""), "Assets/legacy/sheet02.png");
    EXPECT_FALSE(recs[2].texName) << "a sheet frame has no file name";
    // Both texts read "hello", so the names come from a running number and not from the contents.
    EXPECT_EQ(recs[3].texName.value_or(""), "Text 1");
    EXPECT_EQ(recs[4].texName.value_or(""), "Text 2");
    EXPECT_EQ(recs[5].texName.value_or(""), server.baseUrl() + "/pics/sheet01.png")
        << "a downloaded picture is named by its address";
    EXPECT_FALSE(recs[1].held);
    EXPECT_FALSE(recs[3].held);
    ASSERT_EQ(mtm::remoteImages().size(), 1u);

    // Cleared so that the lines gathered below belong to this report; they are taken from its
    // heading to the end of the log.
    h.clearLog();
    mtm::report();
    std::vector<std::string> lines;
    bool in = false;
    for (const auto& l : h.logLines()) {
        if (l.find("--- Unreleased Texture Memory ---") != std::string::npos) in = true;
        if (in) lines.push_back(l);
    }
    // Seven lines: the heading, one for each of the four objects still held, the total and the
    // system figure.
    ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);
    long long total = 0;
    // Records 1 and 3 are left out because their objects were removed. The total adds up only
    // these four.
    const size_t heldIdx[] = {0, 2, 4, 5};
    for (size_t i = 0; i < 4; ++i) {
        const auto& r = recs[heldIdx[i]];
        total += r.memUsed;
        const std::string expect =
            ".  " + mtm::formatNumber(double(r.memUsed)) + " " + r.texName.value_or("nil");
        EXPECT_NE(lines[1 + i].find(expect), std::string::npos) << lines[1 + i];
    }
    // The second object line is the sheet frame, which has no name and prints "nil". One of the
    // two blanks ends the formatted number, the other separates it from the name.
    EXPECT_NE(lines[2].find("bytes  nil"), std::string::npos) << lines[2];
    EXPECT_NE(lines[5].find("--- Total " + mtm::addCommas(std::to_string(total))),
              std::string::npos)
        << lines[5];
    EXPECT_EQ(lines[5].find(" bytes"), std::string::npos);
    // The engine's counter is read again here, so no texture may be made or freed between the
    // report and this check.
    EXPECT_NE(lines[6].find("--- Sys   " +
                            mtm::addCommas(std::to_string(engine::device::textureMemoryUsed()))),
              std::string::npos)
        << lines[6];
    // Both lists only grow.
    held->removeSelf();
    EXPECT_EQ(mtm::records().size(), 6u);
}

}  // namespace
