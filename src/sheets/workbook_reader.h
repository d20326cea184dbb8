// The values of an .xlsx workbook, row by row. A damaged or oversized workbook is an Error.
//
//     const WorkbookReader book(path);
//     book.read(book.sheets().indexOf("pxj31"), [](const Row& row) {
//         qDebug() << row.number << row.cell(0).text;
//     });
#pragma once

#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace morvel::sheets {

class XmlPart;

// A cell's value, as the file has it.
struct Cell {
    enum class Type {
        Blank,
        Number,
        Text,
        Date,      // a number shown as a date or a time
        Unusable,  // an error, a truth value, or a formula that was never worked out
    };

    Type type = Type::Blank;
    QString text;  // of a number, as the file writes it; of a date, as "2024-05-01" or "2024-05-01 08:30"
};

// A cell whose reference names no cell of the row that it stands in: another row, or a column past the
// sheet's last. It is left out of the row, and a row keeps only its first few.
struct StrayCell {
    QString column;     // the letters of its reference, or where it stands if it has none
    QString reference;  // cut to a length that a message can show
};

// A row of a sheet, with its cells from column A on.
struct Row {
    // Columns count from 0.
    const Cell& cell(int column) const;

    int number = 0;  // from 1
    std::vector<Cell> cells;
    std::vector<StrayCell> strays;
    double done = 0;  // the share of the sheet that has been read
};

// "A" for column 0, "AA" for column 26.
QString columnName(int column);

class WorkbookReader {
public:
    explicit WorkbookReader(const QString& path);

    const QStringList& sheets() const { return names_; }

    // Visits the rows that hold anything, or a stray cell. Columns beyond the 256th, which no table reaches,
    // are passed over.
    void read(int sheet, const std::function<void(const Row&)>& visit) const;

private:
    void readSharedStrings(const QString& part);
    void readStyles(const QString& part);
    void readCell(XmlPart& part, Cell& cell) const;

    QString path_;
    QStringList names_;
    QStringList parts_;
    // All shared strings in one, and where each ends.
    QString strings_;
    std::vector<std::uint32_t> stringEnds_;
    // Of each cell style, whether it shows a number as a date or a time.
    std::vector<bool> dateStyles_;
    bool countsFrom1904_ = false;
};

}  // namespace morvel::sheets
