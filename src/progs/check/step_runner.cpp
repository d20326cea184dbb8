#include "progs/check/step_runner.h"

#include <algorithm>
#include <limits>

namespace morvel::check {

StepRunner::StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener)
    : steps_(steps), listener_(std::move(listener)) {
    std::vector<const Condition*> comparisons;
    std::vector<int> kept;
    std::size_t guardedUntil = 0;
    for (std::size_t at = 0; at < steps.size(); ++at) {
        const Step& step = steps[at];
        skipped_.push_back(
            !std::ranges::all_of(step.tables, [&usable](std::size_t table) { return usable[table]; }));
        if (step.message.isEmpty() || skipped_[at]) {
            guardedUntil = std::max(guardedUntil, step.blockEnd);
        }
        if (step.keptIn) {
            kept.push_back(*step.keptIn);
        }
        all_.push_back(at);
        if (at >= guardedUntil && isDifference(step.condition, kept)) {
            comparisons.push_back(&step.condition);
        } else if (at >= guardedUntil && !step.condition.readsFigures()) {
            textTests_.push_back(&step.condition);
        } else {
            unscreened_.push_back(at);
        }
    }
    // Rules of one shape side by side let the processor foresee the loops.
    std::ranges::sort(comparisons, {}, [](const Condition* comparison) {
        return std::tuple(comparison->left.sum.terms.size(), comparison->right.sum.terms.size(),
                          comparison->accepted);
    });
    for (const Condition* comparison : comparisons) {
        addDifference(*comparison);
    }
}

// A figure that an earlier step keeps is not yet there when the rules are screened.
bool StepRunner::isDifference(const Condition& condition, const std::vector<int>& kept) {
    const auto readsKept = [&kept](const Sum& sum) {
        return std::ranges::find_first_of(sum.terms, kept, {}, &Term::slot) != sum.terms.end();
    };
    return condition.comparesSums() && !readsKept(condition.left.sum) && !readsKept(condition.right.sum) &&
           condition.accepted != (kLess | kGreater);
}

void StepRunner::addDifference(const Condition& condition) {
    const bool turned = condition.accepted & kLess;
    const Sum& greater = turned ? condition.right.sum : condition.left.sum;
    const Sum& lesser = turned ? condition.left.sum : condition.right.sum;
    const auto addSlots = [&](int sign) {
        const std::size_t before = slots_.size();
        for (const auto& [sum, side] : {std::pair{&greater, 1}, {&lesser, -1}}) {
            for (const Term& term : sum->terms) {
                if (term.sign * side == sign) {
                    slots_.push_back(term.slot);
                }
            }
        }
        return static_cast<std::uint32_t>(slots_.size() - before);
    };
    const std::int64_t margin = condition.accepted & kEqual ? 0 : 1;
    differences_.push_back({addSlots(1), addSlots(-1), greater.constant - lesser.constant - margin,
                            condition.accepted == kEqual ? -1 : std::numeric_limits<std::int64_t>::min()});
}

bool StepRunner::differencesHold(const std::int64_t* figures) const {
    const std::uint32_t* slot = slots_.data();
    std::int64_t failed = 0;
    for (const Difference& difference : differences_) {
        std::int64_t result = difference.constant;
        for (const std::uint32_t* end = slot + difference.added; slot != end; ++slot) {
            result += figures[*slot];
        }
        for (const std::uint32_t* end = slot + difference.subtracted; slot != end; ++slot) {
            result -= figures[*slot];
        }
        failed |= result & difference.failing;
    }
    return failed == 0;
}

void StepRunner::run(std::span<std::int64_t> figures, std::span<const std::string_view> texts,
                     bool textsChanged) {
    const Facts facts{figures, texts};
    if (textsChanged) {
        textTestsHold_ =
            std::ranges::all_of(textTests_, [&facts](const Condition* test) { return test->holds(facts); });
    }
    const std::vector<std::size_t>& chosen =
        textTestsHold_ && differencesHold(figures.data()) ? unscreened_ : all_;
    if (!chosen.empty()) {
        runSteps(chosen, figures, facts);
    }
}

void StepRunner::runSteps(const std::vector<std::size_t>& chosen, std::span<std::int64_t> figures,
                          const Facts& facts) {
    std::size_t resumeAt = 0;
    for (const std::size_t at : chosen) {
        if (at < resumeAt) {
            continue;
        }
        const Step& step = steps_[at];
        if (step.keptIn && !skipped_[at]) {
            figures[*step.keptIn] = step.condition.left.sum.of(facts);
        } else if (skipped_[at] || !step.condition.holds(facts)) {
            resumeAt = step.blockEnd;
            if (skipped_[at] || !step.message.isEmpty()) {
                listener_(step, skipped_[at]);
            }
        }
    }
}

}  // namespace morvel::check
