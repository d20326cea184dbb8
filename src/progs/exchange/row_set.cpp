/*
 * Checks that the rows of each unit carry every number from 1 to the table's row count once, and
 * words a fault for each way they fail. One pass over the rows gathers the numbers by unit; a
 * second over the units, in the byte order of their codes, writes the faults. A unit without any
 * row goes unnoticed.
 */
#include "progs/exchange/row_set.h"

#include <bitset>
#include <map>

#include "progs/exchange/package.h"

namespace morvel::exchange {
namespace {

struct Unit {
    QString shown;
    // Indexed by the row number itself, so bit 0 stays unused and a table's row count must stay
    // below 100.
    std::bitset<100> present;
    std::bitset<100> repeated;
    bool strayRow = false;  // a row whose number is none of the table's
};

// "02、04" for the rows set in `rows`.
QString rowCodes(const std::bitset<100>& rows) {
    QStringList codes;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        if (rows[row]) {
            codes << survey::rowCode(static_cast<int>(row));
        }
    }
    return codes.join(u'、');
}

}  // namespace

bool hasRowSets(const survey::TableDef& table) {
    return !table.isRegister() && table.family != survey::Family::Transcription && table.hasField("bh");
}

QStringList rowSetFaults(const survey::TableDef& table, const store::RecordList& rows) {
    if (!hasRowSets(table) || rows.empty()) {
        return {};
    }
    const int rowCount = table.rowCount();
    // Looked up once in the first row's schema, which all rows must therefore share.
    const store::Field& code = rows.front().schema().field(table.codeField());
    const store::Field& rowCode = rows.front().schema().field("bh");
    std::map<std::string, Unit, std::less<>> units;
    Unit* unit = nullptr;
    std::string_view last;
    for (const store::RecordView row : rows) {
        // A unit's rows mostly stand together, so that most rows need no search.
        if (unit == nullptr || row.bytes(code) != last) {
            last = row.bytes(code);
            auto found = units.find(last);
            if (found == units.end()) {
                found = units.emplace(std::string(last), Unit{unitOfRow(table, row)}).first;
            }
            // Stays valid while further units are added, since a map does not move its elements.
            unit = &found->second;
        }
        // Numbers 1, 2, 2, 4 in a table of four rows leave 1, 2 and 4 present and 2 repeated, so 3
        // is reported missing and 2 repeated.
        const int number = survey::rowNumber(row.bytes(rowCode));
        if (number >= 1 && number <= rowCount) {
            (unit->present[number] ? unit->repeated : unit->present).set(number);
        } else {
            unit->strayRow = true;
        }
    }
    QStringList faults;
    for (const auto& [bytes, each] : units) {
        if (each.strayRow) {
            faults << QString("%1 中%2的 bh 不是本表的编号").arg(table.code, each.shown);
        }
        if (const QString missing = survey::absentRows(each.present, rowCount); !missing.isEmpty()) {
            faults << QString("%1 中%2缺少编号 %3 的行").arg(table.code, each.shown, missing);
        }
        if (each.repeated.any()) {
            faults << QString("%1 中%2的编号 %3 重复").arg(table.code, each.shown, rowCodes(each.repeated));
        }
    }
    return faults;
}

}  // namespace morvel::exchange
