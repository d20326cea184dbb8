#include "progs/exchange/verdict.h"

#include <algorithm>

namespace morvel::exchange {

bool Verdict::stands(const QString& package) const {
    return std::ranges::any_of(
        rows, [&](const auto& each) { return each.second && each.second->package == package; });
}

Verdict decide(const UnitEvidence& evidence, const FamilyTables& family, bool registerStored) {
    Verdict verdict;
    // A sender's newest package that speaks for the unit, where it does not hold it, withdraws the unit from
    // every older package of that sender; sums of its own unit, from its older sums alone.
    std::vector<const Hold*> counted;
    for (const Hold& hold : evidence.holds) {
        const Speech* newest = nullptr;
        for (const Speech& speech : evidence.speeches) {
            if (speech.taking.source == hold.taking.source && speech.own == hold.own &&
                (!newest || speech.taking.isNewerThan(newest->taking))) {
                newest = &speech;
            }
        }
        // The unconditional receive waives what was withdrawn before it.
        if (newest && newest->taking.isNewerThan(hold.taking) && !evidence.heldBy(newest->taking.package) &&
            !(hold.unconditional && newest->seq <= hold.seq)) {
            verdict.withdrawnBy.emplace(hold.taking.package, newest->taking);
        } else {
            counted.push_back(&hold);
        }
    }
    const auto decideTable = [&](const QString& table) {
        const Hold* best = nullptr;
        for (const Hold* hold : counted) {
            if (hold->holds(table) && (!best || hold->taking.isNewerThan(best->taking))) {
                best = hold;
            }
        }
        verdict.rows[table] = best ? std::optional(best->taking) : std::nullopt;
        return best;
    };
    for (const Hold& hold : evidence.holds) {
        std::vector<QString> held(hold.tables.begin(), hold.tables.end());
        held.insert(held.end(), hold.empty.begin(), hold.empty.end());
        for (const QString& table : hold.all ? family.tables : held) {
            if (!verdict.rows.contains(table)) {
                decideTable(table);
            }
        }
    }
    // Its tables stand only where its register row does.
    bool registered = registerStored;
    if (const auto found = verdict.rows.find(family.unitRegister); found != verdict.rows.end()) {
        const auto holder = std::ranges::find_if(
            counted, [&](const Hold* hold) { return found->second && hold->taking == *found->second; });
        registered = holder != counted.end() &&
                     ((*holder)->taking.isEarlier() ? registerStored
                                                    : (*holder)->tables.contains(family.unitRegister));
    }
    const bool forced = std::ranges::any_of(counted, [](const Hold* hold) { return hold->unconditional; });
    verdict.eligible = verdict.rows;
    if (!registered && !forced) {
        verdict.unregistered = true;
        for (auto& [table, standing] : verdict.rows) {
            standing.reset();
        }
    }
    return verdict;
}

}  // namespace morvel::exchange
