/*
 * Turns the steps once into compact tasks, then runs those for record after record. The
 * constructor puts the tasks into all_ and, where neither the screen nor the screened text tests
 * answer for them, into unscreened_ as well, which is the list run when the screen passes. Text
 * tests are answered when the texts change, and runTasks merely looks them up. A runner for one
 * row borrows these answers from the runner for all rows, which must outlive it, as must the
 * steps.
 */
#include "progs/check/step_runner.h"

#include <algorithm>
#include <array>

#include "store/decimal.h"

namespace morvel::check {
namespace {

// Enough for the distinct texts of a province's schools as a rule; more are tested afresh.
constexpr std::size_t kMostKnownTexts = 4096;
constexpr std::size_t kTrialLookUps = 256;

// Gathers each slot once, from nested parts too, in the order that outcomesFor then uses for its
// key.
void addTextSlots(const Condition& condition, std::vector<std::size_t>& read) {
    for (const std::optional<int>& slot : {condition.left.text.slot, condition.right.text.slot}) {
        if (slot && !std::ranges::count(read, static_cast<std::size_t>(*slot))) {
            read.push_back(*slot);
        }
    }
    for (const Condition& part : condition.parts) {
        addTextSlots(part, read);
    }
}

// A sum of no terms passes as well, so an empty divisor does not rule a condition out.
bool readsRowAlone(const Sum& sum) {
    return std::ranges::all_of(sum.terms, [](const Term& term) { return term.slot == Layout::kRowSlot; });
}

bool readsRowAlone(const Condition& condition) {
    return !condition.readsTexts() && readsRowAlone(condition.left.sum) &&
           readsRowAlone(condition.left.divisor) && readsRowAlone(condition.right.sum) &&
           readsRowAlone(condition.right.divisor) &&
           std::ranges::all_of(condition.parts, [](const Condition& part) { return readsRowAlone(part); });
}

}  // namespace

bool StepRunner::guardsRows(const Step& step) {
    return step.message.isEmpty() && !step.keptIn && step.tables.empty() && step.condition.readsFigures() &&
           readsRowAlone(step.condition);
}

StepRunner::StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener)
    : StepRunner(steps, usable, std::move(listener), std::nullopt) {}

StepRunner::StepRunner(StepRunner& allRows, const std::vector<bool>& usable, int row)
    : StepRunner(allRows.steps_, usable, allRows.listener_, row) {
    allRows_ = &allRows;
    const auto screened = [](const std::vector<TextTest>& tests) {
        std::vector<std::size_t> steps;
        for (const auto& [step, isScreened] : tests) {
            if (isScreened) {
                steps.push_back(step);
            }
        }
        return steps;
    };
    // Deciding the row guards may have screened more tests here, or dropped some. Only where the
    // lists agree can the joint outcome of allRows be copied.
    sameScreenedTexts_ = screened(textTests_) == screened(allRows.textTests_);
}

StepRunner::StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener,
                       std::optional<int> row)
    : steps_(steps), listener_(std::move(listener)), textHolds_(steps.size()) {
    std::vector<int> kept;
    std::size_t guardedUntil = 0;
    for (std::size_t at = 0; at < steps.size(); ++at) {
        const Step& step = steps[at];
        // A guard that holds is dropped, and its block counts as unguarded. One that fails takes
        // its block along: at 3 with blockEnd 7, steps 4 to 6 are looked through and the outer
        // loop goes on with 7.
        if (row && guardsRows(step)) {
            const std::array<std::int64_t, Layout::kRowSlot + 1> figures{Decimal(*row).hundredths()};
            if (!step.condition.holds({figures, {}})) {
                // Its block never runs; what it keeps stays as an earlier record left it.
                for (; at + 1 < step.blockEnd; ++at) {
                    if (steps[at + 1].keptIn) {
                        kept.push_back(*steps[at + 1].keptIn);
                    }
                }
            }
            continue;
        }
        const bool skipped =
            !std::ranges::all_of(step.tables, [&usable](std::size_t table) { return usable[table]; });
        const Task& task = all_.emplace_back(taskOf(step, at, skipped));
        // Steps before blockEnd count only if this one holds, so they must not be screened. The
        // larger end wins: an inner guard ending at 6 does not release the rest of an outer block
        // ending at 10.
        if (task.isGuard || skipped) {
            guardedUntil = std::max(guardedUntil, step.blockEnd);
        }
        if (step.keptIn) {
            kept.push_back(*step.keptIn);
        }
        // A figure that an earlier step keeps is not yet there when the rules are screened.
        const auto readsKept = [&kept](const Sum& sum) {
            return std::ranges::find_first_of(sum.terms, kept, {}, &Term::slot) != sum.terms.end();
        };
        bool screened = at >= guardedUntil;
        if (task.kind == Task::Kind::Texts) {
            // Recorded even when guarded, since the text tests are answered together.
            textTests_.push_back({at, screened});
            addTextSlots(step.condition, testedTexts_);
        } else if (task.kind == Task::Kind::Comparison) {
            // A comparison is added last, once it is known to be unguarded; otherwise it could
            // fail records that it does not apply to. One that add refuses is run singly.
            screened = screened && !readsKept(task.difference) && screen_.add(task.difference, task.accepted);
        } else {
            const Condition& condition = step.condition;
            screened = screened && task.kind == Task::Kind::Other && !readsKept(condition.left.sum) &&
                       !readsKept(condition.right.sum) && screen_.addNeed(condition);
        }
        // Keep and Skipped tasks land here too: their figure must be stored, or their report made,
        // even when the screen passes.
        if (!screened) {
            unscreened_.push_back(task);
        }
    }
}

StepRunner::Task StepRunner::taskOf(const Step& step, std::size_t at, bool skipped) {
    const Condition& condition = step.condition;
    Task task{Task::Kind::Other, condition.accepted, static_cast<std::uint32_t>(at),
              static_cast<std::uint32_t>(step.blockEnd), step.message.isEmpty()};
    if (skipped) {
        task.kind = Task::Kind::Skipped;
    } else if (step.keptIn) {
        task.kind = Task::Kind::Keep;
    } else if (condition.comparesSums()) {
        task.kind = Task::Kind::Comparison;
        // Both sides become one sum, so 500 against 300 is tested as the single value 200.
        task.difference = condition.left.sum.less(condition.right.sum);
    } else if (!condition.readsFigures()) {
        task.kind = Task::Kind::Texts;
    }
    return task;
}

void StepRunner::testTexts(std::span<const std::string_view> texts) {
    if (textTests_.empty()) {
        return;
    }
    const TextOutcomes& outcomes = outcomesFor(texts);
    for (std::size_t test = 0; test < textTests_.size(); ++test) {
        textHolds_[textTests_[test].step] = outcomes.holds[test];
    }
    screenedTextsHold_ = outcomes.screenedHold;
}

void StepRunner::takeTexts(std::span<const std::string_view> texts, std::uint64_t textsVersion) {
    if (textTests_.empty()) {
        return;
    }
    // The first runner to meet a new version has allRows test the texts, and others reuse that. A
    // version must not come back after a later one, as allRows holds the latest outcomes alone.
    if (allRows_->textsVersion_ != textsVersion) {
        allRows_->testTexts(texts);
        allRows_->textsVersion_ = textsVersion;
    }
    if (sameScreenedTexts_) {
        screenedTextsHold_ = allRows_->screenedTextsHold_;
        return;
    }
    screenedTextsHold_ = true;
    for (const auto& [step, screened] : textTests_) {
        screenedTextsHold_ = screenedTextsHold_ && (allRows_->textHolds_[step] || !screened);
    }
}

const StepRunner::TextOutcomes& StepRunner::outcomesFor(std::span<const std::string_view> texts) {
    // Texts that are new nearly every time, such as a school's name, are not worth remembering.
    const bool remembers = missed_ < kTrialLookUps || found_ >= missed_;
    // With 100 found at the 256th miss, remembering ends for good, as neither count moves after
    // that.
    if (remembers) {
        textsKey_.clear();
        for (const std::size_t slot : testedTexts_) {
            // The length in front keeps "ab", "c" apart from "a", "bc", which would otherwise give
            // the same key.
            textsKey_ += static_cast<char>(texts[slot].size());
            textsKey_ += texts[slot];
        }
        if (const auto known = knownTexts_.find(textsKey_); known != knownTexts_.end()) {
            ++found_;
            return known->second;
        }
        ++missed_;
        // Outcomes in use were copied into textHolds_, so the map can be emptied here.
        if (knownTexts_.size() == kMostKnownTexts) {
            knownTexts_.clear();
        }
    }
    TextOutcomes& outcomes = remembers ? knownTexts_[textsKey_] : unknownTexts_;
    outcomes.holds.clear();
    outcomes.screenedHold = true;
    for (const auto& [step, screened] : textTests_) {
        const bool holds = steps_[step].condition.holds({{}, texts});
        outcomes.holds.push_back(holds);
        outcomes.screenedHold = outcomes.screenedHold && (holds || !screened);
    }
    return outcomes;
}

inline bool StepRunner::holds(const Task& task, const Facts& facts) const {
    if (task.kind == Task::Kind::Comparison) {
        return outcomeOf(task.difference.of(facts)) & task.accepted;
    }
    return task.kind == Task::Kind::Texts ? (allRows_ ? allRows_ : this)->textHolds_[task.step] != 0
                                          : steps_[task.step].condition.holds(facts);
}

void StepRunner::runTasks(const std::vector<Task>& tasks, std::span<std::int64_t> figures,
                          std::span<const std::string_view> texts) {
    const Facts facts{figures, texts};
    std::size_t resumeAt = 0;
    for (const Task& task : tasks) {
        // Compares step numbers, not places in the list, as the chosen list may lack steps: when a
        // guard with blockEnd 7 fails, tasks of steps below 7 are passed over.
        if (task.step < resumeAt) {
            continue;
        }
        const bool skipped = task.kind == Task::Kind::Skipped;
        if (task.kind == Task::Kind::Keep) {
            const Step& step = steps_[task.step];
            figures[*step.keptIn] = step.condition.left.sum.of(facts);
        } else if (skipped || !holds(task, facts)) {
            resumeAt = task.blockEnd;
            // A guard that fails is silent, but a skipped one is reported, once for its whole
            // block.
            if (skipped || !task.isGuard) {
                listener_(steps_[task.step], skipped);
            }
        }
    }
}

}  // namespace morvel::check
