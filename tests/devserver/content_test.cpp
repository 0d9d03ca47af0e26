/*
 * Checks the catalogue that the service builds from the repository's sample content, and the zip
 * writer it uses for packs. Results are compared with the content files themselves and with the
 * engine's own archive reader.
 */
#include "devserver/content.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/archive.h"

namespace dc = devserver::content;

TEST(DevserverContent, CatalogueAndPacksComeFromTheSampleContent) {
    const std::string res = std::string(KIDSAPP_SOURCE_DIR) + "/resources";
    auto data = dc::catalogue(res);
    ASSERT_TRUE(data.contains("games.Quendor.memory4"));
    const auto& g = data["games.Quendor.memory4"];
    EXPECT_EQ(g["path"], "games/Quendor/memory4");
    EXPECT_GT(g["filesize"].get<long long>(), 0);
    EXPECT_EQ(data["items.Quendor.pack1"]["rights"]["free"], true);
    EXPECT_FALSE(data.contains("interface.collection.all"));
    std::ifstream in(res + "/content/games/Quendor/memory4/content.json");
    auto shipped = devserver::Json::parse(in);
    // Expected from the shipped file and the constant, so that the sample content can change
    // without touching the test.
    EXPECT_EQ(g["ts"].get<long long>(), shipped["ts"].get<long long>() + dc::kServerTsBump);

    // The archive writer's output is read back by the engine's checked reader.
    auto zip = std::filesystem::temp_directory_path() /
               ("kidsapp_dczip_" + std::to_string(::getpid()) + ".zip");
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is listed.
    std::ofstream(zip, std::ios::binary)
        << dc::makeZip({{"content.json", "{}"}, {"a/b.png", "xy"}});
    std::vector<engine::archive::Entry> entries;
    ASSERT_TRUE(engine::archive::list(zip.string(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "a/b.png");
    EXPECT_EQ(entries[1].size, 2u);
    std::filesystem::remove(zip);
}
