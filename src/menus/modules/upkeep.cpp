// Views of the tables, replacements, re-indexing, the survey year, and the ways out to the desktop.
#include "forms/upkeep/code_replacement_form.h"
#include "forms/upkeep/contact_form.h"
#include "forms/upkeep/name_replacement_form.h"
#include "forms/upkeep/reindexing.h"
#include "forms/upkeep/year_form.h"
#include "forms/viewer/table_viewer.h"
#include "forms/viewer/view_tables.h"
#include "menus/modules.h"
#include "progs/compare/rates.h"
#include "survey/session.h"

namespace morvel::menus {
namespace {

using forms::CodeReplacementForm;
using forms::ContactForm;
using survey::Family;
using survey::Kind;
using survey::TableDef;
using survey::TableList;
using Old = CodeReplacementForm::Old;

// The list is copied at registration, so this suits tables that stay the same while the program
// runs.
Modules::Operation tableView(const QString& caption, const TableList& tables) {
    return [=](Desk& desk, const Args&) { forms::viewTables(desk, caption, tables); };
}

// The rates that have been worked out for the kind come first, where the user was told to look for them.
void viewSums(Desk& desk, const Kind& kind) {
    // The rate tables are asked for at each call, because they depend on what the session has
    // worked out so far; a list fixed by tableView() would miss later ones.
    TableList tables = compare::rateTables(desk.session());
    // Kinds are compared by address. The test holds as long as each kind exists once and is passed
    // by reference; with a copy of a kind all its rates would be dropped.
    std::erase_if(tables, [&kind](const TableDef* rate) { return rate->kind != &kind; });
    std::ranges::copy(survey::tablesWithRegister(kind, Family::Comprehensive), std::back_inserter(tables));
    forms::viewTables(desk, "查看" + kind.title + "综表", tables);
}

void addViews(Modules& modules, const Kind& kind) {
    // The letter takes the place of %1: with "t", "dabrow%1x" becomes "dabrowtx".
    const auto add = [&](const QString& name, const QString& what, const TableList& tables) {
        modules.add(name.arg(kind.letter), tableView("查看" + kind.title + what, tables));
    };
    add("dabrow%1x", "学校基表", survey::tablesWithRegister(kind, Family::School));
    add("dabrow%1f", "县（乡）基表", survey::tablesWithRegister(kind, Family::County));
    add("dabrw%1zg", "综表过录表", survey::transcriptionsOf(kind, Family::Comprehensive));
    add("dabrw%1jg", "基表过录、迭加表", survey::transcriptionsOf(kind, Family::School));
    modules.add("dabrow" + kind.letter + "z", [&kind](Desk& desk, const Args&) { viewSums(desk, kind); });
}

Modules::Operation codeReplacement(const QString& caption, const TableDef& unitRegister, Old old) {
    // The register is captured by reference, as [=] alone would copy the whole definition, while
    // caption and mode are copied. It must outlive the module.
    return [=, &unitRegister](Desk& desk, const Args&) {
        desk.open<CodeReplacementForm>(caption, unitRegister, old);
    };
}

// Adds the view and the replacement forms for one register of units. For letter "t" and a register
// with schools the names are "cdtx", "repx12t", "repx6t" and "reptxdma"; note that letter and
// family change places between them.
void addCodeTools(Modules& modules, const TableDef& codes) {
    const QString& t = codes.kind->letter;
    // Without schools the family letter is "f", and the captions change along with it.
    const QString family = codes.hasSchools() ? "x" : "f";
    const QString noun = codes.noun();
    modules.add("cd" + t + family,
                [&codes](Desk& desk, const Args&) { desk.open<forms::TableViewer>(codes.caption, codes); });
    modules.add("rep" + family + "12" + t, codeReplacement("12位" + noun + "代码置换", codes, Old::Picked));
    modules.add("rep" + family + "6" + t,
                codeReplacement("批量置换12位" + noun + "代码的前几位", codes, Old::Prefix));
    modules.add("rep" + t + family + "dma", [&codes](Desk& desk, const Args&) {
        desk.open<forms::NameReplacementForm>(codes.hasSchools() ? "学校名称性质置换" : "单位名称属性置换",
                                              codes);
    });
}

void explore(Desk& desk, const Args&) {
    const QString folder = desk.session().root().folder();
    // If the desktop does not open the folder, the user gets its path to open it by hand.
    if (!desk.openOnDesktop(folder)) {
        desk.inform(QString("无法启动资源管理器，请自行打开文件夹 %1。").arg(folder));
    }
}

}  // namespace

void addUpkeepModules(Modules& modules) {
    for (const Kind& kind : survey::kinds()) {
        addViews(modules, kind);
        // The two registers of a kind must differ in hasSchools(), because that alone keeps the
        // names from these two calls apart.
        addCodeTools(modules, survey::registerOf(kind, Family::School));
        addCodeTools(modules, survey::registerOf(kind, Family::County));
    }
    TableList otherPersonnel = survey::otherPersonnelTables();
    // Works on its own copy of the list, to show the transcription table along with the tables
    // that are typed in.
    otherPersonnel.push_back(&survey::table("gljyjf"));
    modules.add("dabrwjy", tableView("查看其他人员情况", otherPersonnel));
    modules.add("repxxjdm", codeReplacement("12位主管代码置换", survey::supervisorRegister(), Old::Typed));
    modules.add("reindex1", {Arg::Family, Arg::Free}, [](Desk& desk, const Args& args) {
        forms::reindex(desk, survey::registerOfPrefix(args.text(0)), args.text(1));
    });
    modules.add("year1", [](Desk& desk, const Args& args) {
        // The first argument is stored before the form opens, so that it is in place when the form
        // starts. "year2" opens the same form and leaves the stored value alone.
        desk.session().xxflag1().set("sendbs", args.text(0));
        desk.open<forms::YearForm>();
    });
    modules.add("year2", [](Desk& desk, const Args&) { desk.open<forms::YearForm>(); });
    modules.add("explore", explore);
    modules.add("se_email", [](Desk& desk, const Args&) { desk.open<ContactForm>(ContactForm::Way::Mail); });
    modules.add("hyplink", [](Desk& desk, const Args&) { desk.open<ContactForm>(ContactForm::Way::Link); });
}

}  // namespace morvel::menus
