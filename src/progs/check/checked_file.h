// A check reads a table only if its file and its index are both there.
#pragma once

#include <QString>
#include <optional>

#include "store/table.h"
#include "survey/session.h"

namespace morvel::check {

struct CheckedFile {
    CheckedFile(survey::Session& session, const survey::TableDef& definition);

    std::optional<store::Table> table;
    QString complaint;  // the line for the message list, when there is no table
};

}  // namespace morvel::check
