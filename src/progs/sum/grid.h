// The figures of one unit in one table, rows and columns counted from 1.
#pragma once

#include <vector>

#include "store/decimal.h"
#include "store/record.h"

namespace morvel::sum {

class Grid {
public:
    Grid(int rows, int columns) : rows_(rows), columns_(columns), cells_(rows * columns) {}

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    Decimal& at(int row, int column) { return cells_[(row - 1) * columns_ + column - 1]; }
    Decimal at(int row, int column) const { return cells_[(row - 1) * columns_ + column - 1]; }

    bool isZero() const;
    Grid& operator+=(const Grid& other);

private:
    int rows_;
    int columns_;
    std::vector<Decimal> cells_;
};

// The fields x1, x2, ... as far as the schema has them.
std::vector<store::Field> dataColumns(const store::Schema& schema);

// The number that a code such as a row code begins with, after any blanks; 0 if there is none.
int codeValue(std::string_view code);

}  // namespace morvel::sum
