// From a print table to the sheet of its layout.
#pragma once

#include <optional>

#include "reports/layouts.h"
#include "reports/sheet.h"

namespace morvel::survey {
class Session;
}

namespace morvel::reports {

// What a layout makes of its print table; nothing when that holds no rows. Every figure has been read by
// then, so a damaged one is an Error here and not half way down a page.
std::optional<Sheet> composeSheet(survey::Session& session, const Layout& layout);

// What the empty form of a table is called: that of a school register is the form of a school's particulars.
QString emptyFormCaption(const survey::TableDef& table);

}  // namespace morvel::reports
