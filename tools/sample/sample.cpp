/*
 * Writes a whole sample into a session's store. The models, places, schools and units are first
 * built in memory; then all tables are written in one transaction, and the session's years and
 * selection are set after its commit. School tables and population sums are worked out from the
 * same list of schools, each a model times its multiple, which is what keeps them consistent. The
 * header fields of the rows are copied from the register records.
 */
#include "sample/sample.h"

#include "sample/registers.h"
#include "store/error.h"
#include "store/transaction.h"

namespace morvel::sample {
namespace {

using namespace survey;

using Rows = std::vector<store::Record>;

// Every row of the table gets a record, also one without figures. Figures count rows from 1 and
// the vector from 0; the cells are not checked here, because readFigures() has refused those
// outside the table.
Rows rowsOf(const TableDef& table, const store::Schema& schema, const Figures& figures, int multiple) {
    Rows rows(table.rowCount(), store::Record(schema));
    for (int row = 1; row <= table.rowCount(); ++row) {
        rows[row - 1].setText("bh", rowCode(row));
        rows[row - 1].setText("bhname", table.rows[row - 1]);
    }
    for (const auto& [cell, figure] : figures) {
        rows[cell.first - 1].setNumber(columnField(cell.second), figure * multiple);
    }
    return rows;
}

// `entry` is a register's record, from which the rows take their header fields.
void appendRows(store::TableEdit& edit, Rows& rows, const store::Record& entry) {
    // The rows are reused from one entry to the next: the new header fields go over the old ones
    // and the figures stay.
    for (store::Record& row : rows) {
        row.copyFrom(entry);
        edit.append(row);
    }
}

void writeSchoolTable(store::TableEdit& edit, const TableDef& table, const std::vector<School>& schools) {
    // Schools of one model and size differ in their header fields only.
    std::map<std::pair<const ModelSchool*, int>, Rows> prepared;
    for (const School& school : schools) {
        const ModelSchool& model = *school.model;
        // Models are told apart by address, which holds because fill() keeps their vector
        // unchanged. An empty entry has not been prepared yet.
        Rows& rows = prepared[{&model, school.multiple}];
        if (rows.empty()) {
            const auto figures = model.tables.find(table.code);
            // A model without this table still gets all its rows, with no figures in them. Tables
            // listed as unscaled keep the model's figures whatever the multiple.
            rows = rowsOf(table, edit.schema(), figures == model.tables.end() ? Figures() : figures->second,
                          model.unscaled.contains(table.code) ? 1 : school.multiple);
        }
        appendRows(edit, rows, school.record);
    }
}

void writePopulation(store::TableEdit& edit, const TableDef& table, const Rows& units,
                     const std::vector<School>& schools) {
    std::map<QString, Figures> sums;
    for (const School& school : schools) {
        const int location = school.record.text("xz").right(1).toInt();
        for (const Level level : {Level::Province, Level::District, Level::County}) {
            // Each school is added to its province, its district and its county, so a higher
            // unit's figures equal the sum of those below it.
            Figures& sum = sums[unitCode(school.record.text("xxdm"), level)];
            for (const auto& [cell, figure] : school.model->population) {
                sum[cell] += figure * school.multiple;
                // Location 1 goes to columns 3 and 4, location 2 to 5 and 6, location 3 to 7 and
                // 8. With a multiple of 2, 50 girls in location 3 add 100 to column 2 and to
                // column 8.
                sum[{cell.first, cell.second + 2 * location}] += figure * school.multiple;
            }
        }
    }
    for (const store::Record& unit : units) {
        // A unit without schools gets an empty entry here, and so rows without figures.
        Rows rows = rowsOf(table, edit.schema(), sums[unit.text("distcode")], 1);
        appendRows(edit, rows, unit);
    }
}

// The province, then each district followed by its counties.
Rows supervisorsOf(const std::vector<Place>& counties) {
    Rows units{unitRecord(province())};
    QString lastDistrict;
    for (const Place& county : counties) {
        const Place district = districtOf(county);
        // exchange() stores the new district and returns the former one, so a district is added
        // when it first appears. The counties must be in code order, or a district would be added
        // twice.
        if (std::exchange(lastDistrict, district.code) != district.code) {
            units.push_back(unitRecord(district));
        }
        units.push_back(unitRecord(county));
    }
    return units;
}

void writeUnits(store::Transaction& transaction, const Kind& kind, const Rows& units) {
    for (const store::Record& unit : units) {
        const QString code = unit.text("distcode");
        // The supervisor register is shared by all kinds, so a unit may be there from another
        // sample and is replaced by its code. The county register belongs to this kind and has
        // just been emptied, so there the unit is appended.
        transaction.edit(supervisorRegister().path).replace(code, {unit});
        if (levelOf(code) == Level::County) {
            transaction.edit(registerOf(kind, Family::County).path).append(unit);
        }
    }
}

void emptyTables(store::Transaction& transaction, const Kind& kind) {
    for (const Family family : {Family::School, Family::County, Family::Comprehensive}) {
        for (const TableDef* table : tablesWithRegister(kind, family)) {
            transaction.create(table->path, table->schema());
        }
    }
}

}  // namespace

void fill(Session& session, const Kind& kind, int schoolCount) {
    // The upper limit also keeps the six-digit numbers in the school register distinct.
    if (schoolCount < 1 || schoolCount > kMostSchools) {
        throw Error(QString("学校数应在 1 到 %1 之间").arg(kMostSchools));
    }
    const std::vector<ModelSchool> models = modelSchools(kind);
    const std::vector<Place> places = counties(schoolCount);
    const std::vector<School> schools = registerSchools(kind, models, places, schoolCount);
    const Rows units = supervisorsOf(places);

    store::Transaction transaction(session.store());
    // This has to come before the other writes, which add their records to the emptied tables.
    emptyTables(transaction, kind);
    writeUnits(transaction, kind, units);
    store::TableEdit& schoolRegister = transaction.edit(registerOf(kind, Family::School).path);
    for (const School& school : schools) {
        schoolRegister.append(school.record);
    }
    for (const TableDef* table : tablesOf(kind, Family::School)) {
        writeSchoolTable(transaction.edit(table->path), *table, schools);
    }
    if (const TableDef* table = populationTable(kind)) {
        writePopulation(transaction.create(table->path, table->schema()), *table, units, schools);
    }
    transaction.commit();

    // The session is changed only after the commit, so an error before that leaves its years and
    // selection alone. places has at least one county, so front() is valid.
    session.year1().set({{"year1", "2005"}, {"year2", "2006"}});
    session.flag1().set({{"schooltype", kind.letter},
                         {"level1", "2"},
                         {"level2", "2"},
                         {"dist1", kProvinceCode},
                         {"dist2", districtOf(places.front()).code},
                         {"dist3", places.front().code}});
}

}  // namespace morvel::sample
