// Reads the rest of a `rows` or `columns` statement:
//
//     statement = list [ "=" list ] [ "by" conditions ] [ "where" condition ]
//     list      = pairs { "," pairs }
//     pairs     = item { ( "+" | "-" ) item }
//     item      = range | "(" list ")" | "sum(" list ")" | "count" | "count(" range relation number ")"
#pragma once

#include <optional>
#include <vector>

#include "progs/sum/condition_parser.h"
#include "progs/sum/map.h"

namespace morvel::sum {

class FeedParser {
public:
    enum class Axis { Rows, Columns };

    FeedParser(Statement& statement, ConditionParser& conditions, Axis axis);

    std::vector<Feed> feeds();

private:
    // A figure that a sum takes, with its sign.
    struct Term {
        Figure figure;
        int sign = 1;
    };
    using Sum = std::vector<Term>;
    using Sums = std::vector<Sum>;

    std::vector<int> targets();
    Sums list();
    Sums pairs();
    Sums item();
    Sums counts();
    std::vector<int> range();
    static Sums each(const std::vector<int>& numbers, std::optional<Figure::Test> counted = {});

    Statement& statement_;
    ConditionParser& conditions_;
    Axis axis_;
};

}  // namespace morvel::sum
