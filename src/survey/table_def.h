// What a table of the survey is: where it lies, its fields and rows, and how its forms show it.
// Registers and face tables (number 11) are described too; they have text fields only, and no columns or
// rows.
#pragma once

#include <QMap>
#include <QStringList>
#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

#include "store/gbk.h"
#include "store/schema.h"
#include "survey/folding.h"
#include "survey/kind.h"
#include "survey/number_set.h"

namespace morvel::survey {

inline constexpr int kSchoolFigureWidth = 12;

// A text field, and the header that the forms give it.
struct TextField {
    QString name;
    QString header;
    int width;  // in GBK bytes
};

// A data column; the k-th is stored in the field x<k>.
struct Column {
    QString header;
    int decimals = 0;
    bool answer = false;  // holds a code, 1 yes or 2 no, that is never added up
    QString softBreaks;   // the header with a soft break wherever its definition lets it fold; or empty

    QString folding() const { return softBreaks.isEmpty() ? header : softBreaks; }
};

// A heading over a run of data columns, such as the location over its sponsors.
struct ColumnGroup {
    QString name;
    int first;  // data columns, from 1
    int last;
    QString softBreaks;  // the name with a soft break wherever its definition lets it fold; or empty

    QString folding() const { return softBreaks.isEmpty() ? name : softBreaks; }
};

// Cells that take no input: where these rows meet these columns.
struct LockedCells {
    NumberSet rows;
    NumberSet columns;
};

// A column that an entry form adds up from other columns of the row.
struct ComputedColumn {
    int column;
    NumberSet terms;
};

// What differs on a table's chooser from its family's; empty where nothing does.
struct ChooserOptions {
    enum class F9 { Never, Enabled, Always };

    QString exitCaption;
    QString exitTip;
    QString nextCaption;
    QString notFound;  // what it says of a code that the register lacks
    std::optional<F9> f9;
    QMap<int, QString> headers;  // with their soft breaks, as Column::folding()
    std::optional<int> frozenWidth;
    std::optional<int> codeWidth;
    std::optional<int> nameWidth;
};

// See docs/tables.md for the meaning of each.
struct FormOptions {
    enum class CurrentRow { All, Last, None };
    enum class RowAdvance { FirstColumn, SameColumn };  // where Enter in the last data column goes

    QStringList shows;
    bool editsAttribute = false;
    CurrentRow currentRow = CurrentRow::All;
    RowAdvance rowAdvance = RowAdvance::FirstColumn;
    int frozenWidth = 129;
    QString browseTitle;
    QString previous;  // a form's name; empty where there is none
    QString next;
    QString nextCaption;
    bool firstTableButton = true;
    std::vector<ComputedColumn> computed;
    ChooserOptions chooser;
};

struct TableDef {
    QString code;    // "pxj31"
    QString number;  // "31"; empty outside the three families
    const Kind* kind = nullptr;
    Family family = Family::Other;
    QString path;     // "data/pz/pzdata/pxj31", the name by which the store knows it
    QString caption;  // "中基31  初中在校生"

    QString registerCode;  // the register that its units come from
    QString catalogue;     // the table code under which the row catalogue lists its rows
    QString sourceCode;    // of a comprehensive or transcription table: the table whose layout it has

    std::vector<TextField> textFields;  // the unit's code and name come first; bh and bhname last
    std::vector<Column> columns;
    QStringList rows;
    std::vector<LockedCells> locked;
    NumberSet zeroRows;               // rows that the rules keep at zero in every school
    std::vector<ColumnGroup> groups;  // in column order, none overlapping
    bool groupsOnGrid = true;         // false where only prints and workbooks show the groups
    int continuesAt = 0;              // the first column of its second report layout; 0 where it has only one
    bool population = false;
    bool unchecked = false;
    FormOptions form;

    QString label() const { return caption.section("  ", 0, 0); }  // "中基31"
    QString title() const { return caption.section("  ", 1); }     // "初中在校生"

    bool isRegister() const { return columns.empty(); }
    bool hasSchools() const { return codeField() == "xxdm"; }
    const QString& codeField() const { return textFields[0].name; }  // xxdm or distcode
    const QString& nameField() const { return textFields[1].name; }  // xxmc or distname
    // What messages and labels call one of its units.
    QString noun() const { return hasSchools() ? "学校" : "单位"; }
    bool hasField(const QString& name) const;
    const TextField& textField(const QString& name) const;  // one that the table has

    int rowCount() const { return static_cast<int>(rows.size()); }
    int columnCount() const { return static_cast<int>(columns.size()); }

    // Rows and columns count from 1.
    bool isLocked(int row, int column) const;
    bool isComputed(int column) const;
    // The name of the group that the data column belongs to; empty where it stands alone.
    QString groupOf(int column) const;
    // The same with its soft breaks, as ColumnGroup::folding().
    QString groupFoldingOf(int column) const;
    // The same, as a grid of the table shows it: the entry form's, the chooser's and the viewer's.
    QString gridGroupOf(int column) const { return groupsOnGrid ? groupOf(column) : QString(); }
    QString gridGroupFoldingOf(int column) const { return groupsOnGrid ? groupFoldingOf(column) : QString(); }

    // What a reader is shown above a field; the field's own name when the table has no such field.
    QString headerOf(const QString& field) const;

    // The fields of a new file, ordered by unit code and row code.
    store::Schema schema() const;
    QStringList key() const;
    // The fields of the data columns in a file of this table; an Error if it lacks one.
    std::vector<store::Field> columnFields(const store::Schema& file) const;
};

// "07" for row 7.
QString rowCode(int row);

// "03、05" for the rows from 1 to `rowCount` that `present` lacks; empty if it lacks none.
QString absentRows(const std::bitset<100>& present, int rowCount);

// 7 for "07", and 0 for whatever is not two digits, as a row code's bytes stand in a record.
inline int rowNumber(std::string_view code) {
    code = gbk::trimmed(code);
    const auto isDigit = [](char character) { return character >= '0' && character <= '9'; };
    return code.size() == 2 && isDigit(code[0]) && isDigit(code[1]) ? (code[0] - '0') * 10 + code[1] - '0'
                                                                    : 0;
}

// "x7" for column 7.
QString columnField(int column);

}  // namespace morvel::survey
