// The data role by which a grid's model marks locked cells.
#pragma once

#include <Qt>

namespace morvel::forms {

// What a grid's model answers for a data cell that takes no input: a QVariantList of the row code and the
// number of the data column, such as {"08", 6}. For every other cell it answers nothing.
inline constexpr int kLockedRole = Qt::UserRole + 100;

// What a grid's model answers for a column's header: the name of the group of columns that it belongs to, or
// nothing.
inline constexpr int kGroupRole = Qt::UserRole + 101;

// What a grid's model may answer for a column's header: the header with the soft breaks of its definition
// (survey::Column::folding()). Where it answers nothing, the header folds where its words show it.
inline constexpr int kFoldingRole = Qt::UserRole + 102;
// The same for the name of a column's group (survey::ColumnGroup::folding()).
inline constexpr int kGroupFoldingRole = Qt::UserRole + 103;

}  // namespace morvel::forms
