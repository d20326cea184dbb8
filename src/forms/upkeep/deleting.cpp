/*
 * Clears and deletes records by pairing a list of tables with a condition on their records, such
 * as all of them, those of one unit or area, or those without a code. The pair becomes a Removal,
 * and carryOut() puts it to the user through commitIfAgreed() before anything is committed. Where
 * the condition rests on an earlier choice of unit, area or province, that is read from the
 * session first, and an empty one ends the matter with a message.
 */
#include "forms/upkeep/deleting.h"

#include "forms/upkeep/agreement.h"
#include "forms/upkeep/area_form.h"
#include "forms/viewer/table_viewer.h"
#include "progs/entry/current_unit.h"
#include "progs/registers/unit_data.h"
#include "progs/upkeep/removal.h"
#include "progs/upkeep/surplus.h"
#include "reports/layouts.h"

namespace morvel::forms {
namespace {

using survey::Family;
using survey::TableDef;
using survey::TableList;
using upkeep::Removal;

// Takes the Removal by value, so that callers can build it in place from session, tables and
// condition. The tally shown and the commit come from this one object.
bool carryOut(Desk& desk, const QString& verb, const QString& object, Removal removal) {
    return commitIfAgreed(desk, verb, object, removal.tally(), [&removal] { removal.commit(); });
}

// Expects the tables that are printed from, not the print tables; printTableOf() finds the latter.
void addPrintTables(Removal& removal, const TableList& printed) {
    for (const TableDef* table : printed) {
        removal.addWorkTable(reports::printTableOf(*table), table->label() + "打印表");
    }
}

// The register is searched by code, so the area's digits are first turned into one.
QString describeArea(survey::Session& session, const QString& digits) {
    return describeUnit(session, survey::supervisorRegister(), survey::codeOfArea(digits));
}

}  // namespace

void clear(Desk& desk, const QString& object, const TableList& tables) {
    carryOut(desk, "清空", object, {desk.session(), tables, upkeep::allRecords()});
}

void clearResults(Desk& desk, const survey::Kind& kind, const QString& kindName, bool withSchoolTables) {
    const TableList sums = survey::tablesWithRegister(kind, Family::Comprehensive);
    // A copy, because the transcriptions added below must not reach addPrintTables().
    TableList tables = sums;
    std::ranges::copy(survey::transcriptionsOf(kind, Family::Comprehensive), std::back_inserter(tables));
    if (withSchoolTables) {
        std::ranges::copy(survey::transcriptionsOf(kind, Family::School), std::back_inserter(tables));
    }
    Removal removal(desk.session(), tables, upkeep::allRecords());
    addPrintTables(removal, sums);
    // These tables lend only their print tables to the removal, whatever withSchoolTables says.
    addPrintTables(removal, survey::tablesWithRegister(kind, Family::School));
    carryOut(desk, "清空", kindName + "的全部综表、过录表和打印表", std::move(removal));
}

void clearOtherPersonnel(Desk& desk) {
    TableList tables = survey::otherPersonnelTables();
    tables.push_back(&survey::table("gljyjf"));
    Removal removal(desk.session(), tables, upkeep::allRecords());
    // The extra table went to the back, so front() is still the first of otherPersonnelTables();
    // only its print table is cleared along.
    addPrintTables(removal, {tables.front()});
    carryOut(desk, "清空", "其他人员情况的全部数据", std::move(removal));
}

void deleteUnit(Desk& desk, const TableDef& unitRegister, const TableList& tables, const QString& where) {
    survey::Session& session = desk.session();
    const QString noun = unitRegister.noun();
    const QString code = entry::CurrentUnit(session, unitRegister).toDelete();
    if (code.isEmpty()) {
        desk.inform(QString("尚未选择要删除的%1，请先用“选择%1代码”选定！").arg(noun));
        return;
    }
    carryOut(desk, "删除",
             QString("%1%2在%3中的记录").arg(noun, describeUnit(session, unitRegister, code), where),
             {session, tables, upkeep::recordsOfUnit(code)});
}

void deleteArea(Desk& desk, const TableDef& unitRegister, const QString& kindName) {
    survey::Session& session = desk.session();
    const QString area = areaToDelete(session);
    // Every code begins with an empty prefix, so this must stop before the condition is built.
    if (area.isEmpty()) {
        desk.inform("尚未选择要删除的地区，请先用“省地县乡删除选择”选定！");
        return;
    }
    carryOut(desk, "删除",
             QString("地区%1在%2全部基表中的记录（代码以 %3 开头）")
                 .arg(describeArea(session, area), kindName, area),
             {session, registers::tablesUnder(session, unitRegister), upkeep::recordsOfArea(area)});
}

void deleteUncoded(Desk& desk, const TableDef& unitRegister, const QString& kindName) {
    const TableList tables = registers::registerAndTables(desk.session(), unitRegister);
    carryOut(desk, "删除", kindName + "基表中代码为空的记录",
             {desk.session(), tables, upkeep::recordsWithoutCode()});
}

void deleteOtherProvinces(Desk& desk) {
    survey::Session& session = desk.session();
    // Cuts a longer area down to its province: 3301 gives 33. An empty prefix stays empty and is
    // caught below.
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
    auto& viewer = desk.open<TableViewer>(caption, schools, surplus);
    if (!surplus.empty()) {
        // The handler runs after this function has returned, so desk and schools must outlive the
        // viewer.
        viewer.addButton("删除多余代码\\<D", [&desk, &schools, &viewer] {
            survey::Session& session = desk.session();
            // The condition is built at the click, from the session and not from the list on show.
            // After Cancel the viewer stays open.
            if (carryOut(desk, "删除", "所列的多余代码",
                         {session, {&schools}, upkeep::surplusCodes(session, schools)})) {
                viewer.leave();
            }
        });
    }
}

}  // namespace morvel::forms
