/*
 * A unit counts as surplus when looking up its code finds nothing in any table of its family. One
 * function writes the surplus records to a work table, and another reads them back later without
 * repeating the search.
 */
#include "progs/upkeep/surplus.h"

#include <algorithm>

#include "store/transaction.h"

namespace morvel::upkeep {
namespace {

QString workTable(const survey::TableDef& unitRegister) {
    return unitRegister.kind->localFolder() + "/" + unitRegister.kind->folder + "ddm";
}

}  // namespace

Selection surplusCodes(survey::Session& session, const survey::TableDef& unitRegister) {
    std::vector<store::Table> tables;
    for (const survey::TableDef* table : survey::tablesOf(*unitRegister.kind, unitRegister.family)) {
        tables.push_back(session.open(*table));
    }
    // The opened tables are held in the selection by value, but the register's definition only by
    // reference, so that definition must outlive the selection.
    return [tables, &unitRegister](const store::Table& units) {
        const store::Field& codeField = units.field(unitRegister.codeField());
        return units.ordered().where([&](const store::RecordView& unit) {
            const QString code = unit.text(codeField);
            return std::ranges::all_of(
                tables, [&code](const store::Table& table) { return table.find(code).empty(); });
        });
    };
}

void detectSurplusCodes(survey::Session& session, const survey::TableDef& unitRegister) {
    const store::Table units = session.open(unitRegister);
    store::Transaction transaction(session.store());
    // The work table takes the register's own schema, so that its records can be appended as they
    // stand.
    store::TableEdit& found = transaction.create(workTable(unitRegister), units.schema());
    for (const store::RecordView unit : surplusCodes(session, unitRegister)(units)) {
        found.append(unit);
    }
    transaction.commit();
}

store::RecordList detectedSurplusCodes(survey::Session& session, const survey::TableDef& unitRegister) {
    const QString path = workTable(unitRegister);
    // Until a detection has made the work table, the result is an empty list and not an error.
    return session.store().exists(path) ? session.store().open(path).stored() : store::RecordList();
}

}  // namespace morvel::upkeep
