// Runs checks. They change nothing but the message list, and no finding stops them.
//
//     check::run(session, check::compile(survey::table("pxj41")), Units::HandedOver, Title::Own);
//     session.messages().lines();  // the title, then one line for each finding
#pragma once

#include "progs/check/program.h"
#include "survey/definitions.h"
#include "survey/session.h"

namespace morvel::check {

enum class Units {
    All,
    HandedOver,  // the one in xxdm1.chkxxdm or xxdm1.chkdist
    UsersArea,   // the user's own unit and those below it, as the level form chose them
};

enum class Title {
    Callers,  // only append
    Own,      // empty the list first, and write the program's title
};

void run(survey::Session& session, const Program& program, Units units, Title title = Title::Callers);

// The checks of these tables of one family, one after another, under the caller's title.
void run(survey::Session& session, const survey::TableList& tables, Units units,
         const CompileOptions& options = {});

// The tables of a full check, the register first.
survey::TableList checkedTables(const survey::Kind& kind, survey::Family family);

}  // namespace morvel::check
