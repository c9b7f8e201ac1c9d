// A store that was never given its home directory. This runs in a process of its own: the
// store is process-wide and, once initialised, stays so.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/box_store.h"
#include "store/store_error.h"

namespace velastra::store {
namespace {

TEST(UninitializedStore, OpenAndDestroyFailUntilTheStoreHasAHomeDirectory) {
    const auto before = std::filesystem::current_path();
    EXPECT_THROW(BoxStore::open("kv"), StoreError);
    EXPECT_THROW(BoxStore::destroy("kv"), StoreError);
    EXPECT_THROW(BoxStore::find("kv"), StoreError);
    EXPECT_FALSE(BoxStore::isOpen("kv"));
    EXPECT_FALSE(std::filesystem::exists(before / "kv.box"));
    EXPECT_FALSE(std::filesystem::exists(before / "kv.lock"));
}

}  // namespace
}  // namespace velastra::store
