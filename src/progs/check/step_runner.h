// Runs a list of steps over and over, which is where a check spends its time.
//
// Nearly all figures are sound, and then the order of the rules is of no account. So the rules that no `when`
// guards are first screened in bulk. If all of those hold, only the other steps are run; if not, all are, one
// by one. Either way, texts are tested only when they have changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "progs/check/program.h"
#include "progs/check/screen.h"

namespace morvel::check {

class StepRunner {
public:
    // Gets each step that has failed with a message, or that is skipped since it reads a table that is not
    // usable.
    using Listener = std::function<void(const Step& step, bool skipped)>;

    // `usable` says which of the layout's other tables could be opened.
    StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener);
    // One for the records of this row number alone, whose guards that read nothing but it are decided at
    // once. It takes the outcomes of its text tests from `allRows`, a runner of the same steps for all rows.
    StepRunner(StepRunner& allRows, const std::vector<bool>& usable, int row);

    // Whether the step is a `when` that reads nothing but the row number.
    static bool guardsRows(const Step& step);

    // `texts` are tested again when their version differs from that of the last run.
    void run(std::span<std::int64_t> figures, std::span<const std::string_view> texts,
             std::uint64_t textsVersion) {
        if (textsVersion != textsVersion_) {
            allRows_ ? takeTexts(texts, textsVersion) : testTexts(texts);
            textsVersion_ = textsVersion;
        }
        const std::vector<Task>& chosen =
            screenedTextsHold_ && screen_.passes(figures.data()) ? unscreened_ : all_;
        if (!chosen.empty()) {
            runTasks(chosen, figures, texts);
        }
    }

private:
    // What is needed of a step while it holds; a Step itself is too large to be fetched that often.
    struct Task {
        enum class Kind : std::uint8_t { Skipped, Keep, Texts, Comparison, Other };

        Kind kind;
        unsigned accepted;
        std::uint32_t step;
        std::uint32_t blockEnd;
        bool isGuard;
        Sum difference;  // of a comparison: left less right
    };

    // A step that tests texts, and whether it is screened.
    struct TextTest {
        std::size_t step;
        bool screened;
    };

    // The outcomes of the text tests for each set of texts met so far: those change between units far less
    // often than the units do.
    struct TextOutcomes {
        std::vector<char> holds;  // by text test
        bool screenedHold;
    };

    StepRunner(const std::vector<Step>& steps, const std::vector<bool>& usable, Listener listener,
               std::optional<int> row);

    static Task taskOf(const Step& step, std::size_t at, bool skipped);
    void takeTexts(std::span<const std::string_view> texts, std::uint64_t textsVersion);
    void testTexts(std::span<const std::string_view> texts);
    const TextOutcomes& outcomesFor(std::span<const std::string_view> texts);
    void runTasks(const std::vector<Task>& tasks, std::span<std::int64_t> figures,
                  std::span<const std::string_view> texts);
    bool holds(const Task& task, const Facts& facts) const;

    const std::vector<Step>& steps_;
    Listener listener_;
    StepRunner* allRows_ = nullptr;   // which then holds the outcomes of the text tests
    bool sameScreenedTexts_ = false;  // as those of allRows_
    std::vector<Task> all_;
    std::vector<Task> unscreened_;
    Screen screen_;
    std::vector<TextTest> textTests_;
    std::vector<std::size_t> testedTexts_;  // the texts that they read
    std::string textsKey_;
    std::unordered_map<std::string, TextOutcomes> knownTexts_;
    TextOutcomes unknownTexts_;
    std::size_t found_ = 0;
    std::size_t missed_ = 0;
    std::vector<char> textHolds_;  // by step, for the texts in hand
    bool screenedTextsHold_ = true;
    std::uint64_t textsVersion_ = ~std::uint64_t{0};
};

}  // namespace morvel::check
