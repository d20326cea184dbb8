// Remembers from which sender each unit came this survey year, so that a corrected package can also withdraw
// the units that it no longer holds, and never those of anyone else.
#pragma once

#include <QString>
#include <set>

#include "store/transaction.h"
#include "survey/table_def.h"

namespace morvel::exchange {

using Units = std::set<QString>;

class Ledger {
public:
    // For the units of one register, and one sender.
    Ledger(store::Store& store, const survey::TableDef& unitRegister, const QString& sender,
           const QString& year);

    Units units() const;
    void note(store::Transaction& transaction, const Units& sent, const Units& withdrawn) const;

private:
    store::Store& store_;
    QString prefix_;
    QString source_;
};

}  // namespace morvel::exchange
