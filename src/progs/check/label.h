// The label by which a message names one side of a rule: "列2+3+4", "行1", "pxj42->行列(3,1)+(11,1)".
#pragma once

#include <QString>

#include "progs/check/expression.h"

namespace morvel::check {

// How the labels of one rule are written.
struct LabelStyle {
    // Where the rule's terms lie, which decides its usual line.
    enum class Place { Row, Column, Cells, OtherTable };

    Place place;
    QString brackets;       // around a cell: "()" or "[]"
    bool plusless = false;  // cells follow each other without "+", as in a rule that they are 0
};

LabelStyle::Place placeOf(const Condition& condition);
QString usualLabel(const Value& value, const LabelStyle& style);

// Whether a label, however it abbreviates, names exactly these terms with their signs, in their order.
bool spellsOut(const QString& label, const Sum& sum);

}  // namespace morvel::check
