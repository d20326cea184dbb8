// An .xlsx workbook in the making. It takes the place of the file only once it is whole.
//
//     WorkbookWriter book(path);
//     lxw_worksheet* sheet = book.addSheet("pxj31");
//     writeText(sheet, 0, 0, "xxdm", book.style(Style::Caption));
//     book.save();
#pragma once

#include <xlsxwriter.h>

#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "sheets/packed_rows.h"
#include "store/decimal.h"

namespace morvel::sheets {

inline constexpr int kSheetRows = LXW_ROW_MAX;

enum class Style { Title, Caption, Text, Decimals, RuledText, RuledWhole, RuledDecimals };

class WorkbookWriter {
public:
    // Streamed rows take no memory, but must be written from top to bottom.
    enum class Rows { Streamed, InAnyOrder };

    explicit WorkbookWriter(const QString& path, Rows rows = Rows::Streamed);

    lxw_worksheet* addSheet(const QString& name);
    lxw_format* style(Style style);

    // Rows of the sheet added last, below all that the library is given of it, which the workbook takes as
    // it is saved. Those of the sheets before are packed to their end then.
    PackedRows& rowsBelow(lxw_worksheet* sheet);

    // Packs the workbook, which takes about as long as filling it, and puts it in place. Meanwhile it reports
    // the share of the work that is done, from 0 to 1, a few times a second.
    void save(const std::function<void(double)>& report = {});

private:
    QString unfinished() const { return scratch_.filePath("unfinished.xlsx"); }
    // How much there is to pack of each sheet.
    std::vector<double> sizes() const;
    // Of the sheets, the share of all there is to pack that lies before each, and 1.
    std::vector<double> sharesBefore() const;
    void pack(const std::vector<double>& before, const std::function<void(double)>& report);
    bool isWhole(int sheet, const std::function<void(double)>& report) const;
    // Writes the workbook that the library has packed in `frame` anew in unfinished(), with the packed rows.
    void putRowsIn(const QString& frame, const std::function<void(double)>& report);
    [[noreturn]] void fail() const;

    QString path_;
    QTemporaryDir scratch_;
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> book_;
    std::map<Style, lxw_format*> styles_;
    std::vector<lxw_worksheet*> sheets_;
    std::vector<std::unique_ptr<PackedRows>> rows_;  // by sheet, null where it has none
    bool streamed_;
};

// Rows and columns count from 0. Text stays text, whatever it looks like.
void writeText(lxw_worksheet* sheet, int row, int column, const QString& text, lxw_format* style = nullptr);
void writeNumber(lxw_worksheet* sheet, int row, int column, Decimal value, lxw_format* style = nullptr);

// A4, with the heading's rows and the naming columns kept in view and repeated on every numbered page.
void setUpPages(lxw_worksheet* sheet, int headingRows, int namingColumns);

// Breaks the pages across, laid out by setUpPages, before a run of columns that would not fit on the page
// rather than through it. `widths` are those of the printed columns, in characters; `runs` are first and
// last columns.
void keepOnOnePage(lxw_worksheet* sheet, const std::vector<double>& widths, int namingColumns,
                   const std::vector<std::pair<int, int>>& runs);

}  // namespace morvel::sheets
