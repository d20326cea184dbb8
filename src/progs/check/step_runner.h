// Runs a list of steps over and over, which is where a check spends its time. A comparison of sums is
// flattened into one difference, and a test of texts is worked out again only when the texts have changed.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "progs/check/program.h"

namespace morvel::check {

class StepRunner {
public:
    // Gets each step that has failed with a message, or that reads a table which cannot be opened.
    using Listener = std::function<void(const Step& step, bool skipped)>;

    // `usable` says which of the layout's other tables could be opened.
    StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener);

    // `textsVersion` is never 0, and differs whenever the texts do.
    void run(std::span<std::int64_t> figures, std::span<const std::string_view> texts,
             std::size_t textsVersion);

private:
    enum class Mode : std::uint8_t { Difference, Texts, General, Keep, Skip };

    struct FlatTerm {
        std::int32_t slot;
        std::int32_t sign;
    };
    struct FlatStep {
        Mode mode;
        bool held = false;
        std::uint8_t accepted = 0;
        std::uint32_t firstTerm = 0;
        std::uint32_t endTerm = 0;
        std::int64_t constant = 0;
        std::size_t textsVersion = 0;  // for which `held` is the answer
    };

    FlatStep flatten(const Step& step, const std::vector<bool>& usable);
    bool holds(std::size_t at, std::span<std::int64_t> figures, const Facts& facts, std::size_t textsVersion);

    const std::vector<Step>& steps_;
    Listener listener_;
    std::vector<FlatStep> flat_;
    std::vector<FlatTerm> terms_;
};

}  // namespace morvel::check
