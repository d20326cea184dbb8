/*
 * Runs the maps of the chosen tables over the schools, with one Run and one Summer shared by all
 * of them. runMaps tries a work function on each map and commits once after the last. Both work
 * functions take the sums first, then put the population figures into the finished grids, and
 * write at the end. They differ in that generateOne collapses the areas into one total, while
 * transcribeOne keeps them apart.
 */
#include "progs/sum/generators.h"

#include "progs/sum/map_library.h"
#include "progs/sum/population_table.h"
#include "progs/sum/summer.h"
#include "progs/sum/writing.h"
#include "survey/session.h"

namespace morvel::sum {
namespace {

using survey::TableDef;

void generateOne(Run& run, Summer& summer, const Map& map) {
    const TableDef& target = survey::table(map.target);
    // A register has no figures to sum, so it is written from its face source and leaves the
    // summer unused.
    if (target.isRegister()) {
        writeFace(run, survey::table(map.faceSource), target, map.noDataLine);
        return;
    }
    const RowNames names = run.rowNames(target);
    const Sums sums = summer.sum(map);
    const PopulationTable population(run, map);
    run.need(target);

    Grid figures = total(sums.areas, target);
    // The stamp must come before the population figures, which are looked up by its code. They go
    // into the total rather than the areas, so they belong to the user's own unit and are not
    // added up from its parts.
    const Stamp stamp = run.ownUnit(sums.lastSchool, map.noDataLine);
    store::TableEdit& table = run.rewrite(target);
    population.fill(figures, names, stamp.code, run.ownLevelName(), table.schema());
    appendRows(table, stamp, names, figures);
}

void transcribeOne(Run& run, Summer& summer, const Map& map) {
    const TableDef& target = survey::table("gl" + map.target);
    const RowNames names = run.rowNames(target);
    Sums sums = summer.sum(map);
    const PopulationTable population(run, map);
    // The line is only a message: the transcription is still written, even without areas.
    if (sums.areas.empty() && !map.mayBeEmpty) {
        run.say(map.noDataLine);
    }
    // A copy, because the table returned by `open` is gone after this line.
    const store::Schema schema = run.open(target).schema();
    for (auto& [area, figures] : sums.areas) {
        // Each area's population is looked up by the area's own code, unlike in generateOne.
        population.fill(figures, names, area, area, schema);
    }
    writeTranscription(run, target, names, sums.areas);
}

void runMaps(survey::Session& session, const survey::TableList& tables, survey::Level level,
             void (*work)(Run&, Summer&, const Map&)) {
    Run run(session, tables.size());
    const std::vector<Map> maps = mapsOf(tables);
    Summer summer(run, maps, level);
    for (const Map& map : maps) {
        // Each map is attempted under the name of its target table.
        run.attempt(survey::table(map.target), [&] { work(run, summer, map); });
    }
    run.commit();
}

}  // namespace

void generate(survey::Session& session, const survey::TableList& tables) {
    // The level only decides how the sums are grouped on the way, as generateOne adds the groups
    // together again.
    runMaps(session, tables, survey::Level::Country, generateOne);
}

void transcribe(survey::Session& session, const survey::TableList& tables, survey::Level level) {
    runMaps(session, tables, level, transcribeOne);
}

survey::TableList transcribedTables(const survey::Kind& kind) {
    survey::TableList tables = survey::tablesOf(kind, survey::Family::Comprehensive);
    // A table stays only if a definition exists under its code with "gl" in front, the one
    // transcribeOne writes to.
    std::erase_if(tables, [](const TableDef* table) { return !survey::findTable("gl" + table->code); });
    return tables;
}

survey::TableList gradedTables(const survey::Kind& kind) {
    survey::TableList tables = transcribedTables(kind);
    tables.insert(tables.begin(), &survey::registerOf(kind, survey::Family::Comprehensive));
    return tables;
}

QString titleCode(const TableDef& table) {
    // Read from the built-in maps, so no session is needed.
    return MapLibrary::builtIn().map(table.code).titleCode;
}

}  // namespace morvel::sum
