// The data role by which a grid's model marks locked cells.
#pragma once

#include <Qt>

namespace morvel::forms {

// What a grid's model answers for a data cell that takes no input: a QVariantList of the row code and the
// number of the data column, such as {"08", 6}. For every other cell it answers nothing.
inline constexpr int kLockedRole = Qt::UserRole + 100;

}  // namespace morvel::forms
