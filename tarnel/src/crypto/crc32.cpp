#include "crypto/crc32.h"

#include "util/little_endian.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarnel {

namespace {

// Slicing-by-16: table 0 is the classic byte table; table k advances a byte that sits
// k positions further back, so sixteen bytes are folded per step with identical results,
// still one table lookup per byte.
using Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Tables makeTables()
{
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    }
    return tables;
}

constexpr Tables kTables = makeTables();

// Eight bytes, given as two little-endian words, advanced past `behind` more bytes.
std::uint32_t fold(std::size_t behind, std::uint32_t low, std::uint32_t high)
{
    const auto* t = kTables.data() + behind;
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
           t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

// Advances the register over `length` bytes, sixteen at a time through the tables.
std::uint32_t continueWithTables(std::uint32_t crc, const std::uint8_t* p, std::size_t length)
{
    for (; length >= 16; length -= 16, p += 16)
        crc = fold(8, loadLittleEndian32(p) ^ crc, loadLittleEndian32(p + 4)) ^
              fold(0, loadLittleEndian32(p + 8), loadLittleEndian32(p + 12));
    if (length >= 8) {
        crc = fold(0, loadLittleEndian32(p) ^ crc, loadLittleEndian32(p + 4));
        length -= 8;
        p += 8;
    }
    for (; length > 0; --length, ++p)
        crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
// Byte shifts of a register by a count known only at run time, as shuffles: a window
// into 16 indices framed by "zero" marks.
alignas(16) constexpr std::uint8_t kShuffleWindow[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

// Byte i of the result is byte i - n of x (zero below n).
__attribute__((target("ssse3"))) __m128i shiftUp(__m128i x, int n)
{
    return _mm_shuffle_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffleWindow + 16 - n)));
}

// Byte i of the result is byte i + n of x (zero from 16 - n on).
__attribute__((target("ssse3"))) __m128i shiftDown(__m128i x, int n)
{
    return _mm_shuffle_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffleWindow + 16 + n)));
}

// What the block contributes to the remainder as many bits further on as the pair of
// powers of x `foldBy` stands for.
__attribute__((target("pclmul"))) __m128i moved(__m128i block, __m128i foldBy)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(block, foldBy, 0x00), _mm_clmulepi64_si128(block, foldBy, 0x11));
}

// Carry-less multiplication folds sixteen bytes per step with two multiplications
// instead of sixteen table look-ups: the register is kept as a 128-bit remainder that
// is moved a block on by multiplying with precomputed powers of x modulo the
// polynomial (bit-reflected), then reduced to 64 and 32 bits by folds and a Barrett
// reduction. From 64 bytes on, four blocks are kept apart and moved four blocks on
// per step, so that their multiplications run side by side instead of each waiting
// for the one before. Needs length >= 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t continueCarryLess(std::uint32_t crc, const std::uint8_t* p,
                                                                          std::size_t length)
{
    // Each pair: x^(n-32) and x^(n+32) modulo the polynomial, to move a block n bits on.
    const __m128i foldBy128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i foldBy256 = _mm_set_epi64x(0x15a546366, 0x0f1da05aa);
    const __m128i foldBy384 = _mm_set_epi64x(0x174359406, 0x03db1ecdc);
    const __m128i foldBy512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i foldBy32 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);  // x^64 / P, and P
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    const auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };

    __m128i x = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    if (length >= 64) {
        __m128i x1 = load(p + 16);
        __m128i x2 = load(p + 32);
        __m128i x3 = load(p + 48);
        for (p += 64, length -= 64; length >= 64; p += 64, length -= 64) {
            x = _mm_xor_si128(moved(x, foldBy512), load(p));
            x1 = _mm_xor_si128(moved(x1, foldBy512), load(p + 16));
            x2 = _mm_xor_si128(moved(x2, foldBy512), load(p + 32));
            x3 = _mm_xor_si128(moved(x3, foldBy512), load(p + 48));
        }
        x = _mm_xor_si128(_mm_xor_si128(moved(x, foldBy384), moved(x1, foldBy256)),
                          _mm_xor_si128(moved(x2, foldBy128), x3));
    } else {
        p += 16;
        length -= 16;
    }
    for (; length >= 16; p += 16, length -= 16)
        x = _mm_xor_si128(moved(x, foldBy128), load(p));
    if (length > 0) {
        // The last r bytes: the register's first r bytes move on by a whole block, and
        // its other bytes followed by the r new ones (the message's last 16 bytes with
        // the earlier ones shifted out) take their place.
        const int r = static_cast<int>(length);
        const __m128i tail = shiftUp(shiftDown(load(p + length - 16), 16 - r), 16 - r);
        x = _mm_xor_si128(moved(shiftUp(x, 16 - r), foldBy128), _mm_xor_si128(shiftDown(x, r), tail));
    }
    x = _mm_xor_si128(_mm_clmulepi64_si128(x, foldBy128, 0x10), _mm_srli_si128(x, 8));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), foldBy32, 0x00), _mm_srli_si128(x, 4));
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
    x = _mm_xor_si128(x, quotient);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x, 1));
}
#endif

}  // namespace

std::uint32_t Crc32::computeWithTables(const std::uint8_t* bytes, std::size_t offset, std::size_t length)
{
    return ~continueWithTables(0xFFFFFFFFu, bytes + offset, length);
}

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length)
{
#if defined(__x86_64__)
    static const bool carryLess = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    if (carryLess && length >= 16)
        return ~continueCarryLess(0xFFFFFFFFu, bytes + offset, length);
#endif
    return computeWithTables(bytes, offset, length);
}

}  // namespace tarnel
