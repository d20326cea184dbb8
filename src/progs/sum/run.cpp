/*
 * Carries summing work through one transaction: attempt() runs the work for a target, the work
 * opens tables and asks for edits through the run, and commit() writes what has gathered. An
 * absent table travels as a private exception from need() to attempt(), which turns it into a
 * message line; other errors pass through and end the run. Progress counts over all targets, with
 * attempted_ and attempting_ telling which one is in hand. Units are looked up in the supervisor
 * register, which stays open after its first use.
 */
#include "progs/sum/run.h"

#include "progs/sum/grid.h"
#include "progs/sum/lines.h"
#include "store/gbk.h"
#include "survey/definitions.h"
#include "survey/session.h"
#include "survey/shared_tables.h"

namespace morvel::sum {
namespace {

using store::RecordView;
using survey::Level;

// Thrown by need() and caught in attempt(). The type is local to this file, so code elsewhere
// cannot catch it by name, and whatever opens or edits a table belongs inside an attempt().
struct MissingTable {
    QString path;
};

// Of each target, the share that its work takes before the commit.
constexpr double kWorkShare = 0.75;
constexpr std::size_t kSteps = 1000;

Stamp stampOf(const RecordView& supervisor) {
    return {supervisor.text("distcode"), supervisor.text("distname").trimmed(), supervisor.text("sxcode")};
}

}  // namespace

QString firstCode(const store::Table& table, const QString& field) {
    return table.empty() ? QString() : table.first()->text(field);
}

Run::Run(survey::Session& session, std::size_t targets)
    : session_(session), transaction_(session.store()), targets_(targets) {}

void Run::once(survey::Session& session, const survey::TableDef& target,
               const std::function<void(Run&)>& work) {
    Run run(session, 1);
    run.attempt(target, [&] { work(run); });
    run.commit();
}

void Run::attempt(const survey::TableDef& target, const std::function<void()>& work) {
    attempting_ = target.caption;
    // The count goes up as the target starts, so during the work attempted_ - 1 is the number of
    // targets before it, on which report() relies.
    session_.progress().report(target.caption, attempted_++, targets_);
    try {
        work();
    } catch (const MissingTable& missing) {
        // Only this target is given up and the run goes on. Edits that the work has already begun
        // are not taken back here, hence the rule to need all tables first.
        say(lines::missingTable(store::Store::displayName(missing.path)));
    }
}

void Run::reportWithin(std::size_t done, std::size_t total) const {
    // A total of 0 counts as no progress, which avoids a division by zero.
    const double within = total ? kWorkShare * static_cast<double>(done) / static_cast<double>(total) : 0;
    report(attempting_, within);
}

void Run::report(const QString& table, double within) const {
    // Halfway through the work for the second of 4 targets, `within` is 0.75 * 0.5 = 0.375 and
    // `before` is 1, so 1375 of 4000 steps are reported.
    const double before = attempted_ > 0 ? static_cast<double>(attempted_ - 1) : 0;
    session_.progress().report(table, static_cast<std::size_t>((before + within) * kSteps),
                               targets_ * kSteps);
}

void Run::commit() {
    transaction_.commit([this](const QString& table, double done) {
        // Writing fills what kWorkShare leaves of the last target: `done` at 0.5 gives 0.75 + 0.25
        // * 0.5 = 0.875.
        report(table.section('/', -1), kWorkShare + (1 - kWorkShare) * done);
    });
}

void Run::need(const QString& path) {
    if (!session_.store().exists(path)) {
        throw MissingTable{path};
    }
}

void Run::need(const survey::TableDef& table) {
    need(table.path);
}

store::Table Run::open(const QString& path) {
    need(path);
    return session_.store().open(path);
}

store::Table Run::open(const survey::TableDef& table) {
    return open(table.path);
}

// Places each matching catalogue entry by its row number, so the entries may stand in any order.
// Of two entries for one row the later wins.
RowNames Run::rowNames(const survey::TableDef& table) {
    const store::Table catalogue = open(survey::sharedPath("bhxxj"));
    const store::Field& tableCode = catalogue.field("tabcode");
    const std::string wanted = gbk::encode(table.catalogue);
    RowNames names(table.rowCount());
    for (const RecordView entry : catalogue) {
        std::string_view code = gbk::trimmed(entry.bytes(tableCode));
        // An empty code makes find_first_not_of() return npos, and the minimum keeps
        // remove_prefix() within the text.
        code.remove_prefix(std::min(code.find_first_not_of(' '), code.size()));
        // An entry of another table gets row 0, which the range check below turns away.
        const int row = code == wanted ? codeValue(entry.bytes("bh")) : 0;
        if (row >= 1 && row <= table.rowCount()) {
            names[row - 1] = {entry.text("bh"), entry.text("bhname")};
        }
    }
    return names;
}

store::TableEdit& Run::edit(const survey::TableDef& table) {
    need(table.path);
    return transaction_.edit(table.path);
}

store::TableEdit& Run::rewrite(const survey::TableDef& table) {
    need(table.path);
    return transaction_.rewrite(table.path);
}

void Run::say(const QString& line) {
    session_.messages().add(line);
}

std::optional<Level> Run::ownLevel() {
    const store::Table settings = open(survey::sharedPath("flag1"));
    // An empty settings table and a level that is no number both become 0, which then goes through
    // the same range check as a stored number.
    const int number = settings.empty() ? 0 : settings.first()->text("level1").toInt();
    if (number < static_cast<int>(Level::Country) || number > static_cast<int>(Level::School)) {
        return std::nullopt;
    }
    // A school sums for its county.
    return static_cast<Level>(number) == Level::School ? Level::County : static_cast<Level>(number);
}

QString Run::ownLevelName() {
    const std::optional<Level> level = ownLevel();
    return level ? survey::levelName(*level) : QString();
}

std::optional<RecordView> Run::ownRecord(const QString& code, const QString& noDataLine) {
    const std::optional<Level> level = ownLevel();
    const auto record = level ? supervisor(survey::unitCode(code, *level)) : std::nullopt;
    if (!record) {
        // With an empty code the source had no data to tell the unit, so the caller's own line
        // gives the reason; otherwise the register lacks the unit or the level is not valid.
        say(code.isEmpty() ? noDataLine : lines::noOwnUnit(ownLevelName()));
    }
    return record;
}

Stamp Run::ownUnit(const QString& code, const QString& noDataLine) {
    const auto record = ownRecord(code, noDataLine);
    // Without a record the stamp is wholly empty, whereas areaUnit() still keeps the area's code.
    return record ? stampOf(*record) : Stamp{};
}

std::optional<RecordView> Run::areaRecord(const QString& area) {
    const auto record = supervisor(area);
    if (!record) {
        session_.messages().addOnce(lines::noSupervisor(area));
    }
    return record;
}

Stamp Run::areaUnit(const QString& area) {
    const auto record = areaRecord(area);
    return record ? stampOf(*record) : Stamp{area, {}, {}};
}

std::optional<RecordView> Run::supervisor(const QString& code) {
    if (!supervisors_) {
        // If the register is missing, open() throws before anything is stored, so the next target
        // to ask tries again and gets its own line.
        supervisors_ = open(survey::supervisorRegister());
    }
    const store::RecordList found = supervisors_->find(code);
    return found.empty() ? std::nullopt : std::optional(found.front());
}

}  // namespace morvel::sum
