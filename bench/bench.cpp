/*
 * Times an action over several runs and hands the median time, with the memory it added, to the
 * benchmark library. Each measuring method of Run wraps the action in a closure that prepares,
 * takes a baseline, runs and returns the seconds that count; median() repeats that closure.
 * Yardsticks take the same way but end up as named counters in milliseconds. Entry registers a
 * function for one iteration with manual time, so the repeating is done here and not by the
 * library.
 */
#include "bench.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "store/error.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

constexpr std::size_t kMostRuns = 5;
// Only counted seconds add up to this, so a benchmark with a long `prepare` may last far longer.
constexpr double kEnoughSeconds = 3;

// A figure of the system's account of this process, such as "RssAnon:", the resident memory that is not a
// mapped file.
double megabytes(const std::string& figure) {
    std::ifstream status("/proc/self/status");
    double kilobytes = 0;
    for (std::string word; status >> word;) {
        if (word == figure) {
            // The number stands right after its name, in kB. A name that is not found leaves 0.
            status >> kilobytes;
        }
    }
    return kilobytes / 1024;
}

double anonymousMegabytes() {
    return megabytes("RssAnon:");
}

double processorSeconds() {
    // This clock adds up the time of all threads, so a MemoryWatch's sampler would count too;
    // measureProcessor() runs none.
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// The system keeps no high-water mark for anonymous memory alone, so it is sampled.
class MemoryWatch {
public:
    MemoryWatch() {
        // Pages freed earlier but still held would otherwise be in the baseline, and an action
        // that reuses them would seem to add nothing.
        malloc_trim(0);
        start_ = peak_ = anonymousMegabytes();
        sampler_ = std::jthread([this](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                peak_ = std::max(peak_.load(), anonymousMegabytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }

    // Samples once more, since the sampler may have slept through the last growth. The peak starts
    // at start_ and only rises, so the result is never negative.
    double added() const { return std::max(peak_.load(), anonymousMegabytes()) - start_; }

private:
    double start_ = 0;
    std::atomic<double> peak_ = 0;
    // Declared last, so it is destroyed first: its destructor asks the thread to stop and joins it
    // while peak_ still exists.
    std::jthread sampler_;
};

double seconds(const Action& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(const std::function<double()>& timedRun) {
    std::vector<double> times;
    // The total is 0 at the first test, so there is at least one run. Runs of 1.6 s stop after
    // two, at 3.2 s.
    for (double total = 0; times.size() < kMostRuns && total < kEnoughSeconds; total += times.back()) {
        times.push_back(timedRun());
    }
    std::ranges::sort(times);
    // Five runs give index 2, the middle one; two give index 1, the slower.
    return times[times.size() / 2];
}

}  // namespace

int Run::schools() const {
    return static_cast<int>(state_.range(0));
}

void Run::measure(const Action& action, const Action& prepare) {
    double memory = 0;
    state_.SetIterationTime(median([&] {
        if (prepare) {
            prepare();
        }
        // Made after `prepare`, so that what the preparation holds belongs to the baseline.
        // Starting and joining the sampler both fall outside the time taken.
        const MemoryWatch watch;
        const double time = seconds(action);
        memory = std::max(memory, watch.added());
        return time;
    }));
    state_.counters["memory"] = memory;
}

void Run::measureProcessor(const Action& action, const Action& prepare) {
    double memory = 0;
    state_.SetIterationTime(median([&] {
        if (prepare) {
            prepare();
        }
        malloc_trim(0);
        // The system's high-water mark of the resident memory starts again from what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const double resident = megabytes("VmRSS:");
        const double start = processorSeconds();
        action();
        // Taken before the memory is read, so that reading the system's account does not count.
        const double time = processorSeconds() - start;
        memory = std::max(memory, megabytes("VmHWM:") - resident);
        return time;
    }));
    state_.counters["memory"] = memory;
}

void Run::measureKept(const Action& action, const Action& prepare) {
    double kept = 0;
    measure(
        [&] {
            // Read inside the action, and so after `prepare`, whose memory is not counted. A run
            // that ends with less than it began leaves `kept` as it was.
            const double before = anonymousMegabytes();
            action();
            kept = std::max(kept, anonymousMegabytes() - before);
        },
        prepare);
    state_.counters["kept"] = kept;
}

void Run::yardstick(const std::string& name, const Action& action) {
    state_.counters[name] = 1000 * median([&] { return seconds(action); });
}

void Run::timedYardstick(const std::string& name, const std::function<double()>& timedRun) {
    state_.counters[name] = 1000 * median(timedRun);
}

void Run::plainReadYardstick(const QStringList& paths) {
    // On a page boundary, where the bytes keep the places in their cache lines that they have in the file:
    // the system copies several times as fast then, and a buffer wherever the heap puts it would make the
    // yardstick a matter of luck.
    constexpr std::size_t kSize = 1 << 20;
    constexpr std::size_t kPage = 4096;
    // The spare page leaves room for kSize bytes after the start is moved up to a boundary.
    std::vector<char> room(kSize + kPage);
    // An address 100 bytes past a boundary moves up by 3996; one on a boundary gives 4096 % 4096,
    // which is 0, and stays.
    char* const buffer =
        room.data() + (kPage - reinterpret_cast<std::uintptr_t>(room.data()) % kPage) % kPage;
    yardstick("plain read", [&] {
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                throw Error("cannot read " + path);
            }
            while (file.read(buffer, kSize) > 0) {
            }
        }
    });
}

void measureInSession(Run& run, const QString& root, const std::function<void(survey::Session&)>& action,
                      const std::function<void(survey::Session&)>& prepare) {
    std::optional<survey::Session> session;
    // The session is there because measure() calls the preparation before each action.
    run.measure([&] { action(*session); },
                [&] {
                    // Closes the last run's session here, where it is not timed, and before the
                    // next one opens.
                    session.reset();
                    session.emplace(root);
                    if (prepare) {
                        prepare(*session);
                    }
                });
}

Entry::Entry(const std::string& name, void (*function)(Run&), const std::vector<int>& sizes) {
    auto* entry = benchmark::RegisterBenchmark(name.c_str(), [function](benchmark::State& state) {
        while (state.KeepRunning()) {
            try {
                Run run(state);
                function(run);
            } catch (const std::exception& error) {
                // An exception fails this size alone; the other benchmarks still run.
                state.SkipWithError(error.what());
            }
        }
    });
    entry->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (const int schools : sizes) {
        // Each size becomes a benchmark of its own, and schools() reads it back as range(0).
        entry->Arg(schools);
    }
}

}  // namespace morvel::bench
