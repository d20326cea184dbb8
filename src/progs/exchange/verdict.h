// The receipt's rule for one unit (docs/exchange.md): from the packages that hold it and the speeches of its
// senders' complete packages, which package's rows stand in each of its tables. It depends on the set of
// packages alone, never on the order in which they came.
//
//     const Verdict verdict = decide(takings.of(unit), family);
//     if (const auto standing = verdict.rows.at("gxj2")) ...  // the package whose rows stand
#pragma once

#include <optional>

#include "progs/exchange/takings.h"

namespace morvel::exchange {

// The tables of a family, for what a complete package holds.
struct FamilyTables {
    QString unitRegister;         // by our code
    std::vector<QString> tables;  // every table of the family, the register included
};

struct Verdict {
    // Of each table that a package holds: the package whose rows stand; none where there are none.
    std::map<QString, std::optional<Taking>> rows;
    // Of the packages that hold it, those withdrawn from it, by the package that withdrew it.
    std::map<QString, Taking> withdrawnBy;
    // The unit has no register row, so that the tables that packages hold have none; what would stand
    // without that, by table.
    bool unregistered = false;
    std::map<QString, std::optional<Taking>> eligible;

    bool holds(const QString& table) const { return rows.contains(table); }
    // Whether the package's rows stand in some table.
    bool stands(const QString& package) const;
};

// `registerStored`: whether the register holds a row of the unit now, which stands where no package holds the
// register.
Verdict decide(const UnitEvidence& evidence, const FamilyTables& family, bool registerStored);

}  // namespace morvel::exchange
