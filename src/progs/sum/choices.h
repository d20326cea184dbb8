// What the user has chosen on the summing pads, kept between runs. Until it is chosen, each level and the
// grouping is the level below the user's, and the condition admits every unit.
#pragma once

#include <QString>

#include "survey/area_code.h"

namespace morvel::survey {
class Session;
}

namespace morvel::sum {

// Which units the conditional aggregation takes.
struct UnitCondition {
    static constexpr char kAny = '-';

    QString areaPrefix;
    QString attributes;  // for each flag of the attribute code '1', '0' or kAny

    bool admits(const QString& unit, const QString& attributeCode) const;
};

// The code by which school tables are transcribed and superposed. The areas are numbered as their levels.
enum class Grouping { Province = 2, District, County, Township, Category, Sponsor, Location };

class Choices {
public:
    explicit Choices(survey::Session& session) : session_(session) {}

    survey::Level transcriptionLevel() const { return stored("gllevel", survey::Level::Township); }
    survey::Level gradingLevel() const { return stored("hzlevel", survey::Level::Township); }
    Grouping grouping() const { return stored("djgllevl", Grouping::Location); }
    Grouping situationGrouping() const { return stored("jbqksort", Grouping::Location); }
    UnitCondition condition() const;

    void setTranscriptionLevel(survey::Level level) { store("gllevel", static_cast<int>(level)); }
    void setGradingLevel(survey::Level level) { store("hzlevel", static_cast<int>(level)); }
    void setGrouping(Grouping grouping) { store("djgllevl", static_cast<int>(grouping)); }
    void setSituationGrouping(Grouping grouping) { store("jbqksort", static_cast<int>(grouping)); }
    void setCondition(const UnitCondition& condition);

private:
    template <typename Choice>
    Choice stored(const QString& name, Choice last) const {
        return static_cast<Choice>(storedNumber(name, static_cast<int>(last)));
    }
    int storedNumber(const QString& name, int last) const;
    void store(const QString& name, int number);

    survey::Session& session_;
};

}  // namespace morvel::sum
