// Reads the usual stored number (unsigned, right-aligned, up to eight whole digits) with a few word
// operations and no loop. Checking and summing spend most of their time here.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace morvel::store::digits {

static_assert(std::endian::native == std::endian::little);

inline constexpr std::uint64_t kEachByte = 0x0101010101010101;
inline constexpr std::uint64_t kBlanks = kEachByte * ' ';

// The last `count` (1 to 8) bytes before `end`, behind blanks. Reads all eight.
[[gnu::always_inline]] inline std::uint64_t wordBefore(const char* end, int count) {
    std::uint64_t word;
    std::memcpy(&word, end - 8, 8);
    return (word ^ kBlanks) & (~std::uint64_t{0} << (64 - 8 * count));
}

// The value of blanks followed by digits; negative for anything else.
[[gnu::always_inline]] inline std::int64_t whole(const char* text, int width) {
    if (width < 1 || width > 16 || (width > 8 && wordBefore(text + width - 8, width - 8) != 0)) {
        return -1;
    }
    // A blank is now 0x00 and a digit 0x10 to 0x19.
    const std::uint64_t word = wordBefore(text + width, width < 8 ? width : 8);
    const std::uint64_t digitBits = word & (kEachByte * 0x10);
    const std::uint64_t values = word ^ digitBits;
    const std::uint64_t digitNibbles = digitBits - (digitBits >> 4);
    const std::uint64_t foreign = (values & ~digitNibbles) | ((values + kEachByte * 6) & (kEachByte * 0x10));
    const std::uint64_t blankAfterDigit = (digitBits << 8) & ~digitBits;
    if ((foreign | blankAfterDigit) != 0) {
        return -1;
    }
    const std::uint64_t pairs = (values * (1 + (10 << 8)) >> 8) & 0x00FF00FF00FF00FF;
    const std::uint64_t fours = (pairs * (1 + (100 << 16)) >> 16) & 0x0000FFFF0000FFFF;
    return static_cast<std::int64_t>(fours * (1 + (std::uint64_t{10000} << 32)) >> 32);
}

// The value of a field in hundredths; negative if it needs the full parser.
[[gnu::always_inline]] inline std::int64_t hundredths(const char* text, int width, int decimals) {
    if (decimals == 0) {
        return whole(text, width) * 100;
    }
    if (decimals != 2 || width < 4 || text[width - 3] != '.') {
        return -1;
    }
    const unsigned tens = static_cast<unsigned>(text[width - 2] - '0');
    const unsigned ones = static_cast<unsigned>(text[width - 1] - '0');
    return tens > 9 || ones > 9 ? -1 : whole(text, width - 3) * 100 + tens * 10 + ones;
}

}  // namespace morvel::store::digits
