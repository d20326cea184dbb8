// Clearing and deletion.
#include "forms/units/unit_picker.h"
#include "forms/upkeep/agreement.h"
#include "forms/upkeep/area_form.h"
#include "forms/viewer/table_viewer.h"
#include "menus/modules.h"
#include "progs/registers/new_code.h"
#include "progs/upkeep/removal.h"
#include "progs/upkeep/surplus.h"
#include "progs/upkeep/unit_data.h"
#include "reports/layouts.h"

namespace morvel::menus {
namespace {

using survey::Family;
using survey::TableDef;
using survey::TableList;
using upkeep::Removal;

// The forms for a whole family are given its prefix, words for the kind, and its folder.
const TableDef& registerIn(const Args& args) {
    return survey::table(args.text(0) + "11");
}

bool carryOut(Desk& desk, const QString& verb, const QString& object, Removal removal) {
    return forms::commitIfAgreed(desk, verb, object, removal.tally(), [&removal] { removal.commit(); });
}

void clear(Desk& desk, const QString& object, const TableList& tables) {
    carryOut(desk, "清空", object, {desk.session(), tables, upkeep::allRecords()});
}

void clearData(Desk& desk, const Args& args) {
    clear(desk, args.text(1) + "的全部基表数据（保留代码）",
          upkeep::tablesUnder(desk.session(), registerIn(args)));
}

// In the county menus the bar's prompt speaks of data alone.
void clearDataAndCodes(Desk& desk, const Args& args) {
    if (const TableDef& codes = registerIn(args); codes.hasSchools()) {
        clear(desk, args.text(1) + "的全部基表数据和代码", upkeep::registerAndTables(desk.session(), codes));
    } else {
        clearData(desk, args);
    }
}

void addPrintTables(Removal& removal, const TableList& printed) {
    for (const TableDef* table : printed) {
        removal.addWorkTable(reports::printTableOf(*table), table->label() + "打印表");
    }
}

// The school menus add the prefix of their own family, whose transcription tables then go too.
void clearResults(Desk& desk, const Args& args) {
    const survey::Kind& kind = *registerIn(args).kind;
    const TableList sums = survey::tablesWithRegister(kind, Family::Comprehensive);
    TableList tables = sums;
    std::ranges::copy(survey::transcriptionsOf(kind, Family::Comprehensive), std::back_inserter(tables));
    if (!args.text(3).isEmpty()) {
        std::ranges::copy(survey::transcriptionsOf(kind, Family::School), std::back_inserter(tables));
    }
    Removal removal(desk.session(), tables, upkeep::allRecords());
    addPrintTables(removal, sums);
    addPrintTables(removal, survey::tablesWithRegister(kind, Family::School));
    carryOut(desk, "清空", args.text(1) + "的全部综表、过录表和打印表", std::move(removal));
}

void clearOtherPersonnel(Desk& desk, const Args&) {
    TableList tables = survey::otherPersonnelTables();
    tables.push_back(&survey::table("gljyjf"));
    Removal removal(desk.session(), tables, upkeep::allRecords());
    addPrintTables(removal, {tables.front()});
    carryOut(desk, "清空", "其他人员情况的全部数据", std::move(removal));
}

void deleteUnit(Desk& desk, const TableDef& unitRegister, const TableList& tables, const QString& where) {
    survey::Session& session = desk.session();
    const QString noun = registers::nounOf(unitRegister);
    const QString code = session.xxdm1().text(unitRegister.hasSchools() ? "delxxdm" : "deldist");
    if (code.isEmpty()) {
        desk.inform(QString("尚未选择要删除的%1，请先用“选择%1代码”选定！").arg(noun));
        return;
    }
    carryOut(desk, "删除",
             QString("%1%2在%3中的记录").arg(noun, upkeep::describeUnit(session, unitRegister, code), where),
             {session, tables, upkeep::recordsOfUnit(code)});
}

QString describeArea(survey::Session& session, const QString& digits) {
    return upkeep::describeUnit(session, survey::supervisorRegister(),
                                digits.leftJustified(survey::kCodeLength, '0'));
}

void deleteArea(Desk& desk, const Args& args) {
    survey::Session& session = desk.session();
    const QString area = forms::areaToDelete(session);
    if (area.isEmpty()) {
        desk.inform("尚未选择要删除的地区，请先用“省地县乡删除选择”选定！");
        return;
    }
    carryOut(desk, "删除",
             QString("地区%1在%2全部基表中的记录（代码以 %3 开头）")
                 .arg(describeArea(session, area), args.text(1), area),
             {session, upkeep::tablesUnder(session, registerIn(args)), upkeep::recordsOfArea(area)});
}

void deleteOtherProvinces(Desk& desk, const Args&) {
    survey::Session& session = desk.session();
    const QString province = survey::areaPrefix(session.flag1().text("dist1")).left(2);
    if (province.isEmpty()) {
        desk.inform("尚未设定本省，请返回后在“省级设定”中选定！");
        return;
    }
    carryOut(desk, "删除", QString("本省%1以外的主管代码").arg(describeArea(session, province)),
             {session, {&survey::supervisorRegister()}, upkeep::recordsOutsideArea(province)});
}

void showSurplus(Desk& desk, const TableDef& schools) {
    const store::RecordList surplus = upkeep::detectedSurplusCodes(desk.session(), schools);
    const QString caption =
        surplus.empty() ? "代码表中没有多余代码" : "代码表中的多余代码（在各表中都没有数据的学校）";
    auto& viewer = desk.open<forms::TableViewer>(caption, schools, surplus);
    if (!surplus.empty()) {
        viewer.addButton("删除多余代码\\<D", [&desk, &schools, &viewer] {
            survey::Session& session = desk.session();
            if (carryOut(desk, "删除", "所列的多余代码",
                         {session, {&schools}, upkeep::surplusCodes(session, schools)})) {
                viewer.leave();
            }
        });
    }
}

void addClearing(Modules& modules) {
    modules.add("delall", clearDataAndCodes);
    modules.add("delalli", clearData);
    modules.add("deltabn", [](Desk& desk, const Args& args) {
        clear(desk, args.text(1) + "的全部记录", {&survey::table(args.text(0))});
    });
    modules.add("delzallx", clearResults);
    modules.add("delzallf", clearResults);
    modules.add("delalljy", clearOtherPersonnel);
}

void addDeletion(Modules& modules) {
    for (const char* picker : {"delxxdm", "delxxdmy", "deldist"}) {
        modules.add(picker, [](Desk& desk, const Args& args) {
            const TableDef& units = survey::table(args.text(0));
            desk.open<forms::UnitPicker>(units.hasSchools() ? "删除一所学校" : "删除一个单位", units);
        });
    }
    modules.add("del1all", [](Desk& desk, const Args& args) {
        const TableDef& units = registerIn(args);
        deleteUnit(desk, units, upkeep::tablesUnder(desk.session(), units), args.text(1) + "全部基表");
    });
    modules.add("del1tabn", [](Desk& desk, const Args& args) {
        const TableDef& table = survey::table(args.text(0));
        deleteUnit(desk, survey::table(table.registerCode), {&table}, args.text(1));
    });
    modules.add("del1kall", [](Desk& desk, const Args& args) {
        const TableList tables = upkeep::registerAndTables(desk.session(), registerIn(args));
        carryOut(desk, "删除", args.text(1) + "基表中代码为空的记录",
                 {desk.session(), tables, upkeep::recordsWithoutCode()});
    });
    modules.add("delsdxx", [](Desk& desk, const Args&) { desk.open<forms::AreaForm>(); });
    modules.add("delsdxx1", deleteArea);
    modules.add("delbswzd", deleteOtherProvinces);
}

}  // namespace

void addDeletionModules(Modules& modules) {
    addClearing(modules);
    addDeletion(modules);
    for (const survey::Kind& kind : survey::kinds()) {
        const TableDef& schools = survey::registerOf(kind, Family::School);
        modules.add("chk" + kind.folder + "ddm", [&schools](Desk& desk, const Args&) {
            upkeep::detectSurplusCodes(desk.session(), schools);
        });
        modules.add(kind.folder + "ddm", [&schools](Desk& desk, const Args&) { showSurplus(desk, schools); });
    }
}

}  // namespace morvel::menus
