/*
 * Derives from a map's parts the distinct sources and the distinct tables that they read.
 */
#include "progs/sum/map.h"

#include <algorithm>

namespace morvel::sum {

std::vector<Source> Map::sources() const {
    std::vector<Source> result;
    for (const Part& part : parts) {
        // Sources are equal only if both tables and schoolList match, so one table read both ways
        // gives two entries.
        if (std::ranges::find(result, part.source) == result.end()) {
            result.push_back(part.source);
        }
    }
    return result;
}

QStringList Map::sourceTables() const {
    QStringList result;
    if (!faceSource.isEmpty()) {
        result << faceSource;
    }
    for (const Part& part : parts) {
        result << part.source.tables;
    }
    result.removeDuplicates();
    return result;
}

}  // namespace morvel::sum
