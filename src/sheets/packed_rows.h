// Rows of a sheet below those that the workbook library has written, in the XML that the library writes for
// them, packed on other threads as they come into a file of their own. The library formats every cell through
// printf and packs each sheet on one thread when the workbook closes, which took most of an export of large
// tables; WorkbookWriter puts these rows into the sheet as it saves the workbook.
//
//     PackedRows& rows = book.rowsBelow(sheet);
//     rows.beginRow(4);
//     rows.text(0, "370102001002", book.style(Style::Text));
//     rows.number(4, Decimal::fromHundredths(1250), nullptr);
//     rows.endRow();
#pragma once

#include <xlsxwriter.h>

#include <QFile>
#include <QString>
#include <climits>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "store/decimal.h"

namespace morvel::sheets {

class PackedRows {
public:
    // Of `sheet`, into `file`, which it makes; failures name the workbook.
    PackedRows(lxw_worksheet* sheet, const QString& file, const QString& workbook);
    PackedRows(const PackedRows&) = delete;
    PackedRows& operator=(const PackedRows&) = delete;
    ~PackedRows();

    // Rows go from top to bottom, each below those that the library has written of the sheet; columns from
    // left to right. Rows and columns count from 0.
    void beginRow(int row);
    // Text stays text. Empty text without a style leaves the cell out. A cell without a style has its
    // column's.
    void text(int column, const QString& text, lxw_format* style);
    void number(int column, Decimal value, lxw_format* style);
    void endRow();

    // Packs what is left and waits for the threads. Then the figures below hold.
    void finish();

    bool empty() const { return lastRow_ < 0; }
    int lastRow() const { return lastRow_; }
    int firstColumn() const { return firstColumn_; }
    int lastColumn() const { return lastColumn_; }
    // Of the rows' XML: its length and its CRC-32.
    std::uint64_t size() const { return size_; }
    std::uint32_t crc() const { return crc_; }
    QString file() const { return file_.fileName(); }

private:
    struct Piece {
        QByteArray packed;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
    };

    void cell(int column, lxw_format* style);
    void send();
    void takeOldest();
    [[noreturn]] void fail() const;

    lxw_worksheet* sheet_;
    QFile file_;
    QString workbook_;
    std::string xml_;
    std::deque<std::future<Piece>> packing_;
    std::vector<std::string> columnNames_;
    std::string rowNumber_;
    std::size_t rowStart_ = 0;
    bool rowHasCells_ = false;
    int row_ = -1;      // begun
    int lastRow_ = -1;  // of those written
    int firstColumn_ = INT_MAX;
    int lastColumn_ = -1;
    std::uint64_t size_ = 0;
    std::uint32_t crc_ = 0;
    bool finished_ = false;
};

// `bytes` in raw deflate. Not `last`, it ends on a byte boundary without closing the stream, so that pieces
// packed alone follow each other in one stream, the last packed `last`.
QByteArray deflated(std::string_view bytes, bool last);

}  // namespace morvel::sheets
