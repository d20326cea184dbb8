// Remembers from which sender each unit came this survey year, so that a corrected package can also withdraw
// the units that it no longer holds, and never those of anyone else; and when the package that a unit's data
// came from, or that withdrew it, was made, so that an older one, from whoever, does not undo it.
#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <set>

#include "store/transaction.h"
#include "survey/table_def.h"

namespace morvel::exchange {

using Units = std::set<QString>;

// What the ledger remembers of one unit.
struct Origin {
    QString source;  // the sender and year of the last complete package that held it; empty if none does
    QDateTime made;  // of the package that its data came from or that withdrew it; invalid where
                     // release 1.0.0 noted it
};

class Ledger {
public:
    // For the units of one register, and one sender.
    Ledger(store::Store& store, const survey::TableDef& unitRegister, const QString& sender,
           const QString& year);

    // Of the units whose codes begin with `area`.
    std::map<QString, Origin> within(const QString& area) const;
    bool isSenders(const Origin& origin) const { return origin.source == source_; }
    // When the sender's last complete package that was taken was made; invalid if none was, or since a unit
    // of the sender's was deleted here.
    QDateTime lastComplete() const;

    // The sender's complete package made at `made` brought `sent`, and withdrew `withdrawn`, which then are
    // no one's but keep that time.
    void note(store::Transaction& transaction, const QDateTime& made, const Units& sent,
              const Units& withdrawn) const;
    // Another package brought the rows of `taken`; their sender stays whoever it was.
    void noteMade(store::Transaction& transaction, const QDateTime& made, const Units& taken) const;

private:
    store::Store& store_;
    QString prefix_;
    QString source_;
};

// For units that were deleted here: what is typed under their codes later is not the sender's to withdraw,
// and a package of any age may bring them again, as may any package of the sender that brought them.
void forgetSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const Units& units);

// For codes whose leading digits were replaced here: a package with the old codes then withdraws the new
// ones, and does not stand beside them.
void recodeSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const std::string& from, const std::string& to);

}  // namespace morvel::exchange
