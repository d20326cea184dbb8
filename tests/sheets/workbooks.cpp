/*
 * Turns short text lines into a workbook and back, has Calc convert files, and reports a thrown
 * error as text. Lines join cells with '|' and mark text with an apostrophe; only those read back
 * start with a row number.
 */
#include "sheets/workbooks.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "sheets/calc.h"
#include "sheets/workbook_reader.h"
#include "sheets/workbook_writer.h"
#include "store/error.h"

namespace morvel::sheets {

Lines linesOf(const QString& xlsx, int sheet) {
    Lines lines;
    WorkbookReader(xlsx).read(sheet, [&](const Row& row) {
        QStringList cells;
        for (const Cell& cell : row.cells) {
            // The apostrophe tells text from a number with the same digits: '12 against 12.
            cells << (cell.type == Cell::Type::Text ? "'" : "") + cell.text;
        }
        lines << QString::number(row.number) + ": " + cells.join('|');
    });
    return lines;
}

void writeLines(const QString& xlsx, const QString& sheetName, const Lines& lines) {
    WorkbookWriter book(xlsx);
    lxw_worksheet* sheet = book.addSheet(sheetName);
    for (int row = 0; row < lines.size(); ++row) {
        // "'a|5||7" puts text in column 0, numbers in 1 and 3, and leaves 2 unwritten.
        const QStringList cells = lines[row].split('|');
        for (int column = 0; column < cells.size(); ++column) {
            const QString& cell = cells[column];
            if (cell.startsWith('\'')) {
                writeText(sheet, row, column, cell.mid(1));
            } else if (!cell.isEmpty()) {
                worksheet_write_number(sheet, row, column, cell.toDouble(), nullptr);
            }
        }
    }
    book.save();
}

QString savedByCalc(const QString& file, const QString& extension, const QString& folder) {
    const QString saved = folder + "/" + QFileInfo(file).completeBaseName() + "." + extension;
    // What a test goes on with is what Calc saved now, or the test fails here and says why.
    QFile::remove(saved);
    // A profile of its own keeps this run apart from a Calc already open.
    const QTemporaryDir profile;
    QProcess calc;
    calc.start(kCalcProgram, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                              "--headless", "--convert-to", extension, "--outdir", folder, file});
    const bool finished = calc.waitForFinished(-1);
    // A missing file has size 0 and fails too, yet the path is still returned.
    EXPECT_TRUE(finished && calc.exitStatus() == QProcess::NormalExit && calc.exitCode() == 0 &&
                QFileInfo(saved).size() > 0)
        << "Calc has not saved " << file.toStdString() << " as " << extension.toStdString() << ": "
        << calc.readAllStandardOutput().toStdString() << calc.readAllStandardError().toStdString();
    return saved;
}

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        // Exceptions of types not derived from Error pass through to the caller.
        return error.what();
    }
    return "no failure";
}

}  // namespace morvel::sheets
