/*
 * Writes tables or the message list into a new workbook, and holds the test by which a sheet's
 * name is matched to its table. exportTables() sets up the exports of all tables first, as the
 * progress needs their total of records, then writes them in turn and saves the workbook last.
 */
#include "sheets/export.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

#include "sheets/table_export.h"
#include "survey/session.h"

namespace morvel::sheets {

using survey::TableDef;

void exportTables(survey::Session& session, const survey::TableList& tables, const QString& path,
                  Heading heading, int sheetRows) {
    WorkbookWriter book(path);
    std::vector<std::unique_ptr<TableExport>> exports;
    // Each table takes its share of the filling by its records. The records are packed as they are written,
    // and putting the workbook together from them at the end takes about a twenty-fifth of the time.
    std::size_t records = 0;
    for (const TableDef* table : tables) {
        exports.push_back(std::make_unique<TableExport>(book, session, *table, heading));
        // The one more gives a table without records a share of the progress too.
        records += exports.back()->records() + 1;
    }
    // Saving gets one part to the 24 of the records: 2400 of them give 101 steps for saving and
    // 2501 in all.
    const std::size_t saving = records / 24 + 1;
    const std::size_t steps = records + saving;
    std::size_t before = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::size_t share = exports[i]->records() + 1;
        exports[i]->write(sheetRows, [&](double done) {
            session.progress().report(tables[i]->caption, before + static_cast<std::size_t>(share * done),
                                      steps);
        });
        before += share;
        // Each export is let go once written, not kept until the last table is done.
        exports[i].reset();
    }
    const QString name = QFileInfo(path).fileName();
    book.save([&](double done) {
        session.progress().report(name, records + static_cast<std::size_t>(saving * done), steps);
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
    // “X (2)” is tested as “X”, so continuation sheets count as the table's own. The code may be
    // in either case, but the label must match exactly.
    const QString name = QString(sheetName).remove(kContinuation).trimmed();
    return name.compare(table.code, Qt::CaseInsensitive) == 0 || name == table.label();
}

}  // namespace morvel::sheets
