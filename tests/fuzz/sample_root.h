// What the harnesses of tables and workbooks read against, and what seeds them (see scripts/fuzz): a root of
// their own, holding a small sample of primary schools (docs/sample.md). Primary schools have both totals to
// compare with last year's and a register to import.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "sheets/export.h"
#include "survey/session.h"

namespace morvel::fuzz {

const survey::Kind& sampleKind();

// Made on first use, in a scratch folder that goes when the program ends.
survey::Session& sampleRoot();

// The kind's school tables, the register first, as the import takes them.
survey::TableList importedTables();

// The sample's school tables in one workbook, as the export writes it, in the root's temp.
QString exportedWorkbook(sheets::Heading heading);

// The files in a workbook, with their names, in the archive's order.
std::vector<std::pair<QString, QByteArray>> partsOf(const QString& workbook);

// Of which sheet a file of a workbook is the worksheet, counting from 0: "xl/worksheets/sheet1.xml" is 0's.
std::optional<int> sheetOf(const QString& part);

// A file of the scratch folder that holds `bytes`.
QString saved(const QString& name, const QByteArray& bytes);

}  // namespace morvel::fuzz
