/*
 * Parses conditions by recursive descent: list() splits at commas, alternatives() at "or",
 * conjunction() at "and", and single() takes what binds tightest. Since brackets and names may
 * stand for a whole list, each of these steps returns a list, and the connectives combine every
 * member of one side with every member of the other. The finished conditions hold copies of what
 * they need and outlive the parser.
 */
#include "progs/sum/condition_parser.h"

#include <QHash>
#include <algorithm>

namespace morvel::sum {
namespace {

// Circular definitions are caught by depth alone, so a longer chain of names is refused even if
// none repeats.
constexpr int kDeepestName = 20;

struct Fact {
    int Facts::*member;
    QString field;
};

const QHash<QString, Fact>& knownFacts() {
    static const QHash<QString, Fact> kFacts{
        {"category", {&Facts::category, "xz"}}, {"sponsor", {&Facts::sponsor, "xz"}},
        {"location", {&Facts::location, "xz"}}, {"seat", {&Facts::seat, "xzxx"}},
        {"years", {&Facts::years, "gdnz"}},     {"entry", {&Facts::entry, "rxnl"}},
        {"row", {&Facts::row, "bh"}},           {"bh", {&Facts::twoDigitRow, "bh"}}};
    return kFacts;
}

// Left varies slowest: "(a, b) and (c, d)" gives a and c, a and d, b and c, b and d, in that
// order.
Conditions crossed(const Conditions& left, const Conditions& right,
                   Condition (*join)(const Condition&, const Condition&)) {
    Conditions result;
    for (const Condition& a : left) {
        for (const Condition& b : right) {
            result.push_back(join(a, b));
        }
    }
    return result;
}

}  // namespace

// A sum that is parsed once and worked out anew for each record. "category - 10" is kept as one
// positive fact and the constant -10, so a category of 12 gives 2.
struct ConditionParser::Sum {
    std::vector<std::pair<int, int Facts::*>> signedFacts;
    int constant = 0;
    QStringList fields;

    int of(const Facts& facts) const {
        int value = constant;
        for (const auto& [sign, member] : signedFacts) {
            value += sign * facts.*member;
        }
        return value;
    }
};

ConditionParser::ConditionParser(Statement& statement, Names names, int depth)
    : statement_(statement), names_(std::move(names)), depth_(depth) {}

Conditions ConditionParser::list() {
    Conditions result;
    do {
        std::ranges::move(alternatives(), std::back_inserter(result));
    } while (statement_.take(","));
    return result;
}

Condition ConditionParser::one() {
    const Conditions conditions = alternatives();
    if (conditions.size() != 1) {
        statement_.fail("此处只能有一个条件，条件列表应写在 by 之后");
    }
    return conditions.front();
}

Condition ConditionParser::where() {
    // Without the word, the default condition holds for every record and reads no field.
    return statement_.take("where") ? one() : Condition{};
}

Conditions ConditionParser::alternatives() {
    Conditions result = conjunction();
    while (statement_.take("or")) {
        result = crossed(result, conjunction(), either);
    }
    return result;
}

Conditions ConditionParser::conjunction() {
    Conditions result = single();
    while (statement_.take("and")) {
        result = crossed(result, single(), both);
    }
    return result;
}

Conditions ConditionParser::single() {
    if (statement_.take("not")) {
        // Binds to the next single item only, so "not a and b" means (not a) and b. Before a
        // bracketed list each member is negated by itself.
        Conditions result = single();
        std::ranges::transform(result, result.begin(), negation);
        return result;
    }
    if (statement_.take("(")) {
        Conditions result = list();
        statement_.expect(")");
        return result;
    }
    if (statement_.take("all")) {
        return {Condition{}};
    }
    // Names are tried last, so a definition called "all" or like a known fact could never be
    // reached.
    if (statement_.atNumber() || knownFacts().contains(statement_.peek())) {
        return {test()};
    }
    return named(statement_.word());
}

Conditions ConditionParser::named(const QString& name) {
    const Statement* definition = names_(name);
    if (!definition) {
        // fail() must not return, as the definition is dereferenced below.
        statement_.fail(QString("没有名为 %1 的条件").arg(name));
    }
    if (depth_ == kDeepestName) {
        statement_.fail(QString("条件 %1 引用了自身").arg(name));
    }
    // Parsing uses up a statement, so a copy is read and the definition can be used again.
    Statement rest = *definition;
    Conditions result = ConditionParser(rest, names_, depth_ + 1).list();
    rest.expectEnd();
    return result;
}

Condition ConditionParser::test() {
    const Sum left = sum();
    if (const auto relation = statement_.takeRelation()) {
        const Sum right = sum();
        return {[=](const Facts& facts) { return related(left.of(facts), *relation, right.of(facts)); },
                left.fields + right.fields};
    }
    // Without a relation, the sum has to equal one of the numbers that follow: "category 1 3"
    // holds for 1 and for 3.
    std::vector<int> values;
    do {
        std::ranges::copy(statement_.range(), std::back_inserter(values));
    } while (statement_.atNumber());
    return {[=](const Facts& facts) { return std::ranges::count(values, left.of(facts)) > 0; }, left.fields};
}

ConditionParser::Sum ConditionParser::sum() {
    Sum result;
    // The first term counts as positive; after each term a "+" or "-" sets the next sign, and
    // anything else gives 0 and ends the sum. "years + entry - 1" runs with 1, 1 and -1.
    for (int sign = 1; sign != 0; sign = statement_.take("+") ? 1 : statement_.take("-") ? -1 : 0) {
        if (knownFacts().contains(statement_.peek())) {
            const Fact fact = knownFacts()[statement_.word()];
            result.signedFacts.emplace_back(sign, fact.member);
            result.fields << fact.field;
        } else {
            result.constant += sign * statement_.number();
        }
    }
    return result;
}

}  // namespace morvel::sum
