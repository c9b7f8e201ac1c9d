// Damaged tails are cut off at opening; everything before them stays in force.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "store/memory_file_system.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

Map product(int n) {
    Map record;
    record.set("id", Value("p_" + std::to_string(n)));
    record.set("name", Value("Produto " + std::to_string(n)));
    record.set("stock", Value(n * 10));
    return record;
}

class Recovery : public StoreTest {
protected:
    // The files that hold bytes cut off the box "name".
    std::vector<std::filesystem::path> cutFiles(const std::string& name) const {
        std::vector<std::filesystem::path> found;
        const std::string prefix = name + ".box.cut-";
        for (const auto& item : std::filesystem::directory_iterator(home())) {
            if (item.path().filename().string().starts_with(prefix)) {
                found.push_back(item.path());
            }
        }
        return found;
    }

    // Opens `name` over `file` and checks that exactly the entries ending at or before `keep`
    // survive; when that is short of the end, the file is cut at `keep`, the console is told
    // and the cut bytes are kept beside the box when `keepsCutBytes`, else nothing is.
    void expectOpensWith(const std::string& name, const Bytes& file, std::uint64_t keep,
                         bool keepsCutBytes = true) {
        const std::vector<FileEntry> all = entriesOf(ByteView(file).first(keep));
        const bool damaged = keep < file.size();
        console.clear();

        auto box = store().open(name);
        std::vector<Key> expectedKeys;  // the keys of these tests are written in key order
        for (const auto& entry : all) {
            expectedKeys.push_back(entry.key);
        }
        EXPECT_EQ(box->keys(), expectedKeys);
        for (const auto& entry : all) {
            EXPECT_EQ(box->read(entry.key), decodeValue(entry.valueBytes));
        }
        EXPECT_EQ(box->fileSize(), keep);
        EXPECT_EQ(consoleShows("Recovering corrupted box."), damaged);
        box->close();

        EXPECT_EQ(readFile(boxFile(name)), Bytes(file.begin(), file.begin() + keep));
        const auto kept = cutFiles(name);
        ASSERT_EQ(kept.size(), damaged && keepsCutBytes ? 1u : 0u);
        if (!kept.empty()) {
            EXPECT_EQ(readFile(kept[0]), Bytes(file.begin() + keep, file.end()));
            std::filesystem::remove(kept[0]);
        }
    }
};

TEST_F(Recovery, EmptyFileIsAnEmptyBox) {
    writeFile(boxFile("empty"), {});
    auto box = store().open("empty");
    EXPECT_TRUE(box->isEmpty());
    EXPECT_EQ(box->count(), 0u);
    EXPECT_EQ(box->fileSize(), 0u);
    EXPECT_TRUE(console.empty());
    EXPECT_TRUE(cutFiles("empty").empty());
}

// The last batch is cut at every byte; only whole entries survive.
class CutLastBatch : public Recovery, public ::testing::WithParamInterface<int> {};

TEST_P(CutLastBatch, OpensWithTheWholeEntriesBeforeTheCut) {
    const int lastBatchSize = GetParam();
    auto box = store().open("products");
    box->writeAll({{"p_1", product(1)}, {"p_2", product(2)}});
    box->write("p_3", product(3));
    const std::uint64_t lastBatchStart = box->fileSize();
    std::vector<std::pair<Key, Value>> last;
    for (int n = 4; n < 4 + lastBatchSize; ++n) {
        last.emplace_back("p_" + std::to_string(n), product(n));
    }
    box->writeAll(last);
    box->close();
    const Bytes whole = readFile(boxFile("products"));
    const auto entries = entriesOf(whole);

    for (std::uint64_t size = lastBatchStart + 1; size < whole.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        std::uint64_t keep = lastBatchStart;
        for (const auto& entry : entries) {
            if (entry.offset + entry.length <= size) {
                keep = std::max(keep, entry.offset + entry.length);
            }
        }
        writeFile(boxFile("products"), cut);
        expectOpensWith("products", cut, keep);
    }
}

INSTANTIATE_TEST_SUITE_P(LastBatchOf, CutLastBatch, ::testing::Values(1, 3),
                         [](const auto& p) { return std::to_string(p.param) + "Entries"; });

// The third of five entries damaged in place: the first two stay, the file ends before it.
class DamagedThirdEntry : public Recovery {
protected:
    void SetUp() override {
        Recovery::SetUp();
        auto box = store().open("sales");
        for (int n = 1; n <= 5; ++n) {
            box->write("s_" + std::to_string(n), product(n));
        }
        box->close();
        file = readFile(boxFile("sales"));
        entries = entriesOf(file);
        ASSERT_EQ(entries.size(), 5u);
    }

    Bytes file;
    std::vector<FileEntry> entries;
};

TEST_F(DamagedThirdEntry, FlippedByteAnywhereInItLeavesTheFirstTwo) {
    const FileEntry& third = entries[2];
    for (std::uint32_t i = 0; i < third.length; ++i) {
        SCOPED_TRACE("byte " + std::to_string(i) + " of the third entry");
        Bytes damaged = file;
        damaged[third.offset + i] ^= 0xFF;
        writeFile(boxFile("sales"), damaged);
        expectOpensWith("sales", damaged, third.offset);
    }
}

TEST_F(DamagedThirdEntry, ImpossibleLengthLeavesTheFirstTwo) {
    const FileEntry& third = entries[2];
    for (const std::uint32_t length : {0u, 4u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE("length " + std::to_string(length));
        Bytes damaged = file;
        std::memcpy(damaged.data() + third.offset, &length, 4);
        writeFile(boxFile("sales"), damaged);
        expectOpensWith("sales", damaged, third.offset);
    }
}

TEST_F(DamagedThirdEntry, WritesAfterTheCutFollowTheLastWholeEntry) {
    Bytes damaged = file;
    damaged[entries[2].offset + 6] ^= 0x01;
    writeFile(boxFile("sales"), damaged);
    auto box = store().open("sales");
    box->write("s_6", product(6));
    box->close();

    box = store().open("sales");
    EXPECT_EQ(box->keys(), (std::vector<Key>{"s_1", "s_2", "s_6"}));
    EXPECT_EQ(box->read("s_6"), Value(product(6)));
    EXPECT_EQ(std::count(console.begin(), console.end(), "Recovering corrupted box."), 1)
        << "only the first opening recovers";
}

// When the cut bytes cannot be copied aside (a full disk), the box still opens and is cut,
// the console says why the bytes were not kept, and no partial copy stays behind.
struct CopyFault {
    std::string name;
    Fault fault;  // on the copy of the cut bytes
    friend void PrintTo(const CopyFault& c, std::ostream* out) { *out << c.name; }
};

class CutBytesNotKept : public Recovery, public ::testing::WithParamInterface<CopyFault> {
protected:
    std::shared_ptr<FileSystem> fileSystem() override { return files; }

    std::shared_ptr<FaultyFileSystem> files = std::make_shared<FaultyFileSystem>();
};

TEST_P(CutBytesNotKept, TheBoxOpensCutAndTheConsoleSaysWhy) {
    auto box = store().open("sales");
    box->write("s_1", product(1));
    box->write("s_2", product(2));
    const std::uint64_t keep = box->fileSize();
    box->write("s_3", product(3));
    box->close();
    const Bytes whole = readFile(boxFile("sales"));

    const Fault& fault = GetParam().fault;
    std::string failedPath;
    files->onFailure([&failedPath](FileCall, const std::string& path) { failedPath = path; });
    files->arm(fault);
    // Every opening over a torn tail meets the full disk again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const Bytes torn(whole.begin(), whole.end() - 3);
        writeFile(boxFile("sales"), torn);
        failedPath.clear();
        expectOpensWith("sales", torn, keep, false);
        ASSERT_THAT(failedPath, ::testing::HasSubstr("sales.box.cut-"));
        EXPECT_TRUE(consoleShows("The cut bytes could not be kept: " +
                                 FaultyFileSystem::errorText(fault.call, failedPath)))
            << ::testing::PrintToString(console);
    }
}

Fault onCopy(FileCall call, std::size_t bytesWritten = 0) {
    return Fault{.call = call, .onPath = pathContains(".box.cut-"), .bytesWritten = bytesWritten};
}

INSTANTIATE_TEST_SUITE_P(Faults, CutBytesNotKept,
                         ::testing::Values(CopyFault{"CannotCreateTheCopy", onCopy(FileCall::open)},
                                           CopyFault{"NothingWritten", onCopy(FileCall::write)},
                                           CopyFault{"PartWritten", onCopy(FileCall::write, 10)},
                                           CopyFault{"SyncFails", onCopy(FileCall::sync)}),
                         [](const auto& p) { return p.param.name; });

// Boxes are read a window of a megabyte at a time: entries across its edges, an entry larger
// than it, and keys that arrive out of order, rewritten and removed must all come back.
class LargeBox : public Recovery {
protected:
    static Map sale(int n, std::size_t noteBytes) {
        Map record = product(n);
        record.set("note", Value(std::string(noteBytes, static_cast<char>('a' + n % 26))));
        return record;
    }
};

TEST_F(LargeBox, EveryEntryComesBackThroughTheReadingWindow) {
    std::map<Key, Value, KeyLess> expected;
    auto box = store().open("sales");
    std::vector<std::pair<Key, Value>> batch;
    for (int n = 0; n < 2'500; ++n) {
        // Keys mostly ascending, every seventh one out of order.
        const int id = n % 7 == 0 ? 100'000 - n : 10'000 + n;
        const Key key("s_" + std::to_string(id));
        const Value value(sale(n, n == 1'200 ? 1'500'000 : 900 + n % 300));
        batch.emplace_back(key, value);
        expected.insert_or_assign(key, value);
        if (n % 50 == 49) {
            box->writeAll(std::move(batch));
            batch.clear();
            const Key rewritten("s_" + std::to_string(10'000 + n - 20));
            box->write(rewritten, Value(sale(-n, 10)));
            expected.insert_or_assign(rewritten, Value(sale(-n, 10)));
            const Key removed("s_" + std::to_string(10'000 + n - 30));
            box->remove(removed);
            expected.erase(removed);
        }
    }
    box->close();
    ASSERT_GT(std::filesystem::file_size(boxFile("sales")), 4u << 20);

    box = store().open("sales");
    std::vector<Key> keys;
    for (const auto& [key, value] : expected) {
        keys.push_back(key);
        ASSERT_EQ(box->read(key), value);
    }
    EXPECT_EQ(box->keys(), keys);
    EXPECT_FALSE(consoleShows("Recovering corrupted box."));
}

TEST_F(LargeBox, DamageBeyondTheFirstWindowIsCutThere) {
    auto box = store().open("sales");
    std::vector<std::pair<Key, Value>> batch;
    for (int n = 0; n < 3'000; ++n) {
        batch.emplace_back("s_" + std::to_string(10'000 + n), Value(sale(n, 1'000)));
    }
    box->writeAll(std::move(batch));
    box->close();
    const Bytes file = readFile(boxFile("sales"));
    const std::vector<FileEntry> all = entriesOf(file);
    // The entry that crosses the window's first edge, and one well past it.
    for (const std::uint64_t at : {std::uint64_t{1} << 20, std::uint64_t{5} << 19}) {
        const auto damagedEntry = std::find_if(all.begin(), all.end(), [at](const FileEntry& e) {
            return e.offset <= at && at < e.offset + e.length;
        });
        ASSERT_NE(damagedEntry, all.end());
        ASSERT_LT(damagedEntry->offset, at) << "the entry starts before the edge";
        Bytes damaged = file;
        damaged[at] ^= 0x10;
        writeFile(boxFile("sales"), damaged);
        expectOpensWith("sales", damaged, damagedEntry->offset);
    }
}

// The box reads its file at opening through what may be a mapping of it, and a damaged tail is
// then cut off that file: a read of a cut page through the mapping ends the process (SIGBUS),
// and the in-memory file system refuses such a cut while the mapping lives. After the cut the box
// must hold nothing of those bytes: every offset of the old file reads as the kept entry that
// starts there or as nothing, and the box goes on taking writes.
struct CutFiles {
    std::string name;
    std::function<std::shared_ptr<FileSystem>()> make;
    friend void PrintTo(const CutFiles& c, std::ostream* out) { *out << c.name; }
};

class CutUnderMapping : public Recovery, public ::testing::WithParamInterface<CutFiles> {
protected:
    std::shared_ptr<FileSystem> fileSystem() override { return files; }

    void putFile(const std::string& path, ByteView bytes) {
        auto file = files->createEmpty(path);
        file->writeAt(0, bytes);
        file->sync();
    }

    std::shared_ptr<FileSystem> files = GetParam().make();
};

// Each offset reads as the live entry that starts there, or as nothing.
void expectReadsAt(const RecordBox& box, const std::vector<std::uint64_t>& offsets) {
    std::map<std::uint64_t, Value> live;
    for (const Key& key : box.keys()) {
        live.emplace(*box.offsetOf(key), *box.read(key));
    }
    for (const std::uint64_t at : offsets) {
        const auto found = live.find(at);
        EXPECT_EQ(box.readAt(at),
                  found == live.end() ? std::nullopt : std::optional<Value>(found->second))
            << "offset " << at;
    }
}

TEST_P(CutUnderMapping, NothingIsReadFromTheCutBytes) {
    const std::string path = boxFile("sales").string();
    auto box = store().open("sales");
    box->writeAll({{"s_1", product(1)}, {"s_2", product(2)}, {"s_3", product(3)}});
    const std::uint64_t keep = box->fileSize();
    // Pages of entries after the damage, each sale a kilobyte long.
    std::vector<std::pair<Key, Value>> lost;
    for (int n = 4; n < 68; ++n) {
        Map sale = product(n);
        sale.set("note", Value(std::string(1'000, 'n')));
        lost.emplace_back("s_" + std::to_string(n), Value(sale));
    }
    box->writeAll(lost);
    box->close();
    const Bytes whole = files->readAll(path);
    ASSERT_GT(whole.size(), keep + (16u << 10));
    // Every entry start of the old file, and offsets all over it.
    std::vector<std::uint64_t> offsets;
    for (const FileEntry& entry : entriesOf(whole)) {
        offsets.push_back(entry.offset);
    }
    for (std::uint64_t at = 0; at < whole.size() + 64; at += 61) {
        offsets.push_back(at);
    }
    Bytes damaged = whole;
    damaged[keep + 6] ^= 0x01;  // in the key of the first lost sale
    putFile(path, damaged);

    box = store().open("sales");
    ASSERT_EQ(box->fileSize(), keep);
    ASSERT_TRUE(consoleShows("Recovering corrupted box."));
    EXPECT_EQ(box->values(), (std::vector<Value>{product(1), product(2), product(3)}));
    expectReadsAt(*box, offsets);

    box->writeAll({{"s_4", product(40)}, {"s_1", product(10)}});
    EXPECT_EQ(box->offsetOf("s_4"), keep);
    EXPECT_EQ(box->values(),
              (std::vector<Value>{product(10), product(2), product(3), product(40)}));
    expectReadsAt(*box, offsets);
    const std::uint64_t end = box->fileSize();
    box->close();

    box = store().open("sales");
    EXPECT_EQ(box->fileSize(), end);
    EXPECT_EQ(box->keys(), (std::vector<Key>{"s_1", "s_2", "s_3", "s_4"}));
    EXPECT_EQ(box->read("s_1"), Value(product(10)));
    EXPECT_EQ(std::count(console.begin(), console.end(), "Recovering corrupted box."), 1);
    const Bytes after = files->readAll(path);
    ASSERT_EQ(after.size(), end);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(keep)),
              Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
}

INSTANTIATE_TEST_SUITE_P(On, CutUnderMapping,
                         ::testing::Values(CutFiles{"RealFiles",
                                                    [] { return FileSystem::native(); }},
                                           CutFiles{"MemoryFiles",
                                                    []() -> std::shared_ptr<FileSystem> {
                                                        return std::make_shared<MemoryFileSystem>();
                                                    }}),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace velastra::store::test
