// The test program's entry point: every test runs headless (offscreen video,
// dummy audio), with log lines captured and echoed only when KIDSAPP_TEST_LOG is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/input.h"
#include "engine/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::useHeadlessPlatform();
    engine::logcapture::setEcho(std::getenv("KIDSAPP_TEST_LOG") != nullptr);
    int rc = RUN_ALL_TESTS();
    engine::shutdownPlatform();
    return rc;
}
