#include "progs/exchange/sending.h"

#include <zlib.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "progs/exchange/archive.h"
#include "progs/exchange/lossless.h"
#include "store/dbase.h"
#include "store/error.h"
#include "survey/outside_table.h"

namespace morvel::exchange {
namespace {

using survey::Family;
using survey::TableDef;

constexpr qint64 kChunkSize = 256 * 1024;
constexpr std::int64_t kRecordsBetweenReports = 4096;

void require(bool succeeded, const QString& folder) {
    if (!succeeded) {
        throw Error(QString("无法写入 %1，数据没有上报。请检查该文件夹是否存在、能否写入、空间是否足够。")
                        .arg(folder));
    }
}

// A file in the temporary folder, with the checksum of what has been written to it.
class Draft {
public:
    explicit Draft(const QString& path) : file_(path) { check(file_.open(QIODevice::WriteOnly)); }

    void write(std::string_view bytes) {
        buffer_ += bytes;
        if (std::ssize(buffer_) >= kChunkSize) {
            flush();
        }
    }

    std::uint32_t finish() {
        flush();
        check(file_.flush());
        return static_cast<std::uint32_t>(crc_);
    }

private:
    static void check(bool succeeded) { require(succeeded, "\\Morvel\\temp"); }

    void flush() {
        crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(buffer_.data()), buffer_.size());
        check(file_.write(buffer_.data(), std::ssize(buffer_)) == std::ssize(buffer_));
        buffer_.clear();
    }

    QFile file_;
    std::string buffer_;
    uLong crc_ = 0;
};

// `written` hears how many of the entry's records are written, every few thousand.
std::uint32_t writeTable(const QString& path, const Manifest::Entry& entry,
                         const std::vector<store::RecordList>& rows,
                         const std::function<void(std::int64_t)>& written) {
    store::Record record(entry.table->schema());
    const auto size = static_cast<std::size_t>(record.schema().recordSize());
    Draft draft(path);
    draft.write(store::dbase::header(record.schema(), static_cast<std::uint32_t>(entry.records)));
    std::int64_t count = 0;
    for (const store::RecordList& list : rows) {
        for (const store::RecordView row : list) {
            record.copyFrom(row);
            draft.write({record.data(), size});
            if (++count % kRecordsBetweenReports == 0) {
                written(count);
            }
        }
    }
    draft.write({&store::dbase::kEndOfFile, 1});
    return draft.finish();
}

// Puts the package `packed` in its place `path` whole or not at all. It is written beside it under a
// draft's name, which no receiver lists, synced, and renamed into its name, and the folder is synced: a stick
// that is full or fails, or is pulled out, shows in one of these steps, and then what was written there goes,
// the package too where its rename was done, and the clerk hears the system's cause. An earlier package of
// the name stays until the rename.
void place(const QString& packed, const QString& path, store::FileSystem& files, const QString& shown,
           const std::function<void(double)>& copied) {
    const QString draft = path + ".part";
    bool renamed = false;
    try {
        files.remove(draft);
        QFile source(packed);
        require(source.open(QIODevice::ReadOnly), "\\Morvel\\temp");
        std::uint64_t offset = 0;
        for (QByteArray chunk; !(chunk = source.read(kChunkSize)).isEmpty();) {
            files.write(draft, {{offset, std::string_view(chunk.constData(), chunk.size())}});
            offset += chunk.size();
            copied(static_cast<double>(offset) / static_cast<double>(std::max<qint64>(source.size(), 1)));
        }
        require(std::cmp_equal(offset, source.size()), "\\Morvel\\temp");
        files.sync({draft});
        files.rename(draft, path);
        renamed = true;
        files.sync({QFileInfo(path).path()});
    } catch (const Error& error) {
        for (const QString& written : renamed ? QStringList{draft, path} : QStringList{draft}) {
            try {
                files.remove(written);
            } catch (const Error&) {
                // A stick that went away holds nothing that could be read as the package.
            }
        }
        const auto* failed = dynamic_cast<const store::FileError*>(&error);
        throw failed ? Error(failed->about("写入", shown).message() + "数据没有上报。") : error;
    }
}

// The shares of a write: the tables are written out in the temporary folder, packed there and removed, and
// the package is copied into place. Packing takes the most time.
constexpr double kTablesWritten = 0.15;
constexpr double kPacked = 0.87;
constexpr double kCleared = 0.95;
constexpr std::size_t kSteps = 1000;

void report(const survey::Progress& progress, const QString& what, double share) {
    progress.report(what, static_cast<std::size_t>(share * kSteps), kSteps);
}

// The unit's record in the first of the registers that has one.
store::RecordList registered(survey::Session& session, const survey::TableList& registers,
                             const QString& code) {
    for (const TableDef* each : registers) {
        if (session.exists(*each)) {
            if (store::RecordList found = session.open(*each).find(code); !found.empty()) {
                return found;
            }
        }
    }
    return {};
}

// The root's own unit (本单位) at the user's level, which sends; empty where the root does not tell it. The
// level form chooses it down to the county. A township is the one township of the user's area that its
// supervisor register holds; a school, the first school of its register of the kind, as the entry forms
// offer it first.
QString ownUnit(survey::Session& session, const survey::Kind* kind) {
    const survey::Level level = session.userLevel();
    const QString area = session.boundingArea();
    if (level <= survey::Level::County) {
        const QString chosen = session.userArea();
        return chosen.size() == survey::significantDigits(level) ? survey::codeOfArea(chosen) : QString();
    }
    if (level == survey::Level::School) {
        if (!kind || !session.exists(survey::registerOf(*kind, Family::School))) {
            return {};
        }
        for (const store::RecordView school : session.open(survey::registerOf(*kind, Family::School))) {
            if (const QString code = school.text("xxdm"); survey::isAreaCode(code) && code.startsWith(area)) {
                return code;
            }
        }
        return {};
    }
    std::set<QString> townships;
    if (session.exists(survey::supervisorRegister())) {
        for (const store::RecordView unit : session.open(survey::supervisorRegister())) {
            if (const QString code = unit.text("distcode");
                survey::isAreaCode(code) && code.startsWith(area) && survey::levelOf(code) == level) {
                townships.insert(code);
            }
        }
    }
    return townships.size() == 1 ? *townships.begin() : QString();
}

// The supervisor register begins with the country and all provinces, which say nothing of who the user is. If
// the root does not tell its own unit and no area was chosen on the level form, the unit registered last is
// the best sign of that.
QString ownSupervisor(survey::Session& session) {
    if (QString own = ownUnit(session, survey::findKind(session.flag1().text("schooltype")));
        !own.isEmpty()) {
        return own;
    }
    const store::RecordList all = session.open(survey::supervisorRegister()).stored();
    const QString area = session.userArea();
    return area.isEmpty() && !all.empty() ? all.back().text("distcode") : survey::codeOfArea(area);
}

std::set<QString> codesIn(survey::Session& session, const survey::TableList& tables) {
    std::set<QString> codes;
    for (const TableDef* table : tables) {
        for (const store::RecordView row : session.open(*table)) {
            codes.insert(row.text(table->codeField()));
        }
    }
    return codes;
}

}  // namespace

Sending Sending::whole(survey::Session& session, const survey::Kind& kind, Family family) {
    Sending sending(session, kind.prefix(family));
    sending.addStored(survey::tablesWithRegister(kind, family));
    sending.sign(sending.ownOrFirstCode(&kind));
    return sending;
}

Sending Sending::single(survey::Session& session, const TableDef& table) {
    Sending sending(session, table.code);
    sending.addStored({&table});
    sending.sign(&table == &survey::supervisorRegister() ? ownSupervisor(session)
                                                         : sending.ownOrFirstCode(table.kind));
    return sending;
}

Sending Sending::transcriptions(survey::Session& session, const survey::Kind& kind, Family family) {
    Sending sending(session, "gl" + kind.prefix(family));
    sending.addStored(survey::transcriptionsOf(kind, family));
    // Groups by category or sponsor have no area code, and those of a school's user are townships: where the
    // root does not tell its own unit, it is the first school of its register.
    QString own = sending.ownOrFirstCode(&kind);
    if (own.isEmpty()) {
        for (const store::RecordView school : session.open(survey::registerOf(kind, Family::School))) {
            if (sending.manifest_.covers(school.text("xxdm"))) {
                own = school.text("xxdm");
                break;
            }
        }
    }
    sending.sign(own);
    return sending;
}

Sending Sending::otherPersonnel(survey::Session& session) {
    Sending sending(session, "jyjf");
    Rows supervisors;
    for (const QString& code : codesIn(session, survey::otherPersonnelTables())) {
        supervisors.push_back(registered(session, {&survey::supervisorRegister()}, code));
    }
    sending.add(survey::supervisorRegister(), std::move(supervisors));
    sending.addStored(survey::otherPersonnelTables());
    sending.sign(sending.ownOrFirstCode(survey::findKind(session.flag1().text("schooltype"))));
    return sending;
}

Sending Sending::converted(survey::Session& session, const survey::Kind& kind) {
    const survey::TableList targets = survey::tablesOf(kind, Family::County);
    survey::TableList sources;
    for (const TableDef* target : targets) {
        sources.push_back(&survey::twinOf(*target, Family::Comprehensive));
    }
    const std::set<QString> stamps = codesIn(session, sources);
    if (stamps.empty()) {
        throw Error("综表中没有数据，请先进行数据汇总。");
    }
    const QString& unit = *stamps.begin();
    if (stamps.size() > 1 || !survey::isAreaCode(unit)) {
        throw Error(
            "有的综表没有单位代码，或各表的单位代码不一致，不能转换。请按汇总报告补齐数据、核对主管代码，重新"
            "汇总后再转换。");
    }
    Sending sending(session, kind.prefix(Family::Comprehensive) + '-' + kind.prefix(Family::County));
    // The sums follow the last school stored, which may be of another county where the root holds some.
    if (!sending.manifest_.covers(unit)) {
        throw Error(
            QString("综表的单位代码(%1)不在本单位所辖范围（%2）内，不能转换。请核对学校数据和主管代码，"
                    "重新汇总后再转换。")
                .arg(unit, sending.manifest_.area));
    }
    const TableDef& unitRegister = survey::registerOf(kind, Family::County);
    const store::RecordList record = registered(
        session, {&survey::registerOf(kind, Family::Comprehensive), &survey::supervisorRegister()}, unit);
    if (record.empty()) {
        throw Error(QString("主管代码中没有单位(%1)，不能转换。请登记后重新汇总。").arg(unit));
    }

    // Named by the comprehensive tables, which the user can sum again.
    std::vector<store::RecordList> sums;
    for (const TableDef* source : sources) {
        sums.push_back(session.open(*source).stored());
        sending.broken_ << survey::rowSetFaults(*source, sums.back(), source->label());
    }
    sending.refuseBrokenUnits("以下综表的数据行不全或有重复，上级无法接收，不能转换：",
                              "请重新汇总后再转换。");
    sending.add(unitRegister, {record});
    for (std::size_t i = 0; i < targets.size(); ++i) {
        sending.add(*targets[i], {sums[i]});
    }
    sending.signAs(unit);
    return sending;
}

QString Sending::fileName() const {
    return QString("%1_%2_%3.zip").arg(name_, manifest_.sender, manifest_.year);
}

QString Sending::write(const QString& folder) const {
    try {
        return writeTo(folder);
    } catch (const Error& error) {
        throw Error(session_->root().shownIn(error.message()));
    }
}

QString Sending::writeTo(const QString& folder) const {
    const survey::Root& root = session_->root();
    root.makeWorkingFolders();
    const QTemporaryDir scratch(root.scratch("send"));
    require(scratch.isValid(), "\\Morvel\\temp");

    Manifest manifest = manifest_;
    manifest.made = QDateTime::currentDateTimeUtc();
    std::vector<Archive::Source> sources{{kManifestEntry, scratch.filePath(kManifestEntry)}};
    const survey::Progress& progress = session_->progress();
    const auto sizeOf = [](const Manifest::Entry& entry) {
        return static_cast<double>(entry.records) * entry.table->schema().recordSize() + 1;
    };
    double total = 0;
    for (const Manifest::Entry& entry : manifest.tables) {
        total += sizeOf(entry);
    }
    double written = 0;
    std::uint64_t unpacked = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Manifest::Entry& entry = manifest.tables[i];
        const auto reportWritten = [&](std::int64_t records) {
            const double record = entry.table->schema().recordSize();
            report(progress, entry.table->caption, kTablesWritten * (written + records * record) / total);
        };
        reportWritten(0);
        sources.push_back({entry.fileName(), scratch.filePath(entry.fileName())});
        entry.crc32 = writeTable(sources.back().path, entry, rows_[i], reportWritten);
        unpacked += QFile(sources.back().path).size();
        written += sizeOf(entry);
    }
    Draft text(sources.front().path);
    text.write(manifest.toJson().toStdString());
    text.finish();

    const QString packed = scratch.filePath(fileName());
    Archive::write(packed, sources, [&](double done) {
        report(progress, fileName(), kTablesWritten + done * (kPacked - kTablesWritten));
    });
    // The packed tables of a province are a gigabyte, whose removal takes seconds: they go one by one while
    // the window paints, not all at once as the scratch folder goes.
    std::uint64_t removed = 0;
    for (const Archive::Source& source : sources) {
        report(progress, fileName(), kPacked + (kCleared - kPacked) * removed / (unpacked + 1));
        removed += QFile(source.path).size();
        QFile::remove(source.path);
    }
    if (unpacked > kLargestUnpacked || std::cmp_greater(QFile(packed).size(), kLargestFile) ||
        std::ranges::max(manifest.tables, {}, &Manifest::Entry::records).records > kMostRecords) {
        throw Error("数据过多，上级无法一次接收，请改用单表上报或上报综表。");
    }
    const QString path = folder + '/' + fileName();
    place(packed, path, session_->store().files(), root.shown(path),
          [&](double done) { report(progress, fileName(), kCleared + done * (1 - kCleared)); });
    report(progress, fileName(), 1);
    QFile::remove(packed);
    return path;
}

Sending::Sending(survey::Session& session, const QString& name) : session_(&session), name_(name) {
    manifest_.area = session.boundingArea();
    manifest_.year = session.year1().text("year1").trimmed();
    if (manifest_.year.isEmpty() ||
        !survey::isAreaCode(manifest_.year.leftJustified(survey::kCodeLength, '0'))) {
        throw Error("请先设定调查年度，再上报。");
    }
}

void Sending::add(const TableDef& table, Rows rows) {
    Manifest::Entry& entry = manifest_.tables.emplace_back(Manifest::Entry{&table});
    const store::Schema sent = table.schema();
    for (store::RecordList& list : rows) {
        list = inArea(table, list);
        requireLossless(table, list, sent);
        broken_ << survey::rowSetFaults(table, list, table.label());
        entry.records += list.size();
    }
    rows_.push_back(std::move(rows));
}

// The supervisor register lists all provinces, which are no news to anyone.
store::RecordList Sending::inArea(const TableDef& table, const store::RecordList& rows) {
    if (rows.empty()) {
        return rows;
    }
    const store::Field& code = rows.front().schema().field(table.codeField());
    return rows.where([&](const store::RecordView& row) {
        const QString unit = row.text(code);
        const bool held = manifest_.mayHold(table, unit);
        if (!held && &table != &survey::supervisorRegister()) {
            leftOut_.insert(unit);
        }
        return held;
    });
}

// Reading every table of a kind at a province takes seconds.
void Sending::addStored(const survey::TableList& tables) {
    for (std::size_t i = 0; i < tables.size(); ++i) {
        session_->progress().report(tables[i]->caption, i, tables.size());
        add(*tables[i], {session_->open(*tables[i]).stored()});
    }
}

QString Sending::firstCode(const QString& area) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        for (const store::RecordList& list : rows_[i]) {
            for (const store::RecordView row : list) {
                if (const QString code = row.text(manifest_.tables[i].table->codeField());
                    survey::isAreaCode(code) && code.startsWith(area)) {
                    return code;
                }
            }
        }
    }
    return {};
}

QString Sending::ownOrFirstCode(const survey::Kind* kind) const {
    const QString own = ownUnit(*session_, kind);
    return own.isEmpty() || !holdsAnyUnder(own) ? firstCode() : own;
}

// A register copied from a neighbour names the neighbour: a package signed so would speak at the receiver
// for the neighbour's units, which it does not hold, and the receiver refuses it. The lines of a
// transcription are groups and totals, which tell no sender.
bool Sending::holdsAnyUnder(const QString& unit) const {
    return manifest_.family() == Family::Transcription || !firstCode(survey::areaPrefix(unit)).isEmpty();
}

void Sending::sign(const QString& code) {
    if (std::ranges::all_of(manifest_.tables,
                            [](const Manifest::Entry& entry) { return entry.records == 0; })) {
        throw Error(leftOut_.empty() ? manifest_.contents() + " 中没有数据，无法上报。"
                                     : QString("%1 中没有本单位所辖范围（%2）内的数据，无法上报。")
                                           .arg(manifest_.contents(), manifest_.area));
    }
    if (!survey::isAreaCode(code)) {
        throw Error("数据中没有正确的十二位代码，无法确定上报单位。请先在代码管理中改正。");
    }
    refuseBrokenUnits("以下单位的数据行不全或有重复，上级无法接收，没有上报：",
                      "请在数据录入中补齐缺少的行、删去重复的行后再上报。");
    signAs(survey::unitCode(code, session_->userLevel()));
}

// The receiver refuses such a unit whole, and so its package: the sender learns of it here rather than from
// the receiver's report.
void Sending::refuseBrokenUnits(const QString& heading, const QString& advice) const {
    if (!broken_.isEmpty()) {
        throw Error(heading + '\n' + broken_.join('\n') + '\n' + advice);
    }
}

void Sending::signAs(const QString& sender) {
    manifest_.sender = sender;
    const survey::Kind& kind = manifest_.kind();
    const store::RecordList record =
        registered(*session_,
                   {&survey::supervisorRegister(), &survey::registerOf(kind, Family::County),
                    &survey::registerOf(kind, Family::School)},
                   sender);
    if (!record.empty()) {
        const store::RecordView first = record.front();
        manifest_.senderName = first.text(first.schema().find("xxmc") ? "xxmc" : "distname");
    }
}

}  // namespace morvel::exchange
