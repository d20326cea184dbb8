// Reads the conditions and values of one line, giving each figure and text its slot.
#pragma once

#include <QStringList>
#include <vector>

#include "progs/check/expression.h"
#include "progs/check/layout.h"
#include "progs/check/scope.h"

namespace morvel::check {

enum class Phase { None, Row, Unit };

// Where a line stands.
struct Context {
    Layout layout;
    Scope scope;
    Phase phase = Phase::None;
};

class ExpressionReader {
public:
    ExpressionReader(TokenReader& in, Context& context) : in_(in), context_(context) {}

    Condition condition();
    Value value();
    // "pxj42 row 3": holds if the unit has that row. The one term of its left side names both.
    Condition rowPresence();

    // What has been read so far.
    const std::vector<const survey::TableDef*>& tables() const { return tables_; }
    const QStringList& fields() const { return fields_; }

private:
    Condition joined(Condition::Type type, const char* word, Condition (ExpressionReader::*part)());
    Condition conjunction();
    Condition negation();
    Condition existence();
    Condition relation();
    void readList(Condition& condition);
    unsigned comparison();

    bool seesText() const;
    Text text();
    Sum sum();
    void readTerms(Sum& sum, int sign);
    bool seesLine() const;
    int line(QChar letter);
    std::vector<Term> lines();
    std::vector<Term> cells();
    const survey::TableDef& otherTable();
    void require(Phase phase, const QString& what) const;

    TokenReader& in_;
    Context& context_;
    std::vector<const survey::TableDef*> tables_;
    QStringList fields_;
};

}  // namespace morvel::check
