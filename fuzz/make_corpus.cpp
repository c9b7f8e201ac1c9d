// Writes the seed corpus of the box reader fuzz target: small box files that reach every
// type byte, every kind of damaged tail and every refusal of the reader.
//
//   make_corpus OUTPUT_FOLDER

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "store/entry_codec.h"
#include "store/format.h"

namespace {

namespace fs = std::filesystem;
namespace format = velastra::store::format;
using velastra::store::BigInt;
using velastra::store::BoolList;
using velastra::store::ByteList;
using velastra::store::Bytes;
using velastra::store::DateTime;
using velastra::store::Key;
using velastra::store::Map;
using velastra::store::RealList;
using velastra::store::RefList;
using velastra::store::TextList;
using velastra::store::Value;
using velastra::store::ValueList;
using velastra::store::WholeList;

// Goes through the store's own encoder, so these entries are what the store itself would write.
// The value is passed by address because a null pointer means a tombstone.
Bytes entry(const Key& key, const Value& value) {
    Bytes out;
    velastra::store::encodeEntry(out, key, &value);
    return out;
}

// No value at all, which differs from entry(key, Value()): that one stores a null under a live
// key.
Bytes tombstone(const Key& key) {
    Bytes out;
    velastra::store::encodeEntry(out, key, nullptr);
    return out;
}

// Copies the number in this machine's byte order. The lengths spelled out by hand below, such as
// {0x30, 0, 0, 0}, are little-endian, so both agree on a little-endian machine.
void appendU32(Bytes& out, std::uint32_t n) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&n);
    out.insert(out.end(), p, p + 4);
}

// An entry around any key and value bytes, with a length and checksum that hold, so that the
// reader gets past the checksum and meets the bytes themselves.
Bytes rawEntry(const Bytes& keyAndValue) {
    Bytes out;
    // The length counts the whole entry: 4 bytes for itself, the key and value, and 4 for the
    // checksum. A bool under key "k" has 3 + 2 bytes, so its length is 13.
    appendU32(out, static_cast<std::uint32_t>(keyAndValue.size() + 8));
    out.insert(out.end(), keyAndValue.begin(), keyAndValue.end());
    // The checksum covers the length field too, so it is taken after everything else is in place.
    appendU32(out, velastra::store::crc32Of(out));
    return out;
}

// Key "k" followed by raw value bytes.
Bytes rawValue(std::initializer_list<Bytes> parts) {
    Bytes out{format::kKeyText, 1, 'k'};
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return rawEntry(out);
}

// Returned as Bytes so that it can stand among the braced parts of rawValue and join. The
// parentheses matter: Bytes out{4} would be a single byte of value 4.
Bytes u32(std::uint32_t n) {
    Bytes out(4);
    std::memcpy(out.data(), &n, 4);
    return out;
}

Bytes f64(double d) {
    Bytes out(8);
    std::memcpy(out.data(), &d, 8);
    return out;
}

// A box file is its entries back to back, with no header or separator, so joined entries make a
// whole file.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// The decimal point picks the type: 45.0 is stored as a real, 20 as a whole number.
Map product() {
    return Map{{"id", "p_1700000000000_AB3CDE"},
               {"name", "Paracetamol 500 mg"},
               {"unitPrice", 2.5},
               {"boxPrice", 45.0},
               {"unitsPerBox", 20},
               {"stock", 140},
               {"expiry", "2026-07-04"},
               {"active", true},
               {"barcode", Value()}};
}

Map sale() {
    return Map{
        {"id", "s_1700000000000_4711"},
        {"receiptNo", 12},
        {"items", ValueList{Value(Map{{"productId", "p_1"}, {"qty", 2}, {"unitPrice", 2.5}}),
                            Value(Map{{"productId", "p_2"}, {"qty", 1}, {"boxPrice", 45.0}})}},
        {"total", 50.0},
        {"paymentMethod", "dinheiro"},
        {"createdAt", "2026-01-05T10:11:12.345"}};
}

// Gives depth + 1 lists, since the innermost empty one comes before the loop.
Value nested(int depth) {
    Value v = ValueList{};
    for (int i = 0; i < depth; ++i) {
        v = ValueList{std::move(v)};
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path dir(argv[1]);
    fs::create_directories(dir);
    // Replaces a file of the same name but leaves others alone, so the old file of a renamed seed
    // stays in the folder.
    const auto save = [&](const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir / (name + ".box"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    };
    const double inf = std::numeric_limits<double>::infinity();

    save("empty", {});

    // One readable file per type byte.
    save("type_00_null", entry("k", Value()));
    // The second number is -(2^53 + 1), the nearest to zero on the negative side that a double
    // cannot hold exactly.
    save("type_01_whole", join({entry("k", Value(42)), entry("n", Value(-9007199254740993))}));
    save("type_02_real", join({entry("k", Value(25.0)), entry("nan", Value(std::nan(""))),
                               entry("inf", Value(-inf))}));
    // The last entry has 7 where a bool has 0 or 1. It must be built raw, since a bool value
    // cannot carry it.
    save("type_03_bool",
         join({entry("t", Value(true)), entry("f", Value(false)), rawValue({{format::kBool, 7}})}));
    save("type_04_text", entry("k", Value("Farmacêutico \"A\"\n")));
    save("type_05_byte_list", entry("k", Value(ByteList{{0, 1, 255}})));
    save("type_06_whole_list", entry("k", Value(WholeList{{1, -2, 3000000000}})));
    save("type_07_real_list", entry("k", Value(RealList{{1.0, 0.25, inf}})));
    save("type_08_bool_list", entry("k", Value(BoolList{{true, false, true}})));
    save("type_09_text_list", entry("k", Value(TextList{{"Caixa", "", "M-Pesa"}})));
    save("type_10_any_list", entry("k", Value(ValueList{Value(1), Value("x"), Value(), Value(2.5),
                                                        Value(ValueList{})})));
    save("type_11_map", entry("k", Value(product())));
    save("type_12_refs",
         entry("k", Value(RefList{"Farmácia", {Key("p_1"), Key(std::uint32_t{7})}})));
    save("type_16_zoneless_date", entry("k", Value(DateTime{1700000000123, false, true})));
    save("type_17_bigint", entry("k", Value(BigInt{"-123456789012345678901234567890"})));
    // The second date is negative, one day of milliseconds below zero.
    save("type_18_date", join({entry("u", Value(DateTime{1700000000123, true, false})),
                               entry("l", Value(DateTime{-86400000, false, false}))}));

    save("empty_lists",
         join({entry("bytes", Value(ByteList{})), entry("wholes", Value(WholeList{})),
               entry("reals", Value(RealList{})), entry("bools", Value(BoolList{})),
               entry("texts", Value(TextList{})), entry("any", Value(ValueList{})),
               entry("map", Value(Map{})), entry("refs", Value(RefList{"products", {}})),
               entry("bigint", Value(BigInt{"0"}))}));

    // Shapes of the system's own boxes.
    save("records", join({entry("p_1700000000000_AB3CDE", Value(product())),
                          entry("s_1700000000000_4711", Value(sale())),
                          entry("sale_seq", Value(12)), entry("shop_name", Value("Farmácia"))}));
    save("whole_keys", join({entry(std::uint32_t{7}, Value(1)), entry(std::uint32_t{0}, Value(2)),
                             entry(std::uint32_t{4294967295}, Value(3))}));
    // The last two keys are U+FF21 and U+1F600. By UTF-8 bytes the first is smaller (EF before
    // F0), by UTF-16 units the second is (D83D before FF21), so the file tells the two orders
    // apart.
    save("key_order",
         join({entry("b", Value(1)), entry("a", Value(2)), entry(std::uint32_t{7}, Value(3)),
               entry("\xEF\xBC\xA1", Value(4)), entry("\xF0\x9F\x98\x80", Value(5))}));
    // One tombstone removes a key written earlier, the other names a key that was never there.
    // Only "b" stays live.
    save("tombstone", join({entry("a", Value(true)), entry("b", Value(2)), tombstone("a"),
                            tombstone("absent")}));
    {
        // Past the compaction threshold, so that the append after opening compacts.
        Bytes many;
        // One key written 70 times leaves one live entry and 69 superseded ones. If the store's
        // threshold rises, this count must rise with it.
        for (int i = 0; i < 70; ++i) {
            const Bytes e = entry("n", Value(i));
            many.insert(many.end(), e.begin(), e.end());
        }
        save("superseded", many);
    }
    save("trailing_bytes", rawValue({{format::kBool, 1, 0xAA, 0xBB}}));
    // Each map item is a typed key followed by a typed value. Here "a" comes first with null, then
    // with true.
    save("map_with_key_twice", rawValue({{format::kMap},
                                         u32(2),
                                         {format::kText},
                                         u32(1),
                                         {'a'},
                                         {format::kNull},
                                         {format::kText},
                                         u32(1),
                                         {'a'},
                                         {format::kBool, 1}}));
    save("map_with_non_text_keys", rawValue({{format::kMap},
                                             u32(2),
                                             {format::kWholeNumber},
                                             f64(7),
                                             {format::kNull},
                                             {format::kNull},
                                             {format::kBool, 0}}));
    // Finite, but far beyond a 64-bit integer, so a plain cast would be undefined behaviour.
    save("whole_out_of_range", rawValue({{format::kWholeNumber}, f64(1e300)}));
    save("nested_500", entry("k", nested(500)));

    // Damaged tails, cut by the store at opening.
    const Bytes good =
        join({entry("a", Value(1)), entry("b", Value("dois")), entry("c", Value(3.5))});
    {
        Bytes torn = good;
        // Takes the 4 checksum bytes and the last byte of the value, while the length field still
        // announces the full entry.
        torn.resize(torn.size() - 5);
        save("torn_tail", torn);
        Bytes flipped = good;
        // Offset 7 in the second entry is its value's type byte, after 4 length bytes and 3 of
        // key. The checksum stays as it was and no longer matches.
        flipped[entry("a", Value(1)).size() + 7] ^= 0x20;
        save("checksum_mismatch", flipped);
    }
    save("short_length", join({good, {0x09, 0x00}}));
    // Eight bytes follow the good entries, so a length of 7 does fit in the file and only the
    // minimum of 8 can catch it.
    save("length_below_minimum", join({good, u32(7), u32(0)}));
    // Added to a position in 32 bits, this length would wrap around and seem to fit.
    save("length_past_end", join({good, u32(0xFFFFFFFF), u32(0)}));
    // Announces 48 bytes where 6 are left.
    save("append_after_cut", join({entry("a", Value(1)), {0x30, 0, 0, 0, 1, 1}}));

    // Entries behind a good checksum that cannot be read: the store refuses the file.
    save("bad_key_type", join({good, rawEntry({2, 0, 0, 0, 0, format::kNull})}));
    save("key_past_entry", rawEntry({format::kKeyText, 10, 'a'}));
    // Two of the four key bytes are missing. A reader that ignored the entry's end would take them
    // from the checksum.
    save("whole_key_short", rawEntry({format::kKeyWholeNumber, 1, 2}));
    // Values in the gaps between the known type bytes, and the highest byte there is.
    for (const std::uint8_t type : std::initializer_list<std::uint8_t>{13, 14, 15, 19, 255}) {
        save("unknown_type_" + std::to_string(type), join({good, rawValue({{type}})}));
    }
    // A count of 4294967295 with two bytes behind it: it must be checked against the bytes left
    // before any room is reserved for it.
    for (const std::uint8_t type :
         {format::kText, format::kByteList, format::kWholeList, format::kRealList,
          format::kBoolList, format::kTextList, format::kAnyList, format::kMap, format::kRefList}) {
        save("huge_count_type_" + std::to_string(type),
             rawValue({{type}, u32(0xFFFFFFFF), {1, 'x'}}));
    }
    // The outer count is small; the impossible one sits in its first item, so inner lists need the
    // same check.
    save("huge_count_nested",
         rawValue(
             {{format::kAnyList}, u32(3), {format::kAnyList}, u32(0x7FFFFFFF), {format::kNull}}));
    save("bigint_past_entry", rawValue({{format::kBigInt, 255, '1', '2'}}));
    // C3 opens a two-byte character, but 28 is not a continuation byte. In the key below, ED A0 is
    // the start of a surrogate, which UTF-8 does not allow.
    save("bad_utf8_text", rawValue({{format::kText}, u32(2), {0xC3, 0x28}}));
    save("bad_utf8_key", rawEntry({format::kKeyText, 2, 0xED, 0xA0, format::kNull}));
    save("nan_whole", rawValue({{format::kWholeNumber}, f64(std::nan(""))}));
    save("real_short", rawValue({{format::kReal, 0, 0, 0}}));
    {
        // Deeper than the reader follows.
        Bytes deep{format::kKeyText, 1, 'k'};
        // Each level is 5 bytes, a type and a count of 1, so the key and value take 3 + 3000 + 1
        // bytes.
        for (int i = 0; i < 600; ++i) {
            deep.push_back(format::kAnyList);
            appendU32(deep, 1);
        }
        deep.push_back(format::kNull);
        save("nested_600", rawEntry(deep));
    }
    return 0;
}
