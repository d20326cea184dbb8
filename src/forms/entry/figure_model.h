// A unit's rows as the grid of an entry form shows them: its columns, headers and cells.
#pragma once

#include <QAbstractTableModel>

#include "progs/entry/unit_rows.h"

namespace morvel::forms {

// The columns of a grid that come before the figures: row name and row code.
inline constexpr int kLabelColumns = 2;

// The headers of a table's grid, and the names of the groups above them, empty where there is none.
QStringList gridHeaders(const survey::TableDef& table);
QStringList gridGroups(const survey::TableDef& table);
// The headers and the names of the groups with their soft breaks, for kFoldingRole and kGroupFoldingRole.
QStringList gridFoldings(const survey::TableDef& table);
QStringList gridGroupFoldings(const survey::TableDef& table);

// A unit's rows as a grid has them. Label columns and computed ones are disabled, so that the cursor passes
// over them; a locked cell can be stood on but not edited.
class FigureModel : public QAbstractTableModel {
public:
    explicit FigureModel(entry::UnitRows& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const survey::TableDef& table() const { return rows_.table(); }

    // Brings up to date the totals whose last term is the cell.
    void addUp(const QModelIndex& index);
    void save();

private:
    entry::UnitRows& rows_;
    QStringList headers_;
    QStringList foldings_;
    QStringList groups_;
    QStringList groupFoldings_;
};

}  // namespace morvel::forms
