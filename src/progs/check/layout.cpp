/*
 * Gives every figure and text that rules read its place in the arrays of Facts. Cells of the own
 * table have places that follow from row and column, while other tables' cells, presence marks and
 * kept names take a new slot when first asked for and keep it. Those numbers depend on the order
 * of requests, so facts must be laid out by the same Layout that the rules were read with.
 */
#include "progs/check/layout.h"

#include <algorithm>

#include "store/error.h"
#include "store/figure_reader.h"
#include "survey/definitions.h"

namespace morvel::check {
namespace {

using survey::TableDef;

void requireRow(const TableDef& table, int row) {
    if (row < 1 || row > table.rowCount()) {
        throw Error(QString("%1 没有第 %2 行").arg(table.code).arg(row));
    }
}

void requireColumn(const TableDef& table, int column) {
    if (column < 1 || column > table.columnCount()) {
        throw Error(QString("%1 没有第 %2 列").arg(table.code).arg(column));
    }
}

}  // namespace

Layout::Layout(const TableDef& table)
    : table_(&table),
      rowStride_(static_cast<int>(store::FigureReader::roomFor(table.columnCount()))),
      slotCount_(kFirstColumnSlot + (table.rowCount() + 1) * rowStride_) {}

const TableDef* Layout::tableNamed(const QString& name) const {
    const QString family = name.mid(1, 2);
    if (name.size() < 4 || !name[3].isDigit() || (family != "xj" && family != "fj" && family != "fz")) {
        return survey::findTable(name);
    }
    const bool summed = table_->family == survey::Family::Comprehensive && family == "fj";
    // The first letter of the name gives way to that of the own table's kind, so one rule serves
    // several kinds. For a comprehensive table "fj" also becomes "fz": with the letter p, "pfj42"
    // leads to "pfz42".
    return &survey::table(table_->kind->letter + (summed ? "fz" : family) + name.mid(3));
}

int Layout::columnSlot(int column) const {
    requireColumn(*table_, column);
    return kFirstColumnSlot + column - 1;
}

int Layout::cellSlot(int row, int column) const {
    requireRow(*table_, row);
    // With a stride of 8, row 2 and column 3 lie 2 + 16 = 18 places after kFirstColumnSlot.
    return columnSlot(column) + row * rowStride_;
}

int Layout::otherCellSlot(const TableDef& other, int row, int column) {
    requireColumn(other, column);
    // Asking for a cell also reserves the presence slot of its row.
    auto& cells = otherRow(other, row).cells;
    const auto found = std::ranges::find(cells, column, &std::pair<int, int>::first);
    return found != cells.end() ? found->second : cells.emplace_back(column, newSlot()).second;
}

int Layout::presenceSlot(const TableDef& other, int row) {
    return otherRow(other, row).presenceSlot;
}

int Layout::textSlot(const TextField& field) {
    const auto found = std::ranges::find(textFields_, field);
    if (found != textFields_.end()) {
        // A text's slot is its index in textFields_, so entries must not be moved or removed.
        return static_cast<int>(found - textFields_.begin());
    }
    if (field.ofRegister && (table_->isRegister() || !table_->hasSchools())) {
        throw Error("只有学校基表才能与代码库比较");
    }
    const TableDef& owner = field.ofRegister ? survey::table(table_->registerCode) : *table_;
    if (!owner.hasField(field.name)) {
        throw Error(field.name + " 不是 " + owner.code + " 的字段，也不是已定义的名称");
    }
    textFields_.push_back(field);
    return static_cast<int>(textFields_.size()) - 1;
}

int Layout::keptSlot(const QString& name) {
    // Asks keeps() first, since kept_[name] alone would create an entry.
    return keeps(name) ? kept_[name] : kept_[name] = newSlot();
}

std::size_t Layout::indexOf(const TableDef& other) {
    // Tables are told apart by address, not by code.
    const auto found = std::ranges::find(otherTables_, &other, &OtherTable::table);
    if (found != otherTables_.end()) {
        return found - otherTables_.begin();
    }
    // Units can be matched only if both tables identify them by the same code field.
    if (other.codeField() != table_->codeField()) {
        throw Error(other.code + " 与 " + table_->code + " 的单位不同类，无法比较");
    }
    // One entry more than rows, so that a row number is its own index.
    otherTables_.push_back({&other, std::vector<OtherRow>(other.rowCount() + 1)});
    return otherTables_.size() - 1;
}

Layout::OtherRow& Layout::otherRow(const TableDef& other, int row) {
    requireRow(other, row);
    OtherRow& found = otherTables_[indexOf(other)].rows[row];
    // 0 means that no slot has been given yet, so newSlot() must never return it.
    if (found.presenceSlot == 0) {
        found.presenceSlot = newSlot();
    }
    return found;
}

}  // namespace morvel::check
