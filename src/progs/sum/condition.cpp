/*
 * Builds new conditions out of existing ones, carrying along the names of the fields they read,
 * and compares two figures by a relation chosen at run time.
 */
#include "progs/sum/condition.h"

namespace morvel::sum {

Condition both(const Condition& left, const Condition& right) {
    // The tests are captured by value, so the result does not depend on how long its operands
    // live. A field that both sides read is listed twice.
    return {[a = left.holds, b = right.holds](const Facts& facts) { return a(facts) && b(facts); },
            left.fields + right.fields};
}

Condition either(const Condition& left, const Condition& right) {
    return {[a = left.holds, b = right.holds](const Facts& facts) { return a(facts) || b(facts); },
            left.fields + right.fields};
}

Condition negation(const Condition& condition) {
    return {[a = condition.holds](const Facts& facts) { return !a(facts); }, condition.fields};
}

bool related(Decimal left, Relation relation, Decimal right) {
    switch (relation) {
        case Relation::Equal:
            return left == right;
        case Relation::Unequal:
            return left != right;
        case Relation::Less:
            return left < right;
        case Relation::AtMost:
            return left <= right;
        case Relation::Greater:
            return left > right;
        case Relation::AtLeast:
            return left >= right;
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

}  // namespace morvel::sum
