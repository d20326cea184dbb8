/*
 * Derives the print layouts from the survey's definitions, and the names of print tables by the
 * same scheme. printCode gives the stem of a name; an "e" before it and "gl", "jgl" or "x" after
 * it tell apart the layouts of a table, which share one print table. countyLayoutsOf spells these
 * names out again, so a change of prefix or suffix in the add functions must be made there too.
 */
#include "reports/layouts.h"

#include "store/error.h"
#include "survey/definitions.h"
#include "survey/shared_tables.h"

namespace morvel::reports {
namespace {

using Part = Layout::Part;
using survey::Family;
using survey::TableDef;

// Compares numbers and not definitions, so that a transcription table counts as first if it shares
// the number of the first county or school table.
bool isFirst(const TableDef& table) {
    const Family family = table.hasSchools() ? Family::School : Family::County;
    return table.number == survey::tablesOf(*table.kind, family).front()->number;
}

QString printCode(const TableDef& table) {
    if (table.number.isEmpty()) {
        return "pjyjf";
    }
    // Of the family only the side counts, school or county. Tables of one kind with the same
    // number on the same side therefore share a print code, and with it a print table.
    return "p" + table.kind->prefix(table.hasSchools() ? Family::School : Family::County) + table.number;
}

Layout layoutOf(const TableDef& table, const QString& name, const TableDef* face = nullptr) {
    const QString label =
        table.family == Family::Comprehensive ? table.kind->sign + "综" + table.number : table.label();
    return {.name = name, .label = label, .printTable = printTableOf(table), .face = face};
}

// A table that its definition splits gets a second layout for the remaining columns.
void addSplit(std::vector<Layout>& layouts, const TableDef& table, Layout layout) {
    // Set ahead of the test, so that both halves carry it: the leading one ends before this column
    // and the remaining one begins with it. 0 means that the table is not split.
    layout.continuesAt = table.continuesAt;
    if (table.continuesAt == 0) {
        layouts.push_back(layout);
        return;
    }
    layout.part = Part::Leading;
    layouts.push_back(layout);
    layout.name += "x";
    layout.part = Part::Remaining;
    // The face belongs above the first half only.
    layout.face = nullptr;
    layouts.push_back(layout);
}

void addSchoolLayouts(std::vector<Layout>& layouts, const survey::Kind& kind) {
    const TableDef& schools = survey::registerOf(kind, Family::School);
    Layout faceForm = layoutOf(schools, "e" + printCode(schools), &schools);
    faceForm.part = Part::Face;
    layouts.push_back(faceForm);

    const survey::TableList tables = survey::tablesOf(kind, Family::School);
    for (const TableDef* table : tables) {
        const QString code = printCode(*table);
        // Only the first table carries the school's face. This layout and the "e" one keep the
        // table whole; the "gl" one follows the split.
        layouts.push_back(layoutOf(*table, code, table == tables.front() ? &schools : nullptr));
        layouts.push_back(layoutOf(*table, "e" + code));
        if (table == tables.front()) {
            addSplit(layouts, *table, layoutOf(*table, code + "gl"));
        } else if (table->number == "99") {
            layouts.push_back(layoutOf(*table, code + "jgl"));
        }
    }
}

void addCountyLayouts(std::vector<Layout>& layouts, const survey::Kind& kind) {
    const TableDef& units = survey::registerOf(kind, Family::County);
    const survey::TableList tables = survey::tablesOf(kind, Family::Comprehensive);
    for (const TableDef* table : tables) {
        const QString name = "e" + printCode(*table);
        // Here the "e" layout is split as well, so the first table can yield four layouts: two
        // halves with the face on the leading one, and two "gl" halves without.
        addSplit(layouts, *table, layoutOf(*table, name, table == tables.front() ? &units : nullptr));
        if (table == tables.front()) {
            addSplit(layouts, *table, layoutOf(*table, name + "gl"));
        }
    }
}

std::vector<Layout> makeLayouts() {
    std::vector<Layout> layouts;
    const auto addCodeList = [&layouts](const QString& name) {
        // Code lists share a single print table, so the layout's name does not tell which register
        // it holds.
        layouts.push_back({name, "代码表", codeListPrintTable(), Part::CodeList});
    };
    for (const survey::Kind& kind : survey::kinds()) {
        addSchoolLayouts(layouts, kind);
        addCountyLayouts(layouts, kind);
        addCodeList("p" + kind.prefix(Family::School) + "dm");
        addCodeList("p" + kind.prefix(Family::County) + "dm");
    }
    addCodeList("pzgxxjdm");
    layouts.push_back({"epjyjf", "其他人员情况", printTableOf(survey::table("jyjf"))});
    return layouts;
}

}  // namespace

// Built at the first call and not changed afterwards, so references to its layouts stay valid.
const std::vector<Layout>& allLayouts() {
    static const std::vector<Layout> layouts = makeLayouts();
    return layouts;
}

QString printTableOf(const TableDef& table) {
    return table.kind->localFolder() + "/" + printCode(table);
}

QString codeListPrintTable() {
    return survey::sharedPath("prdm");
}

QString printTableAt(const QString& path) {
    // Takes the file name up to its first dot, in lower case: `C:\DATA\PXJ11.DBF` gives "/pxj11".
    // The slash makes the whole name count, so that "xj11" does not match "pxj11".
    const QString ending = "/" + path.section('\\', -1).section('.', 0, 0).toLower();
    for (const Layout& layout : allLayouts()) {
        // The print table of a face is searched too. A layout without one adds an empty name,
        // which cannot match, as the ending holds at least the slash.
        for (const QString& name :
             {layout.printTable, layout.face ? printTableOf(*layout.face) : QString()}) {
            if (name.endsWith(ending)) {
                return name;
            }
        }
    }
    throw Error(path + " 不是打印用表。");
}

QStringList countyLayoutsOf(const TableDef& table) {
    const bool listing = table.family == Family::Transcription;
    // For a transcription table the first one goes by its "gl" layout, which has no face; the
    // others have just the plain "e" layout.
    const QString name = "e" + printCode(table) + (listing && isFirst(table) ? "gl" : "");
    QStringList names{name};
    if (table.continuesAt) {
        // The leading half comes first, then the remaining one.
        names << name + "x";
    }
    return names;
}

}  // namespace morvel::reports
