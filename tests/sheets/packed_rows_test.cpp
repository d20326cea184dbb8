#include <zip.h>

#include <QTemporaryDir>
#include <regex>
#include <variant>

#include "sheets/workbook_writer.h"
#include "support/test_session.h"

namespace morvel::sheets {
namespace {

using Value = std::variant<QString, std::int64_t>;  // a text, or a figure in hundredths

struct Cell {
    Value value;
    std::optional<Style> style;
};

// Texts that the XML escapes or keeps blanks of, and figures around the places where printf's "%.16G" starts
// to round or to write an exponent.
const std::vector<std::vector<Cell>> kRows = {
    {{"370102001002", Style::Text},
     {"清溪镇第三初级中学", Style::Text},
     {std::int64_t{1250}, {}},
     {std::int64_t{-300}, Style::Decimals}},
    {{"", Style::Text}, {"", {}}, {" 前后有空格 ", Style::Text}, {"a&b<c>d\"e'f", Style::Text}},
    {{"\x01"
      "a",
      Style::Text},
     {"a\tb", {}},
     {"\tlead", Style::Text},
     {"trail\n", Style::Text},
     {"\r", {}}},
    {{"_x0041_", Style::Text}, {"000123", Style::Text}, {"   ", Style::Text}, {"x", {}}},
    {{std::int64_t{0}, {}},
     {std::int64_t{1}, Style::Decimals},
     {std::int64_t{7}, Style::Decimals},
     {std::int64_t{33}, {}},
     {std::int64_t{-5}, Style::Decimals},
     {std::int64_t{10}, {}}},
    {{std::int64_t{123456789012345}, Style::Decimals},
     {std::int64_t{99999999999999999}, {}},
     {std::int64_t{100000000000000000}, {}},
     {std::int64_t{999999999999999999}, Style::Decimals},
     {std::int64_t{-123456789012345678}, {}},
     {std::int64_t{9007199254740993}, {}}},
    {{"", {}}, {std::int64_t{4}, {}}},
    // The library takes a C string, which ends at its first NUL.
    {{QString(QChar(0)) + "lead", Style::Text},
     {QString(QChar(0)) + "x", {}},
     {"a" + QString(QChar(0)) + "b", {}}},
    {{"", {}}, {"", {}}},  // no cell, so no row, and the last
};

// Three sheets under a heading of two rows through the library: one with the rows below, one that takes a
// row of no cell, and one of its heading alone; the rows go through the library too or, `packed`, through
// PackedRows. Enough of them that several pieces are packed at once.
void write(const QString& path, bool packed) {
    WorkbookWriter book(path);
    for (int number = 0; number < 3; ++number) {
        lxw_worksheet* sheet = book.addSheet(QString("表%1").arg(number + 1));
        worksheet_set_column(sheet, 0, 0, 12, book.style(Style::Text));
        writeText(sheet, 0, 0, "xxdm", book.style(Style::Caption));
        // The last row that the library has, whose styles it numbers only as it writes the row.
        worksheet_set_row(sheet, 1, 30, nullptr);
        writeText(sheet, 1, 2, "x1", book.style(Style::Title));
        PackedRows* rows = packed && number < 2 ? &book.rowsBelow(sheet) : nullptr;
        if (number == 1) {
            // A row of no cell is no row, also where a sheet has no other.
            if (rows) {
                rows->beginRow(2);
                rows->text(0, "", nullptr);
                rows->endRow();
            } else {
                writeText(sheet, 2, 0, "", nullptr);
            }
        }
        if (number > 0) {
            continue;
        }
        int row = 2;
        for (int round = 0; round < 6000; ++round) {
            for (const std::vector<Cell>& cells : kRows) {
                if (rows) {
                    rows->beginRow(row);
                }
                for (int column = 0; column < std::ssize(cells); ++column) {
                    const auto& [value, style] = cells[column];
                    lxw_format* format = style ? book.style(*style) : nullptr;
                    if (const auto* text = std::get_if<QString>(&value)) {
                        rows ? rows->text(column, *text, format)
                             : writeText(sheet, row, column, *text, format);
                    } else {
                        const Decimal figure = Decimal::fromHundredths(std::get<std::int64_t>(value) + round);
                        rows ? rows->number(column, figure, format)
                             : writeNumber(sheet, row, column, figure, format);
                    }
                }
                if (rows) {
                    rows->endRow();
                }
                ++row;
            }
        }
    }
    book.save();
}

// Each part of the archive, inflated, by name in the archive's order.
std::vector<std::pair<std::string, std::string>> partsOf(const QString& path) {
    std::vector<std::pair<std::string, std::string>> parts;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, nullptr);
    EXPECT_NE(archive, nullptr);
    for (zip_int64_t entry = 0; archive && entry < zip_get_num_entries(archive, 0); ++entry) {
        zip_file_t* part = zip_fopen_index(archive, static_cast<zip_uint64_t>(entry), 0);
        std::string bytes;
        char piece[1 << 16];
        for (zip_int64_t read; part && (read = zip_fread(part, piece, sizeof piece)) > 0;) {
            bytes.append(piece, static_cast<std::size_t>(read));
        }
        EXPECT_EQ(part ? zip_fclose(part) : -1, 0) << "a damaged part";
        const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(entry), 0);
        // The times at which each was made, which a second may part.
        if (name == "docProps/core.xml") {
            bytes = std::regex_replace(bytes, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"), "(made)");
        }
        parts.emplace_back(name, bytes);
    }
    if (archive) {
        zip_discard(archive);
    }
    return parts;
}

TEST(PackedRows, AreTheRowsThatTheLibraryWritesAndTheWorkbookIsTheSame) {
    support::TestSession test;
    const QTemporaryDir folder;
    write(folder.filePath("library.xlsx"), false);
    write(folder.filePath("packed.xlsx"), true);
    const auto library = partsOf(folder.filePath("library.xlsx"));
    const auto packed = partsOf(folder.filePath("packed.xlsx"));
    ASSERT_EQ(packed.size(), library.size());
    for (std::size_t part = 0; part < library.size(); ++part) {
        const auto& [name, bytes] = library[part];
        EXPECT_EQ(packed[part].first, name);
        // Where they part, rather than megabytes of both.
        const std::size_t at = std::ranges::mismatch(packed[part].second, bytes).in2 - bytes.begin();
        const std::size_t from = at < 200 ? 0 : at - 200;
        EXPECT_TRUE(packed[part].second == bytes)
            << name << " at " << at << ": " << packed[part].second.substr(from, 400)
            << "\nwhere the library wrote\n"
            << bytes.substr(from, 400);
        if (name == "xl/worksheets/sheet1.xml") {
            EXPECT_GT(bytes.size(), 8 << 20) << "too few rows for several pieces";
        }
    }
}

}  // namespace
}  // namespace morvel::sheets
