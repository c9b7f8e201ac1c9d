// CRC-32 as zlib and PNG compute it. Opening a box checks the checksum of every entry, one
// entry (a few hundred bytes) at a time; zlib is at its slowest on such short runs. On x86-64
// processors with carry-less multiplication the bulk of each entry is folded 64 bytes at a
// time instead, and zlib finishes the last few bytes.
#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "entry_codec.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELASTRA_FOLDED_CRC 1
#include <immintrin.h>
#endif

namespace velastra::store {
namespace {

std::uint32_t zlibCrc32(std::uint32_t crc, const std::uint8_t* p, std::size_t left) {
    uLong value = crc;
    // zlib takes the length as uInt; feed very large buffers in pieces.
    while (left > 0) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
        value = ::crc32(value, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(value);
}

#ifdef VELASTRA_FOLDED_CRC

// Folding constants of the bit-reflected CRC-32 polynomial: x^(512+32), x^(512-32),
// x^(128+32), x^(128-32) and x^64 modulo the polynomial, then the polynomial itself and
// its Barrett constant.
constexpr std::uint64_t kFold512Low = 0x154442bd4;
constexpr std::uint64_t kFold512High = 0x1c6e41596;
constexpr std::uint64_t kFold128Low = 0x1751997d0;
constexpr std::uint64_t kFold128High = 0x0ccaa009e;
constexpr std::uint64_t kFold64 = 0x163cd6124;
constexpr std::uint64_t kPolynomial = 0x1db710641;
constexpr std::uint64_t kBarrett = 0x1f7011641;

__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i value, __m128i constants,
                                                      __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(value, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(value, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__m128i load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The CRC register (no inversion before or after) over `length` bytes, a multiple of 16 and
// at least 64.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t foldedCrc(std::uint32_t crc,
                                                                 const std::uint8_t* p,
                                                                 std::size_t length) {
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    length -= 64;

    const __m128i by512 = _mm_set_epi64x(kFold512High, kFold512Low);
    while (length >= 64) {
        x1 = fold(x1, by512, load(p));
        x2 = fold(x2, by512, load(p + 16));
        x3 = fold(x3, by512, load(p + 32));
        x4 = fold(x4, by512, load(p + 48));
        p += 64;
        length -= 64;
    }

    const __m128i by128 = _mm_set_epi64x(kFold128High, kFold128Low);
    x1 = fold(x1, by128, x2);
    x1 = fold(x1, by128, x3);
    x1 = fold(x1, by128, x4);
    while (length >= 16) {
        x1 = fold(x1, by128, load(p));
        p += 16;
        length -= 16;
    }

    // 128 bits to 64, with 32 zero bits appended.
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i folded = _mm_clmulepi64_si128(x1, by128, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), folded);
    // 64 bits to 32.
    const __m128i by64 = _mm_set_epi64x(0, kFold64);
    folded = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), by64, 0x00);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), folded);
    // Barrett reduction to the 32-bit remainder.
    const __m128i barrett = _mm_set_epi64x(kBarrett, kPolynomial);
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool canFold() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#endif

}  // namespace

std::uint32_t crc32Of(ByteView bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    std::uint32_t crc = 0;
#ifdef VELASTRA_FOLDED_CRC
    if (left >= 64 && canFold()) {
        const std::size_t folded = left & ~std::size_t{15};
        crc = ~foldedCrc(~std::uint32_t{0}, p, folded);
        p += folded;
        left -= folded;
    }
#endif
    return zlibCrc32(crc, p, left);
}

}  // namespace velastra::store
