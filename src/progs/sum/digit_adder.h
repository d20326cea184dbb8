// Adds up the figures of many records as on paper: digit under digit, sixteen positions at a time, carrying
// only at the end. That is several times as fast as reading each number.
//
//     DigitAdder::Tally tally;
//     if (!adder.add(record, tally))
//         addNumberByNumber(record);
//     adder.carry(tally, sums);
#pragma once

#include <cstdint>
#include <vector>

#include "store/record.h"

namespace morvel::sum {

class DigitAdder {
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Counts = std::uint16_t __attribute__((vector_size(16)));

public:
    class Tally {
    public:
        // Must be carried before the next record.
        bool isFull() const { return records_ == UINT16_MAX / 9; }

    private:
        friend class DigitAdder;

        std::vector<Counts> counts_;  // for each block those of its even bytes, then those of its odd ones
        int records_ = 0;
    };

    explicit DigitAdder(const std::vector<store::Field>& columns);

    // False, with nothing added, unless every figure is written plainly: blanks, digits, the point in its
    // place.
    bool add(const store::RecordView& record, Tally& tally) const;

    // Empties the tally into the sums, one for each column.
    void carry(Tally& tally, Decimal* sums) const;

private:
    // What sixteen bytes of a record may be: from `low` to `low + span`, or else `blank`; but where
    // `afterBlank` is set, a blank only behind another one.
    struct Block {
        Bytes low;
        Bytes span;
        Bytes blank;
        Bytes afterBlank;
    };

    struct Digit {
        int position;
        int column;
        std::int64_t hundredths;
    };

    void addColumn(const store::Field& field, int column);

    int start_ = 0;
    std::vector<Block> blocks_;  // none if the fields do not suit
    std::vector<Digit> digits_;
};

}  // namespace morvel::sum
