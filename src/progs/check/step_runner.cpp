#include "progs/check/step_runner.h"

#include <algorithm>

namespace morvel::check {
namespace {

// Enough for the distinct texts of a province's schools as a rule; more are tested afresh.
constexpr std::size_t kMostKnownTexts = 4096;
constexpr std::size_t kTrialLookUps = 256;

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

}  // namespace

StepRunner::StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener)
    : steps_(steps), listener_(std::move(listener)), textHolds_(steps.size()) {
    std::vector<int> kept;
    std::size_t guardedUntil = 0;
    for (std::size_t at = 0; at < steps.size(); ++at) {
        const Step& step = steps[at];
        const bool skipped =
            !std::ranges::all_of(step.tables, [&usable](std::size_t table) { return usable[table]; });
        const Task& task = all_.emplace_back(taskOf(step, at, skipped));
        if (task.isGuard || skipped) {
            guardedUntil = std::max(guardedUntil, step.blockEnd);
        }
        if (step.keptIn) {
            kept.push_back(*step.keptIn);
        }
        // A figure that an earlier step keeps is not yet there when the rules are screened.
        const std::vector<Term>& terms = task.difference.terms;
        const bool readsKept = std::ranges::find_first_of(terms, kept, {}, &Term::slot) != terms.end();
        bool screened = at >= guardedUntil && !readsKept;
        if (task.kind == Task::Kind::Texts) {
            textTests_.push_back({at, screened});
            addTextSlots(step.condition, testedTexts_);
        } else {
            screened = screened && task.kind == Task::Kind::Comparison &&
                       screen_.add(task.difference, task.accepted);
        }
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

const StepRunner::TextOutcomes& StepRunner::outcomesFor(std::span<const std::string_view> texts) {
    // Texts that are new nearly every time, such as a school's name, are not worth remembering.
    const bool remembers = missed_ < kTrialLookUps || found_ >= missed_;
    if (remembers) {
        textsKey_.clear();
        for (const std::size_t slot : testedTexts_) {
            textsKey_ += static_cast<char>(texts[slot].size());
            textsKey_ += texts[slot];
        }
        if (const auto known = knownTexts_.find(textsKey_); known != knownTexts_.end()) {
            ++found_;
            return known->second;
        }
        ++missed_;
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
    return task.kind == Task::Kind::Texts ? textHolds_[task.step] != 0
                                          : steps_[task.step].condition.holds(facts);
}

void StepRunner::runTasks(const std::vector<Task>& tasks, std::span<std::int64_t> figures,
                          std::span<const std::string_view> texts) {
    const Facts facts{figures, texts};
    std::size_t resumeAt = 0;
    for (const Task& task : tasks) {
        if (task.step < resumeAt) {
            continue;
        }
        const bool skipped = task.kind == Task::Kind::Skipped;
        if (task.kind == Task::Kind::Keep) {
            const Step& step = steps_[task.step];
            figures[*step.keptIn] = step.condition.left.sum.of(facts);
        } else if (skipped || !holds(task, facts)) {
            resumeAt = task.blockEnd;
            if (skipped || !task.isGuard) {
                listener_(steps_[task.step], skipped);
            }
        }
    }
}

}  // namespace morvel::check
