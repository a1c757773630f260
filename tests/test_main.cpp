/*
 * Runs all tests with flush-to-zero on, as the recorded values require.
 */
#include <gtest/gtest.h>

#include "synth/flush_to_zero.h"

int main(int argc, char** argv) {
    enableFlushToZero();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
