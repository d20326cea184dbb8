// Reads the conditions of a map:
//
//     list    = either { "," either }
//     either  = both { "or" both }
//     both    = single { "and" single }
//     single  = "not" single | "(" list ")" | "all" | name | fact values | sum relation sum
#pragma once

#include <functional>
#include <vector>

#include "progs/sum/condition.h"
#include "progs/sum/statement.h"

namespace morvel::sum {

using Conditions = std::vector<Condition>;

class ConditionParser {
public:
    // The rest of the `let` statement that defines a name, or null.
    using Names = std::function<const Statement*(const QString&)>;

    ConditionParser(Statement& statement, Names names, int depth = 0);

    Conditions list();

    // Stops at a comma, and refuses a name that stands for a list.
    Condition one();

    // The condition after `where`; one that always holds if no `where` comes next.
    Condition where();

private:
    struct Sum;

    Conditions alternatives();
    Conditions conjunction();
    Conditions single();
    Conditions named(const QString& name);
    Condition test();
    Sum sum();

    Statement& statement_;
    Names names_;
    int depth_;
};

}  // namespace morvel::sum
