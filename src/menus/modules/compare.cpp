// The comparisons with last year's data, and the rates by province.
#include "forms/compare/warning_values_form.h"
#include "forms/viewer/table_viewer.h"
#include "menus/modules.h"
#include "progs/compare/formats.h"
#include "progs/compare/rates.h"
#include "progs/compare/totals.h"
#include "survey/session.h"

namespace morvel::menus {
namespace {

using survey::Family;
using survey::Kind;

// Of the units that a rate may count twice, at most this many are named, in one message each.
constexpr int kMostNamed = 10;

void showComparison(Desk& desk, const Kind& kind, Family family) {
    const survey::TableDef& table = compare::comparisonTable(kind, family);
    desk.open<forms::TableViewer>(table.caption, table, desk.session().open(table).stored());
}

void addComparisons(Modules& modules, const Kind& kind) {
    modules.add("flag2" + kind.letter,
                [&kind](Desk& desk, const Args&) { desk.open<forms::WarningValuesForm>(kind); });
    // For schools one module both tabulates and shows the comparison. For counties "chk...fhis1"
    // only tabulates, and "sndzxf" shows the table.
    modules.add("sndzq" + kind.folder, [&kind](Desk& desk, const Args&) {
        desk.session().lookFor(survey::tablesWithRegister(kind, Family::School));
        desk.longRun("duizhao", [&] { compare::tabulate(desk.session(), kind, Family::School); });
        showComparison(desk, kind, Family::School);
    });
    modules.add("chk" + kind.letter + "fhis1", [&kind](Desk& desk, const Args&) {
        desk.session().lookFor(survey::tablesWithRegister(kind, Family::County));
        compare::tabulate(desk.session(), kind, Family::County);
    });
    modules.add("chk" + kind.folder + "his", [&kind](Desk& desk, const Args&) {
        desk.session().lookFor(survey::tablesWithRegister(kind, Family::School));
        compare::reportGrowth(desk.session(), kind, Family::School);
    });
    modules.add("chk" + kind.letter + "fhis", [&kind](Desk& desk, const Args&) {
        desk.session().lookFor(survey::tablesWithRegister(kind, Family::County));
        compare::reportGrowth(desk.session(), kind, Family::County);
    });
}

}  // namespace

void addCompareModules(Modules& modules) {
    for (const Kind& kind : survey::kinds()) {
        // A kind without totals gets none of these modules, so a menu line that named one would
        // fail on loading.
        if (compare::hasTotals(kind)) {
            addComparisons(modules, kind);
        }
    }
    modules.add("sndzxf", [](Desk& desk, const Args&) {
        // The module's name holds no kind, so the kind is read at the click from the first letter
        // of `sendbs`.
        showComparison(desk, survey::kind(desk.session().xxflag1().text("sendbs").left(1)), Family::County);
    });
    // Names follow the order of rates(): the first is "checkxx01", the second "checkxx02".
    // Reordering that list would change what the names in the menus run. Each rate is held by
    // reference, so the list must outlive the modules.
    for (int number = 1; const compare::Rate& rate : compare::rates()) {
        modules.add(QString("checkxx0%1").arg(number++), [&rate](Desk& desk, const Args&) {
            // mid() copes with a list shorter than the limit: three units give three messages,
            // fourteen give ten. With none, only the closing note appears.
            for (const QString& unit : compare::workOut(desk.session(), rate).mid(0, kMostNamed)) {
                desk.informAfterwards("有的单位与其下级单位都有数据，各种率中可能重复计入，如：", unit);
            }
            desk.note("分省的各种率已算出，请在[数据管理]->[数据查看]->[查看数据库中的综表内容]中查看。");
        });
    }
}

}  // namespace morvel::menus
