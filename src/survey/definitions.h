// Every table of the survey, loaded once from data/ (see docs/tables.md).
//
//   const TableDef& pupils = survey::table("pxj31");
//   for (const TableDef* each : survey::tablesOf(*pupils.kind, Family::County)) {
//       qDebug() << each->caption << each->rowCount();
//   }
#pragma once

#include <deque>
#include <vector>

#include "survey/table_def.h"

namespace morvel::survey {

using TableList = std::vector<const TableDef*>;

const std::deque<TableDef>& allTables();

// By code or by path ("\Morvel\data\ZZ\ZZdata\Zxj2.dbf"), in any letter case, with or without ".dbf".
const TableDef* findTable(const QString& name);
const TableDef& table(const QString& name);

// The family's statistical tables in chain order, without its table 11.
TableList tablesOf(const Kind& kind, Family family);

// The family's table 11: the school register, the unit register or the comprehensive face table.
const TableDef& registerOf(const Kind& kind, Family family);

// The same by the family's prefix, "zxj", which is how the bars name a family.
const TableDef& registerOfPrefix(const QString& prefix);

// The register that the table's units come from.
const TableDef& registerOf(const TableDef& table);

// The table of the same kind and number in another family.
const TableDef& twinOf(const TableDef& table, Family family);

// The family's statistical tables with table 11 in front.
TableList tablesWithRegister(const Kind& kind, Family family);

// The transcription tables of the family's tables, in their order.
TableList transcriptionsOf(const Kind& kind, Family family);

// xxjdm.
const TableDef& supervisorRegister();

// jyjf, then its breakdowns by province, district, county and township.
TableList otherPersonnelTables();

}  // namespace morvel::survey
