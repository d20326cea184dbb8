// Tells a torn or damaged journal or index from a whole one. No defence against forgery.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvel::store {

inline std::uint64_t checksum(std::string_view bytes, std::uint64_t seed = 0) {
    std::uint64_t sum = seed ^ ~bytes.size();
    const auto mix = [&sum](std::uint64_t word) {
        sum = (sum ^ word) * 0x9E3779B97F4A7C15;
        sum ^= sum >> 32;
    };
    for (; bytes.size() >= 8; bytes.remove_prefix(8)) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data(), 8);
        mix(word);
    }
    for (const char byte : bytes) {
        mix(static_cast<unsigned char>(byte));
    }
    return sum;
}

}  // namespace morvel::store
