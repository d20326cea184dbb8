#include "progs/check/step_runner.h"

#include <algorithm>

namespace morvel::check {

StepRunner::StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener)
    : steps_(steps), listener_(std::move(listener)) {
    for (const Step& step : steps) {
        flat_.push_back(flatten(step, usable));
    }
}

StepRunner::FlatStep StepRunner::flatten(const Step& step, const std::vector<bool>& usable) {
    const Condition& condition = step.condition;
    if (!std::ranges::all_of(step.tables, [&usable](std::size_t table) { return usable[table]; })) {
        return {Mode::Skip};
    }
    if (step.keptIn) {
        return {Mode::Keep};
    }
    if (condition.type != Condition::Type::Compare || condition.left.type != Value::Type::Sum ||
        condition.right.type != Value::Type::Sum) {
        return {condition.readsFigures() ? Mode::General : Mode::Texts};
    }
    FlatStep flat{Mode::Difference};
    flat.accepted = condition.accepted;
    flat.constant = condition.left.sum.constant - condition.right.sum.constant;
    flat.firstTerm = terms_.size();
    for (const Term& term : condition.left.sum.terms) {
        terms_.push_back({term.slot, term.sign});
    }
    for (const Term& term : condition.right.sum.terms) {
        terms_.push_back({term.slot, -term.sign});
    }
    flat.endTerm = terms_.size();
    return flat;
}

inline bool StepRunner::holds(std::size_t at, std::span<std::int64_t> figures, const Facts& facts,
                              std::size_t textsVersion) {
    FlatStep& step = flat_[at];
    if (step.mode == Mode::Difference) [[likely]] {
        std::int64_t difference = step.constant;
        for (std::uint32_t term = step.firstTerm; term != step.endTerm; ++term) {
            difference += terms_[term].sign * figures[terms_[term].slot];
        }
        return outcomeOf(difference) & step.accepted;
    }
    if (step.mode == Mode::Texts) {
        if (step.textsVersion != textsVersion) {
            step.textsVersion = textsVersion;
            step.held = steps_[at].condition.holds(facts);
        }
        return step.held;
    }
    if (step.mode == Mode::Keep) {
        figures[*steps_[at].keptIn] = steps_[at].condition.left.sum.of(facts);
        return true;
    }
    return step.mode == Mode::General && steps_[at].condition.holds(facts);
}

void StepRunner::run(std::span<std::int64_t> figures, std::span<const std::string_view> texts,
                     std::size_t textsVersion) {
    const Facts facts{figures, texts};
    for (std::size_t at = 0, end = flat_.size(); at < end;) {
        if (holds(at, figures, facts, textsVersion)) [[likely]] {
            ++at;
            continue;
        }
        const bool skipped = flat_[at].mode == Mode::Skip;
        if (skipped || !steps_[at].message.isEmpty()) {
            listener_(steps_[at], skipped);
        }
        at = steps_[at].blockEnd;
    }
}

}  // namespace morvel::check
