/*
 * Turns a text such as "1-3,7" into the set of 1, 2, 3 and 7, or into nothing if any part of it is
 * wrong.
 */
#include "survey/number_set.h"

#include <QStringList>

namespace morvel::survey {

std::optional<NumberSet> NumberSet::parse(const QString& text, int largest) {
    NumberSet set;
    for (const QString& range : text.split(',')) {
        // Without a dash both ends are the same element, so "7" runs from 7 to 7. An empty or
        // non-numeric end reads as 0 and is refused below.
        const QStringList ends = range.split('-');
        const int first = ends.first().toInt();
        const int last = ends.last().toInt();
        if (ends.size() > 2 || first < 1 || last < first || last > std::min(largest, kLargest)) {
            return std::nullopt;
        }
        for (int number = first; number <= last; ++number) {
            set.members_.set(number);
        }
    }
    return set;
}

NumberSet NumberSet::all() {
    NumberSet set;
    set.members_.set();
    return set;
}

}  // namespace morvel::survey
