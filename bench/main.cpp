// Runs the benchmarks and prints their figures as one Markdown table.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <algorithm>
#include <iostream>

#include "shell/application.h"

namespace {

// Keeps about three digits: 0.456 gives 0.46, 12.34 gives 12.3 and 250.4 gives 250.
QString figure(double value) {
    return QString::number(value, 'f', value < 1 ? 2 : value < 100 ? 1 : 0);
}

// Prints the figures as a table, grouped by what they measure.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    // Returning true lets the benchmarks run; the library's usual heading is left out.
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Each row shows at once on the error stream as progress, so the standard output holds
            // nothing but the finished table.
            std::cerr << row(run) << '\n';
            runs_.push_back(run);
        }
    }

    void Finalize() override {
        // The area is the name up to its first colon, "check" for "check: one school". A name
        // without a colon is its own area.
        const auto area = [](const Run& run) {
            return run.run_name.function_name.substr(0, run.run_name.function_name.find(':'));
        };
        // Stable, so that the benchmarks of an area stay in the order they ran in.
        std::ranges::stable_sort(runs_, {}, area);
        std::cout << "\n| figure | schools | ms | added memory, MB | times the yardstick |\n"
                  << "|---|--:|--:|--:|---|\n";
        for (const Run& run : runs_) {
            std::cout << row(run) << '\n';
        }
    }

    bool failed() const { return std::ranges::any_of(runs_, &Run::error_occurred); }

private:
    static std::string row(const Run& run) {
        const double time = run.GetAdjustedRealTime();
        QString memory;
        QStringList notes;
        // Only "memory" and "kept" have a meaning of their own here. Any other counter is taken
        // for a yardstick in milliseconds, the unit that Entry sets for the time.
        for (const auto& [name, counter] : run.counters) {
            if (name == "memory") {
                memory = QString::number(counter.value, 'f', 0);
            } else if (name == "kept") {
                notes << QString("%1 MB held once it is over").arg(counter.value, 0, 'f', 0);
            } else {
                // A time of 300 ms against a plain read of 100 ms gives "3.0 × plain read (100
                // ms)".
                notes
                    << QString("%1 × %2 (%3 ms)").arg(figure(time / counter), name.c_str(), figure(counter));
            }
        }
        if (run.error_occurred) {
            // The error replaces the notes, and simplified() puts it on one line, as a line break
            // would split the table row.
            notes = QStringList{"FAILED: " + QString::fromStdString(run.error_message).simplified()};
        }
        return QString("| %1 | %2 | %3 | %4 | %5 |")
            .arg(run.run_name.function_name.c_str(), run.run_name.args.c_str(), figure(time), memory,
                 notes.join("; "))
            .toStdString();
    }

    std::vector<Run> runs_;
};

}  // namespace

int main(int argc, char** argv) {
    // As the program sets it up when it starts.
    morvel::shell::returnFreedMemory();
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    const std::size_t count = benchmark::RunSpecifiedBenchmarks(&reporter);
    // A filter that matches no benchmark counts as a failure too.
    return count == 0 || reporter.failed() ? 1 : 0;
}
