// Workbooks as the tests make and see them.
#pragma once

#include <QStringList>

#include "support/test_session.h"

namespace morvel::sheets {

using Lines = QStringList;

// Each row of the sheet as "7: 'text|12||", text behind an apostrophe.
Lines linesOf(const QString& xlsx, int sheet = 0);

// A workbook of one sheet with these lines, written the same way but without their numbers.
void writeLines(const QString& xlsx, const QString& sheetName, const Lines& lines);

// Has Calc open a file and save it in `folder` as a user would, and returns the new file.
QString savedByCalc(const QString& file, const QString& extension, const QString& folder);

// The message of the Error that `action` throws.
std::string failureOf(const std::function<void()>& action);

}  // namespace morvel::sheets
