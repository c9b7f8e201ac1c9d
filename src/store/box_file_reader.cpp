#include "box_file_reader.h"

#include <algorithm>
#include <cstring>

#include "format.h"

namespace velastra::store {

namespace {

// The bytes of a file that lies whole in memory.
class InPlaceBytes {
public:
    explicit InPlaceBytes(ByteView file) : _file(file) {}
    std::uint64_t size() const { return _file.size(); }
    const std::uint8_t* at(std::uint64_t offset, std::size_t) { return _file.data() + offset; }

private:
    ByteView _file;
};

// The bytes of a file copied into a window that moves along it.
class WindowBytes {
public:
    explicit WindowBytes(const FileContents& file) : _file(file), _size(file.bytes().size()) {}
    std::uint64_t size() const { return _size; }
    // `length` bytes from `offset`, which must lie within the file.
    const std::uint8_t* at(std::uint64_t offset, std::size_t length) {
        if (offset < _start || offset + length > _start + _filled) {
            constexpr std::size_t kWindow = 1 << 20;
            const auto filled = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max(length, kWindow), _size - offset));
            if (_window.size() < filled) {
                _window.resize(filled);
            }
            _file.copyOut(offset, _window.data(), filled);
            _start = offset;
            _filled = filled;
        }
        return _window.data() + (offset - _start);
    }

private:
    const FileContents& _file;
    std::uint64_t _size;
    Bytes _window;
    std::uint64_t _start = 0;
    std::size_t _filled = 0;
};

template <typename Source, typename OnEntry>
std::optional<std::uint64_t> walkEntries(Source& source, const OnEntry& onEntry) {
    std::uint64_t pos = 0;
    const std::uint64_t size = source.size();
    while (pos < size) {
        if (size - pos < format::kLengthFieldSize) {
            return pos;
        }
        std::uint32_t length;
        std::memcpy(&length, source.at(pos, format::kLengthFieldSize), 4);
        if (length < format::kMinEntryLength || length > size - pos) {
            return pos;
        }
        const ByteView entry(source.at(pos, length), length);
        std::uint32_t stored;
        std::memcpy(&stored, entry.data() + length - format::kChecksumSize, 4);
        if (crc32Of(entry.first(length - format::kChecksumSize)) != stored) {
            return pos;
        }
        onEntry(CheckedEntry{pos, length, checkEntryShape(entry)}, entry.data());
        pos += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> scanBoxFileInPlace(
    ByteView file, const std::function<void(const CheckedEntry&)>& onEntry) {
    InPlaceBytes source(file);
    return walkEntries(
        source, [&onEntry](const CheckedEntry& checked, const std::uint8_t*) { onEntry(checked); });
}

std::optional<std::uint64_t> scanBoxFileCopying(
    const FileContents& file,
    const std::function<void(const CheckedEntry&, const std::uint8_t* entry)>& onEntry) {
    WindowBytes source(file);
    return walkEntries(source, onEntry);
}

std::optional<std::uint64_t> scanBoxFile(ByteView file,
                                         const std::function<void(ScannedEntry&)>& onEntry) {
    return scanBoxFileInPlace(file, [&](const CheckedEntry& checked) {
        const EntryShape& shape = checked.shape;
        ScannedEntry scanned{checked.offset, checked.length,
                             EntryLayout{entryKey(file.data() + checked.offset).toKey(),
                                         shape.tombstone, shape.valueOffset, shape.valueLength}};
        onEntry(scanned);
    });
}

}  // namespace velastra::store
