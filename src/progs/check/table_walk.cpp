/*
 * Keeps one forward-only walk for each table of a run and moves them together by unit code.
 * TableWalks opens a table on first request, and its pass and reach then move each open walk.
 * Codes must therefore be handed over in ascending order. A unit's records are parsed when rows()
 * is first called for it, so figures() may be read only after that.
 */
#include "progs/check/table_walk.h"

#include "progs/check/checked_file.h"

namespace morvel::check {
namespace {

std::vector<store::Field> columnsOf(const store::Table& table, const survey::TableDef& definition) {
    std::vector<store::Field> columns;
    for (int column = 1; column <= definition.columnCount(); ++column) {
        columns.push_back(table.field(survey::columnField(column)));
    }
    return columns;
}

store::RecordList recordsOf(const store::Table& table, const store::Field& code,
                            const std::optional<std::string>& prefix) {
    // A stored code has no more than the field's width, so a longer prefix is cut to fit.
    return prefix ? table.withPrefix(prefix->substr(0, code.width)) : table.ordered();
}

}  // namespace

TableWalk::TableWalk(const store::Table& table, const survey::TableDef& definition,
                     const std::optional<std::string>& prefix)
    : schema_(table.schema()),
      units_(recordsOf(table, table.field(definition.codeField()), prefix),
             table.field(definition.codeField())),
      reader_(columnsOf(table, definition)) {
    if (!definition.isRegister()) {
        rowCode_ = schema_.field("bh");
    }
    units_.next();
}

void TableWalk::pass(std::string_view code) {
    if (isAt(code)) {
        next();
    }
}

void TableWalk::reach(std::string_view code) {
    // The size is tested first because the code is empty at the end, which sorts before any other
    // and would keep the loop going.
    while (units_.size() > 0 && !isAt(code) && units_.code() < code) {
        next();
    }
}

void TableWalk::next() {
    units_.next();
    parsed_ = false;
}

void TableWalk::parse() {
    rows_.resize(units_.size());
    // One flat array serves the whole unit: with room for 8 figures a record, those of record 2
    // start at 16.
    figures_.resize(units_.size() * reader_.room());
    for (std::size_t at = 0; at < rows_.size(); ++at) {
        const store::RecordView record = units_[at];
        rows_[at] = {record.data(), survey::rowNumber(record.bytes(rowCode_)),
                     reader_.read(record, figures_.data() + at * reader_.room())};
    }
    parsed_ = true;
}

const TableWalks::Entry& TableWalks::open(const survey::TableDef& table) {
    if (!entries_.contains(&table)) {
        const CheckedFile file(session_, table);
        // A failed opening is stored too, so its complaint is given again without another attempt.
        entries_[&table] = {file.table ? std::make_unique<TableWalk>(*file.table, table, prefix_) : nullptr,
                            file.complaint};
        if (file.table) {
            walks_.push_back(entries_[&table].walk.get());
        }
    }
    return entries_[&table];
}

void TableWalks::pass(std::string_view code) {
    for (TableWalk* walk : walks_) {
        walk->pass(code);
    }
}

void TableWalks::reach(std::string_view code) {
    for (TableWalk* walk : walks_) {
        walk->reach(code);
    }
}

}  // namespace morvel::check
