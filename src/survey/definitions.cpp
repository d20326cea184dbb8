/*
 * Looks tables up in one library that is built on first use and then shared, so callers can hold
 * pointers to its tables and compare them by address. Lookups by name end in findTable, which
 * gives null for an unknown code, while table() turns that into an Error. The functions for
 * registers and twins only compose a code and pass it on, whereas tablesOf filters all tables in
 * their stored order.
 */
#include "survey/definitions.h"

#include <algorithm>

#include "store/error.h"
#include "survey/table_library.h"

namespace morvel::survey {
namespace {

const TableLibrary& definitions() {
    // A constructor that throws leaves the static unset, so the next call tries the loading again.
    static const TableLibrary loaded;
    return loaded;
}

}  // namespace

const std::deque<TableDef>& allTables() {
    return definitions().tables;
}

const TableDef* findTable(const QString& name) {
    // "\Morvel\data\ZZ\ZZdata\Zxj2.dbf" ends as "zxj2". A bare code has neither slash, so both
    // searches give -1 and mid(0) keeps it whole.
    QString code = name.mid(std::max(name.lastIndexOf('\\'), name.lastIndexOf('/')) + 1).trimmed().toLower();
    if (code.endsWith(".dbf")) {
        code.chop(4);
    }
    return definitions().byCode.value(code);
}

const TableDef& table(const QString& name) {
    const TableDef* found = findTable(name);
    if (!found) {
        throw Error("没有这张表：" + name);
    }
    return *found;
}

TableList tablesOf(const Kind& kind, Family family) {
    TableList list;
    for (const TableDef& table : allTables()) {
        // The kind is compared by address, so it must be the element of kinds() itself and not a
        // copy.
        if (table.kind == &kind && table.family == family && !table.isRegister()) {
            list.push_back(&table);
        }
    }
    return list;
}

const TableDef& registerOf(const Kind& kind, Family family) {
    return registerOfPrefix(kind.prefix(family));
}

const TableDef& registerOfPrefix(const QString& prefix) {
    return table(prefix + "11");
}

const TableDef& registerOf(const TableDef& table) {
    return survey::table(table.registerCode);
}

const TableDef& twinOf(const TableDef& table, Family family) {
    // From pxj31, Family::County leads to "pfj" and the same number. The table must have a kind,
    // as it is dereferenced here.
    return survey::table(table.kind->prefix(family) + table.number);
}

TableList tablesWithRegister(const Kind& kind, Family family) {
    TableList list = tablesOf(kind, family);
    list.insert(list.begin(), &registerOf(kind, family));
    return list;
}

TableList transcriptionsOf(const Kind& kind, Family family) {
    TableList list;
    for (const TableDef* source : tablesOf(kind, family)) {
        if (const TableDef* transcription = findTable("gl" + source->code)) {
            list.push_back(transcription);
        }
    }
    return list;
}

const TableDef& supervisorRegister() {
    // Asked for every unit that a package holds.
    static const TableDef& found = table("xxjdm");
    return found;
}

TableList otherPersonnelTables() {
    return {&table("jyjf"), &table("jyjf_省"), &table("jyjf_地"), &table("jyjf_县"), &table("jyjf_乡")};
}

}  // namespace morvel::survey
