// Box files that are not files of their own: each is refused when its box opens, naming it,
// before a byte of it is read or written, and whatever it leads to is left as it was.
#ifndef _WIN32

#include <sys/stat.h>

#include <functional>

#include "faulty_file_system.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

namespace fs = std::filesystem;
using store::test::FaultyFileSystem;
using store::test::FileCall;

class HostileBoxFiles : public StoreTest {};

TEST_F(HostileBoxFiles, ABoxFileThatIsNotAFileOfItsOwnIsRefusedAtOpening) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& sales, const fs::path& products)> plant;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a link to another box",
         [](const fs::path& sales, const fs::path& products) {
             fs::create_symlink(products, sales);
         },
         "it is a link"},
        {"another box's file under a second name",
         [](const fs::path& sales, const fs::path& products) {
             fs::create_hard_link(products, sales);
         },
         "has another name"},
        {"a FIFO, which would make the opening wait for ever",
         [](const fs::path& sales, const fs::path&) {
             ASSERT_EQ(::mkfifo(sales.c_str(), 0644), 0);
         },
         "not a regular file"},
        {"a link to a device that never ends",
         [](const fs::path& sales, const fs::path&) { fs::create_symlink("/dev/zero", sales); },
         "it is a link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().closeAll();
        for (const char* box : {"sales", "products"}) {
            fs::remove(boxFile(box));
            fs::remove(boxFile(box, ".lock"));
        }
        store().open("products")->write("p_1", Value(Map{{Value("stock"), Value(5)}}));
        store().closeAll();
        const Bytes products = readFile(boxFile("products"));
        c.plant(boxFile("sales"), boxFile("products"));

        try {
            store().open("sales");
            ADD_FAILURE() << "opened";
        } catch (const StoreError& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(boxFile("sales").string()), std::string::npos) << text;
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
        }
        EXPECT_EQ(readFile(boxFile("products")), products);
        fs::remove(boxFile("sales"));
        EXPECT_EQ(store().open("products")->read("p_1"),
                  std::optional<Value>(Value(Map{{Value("stock"), Value(5)}})));
    }
}

// Counts the file calls, on the system's files.
class CountedCalls : public StoreTest {
protected:
    std::shared_ptr<FileSystem> fileSystem() override { return disk; }
    std::shared_ptr<FaultyFileSystem> disk = std::make_shared<FaultyFileSystem>();
};

// A damaged tail of many megabytes (gigabytes of zeros, at a shop) is kept aside exactly, and
// in pieces of a mebibyte at most, never held in memory whole.
TEST_F(CountedCalls, ALongDamagedTailIsKeptAsideWholeInPieces) {
    store().open("sales")->write("s_1", Value(1));
    store().closeAll();
    const Bytes good = readFile(boxFile("sales"));
    Bytes damaged = good;
    Bytes tail((std::size_t{5} << 20) + 123);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        tail[i] = static_cast<std::uint8_t>(i * 7 % 251);
    }
    damaged.insert(damaged.end(), tail.begin(), tail.end());
    writeFile(boxFile("sales"), damaged);

    const std::size_t writesBefore = disk->calls(FileCall::write);
    EXPECT_EQ(store().open("sales")->read("s_1"), std::optional<Value>(Value(1)));
    EXPECT_GE(disk->calls(FileCall::write) - writesBefore, 6u);
    EXPECT_EQ(readFile(boxFile("sales")), good);
    bool kept = false;
    for (const auto& entry : fs::directory_iterator(home())) {
        if (entry.path().filename().string().starts_with("sales.box.cut-")) {
            EXPECT_EQ(readFile(entry.path()), tail);
            kept = true;
        }
    }
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace velastra::store::test

#endif
