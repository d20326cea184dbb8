/*
 * Parses figures into cells and sums those cells for each unit. figureOf checks each term against
 * the table definitions, so later steps can rely on the rows and columns. UnitFigures::add then
 * passes once through the records of one table, with feedsOf telling which fields of a row go into
 * which figures. The sums stay in units_ from call to call, so each table of tables() is added
 * once; adding the same records again would count them twice.
 */
#include "survey/figure.h"

#include <QRegularExpression>
#include <algorithm>

#include "store/gbk.h"

namespace morvel::survey {
namespace {

// A field to read and the index of the figure that it is added to. The field belongs to the
// records given to feedsOf, so a Feed must not outlive them.
struct Feed {
    const store::Field* field;
    std::size_t figure;
};

constexpr std::size_t kRecordsPerReport = 4096;

// By row code.
using Feeds = std::map<std::string, std::vector<Feed>, std::less<>>;

// Turns the figures round, from cells by figure to fields by row, so that a record needs one
// lookup. "pxj33[2,16] + pxj33[5,16]" puts one feed under the code of row 2 and one under that of
// row 5, both for the same figure. A cell named twice gets two feeds and counts twice.
Feeds feedsOf(const std::vector<Figure>& figures, const TableDef& table, const store::Table& records) {
    Feeds feeds;
    for (std::size_t figure = 0; figure < figures.size(); ++figure) {
        for (const Cell& cell : figures[figure]) {
            if (cell.table == &table) {
                feeds[rowCode(cell.row).toStdString()].push_back(
                    {&records.field(columnField(cell.column)), figure});
            }
        }
    }
    return feeds;
}

}  // namespace

Figure figureOf(const toml::node& node) {
    static const QRegularExpression kCells(R"(^(\w+)\[(\d+)(?:\.\.(\d+))?,(\d+)\]$)");
    Figure figure;
    for (const QString& term : textOf(node).remove(' ').split('+')) {
        const QRegularExpressionMatch match = kCells.match(term);
        const TableDef* table = findTable(match.captured(1));
        // A term that does not match leaves its captures empty. Empty digits, like digits too many
        // for an int, read as 0, which the check below refuses.
        const int first = match.captured(2).toInt();
        const int last = match.hasCaptured(3) ? match.captured(3).toInt() : first;
        const int column = match.captured(4).toInt();
        if (!table || first < 1 || last < first || last > table->rowCount() || column < 1 ||
            column > table->columnCount()) {
            failAt(node, "没有单元格 " + term + "，应写作 表[行,列] 或 表[首行..末行,列]");
        }
        // "txj21[1..4,1]" becomes four cells, and a single locked one among them refuses the whole
        // term.
        for (int row = first; row <= last; ++row) {
            if (table->isLocked(row, column)) {
                failAt(node, term + " 是不填数的单元格");
            }
            figure.push_back({table, row, column});
        }
    }
    return figure;
}

TableList UnitFigures::tables() const {
    TableList tables;
    for (const Figure& figure : figures_) {
        for (const Cell& cell : figure) {
            if (std::ranges::find(tables, cell.table) == tables.end()) {
                tables.push_back(cell.table);
            }
        }
    }
    return tables;
}

void UnitFigures::add(const TableDef& table, const store::Table& records, const QString& area,
                      const Report& report) {
    const Feeds feeds = feedsOf(figures_, table, records);
    const store::Field& code = records.field(table.codeField());
    const store::Field& name = records.field(table.nameField());
    const store::Field& row = records.field("bh");
    const std::string prefix = gbk::encode(area);
    const std::size_t total = report ? records.size() : 0;
    std::size_t read = 0;
    for (const store::RecordView record : records) {
        // Records are counted only when there is someone to tell. Reports come at 4096, 8192 and
        // so on, with none at the end, so a table of 4000 records gives none.
        if (report && ++read % kRecordsPerReport == 0) {
            report(read, total);
        }
        // Both tests come before the unit is made, so a unit without any of the rows never enters
        // units_. An empty area is the start of every code and lets all units through.
        const auto fed = feeds.find(gbk::trimmed(record.bytes(row)));
        if (fed == feeds.end() || !record.bytes(code).starts_with(prefix)) {
            continue;
        }
        const auto [entry, isNew] = units_.try_emplace(record.text(code));
        Unit& unit = entry->second;
        if (isNew) {
            // The values cover all figures, not just this table's, so that a feed's index fits
            // whichever table is read first.
            unit = {record.text(name), std::vector<Decimal>(figures_.size())};
        }
        for (const Feed& feed : fed->second) {
            unit.values[feed.figure] += record.number(*feed.field);
        }
    }
}

}  // namespace morvel::survey
