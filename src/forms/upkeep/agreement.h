// Asking the user before records are changed.
#pragma once

#include <QString>
#include <functional>

#include "survey/session.h"

namespace morvel::upkeep {
class Tally;
}

namespace morvel::forms {

class Desk;

// The one way in which records are cleared, deleted or replaced. Tells the user what `verb` ("删除") will do
// to `object` and to how many records of which tables, and runs `commit` only after OK; Cancel is the
// default. Returns whether it has run.
bool commitIfAgreed(Desk& desk, const QString& verb, const QString& object, const upkeep::Tally& tally,
                    const std::function<void()>& commit);

// The code and the registered name, in brackets, as such a question names a unit.
QString describeUnit(survey::Session& session, const survey::TableDef& unitRegister, const QString& code);

}  // namespace morvel::forms
