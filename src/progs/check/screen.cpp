/*
 * Sorts comparisons into batches of one shape and tests each batch in a tight loop. add() rewrites
 * a comparison so that its result must be 0, or 0 or more; the results are or'ed together, and the
 * bits that remain show whether one failed. passes() tries the needs first, then the batches.
 */
#include "progs/check/screen.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>
#include <utility>

namespace morvel::check {
namespace {

constexpr std::size_t kMostAdded = 2;
constexpr std::size_t kMostSubtracted = 9;

// Or'ing loses which result was wrong but keeps enough: the sign bit is set if one result is
// negative, and the whole is nonzero if one result is. Results of 5, 0 and -2 leave the sign bit
// set. The slots must be a whole number of comparisons, or the loop would miss the end.
std::int64_t evaluateAny(std::size_t added, std::size_t subtracted, const std::int64_t* figures,
                         const std::uint32_t* slot, const std::uint32_t* end, std::int64_t constant) {
    std::int64_t results = 0;
    while (slot != end) {
        std::int64_t result = constant;
        for (const std::uint32_t* last = slot + added; slot != last; ++slot) {
            result += figures[*slot];
        }
        for (const std::uint32_t* last = slot + subtracted; slot != last; ++slot) {
            result -= figures[*slot];
        }
        results |= result;
    }
    return results;
}

// The same with loops that the compiler unrolls.
template <std::size_t kAdded, std::size_t kSubtracted>
std::int64_t evaluate(const std::int64_t* figures, const std::uint32_t* slot, const std::uint32_t* end,
                      std::int64_t constant) {
    std::int64_t results = 0;
    for (; slot != end; slot += kAdded + kSubtracted) {
        std::int64_t result = constant;
        for (std::size_t i = 0; i < kAdded; ++i) {
            result += figures[slot[i]];
        }
        for (std::size_t i = kAdded; i < kAdded + kSubtracted; ++i) {
            result -= figures[slot[i]];
        }
        results |= result;
    }
    return results;
}

template <std::size_t... kSubtracted>
constexpr auto evaluationsFor(std::index_sequence<kSubtracted...>) {
    return std::array{std::array{evaluate<0, kSubtracted>...}, std::array{evaluate<1, kSubtracted>...},
                      std::array{evaluate<2, kSubtracted>...}};
}

constexpr auto kEvaluations = evaluationsFor(std::make_index_sequence<kMostSubtracted + 1>());
static_assert(kEvaluations.size() == kMostAdded + 1);

}  // namespace

bool Screen::add(const Sum& difference, unsigned accepted) {
    // A sum without terms is refused as well: it would add no slots, and the evaluations count
    // comparisons by their slots.
    if (accepted == (kLess | kGreater) || difference.terms.empty()) {
        return false;
    }
    // Figures are whole, so a strict comparison with 0 is tested as `>= 0` after taking 1 off, and
    // `<` is turned round first. For a - b + 5 < 0 that makes b - a - 6 >= 0: with a = 1, b = 7
    // gives 0 and passes, b = 6 gives -1 and fails.
    const int side = accepted & kLess ? -1 : 1;
    const std::size_t added = std::ranges::count(difference.terms, side, &Term::sign);
    const Batch shape{added, difference.terms.size() - added,
                      side * difference.constant - (accepted & kEqual ? 0 : 1),
                      accepted == kEqual ? -1 : std::numeric_limits<std::int64_t>::min()};
    const auto keyOf = [](const Batch& of) {
        return std::tuple(of.added, of.subtracted, of.constant, of.failing);
    };
    const auto found = std::ranges::find(batches_, keyOf(shape), keyOf);
    // A new batch starts with a null evaluation. Shapes beyond the table keep it and go through
    // evaluateAny().
    Batch& batch = found != batches_.end() ? *found : batches_.emplace_back(shape);
    if (batch.added <= kMostAdded && batch.subtracted <= kMostSubtracted) {
        batch.evaluation = kEvaluations[batch.added][batch.subtracted];
    }
    // The evaluations tell added from subtracted slots by position alone, so the terms with the
    // sign of `side` have to come first.
    for (const int sign : {side, -side}) {
        for (const Term& term : difference.terms) {
            if (term.sign == sign) {
                batch.terms.push_back(term.slot);
            }
        }
    }
    return true;
}

bool Screen::addNeed(const Condition& need) {
    if (need.type != Condition::Type::Needs || need.left.type != Value::Type::Sum ||
        need.right.type != Value::Type::Sum) {
        return false;
    }
    needs_.emplace_back(need.left.sum, need.right.sum);
    return true;
}

bool Screen::passes(const std::int64_t* figures) const {
    // The number of figures is not known here, so Facts is given the largest. The caller must
    // supply a figure for each slot taken on.
    const Facts facts{{figures, std::numeric_limits<std::size_t>::max()}, {}};
    for (const auto& [needing, needed] : needs_) {
        if (needing.of(facts) != 0 && needed.of(facts) == 0) {
            return false;
        }
    }
    std::int64_t failed = 0;
    for (const Batch& batch : batches_) {
        const std::uint32_t* slot = batch.terms.data();
        const std::uint32_t* const end = slot + batch.terms.size();
        const std::int64_t results =
            batch.evaluation ? batch.evaluation(figures, slot, end, batch.constant)
                             : evaluateAny(batch.added, batch.subtracted, figures, slot, end, batch.constant);
        // Where 0 or more will do, only the sign bit counts; where 0 is required, every bit does.
        failed |= results & batch.failing;
    }
    return failed == 0;
}

}  // namespace morvel::check
