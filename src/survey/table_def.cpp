/*
 * Answers questions about a table from its description, and derives the schema of a new file from
 * it. Callers count columns from 1 and the vector counts from 0, hence each column - 1. schema()
 * and columnFields() both name figure fields through columnField(), which keeps writing and
 * finding them in step.
 */
#include "survey/table_def.h"

#include <algorithm>

namespace morvel::survey {
namespace {

constexpr int kSummedFigureWidth = 15;

}  // namespace

bool TableDef::hasField(const QString& name) const {
    return std::ranges::find(textFields, name, &TextField::name) != textFields.end();
}

// For a name that the table lacks, the index equals the size and at() throws std::out_of_range.
const TextField& TableDef::textField(const QString& name) const {
    return textFields.at(std::ranges::find(textFields, name, &TextField::name) - textFields.begin());
}

// Row and column must meet in the same block: a row from one and a column from another lock
// nothing.
bool TableDef::isLocked(int row, int column) const {
    return std::ranges::any_of(locked, [=](const LockedCells& cells) {
        return cells.rows.contains(row) && cells.columns.contains(column);
    });
}

QString TableDef::groupOf(int column) const {
    return survey::shown(groupFoldingOf(column));
}

QString TableDef::groupFoldingOf(int column) const {
    const auto group = std::ranges::find_if(
        groups, [=](const ColumnGroup& each) { return each.first <= column && column <= each.last; });
    return group == groups.end() ? QString() : group->folding();
}

bool TableDef::isComputed(int column) const {
    return std::ranges::find(form.computed, column, &ComputedColumn::column) != form.computed.end();
}

QString TableDef::headerOf(const QString& field) const {
    const QString name = field.toLower();
    // Text fields come first, since names such as "xxdm" also begin with x. Otherwise "X7" becomes
    // column 7, while a name without a number after the x gives 0 and comes back as it was passed.
    if (const auto text = std::ranges::find(textFields, name, &TextField::name); text != textFields.end()) {
        return text->header;
    }
    const int column = name.startsWith('x') ? name.mid(1).toInt() : 0;
    return column >= 1 && column <= columnCount() ? columns[column - 1].header : field;
}

store::Schema TableDef::schema() const {
    std::vector<store::Field> fields;
    for (const TextField& text : textFields) {
        fields.push_back(store::Field::text(text.name, text.width));
    }
    const int width = family == Family::School ? kSchoolFigureWidth : kSummedFigureWidth;
    for (int column = 1; column <= columnCount(); ++column) {
        fields.push_back(store::Field::number(columnField(column), width, columns[column - 1].decimals));
    }
    return store::Schema(std::move(fields), key(), code);
}

QStringList TableDef::key() const {
    QStringList fields{codeField()};
    if (hasField("bh")) {
        fields << "bh";
    }
    return fields;
}

// Found by name, so the file's own field order does not matter; column k lands at index k - 1.
std::vector<store::Field> TableDef::columnFields(const store::Schema& file) const {
    std::vector<store::Field> fields;
    for (int column = 1; column <= columnCount(); ++column) {
        fields.push_back(file.field(columnField(column)));
    }
    return fields;
}

QString rowCode(int row) {
    return QString::number(row).rightJustified(2, '0');
}

// Bit 0 is not looked at, and `rowCount` may be at most 99, the last bit. With 5 rows and bits 1,
// 2 and 4 set, the result is "03、05".
QString absentRows(const std::bitset<100>& present, int rowCount) {
    QStringList absent;
    for (int row = 1; row <= rowCount; ++row) {
        if (!present[row]) {
            absent << rowCode(row);
        }
    }
    return absent.join(u'、');
}

QString columnField(int column) {
    return "x" + QString::number(column);
}

}  // namespace morvel::survey
