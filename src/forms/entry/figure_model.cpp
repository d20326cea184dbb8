/*
 * Presents UnitRows as a flat Qt table: two label columns, then the figures. The header lists are
 * built once from the table definition, each with an entry for every grid column, so one section
 * number serves them all. Cells are read from and written to rows_ directly, and each change is
 * signalled so that the views repaint and fit their columns again.
 */
#include "forms/entry/figure_model.h"

#include <QScopeGuard>

#include "forms/grid_roles.h"

namespace morvel::forms {
namespace {

// From 1; less for the label columns.
int dataColumn(const QModelIndex& index) {
    // Grid columns 0 and 1 give -1 and 0, and column 2 gives 1, so a result below 1 means a label.
    return index.column() - kLabelColumns + 1;
}

}  // namespace

QStringList gridHeaders(const survey::TableDef& table) {
    QStringList headers{table.headerOf("bhname"), table.headerOf("bh")};
    for (const survey::Column& column : table.columns) {
        headers << column.header;
    }
    return headers;
}

QStringList gridFoldings(const survey::TableDef& table) {
    QStringList foldings{table.headerOf("bhname"), table.headerOf("bh")};
    for (const survey::Column& column : table.columns) {
        foldings << column.folding();
    }
    return foldings;
}

QStringList gridGroupFoldings(const survey::TableDef& table) {
    // Starts with two empty names, so that groups[2] belongs to data column 1.
    QStringList groups(kLabelColumns);
    for (int column = 1; column <= table.columnCount(); ++column) {
        groups << table.gridGroupFoldingOf(column);
    }
    return groups;
}

QStringList gridGroups(const survey::TableDef& table) {
    QStringList groups(kLabelColumns);
    for (int column = 1; column <= table.columnCount(); ++column) {
        groups << table.gridGroupOf(column);
    }
    return groups;
}

FigureModel::FigureModel(entry::UnitRows& rows)
    : rows_(rows),
      headers_(gridHeaders(rows.table())),
      foldings_(gridFoldings(rows.table())),
      groups_(gridGroups(rows.table())),
      groupFoldings_(gridGroupFoldings(rows.table())) {}

int FigureModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : rows_.size();
}

int FigureModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant FigureModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    if (role == kGroupRole) {
        return groups_.value(section);
    }
    if (role == kFoldingRole) {
        return foldings_.value(section);
    }
    if (role == kGroupFoldingRole) {
        return groupFoldings_.value(section);
    }
    return role == Qt::DisplayRole ? headers_.value(section) : QVariant();
}

QVariant FigureModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    const int column = dataColumn(index);
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return column >= 1 ? rows_.figure(row, column)
                           : rows_.text(row, index.column() == 0 ? "bhname" : "bh");
    }
    if (role == kLockedRole && column >= 1 && rows_.isLocked(row, column)) {
        // The value is the row code and the column counted from 1. Open cells return nothing, and
        // CellPainter tells locked cells by whether the value is valid.
        return QVariantList{rows_.text(row, "bh"), column};
    }
    return {};
}

Qt::ItemFlags FigureModel::flags(const QModelIndex& index) const {
    const int column = dataColumn(index);
    // An invalid index has column -1, which gives -2 here, so it gets no flags either.
    if (column < 1 || rows_.table().isComputed(column)) {
        return Qt::NoItemFlags;
    }
    return rows_.isLocked(index.row(), column) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool FigureModel::setData(const QModelIndex& index, const QVariant& value, int) {
    // A refusal changes nothing on screen; FigureGrid::put() turns the false into a message.
    if (dataColumn(index) < 1 || !rows_.setFigure(index.row(), dataColumn(index), value.toString())) {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

void FigureModel::addUp(const QModelIndex& index) {
    if (rows_.addUp(index.row(), dataColumn(index))) {
        // Reports the row from its first figure column up to the cell, because totals before the
        // cell may have changed with it.
        emit dataChanged(index.siblingAtColumn(kLabelColumns), index);
    }
}

void FigureModel::save() {
    beginResetModel();
    // Ends the reset even when rows_.save() throws. EntryForm::save() catches the error and the
    // form stays in use, so the views must not be left in the middle of a reset.
    const auto reset = qScopeGuard([this] { endResetModel(); });
    rows_.save();
}

}  // namespace morvel::forms
