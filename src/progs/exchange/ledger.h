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

// When the package that some rows came from was made, and by whom. Of two packages made in the same
// millisecond, the one whose sender's code is greater counts as the newer, so that any order of them ends
// alike; an edition without a time is older than every package.
struct Edition {
    QDateTime made;
    QString source;  // a sender's code and the survey year; empty where an earlier release noted the time

    bool isValid() const { return made.isValid(); }
    bool isNewerThan(const Edition& other) const {
        return isValid() &&
               (!other.isValid() || other.made < made || (other.made == made && other.source < source));
    }
    bool operator==(const Edition&) const = default;
};

// What the ledger remembers of one unit. A source is a sender's code and the survey year.
struct Origin {
    QString source;  // of the last complete package that brought its data; empty if none did
    Edition data;    // of the package that most of its tables came from; invalid if none
    std::map<QString, Edition> tables;  // of each table whose rows came from another package, by our code
    QString withdrawer;   // whose complete package last spoke of it without holding it; empty if none did
    QDateTime withdrawn;  // when that package was made
    QString replaced;     // the source whose data its source's replaced; empty if none

    // Of the rows of one of our tables.
    const Edition& of(const QString& table) const;
    // Of its newest rows in any table.
    Edition newest() const;
    // After a package of `edition` brought the tables `taken` of it; a complete one, of which `kept` are the
    // tables whose rows here are newer, becomes the edition of most of them.
    void take(const Edition& edition, const std::set<QString>& taken, const std::set<QString>& kept,
              bool whole);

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
    // The codes that replaced those of `codes` that were replaced here, by the old code.
    std::map<QString, QString> recodings(const Units& codes) const;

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

// For codes whose leading digits were replaced here: what the ledger knows of them moves to the new codes,
// and it remembers the old ones, so that rows of a package under an old code are judged as the new code's and
// never stand beside it.
void recodeSenders(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const std::string& from, const std::string& to);

}  // namespace morvel::exchange
