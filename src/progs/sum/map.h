// A map says which rows of which schools go into which cells of a comprehensive table.
// This is its compiled form; docs/sums.md describes the text.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "progs/sum/condition.h"

namespace morvel::sum {

// What a feed takes: a source row, a source column, or a count of records.
struct Figure {
    static constexpr int kRecords = 0;

    // What a figure must pass to be counted.
    struct Test {
        Relation relation;
        int value;
        bool operator==(const Test&) const = default;
    };

    int number = kRecords;
    std::optional<Test> counted;  // set: not the column's sum, but how many of its figures pass
    bool operator==(const Figure&) const = default;
};

// Adds one source row to one target row, or one source column to one target column.
struct Feed {
    int target;
    Figure figure;
    int sign = 1;
    Condition when;
};

// A record that meets `when` gets a line for the first test that it fails.
struct Expectation {
    // A condition that the record must meet, and the name of the code that it tests.
    struct Test {
        Condition holds;
        QString codeName;  // "办别码"
    };

    std::vector<Test> tests;
    Condition when;
    QString sourceName;
};

// What a part reads: the records of a table, or the schools of several.
struct Source {
    QStringList tables;
    bool schoolList = false;  // one row 1 for each school of the tables, in place of one table's records
    bool operator==(const Source&) const = default;
};

// Each row feed meets each column feed.
struct Part {
    Source source;
    Condition filter;
    std::vector<Feed> rows;
    std::vector<Feed> columns;
    std::vector<Expectation> expectations;
};

// The two columns of a population table that become x1 and x2.
struct Population {
    QString table;
    int all;
    int girls;
};

struct Map {
    QString target;
    QString titleCode;
    QString noDataLine;
    std::vector<Part> parts;
    std::optional<Population> population;
    QString faceSource;  // set for a face table, which has no parts
    bool mayBeEmpty = false;
    // The open cells that no part feeds on purpose, as (row, column): they stay zero.
    std::vector<std::pair<int, int>> zeroCells;

    // Each once, in the order of the parts.
    std::vector<Source> sources() const;

    // Every school table that the map reads.
    QStringList sourceTables() const;
};

}  // namespace morvel::sum
