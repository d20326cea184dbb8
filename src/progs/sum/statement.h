// One statement of a map file, read word by word. A copy has a position of its own.
//
//     for (Statement statement : Statement::split("pz/sums/staff.sum", text))
//         if (statement.take("title"))
//             map.titleCode = statement.word();
#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "progs/sum/condition.h"

namespace morvel::sum {

class Statement {
public:
    // Drops comments and joins continued lines.
    static std::vector<Statement> split(const QString& file, const QString& text);

    QString peek() const { return tokens_.value(next_); }
    bool atEnd() const { return next_ == tokens_.size(); }
    bool atNumber(const QString& prefix = {}) const;

    // Steps over the token if it comes next.
    bool take(const QString& token);
    std::optional<Relation> takeRelation();

    // These fail where something else comes next.
    void expect(const QString& token);
    void expectEnd() const;
    QString word();
    QString quoted();
    int number(const QString& prefix = {});
    std::vector<int> range(const QString& prefix = {});  // "x3" or "x3..x5"

    // Throws an Error that names the file and the line.
    [[noreturn]] void fail(const QString& problem) const;

private:
    [[noreturn]] void failExpecting(const QString& what) const;

    QString place_;
    QStringList tokens_;
    qsizetype next_ = 0;
};

}  // namespace morvel::sum
