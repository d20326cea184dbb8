/*
 * Times the writing and reading of survey tables as Excel workbooks, on sample roots of the sizes
 * given to the entries at the end. The export of one table reads the shared root, while the import
 * commits and so works in a scratch copy. The export of all tables is set beside the time that
 * libxlsxwriter alone takes for the same cells, which shows the cost of the program's own code.
 */
#include <xlsxwriter.h>

#include <chrono>
#include <string>

#include "bench.h"
#include "sheets/export.h"
#include "sheets/import.h"
#include "sheets/table_export.h"
#include "store/error.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

// At 6,000 schools it has some 100,000 rows of 27 figures.
constexpr char kTable[] = "pxj43";
// Stays above the entries: objects in one file are initialised from top to bottom, and two entries
// are built from it.
const std::vector<int> kSizes{400, 6000};

void exportTable(Run& run) {
    survey::Session session(sampleRoot("pz", run.schools()));
    const QTemporaryDir folder;
    run.measure([&] {
        sheets::exportTables(session, {&survey::table(kTable)}, folder.filePath("table.xlsx"),
                             sheets::Heading::Captions);
    });
}

// The workbook is made from the same root before measuring, so a run covers only its reading and
// the commit.
void importTable(Run& run) {
    const ScratchRoot root("pz", run.schools());
    survey::Session session(root.path());
    const survey::TableList tables{&survey::table(kTable)};
    const QString path = session.root().path("xls/table.xlsx");
    sheets::exportTables(session, tables, path, sheets::Heading::Captions);
    run.measure([&] { sheets::Import(session, tables, path).commit(); });
}

// The cells of a few thousand records, read and decoded: texts in UTF-8, figures as the workbook holds them.
struct Block {
    // Both lists run by record, then by field, with no mark between records: the type of each
    // field tells which list holds its cell.
    std::vector<std::string> texts;
    std::vector<double> figures;
};

// The workbook library alone writing the cells of the plain export of `tables`, as fast as it goes: the same
// sheets, columns, formats and cells, with the records read and decoded a block at a time off the clock.
// Returns the seconds on the clock.
double libraryAlone(survey::Session& session, const survey::TableList& tables, const QString& path) {
    const QTemporaryDir scratch;
    // The options take a plain char pointer into this copy, so it must live, unchanged, until the
    // workbook is closed.
    QByteArray folder = scratch.path().toUtf8();
    // With constant_memory a row is flushed once a later one is begun, so the cells must be
    // written row by row, downwards.
    lxw_workbook_options options{.constant_memory = true, .tmpdir = folder.data()};
    lxw_workbook* book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format* decimals = workbook_add_format(book);
    format_set_num_format(decimals, "0.00");
    std::chrono::steady_clock::duration clock{};
    // Adds up only what runs inside it. Calls must not be nested, or the inner time would count
    // twice.
    const auto timed = [&clock](const auto& action) {
        const auto start = std::chrono::steady_clock::now();
        action();
        clock += std::chrono::steady_clock::now() - start;
    };
    // At 27 figures a record, a block holds 4,096 × 27 = 110,592 numbers, under 1 MB, however long
    // the table.
    constexpr std::size_t kBlock = 4096;
    for (const survey::TableDef* table : tables) {
        const store::Table records = session.open(*table);
        std::vector<store::Field> fields;
        for (const QString& name : sheets::exportedFields(*table)) {
            fields.push_back(records.field(name));
        }
        const auto width = static_cast<lxw_col_t>(fields.size());
        lxw_worksheet* sheet = nullptr;
        int sheets = 0;
        lxw_row_t row = 0;
        const auto startSheet = [&] {
            const QString name = sheets::continuedName(table->code, ++sheets);
            sheet = workbook_add_worksheet(book, name.toUtf8().constData());
            for (lxw_col_t column = 0; column < width; ++column) {
                worksheet_set_column(sheet, column, column, 9, fields[column].isNumber() ? nullptr : text);
                worksheet_write_string(sheet, 0, column, fields[column].name.toUtf8().constData(), nullptr);
            }
            row = 1;
        };
        // Comes before any record is read, so that an empty table still gets a sheet with its
        // field names.
        timed(startSheet);
        auto next = records.begin();
        while (next != records.end()) {
            Block block;
            for (std::size_t count = 0; count < kBlock && next != records.end(); ++count, ++next) {
                for (const store::Field& field : fields) {
                    if (field.isNumber()) {
                        // 1250 hundredths become 12.5.
                        block.figures.push_back(static_cast<double>((*next).number(field).hundredths()) /
                                                100);
                    } else {
                        block.texts.push_back((*next).text(field).toUtf8().toStdString());
                    }
                }
            }
            timed([&] {
                // Each row takes one cell per field, in the order that filled the block. Testing
                // both lists lets through a table that has only texts or only figures.
                auto figure = block.figures.begin();
                auto word = block.texts.begin();
                while (figure != block.figures.end() || word != block.texts.end()) {
                    // The field names take row 0, so a sheet holds kSheetRows - 1 records.
                    // startSheet() is called bare here, being on the clock already.
                    if (row == sheets::kSheetRows) {
                        startSheet();
                    }
                    for (lxw_col_t column = 0; column < width; ++column) {
                        const store::Field& field = fields[column];
                        if (!field.isNumber()) {
                            worksheet_write_string(sheet, row, column, (word++)->c_str(), text);
                        } else {
                            worksheet_write_number(sheet, row, column, *figure++,
                                                   field.decimals > 0 ? decimals : nullptr);
                        }
                    }
                    ++row;
                }
            });
        }
    }
    lxw_error closed = LXW_NO_ERROR;
    // Closing puts the file together, so it belongs on the clock. It frees the book even when it
    // fails: `book` is not to be used afterwards.
    timed([&] { closed = workbook_close(book); });
    if (closed != LXW_NO_ERROR) {
        throw Error("the workbook library failed: " + QString(lxw_strerror(closed)));
    }
    return std::chrono::duration<double>(clock).count();
}

// 全部基表数据传送到EXCEL: every school table and the register, with field names above the records.
void exportAllTables(Run& run) {
    survey::Session session(sampleRoot("pz", run.schools()));
    const survey::TableList tables = survey::tablesWithRegister(survey::kind("pz"), survey::Family::School);
    const QTemporaryDir folder;
    const QString path = folder.filePath("tables.xlsx");
    run.timedYardstick("the workbook library alone", [&] { return libraryAlone(session, tables, path); });
    run.measure([&] { sheets::exportTables(session, tables, path, sheets::Heading::FieldNames); });
}

const Entry exportEntry("sheets: export pxj43", exportTable, kSizes);
const Entry importEntry("sheets: import pxj43", importTable, kSizes);
const Entry exportAllEntry("sheets: export all school tables", exportAllTables, {400, 4000, 40000, 120000});

}  // namespace
}  // namespace morvel::bench
