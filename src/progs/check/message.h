// The line that a broken rule writes: GBK text with the values that are filled in for each finding.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "progs/check/expression_reader.h"

namespace morvel::check {

class Message {
public:
    Message() = default;
    // From a template with slots in braces. `rule` gives {left}, {right}, {L}, {R}, {sign} and {at}.
    Message(const QString& pattern, Context& context, const Condition* rule = nullptr);

    // The template that a rule has unless it quotes its own.
    static QString usualPattern(const Condition& rule);

    bool isEmpty() const { return texts_.empty(); }
    void print(const Facts& facts, std::string& line) const;

private:
    class Writer;

    std::vector<std::string> texts_;  // before, between and behind the values
    std::vector<Value> values_;
};

}  // namespace morvel::check
