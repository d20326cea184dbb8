/*
 * Drives compiled checks over the units and moves their findings to the session's messages. Each
 * round picks the lowest code among the walks of the Checkers, checks that unit in the programs
 * that stand on it, and leaves the others waiting. Findings are handed over only after the last
 * unit, program by program, so an error midway adds none of them.
 */
#include "progs/check/run.h"

#include <deque>

#include "progs/check/checker.h"
#include "survey/shared_tables.h"

namespace morvel::check {
namespace {

using survey::Session;
using survey::TableDef;

constexpr std::size_t kUnitsPerReport = 512;

// As stored, blanks included.
std::optional<std::string> handedOverCode(Session& session, const TableDef& table, Units units) {
    if (units != Units::HandedOver) {
        return std::nullopt;
    }
    const store::Table handOver = session.store().open(survey::sharedPath("xxdm1"));
    const store::Field& field = handOver.field(table.hasSchools() ? "chkxxdm" : "chkdist");
    // An empty table gives blanks of the field's width rather than nullopt, which stands for a run
    // without a handed-over unit.
    return handOver.empty() ? std::string(field.width, ' ') : std::string(handOver.first()->bytes(field));
}

// The walk that stands on the lowest code still to be checked; null when all programs have ended.
const TableWalk* hindmost(const std::deque<Checker>& checkers) {
    const TableWalk* found = nullptr;
    for (const Checker& checker : checkers) {
        const TableWalk* walk = checker.walk();
        if (walk && (!found || walk->units().code() < found->units().code())) {
            found = walk;
        }
    }
    return found;
}

// The lines are those of one program after another. But the programs go through the units side by side, since
// they read each other's tables, and a unit's records are then fetched once.
void runTogether(Session& session, std::span<const Program> programs, Units units) {
    // There must be at least one program. The first one's table decides between chkxxdm and
    // chkdist for all of them, so they have to agree on having schools.
    const TableDef& first = programs[0].layout.table();
    TableWalks walks(session, handedOverCode(session, first, units),
                     units == Units::UsersArea ? gbk::encode(session.userArea()) : std::string());
    std::deque<Checker> checkers;
    for (const Program& program : programs) {
        checkers.emplace_back(program, walks);
    }
    for (std::size_t count = 0; const TableWalk* next = hindmost(checkers); ++count) {
        // A copy, so that the code stays the same through the round whatever the walks do. With
        // walks at 03, 05 and 03, the first and third are checked and the second waits.
        const std::string code(next->units().code());
        if (count % kUnitsPerReport == 0) {
            session.progress().report(programs.size() == 1 ? first.caption : gbk::decode(code),
                                      next->units().done(), next->units().total());
        }
        walks.reach(code);
        for (Checker& checker : checkers) {
            if (checker.walk() && checker.walk()->isAt(code)) {
                checker.checkUnit();
            }
        }
        walks.pass(code);
    }
    for (Checker& checker : checkers) {
        checker.findings().moveTo(session.messages());
    }
}

}  // namespace

void run(Session& session, const Program& program, Units units, Title title) {
    if (title == Title::Own) {
        std::string line;
        // No unit has been read yet, so the title gets empty Facts and cannot show a figure.
        program.title.print({}, line);
        session.messages().start(survey::kTitleIndent, gbk::decode(line));
    }
    runTogether(session, {&program, 1}, units);
}

void run(Session& session, const survey::TableList& tables, Units units, const CompileOptions& options) {
    std::vector<Program> programs;
    for (const TableDef* table : tables) {
        // All are compiled before the first unit is checked, so a mistake in one table's rules
        // stops the run at the start.
        programs.push_back(compile(*table, options));
    }
    if (!programs.empty()) {
        runTogether(session, programs, units);
    }
}

survey::TableList checkedTables(const survey::Kind& kind, survey::Family family) {
    survey::TableList tables = survey::tablesWithRegister(kind, family);
    std::erase_if(tables, [](const TableDef* table) { return table->unchecked; });
    return tables;
}

}  // namespace morvel::check
