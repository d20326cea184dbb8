/*
 * Works out what a rule's values come to and whether its conditions hold for the record and unit
 * in Facts. Condition::holds walks the tree of conditions and hands each leaf to the number or the
 * text branch by the type of its left value. Numbers stay fractions until the verdict, so rounding
 * happens only when a value is printed. Comparisons end as one Outcome bit that is tested against
 * the accepted mask.
 */
#include "progs/check/expression.h"

#include <algorithm>

#include "store/gbk.h"
#include "store/same_bytes.h"

namespace morvel::check {
namespace {

// The product of two 64-bit numbers always fits here, so cross-multiplying cannot overflow.
__extension__ using Wide = __int128;

constexpr std::size_t kNumberWidth = 10;

// The denominator is never negative.
struct Fraction {
    std::int64_t numerator;
    std::int64_t denominator;
};

// Cross-multiplying keeps the order only because no denominator is negative. For 1/3 and 33/100
// the difference is 100 - 99 = 1, so the first is greater. Callers sort out zero denominators
// beforehand.
Outcome compare(Fraction a, Fraction b) {
    const Wide difference = Wide{a.numerator} * b.denominator - Wide{b.numerator} * a.denominator;
    return outcomeOf((difference > 0) - (difference < 0));
}

std::int64_t rounded(Fraction value) {
    if (value.denominator == 0) {
        return 0;
    }
    // Division cuts towards zero, so half is added with the numerator's sign: -250/100 becomes
    // -300/100 = -3, and 250/100 becomes 3.
    const std::int64_t half = value.denominator / 2;
    return (value.numerator + (value.numerator < 0 ? -half : half)) / value.denominator;
}

std::string_view withoutBlanks(std::string_view text) {
    // Text of blanks alone gives npos, which min turns into the whole size.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return gbk::trimmed(text);
}

// Counts a byte above 0x80 as the first of a two-byte character. The final min covers text that
// ends in the middle of one.
std::size_t bytesOf(std::string_view text, int characters) {
    std::size_t end = 0;
    for (; characters > 0 && end < text.size(); --characters) {
        end += static_cast<unsigned char>(text[end]) > 0x80 ? 2 : 1;
    }
    return std::min(end, text.size());
}

// A length counts bytes, not characters. In a quotient the hundredths cancel out: 300 over 200 is
// 1.5. A negative divisor passes its sign to the numerator, and a zero divisor is left for the
// caller.
[[gnu::always_inline]] inline Fraction numberOf(const Value& value, const Facts& facts) {
    if (value.type == Value::Type::Length) {
        return {static_cast<std::int64_t>(withoutBlanks(value.text.of(facts)).size()), 1};
    }
    const std::int64_t sum = value.sum.of(facts);
    const std::int64_t divisor = value.type == Value::Type::Quotient ? value.divisor.of(facts) : 100;
    return divisor < 0 ? Fraction{-sum, -divisor} : Fraction{sum, divisor};
}

bool holdsForNumbers(const Condition& condition, const Facts& facts) {
    // Both sides are hundredths here, so a plain difference decides.
    if (condition.comparesSums()) {
        return outcomeOf(condition.left.sum.of(facts) - condition.right.sum.of(facts)) & condition.accepted;
    }
    const Fraction left = numberOf(condition.left, facts);
    // A quotient with divisor 0 satisfies every kind of condition.
    if (left.denominator == 0) {
        return true;
    }
    if (condition.type == Condition::Type::Needs) {
        return left.numerator == 0 || numberOf(condition.right, facts).numerator != 0;
    }
    if (condition.type == Condition::Type::Compare) {
        const Fraction right = numberOf(condition.right, facts);
        return right.denominator == 0 || (compare(left, right) & condition.accepted);
    }
    // Both ends belong to a range, and 3.5 lies in neither 1 to 3 nor 4 to 5.
    const bool listed = std::ranges::any_of(condition.ranges, [left](Range range) {
        return compare(left, {range.first, 1}) != kLess && compare(left, {range.last, 1}) != kGreater;
    });
    return listed == (condition.type == Condition::Type::In);
}

bool holdsForTexts(const Condition& condition, const Facts& facts) {
    const std::string_view left = gbk::trimmed(condition.left.text.of(facts));
    const std::string_view right = gbk::trimmed(condition.right.text.of(facts));
    if (condition.type == Condition::Type::Compare) {
        return (sameBytes(left, right) ? kEqual : outcomeOf(left.compare(right))) & condition.accepted;
    }
    if (condition.type == Condition::Type::Begins) {
        // Holds for any left text if the right one is empty.
        return left.starts_with(right);
    }
    const bool listed = std::ranges::any_of(
        condition.codes, [left](const std::string& code) { return sameBytes(code, left); });
    return listed == (condition.type == Condition::Type::In);
}

bool hasTerms(const Value& value) {
    return !value.sum.terms.empty() || !value.divisor.terms.empty();
}

}  // namespace

// Appends the other terms with turned signs and does not merge equal slots, which cancel out when
// added up.
Sum Sum::less(const Sum& other) const {
    Sum difference{terms, constant - other.constant};
    for (Term term : other.terms) {
        term.sign = -term.sign;
        difference.terms.push_back(term);
    }
    return difference;
}

// The result is a view into the facts or the literal and must not outlive them.
std::string_view Text::of(const Facts& facts) const {
    std::string_view text = slot ? facts.texts[*slot] : literal;
    // Cuts apply in their order, each to what the last one left. A cut from 3 to 5 keeps five
    // characters, then drops two.
    for (const Cut& cut : cuts) {
        text = cut ? text.substr(0, bytesOf(text, cut->last)).substr(bytesOf(text, cut->first - 1))
                   : withoutBlanks(text);
    }
    return text;
}

void Value::print(const Facts& facts, std::string& line) const {
    if (type == Type::Text) {
        line += text.of(facts);
        return;
    }
    const std::string digits = std::to_string(rounded(numberOf(*this, facts)));
    if (digits.size() > kNumberWidth) {
        line.append(kNumberWidth, '*');
    } else {
        line.append(kNumberWidth - digits.size(), ' ').append(digits);
    }
}

bool Condition::holds(const Facts& facts) const {
    const auto partHolds = [&facts](const Condition& part) { return part.holds(facts); };
    switch (type) {
        case Type::All:
            return std::ranges::all_of(parts, partHolds);
        case Type::Any:
            return std::ranges::any_of(parts, partHolds);
        case Type::Not:
            return std::ranges::none_of(parts, partHolds);
        default:
            // Only the left type is looked at, so the reader has to give both sides the same kind.
            return left.type == Value::Type::Text ? holdsForTexts(*this, facts)
                                                  : holdsForNumbers(*this, facts);
    }
}

bool Condition::readsFigures() const {
    return hasTerms(left) || hasTerms(right) || std::ranges::any_of(parts, &Condition::readsFigures);
}

bool Condition::readsTexts() const {
    return left.text.slot || right.text.slot || std::ranges::any_of(parts, &Condition::readsTexts);
}

}  // namespace morvel::check
