/*
 * Turns a situation list into an .xls workbook in two steps that share a temporary table.
 * copyList() copies the list's records into it, and write() must follow, because it reads that
 * table and not the list. write() puts the rows into a values workbook, has CalcJob fill the
 * template from it, and only then moves the result into place, with a previous workbook going to
 * the trash. writeSituationHeading() stands apart: it draws the heading for such a template and
 * takes the first record row from the same list.
 */
#include "sheets/situation_workbook.h"

#include <QRect>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

#include "sheets/calc.h"
#include "sheets/trash.h"
#include "sheets/workbook_writer.h"
#include "store/error.h"
#include "store/transaction.h"
#include "survey/session.h"

namespace morvel::sheets {
namespace {

using store::Field;

constexpr char kCopy[] = "temp/jbqktemp";

Error notTrashed(const survey::Root& root, const QString& shown, const Error& failure) {
    QString why = root.shownIn(failure.message());
    // The sentence puts its own full stop after the reason, so one that the reason brings along
    // would be doubled.
    if (why.endsWith(u'。')) {
        why.chop(1);
    }
    return Error(
        QString("原有的 %1 无法放入回收站：%2。新的一览表没有生成，原有的仍在原处；请把它移走后再试。")
            .arg(shown, why));
}

// Writing the rows and packing them take a share each of what `step` reports.
void writeValues(const store::Table& records, int firstRow, const QString& path,
                 const survey::Progress& progress, const QString& step) {
    constexpr std::size_t kRowsPerReport = 2048;
    constexpr std::size_t kPackedSteps = 1000;
    // With 5000 records the loop reports 0, 2048 and 4096 of 10000, so the rows fill the first
    // half; packing then runs from 1000 to 2000 of 2000. Without records the loop reports nothing.
    const std::size_t total = 2 * records.size();
    WorkbookWriter book(path);
    lxw_worksheet* sheet = book.addSheet("rows");
    int row = firstRow;
    for (const store::RecordView record : records) {
        if (const auto written = static_cast<std::size_t>(row - firstRow); written % kRowsPerReport == 0) {
            progress.report(step, written, total);
        }
        int column = 0;
        for (const Field& field : records.schema().fields()) {
            if (field.isNumber()) {
                writeNumber(sheet, row, column++, record.number(field));
            } else {
                writeText(sheet, row, column++, record.text(field));
            }
        }
        ++row;
    }
    book.save([&](double packed) {
        progress.report(step, kPackedSteps + static_cast<std::size_t>(packed * kPackedSteps),
                        2 * kPackedSteps);
    });
}

void writeCaption(WorkbookWriter& book, lxw_worksheet* sheet, const QRect& cells, const QString& text) {
    lxw_format* style = book.style(Style::Caption);
    // libxlsxwriter refuses to merge a single cell. A larger block is merged with an empty text
    // first, and the caption is then written over its top left cell.
    if (cells.size() != QSize(1, 1)) {
        worksheet_merge_range(sheet, cells.top(), cells.left(), cells.bottom(), cells.right(), "", style);
    }
    writeText(sheet, cells.top(), cells.left(), text, style);
}

double widthOf(const Field& field) {
    return !field.isNumber() ? 42 : field.decimals > 0 ? 13 : 9;
}

// A printed page ends before the first group that it cannot hold whole.
void breakPages(lxw_worksheet* sheet, const sum::SituationList& list) {
    constexpr double kRoom = 110;  // beside the names, in characters
    const std::vector<Field> fields = list.schema().fields();
    std::vector<lxw_col_t> breaks;
    double used = widthOf(fields[1]);
    lxw_col_t column = 2;
    for (const auto& group : list.groups()) {
        const lxw_col_t first = column;
        double width = 0;
        while (column < first + group.captions.size()) {
            width += widthOf(fields[column++]);
        }
        // From 9 used, two groups of 45 reach 99; a third would make 144, so the page ends before
        // it and the next starts with 45. A group wider than the room gets no break inside it.
        if ((used += width) > kRoom) {
            breaks.push_back(first);
            used = width;
        }
    }
    // The library finds the end of the array by this 0.
    breaks.push_back(0);
    worksheet_set_v_pagebreaks(sheet, breaks.data());
}

}  // namespace

QString SituationWorkbook::shownTemplate() const {
    return "\\Morvel\\Help\\Excel表头\\" + list_.code() + ".xls";
}

QString SituationWorkbook::templatePath() const {
    return session_.root().path(shownTemplate());
}

QString SituationWorkbook::path() const {
    return session_.root().path("xls/" + list_.title() + ".xls");
}

void SituationWorkbook::copyList() const {
    store::Store& store = session_.store();
    const store::Schema exported = list_.schema();
    if (!store.exists(list_.path())) {
        store.create(list_.path(), exported);
    }
    const store::Table list = store.open(list_.path());
    std::vector<Field> fields;
    // The order comes from the exported schema, the definition of each field from the table as it
    // is stored.
    for (const Field& field : exported.fields()) {
        fields.push_back(list.field(field.name));
    }
    store::Transaction transaction(store);
    store::TableEdit& copy = transaction.create(kCopy, store::Schema(fields));
    for (const store::RecordView record : list) {
        copy.append(record);
    }
    transaction.commit();
}

namespace {

// The workbook at `filled`, or where it lies on another disk than `target` (a temp or xls there), a copy of
// it beside the target in the folder `beside`, so that the last step is a rename, which no disk crosses.
QString onDiskOf(store::FileSystem& files, const QString& filled, const QString& target,
                 std::optional<QTemporaryDir>& beside) {
    if (files.sameDisk(QFileInfo(filled).path(), QFileInfo(target).path())) {
        return filled;
    }
    // The caller owns the folder, since QTemporaryDir deletes it with its contents when it is
    // destroyed, and the path returned here must last until the rename.
    beside.emplace(survey::Root::workbookScratch(target));
    if (!beside->isValid()) {
        throw store::FileError("写入", QFileInfo(target).path(), errno);
    }
    const QString copy = beside->filePath(QFileInfo(target).fileName());
    const store::MappedFile file(filled);
    files.write(copy, {{0, file.bytes()}});
    file.checkRead();
    files.copyMode(filled, copy);
    return copy;
}

}  // namespace

void SituationWorkbook::write() const {
    const survey::Root& root = session_.root();
    const QString target = path();
    const QString shown = root.shown(target);
    store::FileSystem& files = session_.store().files();
    // A folder that cannot take the workbook, on a read-only disk or too long a path, refuses it now.
    try {
        files.checkReplaceable(target);
    } catch (const store::FileError& error) {
        throw Error(root.shownIn(error.message()));
    }
    // Finding the trash before the rows are written lets a missing one stop the export early. The
    // old workbook stays where it is until replace(); without one, this stays empty.
    std::optional<Trash> trash;
    try {
        // What is there goes to the trash, or nothing is written at all.
        if (QFileInfo::exists(target)) {
            trash = Trash::taking(target);
        }
    } catch (const Error& failure) {
        throw notTrashed(root, shown, failure);
    }
    const store::Table records = session_.store().open(kCopy);
    // The list counts rows from 1, the writer from 0. A first row of 7 becomes 6, which is also
    // the number of heading rows that the limit has to leave room for.
    const int firstRow = list_.firstRow() - 1;
    if (firstRow + records.size() > kXlsRows) {
        throw Error(QString("一览表有 %1 行，.xls 文件最多只能容纳 %2 行，无法导出。")
                        .arg(records.size())
                        .arg(kXlsRows - firstRow));
    }
    const QString step = QFileInfo(target).fileName();
    CalcJob job(session_.root().path("temp"));
    job.reportTo(session_.progress(), step);
    writeValues(records, firstRow, job.valuesFile(), session_.progress(), step);
    const QString filled = job.fill(templatePath(), firstRow, static_cast<int>(records.size()),
                                    static_cast<int>(records.schema().fields().size()));

    std::optional<QTemporaryDir> beside;
    try {
        const QString fresh = onDiskOf(files, filled, target, beside);
        // The contents go to the disk before the name points to them, and the folder follows after
        // the rename, so that the new name lasts as well.
        files.sync({fresh});
        trash ? trash->replace(files, fresh, target) : files.rename(fresh, target);
        files.sync({QFileInfo(target).path()});
    } catch (const Trash::Refusal& failure) {
        // Refusal derives from Error, so it has to be caught first. It means that the old workbook
        // is still in place, as this message says.
        throw notTrashed(root, shown, failure);
    } catch (const Error& failure) {
        throw Error(root.shownIn(failure.message()));
    }
}

void writeSituationHeading(const sum::SituationList& list, const QString& path) {
    constexpr int kGroupRow = 2;
    // Rows count from 0 here. For a first record row of 7, the column numbers go in row 5 and the
    // captions span rows 2 to 4: a group's name in row 2, its captions in rows 3 and 4.
    const int numberRow = list.firstRow() - 2;
    const int height = numberRow - kGroupRow;

    // Captions are written column by column and so return to upper rows, which a writer that takes
    // rows only in order could not do.
    WorkbookWriter book(path, WorkbookWriter::Rows::InAnyOrder);
    lxw_worksheet* sheet = book.addSheet("基本情况");
    worksheet_set_row(sheet, 0, 30, nullptr);
    writeText(sheet, 0, 0, list.title(), book.style(Style::Title));
    writeText(sheet, 1, 0, "填报单位（盖章）：");
    writeCaption(book, sheet, {0, kGroupRow, 1, height}, "学校名称");
    writeCaption(book, sheet, {1, kGroupRow, 1, height}, "校数");
    int column = 2;
    for (const auto& [heading, captions] : list.groups()) {
        writeCaption(book, sheet, {column, kGroupRow, static_cast<int>(captions.size()), 1}, heading);
        for (const QString& caption : captions) {
            writeCaption(book, sheet, {column++, kGroupRow + 1, 1, height - 1}, caption);
        }
    }
    const store::Schema schema = list.schema();
    for (int i = 0; i < column; ++i) {
        writeCaption(book, sheet, {i, numberRow, 1, 1}, i == 0 ? "甲" : QString::number(i));
        const Field& field = schema.fields()[i];
        worksheet_set_column(sheet, i, i, widthOf(field),
                             field.decimals > 0 ? book.style(Style::Decimals) : nullptr);
    }
    setUpPages(sheet, numberRow + 1, 1);
    breakPages(sheet, list);
    worksheet_gridlines(sheet, LXW_SHOW_ALL_GRIDLINES);
    book.save();
}

}  // namespace morvel::sheets
