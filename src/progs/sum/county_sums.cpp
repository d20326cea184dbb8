/*
 * Adds up tables of units by area in one pass over the source, then writes either one total or the
 * sum of each area. sumByArea does the reading for both: it picks out the units that meet a
 * condition and gathers their figures under the code of their area. The callers wrap the work in
 * Run::once and rewrite the target only after the source has been summed. The last unit read
 * travels along with the sums, because the stamp of the total is found by it.
 */
#include "progs/sum/county_sums.h"

#include <set>

#include "progs/sum/lines.h"
#include "progs/sum/row_adder.h"
#include "progs/sum/writing.h"
#include "survey/table_def.h"

namespace morvel::sum {
namespace {

using survey::TableDef;

struct UnitSums {
    AreaSums areas;
    QString lastUnit;  // whether or not it meets the condition
};

// In code order a unit's sub-units follow it directly.
void reportNesting(Run& run, const TableDef& source, const std::set<QString>& units) {
    // Each unit is compared only with the one just before it. A unit with several sub-units is
    // therefore named with the first of them, not once for each.
    QString previous;
    for (const QString& unit : units) {
        if (survey::isAreaCode(previous) && unit.startsWith(survey::areaPrefix(previous))) {
            run.say(lines::countedTwice(source.code.toUpper(), previous, unit));
        }
        previous = unit;
    }
}

UnitSums sumByArea(Run& run, const TableDef& source, survey::Level level, const UnitCondition& condition) {
    const store::Table table = run.open(source);
    const store::Field& code = table.field("distcode");
    const store::Field& attributes = table.field("sxcode");
    const RowAdder adder(run, source, table);
    UnitSums sums;
    std::set<QString> units;
    for (const store::RecordView record : table) {
        if (adder.isLeftover(record)) {
            continue;
        }
        const QString unit = record.text(code);
        // Noted before the condition is tested, so that a source whose units all fail it still
        // yields a unit. sumUnits relies on this to tell "nothing meets the condition" from "no
        // data".
        sums.lastUnit = unit;
        if (condition.admits(unit, record.text(attributes))) {
            units.insert(unit);
            const QString area = survey::unitCode(unit, level);
            // The first record of an area makes an empty grid of the source's size, and later ones
            // find it again.
            adder.add(record,
                      sums.areas.try_emplace(area, source.rowCount(), source.columnCount()).first->second);
        }
    }
    reportNesting(run, source, units);
    return sums;
}

}  // namespace

void copyOwnUnit(survey::Session& session, const TableDef& unitRegister, const TableDef& face) {
    Run::once(session, face,
              [&](Run& run) { writeFace(run, unitRegister, face, lines::noData(unitRegister.code)); });
}

void sumUnits(survey::Session& session, const TableDef& source, const TableDef& target,
              const UnitCondition& condition) {
    Run::once(session, target, [&](Run& run) {
        const RowNames names = run.rowNames(target);
        const UnitSums sums = sumByArea(run, source, survey::Level::Country, condition);
        run.need(target);
        // With no last unit either, nothing is said here: the line about missing data goes to
        // ownUnit below.
        if (sums.areas.empty() && !sums.lastUnit.isEmpty()) {
            run.say(lines::nothingMeetsCondition(source.code));
        }
        const Stamp stamp = run.ownUnit(sums.lastUnit, lines::noData(source.code));
        appendRows(run.rewrite(target), stamp, names, total(sums.areas, target));
    });
}

void transcribeUnits(survey::Session& session, const TableDef& source, const TableDef& target,
                     survey::Level level) {
    Run::once(session, target, [&](Run& run) {
        const RowNames names = run.rowNames(target);
        const UnitSums sums = sumByArea(run, source, level, {});
        if (sums.areas.empty()) {
            run.say(lines::noData(source.code));
        }
        writeTranscription(run, target, names, sums.areas);
    });
}

}  // namespace morvel::sum
