/*
 * Pairs the tables of a package with the tables of ours that they go into. Intake::routes puts
 * each manifest entry through routeOf, keeps those of the bar's own kind and refuses a package
 * that leaves nothing to take. The routes keep the manifest's order, so a register comes first
 * only because Manifest::parse put it there.
 */
#include "progs/exchange/intake.h"

#include "store/error.h"
#include "survey/definitions.h"

namespace morvel::exchange {
namespace {

using survey::Family;
using survey::TableDef;

std::optional<Route> routeOf(const TableDef& source, const Intake& intake) {
    // Definitions are compared by address, and a single table is taken into itself, past the
    // family rules below.
    if (intake.only) {
        return &source == intake.only ? std::optional(Route{&source, &source}) : std::nullopt;
    }
    // A unit's sums are its county tables at the level above.
    if (source.family == Family::Comprehensive && intake.family == Family::County) {
        // The sum table and the county table share their number and differ in the prefix; a sum
        // without such a county table is passed over.
        const TableDef* target = survey::findTable(source.kind->prefix(Family::County) + source.number);
        return target ? std::optional(Route{&source, target}) : std::nullopt;
    }
    if (source.family == Family::Transcription) {
        // Only the school menus show the transcriptions of school tables.
        const bool shown =
            intake.family == Family::School || (intake.family == Family::County && !source.hasSchools());
        return shown ? std::optional(Route{&source, &source}) : std::nullopt;
    }
    if (source.family != intake.family || source.population) {
        return std::nullopt;
    }
    // The sender's total is one unit among others to us, not our total.
    return Route{&source, &source == survey::otherPersonnelTables().front() ? nullptr : &source};
}

}  // namespace

const TableDef& Intake::unitRegister() const {
    return family == Family::Other ? survey::supervisorRegister() : survey::registerOf(*kind, family);
}

Intake Intake::otherPersonnel() {
    return {survey::otherPersonnelTables().front()->kind, Family::Other};
}

std::vector<Route> Intake::routes(const Manifest& manifest) const {
    std::vector<Route> found;
    for (const Manifest::Entry& entry : manifest.tables) {
        if (const std::optional<Route> route = routeOf(*entry.table, *this);
            route && entry.table->kind == kind) {
            found.push_back(*route);
        }
    }
    // The supervisor register alone brings no other personnel, so this bar refuses it, unless the
    // bar takes that one table.
    const bool onlySupervisors =
        family == Family::Other && !only && found.size() == 1 && found[0].source->isRegister();
    if (found.empty() || onlySupervisors) {
        throw Error(QString("内容是“%1”，不是这里要接收的表").arg(manifest.contents()));
    }
    return found;
}

}  // namespace morvel::exchange
