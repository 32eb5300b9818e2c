#include "crypto/crc32.h"

#include <array>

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

std::uint32_t loadLittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Eight bytes, given as two little-endian words, advanced past `behind` more bytes.
std::uint32_t fold(std::size_t behind, std::uint32_t low, std::uint32_t high)
{
    const auto* t = kTables.data() + behind;
    return t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
           t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
}

}  // namespace

std::uint32_t Crc32::compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length)
{
    const std::uint8_t* p = bytes + offset;
    std::uint32_t crc = 0xFFFFFFFFu;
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
    return ~crc;
}

}  // namespace tarnel
