// Opening, finding, closing and destroying boxes, and the companion files met at opening.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/store_error.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

namespace fs = std::filesystem;

// Drives boxes through open, find, close, destroy and reopening, and checks both the box object
// and the files left in the fixture's home directory. A box is shared by those who opened it until
// it is closed; opening the name after that builds a new box from the file. The parameterized
// suite places a box file, a compaction file, both or neither on disk before opening, then checks
// which content won. The last test walks stored records after a reopen, so that they come from the
// file.
class BoxLifecycle : public StoreTest {};

TEST_F(BoxLifecycle, NameIsCaseInsensitiveAndUsesTheLowerCaseFile) {
    auto upper = store().open("KV");
    upper->write("shop_name", "Farmácia");
    EXPECT_EQ(store().open("kv"), upper);
    EXPECT_EQ(store().find("Kv"), upper);
    EXPECT_TRUE(store().isOpen("kV"));
    EXPECT_EQ(upper->name(), "kv");

    std::vector<std::string> files;
    // Comparing the whole directory, not just looking for kv.box, also shows that no upper-case
    // twin was created. The lock file is listed because the box is still open.
    for (const auto& item : fs::directory_iterator(home())) {
        files.push_back(item.path().filename().string());
    }
    // Directory iteration has no set order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"kv.box", "kv.lock"}));
}

TEST_F(BoxLifecycle, OpenCreatesAMissingHomeDirectory) {
    const fs::path nested = home() / "a" / "b";
    // Two levels are missing, so creating only the last directory would not be enough. The
    // trailing slash must not change where the box file lands.
    initializeStore(nested.string() + "/");
    auto box = store().open("users");
    EXPECT_TRUE(fs::exists(nested / "users.box"));
    EXPECT_TRUE(box->isEmpty());
}

TEST_F(BoxLifecycle, AStoreNeedsAHomeDirectory) {
    // With an empty home, a relative file name would resolve against the working directory, so
    // that is where a stray box file is looked for.
    const auto before = fs::current_path();
    EXPECT_THROW(BoxStore(""), StoreError);
    EXPECT_FALSE(fs::exists(before / "kv.box"));
}

// Two stores in one process, each with its home and its boxes: what one opens, writes,
// closes or destroys is nothing to the other.
TEST_F(BoxLifecycle, TwoStoresSideBySideAreIndependent) {
    // The second home lies inside the first, yet the two boxes named "sales" have different paths
    // and must not share an object, a file or a count.
    const fs::path otherHome = home() / "other";
    BoxStore other(otherHome.string());
    auto mine = store().open("sales");
    auto theirs = other.open("sales");
    ASSERT_NE(mine, theirs);
    mine->write("s_1", "mine");
    theirs->write("s_1", "theirs");
    theirs->write("s_2", "theirs too");
    EXPECT_EQ(mine->read("s_1")->text(), "mine");
    EXPECT_EQ(mine->count(), 1u);
    EXPECT_EQ(theirs->count(), 2u);

    other.destroy("sales");
    EXPECT_FALSE(other.isOpen("sales"));
    EXPECT_TRUE(store().isOpen("sales"));
    EXPECT_EQ(mine->read("s_1")->text(), "mine");

    store().closeAll();
    // The other store finds nothing because destroy removed its file, while closeAll only closed
    // the first store's box, whose entry is read back from disk.
    EXPECT_EQ(other.open("sales")->count(), 0u);
    EXPECT_EQ(store().open("sales")->read("s_1")->text(), "mine");
}

TEST_F(BoxLifecycle, ABoxHeldAfterItsStoreIsGoneRefusesEveryOperation) {
    std::shared_ptr<RecordBox> held;
    {
        // The inner scope ends the store while the shared pointer still keeps the box object
        // alive. Closing must therefore come from the store's destruction, not from the last
        // reference going away.
        BoxStore other((home() / "other").string());
        held = other.open("kv");
        held->write("k", "v");
    }
    EXPECT_FALSE(held->isOpen());
    EXPECT_THROW(held->read("k"), StoreError);
    EXPECT_FALSE(fs::exists(home() / "other" / "kv.lock")) << "the lock goes with the store";
}

TEST_F(BoxLifecycle, FindOfABoxThatIsNotOpenFailsWithoutTouchingTheDisk) {
    EXPECT_THROW(store().find("sales"), StoreError);
    EXPECT_FALSE(store().isOpen("sales"));
    // An empty home proves that neither find nor isOpen left a box file or a lock file behind.
    EXPECT_TRUE(fs::is_empty(home()));

    // The box file exists from here on, but find looks among open boxes and not on the disk, so it
    // still throws.
    store().open("sales")->close();
    EXPECT_THROW(store().find("sales"), StoreError) << "a closed box is not found";
}

// Pairs a call with the name that a failure message shows for it; the call's own result is thrown
// away, since only the exception matters.
struct ClosedOperation {
    std::string name;
    std::function<void(RecordBox&)> run;
};

TEST_F(BoxLifecycle, EveryOperationOfAClosedBoxFails) {
    const std::vector<ClosedOperation> operations = {
        {"read", [](RecordBox& b) { b.read("a"); }},
        {"containsKey", [](RecordBox& b) { b.containsKey("a"); }},
        {"write", [](RecordBox& b) { b.write("a", 2); }},
        {"writeAll",
         [](RecordBox& b) {
             b.writeAll({{"b", 1}});
         }},
        {"remove", [](RecordBox& b) { b.remove("a"); }},
        {"removeAll",
         [](RecordBox& b) {
             // One key is in the box and one is not. On an open box, removing an absent key is
             // quietly ignored, but a closed box must refuse before it looks at the keys.
             b.removeAll({"a", "zz"});
         }},
        {"values", [](RecordBox& b) { b.values(); }},
        {"forEachValue",
         [](RecordBox& b) { b.forEachValue([](const Key&, Value) { return true; }); }},
        {"keys", [](RecordBox& b) { b.keys(); }},
        {"count", [](RecordBox& b) { b.count(); }},
        {"isEmpty", [](RecordBox& b) { b.isEmpty(); }},
        {"compact", [](RecordBox& b) { b.compact(); }},
    };
    auto box = store().open("kv");
    box->write("a", 1);
    // The second write appends another entry even though the value is the same, so the compact
    // call in the table would have a superseded entry to drop if the box were open.
    box->write("a", 1);
    box->close();
    box->close();  // closing again does nothing
    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(store().isOpen("kv"));
    EXPECT_FALSE(fs::exists(boxFile("kv", ".lock")));

    for (const auto& operation : operations) {
        SCOPED_TRACE(operation.name);
        // ADD_FAILURE records the problem without leaving the test, so the remaining operations
        // still run. An exception other than StoreError is not caught here and ends the test.
        try {
            operation.run(*box);
            ADD_FAILURE() << "did not fail";
        } catch (const StoreError& error) {
            EXPECT_STREQ(error.what(), "Box has already been closed.");
        }
    }
}

TEST_F(BoxLifecycle, OpenAfterCloseReadsTheFileAgain) {
    auto first = store().open("kv");
    first->writeAll({{"sale_seq", 41}, {"shop_name", "Velastra"}});
    // The file now holds three entries for two keys. Reopening must pick 42 over 41 and count the
    // older entry as superseded, which shows that the count is rebuilt from the file.
    first->write("sale_seq", 42);
    first->close();

    auto second = store().open("kv");
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->isOpen()) << "a closed box is never reopened";
    EXPECT_EQ(second->read("sale_seq"), Value(42));
    EXPECT_EQ(second->read("shop_name"), Value("Velastra"));
    EXPECT_EQ(second->supersededCount(), 1u);
}

TEST_F(BoxLifecycle, DestroyOfAnOpenBoxClosesItAndRemovesItsFiles) {
    auto box = store().open("expenses");
    box->write("exp_1", 10.5);
    // The name is folded to lower case here as well, so the box opened as "expenses" is the one
    // destroyed.
    store().destroy("EXPENSES");

    EXPECT_FALSE(box->isOpen());
    EXPECT_FALSE(store().isOpen("expenses"));
    EXPECT_THROW(box->read("exp_1"), StoreError);
    EXPECT_FALSE(fs::exists(boxFile("expenses")));
    EXPECT_FALSE(fs::exists(boxFile("expenses", ".lock")));

    EXPECT_TRUE(store().open("expenses")->isEmpty());
}

TEST_F(BoxLifecycle, DestroyOfAClosedBoxRemovesAllThreeFiles) {
    // No box is open here: the files are planted by hand, and destroy has to find them from the
    // name alone.
    for (const char* suffix : {".box", ".boxc", ".lock"}) {
        writeFile(boxFile("stock_log", suffix), rawEntry(textKeyBytes("k")));
    }
    // This name begins with the destroyed one, so removal by prefix instead of by exact file name
    // would take it too.
    writeFile(boxFile("stock_logs"), {});
    store().destroy("stock_log");
    for (const char* suffix : {".box", ".boxc", ".lock"}) {
        EXPECT_FALSE(fs::exists(boxFile("stock_log", suffix))) << suffix;
    }
    EXPECT_TRUE(fs::exists(boxFile("stock_logs"))) << "another box's file stays";

    store().destroy("never_opened");  // nothing there: nothing to do
}

// --- Companion files at opening ------------------------------------------------------------

struct CompanionCase {
    std::string name;
    std::optional<Bytes> box;
    std::optional<Bytes> compaction;
    // The two files hold different keys, so the keys found after opening tell which file was used.
    std::vector<Key> keys;
    bool restores;
    friend void PrintTo(const CompanionCase& c, std::ostream* out) { *out << c.name; }
};

// Builds the bytes of a file with a single live entry. The value goes in by address because a null
// pointer would make encodeEntry write a tombstone.
Bytes entryOf(const Key& key, const Value& value) {
    Bytes out;
    encodeEntry(out, key, &value);
    return out;
}

class CompanionFiles : public StoreTest, public ::testing::WithParamInterface<CompanionCase> {};

TEST_P(CompanionFiles, AreSettledAtOpening) {
    const CompanionCase& c = GetParam();
    if (c.box) {
        writeFile(boxFile("users"), *c.box);
    }
    if (c.compaction) {
        writeFile(boxFile("users", ".boxc"), *c.compaction);
    }

    auto box = store().open("users");
    EXPECT_EQ(box->keys(), c.keys);
    EXPECT_FALSE(fs::exists(boxFile("users", ".boxc")));
    ASSERT_TRUE(fs::exists(boxFile("users")));
    // The box file wins if it was there, then the compaction file, then empty content. With only a
    // compaction file, users.box must end up with exactly those bytes, so restoring may not
    // re-encode them.
    EXPECT_EQ(readFile(boxFile("users")), c.box.value_or(c.compaction.value_or(Bytes{})));
    // Comparing the whole console output also proves that dropping a leftover compaction file or
    // creating an empty box prints nothing.
    EXPECT_EQ(console, c.restores ? std::vector<std::string>{"Restoring compacted file."}
                                  : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompanionFiles,
    ::testing::Values(
        CompanionCase{"BoxAndCompactionFileDropsTheCompactionFile",
                      entryOf("u_box", 1),
                      entryOf("u_compacted", 2),
                      {"u_box"},
                      false},
        CompanionCase{"OnlyBoxIsUsedAsItIs", entryOf("u_box", 1), std::nullopt, {"u_box"}, false},
        CompanionCase{"OnlyCompactionFileIsRestored",
                      std::nullopt,
                      entryOf("u_compacted", 2),
                      {"u_compacted"},
                      true},
        CompanionCase{"NeitherCreatesAnEmptyBoxFile", std::nullopt, std::nullopt, {}, false}),
    [](const auto& p) { return p.param.name; });

// Reading records in place: a field is found where it lies, texts without a copy, other
// values built only when asked, however deep the fields around them are.
TEST_F(BoxLifecycle, ForEachStoredRecordFindsFieldsWithoutBuildingTheRecord) {
    const Value items(ValueList{Value(Map{{"name", "Paracetamol"}, {"qty", 2}}),
                                Value(Map{{"name", "Ibuprofeno"}, {"qty", 1}})});
    // The last key is the number 7, not the text "7", which lets the walk below show that field
    // lookup matches text keys only.
    const Map sale{{"id", "s_1"}, {"items", items}, {"total", 250.5}, {7, "número"}};
    auto box = store().open("sales");
    box->writeAll({{"s_1", Value(sale)}, {"seq", 7}, {"s_2", Value(Map{{"total", "dez"}})}});
    box->close();
    box = store().open("sales");

    std::vector<std::string> keys;
    box->forEachStoredRecord([&keys, &items](const KeyView& key, const StoredRecord& record) {
        // The key is copied into a string, so the list does not depend on how long the view stays
        // valid after the callback.
        keys.emplace_back(key.text);
        if (key.text == "s_1") {
            EXPECT_EQ(record.text("id"), std::optional<std::string_view>("s_1"));
            EXPECT_EQ(record.text("total"), std::nullopt) << "a number is not a text";
            EXPECT_EQ(record.value("total"), Value(250.5));
            EXPECT_EQ(record.value("items"), items);
            EXPECT_FALSE(record.has("absent"));
            EXPECT_EQ(record.value("absent"), std::nullopt);
            EXPECT_FALSE(record.has("7")) << "only text keys are fields";
        } else {
            EXPECT_EQ(record.text("total"), std::optional<std::string_view>("dez"));
            EXPECT_FALSE(record.has("id"));
        }
        return true;
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"s_1", "s_2"}))
        << "a value that is not a map is skipped";

    // Two records qualify, so a count of one can only come from the false that the callback
    // returns.
    int visited = 0;
    box->forEachStoredRecord([&visited](const KeyView&, const StoredRecord&) {
        ++visited;
        return false;
    });
    EXPECT_EQ(visited, 1) << "returning false stops the walk";
}

}  // namespace
}  // namespace velastra::store::test
