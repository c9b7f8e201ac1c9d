// The store tests' main: a copy of this program started as another process (to try a box's
// lock from outside) does only that.
#include <gtest/gtest.h>

#include "other_process.h"

int main(int argc, char** argv) {
    if (const auto exitCode = velastra::store::test::otherProcessMain(argc, argv)) {
        return *exitCode;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
