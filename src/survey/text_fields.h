// The text fields of the survey's records, with their headers and widths.
#pragma once

#include "survey/table_def.h"

namespace morvel::survey {

constexpr int kNameWidth = 60;

std::vector<TextField> schoolRegisterFields(const Kind& kind);
std::vector<TextField> unitRegisterFields();

// `course` names which of gdnz and rxnl the table stores.
std::vector<TextField> schoolRowFields(const Kind& kind, const QStringList& course);
std::vector<TextField> unitRowFields(bool withAttributes);

}  // namespace morvel::survey
