#pragma once

#include <cstdint>

// Byte layout of a box file. This header is the one place that spells its numbers.
//
// A box file is a plain sequence of entries, no header, no trailer. All numbers are
// little-endian.
//
//   entry    := length:uint32  key  [value]  checksum:uint32
//   length   := size of the whole entry, length field and checksum included (>= 8)
//   key      := 0x00 uint32                       whole-number key
//             | 0x01 n:uint8 n bytes of UTF-8     text key
//   value    := type:uint8 payload                absent in a tombstone: the key runs
//                                                 right up to the checksum
//   checksum := CRC-32 (zlib/PNG) of every byte from the length field to the end of value
//
// The newest entry for a key wins; a tombstone removes the key.
namespace velastra::store::format {

inline constexpr std::uint32_t kMinEntryLength = 8;
inline constexpr std::uint32_t kLengthFieldSize = 4;
inline constexpr std::uint32_t kChecksumSize = 4;
inline constexpr std::size_t kMaxTextKeyBytes = 255;

inline constexpr std::uint8_t kKeyWholeNumber = 0;
inline constexpr std::uint8_t kKeyText = 1;

// Value type bytes. 13 to 15 and 19 to 255 are not readable.
inline constexpr std::uint8_t kNull = 0;
inline constexpr std::uint8_t kWholeNumber = 1;  // float64, truncated toward zero on reading
inline constexpr std::uint8_t kReal = 2;         // float64
inline constexpr std::uint8_t kBool = 3;         // one byte, non-zero is true
inline constexpr std::uint8_t kText = 4;         // uint32 byte count, UTF-8
inline constexpr std::uint8_t kByteList = 5;     // uint32 count, bytes
inline constexpr std::uint8_t kWholeList = 6;    // uint32 count, float64 each
inline constexpr std::uint8_t kRealList = 7;     // uint32 count, float64 each
inline constexpr std::uint8_t kBoolList = 8;     // uint32 count, one byte each
inline constexpr std::uint8_t kTextList = 9;     // uint32 count, (uint32 byte count, UTF-8) each
inline constexpr std::uint8_t kAnyList = 10;     // uint32 count, full values
inline constexpr std::uint8_t kMap = 11;         // uint32 count, (full value key, full value) pairs
inline constexpr std::uint8_t kRefList = 12;     // uint32 count, uint8 name length, name, keys
inline constexpr std::uint8_t kLocalDateTime = 16;  // float64 ms since the epoch, no zone
inline constexpr std::uint8_t kBigInt = 17;         // uint8 length, ASCII decimal digits
inline constexpr std::uint8_t kDateTime = 18;       // float64 ms since the epoch, uint8 utc flag

// Compaction is due when more than this many entries are superseded...
inline constexpr std::uint64_t kCompactMinSuperseded = 60;
// ...and they make up more than this share of the live keys.
inline constexpr double kCompactMinRatio = 0.15;

inline constexpr const char* kBoxSuffix = ".box";
inline constexpr const char* kCompactionSuffix = ".boxc";
inline constexpr const char* kLockSuffix = ".lock";

}  // namespace velastra::store::format
