// What a receiving bar takes, and into which tables.
#pragma once

#include <vector>

#include "progs/exchange/manifest.h"

namespace morvel::exchange {

// A table of a package, and the table of ours that it goes into.
struct Route {
    const survey::TableDef* source;
    const survey::TableDef* target;  // null: the other-personnel table of its unit's level
};

struct Intake {
    // The school or county tables of a kind, with their register.
    static Intake whole(const survey::Kind& kind, survey::Family family) { return {&kind, family}; }
    static Intake unconditional(const survey::Kind& kind, survey::Family family) {
        return {&kind, family, nullptr, false};
    }
    static Intake single(const survey::TableDef& table) { return {table.kind, table.family, &table}; }
    static Intake otherPersonnel();

    // The register of the units that the bar takes: of other personnel, the supervisor register.
    const survey::TableDef& unitRegister() const;

    // A register comes first. An Error that gives the reason if the package is not for this bar.
    std::vector<Route> routes(const Manifest& manifest) const;

    const survey::Kind* kind;
    survey::Family family;
    const survey::TableDef* only = nullptr;
    // Requires the receiver's survey year, codes of its area, and registered units.
    bool conditional = true;
};

}  // namespace morvel::exchange
