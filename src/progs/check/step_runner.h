// Runs a list of steps over and over, which is where a check spends its time.
//
// Nearly all figures are sound, and then the order of the rules is of no account. So the rules that no `when`
// guards are first screened in bulk: comparisons of sums in one tight loop, and tests of texts only when the
// texts have changed. If all of those hold, only the other steps are run; if not, all are, one by one.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "progs/check/program.h"

namespace morvel::check {

class StepRunner {
public:
    // Gets each step that has failed with a message, or that is skipped since it reads a table that is not
    // usable.
    using Listener = std::function<void(const Step& step, bool skipped)>;

    // `usable` says which of the layout's other tables could be opened.
    StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener);

    void run(std::span<std::int64_t> figures, std::span<const std::string_view> texts, bool textsChanged);

private:
    // A comparison with all terms on one side, which must come to 0, or to 0 or more.
    struct Difference {
        std::uint32_t added;
        std::uint32_t subtracted;
        std::int64_t constant;
        std::int64_t failing;  // the bits that the result must not have
    };

    static bool isDifference(const Condition& condition, const std::vector<int>& kept);
    void addDifference(const Condition& condition);
    bool differencesHold(const std::int64_t* figures) const;
    void runSteps(const std::vector<std::size_t>& chosen, std::span<std::int64_t> figures,
                  const Facts& facts);

    const std::vector<Step>& steps_;
    Listener listener_;
    std::vector<bool> skipped_;
    std::vector<std::size_t> all_;
    std::vector<std::size_t> unscreened_;

    std::vector<Difference> differences_;
    std::vector<std::uint32_t> slots_;  // of each difference in turn, the added ones first
    std::vector<const Condition*> textTests_;
    bool textTestsHold_ = false;
};

}  // namespace morvel::check
