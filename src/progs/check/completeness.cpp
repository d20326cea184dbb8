/*
 * Reports which registered units are missing from a table, which units of the table are not
 * registered, and which lack rows. checkCompleteness starts the message list and opens the
 * register once, then passes it with each table that can be read to compare, which adds one line
 * per finding. Without the register there is nothing to compare with, and the check ends after one
 * complaint.
 */
#include "progs/check/completeness.h"

#include <bitset>

#include "progs/check/checked_file.h"
#include "progs/check/run.h"
#include "progs/check/unit_cursor.h"

namespace morvel::check {
namespace {

using survey::TableDef;

// "03、05" for a unit that lacks these two rows.
QString absentRows(const UnitCursor& unit, const store::Field& rowCode, int rowCount) {
    // Row numbers index the set, so a number of 100 or more would make set() throw.
    std::bitset<100> present;
    for (std::size_t at = 0; at < unit.size(); ++at) {
        present.set(survey::rowNumber(unit[at].bytes(rowCode)));
    }
    return survey::absentRows(present, rowCount);
}

// Both tables are in code order, so they are walked side by side.
void compare(survey::MessageList& messages, const TableDef& definition, const store::Table& table,
             const store::Table& unitRegister) {
    UnitCursor registered(unitRegister.ordered(), unitRegister.field(definition.codeField()));
    UnitCursor reporting(table.ordered(), table.field(definition.codeField()));
    const store::Field& rowCode = table.field("bh");
    const auto report = [&](const UnitCursor& unit, const QString& finding) {
        messages.add(definition.code + (definition.hasSchools() ? "->学校(" : "->单位(") +
                     gbk::decode(unit.storedCode()) + ")" + unit[0].text(definition.nameField()) + "==>" +
                     finding);
    };
    bool moreRegistered = registered.next();
    bool moreReporting = reporting.next();
    while (moreRegistered || moreReporting) {
        // With 01 02 04 in the register and 01 03 04 in the table, 02 is reported as not filled
        // in, 03 as unregistered, and the two 04 meet again. A side that has run out counts as the
        // greater, so the rest of the other is still reported.
        const int order = !moreReporting    ? -1
                          : !moreRegistered ? 1
                                            : registered.code().compare(reporting.code());
        if (order < 0) {
            report(registered, "没有填报此表");
        } else if (order > 0) {
            report(reporting, "在代码库中不存在");
        } else if (const QString rows = absentRows(reporting, rowCode, definition.rowCount());
                   !rows.isEmpty()) {
            report(registered, "缺少编号[" + rows + "]");
        }
        // After a mismatch the side with the smaller code moves on alone; moving both would skip a
        // unit that may still find its partner.
        moreRegistered = order <= 0 ? registered.next() : moreRegistered;
        moreReporting = order >= 0 ? reporting.next() : moreReporting;
    }
}

}  // namespace

void checkCompleteness(survey::Session& session, const survey::Kind& kind, survey::Family family) {
    survey::MessageList& messages = session.messages();
    messages.start(survey::kTitleIndent,
                   "[" + kind.title + survey::familyName(family) + "数据完整性检测报告]");
    const survey::TableList tables = checkedTables(kind, family);
    // The first entry is the register itself, so the loop below starts at 1.
    const CheckedFile unitRegister(session, *tables[0]);
    if (!unitRegister.table) {
        messages.add(unitRegister.complaint);
        return;
    }
    for (std::size_t at = 1; at < tables.size(); ++at) {
        session.progress().report(tables[at]->caption, at, tables.size());
        if (const CheckedFile file(session, *tables[at]); file.table) {
            compare(messages, *tables[at], *file.table, *unitRegister.table);
        } else {
            messages.add(file.complaint);
        }
    }
}

}  // namespace morvel::check
