/*
 * The register definitions are read from their data files once, at the first call of
 * allRegisters(), and kept for the life of the program. registerDef() picks one of them by its
 * table.
 */
#include "survey/register_def.h"

#include <algorithm>

#include "store/error.h"
#include "survey/definitions.h"
#include "survey/register_reader.h"

namespace morvel::survey {
namespace {

std::vector<RegisterDef> readRegisters() {
    // The supervisors' register stands first, followed by a school and a county register for each
    // kind, in the order of kinds().
    std::vector<RegisterDef> registers{RegisterReader(supervisorRegister()).read()};
    for (const Kind& kind : kinds()) {
        for (const Family family : {Family::School, Family::County}) {
            registers.push_back(RegisterReader(registerOf(kind, family)).read());
        }
    }
    return registers;
}

}  // namespace

QString RegisterColumn::codeOf(const QString& text) const {
    return fixedCode.isEmpty() ? text.trimmed().left(codeLength) : fixedCode;
}

int RegisterDef::positionOf(const QString& field) const {
    const auto found = std::ranges::find(columns, field, &RegisterColumn::field);
    if (found == columns.end()) {
        throw Error(table->code + " 没有栏目 " + field);
    }
    return static_cast<int>(found - columns.begin());
}

const std::vector<RegisterDef>& allRegisters() {
    // If reading throws, nothing is kept, and the next call reads anew.
    static const std::vector<RegisterDef> registers = readRegisters();
    return registers;
}

const RegisterDef& registerDef(const TableDef& table) {
    // Compares addresses, not codes, so a copy of a TableDef is not found.
    const auto found = std::ranges::find(allRegisters(), &table, &RegisterDef::table);
    if (found == allRegisters().end()) {
        throw Error(table.code + " 不是代码表。");
    }
    return *found;
}

}  // namespace morvel::survey
