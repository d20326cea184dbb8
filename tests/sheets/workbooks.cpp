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
    const QTemporaryDir profile;
    QProcess calc;
    calc.start(kCalcProgram, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                              "--headless", "--convert-to", extension, "--outdir", folder, file});
    EXPECT_TRUE(calc.waitForFinished(300'000));
    return folder + "/" + QFileInfo(file).completeBaseName() + "." + extension;
}

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "no failure";
}

}  // namespace morvel::sheets
