// A table's rules, compiled: loops unrolled, rule sets written out, names resolved.
//
//     const Program program = compile(survey::table("pxj41"));
//     run(session, program, Units::All);
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "progs/check/message.h"
#include "progs/check/rule_book.h"

namespace morvel::check {

// When its condition fails, a step writes its message, if it has one, and skips its block.
struct Step {
    Condition condition;
    Message message;
    std::size_t blockEnd = 0;         // the step after its block
    std::vector<std::size_t> tables;  // the other tables that it reads, by their index in the layout
    std::optional<int> keptIn;        // a `keep`: the condition's left side goes into this slot
};

struct Program {
    Layout layout;
    Message title;
    // Both are empty in a check across tables; the first is in a register's too.
    Message outOfRange;
    Message repeated;
    std::vector<Step> rowSteps;
    std::vector<Step> unitSteps;
};

// Which rules a compilation leaves out, and where it finds them.
struct CompileOptions {
    bool organisationCodes = true;   // false leaves out the rules that read jgdm
    const RuleBook* book = nullptr;  // by default the built-in one

    const RuleBook& ruleBook() const { return book ? *book : RuleBook::builtIn(); }
};

bool hasRules(const survey::TableDef& table);

// A mistake in a rule is an Error that names its file and line.
Program compile(const survey::TableDef& table, const CompileOptions& options = {});
// A check across tables, whose file begins with `walk`.
Program compileWalk(const QString& name, const CompileOptions& options = {});

}  // namespace morvel::check
