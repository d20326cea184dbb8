// One table's records as sheets of a workbook, one row a record.
//
//     TableExport(book, session, survey::table("pxj2"), Heading::Captions).write(1 << 20, report);
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "sheets/export.h"
#include "sheets/workbook_writer.h"
#include "store/table.h"

namespace morvel::sheets {

// The name of a table's or a list's further sheets: "pxj2", "pxj2 (2)", "pxj2 (3)".
QString continuedName(const QString& name, int sheet);

// The fields of a table that its sheets show, in their order.
QStringList exportedFields(const survey::TableDef& table);

class TableExport {
public:
    TableExport(WorkbookWriter& book, survey::Session& session, const survey::TableDef& table,
                Heading heading);
    std::size_t records() const { return records_.size(); }
    // Begins a further sheet after `sheetRows` rows, and reports the share of the records written.
    void write(int sheetRows, const std::function<void(double)>& report);

private:
    struct Column {
        store::Field field;
        lxw_format* style;
    };

    lxw_format* styleOf(const store::Field& field);
    void startSheet();
    void writeTitle();

    // A row above the captions with each group's name over its columns. The row of captions stays whole, so
    // that the sheet can be read back.
    void writeGroups();
    void writeRecord(const store::RecordView& record);

    WorkbookWriter& book_;
    survey::Session& session_;
    const survey::TableDef& table_;
    store::Table records_;
    bool captioned_;
    std::vector<Column> columns_;
    lxw_worksheet* sheet_ = nullptr;
    PackedRows* rows_ = nullptr;  // the records of the sheet
    int sheets_ = 0;
    int row_ = 0;
};

}  // namespace morvel::sheets
