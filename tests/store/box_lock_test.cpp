// The lock file keeps a second process away from an open box.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "store/store_error.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

// How a child's attempt to open the box ended; its exit code.
enum Outcome : int {
    kRefused = 10,
    kOpened = 11,
    kRefusedButRegistered = 12,
    kOtherFailure = 13,
};

int tryOpen(const std::string& name) {
    try {
        BoxStore::open(name)->close();
        return kOpened;
    } catch (const StoreError& error) {
        if (BoxStore::isOpen(name)) {
            return kRefusedButRegistered;
        }
        // The operating system's error names the lock file.
        return std::string(error.what()).find(name + ".lock") != std::string::npos ? kRefused
                                                                                   : kOtherFailure;
    } catch (...) {
        return kOtherFailure;
    }
}

// A second process that tries to open a box when told to. It is forked at construction, so
// its copy of the store holds only the boxes open at that moment.
class OtherProcess {
public:
    explicit OtherProcess(const std::string& box) {
        if (::pipe(_go) != 0) {
            throw std::runtime_error("pipe failed");
        }
        _pid = ::fork();
        if (_pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (_pid == 0) {
            ::close(_go[1]);
            char signal = 0;
            const bool told = ::read(_go[0], &signal, 1) == 1;
            ::_exit(told ? tryOpen(box) : kOtherFailure);
        }
        ::close(_go[0]);
    }

    ~OtherProcess() {
        if (_go[1] >= 0) {
            finish();
        }
    }

    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    // Lets the child try to open the box and returns how that ended.
    int tryOpenNow() {
        const char signal = 'g';
        if (::write(_go[1], &signal, 1) != 1) {
            return -1;
        }
        return finish();
    }

private:
    int finish() {
        ::close(_go[1]);
        _go[1] = -1;
        int status = 0;
        if (::waitpid(_pid, &status, 0) != _pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    int _go[2] = {-1, -1};
    pid_t _pid = -1;
};

class BoxLock : public StoreTest {};

TEST_F(BoxLock, SecondProcessIsRefusedWhileTheBoxIsOpenAndAdmittedAfterClose) {
    OtherProcess first("products");
    OtherProcess second("products");

    auto box = BoxStore::open("products");
    box->write("p_1", 1);
    EXPECT_EQ(first.tryOpenNow(), kRefused);
    // The refused open must not have deleted the lock file that this process holds.
    EXPECT_EQ(second.tryOpenNow(), kRefused);
    EXPECT_TRUE(std::filesystem::exists(boxFile("products", ".lock")));
    box->write("p_2", 2);
    box->close();

    OtherProcess afterClose("products");
    EXPECT_EQ(afterClose.tryOpenNow(), kOpened);
    EXPECT_EQ(BoxStore::open("products")->count(), 2u);
}

TEST_F(BoxLock, OtherBoxesStayOpenToTheSecondProcess) {
    OtherProcess other("sales");
    auto box = BoxStore::open("products");
    EXPECT_EQ(other.tryOpenNow(), kOpened);
}

}  // namespace
}  // namespace velastra::store::test
