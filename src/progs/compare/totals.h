// The main totals of a kind (data/<kind folder>/totals.toml), and the growth at which each is reported.
#pragma once

#include <optional>

#include "survey/figure.h"

namespace morvel::survey {
class Session;
}

namespace morvel::compare {

struct Total {
    QString name;
    survey::Figure school;  // empty where the schools themselves are counted
    survey::Figure county;
};

bool hasTotals(const survey::Kind& kind);
std::vector<Total> totalsOf(const survey::Kind& kind);

// A percentage for each total; nothing for one whose growth is not watched.
using WarningValues = std::vector<std::optional<Decimal>>;

// The same for both families of the kind; 20 each until they are entered.
WarningValues warningValues(survey::Session& session, const survey::Kind& kind);
void setWarningValues(survey::Session& session, const survey::Kind& kind, const WarningValues& values);

}  // namespace morvel::compare
