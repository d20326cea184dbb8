// A figure that every unit has, such as its pupils: the sum of some cells, each written table[row,column].
//
//   UnitFigures pupils({figureOf(node)});  // "pxj33[2,16] + pxj33[5,16]", or "txj21[1..4,1]"
//   for (const TableDef* table : pupils.tables()) pupils.add(*table, session.open(*table));
//   for (const auto& [code, unit] : pupils.units()) show(code, unit.name, unit.values[0]);
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "store/table.h"
#include "survey/data_file.h"
#include "survey/definitions.h"

namespace morvel::survey {

// A cell of a table, as a figure names it.
struct Cell {
    const TableDef* table;
    int row;
    int column;
};

using Figure = std::vector<Cell>;

// Fails at the node for a cell that does not exist or is locked.
Figure figureOf(const toml::node& node);

// The values of some figures for each unit, gathered table by table.
class UnitFigures {
public:
    // A unit's name, and its value of each figure.
    struct Unit {
        QString name;                 // from the first of its records that was read
        std::vector<Decimal> values;  // in the order of the figures; 0 where the unit has no such row
    };

    explicit UnitFigures(std::vector<Figure> figures) : figures_(std::move(figures)) {}

    // The tables that the figures lie in, each once.
    TableList tables() const;

    // Adds the cells that lie in `table`, from records of its layout whose unit code begins with `area`.
    // Rows that repeat are added up. `report` is told every few thousand records how many of them are read.
    using Report = std::function<void(std::size_t read, std::size_t records)>;
    void add(const TableDef& table, const store::Table& records, const QString& area = {},
             const Report& report = {});

    // By code: the units that have any of the rows.
    const std::map<QString, Unit>& units() const { return units_; }

private:
    std::vector<Figure> figures_;
    std::map<QString, Unit> units_;
};

}  // namespace morvel::survey
