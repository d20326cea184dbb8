// The values and conditions of rules, and how they are worked out. Every figure that a rule can read lies in
// one array of hundredths, so a sum is a list of places in it.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "progs/check/token_reader.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::check {

// What the rules see of the record and unit in hand.
struct Facts {
    std::span<const std::int64_t> figures;
    std::span<const std::string_view> texts;
};

// A figure that a sum reads, with its sign.
struct Term {
    // How the rule spells it: x3, r3, [3,1], pxj42[3,1], or by a name.
    enum class Form { Column, Row, Cell, OtherCell, Named };

    Form form;
    int slot;
    int row = 0;
    int column = 0;
    const survey::TableDef* table = nullptr;  // of an OtherCell
    int sign = 1;
};

// Figures added up, and a constant.
struct Sum {
    std::int64_t of(const Facts& facts) const {
        std::int64_t total = constant;
        for (const Term& term : terms) {
            total += term.sign * facts.figures[term.slot];
        }
        return total;
    }
    Sum less(const Sum& other) const;

    std::vector<Term> terms;
    std::int64_t constant = 0;
};

// A text that a rule reads: a field or a literal, trimmed or cut.
struct Text {
    // Characters count from 1.
    using Cut = std::optional<Range>;
    static constexpr Cut kTrim = std::nullopt;

    std::string_view of(const Facts& facts) const;

    std::optional<int> slot;  // of a field; otherwise the literal is meant
    std::string literal;
    std::vector<Cut> cuts;
};

struct Value {
    enum class Type { Sum, Quotient, Length, Text };

    // Appends the value as a message shows it.
    void print(const Facts& facts, std::string& line) const;

    Type type = Type::Sum;
    Sum sum;
    Sum divisor;
    Text text;
    QString label;  // as the rule respells it
};

// The outcomes of a comparison that satisfy it.
enum Outcome : unsigned { kLess = 1, kEqual = 2, kGreater = 4 };

inline Outcome outcomeOf(std::int64_t difference) {
    return static_cast<Outcome>(1u << ((difference >= 0) + (difference > 0)));
}

struct Condition {
    enum class Type { Compare, In, NotIn, Needs, Begins, All, Any, Not };

    bool holds(const Facts& facts) const;
    bool comparesSums() const {
        return type == Type::Compare && left.type == Value::Type::Sum && right.type == Value::Type::Sum;
    }
    bool readsFigures() const;
    bool readsTexts() const;

    Type type = Type::Compare;
    Value left;
    Value right;
    unsigned accepted = kEqual;
    std::vector<Range> ranges;       // what a number may be in
    std::vector<std::string> codes;  // what a text may be in
    std::vector<Condition> parts;
};

}  // namespace morvel::check
