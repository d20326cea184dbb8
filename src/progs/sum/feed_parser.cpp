/*
 * Parses the targets and the figures of a statement by recursive descent and pairs them into
 * feeds. list, pairs and item each return a row of sums, a sum being a list of signed terms; item
 * goes back to list for brackets. feeds then repeats that row for each `by` condition and hands
 * the results to the targets in order. The condition parser takes over in mid-statement, so it
 * must read from the same statement.
 */
#include "progs/sum/feed_parser.h"

#include <algorithm>

namespace morvel::sum {

FeedParser::FeedParser(Statement& statement, ConditionParser& conditions, Axis axis)
    : statement_(statement), conditions_(conditions), axis_(axis) {}

std::vector<Feed> FeedParser::feeds() {
    const std::vector<int> places = targets();
    // Without "=" each target takes the figure of its own number. Without `by` there is a single
    // default condition, so the sums are laid out once.
    const Sums sums = statement_.take("=") ? list() : each(places);
    const Conditions blocks = statement_.take("by") ? conditions_.list() : Conditions(1);
    const Condition filter = conditions_.where();
    // Three conditions and two sums need six targets: the first two take both sums under the first
    // condition, the next two under the second. fail must not return, or `place` would run past
    // the end.
    if (places.size() != blocks.size() * sums.size()) {
        statement_.fail(
            QString("左边有 %1 项，右边有 %2 项").arg(places.size()).arg(blocks.size() * sums.size()));
    }

    std::vector<Feed> result;
    auto place = places.begin();
    for (const Condition& block : blocks) {
        const Condition when = both(block, filter);
        for (const Sum& sum : sums) {
            // A sum of several terms becomes several feeds to the same place.
            for (const Term& term : sum) {
                result.push_back({*place, term.figure, term.sign, when});
            }
            ++place;
        }
    }
    return result;
}

std::vector<int> FeedParser::targets() {
    std::vector<int> result;
    do {
        std::ranges::copy(range(), std::back_inserter(result));
    } while (statement_.take(","));
    return result;
}

FeedParser::Sums FeedParser::list() {
    Sums result;
    do {
        std::ranges::move(pairs(), std::back_inserter(result));
    } while (statement_.take(","));
    return result;
}

FeedParser::Sums FeedParser::pairs() {
    Sums result = item();
    while (const int sign = statement_.take("+") ? 1 : statement_.take("-") ? -1 : 0) {
        const Sums other = item();
        // Sums are joined first to first, second to second, so both sides need the same number.
        if (other.size() != result.size()) {
            statement_.fail("相加减的两边项数不同");
        }
        for (std::size_t i = 0; i < result.size(); ++i) {
            for (const Term& term : other[i]) {
                // Signs multiply, so in a - (b - c) the c ends up with a plus.
                result[i].push_back({term.figure, sign * term.sign});
            }
        }
    }
    return result;
}

FeedParser::Sums FeedParser::item() {
    if (axis_ == Axis::Columns && statement_.take("count")) {
        return counts();
    }
    // The brackets are read by the inner call of item. Its sums are merged into one, so `sum` over
    // three columns fills one target, not three.
    if (statement_.take("sum")) {
        Sum all;
        for (const Sum& sum : item()) {
            std::ranges::copy(sum, std::back_inserter(all));
        }
        return {all};
    }
    if (statement_.take("(")) {
        Sums result = list();
        statement_.expect(")");
        return result;
    }
    return each(range());
}

FeedParser::Sums FeedParser::counts() {
    // A bare `count` takes the number of records; with brackets, every column of the range gets
    // its own count under the same test.
    if (!statement_.take("(")) {
        return each({Figure::kRecords});
    }
    const std::vector<int> columns = range();
    const auto relation = statement_.takeRelation();
    if (!relation) {
        statement_.fail("count 的括号中应为比较，如 x1 = 1");
    }
    const int value = statement_.number();
    statement_.expect(")");
    return each(columns, Figure::Test{*relation, value});
}

std::vector<int> FeedParser::range() {
    std::vector<int> numbers = statement_.range(axis_ == Axis::Columns ? "x" : "");
    // Only the first number is tested, which relies on the range being non-empty and ascending.
    if (numbers.front() < 1) {
        statement_.fail("行号和列号从 1 开始");
    }
    return numbers;
}

FeedParser::Sums FeedParser::each(const std::vector<int>& numbers, std::optional<Figure::Test> counted) {
    Sums result;
    for (const int number : numbers) {
        result.push_back({Term{{number, counted}}});
    }
    return result;
}

}  // namespace morvel::sum
