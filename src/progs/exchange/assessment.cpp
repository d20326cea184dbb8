#include "progs/exchange/assessment.h"

#include <QFileInfo>
#include <algorithm>
#include <functional>

#include "store/error.h"
#include "store/store.h"
#include "survey/definitions.h"
#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

using survey::Family;
using survey::TableDef;

// Judging reports its progress this often, in units.
constexpr std::size_t kUnitsPerReport = 2000;

FamilyTables familyOf(const Intake& intake) {
    FamilyTables family{intake.unitRegister().code, {}};
    if (intake.family == Family::Other) {
        family.tables.push_back(family.unitRegister);
        for (const TableDef* table : survey::otherPersonnelTables()) {
            family.tables.push_back(table->code);
        }
        return family;
    }
    for (const TableDef* table : survey::tablesWithRegister(*intake.kind, intake.family)) {
        family.tables.push_back(table->code);
    }
    return family;
}

bool hasRows(const Verdict& verdict) {
    return std::ranges::any_of(verdict.rows, [](const auto& each) { return each.second.has_value(); });
}

// Of the packages standing in some tables, the newest in those that `counts`.
std::optional<Taking> newestIn(const std::map<QString, std::optional<Taking>>& tables,
                               const std::function<bool(const QString&)>& counts = {}) {
    std::optional<Taking> newest;
    for (const auto& [table, standing] : tables) {
        if (standing && (!counts || counts(table)) && (!newest || standing->isNewerThan(*newest))) {
            newest = standing;
        }
    }
    return newest;
}

}  // namespace

Assessment::Assessment(survey::Session& session, const Intake& intake)
    : Assessment(session, intake, Takings(session.store(), intake.unitRegister())) {}

Assessment::Assessment(survey::Session& session, const Intake& intake, const Takings& takings)
    : session_(session), intake_(intake), takings_(takings), family_(familyOf(intake)) {}

void Assessment::judge(const std::vector<const Delivery*>& deliveries, const std::vector<bool>& taken) {
    deliveries_ = deliveries;
    taken_.assign(deliveries.size(), false);
    chosen_ = taken;
    touched_.clear();
    heldBy_.clear();
    speeches_.clear();
    superiors_.clear();
    judgements_.assign(deliveries.size(), {});
    const std::vector<bool> none(deliveries.size(), false);
    for (std::size_t i = 0; i < deliveries.size(); ++i) {
        judgements_[i].outside = deliveries[i]->read().outside;
        judgements_[i].recoded = deliveries[i]->read().recoded;
        if (deliveries[i]->isTranscription()) {
            judgements_[i].units = deliveries[i]->read().units;
        }
        for (const QString& unit : superiorsLacked(*deliveries[i])) {
            superiors_[unit].push_back(i);
        }
        if (deliveries[i]->isTranscription()) {
            continue;
        }
        taken_[i] = taken[i];
        for (const auto& [unit, hold] : deliveries[i]->holds()) {
            heldBy_[unit].push_back(i);
        }
        for (const Speech& speech : deliveries[i]->speeches()) {
            speeches_.emplace_back(i, speech);
        }
    }
    // Of the copies of a superior that we lack, the newest goes in.
    for (const auto& [unit, carriers] : superiors_) {
        for (const std::size_t i : carriers) {
            if (newestCarrier(unit, i) == i) {
                judgements_[i].units.insert(unit);
            }
        }
    }
    // Of each unit that the packages taken touch, those packages, in their order.
    std::map<QString, std::vector<std::size_t>> takers;
    inRun_.clear();
    for (std::size_t i = 0; i < deliveries.size(); ++i) {
        if (taken_[i]) {
            for (const QString& unit : touchedBy(i)) {
                takers[unit].push_back(i);
            }
            inRun_.insert(deliveries[i]->package());
        }
    }
    // An unticked package is judged as if it were ticked beside the ticked ones, unit by unit too.
    std::vector<Units> untickedUnits(deliveries.size());
    std::size_t total = takers.size() + 1;
    for (std::size_t i = 0; i < deliveries.size(); ++i) {
        if (!taken_[i] && !deliveries[i]->isTranscription()) {
            untickedUnits[i] = touchedBy(i);
            total += untickedUnits[i].size();
        }
    }
    std::size_t done = 0;
    const auto reportEvery = [&] {
        if (++done % kUnitsPerReport == 0) {
            if (report_) {
                report_(done, total);
            } else {
                session_.progress().report("判断各单位的数据", done, total);
            }
        }
    };
    // Each unit's verdicts go to the packages that touch it as soon as they are found: a list or a run of a
    // whole province touches every school, whose verdicts together would hold hundreds of megabytes. What a
    // package's judgement gains of a unit depends on that unit alone.
    touched_.clear();
    for (const auto& [unit, packages] : takers) {
        const Verdict before = verdictOf(unit, none);
        const Verdict after = verdictOf(unit, taken_);
        for (const std::size_t i : packages) {
            attribute(i, unit, before, after);
        }
        touched_.insert(touched_.end(), unit);
        reportEvery();
    }
    for (std::size_t i = 0; i < deliveries.size(); ++i) {
        if (deliveries[i]->isTranscription()) {
            continue;
        }
        if (!taken_[i]) {
            std::vector<bool> with = taken_;
            with[i] = true;
            for (const QString& unit : untickedUnits[i]) {
                attribute(i, unit, verdictOf(unit, none), verdictOf(unit, with));
                reportEvery();
            }
        }
        findDataless(i);
    }
}

// Of the packages that bring a copy of a superior that we lack, the newest of those taken and `delivery`.
std::size_t Assessment::newestCarrier(const QString& unit, std::size_t delivery) const {
    std::size_t newest = delivery;
    for (const std::size_t i : superiors_.at(unit)) {
        if ((chosen_[i] || i == delivery) &&
            deliveries_[i]->taking().isNewerThan(deliveries_[newest]->taking())) {
            newest = i;
        }
    }
    return newest;
}

// A package taken again, on another bar, holds what it held and what it holds now.
void Assessment::addHold(std::vector<Hold>& holds, Hold hold) const {
    hold.seq = takings_.seq();
    if (const auto same = std::ranges::find(holds, hold.taking, &Hold::taking); same != holds.end()) {
        hold.all = hold.all || same->all;
        hold.tables.merge(same->tables);
        hold.empty.merge(same->empty);
        std::erase_if(hold.empty, [&](const QString& table) { return hold.tables.contains(table); });
        // Taken unconditionally once, it is withdrawn only by what came after that run, however often it is
        // taken again on other bars.
        if (same->unconditional && !hold.unconditional) {
            hold.seq = same->seq;
        }
        hold.unconditional = hold.unconditional || same->unconditional;
        holds.erase(same);
    }
    holds.push_back(std::move(hold));
}

UnitEvidence Assessment::evidenceOf(const QString& unit, const std::vector<bool>& with) const {
    UnitEvidence evidence = takings_.of(unit);
    if (const auto held = heldBy_.find(unit); held != heldBy_.end()) {
        for (const std::size_t i : held->second) {
            if (with[i]) {
                addHold(evidence.holds, deliveries_[i]->holds().at(unit));
            }
        }
    }
    for (const auto& [i, speech] : speeches_) {
        if (with[i] && unit.startsWith(speech.area)) {
            evidence.speeches.push_back(speech);
            evidence.speeches.back().seq = takings_.seq();
        }
    }
    return evidence;
}

Verdict Assessment::verdictOf(const QString& unit, const std::vector<bool>& with) const {
    return decide(evidenceOf(unit, with), family_, isRegistered(unit));
}

Units touchedBy(const Delivery& package, const Takings& takings, const HeldBy& heldBy) {
    Units units;
    for (const auto& [unit, hold] : package.holds()) {
        units.insert(unit);
    }
    for (const Speech& speech : package.speeches()) {
        units.merge(takings.within(speech.area));
        for (auto each = heldBy.lower_bound(speech.area);
             each != heldBy.end() && each->first.startsWith(speech.area); ++each) {
            units.insert(each->first);
        }
    }
    return units;
}

Units Assessment::touchedBy(std::size_t delivery) const {
    return exchange::touchedBy(*deliveries_[delivery], takings_, heldBy_);
}

void Assessment::readStoreNow() {
    unitRegister();
    for (const QString& code : family_.tables) {
        stored(code);
    }
    supervisors_.reset();
    if (const store::Table* ours = stored(survey::supervisorRegister().code)) {
        supervisors_.emplace(*ours);
    }
}

void Assessment::lackAsIn(const Assessment& run) {
    supervisors_ = run.supervisors_;
}

Units Assessment::superiorsLacked(const Delivery& delivery) const {
    if (delivery.superiors().empty()) {
        return {};
    }
    const store::Table* ours = supervisors_ ? &*supervisors_ : stored(survey::supervisorRegister().code);
    Units lacked;
    std::ranges::copy_if(delivery.superiors(), std::inserter(lacked, lacked.end()),
                         [&](const QString& unit) { return !ours || ours->find(unit).empty(); });
    return lacked;
}

const store::Table* Assessment::stored(const QString& code) const {
    auto table = stored_.find(code);
    if (table == stored_.end()) {
        const TableDef& definition = survey::table(code);
        table = stored_
                    .emplace(code, session_.exists(definition) ? std::optional(session_.open(definition))
                                                               : std::nullopt)
                    .first;
    }
    return table->second ? &*table->second : nullptr;
}

const store::Table& Assessment::unitRegister() const {
    if (!register_) {
        register_.emplace(session_.open(intake_.unitRegister()));
    }
    return *register_;
}

bool Assessment::isRegistered(const QString& unit) const {
    return !unitRegister().find(unit).empty();
}

// Rows of the unit stored in a table of the family that the verdict does not hold, which stay as they are.
bool Assessment::storedBeyond(const QString& unit, const Verdict& verdict) const {
    for (const QString& code : family_.tables) {
        if (verdict.holds(code)) {
            continue;
        }
        if (const store::Table* table = stored(code); table && !table->find(unit).empty()) {
            return true;
        }
    }
    return false;
}

void Assessment::attribute(std::size_t delivery, const QString& unit, const Verdict& before,
                           const Verdict& after) {
    const Delivery& package = *deliveries_[delivery];
    Judgement& judgement = judgements_[delivery];
    const Taking ours = package.taking();
    const std::map<QString, Hold>& holds = package.holds();
    if (const auto hold = holds.find(unit); hold != holds.end()) {
        bool brings = false;
        bool stands = false;
        for (const auto& [table, standing] : after.rows) {
            if (!hold->second.holds(table)) {
                continue;
            }
            if (standing && *standing == ours) {
                // Where it says that the unit has none, no rows of it stand there.
                stands = stands || package.hasRows(unit, survey::table(table));
                const auto was = before.rows.find(table);
                brings = brings || was == before.rows.end() || !was->second || !(*was->second == ours);
            } else if (standing && standing->isNewerThan(ours)) {
                judgement.newerTables[table].insert(unit);
            }
        }
        // Its rows stand in some table, written now or by an earlier receipt of the same file.
        if (stands) {
            judgement.units.insert(unit);
            if (brings && (isRegistered(unit) || hasRows(before))) {
                judgement.replaced.insert(unit);
            }
            return;
        }
        for (auto& [table, units] : judgement.newerTables) {
            units.erase(unit);
        }
        std::erase_if(judgement.newerTables, [](const auto& each) { return each.second.empty(); });
        // Of its reasons, the first that holds: newer rows, its sender's withdrawal, no register row.
        judgement.older.insert(unit);
        const auto by = after.withdrawnBy.find(ours.package);
        // Rows that no package gave, typed here, go where it holds them and its sender no longer does. Where
        // the unit goes with them, and no package of the run withdrew the rows of a package that stood, no
        // other line names it: newer rows that stood go too, as they stand only beside a register row.
        const bool removes = by != after.withdrawnBy.end() && storedBeyond(unit, before) && !hasRows(after) &&
                             !storedBeyond(unit, after) &&
                             std::ranges::none_of(before.rows, [&](const auto& each) {
                                 return each.second && after.withdrawnBy.contains(each.second->package);
                             });
        // What would stand in its tables whether or not the unit has a register row.
        const std::optional<Taking> newest =
            newestIn(after.eligible, [&](const QString& table) { return hold->second.holds(table); });
        if (newest && newest->isNewerThan(ours) && !removes) {
            judgement.newerAt[newest->made].insert(unit);
        } else if (by != after.withdrawnBy.end()) {
            judgement.withdrawnLater[by->second.made].insert(unit);
            if (!isRegistered(unit)) {
                judgement.notRegistered.insert(unit);
            }
            if (removes) {
                judgement.withdrawn.insert(unit);
            }
        } else {
            judgement.unlisted.insert(unit);
        }
        return;
    }
    // A unit under its sender that it does not hold: the rows that stood, of an older package of the same
    // sender, go, and another sender's come back where there are some.
    bool withdraws = false;
    for (const auto& [table, standing] : before.rows) {
        if (!standing) {
            continue;
        }
        const auto by = after.withdrawnBy.find(standing->package);
        const auto now = after.rows.find(table);
        // Rows that a package of this run brings are its news, not what the withdrawal gives back.
        if (by == after.withdrawnBy.end() || !(by->second == ours) || now == after.rows.end() ||
            (now->second && (*now->second == *standing || inRun_.contains(now->second->package)))) {
            continue;
        }
        withdraws = true;
        if (now->second && !now->second->isEarlier()) {
            judgement.restored[now->second->source].insert(unit);
        } else if (now->second) {
            judgement.lost[{now->second->source, now->second->made}].insert(unit);
        }
    }
    if (withdraws) {
        // Gone where no table keeps rows of it, of a package or stored in a table that none holds. Rows
        // that would come back from a package that an earlier release took stay as they are stored.
        if (!hasRows(after) && !storedBeyond(unit, after)) {
            judgement.withdrawn.insert(unit);
            for (auto& [source, units] : judgement.restored) {
                units.erase(unit);
            }
            std::erase_if(judgement.restored, [](const auto& each) { return each.second.empty(); });
        }
        return;
    }
    if (const std::optional<Taking> newest = newestIn(after.rows)) {
        if (newest->source != ours.source) {
            judgement.kept.insert(unit);
        } else if (newest->isNewerThan(ours)) {
            judgement.refreshed.insert(unit);
        }
    }
}

// What a deletion by hand leaves of a unit under the sender, its record in the register, is no one's to
// withdraw.
void Assessment::findDataless(std::size_t delivery) {
    const Delivery& package = *deliveries_[delivery];
    const std::vector<Speech> speeches = package.speeches();
    Judgement& judgement = judgements_[delivery];
    const std::map<QString, Hold>& holds = package.holds();
    const TableDef& definition = intake_.unitRegister();
    std::optional<std::vector<const store::Table*>> tables;
    for (const Speech& speech : speeches) {
        for (const store::RecordView record : unitRegister().withPrefix(speech.area.toStdString())) {
            const QString unit = record.text(definition.codeField());
            if (holds.contains(unit) || !takings_.of(unit).holds.empty() ||
                judgement.withdrawn.contains(unit) || judgement.kept.contains(unit) ||
                judgement.refreshed.contains(unit)) {
                continue;
            }
            if (!tables) {
                tables.emplace();
                for (const TableDef* target : package.targets()) {
                    if (const store::Table* table = stored(target->code); table && !target->isRegister()) {
                        tables->push_back(table);
                    }
                }
            }
            if (std::ranges::all_of(*tables,
                                    [&](const store::Table* table) { return table->find(unit).empty(); })) {
                judgement.dataless.insert(unit);
            }
        }
    }
}

void Assessment::stage(store::Transaction& transaction, const std::vector<QString>& paths) {
    // The verdicts again, as judging found them, before anything is staged: a commit's packages are few.
    std::map<QString, Unit> units;
    const std::vector<bool> none(deliveries_.size(), false);
    for (const QString& unit : touched_) {
        units.emplace_hint(units.end(), unit, Unit{verdictOf(unit, none), verdictOf(unit, taken_)});
    }
    std::map<QString, std::size_t> byPackage;
    const auto as = [](std::size_t delivery, const auto& work) {
        try {
            work();
        } catch (const PackageFailure&) {
            throw;
        } catch (const Error& error) {
            throw PackageFailure(delivery, error.message());
        }
    };
    // The evidence goes first: no package is noted whose copy is not kept.
    for (std::size_t i = 0; i < deliveries_.size(); ++i) {
        if (taken_[i]) {
            byPackage.emplace(deliveries_[i]->package(), i);
            as(i, [&] { keepPackage(session_.store(), paths[i], deliveries_[i]->package()); });
        }
        if (chosen_[i]) {
            Units superiors;
            for (const auto& [unit, carriers] : superiors_) {
                if (std::ranges::find(carriers, i) != carriers.end() && newestCarrier(unit, i) == i) {
                    superiors.insert(unit);
                }
            }
            as(i, [&] { deliveries_[i]->stageWhole(transaction, superiors); });
        }
    }
    Units gone;
    std::map<QString, std::vector<Hold>> holds;
    for (const auto& [unit, judged] : units) {
        std::vector<Hold>& held = holds[unit];
        held = takings_.of(unit).holds;
        for (const auto& [code, standing] : judged.after.rows) {
            const auto was = judged.before.rows.find(code);
            if (was != judged.before.rows.end() && was->second == standing) {
                continue;
            }
            const TableDef& table = survey::table(code);
            store::TableEdit& edit = transaction.edit(table.path);
            if (standing && standing->isEarlier()) {
                // An earlier release's rows, which it kept no file of, cannot be worked out: those stored
                // stay.
                continue;
            }
            if (!standing) {
                edit.removeKey(unit);
            } else if (const auto from = byPackage.find(standing->package);
                       from != byPackage.end() && deliveries_[from->second]->carries(table)) {
                as(from->second, [&] { edit.replace(unit, deliveries_[from->second]->rowsOf(unit, table)); });
            } else {
                edit.replace(unit, rowsOf(*standing, held, unit, table));
            }
        }
        if (hasRows(judged.before) && !hasRows(judged.after)) {
            gone.insert(unit);
        }
        if (const auto by = heldBy_.find(unit); by != heldBy_.end()) {
            for (const std::size_t i : by->second) {
                if (taken_[i]) {
                    addHold(held, deliveries_[i]->holds().at(unit));
                }
            }
        }
    }
    survey::forgetGraded(session_.store(), transaction, gone);
    std::vector<Speech> speeches;
    for (const auto& [i, speech] : speeches_) {
        if (taken_[i]) {
            speeches.push_back(speech);
        }
    }
    std::erase_if(holds, [&](const auto& each) { return each.second == takings_.of(each.first).holds; });
    takings_.write(transaction, holds, speeches);
}

// Rows of a package taken in an earlier run, from the copy that was kept of it: read in its own codes, by the
// code under which it held the unit (of `earlier`, what the runs before held of it), whatever became of that
// code here since.
std::vector<store::Record> Assessment::rowsOf(const Taking& taking, const std::vector<Hold>& earlier,
                                              const QString& unit, const TableDef& table) {
    auto found = restoring_.find(taking.package);
    if (found == restoring_.end()) {
        const QString path = session_.store().root() + '/' + keptFolder() + '/' + taking.package + ".zip";
        if (!QFileInfo::exists(path)) {
            throw Error(
                QString("%1 制作的上报文件没有保存副本，无法恢复%2的数据").arg(taking.sender(), unit));
        }
        Intake intake = intake_;
        intake.conditional = false;
        intake.only = nullptr;
        auto delivery = std::make_unique<Delivery>(session_, intake, path);
        delivery->unpack(Recodings{});
        found = restoring_.emplace(taking.package, std::move(delivery)).first;
    }
    const Delivery& kept = *found->second;
    const auto hold = std::ranges::find(earlier, taking, &Hold::taking);
    QString code = hold == earlier.end() ? QString() : hold->code;
    // Noted by the last release, which kept no code: the one that reads as the unit's now.
    if (code.isEmpty()) {
        const Units& held = kept.read().units;
        const Recodings read = takings_.recodings().madeAt(taking.made);
        const auto now = std::ranges::find(held, unit, [&](const QString& each) { return read.of(each); });
        code = now == held.end() ? unit : *now;
    }
    std::vector<store::Record> rows = kept.rowsOf(code, table);
    for (store::Record& row : rows) {
        row.setText(table.codeField(), unit);
    }
    return rows;
}

}  // namespace morvel::exchange
