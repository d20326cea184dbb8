// What a map can ask about a school record, apart from its figures.
#pragma once

#include <QStringList>
#include <functional>

#include "store/decimal.h"

namespace morvel::sum {

// The codes of a record as numbers; 0 where a code is blank or no number.
struct Facts {
    int category = 0;
    int sponsor = 0;
    int location = 0;
    int seat = 0;
    int years = 0;
    int entry = 0;
    int row = 0;
    int twoDigitRow = 0;
};

struct Condition {
    std::function<bool(const Facts&)> holds = [](const Facts&) { return true; };
    QStringList fields;  // the header fields that it reads
};

Condition both(const Condition& left, const Condition& right);
Condition either(const Condition& left, const Condition& right);
Condition negation(const Condition& condition);

enum class Relation { Equal, Unequal, Less, AtMost, Greater, AtLeast };

bool related(Decimal left, Relation relation, Decimal right);

}  // namespace morvel::sum
