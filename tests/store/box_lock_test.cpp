// The lock file keeps a second process away from an open box.
#include <gtest/gtest.h>

#include <filesystem>

#include "other_process.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

class BoxLock : public StoreTest {};

TEST_F(BoxLock, SecondProcessIsRefusedWhileTheBoxIsOpenAndAdmittedAfterClose) {
    OtherProcess first(home(), "products");
    OtherProcess second(home(), "products");

    auto box = store().open("products");
    box->write("p_1", 1);
    EXPECT_EQ(first.tryOpenNow(), kRefused);
    // The refused open must not have deleted the lock file that this process holds.
    EXPECT_EQ(second.tryOpenNow(), kRefused);
    EXPECT_TRUE(std::filesystem::exists(boxFile("products", ".lock")));
    box->write("p_2", 2);
    box->close();

    OtherProcess afterClose(home(), "products");
    EXPECT_EQ(afterClose.tryOpenNow(), kOpened);
    EXPECT_EQ(store().open("products")->count(), 2u);
}

TEST_F(BoxLock, OtherBoxesStayOpenToTheSecondProcess) {
    OtherProcess other(home(), "sales");
    auto box = store().open("products");
    EXPECT_EQ(other.tryOpenNow(), kOpened);
}

}  // namespace
}  // namespace velastra::store::test
