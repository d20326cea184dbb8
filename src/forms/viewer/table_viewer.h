// The viewer of a table's records, and browsing from a form.
#pragma once

#include "forms/form.h"
#include "store/table.h"

class QLabel;
class QTableView;

namespace morvel::survey {
struct TableDef;
}

namespace morvel::forms {

// Shows records read-only under the table's column headers. It reads only those that are in view, so a table
// of any size opens at once. "退出" or Esc closes it.
//
//     desk.open<TableViewer>("浏览中基2", survey::table("pxj2")).showUnit(code);
//     desk.open<TableViewer>("多余代码", table, session.open(table).withPrefix("11"));
class TableViewer : public Form {
public:
    // The whole table: in the order of its codes, a transcription table as it is stored.
    TableViewer(Desk& desk, const QString& title, const survey::TableDef& table);
    // Any records that have fields of `table`.
    TableViewer(Desk& desk, const QString& title, const survey::TableDef& table, store::RecordList rows);

    // Starts at the unit's first row, if it has one. The rows must be in the order of their codes.
    void showUnit(const QString& code);

    // A line beside the count of records.
    void addNote(const QString& text);

    // Called once the user has closed the viewer.
    void onClosed(Action action) { closed_ = std::move(action); }

    void opened() override;

private:
    void fitColumns();

    const survey::TableDef& table_;
    store::RecordList rows_;
    QTableView* grid_;
    QLabel* note_;
    Action closed_ = [] {};
};

// "浏览" of an entry form or register editor: the whole table from the unit on, and then the form `<table>b`
// again.
void browseFromForm(Desk& desk, const QString& title, const survey::TableDef& table, const QString& unit);

}  // namespace morvel::forms
