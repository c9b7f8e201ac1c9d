/*
 * Checks that the cloud mirror, switched off at compile time, neither runs the write it is handed
 * nor reports an error.
 */
#include "cloud/cloud.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace velastra {
namespace {

TEST(CloudMirror, SwitchedOffMirrorNeverRunsTheRemoteWrite) {
    static_assert(!Cloud::enabled);
    Cloud::init();
    bool ran = false;
    safeSync([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(CloudMirror, MirrorWritesNothingToTheConsoleWhileSwitchedOff) {
    std::ostringstream captured;
    auto* old = std::cerr.rdbuf(captured.rdbuf());
    mirror([] { throw std::runtime_error("network down"); }, "Failed to sync sale to Firestore: ");
    // Put back before `captured` is destroyed, or std::cerr would keep writing to a dead buffer.
    std::cerr.rdbuf(old);
    EXPECT_EQ(captured.str(), "");
}

TEST(CloudMirror, CollectionKeepsItsName) { EXPECT_EQ(Cloud::col("stock_log").name, "stock_log"); }

}  // namespace
}  // namespace velastra
