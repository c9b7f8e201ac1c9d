// Fuzz target of box file reading. Each input is read three ways that must agree: entry by
// entry through the scanner and codec, by the inspector's replay and printing, and as a box
// file opened by the store (which cuts a damaged tail and then appends after it). The box file
// lives in memory, so that millions of inputs run in minutes; a sample of them is opened from
// real files too, and both must end in the same bytes.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "box_commands.h"
#include "box_log.h"
#include "store/box_file_reader.h"
#include "store/box_store.h"
#include "store/entry_codec.h"
#include "store/format.h"
#include "store/memory_file_system.h"
#include "store/store_error.h"
#include "value_json.h"

namespace {

namespace fs = std::filesystem;
using namespace velastra::store;

[[noreturn]] void broken(const char* invariant) {
    std::fprintf(stderr, "box reader invariant broken: %s\n", invariant);
    std::abort();
}

void require(bool holds, const char* invariant) {
    if (!holds) {
        broken(invariant);
    }
}

// Real files cost a sync and a dozen system calls per input. The inspector's statistics replay
// the file as its dump does, and the values the box reads come from the entries whose places
// are checked for every input. The libFuzzer run samples these, the replay of the corpus takes
// every input every way.
#ifdef VELASTRA_LIBFUZZER
constexpr std::uint64_t kRealFilesEvery = 1000;
constexpr std::uint64_t kWholeCheckEvery = 16;
#else
constexpr std::uint64_t kRealFilesEvery = 1;
constexpr std::uint64_t kWholeCheckEvery = 1;
#endif

std::uint64_t inputsRun = 0;

bool sampled(std::uint64_t every) {
    return inputsRun % every == 0;
}

// Swallows the inspector's output; only its exit status and survival matter here.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A value that was read must write back to bytes that read back to the same value: the
// writer and the reader agree on everything the reader accepts. Compared as bytes, since a
// NaN is not equal to itself.
void checkRoundTrip(const Value& value) {
    Bytes once;
    try {
        once = encodeValue(value);
    } catch (const StoreError&) {
        // A big integer whose stored text is not a decimal number cannot be written again.
        return;
    }
    require(encodeValue(decodeValue(once)) == once, "a value does not read back as written");
}

void scanAndDecode(ByteView file) {
    try {
        scanBoxFile(file, [&](const ScannedEntry& entry) {
            require(entry.offset + entry.length <= file.size(), "an entry runs past the file");
            if (entry.layout.tombstone) {
                return;
            }
            require(entry.layout.valueOffset + entry.layout.valueLength <= entry.length - 4,
                    "a value runs into the checksum");
            Value value;
            try {
                value = decodeValue(file.subspan(entry.offset + entry.layout.valueOffset,
                                                 entry.layout.valueLength));
            } catch (const StoreError&) {
                broken("a value that checkEntry accepted does not decode");
            }
            checkRoundTrip(value);
        });
    } catch (const StoreError&) {
        // An unreadable entry behind a good checksum: the store refuses such a file.
    }
}

// Real files: a folder of its own for the box file, removed when the process ends.
class WorkDir {
public:
    WorkDir() {
        std::random_device random;
        _path = fs::temp_directory_path() /
                ("velastra-fuzz-" + std::to_string(random()) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(_path);
    }
    ~WorkDir() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// Where one input is opened as a box file. Each starts from a folder holding only that file:
// opening cuts a damaged tail and keeps the cut bytes in a file beside the box.
struct BoxHome {
    std::shared_ptr<FileSystem> files;
    std::string dir;
};

BoxHome onRealFiles(ByteView file) {
    static const WorkDir work;
    for (const auto& item : fs::directory_iterator(work.path())) {
        fs::remove_all(item.path());
    }
    std::ofstream out(work.path() / "fz.box", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return {FileSystem::native(), work.path().string()};
}

BoxHome inMemory(ByteView file) {
    const std::string dir = std::string(1, pathSeparator()) + "fuzz";
    auto files = std::make_shared<MemoryFileSystem>();
    files->putDurable(dir + pathSeparator() + "fz.box", file);
    return {files, dir};
}

// Two readings of one stored value agree: equal values, or equal bytes when written again
// (a NaN is not equal to itself), or the same printed form when they cannot be written again.
bool sameValue(const Value& a, const Value& b) {
    if (a == b) {
        return true;
    }
    try {
        return encodeValue(a) == encodeValue(b);
    } catch (const StoreError&) {
        std::ostringstream textA;
        std::ostringstream textB;
        velastra::tools::writeJson(textA, a);
        velastra::tools::writeJson(textB, b);
        return textA.str() == textB.str();
    }
}

// Where each live key's entry starts, in the order of the index.
using EntryStarts = std::map<Key, std::uint64_t, KeyLess>;

// The box holds exactly these keys, each read from the entry that starts there. Asking the
// index for each key is enough: a key the box holds beyond them would show in the count.
void requireEntries(const RecordBox& box, const EntryStarts& starts, const char* invariant) {
    require(box.count() == starts.size(), invariant);
    for (const auto& [key, start] : starts) {
        require(box.offsetOf(key) == start, invariant);
    }
}

// Opens the input as a box file and checks the box against the replay, then appends to it
// and opens it again. Returns the bytes of the box file at the end, or nothing when the store
// refused to open it.
std::optional<Bytes> openAsBoxFile(ByteView file, const velastra::tools::BoxLog* log,
                                   const BoxHome& home) {
    BoxStore store(home.dir, home.files);
    store.setConsole([](const std::string&) {});
    std::shared_ptr<RecordBox> box;
    try {
        box = store.open("fz");
    } catch (const StoreError&) {
        require(log == nullptr, "the store refused a file that the reader accepts");
        return std::nullopt;
    }
    require(log != nullptr, "the store opened a file with an unreadable entry");
    EntryStarts starts;
    for (const auto& [key, entry] : log->live) {
        starts.emplace_hint(starts.end(), key, entry.offset);
    }
    requireEntries(*box, starts, "the store and the replay disagree on the entries");
    require(box->supersededCount() == log->superseded, "superseded counts disagree");
    require(box->fileSize() == log->damagedAt.value_or(file.size()), "the cut is misplaced");
    const auto storedValue = [&](const ScannedEntry& entry) {
        return decodeValue(
            file.subspan(entry.offset + entry.layout.valueOffset, entry.layout.valueLength));
    };
    if (sampled(kWholeCheckEvery)) {
        const std::vector<Value> values = box->values();
        auto value = values.begin();
        for (const auto& [key, entry] : log->live) {
            require(sameValue(*value++, storedValue(entry)),
                    "the store and the replay disagree on the values");
        }
    }

    // An append after the cut must give a file that opens clean with every entry in it, the
    // appended one at the old end of the file.
    const Key probe("fuzz-probe");
    const Value probeValue(1);
    const bool probeWasThere = !starts.insert_or_assign(probe, box->fileSize()).second;
    box->write(probe, probeValue);
    if (box->rewrites() == 0) {
        requireEntries(*box, starts, "the entries after a write after the cut are wrong");
    } else {
        // The write compacted the file and every entry moved: the values must not have.
        require(box->count() == starts.size(), "a compaction changed the keys");
        auto before = log->live.begin();
        for (auto& [key, start] : starts) {
            const bool isProbe = key == probe;
            const Value wanted = isProbe ? probeValue : storedValue(before->second);
            if (!isProbe || probeWasThere) {
                ++before;
            }
            const auto moved = box->offsetOf(key);
            // A stored null reads as nothing.
            require(moved.has_value() && sameValue(box->readAt(*moved).value_or(Value()), wanted),
                    "a compaction changed the values");
            start = *moved;
        }
    }
    require(box->read(probe) == probeValue, "a write after the cut reads back wrong");
    const std::uint64_t sizeBefore = box->fileSize();
    store.closeAll();

    box = store.open("fz");
    require(box->fileSize() == sizeBefore, "the file changed between close and open");
    requireEntries(*box, starts, "a write after the cut was lost");
    require(box->read(probe) == probeValue, "the write after the cut reads back wrong");
    store.closeAll();
    return home.files->readAll(home.dir + pathSeparator() + "fz.box");
}

void openAsBoxFile(ByteView file, const velastra::tools::BoxLog* log) {
    const auto inMemoryBytes = openAsBoxFile(file, log, inMemory(file));
    if (sampled(kRealFilesEvery)) {
        require(openAsBoxFile(file, log, onRealFiles(file)) == inMemoryBytes,
                "real files and memory files end differently");
    }
}

}  // namespace

#ifdef VELASTRA_LIBFUZZER
namespace {

// Sets the checksum of every entry whose length field fits in the input, from the start up to
// the first one that does not.
void fixChecksums(std::uint8_t* data, std::size_t size) {
    std::size_t pos = 0;
    while (size - pos >= format::kLengthFieldSize) {
        std::uint32_t length;
        std::memcpy(&length, data + pos, sizeof length);
        if (length < format::kMinEntryLength || length > size - pos) {
            return;
        }
        const std::uint32_t crc = crc32Of(ByteView(data + pos, length - format::kChecksumSize));
        std::memcpy(data + pos + length - format::kChecksumSize, &crc, sizeof crc);
        pos += length;
    }
}

}  // namespace

// Fresh memory pages are slow in the virtual machines this runs on (about 11 us each), and
// ASan's default quarantine of 256 MB keeps handing out fresh ones; with these options a run
// takes about a third less time. A crash report then lacks the allocation's stack: replay the
// saved input with box_reader_replay or with ASAN_OPTIONS set for that.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=0:quarantine_size_mb=16:max_malloc_fill_size=0";
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Mutated bytes almost never keep a right checksum, so plain mutation would mostly test the
// cut of a damaged tail. Three mutations in four get their checksums set right again, so
// that the key and value decoding behind the checksum is fuzzed as much.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 4 != 0) {
        fixChecksums(data, size);
    }
    return size;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView file(data, size);
    scanAndDecode(file);

    NullBuffer nullBuffer;
    std::ostream null(&nullBuffer);
    const int dumped = velastra::tools::dumpBox(file, null, null);
    if (sampled(kWholeCheckEvery)) {
        require(velastra::tools::statBox(file, null, null) == dumped, "dump and stat disagree");
    }

    std::optional<velastra::tools::BoxLog> log;
    try {
        log = velastra::tools::replayBoxFile(file);
    } catch (const velastra::tools::UnreadableEntry&) {
    }
    require(log.has_value() == (dumped == velastra::tools::kExitOk), "dump and replay disagree");
    openAsBoxFile(file, log ? &*log : nullptr);
    ++inputsRun;
    return 0;
}
