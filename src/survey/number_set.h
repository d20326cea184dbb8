// A set of row or column numbers, 1 to 99, written like "2,5-8".
#pragma once

#include <QString>
#include <bitset>
#include <optional>

namespace morvel::survey {

class NumberSet {
public:
    static constexpr int kLargest = 99;

    // Nothing when the text is not such a set, or names a number above `largest`.
    static std::optional<NumberSet> parse(const QString& text, int largest = kLargest);
    static NumberSet all();

    bool contains(int number) const { return number >= 1 && number <= kLargest && members_[number]; }
    bool empty() const { return members_.none(); }

    NumberSet& operator|=(const NumberSet& other) {
        members_ |= other.members_;
        return *this;
    }

private:
    std::bitset<kLargest + 1> members_;
};

}  // namespace morvel::survey
