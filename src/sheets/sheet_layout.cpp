/*
 * Matches the cells of a heading row to the fields of a table, and by that match turns the rows
 * below into the contents of records. SheetLayout::of builds the list of columns once; text and
 * read then find their cells through it. A cell that cannot be taken over exactly is thrown as a
 * BadCell, which knows its column but neither sheet nor row. As read sets one field after another,
 * a record is partly changed when it throws.
 */
#include "sheets/sheet_layout.h"

#include <algorithm>
#include <cmath>

#include "store/error.h"
#include "store/gbk.h"

namespace morvel::sheets {
namespace {

using store::Field;
using Type = Cell::Type;

// Cuts to 30 characters and turns line breaks into spaces, so that a long cell cannot swell the
// message.
QString quoted(const QString& text) {
    constexpr int kMostShown = 30;
    return "“" + text.left(kMostShown).simplified() + (text.size() > kMostShown ? "…”" : "”");
}

// A heading may give the field's name in any letter case or its caption exactly; blanks around
// either do not count.
bool names(const Cell& cell, const survey::TableDef& table, const QString& field) {
    const QString text = cell.text.trimmed();
    return text.compare(field, Qt::CaseInsensitive) == 0 || text == table.headerOf(field).trimmed();
}

// A spreadsheet's numbers are binary fractions: what lies within their error of a whole hundredth is that.
Decimal numberIn(const Cell& cell, int column, int decimals) {
    bool isNumber = false;
    const double hundredths = cell.text.toDouble(&isNumber) * 100;
    // A date is a number of days to the spreadsheet, not a figure to the clerk who typed it.
    if (!isNumber || std::isnan(hundredths) || cell.type == Type::Date) {
        throw BadCell{column, quoted(cell.text) + "不是数字"};
    }
    // Below this limit a double holds every whole number of hundredths exactly. Infinity is
    // refused here too.
    if (std::abs(hundredths) >= 9e15) {
        throw BadCell{column, quoted(cell.text) + "数值过大"};
    }
    const Decimal value = Decimal::fromHundredths(std::llround(hundredths));
    const double error = std::abs(hundredths - static_cast<double>(value.hundredths()));
    // 12.345 gives 1234.5 hundredths, which is half a hundredth off and refused. 0.29 times 100
    // may miss 29 by a tiny binary error and passes. 12.5 is exact, but fails for a field without
    // decimals because rounding changes it.
    if (error > 1e-6 + std::abs(hundredths) * 1e-15 || value != value.rounded(decimals)) {
        throw BadCell{column, quoted(cell.text) + (decimals > 0 ? "最多只能有两位小数" : "应为整数")};
    }
    return value;
}

const Cell& usable(const Row& row, int column) {
    const Cell& cell = row.cell(column);
    if (cell.type == Type::Unusable) {
        throw BadCell{column, "不是数字或文字，可能是出错或没有算出结果的公式"};
    }
    return cell;
}

QString textIn(const Row& row, int column, const Field& field) {
    const Cell& cell = usable(row, column);
    if (cell.type != Type::Number) {
        return cell.text;
    }
    // A code that was typed as a number has lost its leading zeros.
    const bool isFilled = field.name == "bh" || field.name == "sxcode";
    // In a field 6 wide, 1234 is filled up to 001234. Filling never cuts, so a number that is too
    // long gets as far as the width test in setText.
    return numberIn(cell, column, 2).toString().rightJustified(isFilled ? field.width : 0, '0');
}

void setText(store::Record& record, int column, const Field& field, const QString& text) {
    if (std::ranges::any_of(text, [](QChar c) { return c < ' '; }) || !gbk::canEncode(text)) {
        throw BadCell{column, quoted(text) + "含有换行或无法保存的字符"};
    }
    const std::string bytes = gbk::encode(text);
    // The width counts GBK bytes, not characters: a field of 10 holds five Chinese characters.
    if (std::ssize(gbk::trimmed(bytes)) > field.width) {
        throw BadCell{column, quoted(text) + QString("太长，最多 %1 位（一个汉字占两位）").arg(field.width)};
    }
    record.setBytes(field, bytes);
}

void setNumber(store::Record& record, int column, const Field& field, const Cell& cell) {
    const bool isBlank = QStringView(cell.text).trimmed().isEmpty();
    try {
        record.setNumber(field, isBlank ? Decimal() : numberIn(cell, column, field.decimals));
    } catch (const Error&) {
        // Only an Error from the record is reworded. BadCell is not derived from Error, so
        // numberIn's own reasons pass through.
        throw BadCell{column, quoted(cell.text) + "数值过大"};
    }
}

}  // namespace

std::optional<SheetLayout> SheetLayout::of(const Row& row, const survey::TableDef& table,
                                           const store::Schema& schema) {
    // The code field decides whether this is a heading at all. Without it the row is no fault, and
    // the caller may go on looking.
    if (std::ranges::none_of(row.cells,
                             [&](const Cell& cell) { return names(cell, table, table.codeField()); })) {
        return std::nullopt;
    }
    SheetLayout layout;
    layout.key_ = table.key();
    const int width = static_cast<int>(row.cells.size());
    for (int column = 0; column < width; ++column) {
        const Cell& cell = row.cells[column];
        if (cell.type == Type::Blank) {
            continue;
        }
        const auto field = std::ranges::find_if(
            schema.fields(), [&](const Field& each) { return names(cell, table, each.name); });
        if (field == schema.fields().end()) {
            throw BadCell{column, table.label() + " 没有栏目" + quoted(cell.text)};
        }
        // Compared by field, so a column given once by name and once by caption is a repeat too.
        if (layout.find(field->name)) {
            throw BadCell{column, "栏目" + quoted(cell.text) + "重复"};
        }
        layout.columns_.push_back({column, *field});
    }
    const store::Schema defined = table.schema();
    for (const Field& field : defined.fields()) {
        // A register must bring all its fields; another table may lack texts other than bh, but no
        // number.
        if ((table.isRegister() || field.isNumber() || field.name == "bh") && !layout.find(field.name)) {
            // There is no cell to blame for a missing column, so the one after the row's last is
            // named.
            throw BadCell{width, QString("缺少栏目“%1”（%2）").arg(table.headerOf(field.name), field.name)};
        }
    }
    return layout;
}

const SheetLayout::Column* SheetLayout::find(const QString& field) const {
    const auto found =
        std::ranges::find_if(columns_, [&](const Column& each) { return each.field.name == field; });
    return found == columns_.end() ? nullptr : &*found;
}

int SheetLayout::columnOf(const QString& field) const {
    const Column* column = find(field);
    return column ? column->position : -1;
}

QString SheetLayout::text(const Row& row, const QString& field) const {
    const Column* column = find(field);
    // A missing column and a blank cell both give empty text; columnOf tells them apart.
    return column ? textIn(row, column->position, column->field).trimmed() : QString();
}

void SheetLayout::read(const Row& row, store::Record& record, bool keepTexts) const {
    for (const auto& [position, field] : columns_) {
        // An empty number cell sets the default Decimal even with keepTexts, which spares texts
        // only.
        if (field.isNumber()) {
            setNumber(record, position, field, usable(row, position));
        } else if (key_.contains(field.name)) {
            setText(record, position, field, textIn(row, position, field).trimmed());
        } else if (!keepTexts || row.cell(position).type != Type::Blank) {
            setText(record, position, field, textIn(row, position, field));
        }
    }
}

}  // namespace morvel::sheets
