#include <set>

#include "progs/sum/generators.h"
#include "progs/sum/population_table.h"
#include "progs/sum/summer.h"
#include "progs/sum/writing.h"

namespace morvel::sum {
namespace {

using survey::Family;
using survey::TableDef;

// One county table on its way.
struct Written {
    const TableDef& table;
    RowNames names;
    PopulationTable population;
    std::set<QString> areas;
};

// Sums the schools of each area at the chosen level into the county tables, one unit an area.
class Grader {
public:
    Grader(Run& run, const std::vector<Map>& maps, survey::Level level)
        : run_(run), level_(level), summer_(run, maps, level) {}

    void add(const Map& map);
    void finish(const TableDef& unitRegister);

private:
    void addFace(const Map& map);
    bool admit(const QString& area);
    void write(Written& written, const QString& area, Grid figures);
    void registerAreas(const TableDef& unitRegister);

    Run& run_;
    survey::Level level_;
    Summer summer_;
    std::vector<Written> tables_;
    std::set<QString> areas_;
};

void Grader::add(const Map& map) {
    const TableDef& comprehensive = survey::table(map.target);
    run_.need(survey::registerOf(*comprehensive.kind, Family::County));
    run_.need(survey::supervisorRegister());
    if (comprehensive.isRegister()) {
        addFace(map);
        return;
    }
    const TableDef& target = survey::table(comprehensive.sourceCode);
    const RowNames names = run_.rowNames(target);
    Sums sums = summer_.sum(map);
    run_.need(target);
    if (sums.areas.empty() && !map.mayBeEmpty) {
        run_.say(map.noDataLine);
        return;
    }
    tables_.push_back({target, names, PopulationTable(run_, map), {}});
    for (auto& [area, figures] : sums.areas) {
        if (admit(area)) {
            write(tables_.back(), area, std::move(figures));
        }
    }
}

void Grader::addFace(const Map& map) {
    const store::Table source = run_.open(survey::table(map.faceSource));
    if (source.empty()) {
        run_.say(map.noDataLine);
    }
    const Digest digest(SourceRecords(source), survey::significantDigits(level_), {});
    for (const QString& area : digest.areas()) {
        admit(survey::unitCode(area, level_));
    }
}

// Schools without a proper code make no unit; the line about the supervisor register shows their code.
bool Grader::admit(const QString& area) {
    run_.areaRecord(area);
    if (!survey::isAreaCode(area)) {
        return false;
    }
    areas_.insert(area);
    return true;
}

void Grader::write(Written& written, const QString& area, Grid figures) {
    store::TableEdit& table = run_.edit(written.table);
    written.population.fill(figures, written.names, area, area, table.schema());
    appendRows(table, run_.areaUnit(area), written.names, figures);
    written.areas.insert(area);
}

// The county checks want a unit in every table, so an area that one table's sources lack gets zeros there.
void Grader::finish(const TableDef& unitRegister) {
    for (Written& written : tables_) {
        for (const QString& area : areas_) {
            if (!written.areas.contains(area)) {
                write(written, area, Grid(written.table.rowCount(), written.table.columnCount()));
            }
        }
        store::TableEdit& edit = run_.edit(written.table);
        const store::Field& unit = edit.schema().field("distcode");
        edit.removeIf([&](const store::RecordView& old) { return areas_.contains(old.text(unit)); });
    }
    if (!areas_.empty()) {
        registerAreas(unitRegister);
    }
}

void Grader::registerAreas(const TableDef& unitRegister) {
    const store::Table registered = run_.open(unitRegister);
    store::TableEdit& edit = run_.edit(unitRegister);
    for (const QString& area : areas_) {
        if (const auto supervisor = run_.areaRecord(area)) {
            edit.replace(area, {store::Record(edit.schema(), *supervisor)});
        } else if (registered.find(area).empty()) {
            store::Record record(edit.schema());
            record.setText("distcode", area);
            edit.append(record);
        }
    }
}

}  // namespace

void grade(survey::Session& session, const survey::TableList& tables, survey::Level level) {
    Run run(session, tables.size());
    const std::vector<Map> maps = mapsOf(tables);
    Grader grader(run, maps, level);
    for (const Map& map : maps) {
        run.attempt(survey::table(map.target), [&] { grader.add(map); });
    }
    grader.finish(survey::registerOf(*tables.front()->kind, Family::County));
    run.commit();
}

}  // namespace morvel::sum
