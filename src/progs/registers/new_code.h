// What speaks against a new code in a register.
#pragma once

#include "survey/session.h"

namespace morvel::registers {

// Why the code is not twelve characters long; empty if it is.
QString incompleteCode(const survey::TableDef& unitRegister, const QString& code);

// Why the code lies outside the area that the user chose on the level form; empty if it does not.
QString outsideArea(survey::Session& session, const survey::TableDef& unitRegister, const QString& code);

// Why the user may not add the code to the register; empty if nothing speaks against it.
QString refusalOfNewCode(survey::Session& session, const survey::TableDef& unitRegister, const QString& code);

}  // namespace morvel::registers
