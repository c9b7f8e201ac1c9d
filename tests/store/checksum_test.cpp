// The entries' checksum against zlib's CRC-32, at every length and alignment that the folded
// path and the byte-wise tail divide differently.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "store/entry_codec.h"

namespace velastra::store::test {
namespace {

// Checks crc32Of against zlib's crc32, which this wrapper starts from zero, the value for a fresh
// checksum. Random bytes cover the many starts and lengths, and fixed inputs cover a known
// constant and uniform data.
std::uint32_t zlibCrc(const std::uint8_t* p, std::size_t n) {
    return static_cast<std::uint32_t>(::crc32(0L, p, static_cast<uInt>(n)));
}

TEST(Checksum, EqualsZlibsCrc32AtEveryLengthAndAlignment) {
    std::mt19937 random(5);
    // The 16 extra bytes leave room for the shifted starts; the furthest read ends at 3 + 4096 =
    // 4099, within the 4112 available.
    std::vector<std::uint8_t> bytes(4'096 + 16);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t length = 0; length <= 1'100; ++length) {
            ASSERT_EQ(crc32Of(ByteView(bytes.data() + start, length)),
                      zlibCrc(bytes.data() + start, length))
                << "start " << start << ", length " << length;
        }
    }
    ASSERT_EQ(crc32Of(ByteView(bytes.data() + 3, 4'096)), zlibCrc(bytes.data() + 3, 4'096));
}

TEST(Checksum, KnownValues) {
    const std::string digits = "123456789";
    // The expected value is the published CRC-32 check value for these nine digits, so this case
    // does not lean on zlib.
    EXPECT_EQ(crc32Of(ByteView(reinterpret_cast<const std::uint8_t*>(digits.data()), 9)),
              0xCBF43926u);
    const std::vector<std::uint8_t> zeros(1'000, 0);
    EXPECT_EQ(crc32Of(zeros), zlibCrc(zeros.data(), zeros.size()));
    const std::vector<std::uint8_t> ones(1'000, 0xFF);
    EXPECT_EQ(crc32Of(ones), zlibCrc(ones.data(), ones.size()));
}

}  // namespace
}  // namespace velastra::store::test
