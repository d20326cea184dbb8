// Tells quickly whether all of many comparisons hold, but not which one fails.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "progs/check/expression.h"

namespace morvel::check {

class Screen {
public:
    // Takes on the comparison of `difference` with 0. False if it is one for inequality, which it cannot
    // test.
    bool add(const Sum& difference, unsigned accepted);
    // Takes on `a needs b`, which holds when a is 0 or b is not. False unless both are sums.
    bool addNeed(const Condition& need);

    bool passes(const std::int64_t* figures) const;

private:
    // The bits of all results of a batch's comparisons, or'ed together.
    using Evaluation = std::int64_t (*)(const std::int64_t* figures, const std::uint32_t* slot,
                                        const std::uint32_t* end, std::int64_t constant);

    // Comparisons of one shape. Each, with its terms on one side, must come to 0, or to 0 or more.
    struct Batch {
        std::size_t added;
        std::size_t subtracted;
        std::int64_t constant;
        std::int64_t failing;              // the bits that a result must not have
        std::vector<std::uint32_t> terms;  // the slots of each comparison in turn, the added ones first
        Evaluation evaluation;             // made for the shape where it is a common one
    };

    std::vector<Batch> batches_;
    std::vector<std::pair<Sum, Sum>> needs_;
};

}  // namespace morvel::check
