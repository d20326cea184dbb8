#include "progs/exchange/delivery.h"

#include <algorithm>

#include "progs/exchange/lossless.h"
#include "store/error.h"
#include "survey/definitions.h"
#include "survey/outside_table.h"
#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

using survey::Family;
using survey::Level;
using survey::TableDef;

// A unit's rows are staged in memory. A sound unit has fewer than a hundred in a table.
constexpr std::size_t kMostRowsOfUnit = 10'000;

Units unitsOf(const store::Table& rows, const TableDef& table) {
    const store::Field& code = rows.field(table.codeField());
    Units units;
    std::string_view last;
    for (const store::RecordView row : rows) {
        if (row.bytes(code) != last) {
            last = row.bytes(code);
            units.insert(row.text(code));
        }
    }
    if (table.family != Family::Transcription && rows.size() > kMostRowsOfUnit) {
        for (const QString& unit : units) {
            if (const store::RecordList found = rows.find(unit); found.size() > kMostRowsOfUnit) {
                throw Error(QString("%1 中，%2的记录过多")
                                .arg(table.label(), survey::unitOfRow(table, found.front())));
            }
        }
    }
    return units;
}

bool liesIn(const QString& code, const QString& unit) {
    return code.startsWith(survey::areaPrefix(unit));
}

// As the register chooser and the workbook import take a new code: twelve digits, of which a school's do not
// end in "000", and a unit's do. So it is in every table of the family, on every bar.
void requireCodesOfItsKind(const TableDef& table, const Units& units) {
    for (const QString& unit : units) {
        if (!survey::isAreaCode(unit)) {
            throw Error(QString("%1 中，%2“%3”不是12位数字")
                            .arg(table.label(), table.headerOf(table.codeField()), survey::readable(unit)));
        }
        if (survey::isSchoolCode(unit) != table.hasSchools()) {
            throw Error(QString("%1 中，%2“%3”的后三位%4全为零")
                            .arg(table.label(), table.headerOf(table.codeField()), unit,
                                 table.hasSchools() ? "不应" : "应"));
        }
    }
}

const TableDef& otherPersonnelTableFor(const Units& units) {
    const Level level = units.empty() ? Level::Township : survey::levelOf(*units.begin());
    if (units.size() > 1 || level == Level::Country || level == Level::School) {
        throw Error("总计表不是一个省、地、县或乡的数据");
    }
    return *survey::otherPersonnelTables()[static_cast<int>(level) - 1];
}

// What the ledger remembers of `unit`; nothing if it knows it not.
Origin originIn(const std::map<QString, Origin>& origins, const QString& unit) {
    const auto found = origins.find(unit);
    return found == origins.end() ? Origin() : found->second;
}

}  // namespace

QString codesOf(const Units& units) {
    QStringList codes;
    for (const QString& unit : units) {
        codes << (unit.isEmpty() ? "(代码为空)" : unit);
    }
    return codes.join(' ');
}

QString codesOf(const Units& units, const Judgement& judgement) {
    QStringList codes;
    for (const QString& unit : units) {
        const auto old = judgement.recoded.find(unit);
        codes << (old == judgement.recoded.end() ? codesOf({unit})
                                                 : QString("%1(原代码%2)").arg(unit, old->second));
    }
    return codes.join(' ');
}

QString outsideNote(const Manifest& manifest, const Units& outside) {
    if (outside.empty()) {
        return {};
    }
    return QString("%1 个单位不在上报单位所辖范围（%2）内，没有接收：%3")
        .arg(outside.size())
        .arg(manifest.area, codesOf(outside));
}

QString madeShown(const QDateTime& made) {
    return made.toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
}

QString partNote(const Judgement& judgement) {
    QStringList notes;
    if (!judgement.recoded.empty()) {
        QStringList pairs;
        for (const auto& [unit, old] : judgement.recoded) {
            if (judgement.units.contains(unit)) {
                pairs << QString("%1改为%2").arg(old, unit);
            }
        }
        if (!pairs.isEmpty()) {
            notes << QString("%1 个单位的代码已改，按新代码接收：%2").arg(pairs.size()).arg(pairs.join(' '));
        }
    }
    for (const auto& [table, units] : judgement.newerTables) {
        notes << QString("%1 中 %2 个单位已接收过比本文件新的数据，保留现有数据：%3")
                     .arg(survey::table(table).label())
                     .arg(units.size())
                     .arg(codesOf(units, judgement));
    }
    return notes.join("；");
}

QString clockNote(const Manifest& manifest) {
    if (manifest.made <= QDateTime::currentDateTimeUtc()) {
        return {};
    }
    return QString("本文件的制作时间 %1 晚于本机的时钟，请核对上报单位和本机计算机的日期")
        .arg(madeShown(manifest.made));
}

QString olderNote(const Manifest& manifest, const Judgement& judgement, const Intake& intake) {
    Units newer = judgement.older;
    QStringList notes;
    const QString sender = manifest.senderName.isEmpty()
                               ? manifest.sender
                               : QString("%1(%2)").arg(manifest.senderName, manifest.sender);
    for (const auto& [made, units] : judgement.withdrawnLater) {
        notes << QString("%1 个单位在%2 %3 制作的文件中已不再上报，没有接收：%4")
                     .arg(units.size())
                     .arg(sender, madeShown(made), codesOf(units, judgement));
        for (const QString& unit : units) {
            newer.erase(unit);
        }
    }
    QStringList newerNotes;
    for (const auto& [made, units] : judgement.newerAt) {
        Units these;
        std::ranges::set_intersection(units, newer, std::inserter(these, these.end()));
        if (!these.empty()) {
            newerNotes << QString("%1 个单位已接收过 %2 制作的、比本文件新的数据，没有接收：%3")
                              .arg(these.size())
                              .arg(madeShown(made), codesOf(these, judgement));
        }
    }
    notes = newerNotes + notes;
    if (notes.isEmpty()) {
        return {};
    }
    // A package made on a machine whose clock ran ahead would otherwise lock out every later correction.
    if (judgement.unlisted.size() < judgement.older.size()) {
        notes << "确实要改回旧文件的数据，请先删除该单位，再接收";
    }
    // Nothing of a unit that is not in the register is stored that the package could undo.
    if (!judgement.unlisted.empty()) {
        notes << QString("没有登记的单位，确实要接收，请用“无条件接收全部%1”")
                     .arg(intake.family == Family::School ? "学校基表" : "县(乡)基表");
    }
    return notes.join("；");
}

Delivery::Delivery(survey::Session& session, const Intake& intake, const QString& path)
    : session_(session),
      intake_(intake),
      package_(std::in_place, path, session.root().path("temp")),
      manifest_(package_->manifest()),
      routes_(intake.routes(manifest())) {
    const QString year = session.year1().text("year1").trimmed();
    if (intake.conditional && manifest().year != year) {
        throw Error(QString("调查年度是 %1，本单位的是 %2").arg(manifest().year, year));
    }
    // The sender's total goes last, so that it prevails over rows of the same unit in a breakdown.
    std::ranges::stable_partition(routes_, [](const Route& route) { return route.target != nullptr; });
}

void Delivery::unpack() {
    package_->unpackAll();
    while (parcels_.size() < routes_.size()) {
        read(routes_[parcels_.size()]);
    }
    renameRecoded();
    // As the sender does, every figure that a stored table of another layout would change, and every unit of
    // every table that is not whole, is named. Found only while staging, the former would also cost the
    // packages that share the commit.
    QStringList broken;
    for (const Parcel& parcel : parcels_) {
        broken << losslessFaults(*parcel.target, parcel.rows->stored(),
                                 session_.open(*parcel.target).schema());
    }
    for (const Route& route : routes_) {
        broken << survey::rowSetFaults(*route.source, package_->table(*route.source).stored(),
                                       route.source->label());
    }
    if (!broken.isEmpty()) {
        throw Error(broken.join("；"));
    }
}

void Delivery::lighten() {
    for (const QString& unit : read_.units) {
        shown_.emplace(unit, unitShown(unit));
    }
    replaced();
    for (Parcel& parcel : parcels_) {
        parcel.rows.reset();
    }
    package_.reset();
}

Units Delivery::touched() const {
    Units units = read_.units;
    units.insert(manifest().sender);
    if (isWhole()) {
        for (const auto& [unit, origin] : ledger({}).within(sendersBranch())) {
            units.insert(unit);
        }
    }
    return units;
}

const Judgement& Delivery::judge(const Foresight& foresight) {
    judgement_ = read_;
    change_ = {};
    notHeld_.clear();
    taken_.clear();
    withdrawnBefore_.clear();
    for (const QString& unit : read_.units) {
        if (const auto foreseen = foresight.registered.find(unit);
            foreseen != foresight.registered.end() && !foreseen->second) {
            withdrawnBefore_.insert(unit);
        }
    }
    const Ledger ledger = this->ledger(foresight);
    const std::map<QString, Origin> origins = ledger.within(manifest().area);
    leaveOutOlder(foresight, ledger, origins);
    leaveOutOurSuperiors();
    checkArea();
    if (speaksForBranch()) {
        findWithdrawn(foresight, ledger, origins);
    }
    requireUnits();
    checkRegistered(foresight);
    noteChange(ledger, origins);
    return judgement_;
}

void Delivery::foresee(Foresight& foresight) const {
    change_.foresee(foresight, ledger({}).source());
    const Parcel& first = parcels_.front();
    if (first.target->isRegister()) {
        for (const QString& unit : first.units) {
            if (judgement_.units.contains(unit)) {
                foresight.registered[unit] = true;
            }
        }
    }
    for (const QString& unit : judgement_.withdrawn) {
        foresight.registered[unit] = false;
    }
}

// What is stored before the run: the list names it as replaced, unless a package before it withdraws it.
Units Delivery::replaced() const {
    if (!stored_) {
        stored_.emplace();
        for (const Parcel& parcel : parcels_) {
            if (parcel.target == &survey::supervisorRegister() && !intake_.only) {
                continue;
            }
            const store::Table ours = session_.open(*parcel.target);
            for (const QString& unit : read_.units) {
                if (!stored_->contains(unit) && !ours.find(unit).empty() &&
                    !keepsOurs(*parcel.target, unit)) {
                    stored_->insert(unit);
                }
            }
        }
    }
    Units stored;
    std::ranges::set_intersection(*stored_, judgement_.units, std::inserter(stored, stored.end()));
    std::erase_if(stored, [this](const QString& unit) { return withdrawnBefore_.contains(unit); });
    return stored;
}

void Delivery::stage(store::Transaction& transaction) const {
    for (const Parcel& parcel : parcels_) {
        stageParcel(transaction, parcel);
    }
    if (isWhole()) {
        for (const Parcel& parcel : parcels_) {
            for (const QString& unit : judgement_.withdrawn) {
                transaction.edit(parcel.target->path).removeKey(unit);
            }
        }
        survey::forgetGraded(session_.store(), transaction, judgement_.withdrawn);
    }
    ledger({}).write(transaction, change_);
}

void Delivery::leaveOutOlder(const Foresight& foresight, const Ledger& ledger,
                             const std::map<QString, Origin>& origins) {
    // The lines of a transcription are groups and totals, and the whole table is replaced.
    if (manifest().family() == Family::Transcription) {
        return;
    }
    // A later complete package of the same sender said what lies under it, units that it did not hold
    // included: an older one brings none of them, in whatever run it comes.
    const QDateTime last = speaksForBranch() ? ledger.lastComplete() : QDateTime();
    const bool superseded = isOlderThan(last);
    const QString branch = sendersBranch();
    std::optional<store::Table> stored;
    const auto withdrawnAt = [&](const QString& unit, const QDateTime& when) {
        judgement_.older.insert(unit);
        judgement_.withdrawnLater[when].insert(unit);
        if (!stored) {
            stored = session_.open(unitRegister());
        }
        if (!isRegistered(foresight, *stored, unit)) {
            judgement_.unlisted.insert(unit);
        }
    };
    const Edition ours = edition();
    for (const QString& unit : read_.units) {
        const Origin origin = originIn(origins, unit);
        // The newest rows win table by table: it brings the tables whose rows here came from an older
        // package.
        std::set<QString> taken;
        std::set<QString> kept;
        for (const QString& table : tablesOf(unit)) {
            (origin.of(table).isNewerThan(ours) ? kept : taken).insert(table);
        }
        if (taken.empty()) {
            judgement_.older.insert(unit);
            judgement_.newerAt[origin.newest().made].insert(unit);
            continue;
        }
        if (intake_.conditional) {
            // What its sender withdrew since is not stored: the unconditional receive takes it.
            if (origin.withdrawer == ledger.source() && isOlderThan(origin.withdrawn)) {
                withdrawnAt(unit, origin.withdrawn);
                continue;
            }
            if (superseded && unit.startsWith(branch)) {
                withdrawnAt(unit, last);
                continue;
            }
        }
        for (const QString& table : kept) {
            judgement_.newerTables[table].insert(unit);
        }
        taken_[unit] = std::move(taken);
    }
    for (const QString& unit : judgement_.older) {
        judgement_.units.erase(unit);
    }
}

// An older package withdraws nothing that a newer one brought, and a package withdraws only what its own
// sender brought.
void Delivery::findWithdrawn(const Foresight& foresight, const Ledger& ledger,
                             const std::map<QString, Origin>& origins) {
    const QString branch = sendersBranch();
    const store::Table stored = session_.open(unitRegister());
    for (auto origin = origins.lower_bound(branch);
         origin != origins.end() && origin->first.startsWith(branch); ++origin) {
        const auto& [unit, from] = *origin;
        if (holds(unit)) {
            continue;
        }
        notHeld_.insert(unit);
        if (from.source == ledger.source()) {
            if (from.newest().isNewerThan(edition())) {
                judgement_.refreshed.insert(unit);
            } else {
                judgement_.withdrawn.insert(unit);
                if (!from.replaced.isEmpty()) {
                    judgement_.reopened[from.replaced].insert(unit);
                }
            }
        } else if (!from.source.isEmpty() && isRegistered(foresight, stored, unit)) {
            judgement_.kept.insert(unit);
        }
    }
    // What a deletion by hand leaves of a unit under the sender, its record in the register, is no one's to
    // withdraw.
    std::optional<std::vector<store::Table>> tables;
    for (const store::RecordView record : stored.withPrefix(branch.toStdString())) {
        const QString unit = record.text(unitRegister().codeField());
        if (holds(unit) || origins.contains(unit) || !isRegistered(foresight, stored, unit)) {
            continue;
        }
        if (!tables) {
            tables.emplace();
            for (const Parcel& parcel : parcels_) {
                if (!parcel.target->isRegister()) {
                    tables->push_back(session_.open(*parcel.target));
                }
            }
        }
        if (std::ranges::all_of(*tables,
                                [&](const store::Table& table) { return table.find(unit).empty(); })) {
            judgement_.dataless.insert(unit);
        }
    }
}

// What the ledger learns: who sent the units that the package brings and when, and, of a complete package,
// which units its sender no longer holds.
void Delivery::noteChange(const Ledger& ledger, const std::map<QString, Origin>& origins) {
    if (manifest().family() == Family::Transcription) {
        return;
    }
    const QString& source = ledger.source();
    const QDateTime& made = manifest().made;
    if (!speaksForBranch()) {
        // The superiors that come with a supervisor register are not the package's news.
        for (const QString& unit : judgement_.units) {
            if (manifest().covers(codeInPackage(unit))) {
                Origin origin = originIn(origins, unit);
                origin.take(edition(), taken_.at(unit), {}, false);
                change_.origins[unit] = origin;
            }
        }
        return;
    }
    if (speaksForBranch() && !isOlderThan(ledger.lastComplete())) {
        change_.lastComplete = made;
    }
    const auto note = [&](const QString& unit, const Origin& before, const Origin& origin) {
        if (origin != before) {
            change_.origins[unit] = origin;
        }
    };
    for (const QString& unit : judgement_.units) {
        const Origin before = originIn(origins, unit);
        Origin origin = before;
        origin.source = source;
        std::set<QString> kept;
        std::ranges::set_difference(tablesOf(unit), taken_.at(unit), std::inserter(kept, kept.end()));
        origin.take(edition(), taken_.at(unit), kept, true);
        if (before.withdrawer == source) {
            origin.withdrawer.clear();
            origin.withdrawn = {};
        }
        origin.replaced = before.source == source ? before.replaced : before.source;
        note(unit, before, origin);
    }
    for (const QString& unit : notHeld_) {
        const Origin before = originIn(origins, unit);
        // Of a unit that another sender brought it says nothing: it did not withdraw it.
        if (before.source != source && before.withdrawer != source) {
            continue;
        }
        Origin origin = before;
        if (judgement_.withdrawn.contains(unit)) {
            origin = {.withdrawer = before.withdrawer, .withdrawn = before.withdrawn};
        }
        if (before.withdrawer != source || before.withdrawn < made) {
            origin.withdrawer = source;
            origin.withdrawn = made;
        }
        note(unit, before, origin);
    }
}

void Delivery::read(const Route& route) {
    const store::Table& rows = package_->table(*route.source);
    Units units = unitsOf(rows, *route.source);
    const TableDef& target = route.target ? *route.target : otherPersonnelTableFor(units);
    // Every supervisor register lists all provinces, which are no news; any other unit outside the package's
    // area is one that its sender had no business to send.
    std::erase_if(units, [&](const QString& unit) {
        const bool held = manifest().mayHold(*route.source, unit);
        if (!held && route.source != &survey::supervisorRegister()) {
            read_.outside.insert(unit);
        }
        return !held;
    });
    // The lines of a transcription are groups and totals, not units.
    if (route.source->family != Family::Transcription) {
        requireCodesOfItsKind(*route.source, units);
    }
    read_.units.insert(units.begin(), units.end());
    parcels_.push_back({&target, rows, std::move(units)});
}

// Rows under a code that was replaced here are the new code's: they never stand beside it. Where the package
// holds the new code too, its rows under the new code are the unit's.
void Delivery::renameRecoded() {
    if (manifest().family() == Family::Transcription) {
        return;
    }
    for (const auto& [old, now] : ledger({}).recodings(read_.units)) {
        if (read_.units.contains(now)) {
            continue;
        }
        read_.recoded[now] = old;
        read_.units.erase(old);
        read_.units.insert(now);
        for (Parcel& parcel : parcels_) {
            if (parcel.units.erase(old) > 0) {
                parcel.units.insert(now);
            }
        }
    }
}

bool Delivery::isWhole() const {
    return !intake_.only && manifest().isComplete();
}

// Comprehensive tables taken as the sender's county tables speak for its own unit alone, not for the county
// tables of the units under it.
bool Delivery::speaksForBranch() const {
    return isWhole() && manifest().family() == intake_.family;
}

// The copies of its sender's superiors that a supervisor register brings are not taken where we have them.
void Delivery::leaveOutOurSuperiors() {
    for (const Parcel& parcel : parcels_) {
        if (parcel.target != &survey::supervisorRegister()) {
            continue;
        }
        for (const QString& unit : parcel.units) {
            if (keepsOurs(*parcel.target, unit) && std::ranges::none_of(parcels_, [&](const Parcel& other) {
                    return &other != &parcel && other.units.contains(unit);
                })) {
                judgement_.units.erase(unit);
            }
        }
    }
}

const TableDef& Delivery::unitRegister() const {
    return intake_.family == Family::Other ? survey::supervisorRegister()
                                           : survey::registerOf(*intake_.kind, intake_.family);
}

Ledger Delivery::ledger(const Foresight& foresight) const {
    return {session_.store(), unitRegister(), manifest().sender, manifest().year, foresight};
}

QString Delivery::sendersBranch() const {
    return survey::areaPrefix(manifest().sender);
}

bool Delivery::holds(const QString& unit) const {
    return judgement_.units.contains(unit) || judgement_.older.contains(unit);
}

// A package of which nothing would be taken is no receipt: it says why. A sender's copy of its superiors'
// records is not enough.
void Delivery::requireUnits() const {
    const Units& units = judgement_.units;
    // A complete package whose units all have newer data here still withdraws what its sender gave before.
    if (!judgement_.withdrawn.empty()) {
        return;
    }
    if (manifest().family() == Family::Transcription
            ? !units.empty()
            : std::ranges::any_of(
                  units, [this](const QString& unit) { return manifest().covers(codeInPackage(unit)); })) {
        return;
    }
    QString why = outsideNote(manifest(), judgement_.outside);
    if (const QString older = olderNote(manifest(), judgement_, intake_); !older.isEmpty()) {
        why += (why.isEmpty() ? "" : "；") + older;
    }
    if (!why.isEmpty()) {
        throw Error(why);
    }
    throw Error(intake_.only ? QString("包内的 %1 中没有任何单位的数据").arg(intake_.only->code)
                             : QString("包内没有任何单位的数据"));
}

bool Delivery::isOlderThan(const QDateTime& made) const {
    return made.isValid() && manifest().made < made;
}

Edition Delivery::edition() const {
    return {manifest().made, ledger({}).source()};
}

std::set<QString> Delivery::tablesOf(const QString& unit) const {
    std::set<QString> tables;
    for (const Parcel& parcel : parcels_) {
        if ((isWhole() && !parcel.target->isRegister()) || parcel.units.contains(unit)) {
            tables.insert(parcel.target->code);
        }
    }
    return tables;
}

QString Delivery::codeInPackage(const QString& unit) const {
    const auto old = read_.recoded.find(unit);
    return old == read_.recoded.end() ? unit : old->second;
}

bool Delivery::isRegistered(const Foresight& foresight, const store::Table& stored,
                            const QString& unit) const {
    const auto foreseen = foresight.registered.find(unit);
    return foreseen != foresight.registered.end() ? foreseen->second : !stored.find(unit).empty();
}

void Delivery::checkArea() const {
    if (!intake_.conditional) {
        return;
    }
    const QString area = session_.userArea();
    // The lines of a transcription are groups and totals, not units.
    Units units = manifest().family() == Family::Transcription ? Units{manifest().sender} : judgement_.units;
    units.insert(judgement_.older.begin(), judgement_.older.end());
    for (const QString& unit : units) {
        const bool superior = intake_.only == &survey::supervisorRegister() && liesIn(area, unit);
        if (!survey::isAreaCode(unit) || !(unit.startsWith(area) || superior)) {
            throw Error(QString("%1不在本单位所辖范围内").arg(unitShown(unit)));
        }
    }
}

void Delivery::checkRegistered(const Foresight& foresight) const {
    if (!intake_.conditional || manifest().family() == Family::Transcription) {
        return;
    }
    const store::Table stored = session_.open(unitRegister());
    const Parcel& first = parcels_.front();
    QStringList unregistered;
    for (const QString& unit : judgement_.units) {
        if (!(first.target->isRegister() && first.units.contains(unit)) &&
            !isRegistered(foresight, stored, unit)) {
            unregistered << unitShown(unit);
        }
    }
    if (!unregistered.isEmpty()) {
        throw Error(QString("%1没有登记，请先接收或登记代码").arg(unregistered.join(' ')));
    }
}

QString Delivery::unitShown(const QString& unit) const {
    for (const Parcel& parcel : parcels_) {
        if (!parcel.rows) {
            const auto shown = shown_.find(unit);
            return shown == shown_.end() ? QString("代码(%1)").arg(unit) : shown->second;
        }
        if (const store::RecordList found = parcel.rows->find(codeInPackage(unit)); !found.empty()) {
            const QString shown = survey::unitOfRow(*parcel.target, found.front());
            return unit == codeInPackage(unit) ? shown : QString("%1，现代码%2").arg(shown, unit);
        }
    }
    return QString("代码(%1)").arg(unit);
}

// A sender's copy of its superiors' records does not override ours.
bool Delivery::keepsOurs(const TableDef& target, const QString& unit) const {
    return &target == &survey::supervisorRegister() && !liesIn(unit, manifest().sender) &&
           !session_.open(target).find(unit).empty();
}

void Delivery::stageParcel(store::Transaction& transaction, const Parcel& parcel) const {
    const TableDef& target = *parcel.target;
    store::TableEdit& edit = transaction.edit(target.path);
    if (target.family == Family::Transcription) {
        edit.clear();
        for (const store::RecordView row : *parcel.rows) {
            edit.append(survey::inStoredForm(row));
        }
        return;
    }
    // Of a whole sending, a table without rows for a unit says that the unit has none.
    const Units& units = isWhole() && !target.isRegister() ? judgement_.units : parcel.units;
    for (const QString& unit : units) {
        if (!judgement_.units.contains(unit) || keepsOurs(target, unit) ||
            !taken_.at(unit).contains(target.code)) {
            continue;
        }
        const QString code = codeInPackage(unit);
        const store::RecordList found = parcel.rows->find(code);
        std::vector<store::Record> rows;
        rows.reserve(found.size());
        for (const store::RecordView row : found) {
            rows.push_back(survey::inStoredForm(row));
            if (code != unit) {
                rows.back().setText(target.codeField(), unit);
            }
        }
        edit.replace(unit, rows);
    }
}

}  // namespace morvel::exchange
