/*
 * Turns keys and values into the bytes of a box entry and back. An entry is a length that counts
 * the whole entry, a key, an optional value and a checksum over everything before it; without a
 * value it is a tombstone. Writer appends these parts, while Reader and readValue() walk them,
 * either proving them readable or building a Value. Bytes from a file go through checkEntryShape()
 * first: entryKey(), decodeValue(), storedField() and StoredRecord rely on that proof and leave
 * out some or all of its checks.
 */
#include "entry_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "format.h"
#include "store_error.h"
#include "utf8.h"

namespace velastra::store {

// Writer::raw() and the memcpy calls of the readers copy numbers just as they lie in memory, so
// the byte order of the machine becomes that of the file.
static_assert(std::endian::native == std::endian::little,
              "the box format is little-endian; add byte swapping for this machine");

namespace {

namespace fmt = format;

// Records nest three deep in this system's data; the limit only keeps a hostile file from
// exhausting the stack.
constexpr int kMaxDepth = 512;

// Appends to the caller's buffer and checks limits as it goes. A refusal in the middle of a value
// leaves the bytes written so far; encodeEntry() cuts them off again.
class Writer {
public:
    explicit Writer(Bytes& out) : _out(out) {}

    void u8(std::uint8_t b) { _out.push_back(b); }
    void u32(std::uint32_t n) { raw(&n, sizeof n); }
    void f64(double d) { raw(&d, sizeof d); }
    void raw(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        _out.insert(_out.end(), p, p + n);
    }
    void count(std::size_t n) {
        // The count field has 32 bits; without this test the cast would wrap and 4294967297 items
        // would be recorded as 1.
        if (n > std::numeric_limits<std::uint32_t>::max()) {
            throw StoreError("Cannot write, too many items: " + std::to_string(n) + ".");
        }
        u32(static_cast<std::uint32_t>(n));
    }
    void text(const std::string& s) {
        // Reader refuses such text when an entry is checked, so it must be refused here, before it
        // reaches a file that could then not be read back.
        if (!isValidUtf8(s)) {
            throw StoreError("Cannot write, text is not valid UTF-8.");
        }
        count(s.size());
        raw(s.data(), s.size());
    }

    // A number key takes five bytes, a tag and the number. A text key is a tag, one length byte
    // and the text, so "kv" takes four. The limit counts UTF-8 bytes, not characters, because the
    // length has to fit that one byte.
    void key(const Key& key) {
        if (key.isNumber()) {
            u8(fmt::kKeyWholeNumber);
            u32(key.number());
            return;
        }
        const std::string& s = key.text();
        if (s.size() > fmt::kMaxTextKeyBytes) {
            throw StoreError("Cannot write, key is longer than 255 bytes.");
        }
        if (!isValidUtf8(s)) {
            throw StoreError("Cannot write, key is not valid UTF-8.");
        }
        u8(fmt::kKeyText);
        u8(static_cast<std::uint8_t>(s.size()));
        raw(s.data(), s.size());
    }

    void value(const Value& v, int depth) {
        // The same limit as in readValue(), with both counting from 0 at the outermost value, so
        // nesting that can be written can also be read.
        if (depth > kMaxDepth) {
            throw StoreError("Cannot write, value is nested too deeply.");
        }
        using T = Value::Type;
        switch (v.type()) {
            case T::Null:
                u8(fmt::kNull);
                return;
            case T::Whole:
                u8(fmt::kWholeNumber);
                // Whole numbers are stored as doubles, which are exact up to 2^53 in magnitude:
                // 9007199254740993 is stored as 9007199254740992.
                f64(static_cast<double>(v.whole()));
                return;
            case T::Real:
                u8(fmt::kReal);
                f64(v.real());
                return;
            case T::Bool:
                u8(fmt::kBool);
                u8(v.boolean() ? 1 : 0);
                return;
            case T::Text:
                u8(fmt::kText);
                text(v.text());
                return;
            case T::RefList: {
                const auto& refs = v.as<RefList>();
                std::string name;
                // The length is tested after the conversion, when each character is one byte: 200
                // times "é" is 400 bytes in UTF-8 but 200 here, and passes.
                if (!toLatin1(refs.box, name) || name.size() > 255) {
                    throw StoreError(
                        "Cannot write, box name must be at most 255 Latin-1 "
                        "characters.");
                }
                u8(fmt::kRefList);
                // The number of keys comes before the box name, although the keys follow the name;
                // readValue() depends on this order.
                count(refs.keys.size());
                u8(static_cast<std::uint8_t>(name.size()));
                raw(name.data(), name.size());
                for (const Key& k : refs.keys) {
                    key(k);
                }
                return;
            }
            case T::ByteList: {
                const auto& items = v.as<ByteList>().items;
                u8(fmt::kByteList);
                count(items.size());
                raw(items.data(), items.size());
                return;
            }
            case T::WholeList:
                u8(fmt::kWholeList);
                count(v.as<WholeList>().items.size());
                for (std::int64_t n : v.as<WholeList>().items) {
                    f64(static_cast<double>(n));
                }
                return;
            case T::RealList:
                u8(fmt::kRealList);
                count(v.as<RealList>().items.size());
                for (double d : v.as<RealList>().items) {
                    f64(d);
                }
                return;
            case T::BoolList:
                u8(fmt::kBoolList);
                count(v.as<BoolList>().items.size());
                for (bool b : v.as<BoolList>().items) {
                    u8(b ? 1 : 0);
                }
                return;
            case T::TextList:
                u8(fmt::kTextList);
                count(v.as<TextList>().items.size());
                for (const auto& s : v.as<TextList>().items) {
                    text(s);
                }
                return;
            case T::List:
                u8(fmt::kAnyList);
                count(v.list().size());
                for (const Value& item : v.list()) {
                    value(item, depth + 1);
                }
                return;
            case T::Map:
                u8(fmt::kMap);
                count(v.map().size());
                for (const auto& [k, item] : v.map()) {
                    // Map keys are written as full values with their own type byte, not in the
                    // compact form of key(). The field name "id" takes 1 + 4 + 2 = 7 bytes.
                    value(k, depth + 1);
                    value(item, depth + 1);
                }
                return;
            case T::DateTime: {
                const auto& dt = v.as<DateTime>();
                // A zoneless time has its own type and no UTC byte, so it takes 9 bytes instead of
                // 10. The reader tells from the type whether that byte follows.
                u8(dt.zoneless ? fmt::kLocalDateTime : fmt::kDateTime);
                f64(static_cast<double>(dt.millis));
                if (!dt.zoneless) {
                    u8(dt.utc ? 1 : 0);
                }
                return;
            }
            case T::BigInt: {
                const std::string& digits = v.as<BigInt>().decimal;
                // The length, a minus sign included, has to fit one byte. The digits are checked
                // only here; readValue() takes them as they are.
                if (digits.size() > 255 || !isDecimalInteger(digits)) {
                    throw StoreError(
                        "Cannot write, big integer is not a decimal number of at "
                        "most 255 characters.");
                }
                u8(fmt::kBigInt);
                u8(static_cast<std::uint8_t>(digits.size()));
                raw(digits.data(), digits.size());
                return;
            }
        }
        // Each case above returns, so this is reached only by a type that has no case.
        throw StoreError(std::string("Cannot write, unknown type: ") + v.typeName() +
                         ". Did you forget to register an adapter?");
    }

private:
    static bool isDecimalInteger(const std::string& s) {
        // Skips one leading minus; the next test then refuses both "" and "-". "-12" and "007"
        // pass, "+12" does not.
        std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
        if (i == s.size()) {
            return false;
        }
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') {
                return false;
            }
        }
        return true;
    }

    Bytes& _out;
};

// Field names and most stored texts are short and ASCII: proven here without a call.
bool isAscii(const std::uint8_t* p, std::size_t n) {
    // ORs all bytes together and looks at the top bits once at the end. Eleven bytes are one word
    // and three single bytes; the single ones land in the lowest byte of `bits`, which the mask
    // covers too.
    std::uint64_t bits = 0;
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t word;
        // memcpy, because texts start at any address and a direct 64-bit read would need
        // alignment.
        std::memcpy(&word, p, 8);
        bits |= word;
    }
    for (; n > 0; --n, ++p) {
        bits |= *p;
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

[[noreturn]] void notEnoughBytes() {
    throw StoreError("Not enough bytes available.");
}

// Reads within one entry. Every count is checked against the bytes left before anything is
// reserved for it, so a damaged count can never make the reader allocate more than it holds.
class Reader {
public:
    // A trusted reader walks bytes that an earlier check already proved readable, so it does
    // not prove texts to be UTF-8 a second time.
    Reader(const std::uint8_t* begin, const std::uint8_t* end, bool trusted = false)
        : _p(begin), _begin(begin), _end(end), _trusted(trusted) {}

    std::size_t left() const { return static_cast<std::size_t>(_end - _p); }
    std::size_t position() const { return static_cast<std::size_t>(_p - _begin); }
    bool atEnd() const { return _p == _end; }

    void need(std::size_t n) const {
        // Compares with the bytes left instead of forming _p + n, which a huge `n` could carry
        // past the end of the buffer.
        if (n > left()) {
            notEnoughBytes();
        }
    }
    std::uint8_t u8() {
        need(1);
        return *_p++;
    }
    std::uint32_t u32() {
        need(4);
        std::uint32_t n;
        std::memcpy(&n, _p, 4);
        _p += 4;
        return n;
    }
    double f64() {
        need(8);
        double d;
        std::memcpy(&d, _p, 8);
        _p += 8;
        return d;
    }
    // A count of items each at least `minItemSize` bytes long, checked against what is left.
    std::uint32_t count(std::size_t minItemSize) {
        const std::uint32_t n = u32();
        // Multiplied in 64 bits so that the product can't wrap: 600000000 items of 8 bytes are
        // 4800000000 bytes, more than 32 bits hold.
        if (static_cast<std::uint64_t>(n) * minItemSize > left()) {
            notEnoughBytes();
        }
        return n;
    }
    const std::uint8_t* take(std::size_t n) {
        need(n);
        const std::uint8_t* p = _p;
        _p += n;
        return p;
    }
    // Returns a view into the reader's bytes, valid only as long as they are. The quick ASCII test
    // comes first, so the full UTF-8 check runs just for texts with other characters.
    std::string_view utf8(std::size_t n) {
        const auto* p = take(n);
        std::string_view s(reinterpret_cast<const char*>(p), n);
        if (!_trusted && !isAscii(p, n) && !isValidUtf8(s)) {
            throw StoreError("Cannot read, text is not valid UTF-8.");
        }
        return s;
    }
    // The next byte, left unread.
    std::uint8_t peek() const {
        need(1);
        return *_p;
    }

private:
    const std::uint8_t* _p;
    const std::uint8_t* _begin;
    const std::uint8_t* _end;
    bool _trusted;
};

std::int64_t wholeFromDouble(double d) {
    // Neither NaN nor an infinity has a whole number to stand for it, so they are refused; finite
    // values out of range are clamped below.
    if (!std::isfinite(d)) {
        throw StoreError("Cannot read, whole number is not finite.");
    }
    d = std::trunc(d);
    // The literal rounds to 2^63, the first double too large for the type, hence >=. Casting such
    // a value would be undefined behaviour, so 1e300 gives the maximum; -2.7 has already become
    // -2.
    if (d >= 9223372036854775807.0) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (d <= -9223372036854775808.0) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(d);
}

// A key read in place; its text points into the reader's bytes.
KeyView readKey(Reader& r) {
    const std::uint8_t kind = r.u8();
    if (kind == fmt::kKeyWholeNumber) {
        return KeyView{true, r.u32(), {}};
    }
    if (kind == fmt::kKeyText) {
        const std::size_t n = r.u8();
        return KeyView{false, 0, r.utf8(n)};
    }
    throw StoreError("Unsupported key type. Frame might be corrupted.");
}

// What walking a value gives: the value when building it, nothing when only proving it
// readable, so that the proof at opening allocates and constructs nothing.
struct Skipped {};
template <bool Build>
using Walked = std::conditional_t<Build, Value, Skipped>;

// `make` runs only when building. The callers read their bytes before this call, so the position
// moves on equally in both modes.
template <bool Build, typename Make>
Walked<Build> made(Make&& make) {
    if constexpr (Build) {
        return make();
    } else {
        return {};
    }
}

// A list or record being built, which does not exist when only proving: a walk that refuses
// then unwinds through frames that have nothing to destroy, which costs far less at depth.
template <bool Build, typename Built>
using Building = std::conditional_t<Build, Built, Skipped>;

// Moves the finished list or record out of the caller's variable, which must not be used
// afterwards.
template <bool Build, typename Built>
Walked<Build> built(Built& value) {
    if constexpr (Build) {
        return Value(std::move(value));
    } else {
        return {};
    }
}

// Reads one value, or with `Build` false only proves the bytes readable. One walker serves
// both so that what opening accepts and what reading builds can never disagree.
template <bool Build>
Walked<Build> readValue(Reader& r, int depth) {
    // Tested before anything is read, so a deeply nested value ends in an exception instead of
    // running out of stack.
    if (depth > kMaxDepth) {
        throw StoreError("Cannot read, value is nested too deeply.");
    }
    const std::uint8_t type = r.u8();
    switch (type) {
        case fmt::kNull:
            return made<Build>([] { return Value(); });
        case fmt::kWholeNumber: {
            const std::int64_t n = wholeFromDouble(r.f64());
            return made<Build>([n] { return Value(n); });
        }
        case fmt::kReal: {
            const double d = r.f64();
            return made<Build>([d] { return Value(d); });
        }
        case fmt::kBool: {
            const bool b = r.u8() != 0;
            return made<Build>([b] { return Value(b); });
        }
        case fmt::kText: {
            const std::string_view s = r.utf8(r.u32());
            return made<Build>([s] { return Value(s); });
        }
        case fmt::kByteList: {
            const std::uint32_t n = r.count(1);
            const auto* p = r.take(n);
            return made<Build>([p, n] { return Value(ByteList{Bytes(p, p + n)}); });
        }
        case fmt::kWholeList: {
            // Eight bytes per item have to be there before reserve() runs; a count of 1000 with
            // fewer than 8000 bytes left is refused here.
            const std::uint32_t n = r.count(8);
            Building<Build, WholeList> list;
            if constexpr (Build) {
                list.items.reserve(n);
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::int64_t item = wholeFromDouble(r.f64());
                if constexpr (Build) {
                    list.items.push_back(item);
                }
            }
            return built<Build>(list);
        }
        case fmt::kRealList: {
            const std::uint32_t n = r.count(8);
            // Taken as one block and copied bit for bit, so NaN and infinities are kept, unlike in
            // a list of whole numbers.
            const auto* items = r.take(std::size_t{n} * 8);
            return made<Build>([items, n] {
                RealList list;
                // An empty vector's data() may be null, which memcpy must never be given.
                if (n > 0) {
                    list.items.resize(n);
                    std::memcpy(list.items.data(), items, std::size_t{n} * 8);
                }
                return Value(std::move(list));
            });
        }
        case fmt::kBoolList: {
            const std::uint32_t n = r.count(1);
            const auto* p = r.take(n);
            return made<Build>([p, n] {
                BoolList list;
                list.items.reserve(n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    list.items.push_back(p[i] != 0);
                }
                return Value(std::move(list));
            });
        }
        case fmt::kTextList: {
            // The smallest text is an empty one, which is just its 4-byte length.
            const std::uint32_t n = r.count(4);
            Building<Build, TextList> list;
            if constexpr (Build) {
                list.items.reserve(n);
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::string_view s = r.utf8(r.u32());
                if constexpr (Build) {
                    list.items.emplace_back(s);
                }
            }
            return built<Build>(list);
        }
        case fmt::kAnyList: {
            // The smallest item is a null, a single type byte. Larger items are checked when they
            // are read.
            const std::uint32_t n = r.count(1);
            Building<Build, ValueList> list;
            if constexpr (Build) {
                list.reserve(n);
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                auto item = readValue<Build>(r, depth + 1);
                if constexpr (Build) {
                    list.push_back(std::move(item));
                }
            }
            return built<Build>(list);
        }
        case fmt::kMap: {
            // At least two bytes per pair: one type byte for the key and one for the item.
            const std::uint32_t n = r.count(2);
            Building<Build, Map> map;
            if constexpr (Build) {
                map.reserve(n);
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                if constexpr (!Build) {
                    // Field names are texts: proven here, without a walk of their own.
                    if (depth < kMaxDepth && r.peek() == fmt::kText) {
                        // The general walk would refuse a key at depth + 1 beyond the limit. The
                        // shortcut is therefore taken only below kMaxDepth, so that proving and
                        // building give the same verdict.
                        r.u8();
                        r.utf8(r.u32());
                        readValue<Build>(r, depth + 1);
                        continue;
                    }
                }
                auto k = readValue<Build>(r, depth + 1);
                auto item = readValue<Build>(r, depth + 1);
                if constexpr (Build) {
                    map.append(std::move(k), std::move(item));
                }
            }
            return built<Build>(map);
        }
        case fmt::kRefList: {
            // The shortest key is an empty text, a tag and a zero length. The bytes left still
            // include the box name here, so this is only a first bound; readKey() checks each key
            // itself.
            const std::uint32_t n = r.count(2);
            const std::size_t nameLength = r.u8();
            const auto* name = r.take(nameLength);
            Building<Build, RefList> refs;
            if constexpr (Build) {
                // One byte per character: box names are stored as Latin-1.
                for (std::size_t i = 0; i < nameLength; ++i) {
                    appendLatin1(refs.box, name[i]);
                }
                refs.keys.reserve(n);
            }
            for (std::uint32_t i = 0; i < n; ++i) {
                const KeyView k = readKey(r);
                if constexpr (Build) {
                    refs.keys.push_back(k.toKey());
                }
            }
            return built<Build>(refs);
        }
        case fmt::kLocalDateTime: {
            const std::int64_t millis = wholeFromDouble(r.f64());
            return made<Build>([millis] { return Value(DateTime{millis, false, true}); });
        }
        case fmt::kBigInt: {
            const std::size_t n = r.u8();
            const auto* p = r.take(n);
            return made<Build>(
                [p, n] { return Value(BigInt{std::string(reinterpret_cast<const char*>(p), n)}); });
        }
        case fmt::kDateTime: {
            const std::int64_t millis = wholeFromDouble(r.f64());
            const bool utc = r.u8() != 0;
            return made<Build>([millis, utc] { return Value(DateTime{millis, utc, false}); });
        }
        default:
            // An error type of its own, so that a caller can tell an unknown value type from
            // damaged bytes, which raise a plain StoreError.
            throw UnreadableValueError("Cannot read, unknown typeId: " + std::to_string(type) +
                                       ". Did you forget to register an adapter?");
    }
}

}  // namespace

// Appends one entry to `out` and returns its size in bytes; a null `value` writes a tombstone. A
// tombstone for a number key takes 4 + 5 + 4 = 13 bytes, and storing true under that key takes 15.
std::uint32_t encodeEntry(Bytes& out, const Key& key, const Value* value) {
    const std::size_t start = out.size();
    try {
        Writer w(out);
        // Holds the place of the length, which is known only once the key and value are written.
        w.u32(0);
        w.key(key);
        if (value != nullptr) {
            w.value(*value, 0);
        }
        const std::size_t length = out.size() - start + fmt::kChecksumSize;
        // The length field has 32 bits, and the checksum counts towards it.
        if (length > std::numeric_limits<std::uint32_t>::max()) {
            throw StoreError("Cannot write, entry is larger than 4 GiB.");
        }
        const auto length32 = static_cast<std::uint32_t>(length);
        // Must come before the checksum, which covers the length field as well. The address is
        // taken from out.data() anew because the buffer may have moved while it grew.
        std::memcpy(out.data() + start, &length32, 4);
        // Covers everything written so far, 9 of the 13 bytes of that tombstone. It is computed
        // before u32() appends, so growth of the buffer can't invalidate the view.
        w.u32(crc32Of(ByteView(out.data() + start, length32 - fmt::kChecksumSize)));
        return length32;
    } catch (...) {
        // Cuts `out` back to its former size, so entries already in the buffer stay intact when
        // this one is refused.
        out.resize(start);
        throw;
    }
}

// Expects exactly one entry, with room for at least the length field and the checksum; neither of
// the two is compared with the contents here. Throws when the key or value can't be read. Offsets
// count from the start of the entry: after a number key the value begins at 9, and a stored true
// has length 2.
EntryShape checkEntryShape(ByteView entry) {
    const std::uint8_t* bodyEnd = entry.data() + entry.size() - fmt::kChecksumSize;
    // The reader ends before the checksum, so a damaged length inside the value can't draw those
    // bytes in.
    Reader r(entry.data() + fmt::kLengthFieldSize, bodyEnd);
    readKey(r);
    EntryShape shape;
    shape.valueOffset = static_cast<std::uint32_t>(fmt::kLengthFieldSize + r.position());
    // Nothing after the key marks a deletion. A stored null is different: it still has its type
    // byte.
    if (r.atEnd()) {
        shape.tombstone = true;
        return shape;
    }
    readValue<false>(r, 0);
    // Bytes between the value and the checksum are skipped.
    shape.valueLength =
        static_cast<std::uint32_t>(fmt::kLengthFieldSize + r.position()) - shape.valueOffset;
    return shape;
}

// Checks no bounds and takes every other tag for a text key, so it may be used only on entries
// that checkEntryShape() has accepted. The text points into the entry and lives only as long as
// it.
KeyView entryKey(const std::uint8_t* entry) {
    const std::uint8_t* key = entry + fmt::kLengthFieldSize;
    if (key[0] == fmt::kKeyWholeNumber) {
        std::uint32_t n;
        std::memcpy(&n, key + 1, 4);
        return KeyView{true, n, {}};
    }
    return KeyView{false, 0, std::string_view(reinterpret_cast<const char*>(key + 2), key[1])};
}

EntryLayout checkEntry(ByteView entry) {
    // Has to come first, because entryKey() reads without checking.
    const EntryShape shape = checkEntryShape(entry);
    return EntryLayout{entryKey(entry.data()).toKey(), shape.tombstone, shape.valueOffset,
                       shape.valueLength};
}

Value decodeValue(ByteView valueBytes) {
    // `true` leaves out the UTF-8 check made when the entry was checked; bounds and depth are
    // still tested. Bytes after the value are ignored.
    Reader r(valueBytes.data(), valueBytes.data() + valueBytes.size(), true);
    return readValue<true>(r, 0);
}

// Walks a stored record and builds only the value asked for. No result means the bytes are not a
// map or lack the field; a field stored as null gives a null Value instead. Of several fields with
// the same name the first one counts.
std::optional<Value> storedField(ByteView valueBytes, std::string_view field) {
    if (valueBytes.empty() || valueBytes.front() != fmt::kMap) {
        return std::nullopt;
    }
    Reader r(valueBytes.data(), valueBytes.data() + valueBytes.size(), true);
    r.u8();
    const std::uint32_t n = r.count(2);
    for (std::uint32_t i = 0; i < n; ++i) {
        bool named = false;
        if (r.peek() == fmt::kText) {
            r.u8();
            named = r.utf8(r.u32()) == field;
        } else {
            // A key of another type can't match, but it must be walked to reach its value.
            readValue<false>(r, 1);
        }
        const std::size_t start = r.position();
        // Walked even when the name doesn't match, since only the walk tells where the next field
        // begins.
        readValue<false>(r, 1);
        if (named) {
            return decodeValue(valueBytes.subspan(start, r.position() - start));
        }
    }
    return std::nullopt;
}

// Notes where each text-named field lies without decoding its value. The values are views into
// `valueBytes`, which must outlive the use of this record. Fields of an earlier read are dropped
// first, so false also leaves the record empty.
bool StoredRecord::read(ByteView valueBytes) {
    _fields.clear();
    if (valueBytes.empty() || valueBytes.front() != fmt::kMap) {
        return false;
    }
    Reader r(valueBytes.data(), valueBytes.data() + valueBytes.size(), true);
    r.u8();
    const std::uint32_t n = r.count(2);
    for (std::uint32_t i = 0; i < n; ++i) {
        // The test for bytes left guards the index; at the end of the bytes the walk below throws
        // instead.
        const bool textKey = r.left() > 0 && valueBytes[r.position()] == fmt::kText;
        std::string_view name;
        if (textKey) {
            r.u8();
            name = r.utf8(r.u32());
        } else {
            readValue<false>(r, 1);
        }
        const std::size_t start = r.position();
        readValue<false>(r, 1);
        if (textKey) {
            // The view starts at the type byte of the value; text() and value() depend on that.
            _fields.push_back({name, valueBytes.subspan(start, r.position() - start)});
        }
    }
    return true;
}

// Searches in stored order, so the first of two equal names wins, as in storedField(). The pointer
// is valid until the next read().
const ByteView* StoredRecord::find(std::string_view field) const {
    for (const Field& f : _fields) {
        if (f.name == field) {
            return &f.value;
        }
    }
    return nullptr;
}

bool StoredRecord::has(std::string_view field) const {
    return find(field) != nullptr;
}

std::optional<std::string_view> StoredRecord::text(std::string_view field) const {
    const ByteView* bytes = find(field);
    // front() needs a byte to look at; a recorded value has at least its type byte.
    if (bytes == nullptr || bytes->front() != fmt::kText) {
        return std::nullopt;
    }
    // Skips the type byte and the 4-byte length: "Anna" is stored in 9 bytes, and the last 4 are
    // returned. The view points into the bytes given to read().
    return std::string_view(reinterpret_cast<const char*>(bytes->data()) + 5, bytes->size() - 5);
}

std::optional<Value> StoredRecord::value(std::string_view field) const {
    const ByteView* bytes = find(field);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    return decodeValue(*bytes);
}

// Gives the bare value, without length, key or checksum, in the form decodeValue() reads.
Bytes encodeValue(const Value& value) {
    Bytes out;
    Writer(out).value(value, 0);
    return out;
}

}  // namespace velastra::store
