// Equality of codes. They are so short that calling the library's comparison costs more than comparing them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace morvel {

// The first and the last `length` bytes, which may overlap, of texts of one size.
[[gnu::always_inline]] inline bool sameEnds(std::string_view a, std::string_view b, std::size_t length) {
    const std::size_t last = a.size() - length;
    return std::memcmp(a.data(), b.data(), length) == 0 &&
           std::memcmp(a.data() + last, b.data() + last, length) == 0;
}

[[gnu::always_inline]] inline bool sameBytes(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    if (size >= 8) {
        return size <= 16 ? sameEnds(a, b, 8) : a == b;
    }
    if (size >= 4) {
        return sameEnds(a, b, 4);
    }
    return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

}  // namespace morvel
