// Tells a torn or damaged journal or index from a whole one. No defence against forgery.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvel::store {

inline std::uint64_t checksum(std::string_view bytes, std::uint64_t seed = 0) {
    const auto mix = [](std::uint64_t& sum, std::uint64_t word) {
        sum = (sum ^ word) * 0x9E3779B97F4A7C15;
        sum ^= sum >> 32;
    };
    const auto wordAt = [&bytes](std::size_t offset) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + offset, sizeof word);
        return word;
    };
    // Four sums, which the processor works out side by side.
    std::uint64_t sum = seed ^ ~bytes.size();
    std::uint64_t others[] = {1, 2, 3};
    for (; bytes.size() >= 32; bytes.remove_prefix(32)) {
        mix(sum, wordAt(0));
        mix(others[0], wordAt(8));
        mix(others[1], wordAt(16));
        mix(others[2], wordAt(24));
    }
    for (const std::uint64_t other : others) {
        mix(sum, other);
    }
    for (const char byte : bytes) {
        mix(sum, static_cast<unsigned char>(byte));
    }
    return sum;
}

}  // namespace morvel::store
