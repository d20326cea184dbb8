// What the receipt knows of the packages it took, so that the root can be worked out from the set of them in
// any later run (docs/exchange.md): for each unit, the packages that hold it and in which tables; for each
// sender, its complete packages and the units they speak for; the deletions by hand, which forget them.
//
//     Takings takings(store, unitRegister);
//     const UnitEvidence evidence = takings.of(unit);
//     takings.write(transaction, unit, holds);
#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "store/transaction.h"
#include "survey/table_def.h"

namespace morvel::exchange {

using Units = std::set<QString>;

// Units that many judgements hold alike, such as those of a package's tables that lie outside its area: a
// copy shares them, and the first change after a copy makes its own.
class SharedUnits {
public:
    const Units& operator*() const { return units_ ? *units_ : none(); }
    const Units* operator->() const { return &**this; }
    void insert(const QString& unit);

    friend bool operator==(const SharedUnits& one, const SharedUnits& other) {
        return one.units_ == other.units_ || *one == *other;
    }

private:
    static const Units& none();

    std::shared_ptr<Units> units_;
};

// A package that was taken. Of two packages the newer is the one made later; of two made in the same
// millisecond, the one whose sender's code is greater; of two alike in both, the one whose checksum is
// greater, so that any order of them ends alike.
struct Taking {
    QString package;  // the checksum of its contents, under which it is kept; see isEarlier()
    QString source;   // its sender's code and the survey year
    QDateTime made;

    // Noted by an earlier release, which kept no copy: its rows are the stored ones.
    bool isEarlier() const { return package.startsWith('~'); }
    QString sender() const { return source.chopped(4); }
    bool isNewerThan(const Taking& other) const;
    bool operator==(const Taking& other) const { return package == other.package; }
};

// What a package holds of one unit.
struct Hold {
    Taking taking;
    bool all = false;            // every table of the family: a complete package taken whole
    std::set<QString> tables;    // in which it has rows of the unit, by our code; of all, the register alone
    std::set<QString> empty;     // in which it says that the unit has none
    bool unconditional = false;  // taken by the unconditional receive
    bool own = false;            // sums of its sender's own unit taken as county tables
    int seq = 0;                 // of the run that took it
    // The unit's code in the package, by which its kept copy gives the rows back whatever became of the code
    // here since; empty where an earlier release noted it, whose copy is read in codes of now.
    QString code;

    bool holds(const QString& table) const { return all || tables.contains(table) || empty.contains(table); }
    bool operator==(const Hold&) const = default;
};

// A complete package taken whole speaks for the units whose codes begin with `area`.
struct Speech {
    Taking taking;
    QString area;
    int seq = 0;       // of the run that took it
    bool own = false;  // of sums of its sender's own unit, which speak for that alone
};

// The codes, or leading digits of codes, that were replaced here, each with the code that holds its units
// now: after 370102001 became 370102003 and then 370102005, both name 370102005; a code that came back to
// itself names nothing. Those are the replacements that an earlier release noted, without their time, and,
// for a package, those of the renumberings done here after it was made (madeAt()).
class Recodings {
public:
    // A renumbering done here: the codes that began with `from` began with `to` from `when` on.
    struct Step {
        QString from;
        QString to;
        QDateTime when;
    };

    // What a package made at `made` is read through: the replacements noted without a time, then each
    // renumbering done here after it was made, in turn. A package of no known time is older than all.
    Recodings madeAt(const QDateTime& made) const;
    // Notes a renumbering done at `when`.
    void renumber(const QString& from, const QString& to, const QDateTime& when);
    const std::vector<Step>& steps() const { return steps_; }

    // What `code` is now: by the longest of the replaced that begins it; itself where none does.
    QString of(const QString& code) const;
    // Where the codes that begin with `area` lie now: the leading digits that it became, and what became of
    // those of its codes that went elsewhere.
    Units areasOf(const QString& area) const;
    // The codes that begin with `from` begin with `to` from now on.
    void compose(const QString& from, const QString& to);
    // `code` is itself from now on.
    void keep(const QString& code);
    // Of replacements noted one step each, the code that each leads to in the end.
    void followChains();

    const std::map<QString, QString>& entries() const { return entries_; }
    void set(const QString& old, const QString& now) { entries_[old] = now; }

private:
    void dropSelves();

    std::map<QString, QString> entries_;
    std::vector<Step> steps_;
};

// All that counts for one unit: what a deletion by hand forgot is not here.
struct UnitEvidence {
    std::vector<Hold> holds;
    std::vector<Speech> speeches;  // of the senders above it and its own, since it was last forgotten

    bool heldBy(const QString& package) const;
};

// Copies share what they know, and what a write adds to it.
class Takings {
public:
    Takings(store::Store& store, const survey::TableDef& unitRegister);

    const survey::TableDef& unitRegister() const { return register_; }

    UnitEvidence of(const QString& unit) const;
    // The units of which some package is noted, whose codes begin with `area`.
    Units within(const QString& area) const;
    // The codes and leading digits replaced here, and the renumberings done here with their times.
    const Recodings& recodings() const;

    // Notes what a run took: all the holds of each unit named, and the speeches of its complete packages.
    void write(store::Transaction& transaction, const std::map<QString, std::vector<Hold>>& holds,
               const std::vector<Speech>& speeches);
    // The number of the run that a write notes, by which what came before a run is told from what came after.
    int seq() const;
    // Of the units, or of every unit of an area (leading digits), everything that is known.
    void forget(store::Transaction& transaction, const Units& units);
    // Codes registered here by hand are themselves from now on, whatever codes replaced them.
    void keep(store::Transaction& transaction, const Units& codes);
    // The codes that begin with `from` begin with `to` from now on: every record that names such a code, of
    // the units, the areas that packages speak for, their senders and the deletions, moves with them.
    void recode(store::Transaction& transaction, const QString& from, const QString& to);

private:
    struct Memory;

    void readEarlier();
    void rewriteMine(store::Transaction& transaction);
    void forgetIn(store::TableEdit& table, const Units& units, int seq) const;
    int forgottenAt(const QString& code) const;
    int lastDeletionOver(const QString& area) const;

    store::Store& store_;
    const survey::TableDef& register_;
    QString prefix_;
    std::shared_ptr<Memory> memory_;
};

// For units deleted here, or every unit of an area (`units` holds the area's leading digits): everything
// known of them is forgotten, of every sender, so that any package may bring them again.
void forgetTakings(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const Units& units);

// For codes whose leading digits were replaced here: what is known of them moves to the new codes, and the
// old ones are remembered with the codes that replaced them.
void recodeTakings(store::Store& store, store::Transaction& transaction, const survey::TableDef& unitRegister,
                   const std::string& from, const std::string& to);

// Codes registered here by hand are those units': a package's code is read as one of them, not as the code
// that replaced it.
void keepCodeTakings(store::Store& store, store::Transaction& transaction,
                     const survey::TableDef& unitRegister, const Units& codes);

// Where packages taken are kept: their rows may have to come back.
QString keptFolder();
// Keeps a copy of a package, under its checksum; it may be there already.
void keepPackage(store::Store& store, const QString& path, const QString& package);

}  // namespace morvel::exchange
