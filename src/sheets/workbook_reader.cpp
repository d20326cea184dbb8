/*
 * Reads the sheets of an .xlsx workbook row by row. The constructor follows the workbook's
 * relationships to the parts of its sheets, and loads the shared strings and the date styles,
 * which cells refer to by index. read() then streams one sheet and gives the visitor each row that
 * holds something, with readCell() turning a cell's raw value into text and a type. Cells whose
 * reference does not fit their row are handed over as strays, while broken structure or an
 * exceeded limit is refused.
 */
#include "sheets/workbook_reader.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

#include "sheets/xml_part.h"
#include "store/error.h"

namespace morvel::sheets {
namespace {

using namespace Qt::StringLiterals;

constexpr int kColumnsRead = 256;
constexpr int kSheetColumns = 16384;  // A to XFD
constexpr int kLongestReference = 30;
constexpr std::size_t kMostStraysKept = 8;  // of a row: enough for a message, and no more memory
constexpr int kMostRows = 1 << 20;
constexpr int kMostParts = 1000;
constexpr int kLongestName = 255;
constexpr qsizetype kMostSharedCharacters = 32 << 20;
constexpr std::size_t kMostSharedStrings = 4 << 20;
constexpr std::size_t kMostStyles = 1 << 16;

// The built-in number formats that show dates and times, the Chinese ones among them.
bool isDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// Whether a format code shows a date or a time: a letter of one outside quotes, escapes and brackets, or an
// elapsed time such as [h].
bool isDateFormat(QStringView code) {
    // Thus 0.00"day" and [Red]0 are numbers, while [h]:mm and yyyy/m are dates.
    for (qsizetype at = 0; at < code.size(); ++at) {
        const QChar letter = code[at].toLower();
        if (letter == u'"') {
            at = code.indexOf(u'"', at + 1);
        } else if (letter == u'\\' || letter == u'_' || letter == u'*') {
            ++at;
        } else if (letter == u'[') {
            const qsizetype end = code.indexOf(u']', at);
            const QString inside = code.mid(at + 1, end < 0 ? -1 : end - at - 1).toString().toLower();
            if (!inside.isEmpty() && QStringView(u"hms").contains(inside[0]) &&
                inside.count(inside[0]) == inside.size()) {
                return true;
            }
            at = end;
        } else if (QStringView(u"ymdhs").contains(letter)) {
            return true;
        }
        // An unclosed quote or bracket leaves -1 here, and the loop's ++at would start over from 0
        // for ever.
        if (at < 0) {
            break;
        }
    }
    return false;
}

// A day number as the sheet shows it: the day, and the time where the number has a fraction; a time alone
// under 1.
QString dateText(const QString& number, bool countsFrom1904) {
    bool isNumber = false;
    const double value = number.toDouble(&isNumber);
    // Written as a negation so that NaN, which fails both comparisons, is also returned unchanged.
    if (!isNumber || !(value >= 0 && value < 3e6)) {
        return number;
    }
    constexpr qint64 kDay = 86400;
    // Rounding to whole seconds before the split lets a fraction just under midnight carry into
    // the next day. In the 1900 count, 45000.5 gives day 45000 and 43200 seconds, shown as
    // 2023-03-15 12:00.
    const qint64 day = std::llround(value * kDay) / kDay;
    const int seconds = static_cast<int>(std::llround(value * kDay) % kDay);
    // The 1900 count holds a 29 February 1900 that never was.
    const QDate start = countsFrom1904 ? QDate(1904, 1, 1)
                        : day < 61     ? QDate(1899, 12, 31)
                                       : QDate(1899, 12, 30);
    // In the 1900 count, day 59 from 31 December is 1900-02-28, and day 61 from 30 December is
    // 1900-03-01.
    const QDateTime when(start.addDays(day), QTime(0, 0).addSecs(seconds));
    const QString time = seconds % 60 == 0 ? "HH:mm" : "HH:mm:ss";
    return when.toString(day == 0 ? time : seconds == 0 ? "yyyy-MM-dd" : "yyyy-MM-dd " + time);
}

// A string is one <t>, or runs of them; a phonetic reading beside it is no part of it.
void readString(XmlPart& part, QString& text) {
    for (const int depth = part.depth(); part.nextChild(depth);) {
        if (part.is("t"_L1)) {
            part.readText(text);
        } else if (part.is("r"_L1)) {
            readString(part, text);
        }
    }
}

// 2 for "C7" in row 7, -1 for a reference that names no cell of that row. A cell without a reference
// follows the one before it.
int columnOf(QStringView reference, int row, int previous) {
    if (reference.isEmpty()) {
        return previous + 1 < kSheetColumns ? previous + 1 : -1;
    }
    const auto isAt = [&](qsizetype at, char first, char last) {
        return at < reference.size() && reference[at] >= first && reference[at] <= last;
    };
    qsizetype at = 0;
    int column = 0;
    // XFD is 24 * 676 + 6 * 26 + 4 = 16384, the last column. Any four letters already exceed it,
    // so taking no more of them refuses the reference without an overflow.
    for (; at <= 3 && isAt(at, 'A', 'Z'); ++at) {
        column = column * 26 + (reference[at].unicode() - 'A' + 1);
    }
    const qsizetype letters = at;
    int number = 0;
    // A leading zero ends the number, so C07 names no cell. Digits stop once the number passes
    // kMostRows, which keeps it far from overflow.
    for (; isAt(at, at == letters ? '1' : '0', '9') && number <= kMostRows; ++at) {
        number = number * 10 + (reference[at].unicode() - '0');
    }
    const bool namesCell = letters > 0 && column <= kSheetColumns && at == reference.size() && number == row;
    return namesCell ? column - 1 : -1;
}

StrayCell strayAt(QStringView reference, int previous) {
    // "c7" yields "c", while "7" or an empty reference yields the column after the last good cell.
    qsizetype letters = 0;
    while (letters < reference.size() && !reference[letters].isDigit()) {
        ++letters;
    }
    const auto shown = [](QStringView text) {
        return text.size() > kLongestReference ? text.left(kLongestReference).toString() + u'…'
                                               : text.toString();
    };
    return {letters > 0 ? shown(reference.left(letters)) : columnName(previous + 1), shown(reference)};
}

QString nameIn(const XmlPart& part, QLatin1String attribute) {
    const QStringView name = part.attribute(attribute);
    if (name.size() > kLongestName) {
        part.fail();
    }
    return name.toString();
}

}  // namespace

const Cell& Row::cell(int column) const {
    // Columns outside the stored cells share this blank, so that a caller need not know how long a
    // row is.
    static const Cell kBlank;
    return column >= 0 && column < std::ssize(cells) ? cells[column] : kBlank;
}

QString columnName(int column) {
    // Letters have no zero digit, hence the - 1: 26 gives AA and 701 gives ZZ.
    return (column >= 26 ? columnName(column / 26 - 1) : QString()) + QChar('A' + column % 26);
}

WorkbookReader::WorkbookReader(const QString& path) : path_(path) {
    QHash<QString, QString> partsById;
    QString sharedStrings;
    QString styles;
    for (XmlPart links(path, "xl/_rels/workbook.xml.rels"); links.seek("Relationship"_L1);) {
        const QString target = nameIn(links, "Target"_L1);
        // A target with a leading slash counts from the package root, any other from xl/:
        // /xl/styles.xml and styles.xml are the same part.
        const QString part = target.startsWith('/') ? target.mid(1) : "xl/" + target;
        if (links.attribute("Type"_L1).endsWith(u"/sharedStrings")) {
            sharedStrings = part;
        } else if (links.attribute("Type"_L1).endsWith(u"/styles")) {
            styles = part;
        }
        partsById.insert(nameIn(links, "Id"_L1), part);
        if (partsById.size() > kMostParts) {
            XmlPart::refuse(QString("超过 %1 个部分。").arg(kMostParts));
        }
    }
    for (XmlPart book(path, "xl/workbook.xml"); book.seek("sheet"_L1);) {
        names_ << nameIn(book, "name"_L1);
        // take() removes the entry, so a second sheet with the same id, like one with an unknown
        // id, finds an empty part and fails. names_ and parts_ stay parallel, which read() relies
        // on.
        parts_ << partsById.take(nameIn(book, "id"_L1));
        if (parts_.last().isEmpty()) {
            book.fail();
        }
    }
    // Opened again because workbookPr stands before the sheets and the loop above has gone past
    // it.
    if (XmlPart book(path, "xl/workbook.xml"); book.seek("workbookPr"_L1)) {
        const QStringView date1904 = book.attribute("date1904"_L1);
        countsFrom1904_ = date1904 == u"1" || date1904 == u"true";
    }
    if (!sharedStrings.isEmpty()) {
        readSharedStrings(sharedStrings);
    }
    if (!styles.isEmpty()) {
        readStyles(styles);
    }
}

void WorkbookReader::readStyles(const QString& name) {
    QHash<int, bool> dateFormats;
    XmlPart part(path_, name);
    if (!part.seek("styleSheet"_L1)) {
        return;
    }
    // The workbook's own formats come before cellXfs, so dateFormats is filled when the styles are
    // looked up. An xf counts only inside cellXfs, because cellStyleXfs holds elements of the same
    // name.
    for (const int depth = part.depth(); part.nextChild(depth);) {
        const bool isFormats = part.is("numFmts"_L1);
        if (!isFormats && !part.is("cellXfs"_L1)) {
            continue;
        }
        for (const int list = part.depth(); part.nextChild(list);) {
            const int format = part.attribute("numFmtId"_L1).toInt();
            if (isFormats && part.is("numFmt"_L1)) {
                dateFormats.insert(format, isDateFormat(part.attribute("formatCode"_L1)));
            } else if (!isFormats && part.is("xf"_L1)) {
                // The position in dateStyles_ is the number that cells give in their s attribute,
                // so each xf has to add an entry. A format of the workbook's own outweighs the
                // built-in ids.
                dateStyles_.push_back(dateFormats.value(format, isDateFormat(format)));
                if (dateStyles_.size() > kMostStyles) {
                    XmlPart::refuse(QString("超过 %1 种单元格格式。").arg(kMostStyles));
                }
            }
        }
    }
}

void WorkbookReader::readSharedStrings(const QString& name) {
    for (XmlPart part(path_, name); part.seek("si"_L1);) {
        QString text;
        readString(part, text);
        // The strings lie end to end and stringEnds_ marks where each stops: "ab", "" and "cde"
        // give 2, 2 and 5. An empty string is kept too, since cells count by position.
        strings_ += text;
        stringEnds_.push_back(static_cast<std::uint32_t>(strings_.size()));
        if (strings_.size() > kMostSharedCharacters || stringEnds_.size() > kMostSharedStrings) {
            throw Error("工作簿中的文字过多，请分成几个工作簿后再装入。");
        }
    }
}

void WorkbookReader::read(int sheet, const std::function<void(const Row&)>& visit) const {
    Row row;
    for (XmlPart part(path_, parts_[sheet]); part.seek("row"_L1);) {
        const QStringView number = part.attribute("r"_L1);
        const int previous = std::exchange(row.number, number.isEmpty() ? row.number + 1 : number.toInt());
        if (row.number > kMostRows) {
            XmlPart::refuse(QString("工作表“%1”超过 %2 行。").arg(names_[sheet]).arg(kMostRows));
        }
        // Row numbers must rise, so a repeated one is refused; a row without a number is the one
        // after the last.
        if (row.number <= previous) {
            part.fail();
        }
        // One Row serves the whole sheet, so a visitor has to copy what it wants to keep.
        row.cells.clear();
        row.strays.clear();
        int column = -1;
        for (const int depth = part.depth(); part.nextChild(depth);) {
            if (!part.is("c"_L1)) {
                continue;
            }
            const QStringView reference = part.attribute("r"_L1);
            const int at = columnOf(reference, row.number, column);
            if (at < 0) {
                // column stays as it was, so that a next cell without a reference follows the last
                // good one.
                if (row.strays.size() < kMostStraysKept) {
                    row.strays.push_back(strayAt(reference, column));
                }
                continue;
            }
            column = at;
            Cell cell;
            if (column < kColumnsRead) {
                readCell(part, cell);
            }
            if (cell.type != Cell::Type::Blank) {
                // A lone value in C makes three cells, the first two blank; trailing blanks add
                // none. A repeated reference with a value overwrites the earlier one.
                row.cells.resize(std::max<std::size_t>(row.cells.size(), column + 1));
                row.cells[column] = std::move(cell);
            }
        }
        if (!row.cells.empty() || !row.strays.empty()) {
            row.done = part.done();
            visit(row);
        }
    }
}

void WorkbookReader::readCell(XmlPart& part, Cell& cell) const {
    const std::size_t style = part.attribute("s"_L1).toUInt();
    const QStringView type = part.attribute("t"_L1);
    const bool isShared = type == u"s";
    const bool isNumber = type.isEmpty() || type == u"n";
    const bool isText = isShared || type == u"inlineStr" || type == u"str";
    bool hasFormula = false;
    for (const int depth = part.depth(); part.nextChild(depth);) {
        if (part.is("v"_L1)) {
            part.readText(cell.text);
        } else if (part.is("is"_L1)) {
            readString(part, cell.text);
        } else if (part.is("f"_L1)) {
            hasFormula = true;
        }
    }
    if (isShared && !cell.text.isEmpty()) {
        bool isIndex = false;
        const std::size_t index = cell.text.toUInt(&isIndex);
        if (!isIndex || index >= stringEnds_.size()) {
            part.fail();
        }
        // With ends 2, 2 and 5, index 2 starts at 2 and takes 3 characters.
        const std::uint32_t start = index == 0 ? 0 : stringEnds_[index - 1];
        cell.text = strings_.mid(start, stringEnds_[index] - start);
    }
    if (cell.text.isEmpty()) {
        // A formula without a stored result is unusable, unless its type says text, where an empty
        // result is a valid blank.
        cell.type = hasFormula && !isText ? Cell::Type::Unusable : Cell::Type::Blank;
    } else {
        // Booleans and errors have types of their own and end up unusable.
        cell.type = isNumber ? Cell::Type::Number : isText ? Cell::Type::Text : Cell::Type::Unusable;
    }
    if (cell.type == Cell::Type::Number && style < dateStyles_.size() && dateStyles_[style]) {
        cell.type = Cell::Type::Date;
        cell.text = dateText(cell.text, countsFrom1904_);
    }
}

}  // namespace morvel::sheets
