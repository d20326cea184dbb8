/*
 * Holds the rows of the current unit in memory while they are edited. They come from the table or,
 * if it has none for the unit, from the catalogue's row names. Edits change only the rows in
 * memory, where figures are checked against the field before they are taken. Nothing reaches the
 * table until save, which works out all totals again and replaces the unit's rows in one
 * transaction.
 */
#include "progs/entry/unit_rows.h"

#include <algorithm>

#include "progs/registers/unit_data.h"
#include "store/transaction.h"

namespace morvel::entry {
namespace {

// The index gives a unit's rows by row code; their addresses tell the order in the file.
std::vector<store::RecordView> inStoredOrder(const store::RecordList& found) {
    std::vector<store::RecordView> rows;
    for (const store::RecordView row : found) {
        rows.push_back(row);
    }
    std::ranges::sort(rows, {}, &store::RecordView::data);
    return rows;
}

// Terms 2, 5 and 7 give 7. A total without terms gives 0, which matches no column, as these count
// from 1.
int lastTerm(const survey::ComputedColumn& total) {
    int column = survey::NumberSet::kLargest;
    while (column > 0 && !total.terms.contains(column)) {
        --column;
    }
    return column;
}

}  // namespace

UnitRows::UnitRows(survey::Session& session, const survey::TableDef& table)
    : session_(session), table_(table), header_(session.open(table).schema()) {
    // The stamping puts the unit's code into the header, so it must come before the code is read
    // from there.
    registers::stampRow(header_, table, session.xxflag1().read());
    code_ = header_.text(table.codeField());
    columns_ = table.columnFields(header_.schema());
    const store::RecordList stored = session.open(table).find(code_);
    for (const store::RecordView& row : inStoredOrder(stored)) {
        rows_.emplace_back(row);
    }
    if (rows_.empty()) {
        createRows();
    }
}

void UnitRows::createRows() {
    for (const QString& name : session_.catalogue().rowNames(table_)) {
        store::Record& row = rows_.emplace_back(header_);
        // The new row is already counted, so the first one gets the code for 1. Its other fields
        // are copied from the stamped header.
        row.setText("bh", survey::rowCode(size()));
        row.setText("bhname", name);
    }
}

QString UnitRows::text(int row, const QString& field) const {
    // Without rows the header answers, whatever row is asked for.
    const store::Record& record = rows_.empty() ? header_ : rows_[row];
    return record.schema().find(field) ? record.text(field) : QString();
}

QString UnitRows::figure(int row, int column) const {
    const store::Field& field = columns_[column - 1];
    const QString stored = rows_[row].text(field);
    const std::optional<Decimal> value = Decimal::parse(stored);
    if (!value) {
        return stored;  // damaged by another program: shown as it is, to be typed over
    }
    if (*value == 0) {
        // A zero is shown as a blank in school tables and as 0 in the others.
        return table_.hasSchools() ? "" : "0";
    }
    return value->toString(field.decimals);
}

bool UnitRows::isLocked(int row, int column) const {
    return table_.isLocked(text(row, "bh").toInt(), column) || table_.isComputed(column);
}

bool UnitRows::accepts(int column, const QString& text) const {
    const store::Field& field = columns_[column - 1];
    const std::optional<Decimal> value = Decimal::parse(text);
    // Parsing rounds, so the digits beyond the field's decimals are looked at in the text.
    const QString surplus = text.trimmed().section('.', 1).mid(field.decimals);
    // With two decimals, 1.500 leaves a surplus of "0" and passes, while 1.505 leaves "5" and does
    // not. The width is tested on the text with all its decimals: 12.5 becomes 12.50 and needs
    // five places.
    return value && surplus.count('0') == surplus.size() &&
           value->toString(field.decimals).size() <= field.width;
}

bool UnitRows::setFigure(int row, int column, const QString& text) {
    if (isLocked(row, column) || !accepts(column, text)) {
        return false;
    }
    // The parse can be dereferenced because accepts has already found a value in this text.
    rows_[row].setNumber(columns_[column - 1], *Decimal::parse(text));
    return true;
}

void UnitRows::setAttribute(const QString& code) {
    for (store::Record& row : rows_) {
        row.setText("xxsx", code);
    }
}

// A total is worked out only at the last of its terms: one over columns 2, 5 and 7 waits for
// column 7. The result tells whether the row has changed totals to show.
bool UnitRows::addUp(int row, int column) {
    bool any = false;
    for (const survey::ComputedColumn& total : table_.form.computed) {
        if (lastTerm(total) == column) {
            compute(rows_[row], total);
            any = true;
        }
    }
    return any;
}

void UnitRows::compute(store::Record& row, const survey::ComputedColumn& total) const {
    Decimal sum;
    for (int column = 1; column <= table_.columnCount(); ++column) {
        if (total.terms.contains(column)) {
            sum += row.number(columns_[column - 1]);
        }
    }
    row.setNumber(columns_[total.column - 1], sum);
}

void UnitRows::save() {
    std::vector<store::Record> rows;
    for (int row = 0; row < size(); ++row) {
        // Rows without a row code are not stored, and they are gone from memory too after a save,
        // so later row numbers can shift.
        if (!text(row, "bh").isEmpty()) {
            rows.push_back(rows_[row]);
        }
    }
    for (store::Record& row : rows) {
        // The totals are taken in the order of the form, so one that is a term of another must
        // stand before it.
        for (const survey::ComputedColumn& total : table_.form.computed) {
            compute(row, total);
        }
    }
    store::Transaction transaction(session_.store());
    transaction.edit(table_.path).replace(code_, rows);
    transaction.commit();
    // Only after the commit: if storing throws, the rows in memory are still those that were
    // typed.
    rows_ = std::move(rows);
}

void purgeEmptyRows(survey::Session& session, const survey::TableDef& table) {
    store::Transaction transaction(session.store());
    transaction.edit(table.path).purge();
    transaction.commit();
}

}  // namespace morvel::entry
