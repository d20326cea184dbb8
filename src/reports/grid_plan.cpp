/*
 * Finds the least width of each column, chooses the page's orientation and shares the columns out
 * over strips. planGrid fills the strips greedily to learn how few will do, then fills them again
 * with a limit on columns to even them out. Only then is each strip stretched, as its spare room
 * depends on which columns it holds.
 */
#include "reports/grid_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace morvel::reports {
namespace {

using Type = Sheet::Column::Type;

// In letters. A longer text is folded.
constexpr int kWidestName = 20;
constexpr int kWidestGroupName = 10;
constexpr int kHeaderLines = 5;

// Counts only towards the choice of orientation; a figure column may still end up narrower than
// this.
constexpr double kRoomyFigure = 42 * kPoint;
constexpr std::size_t kFewColumns = 8;  // so few that the row names too can have of the spare room

// Sets `widestCell` where it measured every cell of the column.
double leastWidth(const Sheet& sheet, int index, const Ruler& ruler, double& widestCell) {
    const Sheet::Column& column = sheet.columns[index];
    // Stays infinite unless the loop below gets through all rows without reaching the limit.
    widestCell = std::numeric_limits<double>::infinity();
    const double header = ruler.width(column.header);
    double text = std::max(2 * ruler.em(), ruler.leastRoom(column.header, kHeaderLines));
    if (column.type == Type::Figure) {
        text = std::max(text, ruler.width(column.widest));
    } else {
        const double limit = (column.grouped ? kWidestGroupName : kWidestName) * ruler.em();
        text = header;
        double widest = 0;
        // Stops at the limit, since the width is capped there anyway. In an ungrouped column a
        // cell of 25 letters ends the measuring and gives 20; if no cell exceeds 6 and the header
        // has 4, the width is 6, before padding.
        for (int row = 0; row < sheet.rowCount && text < limit; ++row) {
            widest = std::max(widest, ruler.width(sheet.cell(row, index).text));
            text = std::max(text, widest);
        }
        if (text < limit) {
            widestCell = widest;
        }
        text = std::min(text, limit);
    }
    return text + 2 * kCellPadding;
}

double roomOn(const QSizeF& page) {
    return page.width() - 2 * kMargin;
}

std::vector<Strip> fill(const Sheet& sheet, const std::vector<double>& widths, double room,
                        std::size_t most) {
    // Collects the repeated columns met so far, and each new strip starts as a copy. Repeated
    // columns must therefore come before all others, or earlier strips would lack them.
    Strip repeated;
    std::vector<Strip> strips;
    for (int index = 0; index < std::ssize(widths); ++index) {
        const auto isFull = [&](const Strip& strip) {
            return strip.columns.size() - repeated.columns.size() == most ||
                   std::reduce(strip.widths.begin(), strip.widths.end()) + widths[index] > room;
        };
        const bool isRepeated = sheet.columns[index].repeated;
        // A new strip takes its first column without a check, so that a column wider than the room
        // still finds a place.
        if (!isRepeated && (strips.empty() || isFull(strips.back()))) {
            strips.push_back(repeated);
        }
        Strip& strip = isRepeated ? repeated : strips.back();
        strip.columns.push_back(index);
        strip.widths.push_back(widths[index]);
    }
    // If all columns are repeated, no strip was opened, and they form the only one.
    return strips.empty() ? std::vector{repeated} : strips;
}

// The narrowest columns grow first, so that figure columns come out equal where they can.
void stretch(const Sheet& sheet, Strip& strip, double room) {
    std::vector<double*> growing;
    for (std::size_t at = 0; at < strip.columns.size(); ++at) {
        const Sheet::Column& column = sheet.columns[strip.columns[at]];
        // Codes and grouped columns keep their width. If nothing else is in the strip, it stays
        // narrower than the room.
        if (column.type != Type::Code && !column.grouped &&
            !(column.repeated && strip.columns.size() > kFewColumns)) {
            growing.push_back(&strip.widths[at]);
        }
    }
    std::ranges::sort(growing, {}, [](const double* width) { return *width; });
    double shared = room - std::reduce(strip.widths.begin(), strip.widths.end());
    // Levels up the `count` narrowest columns until they would pass the next one. For widths 10,
    // 20 and 50 in a room of 110, 30 is spare: one column would get 40, more than 20, so two share
    // 60 and the result is 30, 30 and 50.
    for (std::size_t count = 1; count <= growing.size(); ++count) {
        shared += *growing[count - 1];
        if (count == growing.size() || shared / count <= *growing[count]) {
            std::for_each_n(growing.begin(), count, [&](double* width) { *width = shared / count; });
            return;
        }
    }
}

}  // namespace

GridPlan planGrid(const Sheet& sheet, const Ruler& ruler, const std::function<void(double)>& report) {
    std::vector<double> widths;
    std::vector<double> widestCells(sheet.columns.size());
    double roomy = 0;
    for (int index = 0; index < std::ssize(sheet.columns); ++index) {
        if (report) {
            report(static_cast<double>(index) / static_cast<double>(sheet.columns.size()));
        }
        widths.push_back(leastWidth(sheet, index, ruler, widestCells[index]));
        roomy += std::max(widths.back(), sheet.columns[index].type == Type::Figure ? kRoomyFigure : 0);
    }
    const QSizeF page = roomy <= roomOn(kPortrait) ? kPortrait : kLandscape;
    const double room = roomOn(page);

    std::vector<Strip> strips = fill(sheet, widths, room, widths.size());
    const std::size_t flowing = std::ranges::count(sheet.columns, false, &Sheet::Column::repeated);
    // The limit is the columns per strip, rounded up: 10 in 2 strips gives 5, so 7 and 3 become 5
    // and 5. Where uneven widths would then need a further strip, the first filling stands.
    if (auto even = fill(sheet, widths, room, (flowing + strips.size() - 1) / strips.size());
        even.size() == strips.size()) {
        strips = std::move(even);
    }
    for (Strip& strip : strips) {
        stretch(sheet, strip, room);
    }
    return {page, std::move(strips), std::move(widestCells)};
}

}  // namespace morvel::reports
