#include "progs/check/screen.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace morvel::check {

bool Screen::add(const Sum& difference, unsigned accepted) {
    if (accepted == (kLess | kGreater) || difference.terms.empty()) {
        return false;
    }
    const int side = accepted & kLess ? -1 : 1;
    const std::size_t added = std::ranges::count(difference.terms, side, &Term::sign);
    const Batch shape{added, difference.terms.size() - added,
                      side * difference.constant - (accepted & kEqual ? 0 : 1),
                      accepted == kEqual ? -1 : std::numeric_limits<std::int64_t>::min()};
    const auto keyOf = [](const Batch& of) {
        return std::tuple(of.added, of.subtracted, of.constant, of.failing);
    };
    const auto found = std::ranges::find(batches_, keyOf(shape), keyOf);
    Batch& batch = found != batches_.end() ? *found : batches_.emplace_back(shape);
    for (const int sign : {side, -side}) {
        for (const Term& term : difference.terms) {
            if (term.sign == sign) {
                batch.terms.push_back(term.slot);
            }
        }
    }
    return true;
}

bool Screen::passes(const std::int64_t* figures) const {
    std::int64_t failed = 0;
    for (const Batch& batch : batches_) {
        const std::uint32_t* slot = batch.terms.data();
        const std::uint32_t* const end = slot + batch.terms.size();
        std::int64_t results = 0;
        if (batch.added == 1 && batch.subtracted == 1) {  // three rules in four
            for (; slot != end; slot += 2) {
                results |= batch.constant + figures[slot[0]] - figures[slot[1]];
            }
        }
        while (slot != end) {
            std::int64_t result = batch.constant;
            for (const std::uint32_t* last = slot + batch.added; slot != last; ++slot) {
                result += figures[*slot];
            }
            for (const std::uint32_t* last = slot + batch.subtracted; slot != last; ++slot) {
                result -= figures[*slot];
            }
            results |= result;
        }
        failed |= results & batch.failing;
    }
    return failed == 0;
}

}  // namespace morvel::check
