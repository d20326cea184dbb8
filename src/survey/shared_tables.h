// The small tables of the shared local folder, through which forms and programs hand things to each other.
#pragma once

#include <QString>
#include <set>
#include <vector>

#include "store/store.h"
#include "store/transaction.h"

namespace morvel::survey {

struct SharedTable {
    QString name;
    store::Schema schema;
    bool oneRecord = false;
};

const std::vector<SharedTable>& sharedTables();

const store::Schema& sharedSchema(const QString& name);

// "data/xx/xxlocal/flag1" for "flag1".
QString sharedPath(const QString& name);

// Opens a shared table of choices or working notes. A lost one is made anew: it holds none of the survey's
// figures, and without it the user could not reach a menu.
store::Table openShared(store::Store& store, const QString& path);

// The digests that the graded aggregation keeps of the rows it wrote, one for each table and unit, under the
// table's code in six characters and the unit's code.
inline constexpr char kGradedTable[] = "graded";
QString gradedKey(const QString& table, const QString& unit);

// For units that were deleted here, by hand or by a package that withdrew them: their digests go with their
// rows, so that nothing of them stays, and rows that come later under their codes are no run's own.
void forgetGraded(store::Store& store, store::Transaction& transaction, const std::set<QString>& units);

}  // namespace morvel::survey
