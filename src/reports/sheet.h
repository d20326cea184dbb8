// The content of a printed table.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace morvel::reports {

// What a printed table says, apart from where on the pages it goes. Cells are fetched as they are needed.
struct Sheet {
    // A column of the grid.
    struct Column {
        enum class Type {
            Name,    // text, to the left
            Code,    // text, centred
            Figure,  // to the right, never folded
        };

        QString header;  // with the soft breaks of its definition (Ruler::fold), as is `group`
        QString mark;    // "甲", "乙", "1", "2", ... in the line under the headers
        Type type = Type::Name;
        QString widest;         // of a figure column: a text as wide as its widest figure
        bool repeated = false;  // stands on every page across, like the row names
        bool grouped = false;   // written once for a run of rows that agree in the first column
        QString group;          // a heading that spans this column and its neighbours of the same group
    };

    // The text of a cell, and whether the cell is locked.
    struct Cell {
        QString text;
        bool locked = false;
    };

    // A label and its value, as the face and the signature line have them.
    struct Detail {
        QString label;
        QString value;
    };

    QString label;  // "中基31"
    QString title;
    QString period;    // the survey year, as it stands under the title
    QString unitLine;  // who reports
    QString unitName;  // sets the name of the job or file apart

    std::vector<Detail> face;  // the unit's particulars, in a box above the grid of the first page

    std::vector<Column> columns;  // the repeated ones come first
    int rowCount = 0;
    std::function<Cell(int row, int column)> cell;

    std::vector<Detail> signatures;  // the line under the grid
};

}  // namespace morvel::reports
