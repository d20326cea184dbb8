// Compiles the statements of one map, and holds them against the definitions of its tables.
#pragma once

#include "progs/sum/condition_parser.h"
#include "progs/sum/map_library.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::sum {

class MapReader {
public:
    MapReader(const MapLibrary& library, const QString& target, int depth = 0);

    // With every default filled in.
    Map finished() const;

private:
    void read(Statement& statement);
    void readSource(Statement& statement);
    void readLike(Statement& statement);
    void readExpectation(Statement& statement);
    void readZero(Statement& statement);
    Part& currentPart(const Statement& statement);
    ConditionParser conditions(Statement& statement) const;

    void finish(Part& part) const;
    std::vector<Feed> finishFeeds(std::vector<Feed> feeds, int sourceCount, int targetCount,
                                  const QString& what) const;
    const survey::TableDef& table(const QString& code) const;

    const MapLibrary& library_;
    const MapLibrary::Text& text_;
    int depth_;
    Map map_;  // defaults are left empty, since they depend on the tables, which `like` may exchange
    bool inPart_ = false;
};

}  // namespace morvel::sum
