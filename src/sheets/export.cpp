#include "sheets/export.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "sheets/table_export.h"
#include "survey/session.h"

namespace morvel::sheets {

using survey::TableDef;

void exportTables(survey::Session& session, const survey::TableList& tables, const QString& path,
                  Heading heading, int sheetRows) {
    WorkbookWriter book(path);
    // Packing the workbook takes about as long as filling it.
    const std::size_t steps = 200 * tables.size();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        TableExport(book, session, *tables[i], heading).write(sheetRows, [&](double done) {
            session.progress().report(tables[i]->caption, 100 * i + static_cast<std::size_t>(100 * done),
                                      steps);
        });
    }
    const QString name = QFileInfo(path).fileName();
    book.save([&](double done) {
        session.progress().report(name, steps / 2 + static_cast<std::size_t>(steps / 2 * done), steps);
    });
}

void exportMessages(survey::Session& session, const QString& path) {
    const store::Table lines = session.messages().table();
    const store::Field& text = lines.field("xx");
    WorkbookWriter book(path);
    lxw_worksheet* sheet = nullptr;
    int row = 0;
    for (const store::RecordView line : lines) {
        if (row % kSheetRows == 0) {
            sheet = book.addSheet(continuedName("校验信息", row / kSheetRows + 1));
            worksheet_set_column(sheet, 0, 0, 140, nullptr);
        }
        writeText(sheet, row++ % kSheetRows, 0, line.text(text), book.style(Style::Text));
    }
    book.save();
}

bool isSheetOf(const TableDef& table, const QString& sheetName) {
    static const QRegularExpression kContinuation(R"( \(\d+\)$)");
    const QString name = QString(sheetName).remove(kContinuation).trimmed();
    return name.compare(table.code, Qt::CaseInsensitive) == 0 || name == table.label();
}

}  // namespace morvel::sheets
