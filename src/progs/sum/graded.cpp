#include <map>
#include <set>

#include "progs/sum/generators.h"
#include "progs/sum/lines.h"
#include "progs/sum/population_table.h"
#include "progs/sum/summer.h"
#include "progs/sum/writing.h"
#include "progs/sum/written_rows.h"
#include "survey/session.h"

namespace morvel::sum {
namespace {

using survey::Family;
using survey::TableDef;

// One county table on its way.
struct Written {
    const TableDef& table;
    RowNames names;
    PopulationTable population;
    std::map<QString, RowsDigest> areas;  // what was written of each
};

// A unit of an earlier run that has no school now, and the tables that held its rows.
struct GoneUnit {
    QString name;
    QStringList removedFrom;
    QStringList keptIn;  // where its rows are not what the run wrote
};

// Sums the schools of each area at the chosen level into the county tables, one unit an area.
class Grader {
public:
    Grader(Run& run, const std::vector<Map>& maps, survey::Level level)
        : run_(run), level_(level), summer_(run, maps, level) {}

    void add(const Map& map);
    void finish(const TableDef& unitRegister);
    // What the run made and removed, for a clerk who cannot read its report; empty if it wrote nothing.
    QString outcome() const;

private:
    void addFace(const Map& map);
    bool admit(const QString& area);
    void write(Written& written, const QString& area, Grid figures);
    void registerAreas(const TableDef& unitRegister);
    std::set<QString> withSchools(const TableDef& unitRegister, const std::set<QString>& units);
    void removeGoneUnits(const TableDef& unitRegister, WrittenRows& written);
    void noteWritten(const TableDef& unitRegister, WrittenRows& written);

    Run& run_;
    survey::Level level_;
    Summer summer_;
    std::vector<Written> tables_;
    std::vector<const TableDef*> reached_;  // the county tables of the run, written or not
    bool withFace_ = false;
    std::map<QString, RowsDigest> registered_;
    std::set<QString> areas_;
    QStringList removals_;  // a line for each unit whose rows the run removed
    const TableDef* unitRegister_ = nullptr;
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
    reached_.push_back(&target);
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
    withFace_ = true;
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
    appendRows(table, run_.areaUnit(area), written.names, figures, &written.areas[area]);
}

// The county checks want a unit in every table, so an area that one table's sources lack gets zeros there.
void Grader::finish(const TableDef& unitRegister) {
    unitRegister_ = &unitRegister;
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
    WrittenRows written(run_.session().store());
    removeGoneUnits(unitRegister, written);
    noteWritten(unitRegister, written);
    written.save(run_.transaction());
}

void Grader::registerAreas(const TableDef& unitRegister) {
    const store::Table registered = run_.open(unitRegister);
    store::TableEdit& edit = run_.edit(unitRegister);
    for (const QString& area : areas_) {
        if (const auto supervisor = run_.areaRecord(area)) {
            const store::Record record(edit.schema(), *supervisor);
            edit.replace(area, {record});
            registered_[area].add(record);
        } else if (registered.find(area).empty()) {
            store::Record record(edit.schema());
            record.setText("distcode", area);
            edit.append(record);
            registered_[area].add(record);
        }
    }
}

// Of `units`, those that a school of the kind's school register lies in, with or without figures.
std::set<QString> Grader::withSchools(const TableDef& unitRegister, const std::set<QString>& units) {
    std::set<QString> found;
    const TableDef& schools = survey::registerOf(*unitRegister.kind, Family::School);
    if (run_.session().store().exists(schools.path)) {
        const store::Table table = run_.open(schools);
        const store::Field& code = table.field(schools.codeField());
        for (const store::RecordView school : table) {
            if (const QString unit = survey::unitCode(school.text(code), level_); units.contains(unit)) {
                found.insert(unit);
            }
        }
    }
    return found;
}

// A unit of the run's level in the user's area that has no school now loses the rows that an earlier run
// wrote for it, and only those: rows that came from elsewhere, or were changed since, stay, and a line says
// so. Where any stay, so does the unit's register entry, which names them.
void Grader::removeGoneUnits(const TableDef& unitRegister, WrittenRows& written) {
    std::vector<const TableDef*> targets = reached_;
    if (withFace_) {
        targets.push_back(&unitRegister);
    }
    const QString area = run_.session().userArea();
    // The rows of each unit that this run did not write, table by table.
    std::map<const TableDef*, std::map<QString, RowsDigest>> rows;
    std::map<QString, GoneUnit> gone;
    for (const TableDef* target : targets) {
        const store::Table table = run_.open(*target);
        const store::Field& code = table.field("distcode");
        std::string_view previous;
        RowsDigest* digest = nullptr;
        for (const store::RecordView row : table) {
            if (const std::string_view bytes = row.bytes(code); bytes != previous) {
                previous = bytes;
                const QString unit = row.text(code);
                const bool left = survey::isAreaCode(unit) && survey::levelOf(unit) == level_ &&
                                  unit.startsWith(area) && !areas_.contains(unit);
                digest = left ? &rows[target][unit] : nullptr;
                if (left && gone[unit].name.isEmpty()) {
                    gone[unit].name = row.text("distname").trimmed();
                }
            }
            if (digest) {
                digest->add(row);
            }
        }
    }
    if (gone.empty()) {
        return;
    }
    std::set<QString> units;
    for (const auto& [unit, found] : gone) {
        units.insert(unit);
    }
    for (const QString& unit : withSchools(unitRegister, units)) {
        gone.erase(unit);
    }
    for (const TableDef* target : targets) {
        std::set<QString> own;
        for (const auto& [unit, digest] : rows[target]) {
            if (!gone.contains(unit)) {
                continue;
            }
            // The register comes last: a unit whose rows stay in any table stays in it too.
            if (target == &unitRegister && !gone[unit].keptIn.isEmpty()) {
                continue;
            }
            if (written.wrote(*target, unit, digest)) {
                own.insert(unit);
                gone[unit].removedFrom << target->code;
            } else {
                gone[unit].keptIn << target->code;
            }
        }
        if (!own.empty()) {
            const store::Field& code = run_.open(*target).field("distcode");
            run_.edit(*target).removeIf(
                [&](const store::RecordView& old) { return own.contains(old.text(code)); });
            for (const QString& unit : own) {
                written.forget(*target, unit);
            }
        }
    }
    for (const auto& [unit, tables] : gone) {
        if (!tables.removedFrom.isEmpty()) {
            removals_ << lines::goneUnitRemoved(unit, tables.name, tables.removedFrom.join("、"));
            run_.say(removals_.back());
        }
        if (!tables.keptIn.isEmpty()) {
            run_.say(lines::goneUnitKept(unit, tables.name, tables.keptIn.join("、")));
        }
    }
}

void Grader::noteWritten(const TableDef& unitRegister, WrittenRows& written) {
    for (const Written& table : tables_) {
        for (const auto& [area, rows] : table.areas) {
            written.note(table.table, area, rows);
        }
    }
    for (const auto& [area, rows] : registered_) {
        written.note(unitRegister, area, rows);
    }
}

QString Grader::outcome() const {
    QStringList made;
    for (const Written& written : tables_) {
        made << written.table.code;
    }
    if (!registered_.empty()) {
        made << unitRegister_->code;
    }
    QStringList said;
    if (!made.isEmpty()) {
        said << QString("已生成 %1 个表：%2。").arg(made.size()).arg(made.join("、"));
    }
    for (const QString& removal : removals_) {
        said << removal + "。";
    }
    return said.join('\n');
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
    // The tables are written, whatever becomes of the report, and the clerk must not believe otherwise.
    try {
        session.messages().save();
    } catch (const Error& error) {
        const QString outcome = grader.outcome();
        throw outcome.isEmpty() ? error : Error(outcome + "\n\n分级汇总报告未能保存：" + error.message());
    }
}

}  // namespace morvel::sum
