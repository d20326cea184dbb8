/*
 * Adds one record of fixed-width figures to a DigitAdder tally until it is full, carries the tally
 * into decimal sums and divides by the number of records. The average must give back the figures
 * of the record, which it would not if a digit overflowed on the way; a record with a figure in
 * any other form must be refused.
 */
#include "progs/sum/digit_adder.h"

#include <gtest/gtest.h>

#include "progs/sum/grid.h"

namespace morvel::sum {
namespace {

using store::Field;

const store::Schema kSchema({Field::text("name", 20), Field::number("x1", 6), Field::number("x2", 7, 2),
                             Field::text("note", 2), Field::number("x3", 4)});

// Adds the record as often as a tally holds; nothing if it is refused.
std::optional<QStringList> averageOf(const std::string& figures) {
    // One byte ahead of the fields and 20 of name, so figures starts at x1: six characters, then
    // seven for x2, two of note and four for x3. In "   120   3.05-9    " the note is -9, which
    // the adder must pass over, and the blank x3 counts as 0.
    const std::string bytes = std::string(21, 'z') + figures;
    const DigitAdder adder(dataColumns(kSchema));
    DigitAdder::Tally tally;
    int records = 0;
    for (; !tally.isFull(); ++records) {
        if (!adder.add({kSchema, bytes.data()}, tally)) {
            return std::nullopt;
        }
    }
    Decimal sums[3];
    adder.carry(tally, sums);
    return QStringList{(sums[0] / records).toString(), (sums[1] / records).toString(),
                       (sums[2] / records).toString()};
}

TEST(DigitAdder, AddsPlainFiguresAndRefusesAllOthers) {
    EXPECT_EQ(averageOf("9999999999.99??9999"), (QStringList{"999999", "9999.99", "9999"}));
    EXPECT_EQ(averageOf("   120   3.05-9    "), (QStringList{"120", "3.05", "0"}));
    // Each has one figure out of form, such as a sign, a gap, a figure not set to the right, or a
    // decimal point that is absent or misplaced.
    for (const char* figures : {"   -12   3.05     1", "12       3.05     1", "   1 2   3.05     1",
                                "    12    305     1", "    12     05     1", "    12   3. 5     1",
                                "    12   3.05  ****", "   1.5   3.05     1", "    1:   3.05     1"}) {
        EXPECT_EQ(averageOf(figures), std::nullopt) << figures;
    }
}

}  // namespace
}  // namespace morvel::sum
