// Byte layout of entries and values, read back through real box files.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/entry_codec.h"
#include "store/store_error.h"
#include "store_test_support.h"

namespace velastra::store::test {
namespace {

// float64 payloads, little-endian.
constexpr const char* kOne = "00 00 00 00 00 00 f0 3f";
constexpr const char* kTwo = "00 00 00 00 00 00 00 40";
constexpr const char* kMinusThree = "00 00 00 00 00 00 08 c0";
constexpr const char* kTwoAndAHalf = "00 00 00 00 00 00 04 40";
// This is 1000 as a double, 0x408F400000000000, with its lowest byte first. The date cases use it,
// since their time is stored as a float64 too.
constexpr const char* kThousand = "00 00 00 00 00 40 8f 40";

// Joins the parts with nothing between them, so each part must hold whole two-digit bytes; "01"
// followed by kOne starts as "0100 00".
Bytes hex(std::initializer_list<std::string_view> parts) {
    std::string all;
    for (std::string_view part : parts) {
        all += part;
    }
    return hexBytes(all);
}

// --- The example entries ---------------------------------------------------------------

struct ExampleEntry {
    std::string name;
    Key key;
    std::optional<Value> value;  // nothing for a tombstone
    Bytes bytes;
};

// The length field counts the whole entry, itself and the checksum included. The first one says
// 0d, or 13: four length bytes, three for the key, two for the value and four for the checksum.
// The tombstone has no value bytes at all, so it is two shorter.
std::vector<ExampleEntry> exampleEntries() {
    return {
        {"KeyAValueTrue", "a", Value(true), hexBytes("0d 00 00 00 01 01 61 03 01 6e 7f a5 87")},
        {"TombstoneA", "a", std::nullopt, hexBytes("0b 00 00 00 01 01 61 3c 81 07 bd")},
        {"SaleSeqOne", "sale_seq", Value(1),
         hexBytes("1b 00 00 00 01 08 73 61 6c 65 5f 73 65 71 01 00 00 00 00 00 00 f0 3f ba cf 08 "
                  "9a")},
    };
}

TEST(ExampleEntries, EncodeEntryProducesTheDocumentedBytes) {
    for (const auto& example : exampleEntries()) {
        SCOPED_TRACE(example.name);
        Bytes out{0xaa};  // entries are appended after what the buffer already holds
        // A null value pointer asks for a tombstone. The returned length covers only this entry
        // and not the byte already in the buffer.
        const std::uint32_t length =
            encodeEntry(out, example.key, example.value ? &*example.value : nullptr);
        EXPECT_EQ(length, example.bytes.size());
        EXPECT_EQ(out, concat({Bytes{0xaa}, example.bytes}));
    }
}

TEST(ExampleEntries, CheckEntryReadsTheDocumentedBytes) {
    for (const auto& example : exampleEntries()) {
        SCOPED_TRACE(example.name);
        const EntryLayout layout = checkEntry(example.bytes);
        EXPECT_EQ(layout.key, example.key);
        // An entry is a tombstone exactly when the example has no value, so a stored null must not
        // be mistaken for one.
        EXPECT_EQ(layout.tombstone, !example.value.has_value());
        if (example.value) {
            // The value offset counts from the start of the entry, so it can be applied to the
            // entry's bytes directly.
            const ByteView value =
                ByteView(example.bytes).subspan(layout.valueOffset, layout.valueLength);
            EXPECT_EQ(decodeValue(value), *example.value);
        }
    }
}

class ExampleBox : public StoreTest {};

TEST_F(ExampleBox, BoxFileHoldsTheDocumentedBytesAndReadsThemBack) {
    const auto examples = exampleEntries();
    auto box = store().open("kv");
    box->write("a", true);
    box->remove("a");
    box->write("sale_seq", 1);
    box->close();
    EXPECT_EQ(readFile(boxFile("kv")),
              concat({examples[0].bytes, examples[1].bytes, examples[2].bytes}));

    box = store().open("kv");
    // The file still contains the entry that set "a" to true; the later tombstone has to hide it
    // when the file is read.
    EXPECT_FALSE(box->containsKey("a"));
    EXPECT_EQ(box->read("sale_seq"), Value(1));
    EXPECT_EQ(box->count(), 1u);
    EXPECT_EQ(box->supersededCount(), 1u);
    box->close();

    // The same file without the tombstone brings "a" back, which proves that the tombstone alone
    // made it disappear. The box is closed first, so the file is not changed under an open box.
    writeFile(boxFile("kv"), concat({examples[0].bytes, examples[2].bytes}));
    box = store().open("kv");
    EXPECT_EQ(box->read("a"), Value(true));
    EXPECT_EQ(box->read("sale_seq"), Value(1));
    EXPECT_EQ(box->supersededCount(), 0u);
}

// --- Every readable type ------------------------------------------------------------------

struct TypeCase {
    std::string name;
    Value value;
    Bytes bytes;  // type byte and payload
    friend void PrintTo(const TypeCase& c, std::ostream* out) { *out << c.name; }
};

// The number at the end of each name is the type byte in decimal, so "LocalDateTime18" begins with
// 12 in hex. Typed lists store their items without a type byte each, while the any-list and the
// map put one before every item, key and value. A date whose third member is true becomes type 16
// and has no zone byte; otherwise it is type 18 and ends with 01 for UTC or 00 for local.
std::vector<TypeCase> typeCases() {
    // A sign and 23 digits do not fit in 64 bits, so the number is kept as text. Its length, 24,
    // takes a single byte, unlike the four-byte length of ordinary texts.
    const std::string bigDigits = "-12345678901234567890123";
    // The keys are set in the order in which the expected bytes list them, as a map is written in
    // insertion order.
    Map record;
    record.set("id", "s_1");
    record.set("items", ValueList{Map{{Value("qty"), Value(2)}}});
    return {
        {"Null0", Value(), hex({"00"})},
        {"Whole1", Value(-3), hex({"01", kMinusThree})},
        {"Real2", Value(2.5), hex({"02", kTwoAndAHalf})},
        {"BoolTrue3", Value(true), hex({"03 01"})},
        {"BoolFalse3", Value(false), hex({"03 00"})},
        {"Text4", Value("\xC3\xA9"), hex({"04 02 00 00 00 c3 a9"})},
        {"ByteList5", ByteList{{1, 255}}, hex({"05 02 00 00 00 01 ff"})},
        {"WholeList6", WholeList{{1, -3}}, hex({"06 02 00 00 00", kOne, kMinusThree})},
        {"RealList7", RealList{{2.5}}, hex({"07 01 00 00 00", kTwoAndAHalf})},
        {"BoolList8", BoolList{{true, false}}, hex({"08 02 00 00 00 01 00"})},
        {"TextList9", TextList{{"a", ""}}, hex({"09 02 00 00 00 01 00 00 00 61 00 00 00 00"})},
        {"AnyList10", ValueList{Value(1), Value(), Value("a")},
         hex({"0a 03 00 00 00 01", kOne, "00 04 01 00 00 00 61"})},
        {"MapKeepsInsertionOrder11", Map{{Value("b"), Value(1)}, {Value("a"), Value(true)}},
         hex({"0b 02 00 00 00 04 01 00 00 00 62 01", kOne, "04 01 00 00 00 61 03 01"})},
        {"RecordWithListOfRecords11", record,
         hex({"0b 02 00 00 00", "04 02 00 00 00 69 64 04 03 00 00 00 73 5f 31",
              "04 05 00 00 00 69 74 65 6d 73 0a 01 00 00 00",
              "0b 01 00 00 00 04 03 00 00 00 71 74 79 01", kTwo})},
        {"RefList12", RefList{"kv", {Key("x"), Key(7u)}},
         hex({"0c 02 00 00 00 02 6b 76 01 01 78 00 07 00 00 00"})},
        {"DateTimeWithoutZone16", DateTime{1000, false, true}, hex({"10", kThousand})},
        {"BigInt17", BigInt{bigDigits},
         concat({hexBytes("11"), Bytes{static_cast<std::uint8_t>(bigDigits.size())},
                 textBytes(bigDigits)})},
        {"UtcDateTime18", DateTime{1000, true, false}, hex({"12", kThousand, "01"})},
        {"LocalDateTime18", DateTime{1000, false, false}, hex({"12", kThousand, "00"})},
    };
}

class ValueTypes : public StoreTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ValueTypes, RoundTripThroughABoxFileKeepsValueAndTypeByte) {
    const TypeCase& c = GetParam();
    // The encoder is checked on its own first; if it is wrong, the test stops before a file blurs
    // the cause.
    ASSERT_EQ(encodeValue(c.value), c.bytes);

    auto box = store().open("types");
    box->write("v", c.value);
    box->close();

    box = store().open("types");
    const std::vector<Value> values = box->values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], c.value);
    // Writing the decoded value back catches a type that changed while reading, even if the two
    // values still compare equal.
    box->write("v", values[0]);
    box->close();

    const auto entries = entriesOf(readFile(boxFile("types")));
    // Replacing the value appends a second entry, so the original and the rewritten bytes can be
    // compared side by side.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].valueBytes, c.bytes);
    EXPECT_EQ(entries[1].valueBytes, c.bytes) << "written back differently";
}

INSTANTIATE_TEST_SUITE_P(EveryReadableType, ValueTypes, ::testing::ValuesIn(typeCases()),
                         [](const auto& p) { return p.param.name; });

// --- What the reader accepts beyond what the writer produces ------------------------------

struct LenientCase {
    std::string name;
    Bytes valueBytes;
    Value expected;
    friend void PrintTo(const LenientCase& c, std::ostream* out) { *out << c.name; }
};

class LenientReading : public StoreTest, public ::testing::WithParamInterface<LenientCase> {};

TEST_P(LenientReading, ReadsTheValueAsTheFormatSays) {
    const LenientCase& c = GetParam();
    // The file is put together by hand because these byte forms include some that the writer does
    // not produce.
    writeFile(boxFile("lenient"), rawEntry(concat({textKeyBytes("k"), c.valueBytes})));
    auto box = store().open("lenient");
    const auto values = box->values();
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], c.expected);
}

// The two truncation cases store the doubles 2.9 and -2.9 under the whole-number type; reading
// gives 2 and -2, so rounding down, which would give -3, is ruled out. The last case has three
// bytes left over after a complete value, and they must not make the entry unreadable.
INSTANTIATE_TEST_SUITE_P(
    Format, LenientReading,
    ::testing::Values(
        LenientCase{"AnyNonZeroBoolByteIsTrue", hexBytes("03 07"), Value(true)},
        LenientCase{"WholeTruncatesTowardZero", hexBytes("01 33 33 33 33 33 33 07 40"), Value(2)},
        LenientCase{"NegativeWholeTruncatesTowardZero", hexBytes("01 33 33 33 33 33 33 07 c0"),
                    Value(-2)},
        // 2^53 + 1 is stored as the double 2^53.
        LenientCase{"WholeBeyondTwoToThe53LosesPrecision",
                    encodeValue(Value(std::int64_t{9007199254740993})),
                    Value(std::int64_t{9007199254740992})},
        LenientCase{"BytesAfterTheValueAreSkipped", hexBytes("03 01 aa bb cc"), Value(true)}),
    [](const auto& p) { return p.param.name; });

// --- Entries whose checksum matches but whose body cannot be read -------------------------

struct UnreadableCase {
    std::string name;
    Bytes body;  // key and value, between the length field and the checksum
    // Looked for inside the error text, so a fragment such as "UTF-8" is enough; for an unknown
    // type the text must match in full.
    std::string message;
    friend void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }
};

// Puts a well-formed text key in front, so that only the value bytes can be the reason for the
// refusal.
Bytes keyK(std::string_view valueHex) {
    return concat({textKeyBytes("k"), hexBytes(valueHex)});
}

// The cases whose names begin with "Huge" claim 4,294,967,295 items or bytes and supply only a
// few. The reader has to hold the claimed count against the bytes that are left; one that reserved
// memory by the count first could fail in a different way than the message expected here.
std::vector<UnreadableCase> unreadableCases() {
    const std::string unknownType = "Cannot read, unknown typeId: ";
    const std::string adapter = ". Did you forget to register an adapter?";
    const std::string notEnough = "Not enough bytes available.";
    const std::string badKey = "Unsupported key type. Frame might be corrupted.";
    return {
        {"Type13", keyK("0d"), unknownType + "13" + adapter},
        {"Type14", keyK("0e 00"), unknownType + "14" + adapter},
        {"Type15", keyK("0f"), unknownType + "15" + adapter},
        {"Type19", keyK("13 00 00"), unknownType + "19" + adapter},
        {"Type255", keyK("ff"), unknownType + "255" + adapter},
        {"Type13InsideAList", keyK("0a 01 00 00 00 0d"), unknownType + "13" + adapter},
        {"KeyType2", hexBytes("02 00 00 00 00 00"), badKey},
        {"KeyType255", hexBytes("ff 01 61 00"), badKey},
        {"TextKeyRunsPastEntry", hexBytes("01 09 61 00"), notEnough},
        {"TextRunsPastEntry", keyK("04 05 00 00 00 61 62"), notEnough},
        {"ListRunsPastEntry", keyK("0a 02 00 00 00 00"), notEnough},
        {"RealCutShort", keyK("02 00 00 00"), notEnough},
        {"TextListItemRunsPastEntry", keyK("09 01 00 00 00 08 00 00 00 61"), notEnough},
        {"MapValueMissing", keyK("0b 01 00 00 00 04 01 00 00 00 61"), notEnough},
        {"HugeByteList", keyK("05 ff ff ff ff 00"), notEnough},
        {"HugeWholeList", keyK("06 ff ff ff ff 00"), notEnough},
        {"HugeRealList", keyK("07 ff ff ff ff 00"), notEnough},
        {"HugeBoolList", keyK("08 ff ff ff ff 00"), notEnough},
        {"HugeTextList", keyK("09 ff ff ff ff 00 00 00 00"), notEnough},
        {"HugeAnyList", keyK("0a ff ff ff ff 00"), notEnough},
        {"HugeMap", keyK("0b ff ff ff ff 00 00"), notEnough},
        {"HugeRefList", keyK("0c ff ff ff ff 00 00 00 00 00 00"), notEnough},
        {"HugeText", keyK("04 ff ff ff ff 61"), notEnough},
        {"TextNotUtf8", keyK("04 01 00 00 00 ff"), "UTF-8"},
        {"KeyNotUtf8", hexBytes("01 01 c0 00"), "UTF-8"},
    };
}

class UnreadableEntry : public StoreTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST(DecodeValue, AnUnknownTypeIdIsAValueThatCannotBeRead) {
    EXPECT_THROW(decodeValue(hexBytes("0d")), UnreadableValueError);
    // The unknown type sits inside a list, so the specific error type has to survive the nested
    // read.
    EXPECT_THROW(decodeValue(hexBytes("0a 01 00 00 00 ff")), UnreadableValueError);
    // A known type cut short is damage, not an unknown type.
    try {
        // The text claims five bytes and has one. UnreadableValueError is also a StoreError, so
        // its handler has to come first; in the other order the general handler would take both
        // and the test could not tell them apart.
        decodeValue(hexBytes("04 05 00 00 00 61"));
        ADD_FAILURE() << "a text running past its bytes was read";
    } catch (const UnreadableValueError& error) {
        ADD_FAILURE() << "refused as an unknown type: " << error.what();
    } catch (const StoreError&) {
    }
}

TEST_P(UnreadableEntry, FailsTheOpenAndLeavesTheFileWhole) {
    const UnreadableCase& c = GetParam();
    // A readable entry comes before the bad one, so the file comparison below would also notice if
    // opening had cut the file back to its readable part.
    const Bytes file = concat({rawEntry(keyK("03 01")), rawEntry(c.body)});
    writeFile(boxFile("bad"), file);

    try {
        store().open("bad");
        FAIL() << "the open succeeded";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        // An unknown type id, and only that, is refused as a value that cannot be read, its
        // text whole.
        const bool unknownType = c.message.starts_with("Cannot read, unknown typeId: ");
        // Casting the address gives null when the error is of another type, where casting a
        // reference would throw.
        const bool unreadableValue = dynamic_cast<const UnreadableValueError*>(&error) != nullptr;
        EXPECT_EQ(unreadableValue, unknownType) << error.what();
        if (unknownType) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    EXPECT_FALSE(store().isOpen("bad"));
    EXPECT_EQ(readFile(boxFile("bad")), file) << "a readable checksum must not be cut";
    // The recovery message belongs to damage that may be cut away. Here the checksum matches, so
    // the open must fail and not attempt a repair.
    EXPECT_FALSE(consoleShows("Recovering corrupted box."));
}

INSTANTIATE_TEST_SUITE_P(ChecksumValid, UnreadableEntry, ::testing::ValuesIn(unreadableCases()),
                         [](const auto& p) { return p.param.name; });

// Lists nested `depth` deep around a null.
Bytes nestedLists(std::size_t depth) {
    // Writes the levels from the outside in: each is five bytes, the any-list type and a count of
    // one, and a single null byte ends the chain. A depth of 100 gives 501 bytes.
    Bytes value;
    for (std::size_t i = 0; i < depth; ++i) {
        const Bytes level = hexBytes("0a 01 00 00 00");
        value.insert(value.end(), level.begin(), level.end());
    }
    value.push_back(0x00);
    return value;
}

class HostileNesting : public StoreTest {};

TEST_F(HostileNesting, DeeplyNestedFileFailsTheOpenWithoutCrashing) {
    // About a megabyte of list headers is enough for 200,000 levels. Reading them by unlimited
    // recursion could exhaust the stack, which no catch block can handle, so the reader must stop
    // with a StoreError.
    writeFile(boxFile("deep"), rawEntry(concat({textKeyBytes("k"), nestedLists(200000)})));
    EXPECT_THROW(store().open("deep"), StoreError);
    EXPECT_FALSE(store().isOpen("deep"));
}

TEST_F(HostileNesting, ModerateNestingReadsBack) {
    writeFile(boxFile("nested"), rawEntry(concat({textKeyBytes("k"), nestedLists(100)})));
    auto box = store().open("nested");
    // Starts as null, the innermost value, and is wrapped from the inside out, the reverse of how
    // nestedLists writes the bytes.
    Value expected;
    for (int i = 0; i < 100; ++i) {
        expected = ValueList{expected};
    }
    EXPECT_EQ(box->values(), std::vector<Value>{expected});
}

TEST(HostileNestingWrite, DeeplyNestedValueIsRefusedWhenEncoding) {
    Value value;
    // Building a value 2000 levels deep is allowed; the refusal comes only when it is encoded.
    // Without it, a box could write an entry that is nested too deeply to be read again.
    for (int i = 0; i < 2000; ++i) {
        value = ValueList{value};
    }
    EXPECT_THROW(encodeValue(value), StoreError);
}

}  // namespace
}  // namespace velastra::store::test
