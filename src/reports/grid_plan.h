// How a sheet's grid is spread over pages.
#pragma once

#include <functional>
#include <vector>

#include "reports/document.h"
#include "reports/ruler.h"
#include "reports/sheet.h"

namespace morvel::reports {

inline constexpr double kCellPadding = 2.5 * kPoint;

// The columns that stand side by side on one page, the repeated ones included, stretched to its width.
struct Strip {
    std::vector<int> columns;
    std::vector<double> widths;
};

// How a sheet's columns are shared out over pages.
struct GridPlan {
    QSizeF pageSize;
    std::vector<Strip> strips;  // at least one
    // Of each column, the width of its widest cell where every cell was measured; infinite for figures and
    // for a column of which some cell was as wide as a column may be.
    std::vector<double> widestCells;
};

// Upright if all columns have room to spare that way; else on its side, in as few strips as will do, of
// about equal length.
// Tells `report` how far it is, from 0 to 1, after each column.
GridPlan planGrid(const Sheet& sheet, const Ruler& ruler, const std::function<void(double)>& report = {});

}  // namespace morvel::reports
