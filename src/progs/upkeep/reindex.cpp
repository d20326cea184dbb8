/*
 * Rebuilds indexes table by table and makes missing tables anew. reindex() collects failures and
 * goes on, while recreate() lets an error through to its caller. Both end by completing the row
 * catalogue.
 */
#include "progs/upkeep/reindex.h"

#include "store/error.h"
#include "store/transaction.h"
#include "survey/first_start.h"

namespace morvel::upkeep {
namespace {

using survey::Family;
using survey::TableDef;

// The supervisor register is compared by address, so it is visited whatever its kind.
survey::TableList tablesToVisit(const TableDef& unitRegister) {
    survey::TableList tables = survey::tablesWithRegister(*unitRegister.kind, unitRegister.family);
    for (const TableDef& table : survey::allTables()) {
        const bool shared = table.family != Family::School && table.family != Family::County;
        if (shared && (table.kind == unitRegister.kind || &table == &survey::supervisorRegister())) {
            tables.push_back(&table);
        }
    }
    return tables;
}

}  // namespace

Reindexed reindex(survey::Session& session, const TableDef& unitRegister) {
    const survey::TableList tables = tablesToVisit(unitRegister);
    Reindexed result;
    std::size_t visited = 0;
    for (const TableDef* table : tables) {
        session.progress().report(table->caption, visited++, tables.size());
        // The try block is inside the loop, so that one damaged table does not keep the others
        // from being done. Tables of the register's family are rebuilt in any case, shared ones
        // only if they have no index.
        try {
            if (!session.exists(*table)) {
                result.missing.push_back(table);
            } else if (table->family == unitRegister.family || !session.open(*table).hasIndex()) {
                session.store().reindex(table->path);
                ++result.tables;
            }
        } catch (const Error& error) {
            result.failures << error.message();
        }
    }
    try {
        survey::completeCatalogue(session.store());
    } catch (const Error& error) {
        result.failures << error.message();
    }
    return result;
}

void recreate(survey::Session& session, const survey::TableList& tables) {
    store::Transaction transaction(session.store());
    for (const TableDef* table : tables) {
        if (!session.exists(*table)) {
            transaction.create(table->path, table->schema());
        }
    }
    transaction.commit();
    // This works on the store and not on the transaction, so the new tables have to be committed
    // first.
    survey::completeCatalogue(session.store());
}

}  // namespace morvel::upkeep
