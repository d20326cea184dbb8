#include "progs/exchange/delivery.h"

#include <QCryptographicHash>
#include <algorithm>
#include <ranges>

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

// Two PCs' clocks are seldom set alike to the minute: a package made up to this long after our clock is no
// sign that either is wrong.
constexpr qint64 kClockTolerance = 5 * 60;  // seconds

// A unit's rows are staged in memory. A sound unit has fewer than a hundred in a table.
constexpr std::size_t kMostRowsOfUnit = 10'000;

Units unitsOf(const store::Table& rows, const TableDef& table) {
    const store::Field& code = rows.field(table.codeField());
    Units units;
    std::string_view last;
    for (const store::RecordView row : rows) {
        if (row.bytes(code) != last) {
            last = row.bytes(code);
            // Mostly in the order of the codes.
            units.emplace_hint(units.end(), row.text(code));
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

// The unit of a code as the clerk finds it: by its name where the table has one, "学校“工读学校”的".
QString ownerOf(const TableDef& table, const store::Table& rows, const QString& unit) {
    const store::RecordList found = rows.find(unit);
    const store::Field* name = rows.schema().find(table.nameField());
    const QString shown =
        found.empty() || !name ? QString() : survey::readable(found.front().text(*name)).simplified();
    return shown.isEmpty() ? QString() : QString("%1“%2”的").arg(table.noun(), shown);
}

// As the register chooser and the workbook import take a new code: twelve digits, of which a school's do not
// end in "000", and a unit's do. So it is in every table of the family, on every bar, whatever area the
// package speaks for: a code with a blank, a sign, a letter or full-width digits is no code of any area.
// Each code once, in the first table that holds it: `named` are those named before.
QStringList codeFaults(const TableDef& table, const store::Table& rows, const Units& units, Units& named) {
    QStringList faults;
    for (const QString& unit : units) {
        const bool faulty = !survey::isAreaCode(unit) || survey::isSchoolCode(unit) != table.hasSchools();
        if (!faulty || !named.insert(unit).second) {
            continue;
        }
        if (!survey::isAreaCode(unit)) {
            faults << QString("%1 中，%2%3“%4”不是12位数字")
                          .arg(table.label(), ownerOf(table, rows, unit), table.headerOf(table.codeField()),
                               survey::readable(unit));
        } else if (survey::isSchoolCode(unit) != table.hasSchools()) {
            faults << QString("%1 中，%2“%3”的后三位%4全为零")
                          .arg(table.label(), table.headerOf(table.codeField()), unit,
                               table.hasSchools() ? "不应" : "应");
        }
    }
    return faults;
}

const TableDef& otherPersonnelTableFor(const Units& units) {
    const Level level = units.empty() ? Level::Township : survey::levelOf(*units.begin());
    if (units.size() > 1 || level == Level::Country || level == Level::School) {
        throw Error("总计表不是一个省、地、县或乡的数据");
    }
    return *survey::otherPersonnelTables()[static_cast<int>(level) - 1];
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
    if (manifest.made <= QDateTime::currentDateTimeUtc().addSecs(kClockTolerance)) {
        return {};
    }
    return QString("本文件的制作时间 %1 晚于本机的时钟，请核对上报单位和本机计算机的日期")
        .arg(madeShown(manifest.made));
}

QString olderNote(const Manifest& manifest, const Judgement& judgement, const Intake& intake) {
    QStringList notes;
    const QString sender = manifest.senderName.isEmpty()
                               ? manifest.sender
                               : QString("%1(%2)").arg(manifest.senderName, manifest.sender);
    for (const auto& [made, units] : judgement.newerAt) {
        notes << QString("%1 个单位已接收过 %2 制作的、比本文件新的数据，没有接收：%3")
                     .arg(units.size())
                     .arg(madeShown(made), codesOf(units, judgement));
    }
    for (const auto& [made, units] : judgement.withdrawnLater) {
        notes << QString("%1 个单位在%2 %3 制作的文件中已不再上报，没有接收：%4")
                     .arg(units.size())
                     .arg(sender, madeShown(made), codesOf(units, judgement));
    }
    std::size_t heldBack = 0;
    for (const auto& [made, units] : judgement.newerAt) {
        heldBack += units.size();
    }
    for (const auto& [made, units] : judgement.withdrawnLater) {
        heldBack += units.size();
    }
    // A package made on a machine whose clock ran ahead would otherwise lock out every later correction.
    if (judgement.notRegistered.size() < heldBack) {
        notes << "确实要改回旧文件的数据，请先删除该单位，再接收";
    }
    // Nothing of a unit that is not in the register is stored that a deletion could reach.
    if (!judgement.notRegistered.empty()) {
        notes << QString("没有登记的单位，确实要接收，请用“无条件接收全部%1”")
                     .arg(intake.family == Family::School ? "学校基表" : "县(乡)基表");
    }
    // Its rows stand as soon as the unit has a register row.
    if (!judgement.unlisted.empty()) {
        notes << QString("%1 个单位没有登记，其数据没有接收：%2；请先接收或登记代码，再接收本文件%3")
                     .arg(judgement.unlisted.size())
                     .arg(codesOf(judgement.unlisted, judgement),
                          intake.conditional
                              ? QString("，或用“无条件接收全部%1”")
                                    .arg(intake.family == Family::School ? "学校基表" : "县(乡)基表")
                              : QString());
    }
    return notes.join("；");
}

template <typename T>
StoreAnswer<T> Grounds::ask(const std::function<T()>& question) {
    try {
        return question();
    } catch (...) {
        return std::current_exception();
    }
}

namespace {

template <typename T>
const T& given(const StoreAnswer<T>& answer) {
    if (const auto* failure = std::get_if<std::exception_ptr>(&answer)) {
        std::rethrow_exception(*failure);
    }
    return std::get<T>(answer);
}

}  // namespace

const QString& Grounds::year() {
    if (!year_) {
        year_ = ask<QString>([&] { return session_.year1().text("year1").trimmed(); });
    }
    return given(*year_);
}

Footing Grounds::footing(const std::vector<Route>& routes, const Intake& intake) {
    Footing footing;
    for (const Route& route : routes) {
        // The other-personnel table is chosen by the level of the unit that the total holds.
        for (const TableDef* target :
             route.target ? survey::TableList{route.target} : survey::otherPersonnelTables()) {
            auto known = schemas_.find(target);
            if (known == schemas_.end()) {
                known =
                    schemas_
                        .emplace(target, ask<store::Schema>([&] { return session_.open(*target).schema(); }))
                        .first;
            }
            footing.schemas_.insert(*known);
        }
    }
    if (intake.conditional) {
        if (!userArea_) {
            userArea_ = ask<QString>([&] { return session_.userArea(); });
        }
        footing.userArea_ = userArea_;
    }
    return footing;
}

const store::Schema& Footing::storedSchema(const TableDef& target) const {
    return given(schemas_.at(&target));
}

const QString& Footing::userArea() const {
    return given(*userArea_);
}

Delivery::Delivery(survey::Session& session, const Intake& intake, const QString& path,
                   std::shared_ptr<Grounds> grounds)
    : session_(session),
      intake_(intake),
      packageFile_(std::in_place, path, session.root().path("temp")),
      manifest_(packageFile_->manifest()),
      package_(QCryptographicHash::hash(manifest_.toJson(), QCryptographicHash::Sha256).toHex().left(32)),
      size_(packageFile_->size()),
      routes_(intake.routes(manifest())) {
    if (!grounds) {
        grounds = std::make_shared<Grounds>(session);
    }
    const QString& year = grounds->year();
    if (intake.conditional && manifest().year != year) {
        throw Error(QString("调查年度是 %1，本单位的是 %2").arg(manifest().year, year));
    }
    // The sender's total goes last, so that it prevails over rows of the same unit in a breakdown.
    std::ranges::stable_partition(routes_, [](const Route& route) { return route.target != nullptr; });
    footing_ = grounds->footing(routes_, intake_);
}

void Delivery::unpack(const Recodings& recodings, const std::function<void()>& tick) {
    // Faults of one kind never hide another: every value that cannot be taken, every code that is none, and
    // every unit that is not whole are found together, and the first of them named.
    QStringList broken = packageFile_->unpackAll([&](std::uint64_t done) {
        unpacked_.store(done, std::memory_order_relaxed);
        if (tick) {
            tick();
        }
    });
    while (parcels_.size() < routes_.size()) {
        read(routes_[parcels_.size()], broken);
    }
    renameRecoded(recodings);
    // As the sender does, every figure that a stored table of another layout would change, and every unit of
    // every table that is not whole, is named. Found only while staging, the former would also cost the
    // packages that share the commit.
    for (std::size_t i = 0; i < parcels_.size(); ++i) {
        const Parcel& parcel = parcels_[i];
        // A code that is none is named once, above, not again for each of its rows.
        const QString code = routes_[i].source->codeField();
        const store::RecordList rows = faultyCodes_.empty()
                                           ? parcel.rows->stored()
                                           : parcel.rows->stored().where([&](const store::RecordView& row) {
                                                 return !faultyCodes_.contains(row.text(code));
                                             });
        broken << losslessFaults(*parcel.target, rows, footing_.storedSchema(*parcel.target));
    }
    for (const Route& route : routes_) {
        broken << survey::rowSetFaults(*route.source, packageFile_->table(*route.source).stored(),
                                       route.source->label(), survey::Completeness::Whole,
                                       [&](std::size_t, std::size_t) {
                                           if (tick) {
                                               tick();
                                           }
                                       });
    }
    if (!broken.isEmpty()) {
        throw Error(faultsNamed(broken));
    }
    setSuperiorsAside();
    checkArea();
    requireUnits();
    checkSender();
}

double Delivery::unpackedShare() const {
    return size_ == 0 ? 0 : static_cast<double>(unpacked_.load(std::memory_order_relaxed)) / size_;
}

void Delivery::lighten() {
    for (const QString& unit : read_.units) {
        shown_.emplace(unit, unitShown(unit));
    }
    for (Parcel& parcel : parcels_) {
        parcel.rows.reset();
    }
    packageFile_.reset();
    // Its own copies of the stored tables' layouts, which only testing it read.
    footing_ = {};
}

bool Delivery::isTranscription() const {
    return manifest().family() == Family::Transcription;
}

Taking Delivery::taking() const {
    return {package_, sender() + manifest().year.rightJustified(4, '0'), manifest().made};
}

QString Delivery::sender() const {
    return sender_.isEmpty() ? manifest().sender : sender_;
}

const std::map<QString, Hold>& Delivery::holds() const {
    if (!holds_) {
        holds_ = holdsOfUnits();
    }
    return *holds_;
}

std::map<QString, Hold> Delivery::holdsOfUnits() const {
    std::map<QString, Hold> holds;
    if (isTranscription()) {
        return holds;
    }
    // A complete package taken whole says of each of its units that it has no rows where it has none. Where
    // its tables are those of our family, that is every table.
    std::set<QString> family;
    if (isWhole()) {
        for (const TableDef* table : survey::tablesWithRegister(*intake_.kind, intake_.family)) {
            family.insert(table->code);
        }
    }
    std::set<QString> targets;
    for (const Parcel& parcel : parcels_) {
        targets.insert(parcel.target->code);
    }
    const bool all = isWhole() && targets == family;
    for (const QString& unit : read_.units) {
        holds[unit] = {.taking = taking(),
                       .all = all,
                       .unconditional = !intake_.conditional,
                       .own = isOwnSums(),
                       .code = codeInPackage(unit)};
    }
    // Of a package that holds every table, only whether it has the unit's register row counts.
    for (const Parcel& parcel : parcels_) {
        if (all && parcel.target != &intake_.unitRegister()) {
            continue;
        }
        for (const QString& unit : parcel.units) {
            if (const auto hold = holds.find(unit); hold != holds.end()) {
                hold->second.tables.insert(parcel.target->code);
            }
        }
    }
    if (isWhole() && !all) {
        for (auto& [unit, hold] : holds) {
            std::ranges::set_difference(targets, hold.tables, std::inserter(hold.empty, hold.empty.end()));
        }
    }
    return holds;
}

// Comprehensive tables taken as county tables, and county tables of the sender's own unit alone, as a
// district's converted comprehensive tables are: sums of the sender's own unit.
bool Delivery::isOwnSums() const {
    return isWhole() && (manifest().family() == Family::Comprehensive ||
                         (manifest().family() == Family::County && read_.units == Units{sender()}));
}

std::optional<Speech> Delivery::speech() const {
    if (!speaksForBranch()) {
        return std::nullopt;
    }
    // Of its area and its sender's branch, the narrower; sums of its own unit speak for that alone.
    const QString& sender = manifest().sender;
    const QString branch = isOwnSums() ? sender : sendersBranch();
    const QString& area = manifest().area;
    const QString spoken = branch.startsWith(area) ? branch : area.startsWith(branch) ? area : QString();
    if (spoken.isEmpty() && !branch.isEmpty()) {
        return std::nullopt;
    }
    return Speech{taking(), spoken, 0, isOwnSums()};
}

// What it speaks for, in codes of now: a renumbering here may have parted its area.
std::vector<Speech> Delivery::speeches() const {
    std::vector<Speech> speeches;
    if (const std::optional<Speech> spoken = speech()) {
        for (const QString& area : recodings_.areasOf(spoken->area)) {
            speeches.push_back(*spoken);
            speeches.back().area = area;
        }
    }
    return speeches;
}

bool Delivery::carries(const TableDef& target) const {
    return std::ranges::any_of(parcels_, [&](const Parcel& parcel) { return parcel.target == &target; });
}

std::vector<const survey::TableDef*> Delivery::targets() const {
    std::vector<const survey::TableDef*> targets;
    for (const Parcel& parcel : parcels_) {
        if (std::ranges::find(targets, parcel.target) == targets.end()) {
            targets.push_back(parcel.target);
        }
    }
    return targets;
}

std::vector<store::Record> Delivery::rowsOf(const QString& unit, const TableDef& target) const {
    std::vector<store::Record> rows;
    const QString code = codeInPackage(unit);
    for (const Parcel& parcel : parcels_) {
        if (parcel.target != &target || !(parcel.units.contains(unit) || superiors_.contains(unit))) {
            continue;
        }
        for (const store::RecordView row : parcel.rows->find(code)) {
            rows.push_back(survey::inStoredForm(row));
            if (code != unit) {
                rows.back().setText(target.codeField(), unit);
            }
        }
    }
    return rows;
}

bool Delivery::hasRows(const QString& unit, const TableDef& target) const {
    return std::ranges::any_of(parcels_, [&](const Parcel& parcel) {
        return parcel.target == &target && parcel.units.contains(unit);
    });
}

void Delivery::stageWhole(store::Transaction& transaction, const Units& superiors) const {
    for (const Parcel& parcel : parcels_) {
        const TableDef& target = *parcel.target;
        if (target.family == Family::Transcription) {
            store::TableEdit& edit = transaction.edit(target.path);
            edit.clear();
            for (const store::RecordView row : *parcel.rows) {
                edit.append(survey::inStoredForm(row));
            }
            continue;
        }
        if (&target != &survey::supervisorRegister() || superiors_.empty()) {
            continue;
        }
        for (const QString& unit : superiors) {
            transaction.edit(target.path).replace(unit, rowsOf(unit, target));
        }
    }
}

void Delivery::read(const Route& route, QStringList& faults) {
    const store::Table& rows = packageFile_->table(*route.source);
    Units units = unitsOf(rows, *route.source);
    // The lines of a transcription are groups and totals, not units.
    if (route.source->family != Family::Transcription) {
        faults << codeFaults(*route.source, rows, units, faultyCodes_);
        std::erase_if(units, [](const QString& unit) { return !survey::isAreaCode(unit); });
    }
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
    read_.units.insert(units.begin(), units.end());
    parcels_.push_back({&target, rows, std::move(units)});
}

// Rows under a code that was replaced here, by a renumbering done after the package was made, are the new
// code's: they never stand beside it, and a package that holds both cannot say which are the unit's. So are
// its sender and the area that it speaks for. Our clock and the sender's may be minutes apart: a package
// made so close to a renumbering that it may have been made on either side of it is read only where both
// readings agree.
void Delivery::renameRecoded(const Recodings& recodings) {
    if (isTranscription()) {
        return;
    }
    const QDateTime& made = manifest().made;
    recodings_ = recodings.madeAt(made.isValid() ? made.addSecs(-kClockTolerance) : made);
    const Recodings later = recodings.madeAt(made.isValid() ? made.addSecs(kClockTolerance) : made);
    Units codes = read_.units;
    codes.insert(manifest().sender);
    Units unsure;
    for (const QString& code : codes) {
        if (recodings_.of(code) != later.of(code)) {
            unsure.insert(code);
        }
    }
    // Where its area's codes lie: leading digits within others of them add nothing.
    const auto reach = [&](const Recodings& read) {
        Units areas = read.areasOf(manifest().area);
        std::erase_if(areas, [&](const QString& each) {
            return std::ranges::any_of(
                areas, [&](const QString& other) { return other != each && each.startsWith(other); });
        });
        return areas;
    };
    if (reach(recodings_) != reach(later)) {
        unsure.insert(manifest().area);
    }
    if (!unsure.empty()) {
        throw Error(QString("制作时间与本系统置换代码的时间相差不到%1分钟，无法确定其中的代码%2是置换前的还是"
                            "置换后的，请上报单位重新制作上报文件")
                        .arg(kClockTolerance / 60)
                        .arg(QStringList(unsure.begin(), unsure.end()).join(' ')));
    }
    if (recodings_.entries().empty()) {
        return;
    }
    sender_ = recodings_.of(manifest().sender);
    std::map<QString, QString> renamed;
    for (const QString& unit : read_.units) {
        if (const QString now = recodings_.of(unit); now != unit) {
            renamed.emplace(unit, now);
        }
    }
    for (const auto& [old, now] : renamed) {
        if (read_.units.contains(now) && !renamed.contains(now)) {
            throw Error(QString("同时含有%1和它的新代码%2，无法确定用哪一个").arg(old, now));
        }
    }
    const auto rename = [&](Units& units) {
        Units anew;
        for (const QString& unit : units) {
            const auto found = renamed.find(unit);
            anew.insert(found == renamed.end() ? unit : found->second);
        }
        units = std::move(anew);
    };
    rename(read_.units);
    for (Parcel& parcel : parcels_) {
        rename(parcel.units);
    }
    for (const auto& [old, now] : renamed) {
        read_.recoded[now] = old;
    }
}

bool Delivery::isWhole() const {
    return !intake_.only && manifest().isComplete();
}

// Comprehensive tables taken as county tables speak for the sender's own unit alone, which they hold.
bool Delivery::speaksForBranch() const {
    return isWhole() && manifest().family() == intake_.family;
}

// The copies of its sender's superiors that a supervisor register brings are not the package's news: they go
// in only where we lack them.
void Delivery::setSuperiorsAside() {
    for (Parcel& parcel : parcels_) {
        if (parcel.target != &survey::supervisorRegister()) {
            continue;
        }
        for (const QString& unit : parcel.units) {
            if (!liesIn(unit, sender()) && std::ranges::none_of(parcels_, [&](const Parcel& other) {
                    return &other != &parcel && other.units.contains(unit);
                })) {
                superiors_.insert(unit);
            }
        }
        for (const QString& unit : superiors_) {
            parcel.units.erase(unit);
            read_.units.erase(unit);
        }
    }
}

QString Delivery::sendersBranch() const {
    return survey::areaPrefix(manifest().sender);
}

// A package of which nothing could be taken is no receipt: it says why. A sender's copy of its superiors'
// records is not enough.
void Delivery::requireUnits() const {
    if (isTranscription() || !read_.units.empty()) {
        return;
    }
    if (const QString why = outsideNote(manifest(), *read_.outside); !why.isEmpty()) {
        throw Error(why);
    }
    if (!superiors_.empty()) {
        throw Error(QString("包内只有上报单位(%1)的上级单位的代码，没有上报单位及其下级单位的数据")
                        .arg(manifest().sender));
    }
    throw Error(intake_.only ? QString("包内的 %1 中没有任何单位的数据").arg(intake_.only->code)
                             : QString("包内没有任何单位的数据"));
}

QString Delivery::codeInPackage(const QString& unit) const {
    const auto old = read_.recoded.find(unit);
    return old == read_.recoded.end() ? unit : old->second;
}

void Delivery::checkArea() const {
    if (!intake_.conditional) {
        return;
    }
    const QString& area = footing_.userArea();
    // The lines of a transcription are groups and totals, not units.
    Units units = isTranscription() ? Units{manifest().sender} : read_.units;
    for (const QString& unit : units) {
        if (!survey::isAreaCode(unit) || !unit.startsWith(area)) {
            throw Error(QString("%1不在本单位所辖范围内").arg(unitShown(unit)));
        }
    }
}

// A complete package speaks for its sender's units: one of which it holds none is not its sender's, as a
// township's whose register was copied from its neighbour's, and would withdraw the units of a sender that
// did not send it. In the package's own codes, which no renumbering here changes.
void Delivery::checkSender() const {
    if (!speaksForBranch() || std::ranges::any_of(read_.units, [&](const QString& unit) {
            return liesIn(codeInPackage(unit), manifest().sender);
        })) {
        return;
    }
    constexpr int kMostNamed = 5;
    QStringList named;
    for (const QString& unit : read_.units | std::views::take(kMostNamed)) {
        named << codeInPackage(unit);
    }
    throw Error(
        QString("包内的 %1 个单位都不在上报单位(%2)所辖范围内，上报单位有误：%3%4")
            .arg(read_.units.size())
            .arg(manifest().sender, named.join(' '), std::ssize(read_.units) > kMostNamed ? " 等" : ""));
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

}  // namespace morvel::exchange
