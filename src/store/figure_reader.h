// Reads all the figures of a record, four at a time where they are written in the usual way. The results, and
// the errors, are those of RecordView::number.
//
//     const FigureReader reader(columns);
//     std::vector<std::int64_t> hundredths(reader.room());
//     for (RecordView record : table) reader.read(record, hundredths.data());
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "store/record.h"

namespace morvel::store {

class FigureReader {
public:
    static constexpr std::size_t kAtOnce = 4;

    // `wideVectors` only where the processor has them.
    explicit FigureReader(std::vector<Field> columns, bool wideVectors = hasWideVectors());
    static bool hasWideVectors();

    const std::vector<Field>& columns() const { return columns_; }
    // How many places a read may write to: one for each column, then up to three that mean nothing.
    std::size_t room() const { return room_; }
    static constexpr std::size_t roomFor(std::size_t columns) {
        return (columns + kAtOnce - 1) / kAtOnce * kAtOnce;
    }

    // Gives the lowest figure, or 0 if none is negative.
    std::int64_t read(RecordView record, std::int64_t* hundredths) const;

    // The whole parts of four columns. Each is read as the sixteen bytes up to its end.
    struct Group {
        std::array<std::ptrdiff_t, kAtOnce> starts;
        std::array<std::uint64_t, kAtOnce> heads;  // those of the first eight that belong to the field
    };

private:
    // Where a column's decimal point lies, for the two digits behind it.
    struct Fraction {
        int point;
        std::size_t column;
    };

    // False unless each is a point and two digits.
    bool addFractions(const char* record, std::int64_t* hundredths) const;
    std::int64_t readSingly(RecordView record, std::int64_t* hundredths) const;

    std::vector<Field> columns_;
    std::size_t room_;
    bool wide_;                  // whether the processor has the wider vector instructions
    std::vector<Group> groups_;  // none if a column does not suit
    std::vector<Fraction> fractions_;
};

// Adds what a reader has read, `room` figures.
void addFigures(const std::int64_t* __restrict figures, std::size_t room, std::int64_t* __restrict sums);

}  // namespace morvel::store
