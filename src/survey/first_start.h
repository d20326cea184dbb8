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

// The layout of the root's tables that this release reads and writes, which the root records. It grows with
// each release that keeps something that an earlier one would misread: 2 since the receipts keep `takings`,
// of which the last release knew nothing (it kept `senders`, and recorded no layout).
inline constexpr int kLayout = 2;

// An Error that says to update this PC where the root records a newer layout than this release's, before
// anything of it is changed; else records this release's where the root has an older one or none.
void keepLayout(store::Store& store);

}  // namespace morvel::survey
