// Equality of codes. They are so short that calling the library's comparison costs more than comparing them.
#pragma once

#include <cstring>
#include <string_view>

namespace morvel::check {

inline bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a.size() >= 8 && a.size() <= 16) {
        const std::size_t last = a.size() - 8;
        return std::memcmp(a.data(), b.data(), 8) == 0 &&
               std::memcmp(a.data() + last, b.data() + last, 8) == 0;
    }
    for (std::size_t at = 0; at < a.size(); ++at) {
        if (a[at] != b[at]) {
            return false;
        }
    }
    return true;
}

}  // namespace morvel::check
