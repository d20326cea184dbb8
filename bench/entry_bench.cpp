// The entry forms and register editors as a clerk meets them: the whole program, from a key to the painted
// screen.
#include <QDateTime>
#include <QDirIterator>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include "bench.h"
#include "driver/driver.h"
#include "store/file_system.h"
#include "survey/definitions.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

// The largest table of the sample: 17 rows of 27 columns for each school.
const QString kTable = "pxj43";

// A province user who opens a table's chooser and finds a school in it.
class Clerk : public test::Driver {
public:
    explicit Clerk(const ScratchRoot& root) : Driver(root.path()) {
        enter("普通中学", "省级", "学校基表");
        const store::RecordList schools = session().open(survey::table("pxj11")).ordered();
        school_ = schools[schools.size() / 2].text("xxdm");
    }

    void openChooser(const QString& table = kTable) {
        run("combtemp", {QString("pxj11")});
        open(table + "a");
    }

    void findSchool(const QString& table = kTable) {
        openChooser(table);
        type(school_);
    }

    void typeFigure(int figure = 0) {
        findSchool();
        type("\n\t" + QString::number(figure ? figure : ++changes_));
    }

    void typeName() {
        findSchool("pxj11");
        key("Alt+E");
        type(QString("\t实验中学%1").arg(++changes_));
        key("Alt+S");
    }

private:
    QString school_;
    int changes_ = 0;
};

void openChooser(Run& run) {
    const ScratchRoot root("pz", run.schools());
    Clerk clerk(root);
    run.measure([&] { clerk.openChooser(); });
}

void openForm(Run& run) {
    const ScratchRoot root("pz", run.schools());
    Clerk clerk(root);
    run.measure([&] { clerk.key("Enter"); }, [&] { clerk.findSchool(); });
}

void pressAfterTyping(Run& run, const QString& key) {
    const ScratchRoot root("pz", run.schools());
    Clerk clerk(root);
    run.measure([&] { clerk.key(key); }, [&] { clerk.typeFigure(); });
}

void pushName(Run& run) {
    const ScratchRoot root("pz", run.schools());
    Clerk clerk(root);
    run.measure([&] { clerk.key("Enter"); }, [&] { clerk.typeName(); });
}

// A root as the clerk meets it on a day after the one before, each index made after its disk's clock step of
// its table's change. The copy gave every file a time of status change of now, whatever times of change it
// kept, and so left every index to be made anew.
void settle(const ScratchRoot& root) {
    std::int64_t newest = 0;
    for (QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        if (const auto stamp = store::FileStamp::of(files.next())) {
            newest = std::max({newest, stamp->changed, stamp->statusChanged});
        }
    }
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(std::max<std::int64_t>(0, newest - now + store::kClockStep + 100'000'000)));
    survey::Session session(root.path());
    for (const survey::TableDef* table : survey::tablesOf(survey::kind("pz"), survey::Family::School)) {
        session.store().reindex(table->path);
    }
}

using Steps = std::function<void(Clerk&, int figure)>;

// Each run starts the program afresh, so that the key opens its table for the first time in the run; `before`
// leads up to the key, and `startBefore` is what a start before it did, if any. Each run types a figure of
// its own, so that each save changes the table.
void firstOpening(Run& run, const QString& key, const Steps& before, const Steps& startBefore = {}) {
    const ScratchRoot root("pz", run.schools());
    settle(root);
    std::optional<Clerk> clerk;
    int figure = 0;
    run.measureProcessor([&] { clerk->key(key); },
                         [&] {
                             ++figure;
                             clerk.reset();
                             if (startBefore) {
                                 Clerk earlier(root);
                                 startBefore(earlier, figure);
                             }
                             clerk.emplace(root);
                             before(*clerk, figure);
                         });
}

void pickSchool(Clerk& clerk, int) {
    clerk.findSchool();
}

void typeFigure(Clerk& clerk, int figure) {
    clerk.typeFigure(figure);
}

const std::vector<int> kProvinces = {400, 4000, 40000, 120000};

const Entry kEntries[] = {
    {"entry: open a chooser and drop its list", openChooser},
    {"entry: open a school's form", openForm},
    {"entry: save", [](Run& run) { pressAfterTyping(run, "F7"); }},
    {"entry: leave", [](Run& run) { pressAfterTyping(run, "F9"); }},
    {"entry: save and browse the whole table", [](Run& run) { pressAfterTyping(run, "F3"); }},
    {"entry: push a name into all tables", pushName},
    {"entry: pick a school in a chooser, first in the run; processor time, resident memory",
     [](Run& run) { firstOpening(run, "Enter", pickSchool); }, kProvinces},
    {"entry: type a figure and go on to the next table, first in the run; processor time, resident memory",
     [](Run& run) { firstOpening(run, "F6", typeFigure); }, kProvinces},
    {"entry: then back to the table before; processor time, resident memory",
     [](Run& run) {
         firstOpening(run, "F5", [](Clerk& clerk, int figure) {
             clerk.typeFigure(figure);
             clerk.key("F6");
         });
     },
     kProvinces},
    {"entry: pick a school that the start before saved; processor time, resident memory",
     [](Run& run) {
         firstOpening(run, "Enter", pickSchool, [](Clerk& clerk, int figure) {
             clerk.typeFigure(figure);
             clerk.key("F7");
             clerk.key("F9");
         });
     },
     kProvinces},
};

}  // namespace
}  // namespace morvel::bench
