/*
 * Adds up and tests grids of figures, and takes column lists from schemas and numbers from codes.
 */
#include "progs/sum/grid.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace morvel::sum {

bool Grid::isZero() const {
    return std::ranges::all_of(cells_, [](Decimal cell) { return cell == 0; });
}

Grid& Grid::operator+=(const Grid& other) {
    std::ranges::transform(cells_, other.cells_, cells_.begin(), std::plus{});
    return *this;
}

std::vector<store::Field> dataColumns(const store::Schema& schema) {
    std::vector<store::Field> columns;
    // Ends at the first gap: a schema with x1, x2 and x4 gives two fields.
    while (const store::Field* field = schema.find(QString("x%1").arg(columns.size() + 1))) {
        columns.push_back(*field);
    }
    return columns;
}

int codeValue(std::string_view code) {
    // In an all-blank code the search returns npos, which min cuts to the length; value then stays
    // 0.
    code.remove_prefix(std::min(code.find_first_not_of(' '), code.size()));
    int value = 0;
    std::from_chars(code.data(), code.data() + code.size(), value);
    return value;
}

}  // namespace morvel::sum
