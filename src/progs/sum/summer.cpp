/*
 * Adds up the records of a map's sources into one grid of figures for each area. For each source,
 * sum() finds or builds a digest, reports records that break the map's expectations, and lets the
 * parts fed by that source add to the grids. Conditions are tested once for each profile of a
 * digest, not for each record. Digests stay in a list between calls, so that maps summed in their
 * order share them.
 */
#include "progs/sum/summer.h"

#include <QSet>
#include <algorithm>

#include "progs/sum/lines.h"
#include "progs/sum/map_library.h"
#include "store/gbk.h"
#include "survey/definitions.h"
#include "survey/session.h"

namespace morvel::sum {
namespace {

// The feeds of a part that take the records of one profile.
struct Route {
    std::vector<const Feed*> rows;
    std::vector<const Feed*> columns;
};

// Rows must match the row number in the facts as well as their condition, columns their condition
// alone. Without a row no columns are gathered, so addPart() passes over the profile's lines. The
// pointers lead into `part`, which must outlive the route.
Route routeOf(const Part& part, const Facts& facts) {
    Route route;
    if (!part.filter.holds(facts)) {
        return route;
    }
    for (const Feed& feed : part.rows) {
        if (feed.figure.number == facts.row && feed.when.holds(facts)) {
            route.rows.push_back(&feed);
        }
    }
    for (const Feed& feed : part.columns) {
        if (!route.rows.empty() && feed.when.holds(facts)) {
            route.columns.push_back(&feed);
        }
    }
    return route;
}

// `grids` are those of the digest's areas.
void addPart(const Part& part, const Digest& digest, const std::vector<Grid*>& grids) {
    std::vector<Route> routes;
    for (const Facts& facts : digest.profiles()) {
        routes.push_back(routeOf(part, facts));
    }
    for (const Digest::Line& line : digest.lines()) {
        const Route& route = routes[line.profile];
        for (const Feed* column : route.columns) {
            const Decimal figure =
                Decimal::fromHundredths(line.hundredths[digest.placeInSums(column->figure)]);
            for (const Feed* row : route.rows) {
                // Equal signs add, unequal ones subtract: a 5 under a negative row and a positive
                // column lowers the cell by 5, under two negative ones it raises it by 5.
                grids[line.key.area]->at(row->target, column->target) +=
                    row->sign == column->sign ? figure : -figure;
            }
        }
    }
}

struct Fault {
    QString sourceName;
    QString codeName;
};

// The first failing test decides, so a record gets at most one line for a map and source, however
// many of its codes are bad.
std::optional<Fault> faultOf(const Map& map, const Source& source, const Facts& facts) {
    for (const Part& part : map.parts) {
        for (const Expectation& expectation : part.expectations) {
            if (part.source != source || !part.filter.holds(facts) || !expectation.when.holds(facts)) {
                continue;
            }
            for (const Expectation::Test& test : expectation.tests) {
                if (!test.holds.holds(facts)) {
                    return Fault{expectation.sourceName, test.codeName};
                }
            }
        }
    }
    return std::nullopt;
}

// Goes through all the maps, not just the current one, because the digest is kept for later maps
// that may need other counted figures.
std::vector<Figure> countedFigures(const std::vector<Map>& maps, const Source& source) {
    std::vector<Figure> counted;
    for (const Map& map : maps) {
        for (const Part& part : map.parts) {
            for (const Feed& feed : part.columns) {
                if (part.source == source && feed.figure.counted &&
                    !std::ranges::count(counted, feed.figure)) {
                    counted.push_back(feed.figure);
                }
            }
        }
    }
    return counted;
}

}  // namespace

std::vector<Map> mapsOf(const std::vector<const survey::TableDef*>& tables) {
    std::vector<Map> maps;
    for (const survey::TableDef* table : tables) {
        maps.push_back(MapLibrary::builtIn().map(table->code));
    }
    return maps;
}

// Only references are kept: a temporary, such as mapsOf() called in the argument list, would be
// gone before the first sum().
Summer::Summer(Run& run, const std::vector<Map>& maps, survey::Level level)
    : run_(run), maps_(maps), level_(level) {}

Sums Summer::sum(const Map& map) {
    dropDigestsBefore(map);
    const survey::TableDef& target = survey::table(map.target);
    Sums sums;
    // Grids are known here by their address, which holds because a std::map does not move its
    // elements when others are added.
    QSet<const Grid*> ownAreas;
    QString foreignSchool;
    for (const Source& source : map.sources()) {
        const Digest& digested = digest(source);
        reportFaults(map, source, digested);

        const bool isOwn = survey::table(source.tables.front()).kind == target.kind;
        std::vector<Grid*> grids;
        for (const QString& area : digested.areas()) {
            const QString code = survey::unitCode(area, level_);
            grids.push_back(
                &sums.areas.try_emplace(code, target.rowCount(), target.columnCount()).first->second);
            if (isOwn) {
                ownAreas << grids.back();
            }
        }
        for (const Part& part : map.parts) {
            if (part.source == source) {
                addPart(part, digested, grids);
            }
        }
        if (!digested.lastSchool().isEmpty()) {
            (isOwn ? sums.lastSchool : foreignSchool) = digested.lastSchool();
        }
    }
    // An own area stays even if all its figures are zero. One known only from another kind goes if
    // its figures cancel out, say 5 and -5.
    std::erase_if(sums.areas,
                  [&](const auto& area) { return !ownAreas.contains(&area.second) && area.second.isZero(); });
    if (sums.lastSchool.isEmpty() && map.mayBeEmpty) {
        sums.lastSchool = anySchoolOfKind(map);
    }
    // A school of another kind is the last resort, after the own sources and, where the map may be
    // empty, the register of the target's kind.
    if (sums.lastSchool.isEmpty()) {
        sums.lastSchool = foreignSchool;
    }
    return sums;
}

// The reference stays valid while other digests come and go, since list elements do not move, and
// ends when dropDigestsBefore() removes this one.
const Digest& Summer::digest(const Source& source) {
    for (const auto& [known, digested] : digests_) {
        if (known == source) {
            return digested;
        }
    }
    std::vector<store::Table> tables;
    for (const QString& code : source.tables) {
        tables.push_back(run_.open(survey::table(code)));
    }
    SourceRecords records = source.schoolList ? SourceRecords::schoolList(run_.session().store(), tables)
                                              : SourceRecords(tables.front());
    Digest digested(std::move(records), survey::significantDigits(level_), countedFigures(maps_, source));
    return digests_.emplace_back(source, std::move(digested)).second;
}

// By township a digest can be nearly as large as its table.
void Summer::dropDigestsBefore(const Map& map) {
    // With maps A, B and C, summing B drops a digest that only A uses and keeps one that A and C
    // share. If the target is not among the maps, the range is empty and every digest goes.
    const auto current = std::ranges::find(maps_, map.target, &Map::target);
    digests_.remove_if([&](const auto& entry) {
        return std::none_of(current, maps_.end(), [&](const Map& later) {
            return std::ranges::count(later.sources(), entry.first) > 0;
        });
    });
}

void Summer::reportFaults(const Map& map, const Source& source, const Digest& digest) {
    std::vector<std::optional<Fault>> faults;
    for (const Facts& facts : digest.profiles()) {
        faults.push_back(faultOf(map, source, facts));
    }
    if (std::ranges::none_of(faults, &std::optional<Fault>::has_value)) {
        return;
    }
    digest.forEachRecord([&](int profile, std::string_view school) {
        if (const std::optional<Fault>& fault = faults[profile]) {
            run_.say(lines::badCode(fault->sourceName, gbk::decode(school), fault->codeName));
        }
    });
}

QString Summer::anySchoolOfKind(const Map& map) {
    const survey::Kind& kind = *survey::table(map.target).kind;
    return firstCode(run_.open(survey::registerOf(kind, survey::Family::School)), "xxdm");
}

}  // namespace morvel::sum
