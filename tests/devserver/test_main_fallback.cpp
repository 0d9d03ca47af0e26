// Entry point for the test program until the shared harness provides one; a
// strong main elsewhere in the program takes precedence over this weak one.
#include <gtest/gtest.h>

__attribute__((weak)) int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
