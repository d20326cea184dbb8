/*
 * Writes a table's records into workbook sheets, one row a record, and goes on to a further sheet
 * when one is full. The constructor settles the columns and their styles once; write() then opens
 * a sheet with its heading through startSheet() and hands each record to writeRecord(). row_ is
 * the cursor they share: the heading methods move it down, so that it stands on the first record
 * row when startSheet() returns. rows_ belongs to the current sheet and is replaced with it.
 */
#include "sheets/table_export.h"

#include <algorithm>

#include "survey/session.h"

namespace morvel::sheets {
namespace {

using survey::TableDef;

double widthOf(const store::Field& field) {
    if (field.isNumber()) {
        return field.decimals > 0 ? 13 : 9;
    }
    // A width of 2 gives 5 and is raised to 7, one of 20 gives 23, and one of 60 is cut to 34, or
    // to 24 for bhname.
    return std::clamp(field.width + 3, 7, field.name == "bhname" ? 24 : 34);
}

}  // namespace

// Unit and row come first, so that they can stay in view while the figures scroll.
QStringList exportedFields(const TableDef& table) {
    QStringList names{table.codeField(), table.nameField()};
    if (!table.isRegister()) {
        names << "bh"
              << "bhname";
    }
    for (int column = 1; column <= table.columnCount(); ++column) {
        names << survey::columnField(column);
    }
    for (const survey::TextField& field : table.textFields) {
        names << field.name;
    }
    // The first of two equal names stays, so a text field that is also a naming field keeps its
    // place in front.
    names.removeDuplicates();
    return names;
}

QString continuedName(const QString& name, int sheet) {
    return sheet == 1 ? name : QString("%1 (%2)").arg(name).arg(sheet);
}

TableExport::TableExport(WorkbookWriter& book, survey::Session& session, const TableDef& table,
                         Heading heading)
    : book_(book),
      session_(session),
      table_(table),
      records_(session.open(table)),
      captioned_(heading == Heading::Captions) {
    for (const QString& name : exportedFields(table)) {
        const store::Field& field = records_.field(name);
        columns_.push_back({field, styleOf(field)});
    }
}

void TableExport::write(int sheetRows, const std::function<void(double)>& report) {
    // Started before the loop, so that a table without records still yields a sheet with its
    // heading.
    startSheet();
    const std::size_t total = records_.size();
    std::size_t done = 0;
    for (const store::RecordView record : records_) {
        // The limit counts the heading rows too: with 10 rows and one of heading, a sheet takes 9
        // records. The tenth opens the next, so an exactly full last sheet has no empty one after
        // it.
        if (row_ == sheetRows) {
            startSheet();
        }
        if (done++ % 2048 == 0) {
            report(static_cast<double>(done) / static_cast<double>(total));
        }
        writeRecord(record);
    }
}

lxw_format* TableExport::styleOf(const store::Field& field) {
    if (!field.isNumber()) {
        return book_.style(captioned_ ? Style::RuledText : Style::Text);
    }
    if (field.decimals > 0) {
        return book_.style(captioned_ ? Style::RuledDecimals : Style::Decimals);
    }
    return captioned_ ? book_.style(Style::RuledWhole) : nullptr;
}

void TableExport::startSheet() {
    sheet_ = book_.addSheet(continuedName(captioned_ ? table_.label() : table_.code, ++sheets_));
    row_ = 0;
    for (int i = 0; i < std::ssize(columns_); ++i) {
        // Codes that are typed into new rows keep their zeros too.
        const store::Field& field = columns_[i].field;
        worksheet_set_column(sheet_, i, i, widthOf(field),
                             field.isNumber() ? nullptr : book_.style(Style::Text));
    }
    if (captioned_) {
        writeTitle();
    }
    for (int i = 0; i < std::ssize(columns_); ++i) {
        const QString& name = columns_[i].field.name;
        writeText(sheet_, row_, i, captioned_ ? table_.headerOf(name) : name,
                  captioned_ ? book_.style(Style::Caption) : nullptr);
    }
    ++row_;
    rows_ = &book_.rowsBelow(sheet_);
}

void TableExport::writeTitle() {
    worksheet_set_row(sheet_, row_, 30, nullptr);
    writeText(sheet_, row_++, 0, table_.caption, book_.style(Style::Title));
    writeText(sheet_, row_++, 0, session_.schoolYear());
    writeGroups();
    worksheet_set_row(sheet_, row_, 64, nullptr);
    // As many as exportedFields() puts before the figures: code and name, and for a table that is
    // no register also bh and bhname.
    const int naming = table_.isRegister() ? 2 : 4;
    setUpPages(sheet_, row_ + 1, naming);
    if (!table_.isRegister()) {
        // The fields behind the figures only repeat the register.
        worksheet_print_area(sheet_, 0, 0, kSheetRows - 1, naming + table_.columnCount() - 1);
    }
}

void TableExport::writeGroups() {
    if (table_.groups.empty()) {
        return;
    }
    const int first = static_cast<int>(exportedFields(table_).indexOf(survey::columnField(1)));
    std::vector<std::pair<int, int>> runs;
    for (const survey::ColumnGroup& group : table_.groups) {
        // Groups count their columns from 1. With the figures from sheet column 4 on, a group of 1
        // to 3 covers 4 to 6.
        const int left = first + group.first - 1;
        const int right = first + group.last - 1;
        runs.emplace_back(left, right);
        if (left == right) {
            writeText(sheet_, row_, left, group.name, book_.style(Style::Caption));
        } else {
            worksheet_merge_range(sheet_, row_, left, row_, right, group.name.toUtf8().constData(),
                                  book_.style(Style::Caption));
        }
    }
    std::vector<double> widths;
    // Text fields after the figures are left out.
    for (int i = 0; i < first + table_.columnCount(); ++i) {
        widths.push_back(widthOf(columns_[i].field));
    }
    keepOnOnePage(sheet_, widths, first, runs);
    ++row_;
}

void TableExport::writeRecord(const store::RecordView& record) {
    rows_->beginRow(row_);
    for (int i = 0; i < std::ssize(columns_); ++i) {
        const auto& [field, style] = columns_[i];
        if (field.isNumber()) {
            rows_->number(i, record.number(field), style);
        } else {
            rows_->text(i, record.text(field), style);
        }
    }
    rows_->endRow();
    ++row_;
}

}  // namespace morvel::sheets
