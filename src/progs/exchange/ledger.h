// Remembers from which sender each unit came this survey year, so that a corrected package can also withdraw
// the units that it no longer holds, and never those of anyone else; when the package that a unit's data came
// from was made, so that an older one, from whoever, does not undo it; and who withdrew it and when, so that
// an older package of that sender does not bring it back.
#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <set>

#include "store/transaction.h"
#include "survey/table_def.h"

namespace morvel::exchange {

using Units = std::set<QString>;

// What the ledger remembers of one unit. A source is a sender's code and the survey year.
struct Origin {
    QString source;  // of the last complete package that brought its data; empty if none did
    QDateTime made;  // of the package that its data came from; invalid if none, or if release 1.0.0 noted it
    QString withdrawer;   // whose complete package last spoke of it without holding it; empty if none did
    QDateTime withdrawn;  // when that package was made
    QString replaced;     // the source whose data its source's replaced; empty if none

    bool operator==(const Origin&) const = default;
};

// What the packages of a run that were judged so far change, before a commit stores it: the ledger's
// records and which units the register holds.
struct Foresight {
    std::map<QString, Origin> origins;
    std::map<QString, QDateTime> lastComplete;  // by source
    std::map<QString, bool> registered;

    void clear() { *this = {}; }
};

// The records that taking one package changes.
struct LedgerChange {
    std::map<QString, Origin> origins;
    QDateTime lastComplete;  // of the sender; invalid if it stays

    void foresee(Foresight& foresight, const QString& source) const;
};

class Ledger {
public:
    // For the units of one register, and one sender, as `foresight` changes what is stored.
    Ledger(store::Store& store, const survey::TableDef& unitRegister, const QString& sender,
           const QString& year, const Foresight& foresight);

    const QString& source() const { return source_; }

    // Of the units whose codes begin with `area`.
    std::map<QString, Origin> within(const QString& area) const;
    // When the sender's last complete package that was taken was made; invalid if none was, or since a unit
    // of the sender's was deleted here.
    QDateTime lastComplete() const;

    void write(store::Transaction& transaction, const LedgerChange& change) const;

private:
    store::Store& store_;
    QString prefix_;
    QString source_;
    const Foresight& foresight_;
};

// For units that were deleted here: what is typed under their codes later is not the sender's to withdraw,
// and a package of any age may bring them again, as may any package of the sender that brought or withdrew
// them.
void forgetSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const Units& units);

// For codes whose leading digits were replaced here: a package with the old codes then withdraws the new
// ones, and does not stand beside them.
void recodeSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const std::string& from, const std::string& to);

}  // namespace morvel::exchange
