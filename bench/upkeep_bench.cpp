#include <functional>
#include <optional>

#include "bench.h"
#include "progs/registers/unit_data.h"
#include "progs/upkeep/recoding.h"
#include "progs/upkeep/surplus.h"

namespace morvel::bench {
namespace {

// The province's user may give a district's schools a new prefix, within the province.
void replaceDistrict(Run& run) {
    const ScratchRoot root("pz", run.schools());
    survey::Session session(root.path());
    QString from = "3701";
    QString to = "3799";
    run.measure([&] {
        upkeep::Recoding::ofPrefix(session, survey::table("pxj11"), from, to).commit();
        from.swap(to);
    });
}

// Changes a fresh copy of the sample, with the number of the run, from 0, and the register's schools. The
// copy's indexes name the sample's tables by times of status change that no copy keeps, and are rebuilt when
// first needed: with `offTheClock`, a first change that is not counted does that.
void eachRun(Run& run,
             const std::function<void(survey::Session&, std::size_t, const store::RecordList&)>& change,
             bool offTheClock = false) {
    const ScratchRoot root("pz", run.schools());
    survey::Session session(root.path());
    const store::RecordList registered = session.open(survey::table("pxj11")).stored();
    std::size_t next = 0;
    if (offTheClock) {
        change(session, next++, registered);
    }
    run.measure([&] { change(session, next++, registered); });
}

// One school's code, in the register and in every table; each run takes another school, in another county.
// The runs measure what a clerk's change costs once the indexes are in use, not their rebuilding.
void replaceSchool(Run& run) {
    eachRun(
        run,
        [](survey::Session& session, std::size_t next, const store::RecordList& registered) {
            const QString from = registered[(next * 7919) % registered.size()].text("xxdm");
            const QString to = from.left(9) + QString::number(900 + next);
            upkeep::Recoding::ofUnit(session, survey::table("pxj11"), from, to).commit();
        },
        true);
}

void deleteSchool(Run& run) {
    eachRun(run, [](survey::Session& session, std::size_t next, const store::RecordList& registered) {
        const upkeep::Selection school = upkeep::recordsOfUnit(registered[next].text("xxdm"));
        upkeep::Removal(session, registers::tablesUnder(session, survey::table("pxj11")), school).commit();
    });
}

// The sample province has 16 districts: one of them goes from every school table, in a fresh copy each time,
// beside a plain read of those tables.
void deleteDistrict(Run& run) {
    const survey::TableDef& schools = survey::table("pxj11");
    {
        survey::Session session(sampleRoot("pz", run.schools()));
        QStringList files;
        for (const survey::TableDef* table : registers::tablesUnder(session, schools)) {
            files << session.store().filePath(table->path);
        }
        run.plainReadYardstick(files);
    }
    std::optional<ScratchRoot> root;
    std::optional<survey::Session> session;
    run.measure(
        [&] {
            upkeep::Removal(*session, registers::tablesUnder(*session, schools),
                            upkeep::recordsOfArea("3706"))
                .commit();
        },
        [&] {
            session.reset();
            root.reset();
            root.emplace("pz", run.schools());
            session.emplace(root->path());
        });
}

void findSurplus(Run& run) {
    survey::Session session(sampleRoot("pz", run.schools()));
    run.measure([&] { upkeep::detectSurplusCodes(session, survey::table("pxj11")); });
}

const Entry replaceDistrictEntry("upkeep: new prefix for a district's schools", replaceDistrict);
const Entry replaceSchoolEntry("upkeep: new code for one school", replaceSchool, {400, 40000, 120000});
const Entry deleteSchoolEntry("upkeep: delete one school", deleteSchool);
const Entry deleteDistrictEntry("upkeep: delete a district's school tables", deleteDistrict,
                                {4000, 40000, 120000});
const Entry findSurplusEntry("upkeep: surplus codes", findSurplus);

}  // namespace
}  // namespace morvel::bench
