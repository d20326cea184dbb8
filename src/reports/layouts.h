// The report layouts and their print tables.
#pragma once

#include <QStringList>
#include <vector>

namespace morvel::survey {
struct TableDef;
}

// The report layouts. None is drawn by hand: a layout only names its print table and which part of it to
// show, and the rest follows from the definition of the table that was put there.
namespace morvel::reports {

// One layout: its name among the modules, the print table it puts out, and which part of that table.
struct Layout {
    enum class Part { Whole, Leading, Remaining, Face, CodeList };

    QString name;        // "epyfj211x"
    QString label;       // what a message calls it
    QString printTable;  // its name in the store
    Part part = Part::Whole;
    int continuesAt = 0;                     // the first of the remaining columns
    const survey::TableDef* face = nullptr;  // the register whose record stands above the grid, if any
};

const std::vector<Layout>& allLayouts();

// The print table that a school, county, comprehensive or transcription table, or a register's record, goes
// through: `p<t>xj<N>` or `p<t>fj<N>` in the kind's local folder.
QString printTableOf(const survey::TableDef& table);

// The one print table of all code lists.
QString codeListPrintTable();

// The store's name of the print table at a "\Morvel\..." path. An Error for any other table, so that no
// argument can make a print overwrite data.
QString printTableAt(const QString& path);

// The layouts that print a county or comprehensive table or its transcription, in order.
QStringList countyLayoutsOf(const survey::TableDef& table);

}  // namespace morvel::reports
