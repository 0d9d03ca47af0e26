// Test entry point. Weak, so the headless harness may bring its own main.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/log.h"

__attribute__((weak)) int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::logcapture::setEcho(std::getenv("KIDSAPP_TEST_LOG") != nullptr);
    return RUN_ALL_TESTS();
}
