/*
 * Measures the checks of the school tables in sample provinces of several sizes. Each benchmark
 * readies a root first and closes the sessions it needed for that; measureInSession() then opens a
 * new one for each run. Where the check goes over whole tables, a plain read of the same files is
 * the yardstick.
 */
#include "bench.h"
#include "progs/check/completeness.h"
#include "progs/check/run.h"
#include "store/transaction.h"

namespace morvel::bench {
namespace {

// Both the yardstick and the check take their tables from here, so that they cover the same files.
survey::TableList schoolTables() {
    return check::checkedTables(survey::kind("pz"), survey::Family::School);
}

void compareWithReading(Run& run, const QString& root) {
    survey::Session session(root);
    QStringList files;
    for (const survey::TableDef* table : schoolTables()) {
        files << session.store().filePath(table->path);
    }
    run.plainReadYardstick(files);
}

void measureCheck(Run& run, const QString& root, check::Units units) {
    measureInSession(run, root, [&](survey::Session& session) {
        session.messages().start("校验");
        check::run(session, schoolTables(), units);
        // Saving the messages is part of the figure, so many findings also cost their writing.
        session.messages().save();
    });
}

void allSchools(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    compareWithReading(run, root);
    measureCheck(run, root, check::Units::All);
}

// With a wrong seat digit in the register, every row of every table is a finding.
void everyRowWrong(Run& run) {
    // A copy of its own, because the register is changed below and sampleRoot() is shared with the
    // other benchmarks.
    const ScratchRoot root("pz", run.schools());
    {
        survey::Session session(root.path());
        const store::Table schools = session.open(survey::table("pxj11"));
        store::Transaction transaction(session.store());
        store::TableEdit& edit = transaction.edit(survey::table("pxj11").path);
        for (const store::RecordView school : schools) {
            store::Record spoilt(school);
            spoilt.setText("xzxx", "9");
            edit.update(school, spoilt);
        }
        // All the changed rows go in with one commit, before the yardstick and the check open the
        // root.
        transaction.commit();
    }
    compareWithReading(run, root.path());
    measureCheck(run, root.path(), check::Units::All);
}

void oneSchool(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    {
        survey::Session session(root);
        const store::RecordList schools = session.open(survey::table("pxj11")).ordered();
        // Picks the school in the middle of the ordered register, index 200 of 400. The code is
        // set in this session but used by the later ones that measureCheck() opens on the same
        // root.
        session.xxdm1().set("chkxxdm", schools[schools.size() / 2].text("xxdm"));
    }
    measureCheck(run, root, check::Units::HandedOver);
}

void completeness(Run& run) {
    const QString root = sampleRoot("pz", run.schools());
    compareWithReading(run, root);
    measureInSession(run, root, [](survey::Session& fresh) {
        check::checkCompleteness(fresh, survey::kind("pz"), survey::Family::School);
    });
}

const Entry allSchoolsEntry("check: all schools", allSchools);
const Entry everyRowWrongEntry("check: all schools, a finding in every row", everyRowWrong);
const Entry oneSchoolEntry("check: one school", oneSchool);
const Entry completenessEntry("check: completeness", completeness);

}  // namespace
}  // namespace morvel::bench
