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

// For units that were deleted here: what is typed under their codes later is not the sender's to withdraw.
void forgetSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const Units& units);

// For codes whose leading digits were replaced here: a package with the old codes then withdraws the new
// ones, and does not stand beside them.
void recodeSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const std::string& from, const std::string& to);

}  // namespace morvel::exchange
