// Where each figure and text that a check reads has its slot in the Facts.
#pragma once

#include <QString>
#include <map>
#include <vector>

#include "survey/table_def.h"

namespace morvel::check {

class Layout {
public:
    static constexpr int kRowSlot = 0;
    static constexpr int kLowestSlot = 1;
    // The columns of the record, then those of each summed row in turn, rowStride() apart.
    static constexpr int kFirstColumnSlot = 2;

    // A text field of the record, or of the unit's register record.
    struct TextField {
        QString name;
        bool ofRegister;
        bool operator==(const TextField&) const = default;
    };
    // A row of another table that the rules read, and the slots of its cells.
    struct OtherRow {
        int presenceSlot = 0;                    // 0 while no rule reads the row
        std::vector<std::pair<int, int>> cells;  // column, slot
    };
    // Another table that the rules read, and its rows.
    struct OtherTable {
        const survey::TableDef* table;
        std::vector<OtherRow> rows;  // by row number
    };

    explicit Layout(const survey::TableDef& table);

    const survey::TableDef& table() const { return *table_; }
    // The table that a rule means by this name, or null if the name is not a table's.
    const survey::TableDef* tableNamed(const QString& name) const;

    // Each throws for a row, column or field that the table lacks.
    int columnSlot(int column) const;
    int cellSlot(int row, int column) const;
    int otherCellSlot(const survey::TableDef& other, int row, int column);
    int presenceSlot(const survey::TableDef& other, int row);
    int textSlot(const TextField& field);
    int keptSlot(const QString& name);
    bool keeps(const QString& name) const { return kept_.contains(name); }

    int rowStride() const { return rowStride_; }
    int slotCount() const { return slotCount_; }
    const std::vector<TextField>& textFields() const { return textFields_; }
    const std::vector<OtherTable>& otherTables() const { return otherTables_; }
    // The position in otherTables().
    std::size_t indexOf(const survey::TableDef& other);

private:
    int newSlot() { return slotCount_++; }
    OtherRow& otherRow(const survey::TableDef& other, int row);

    const survey::TableDef* table_;
    int rowStride_;
    int slotCount_;
    std::map<QString, int> kept_;
    std::vector<TextField> textFields_;
    std::vector<OtherTable> otherTables_;
};

}  // namespace morvel::check
