#include "store/journal.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "store/checksum.h"
#include "store/error.h"
#include "store/gbk.h"
#include "store/snapshot.h"
#include "store/store.h"

namespace morvel::store {
namespace {

constexpr int kSumSize = 8;
constexpr quint64 kRepeated = quint64{1} << 63;
constexpr qsizetype kRunSize = 1024 * 1024;
constexpr qsizetype kShownNameLength = 80;
constexpr char kRetried[] = "\n最近一次保存已记入日志，故障排除后会自动完成。";

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString parentOf(const QString& path) {
    return path.left(path.lastIndexOf('/'));
}

QByteArray encode(const std::vector<TableChange>& changes) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint64{0};
    for (const TableChange& change : changes) {
        out << change.table << change.replacement << change.createsIndex << quint64{change.patches.size()};
        for (const Patch& patch : change.patches) {
            if (patch.repeat == 1) {
                out << patch.offset << patch.bytes;
            } else {
                out << (patch.offset | kRepeated) << patch.repeat << patch.bytes;
            }
        }
    }
    qToLittleEndian<quint64>(checksum(view(bytes).substr(kSumSize)), bytes.data());
    return bytes;
}

// A whole journal that names a file outside the root, or a replacement outside the store's folder and the
// table's own draft, was not written by a commit: it was damaged or planted, and is not followed.
class ForeignJournal : public Error {
public:
    explicit ForeignJournal(const QString& name)
        : Error(QString("日志 \\Morvel\\.store\\journal 要用到数据目录以外的文件“%1”，它已损坏或被改动过，"
                        "没有照它改动任何文件。请核对数据，把它移走后再启动。")
                    .arg(gbk::printable(name.left(kShownNameLength)))) {}
};

// A table file as a commit names it: its path below the root, through folders of the root, none of them the
// store's own, and no step out of the root on this system or on Windows.
bool isTableBelowRoot(const QString& path) {
    if (!path.endsWith(".dbf") || path.contains('\\')) {
        return false;
    }
    for (const QStringView part : QStringView(path).split('/')) {
        if (part.isEmpty() || part.startsWith('.') || part.endsWith('.') || part.contains(QChar::Null)) {
            return false;
        }
    }
    return true;
}

// A file that a commit staged in the store's folder, as Journal::newStagedName names it: never the journal,
// its note, or anything else there.
bool isStagedName(const QString& name) {
    const QStringView number = QStringView(name).chopped(std::min<qsizetype>(name.size(), 4));
    return name.endsWith(".new") && !number.isEmpty() &&
           std::ranges::all_of(number, [](QChar digit) { return digit >= '0' && digit <= '9'; });
}

// A torn journal belongs to a commit that never happened, and gives no changes.
std::vector<TableChange> decode(std::string_view bytes) {
    if (bytes.size() < kSumSize ||
        qFromLittleEndian<quint64>(bytes.data()) != checksum(bytes.substr(kSumSize))) {
        return {};
    }
    QDataStream in(QByteArray(bytes.data() + kSumSize, std::ssize(bytes) - kSumSize));
    in.setVersion(QDataStream::Qt_6_0);
    std::vector<TableChange> changes;
    while (!in.atEnd() && in.status() == QDataStream::Ok) {
        TableChange& change = changes.emplace_back();
        quint64 patches = 0;
        in >> change.table >> change.replacement >> change.createsIndex >> patches;
        for (; patches > 0 && in.status() == QDataStream::Ok; --patches) {
            Patch& patch = change.patches.emplace_back();
            in >> patch.offset;
            if (patch.offset & kRepeated) {
                patch.offset &= ~kRepeated;
                in >> patch.repeat;
            }
            in >> patch.bytes;
        }
        if (in.status() != QDataStream::Ok) {
            return {};
        }
        if (!isTableBelowRoot(change.table)) {
            throw ForeignJournal(change.table);
        }
        if (!change.replacement.isEmpty() && !isStagedName(change.replacement) &&
            change.replacement != change.table + ".new") {
            throw ForeignJournal(change.replacement);
        }
    }
    return changes;
}

// A note, tied to the journal whose first bytes are `journal`: a torn one, or one of another commit, is none.
QByteArray noteBytes(std::string_view journal, const QByteArray& note) {
    QByteArray bytes(kSumSize, '\0');
    bytes += QByteArray(journal.data(), kSumSize) + note;
    qToLittleEndian<quint64>(checksum(view(bytes).substr(kSumSize)), bytes.data());
    return bytes;
}

QByteArray noteOf(const QString& path, std::string_view journal) {
    if (!FileStamp::of(path) || journal.size() < kSumSize) {
        return {};
    }
    const MappedFile file(path);
    const std::string_view bytes = file.bytes();
    file.checkRead();
    const bool whole = bytes.size() >= 2 * kSumSize &&
                       qFromLittleEndian<quint64>(bytes.data()) == checksum(bytes.substr(kSumSize)) &&
                       bytes.substr(kSumSize, kSumSize) == journal.substr(0, kSumSize);
    return whole ? QByteArray(bytes.data() + 2 * kSumSize, std::ssize(bytes) - 2 * kSumSize) : QByteArray();
}

}  // namespace

QString severalSpellings(const QString& shown, const QStringList& spellings) {
    return QString("%1 有几个只是字母大小写不同的同名文件或目录，无法确定用哪一个，请只保留其中一个。\n%2")
        .arg(shown, spellings.join('\n'));
}

QStringList Listings::matching(const QString& folder, const QString& name, bool folders) {
    Listing& listing = listings_[{folder, folders}];
    const std::optional<FileStamp> stamp = FileStamp::ofFolder(folder);
    // A listing taken within the step of the folder's clock may miss an entry that leaves the time as it was.
    if (!stamp || *stamp != listing.folder || listing.taken < stamp->changed + kClockStep) {
        listing.taken = now();
        listing.folder = stamp.value_or(FileStamp{});
        listing.entries = QDir(folder).entryList((folders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files) |
                                                 QDir::Hidden | QDir::System);
    }
    QStringList matches = listing.entries;
    matches.removeIf([&](const QString& entry) { return entry.compare(name, Qt::CaseInsensitive) != 0; });
    return matches;
}

QString spelledBelow(const QString& root, const QString& below, Listings* listings) {
    const qsizetype slash = below.lastIndexOf('/');
    if (slash < 0) {
        return below;
    }
    Listings once;
    QString real = root;
    QString spelling;
    for (const QString& part : below.left(slash).split('/')) {
        const QStringList matches = (listings ? *listings : once).matching(real, part, true);
        if (matches.size() > 1) {
            const auto shown = [&](const QString& name) {
                return "\\Morvel\\" + QString(spelling + name).replace('/', '\\');
            };
            QStringList spellings;
            for (const QString& match : matches) {
                spellings << shown(match);
            }
            throw Error(severalSpellings(shown(part), spellings));
        }
        const QString found = matches.size() == 1 ? matches.first() : part;
        real += '/' + found;
        spelling += found + '/';
    }
    return spelling + below.mid(slash + 1);
}

Journal::Journal(const QString& root, FileSystem& files)
    : root_(root), folder_(root + '/' + spelledBelow(root, ".store/journal").chopped(8)), files_(files) {
    try {
        if (!QFileInfo::exists(folder_)) {
            files_.makeFolder(folder_);
            files_.sync({root_});
        }
        finish(true);
        // A note outlives its commit only where a run died right after carrying it out. One that is not there
        // is not removed, which a read-only disk would refuse.
        if (QFileInfo(notePath()).exists() || QFileInfo(notePath()).isSymLink()) {
            files_.remove(notePath());
        }
        for (const QString& name : QDir(folder_).entryList({"*.new"}, QDir::Files)) {
            files_.remove(stagedPath(name));
        }
    } catch (const FileError& error) {
        throw error.about(shown(error.path()));
    }
}

QString Journal::shown(const QString& path) const {
    QString below = QDir(root_).relativeFilePath(path);
    // A draft beside its table, of the table or of its index, is the table to the clerk.
    if (below.endsWith(".dbf.new") || below.endsWith(".cdx.new")) {
        below = below.chopped(QString(".cdx.new").size()) + ".dbf";
    }
    const bool inRoot = !below.startsWith("..") && !QDir::isAbsolutePath(below);
    const QString store = QDir(root_).relativeFilePath(folder_);
    const bool ours = below == "." || below == store || below.startsWith(store + '/');
    return "\\Morvel\\" + (inRoot && !ours ? QString(below).replace('/', '\\') : QString());
}

void Journal::discard(const QString& name) {
    try {
        if (!unfinished_) {
            files_.remove(stagedPath(name));
        }
    } catch (const Error&) {
        // The next start clears it away.
    }
}

void Journal::commit(const std::vector<TableChange>& given, QStringList written,
                     const std::function<void(std::size_t)>& applied) {
    std::vector<TableChange> changes = given;
    QStringList drafts;
    try {
        for (TableChange& change : changes) {
            if (change.replacement.isEmpty()) {
                continue;
            }
            makeFolders(change.table, written);
            const QString table = root_ + '/' + change.table;
            const QString staged = stagedPath(change.replacement);
            // A table written anew is as private, or as shared, as the one it replaces; a new one gets what
            // its folder gives what is made in it.
            if (FileStamp::of(table)) {
                files_.copyMode(table, staged);
            } else {
                files_.takeFolderGroup(staged, parentOf(table));
            }
            if (files_.sameDisk(folder_, parentOf(table))) {
                written << staged << folder_;
                continue;
            }
            // No rename crosses to another disk: the table is written there, beside itself, so that a full
            // disk shows now, before anything changes.
            drafts << table + ".new";
            copy(staged, drafts.back());
            change.replacement = change.table + ".new";
            written << drafts.back() << parentOf(table);
        }
        written.removeDuplicates();
        files_.sync(written);
    } catch (const Error&) {
        for (const QString& draft : drafts) {
            try {
                files_.remove(draft);
            } catch (const Error&) {
                // The next commit of its table replaces it.
            }
        }
        throw;
    }
    record(changes);
    try {
        apply(changes, applied);
    } catch (const Error&) {
        try {
            finish();
        } catch (const Error& failure) {
            throw DeferredCommit(failure.message());
        }
    }
}

void Journal::finish() {
    finish(false);
}

std::vector<ClockReading> Journal::readClock(const QStringList& tables) {
    // A clock that counts in a PC's ticks moves on within ten milliseconds.
    constexpr int kLooks = 12;
    constexpr std::int64_t kMillisecond = 1'000'000;
    std::vector<ClockReading> readings(tables.size());
    try {
        if (!keepsStatusTimes(folder_)) {
            return readings;
        }
        std::vector<bool> shared(tables.size());
        std::int64_t latest = 0;
        for (qsizetype i = 0; i < tables.size(); ++i) {
            shared[i] = files_.sameDisk(folder_, parentOf(tables[i]));
            const std::optional<FileStamp> stamp = shared[i] ? FileStamp::of(tables[i]) : std::nullopt;
            latest = std::max(latest, stamp ? stamp->statusChanged : 0);
        }
        const auto read = [&] {
            const std::optional<FileStamp> folder = FileStamp::ofFolder(folder_);
            return ClockReading{folder ? folder->statusChanged : 0, steadyNow()};
        };
        ClockReading reading = read();
        const bool fine = latest % kMillisecond != 0 || reading.time % kMillisecond != 0;
        for (int look = 0; fine && reading.time <= latest && look < kLooks; ++look) {
            if (look > 0) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(kMillisecond));
            }
            files_.touch(folder_);
            reading = read();
        }
        for (qsizetype i = 0; i < tables.size(); ++i) {
            if (shared[i]) {
                readings[i] = reading;
            }
        }
    } catch (const Error&) {
        // Their indexes are checked at the next start, as where the clock had not moved on.
        return std::vector<ClockReading>(tables.size());
    }
    return readings;
}

void Journal::leaveNote(const QByteArray& note) {
    if (!unfinished_ || !FileStamp::of(path())) {
        return;
    }
    const MappedFile journal(path());
    if (journal.bytes().size() < kSumSize) {
        return;
    }
    const QByteArray bytes = noteBytes(journal.bytes(), note);
    journal.checkRead();
    files_.remove(notePath());
    files_.write(notePath(), {{0, view(bytes)}});
    files_.sync({notePath(), folder_});
}

void Journal::finish(bool opening) {
    if (!unfinished_) {
        return;
    }
    try {
        if (FileStamp::of(path())) {
            files_.sync({path(), folder_});
            const MappedFile journal(path());
            const std::vector<TableChange> changes = decode(journal.bytes());
            const QByteArray note = noteOf(notePath(), journal.bytes());
            // A journal that the disk failed to read is no torn one.
            journal.checkRead();
            // Their indexes may still hold the keys of records that the commit removes.
            forgetIndexes(changes);
            apply(changes);
            files_.remove(notePath());
            if (opening) {
                completedNote_ = note;
            }
        }
        unfinished_ = false;
    } catch (const ForeignJournal&) {
        throw;
    } catch (const FileError& error) {
        throw Error(error.about("完成保存", shown(error.path())).message() + kRetried);
    } catch (const Error& error) {
        throw Error(error.message() + kRetried);
    }
}

void Journal::makeFolders(const QString& table, QStringList& changedFolders) {
    for (qsizetype slash = table.indexOf('/'); slash >= 0; slash = table.indexOf('/', slash + 1)) {
        const QString folder = root_ + '/' + table.left(slash);
        if (!QFileInfo::exists(folder)) {
            files_.makeFolder(folder);
        }
        changedFolders << parentOf(folder);
    }
}

void Journal::record(const std::vector<TableChange>& changes) {
    unfinished_ = true;
    try {
        files_.write(path(), {{0, view(encode(changes))}});
        files_.sync({path(), folder_});
    } catch (const Error&) {
        erase();
        throw;
    }
}

void Journal::apply(const std::vector<TableChange>& changes,
                    const std::function<void(std::size_t)>& applied) {
    QStringList changed;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const TableChange& change = changes[i];
        const QString table = root_ + '/' + change.table;
        if (!change.replacement.isEmpty()) {
            const QString staged = change.replacement.contains('/') ? root_ + '/' + change.replacement
                                                                    : stagedPath(change.replacement);
            if (FileStamp::of(staged)) {
                put(staged, table);
            }
            if (change.createsIndex) {
                // An empty index file is a stale one, which is rebuilt; a missing one would be reported.
                files_.write(Snapshot::indexPath(table), {});
            }
            changed << parentOf(table);
        } else if (FileStamp::of(table)) {
            std::vector<FileSystem::Piece> pieces;
            QList<QByteArray> runs;  // of a repeated patch, as much as a megabyte holds
            for (const Patch& patch : change.patches) {
                if (patch.repeat == 1 || patch.bytes.isEmpty()) {
                    pieces.push_back({patch.offset, view(patch.bytes)});
                    continue;
                }
                const quint64 size = patch.bytes.size();
                const quint64 perRun = std::max<quint64>(1, kRunSize / size);
                const std::string_view run =
                    view(runs.emplaceBack(patch.bytes.repeated(std::min(patch.repeat, perRun))));
                for (quint64 done = 0; done < patch.repeat; done += perRun) {
                    pieces.push_back({patch.offset + done * size,
                                      run.substr(0, std::min(perRun, patch.repeat - done) * size)});
                }
            }
            files_.write(table, pieces);
            files_.touch(table);
            changed << table;
        }
        // Putting a large table in the place of another takes a while on some disks.
        if (applied) {
            applied(i);
        }
    }
    changed.removeDuplicates();
    files_.sync(changed);
    erase();
}

// Where the table lies on another disk than the store's folder, the rename cannot cross: the staged file is
// copied beside the table first, and goes once the copy has taken the table's place. Done again, it does the
// same.
void Journal::put(const QString& staged, const QString& table) {
    try {
        files_.rename(staged, table);
        return;
    } catch (const FileError& error) {
        if (error.code() != EXDEV) {
            throw;
        }
    }
    const QString draft = table + ".new";
    try {
        copy(staged, draft);
        files_.sync({draft, parentOf(table)});
    } catch (const Error&) {
        // Not left on a full disk until the start that tries again.
        try {
            files_.remove(draft);
        } catch (const Error&) {
        }
        throw;
    }
    files_.rename(draft, table);
    files_.remove(staged);
}

void Journal::copy(const QString& from, const QString& to) {
    files_.remove(to);
    {
        const MappedFile file(from);
        files_.write(to, {{0, file.bytes()}});
        file.checkRead();
    }
    files_.copyMode(from, to);
}

// A missing index stays missing, and an empty one empty.
void Journal::forgetIndexes(const std::vector<TableChange>& changes) {
    for (const TableChange& change : changes) {
        const QString index = Snapshot::indexPath(root_ + '/' + change.table);
        try {
            if (const auto stamp = FileStamp::of(index); stamp && stamp->size > 0) {
                Snapshot::forgetIndex(files_, index);
            }
        } catch (const Error&) {
            // Stale all the same, as it describes the table before the commit: rebuilt when next needed.
        }
    }
}

void Journal::erase() {
    files_.remove(path());
    files_.sync({folder_});
    unfinished_ = false;
}

}  // namespace morvel::store
