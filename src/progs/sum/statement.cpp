/*
 * Cuts a definition text into statements of tokens and lets a parser step through one statement at
 * a time. split() makes the statements; the other methods look at the token at next_ and move past
 * it only if it fits. A mismatch in a method that demands a token ends in fail(), which throws an
 * Error with the file and line where the statement begins.
 */
#include "progs/sum/statement.h"

#include <QHash>
#include <QRegularExpression>
#include <numeric>

#include "store/error.h"

namespace morvel::sum {
namespace {

QStringList tokensOf(const QString& line) {
    // The alternatives are tried from left to right, so a # inside quotes starts no comment and >=
    // stays one token. x1..x3 becomes x1, .. and x3.
    static const QRegularExpression kToken(R"("[^"]*"|#.*|\pL[\pL\d-]*|\d+|\.\.|[<>!]=|\S)");
    QStringList tokens;
    for (const QRegularExpressionMatch& match : kToken.globalMatch(line)) {
        if (!match.captured().startsWith('#')) {
            tokens << match.captured();
        }
    }
    return tokens;
}

// A trailing comma, "and" or "or" carries the statement on to the next line that has tokens; blank
// and comment lines between do not end it. The list may not be empty, which split() ensures by
// skipping such lines.
bool goesOn(const QStringList& tokens) {
    return tokens.last() == "," || tokens.last() == "and" || tokens.last() == "or";
}

}  // namespace

std::vector<Statement> Statement::split(const QString& file, const QString& text) {
    std::vector<Statement> statements;
    int lineNumber = 0;
    for (const QString& line : text.split('\n')) {
        ++lineNumber;
        const QStringList tokens = tokensOf(line);
        if (tokens.isEmpty()) {
            continue;
        }
        if (statements.empty() || !goesOn(statements.back().tokens_)) {
            statements.emplace_back().place_ = QString("%1:%2").arg(file).arg(lineNumber);
        }
        statements.back().tokens_ << tokens;
    }
    return statements;
}

bool Statement::atNumber(const QString& prefix) const {
    bool isNumber = false;
    peek().mid(prefix.size()).toInt(&isNumber);
    // Both checks are needed: with prefix x, the token y12 has a readable number behind its first
    // character but the wrong prefix, and x alone has no number.
    return isNumber && peek().startsWith(prefix);
}

bool Statement::take(const QString& token) {
    if (peek() != token) {
        return false;
    }
    ++next_;
    return true;
}

std::optional<Relation> Statement::takeRelation() {
    static const QHash<QString, Relation> kRelations{{"=", Relation::Equal},   {"!=", Relation::Unequal},
                                                     {"<", Relation::Less},    {"<=", Relation::AtMost},
                                                     {">", Relation::Greater}, {">=", Relation::AtLeast}};
    if (!kRelations.contains(peek())) {
        return std::nullopt;
    }
    // next_ moves only here, so a token that is no relation is left for the caller to try
    // otherwise.
    return kRelations[tokens_[next_++]];
}

void Statement::expect(const QString& token) {
    if (!take(token)) {
        failExpecting(token);
    }
}

void Statement::expectEnd() const {
    if (!atEnd()) {
        failExpecting("行尾");
    }
}

QString Statement::word() {
    if (atEnd() || !peek().front().isLetter()) {
        failExpecting("名称");
    }
    return tokens_[next_++];
}

QString Statement::quoted() {
    // A quote that is never closed becomes a token of one character, which the size check turns
    // away.
    if (peek().size() < 2 || !peek().startsWith('"')) {
        failExpecting("引号中的文字");
    }
    // Both quote marks are cut off, so a pair with nothing between them gives an empty text.
    return tokens_[next_++].mid(1).chopped(1);
}

int Statement::number(const QString& prefix) {
    if (!atNumber(prefix)) {
        failExpecting(prefix + "数字");
    }
    return tokens_[next_++].mid(prefix.size()).toInt();
}

std::vector<int> Statement::range(const QString& prefix) {
    const int first = number(prefix);
    // Both ends carry the prefix: with x, the tokens x3 .. x5 give 3, 4 and 5, and x3 alone gives
    // 3.
    const int last = take("..") ? number(prefix) : first;
    // This must come before the vector is sized: 5..3 would ask for a length of -1, which turns
    // into a huge unsigned size.
    if (last < first) {
        fail("范围的终点小于起点");
    }
    std::vector<int> numbers(last - first + 1);
    std::iota(numbers.begin(), numbers.end(), first);
    return numbers;
}

void Statement::fail(const QString& problem) const {
    throw Error(QString("汇总定义 %1 有误：%2").arg(place_, problem));
}

void Statement::failExpecting(const QString& what) const {
    fail(QString("“%1”处应为 %2").arg(peek(), what));
}

}  // namespace morvel::sum
