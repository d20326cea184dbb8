#include "progs/check/step_runner.h"

#include <algorithm>

namespace morvel::check {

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
    screenedTextsHold_ = true;
    for (const auto& [step, screened] : textTests_) {
        textHolds_[step] = steps_[step].condition.holds({{}, texts});
        screenedTextsHold_ = screenedTextsHold_ && (textHolds_[step] || !screened);
    }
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
