// The small tables of the shared local folder, through which forms and programs hand things to each other.
#pragma once

#include <QString>
#include <vector>

#include "store/store.h"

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

}  // namespace morvel::survey
