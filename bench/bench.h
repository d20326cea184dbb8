// The frame of the benchmark. A benchmark is a function of a Run; it measures one figure, and may set a
// yardstick from the same run beside it.
//
//     void checkAll(bench::Run& run) {
//         survey::Session session(bench::sampleRoot("pz", run.schools()));
//         run.plainReadYardstick({session.store().filePath("data/pz/pzdata/pxj2")});
//         run.measure([&] { check(session); });
//     }
//     const bench::Entry checkAllEntry("check: all tables", checkAll);
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace benchmark {
class State;
}

namespace morvel::survey {
class Session;
}

namespace morvel::bench {

using Action = std::function<void()>;

// One benchmark's figures: its run times against a yardstick, and the memory it added.
class Run {
public:
    explicit Run(benchmark::State& state) : state_(state) {}

    int schools() const;

    // The figure: the median of up to five runs (fewer if they are slow), and the most anonymous memory that
    // any of them added. `prepare` goes before each run and is not counted.
    void measure(const Action& action, const Action& prepare = {});

    // The same, where the figure is the processor time of the whole program and the memory the resident
    // memory that a run adds, the pages of the mapped tables that it reads included.
    void measureProcessor(const Action& action, const Action& prepare = {});

    // As measure(), with the anonymous memory that a run leaves held once it is over beside it: what the
    // program took and did not give back.
    void measureKept(const Action& action, const Action& prepare = {});

    void yardstick(const std::string& name, const Action& action);
    // One whose run counts only part of its time: `timedRun` says how many seconds of it count.
    void timedYardstick(const std::string& name, const std::function<double()>& timedRun);
    // Reading the files through a buffer and doing nothing with them.
    void plainReadYardstick(const QStringList& paths);

private:
    benchmark::State& state_;
};

// Measures `action` in a session of the root that is opened afresh before each run, so that each run maps the
// files anew, as the first pass after the start does. `prepare` comes before each run, uncounted.
void measureInSession(Run& run, const QString& root, const std::function<void(survey::Session&)>& action,
                      const std::function<void(survey::Session&)>& prepare = {});

// Defining one adds the benchmark to the table, once for each size. Names read "area: what is measured".
struct Entry {
    Entry(const std::string& name, void (*benchmark)(Run&),
          const std::vector<int>& sizes = {400, 4000, 40000});
};

// An install root with the sample province of a kind. It is made on first use and shared by all benchmarks of
// the run, so its school tables must be left as they are.
QString sampleRoot(const QString& kindFolder, int schools);

// A copy of the sample root to change at will.
class ScratchRoot {
public:
    ScratchRoot(const QString& kindFolder, int schools);

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

// Keeps the compiler from dropping the work that leads to `value`.
template <typename Value>
void keep(const Value& value) {
    asm volatile("" : : "g"(&value) : "memory");
}

}  // namespace morvel::bench
