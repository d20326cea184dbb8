// The entry forms and register editors as a clerk meets them: the whole program, from a key to the painted
// screen.
#include "bench.h"
#include "driver/driver.h"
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

    void typeFigure() {
        findSchool();
        type("\n\t" + QString::number(++changes_));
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

const Entry kEntries[] = {
    {"entry: open a chooser and drop its list", openChooser},
    {"entry: open a school's form", openForm},
    {"entry: save", [](Run& run) { pressAfterTyping(run, "F7"); }},
    {"entry: leave", [](Run& run) { pressAfterTyping(run, "F9"); }},
    {"entry: save and browse the whole table", [](Run& run) { pressAfterTyping(run, "F3"); }},
    {"entry: push a name into all tables", pushName},
};

}  // namespace
}  // namespace morvel::bench
