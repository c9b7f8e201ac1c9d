/*
 * Groundwork for the store tests: a temporary home directory, helpers that build and read raw box
 * bytes, and the fixture that ties a BoxStore to both. Tests change a box through the store, then
 * read its file with readFile and entriesOf, or plant altered bytes with writeFile before the next
 * opening. SetUp must have run before store() is used, since initializeStore creates the store and
 * routes its console lines into `console`.
 */
#include "store_test_support.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <stdexcept>

#include "store/box_file_reader.h"

namespace velastra::store {

void PrintTo(const Value& value, std::ostream* out) {
    *out << value.typeName() << " " << value.toText() << " [";
    // The encoded bytes follow the text, so values that print alike but are stored differently can
    // be told apart. The width holds for one number only and is set again each time; std::dec
    // afterwards restores the stream for its next user.
    for (std::uint8_t b : encodeValue(value)) {
        *out << std::hex << std::setw(2) << std::setfill('0') << int{b} << ' ';
    }
    *out << std::dec << "]";
}

// Quotes set text apart from numbers: the number 7 prints as 7, the text as "7".
void PrintTo(const Key& key, std::ostream* out) {
    if (key.isNumber()) {
        *out << key.number();
    } else {
        *out << '"' << key.text() << '"';
    }
}

}  // namespace velastra::store

namespace velastra::store::test {

// create_directory reports whether it made the folder, so a name that another test process
// took at the same moment is never shared.
TempDir::TempDir() {
    static std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("velastra-store-" + std::to_string(random()));
        // False means the name exists already, so another is drawn; a real error, such as a
        // missing base directory, throws at once instead of using up the attempts.
        if (std::filesystem::create_directory(candidate)) {
            _path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory under " + base.string());
}

TempDir::~TempDir() {
    // The overload with an error code reports failure without throwing, since an exception leaving
    // a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

Bytes hexBytes(std::string_view hex) {
    Bytes out;
    std::string digits;
    std::copy_if(hex.begin(), hex.end(), std::back_inserter(digits),
                 [](char c) { return c != ' '; });
    // Spaces are gone by now, so "0d 00 0a" has become "0d000a" and splits into three pairs; an
    // odd count would leave a lone digit at the end.
    if (digits.size() % 2 != 0) {
        throw std::invalid_argument("odd number of hex digits");
    }
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

Bytes textBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes concat(std::initializer_list<ByteView> parts) {
    Bytes out;
    for (ByteView part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    // Stream buffer iterators pass on every byte, where formatted reading would skip those that
    // look like white space.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // One check covers both a file that could not be opened and a failed write, as the stream
    // keeps its error state.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// The length counts the whole entry, its own 4 bytes and the 4 of the checksum included. A body of
// 5 bytes gives length 13; the checksum is taken over the first 9 bytes, before room for it is
// added, and lands at offset 9.
Bytes rawEntry(ByteView body) {
    const auto length = static_cast<std::uint32_t>(body.size() + 8);
    Bytes out(4);
    std::memcpy(out.data(), &length, 4);
    out.insert(out.end(), body.begin(), body.end());
    const std::uint32_t crc = crc32Of(out);
    out.resize(out.size() + 4);
    std::memcpy(out.data() + out.size() - 4, &crc, 4);
    return out;
}

// The length takes a single byte, so `key` may have at most 255 bytes. "p_1" becomes 01 03 70 5f
// 31.
Bytes textKeyBytes(std::string_view key) {
    Bytes out;
    out.reserve(key.size() + 2);
    out.push_back(0x01);
    out.push_back(static_cast<std::uint8_t>(key.size()));
    for (char c : key) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::vector<FileEntry> entriesOf(ByteView file) {
    std::vector<FileEntry> entries;
    const auto damaged = scanBoxFile(file, [&](const ScannedEntry& scanned) {
        const ByteView entry = file.subspan(scanned.offset, scanned.length);
        // The value's offset counts from the start of the entry, not of the file.
        const ByteView value =
            entry.subspan(scanned.layout.valueOffset, scanned.layout.valueLength);
        entries.push_back({scanned.layout.key, scanned.layout.tombstone, scanned.offset,
                           scanned.length, Bytes(value.begin(), value.end())});
    });
    // A damaged file fails the test but does not stop it: the entries found before the damage are
    // still returned.
    EXPECT_FALSE(damaged.has_value()) << "damaged at " << damaged.value_or(0);
    return entries;
}

// Keeps file order and merges nothing: a key written twice appears twice, and tombstones count
// too.
std::vector<Key> keysOf(const std::vector<FileEntry>& entries) {
    std::vector<Key> keys;
    for (const auto& entry : entries) {
        keys.push_back(entry.key);
    }
    return keys;
}

// Calls the virtual fileSystem() here and not in a constructor, so that a derived fixture's
// override and members are ready.
void StoreTest::SetUp() {
    initializeStore(_dir.path().string(), fileSystem());
}

// The store goes while the derived fixture's members, such as an injected file system, still
// exist.
void StoreTest::TearDown() {
    _store.reset();
}

void StoreTest::initializeStore(std::string directory, std::shared_ptr<FileSystem> files) {
    // Without this the new store would be built while the old one still held its boxes open.
    _store.reset();
    _store = std::make_unique<BoxStore>(std::move(directory), std::move(files));
    // The callback holds `this`, so the store must not outlive the fixture.
    _store->setConsole([this](const std::string& line) { console.push_back(line); });
}

// Looks in the fixture's own directory even after initializeStore was given another one.
std::filesystem::path StoreTest::boxFile(std::string_view box, std::string_view suffix) const {
    return _dir.path() / (std::string(box) + std::string(suffix));
}

// Matches a whole line, not a part of one.
bool StoreTest::consoleShows(std::string_view line) const {
    return std::find(console.begin(), console.end(), line) != console.end();
}

}  // namespace velastra::store::test
