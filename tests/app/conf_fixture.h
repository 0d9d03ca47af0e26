// A fresh resources and data folder per test, with the configuration loader,
// core registry and text table reset.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/Languages/translations.h"
#include "app/gameConf/gameConf.h"
#include "corelib/coreapp.h"
#include "engine/files.h"
#include "engine/log.h"

// The loader and the registry are process-wide objects that outlive a test, so both ends reset
// them and nothing set here reaches the next test.
class ConfFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. A test name can repeat
        // across suites, so the folder is also wiped before use.
        dir_ = std::filesystem::temp_directory_path() /
               ("kidsapp_conf_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "res" / "conf");
        std::filesystem::create_directories(dir_ / "res" / "Languages");
        // The shipped texts, so lookups see the real table.
        std::filesystem::copy_file(
            std::string(KIDSAPP_SOURCE_DIR) + "/resources/Languages/builtin.json",
            dir_ / "res" / "Languages" / "builtin.json");
        engine::files::configure((dir_ / "res").string(), (dir_ / "data").string());
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        engine::logcapture::clear();
    }
    void TearDown() override {
        app::GameConf::instance().reset();
        corelib::coreapp().resetForTests();
        std::filesystem::remove_all(dir_);
    }
    // rel is relative to the resources folder. An ofstream creates no folders, so the parents are
    // made first; the temporary stream closes with its statement, so the file can be read on
    // return.
    void writeRes(const std::string& rel, const std::string& text) {
        auto p = dir_ / "res" / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    std::filesystem::path dir_;
};
