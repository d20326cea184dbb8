/*
 * Holds the layouts of the shared local tables in one list, from which their schemas and keys are
 * taken. openShared() makes a missing table from the entry that the end of its path names, and
 * Session looks up keys in the same list. The digest helpers share one key layout: gradedKey()
 * builds it, and forgetGraded() cuts the unit's code back out.
 */
#include "survey/shared_tables.h"

#include <algorithm>

#include "survey/area_code.h"
#include "survey/text_fields.h"

namespace morvel::survey {

// Built on the first call and kept until the program ends, so the references that sharedSchema()
// returns stay valid. Where a Schema gets a second list, that names its key, as "tabcode" and "bh"
// together for bhxxj.
const std::vector<SharedTable>& sharedTables() {
    using store::Field;
    using store::Schema;
    // Widths count GBK bytes: setSetting() compares a value's GBK length with the 254 of its
    // field.
    const auto code = [](const char* name) { return Field::text(name, kCodeLength); };
    const auto name = [](const char* name) { return Field::text(name, kNameWidth); };
    const auto text = Field::text;

    static const std::vector<SharedTable> tables{
        {"flag1",
         Schema({text("schooltype", 1), text("level1", 1), text("level2", 1), code("dist1"), code("dist2"),
                 code("dist3")}),
         true},
        {"xxflag1",
         Schema({code("xxdm"),
                 name("xxmc"),
                 text("xz", 4),
                 text("xzxx", 1),
                 text("xxsx", 20),
                 text("gdnz", 1),
                 text("rxnl", 2),
                 code("distcode"),
                 name("distname"),
                 text("sxcode", 10),
                 code("combxxdm"),
                 code("combdist"),
                 Field::logical("savecod1"),
                 text("deltab", 60),
                 text("sendbs", 3),
                 text("lb", 40),
                 text("bb", 20),
                 text("cx", 6),
                 text("xzxxmc", 14),
                 name("xxdmname")}),
         true},
        {"xxflag2", Schema({code("distcode")}), true},
        {"xxdm1",
         Schema({code("chkxxdm"), code("chkdist"), text("chkform", 20), code("delxxdm"), code("deldist"),
                 code("xxdm"), code("distcode")}),
         true},
        {"year1", Schema({text("year1", 4), text("year2", 4)}), true},
        {"xxerr1", Schema({text("xx", 254)})},
        // What a committed run leaves the next start to say, and the report that goes with it, until the run
        // has come to its end.
        {"xxerr2", Schema({text("xx", 254)})},
        {"bhxxj", Schema({text("tabcode", 6), text("bh", 2), name("bhname")}, {"tabcode", "bh"})},
        {"combtemp", Schema({code("xxdm"), name("xxmc"), code("distcode"), name("distname")})},
        {"senders", Schema({text("unit", 17), text("source", 16), text("made", 24), text("withdrawer", 16),
                            text("withdrawn", 24), text("replaced", 16), text("tabcode", 6),
                            text("madeby", 16), text("newcode", 12)},
                           {"unit"})},
        {"takings", Schema({text("unit", 20), text("package", 32), text("source", 16), text("made", 24),
                            text("tables", 254), text("flags", 4), text("seq", 10), text("newcode", 12)},
                           {"unit"})},
        {kGradedTable, Schema({text("unit", 18), text("rows", 32)}, {"unit"})},
        {"settings", Schema({text("name", 30), text("value", 254)}, {"name"})},
    };
    return tables;
}

const store::Schema& sharedSchema(const QString& name) {
    return std::ranges::find(sharedTables(), name, &SharedTable::name)->schema;
}

QString sharedPath(const QString& name) {
    return "data/xx/xxlocal/" + name;
}

store::Table openShared(store::Store& store, const QString& path) {
    // The last part of the path picks the schema, "flag1" for "data/xx/xxlocal/flag1", so the path
    // must end in a listed name.
    if (!store.exists(path)) {
        store.create(path, sharedSchema(path.section('/', -1)));
    }
    return store.open(path);
}

namespace {

constexpr int kGradedTableWidth = 6;

}  // namespace

// "pxj31" and "330102" give "pxj31 330102". Padding does not shorten, so a table code of more than
// six characters would shift the unit's code away from where forgetGraded() looks for it.
QString gradedKey(const QString& table, const QString& unit) {
    return table.leftJustified(kGradedTableWidth) + unit;
}

void forgetGraded(store::Store& store, store::Transaction& transaction, const std::set<QString>& units) {
    const QString path = sharedPath(kGradedTable);
    // exists() rather than openShared(), which would make a missing table just to remove nothing
    // from it.
    if (units.empty() || !store.exists(path)) {
        return;
    }
    const store::Field& key = store.open(path).field("unit");
    // Only staged here: the digests go when the caller commits. What follows the first six
    // characters is compared as a whole, so a unit loses its digests for every table, and a code
    // that merely begins alike keeps its own.
    transaction.edit(path).removeIf([&](const store::RecordView& digest) {
        return units.contains(digest.text(key).mid(kGradedTableWidth));
    });
}

}  // namespace morvel::survey
