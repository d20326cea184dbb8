// What an installation is delivered with: empty tables, the row catalogue and the provinces.
#pragma once

#include "store/store.h"

namespace morvel::survey {

// True until layOutTables has run on the root. A survey table that is lost later is not made again unasked.
bool isFirstStart(store::Store& store);

// One transaction. A table that is there already is left as it is.
void layOutTables(store::Store& store);

// Gives the row catalogue, made anew if it is lost, the rows of each stored table of which it has none, and
// the names that the definitions now give the rows that it has.
void completeCatalogue(store::Store& store);

}  // namespace morvel::survey
