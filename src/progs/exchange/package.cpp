#include "progs/exchange/package.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>

#include "store/error.h"
#include "store/file_system.h"
#include "survey/root.h"

namespace morvel::exchange {
namespace {

constexpr std::uint64_t kLargestManifest = 64 * 1024;
constexpr std::uint64_t kLargestHeader = 64 * 1024;
constexpr int kShownNameLength = 60;
// A package with a fault in every row would otherwise be refused in a text as long as the package.
constexpr qsizetype kFaultsNamed = 20;
// Deflate cannot pack more than about a thousand bytes into one: an entry that claims more lies about its
// size.
constexpr std::uint64_t kMostPackedRatio = 1032;
// Most tables of a package are small enough to be read in memory, without a file of scratch, which a small
// package would wait for longer than for its unpacking. A large package goes through scratch, whose pages the
// system can write out and let go as it cannot those of the heap: the packages that a list unpacks side by
// side, and those that wait for a commit of a receipt, would hold tens of megabytes of it.
constexpr std::uint64_t kLargestInMemory = 1 << 20;
constexpr std::uint64_t kLargestPackageInMemory = 2 << 20;

// One that cannot be read is told so as it is read, with the system's cause.
const QString& plausible(const QString& path) {
    const std::optional<store::FileStamp> stamp = store::FileStamp::of(path);
    // A pipe in the place of a file would hang the program.
    if (!stamp && QFileInfo::exists(path)) {
        throw Error("文件不能读取：不是普通的文件");
    }
    if (stamp && stamp->size > kLargestFile) {
        throw Error("文件过大");
    }
    return path;
}

// A table's own header says how large it is: one that cannot be all that its entry claims is refused as soon
// as its head is unpacked, not once the rest is. The store reads the header again in full.
void checkHead(const Archive::Entry& packed, std::string_view head, const survey::TableDef& definition) {
    constexpr std::size_t kHead = 12;  // up to the record length
    if (head.size() < kHead) {
        return;  // the store says what is wrong
    }
    const std::uint64_t records = qFromLittleEndian<quint32>(head.data() + 4);
    const std::uint64_t headerSize = qFromLittleEndian<quint16>(head.data() + 8);
    const std::uint64_t recordSize = qFromLittleEndian<quint16>(head.data() + 10);
    const std::uint64_t size = headerSize + records * recordSize;
    if (size > packed.size || size + kLargestHeader < packed.size) {
        throw Error(QString("包内的 %1 已损坏或被改动过（表头所记的大小与其不符）").arg(definition.code));
    }
}

}  // namespace

QString faultsNamed(const QStringList& faults) {
    QString named = faults.mid(0, kFaultsNamed).join("；");
    if (faults.size() > kFaultsNamed) {
        named +=
            QString("；另有 %1 处错误").arg(QLocale(QLocale::English).toString(faults.size() - kFaultsNamed));
    }
    return named;
}

Package::Package(const QString& path, const QString& scratchFolder)
    : scratchFolder_(scratchFolder), archive_(plausible(path)), manifest_(readManifest()) {
    checkEntries();
}

std::uint64_t Package::size() const {
    std::uint64_t size = 0;
    for (const Archive::Entry& entry : archive_.entries()) {
        size += entry.size;
    }
    return size;
}

const store::Table& Package::table(const survey::TableDef& definition) {
    auto found = tables_.find(&definition);
    if (found == tables_.end()) {
        found = tables_.emplace(&definition, unpack(*manifest_.find(definition))).first;
    }
    return found->second;
}

QStringList Package::unpackAll(const Gone& gone) {
    QStringList faults;
    std::uint64_t before = 0;  // of the tables unpacked before this one
    for (const Manifest::Entry& entry : manifest_.tables) {
        const std::uint64_t size = entryNamed(entry.fileName()).size;
        if (!tables_.contains(entry.table)) {
            store::Table table = unpack(entry, &faults, [&](std::uint64_t done) {
                if (gone) {
                    gone(before + done);
                }
            });
            tables_.emplace(entry.table, std::move(table));
        }
        before += size;
    }
    return faults;
}

const Archive::Entry& Package::entryNamed(const QString& name) const {
    const auto found = std::ranges::find(archive_.entries(), name, &Archive::Entry::name);
    if (found == archive_.entries().end()) {
        throw Error("包内缺少 " + name);
    }
    return *found;
}

Manifest Package::readManifest() const {
    const Archive::Entry& entry = entryNamed(kManifestEntry);
    if (entry.size > kLargestManifest) {
        throw Error("包内清单过大");
    }
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    archive_.extract(entry, text);
    return Manifest::parse(text.data());
}

void Package::checkEntries() const {
    QStringList expected{kManifestEntry};
    std::uint64_t total = 0;
    for (const Manifest::Entry& entry : manifest_.tables) {
        expected << entry.fileName();
        const std::uint64_t size = entryNamed(entry.fileName()).size;
        // Another writer may have chosen wider fields than ours, but not without bounds.
        const std::uint64_t room = kLargestHeader + entry.records * 2 * entry.table->schema().recordSize();
        total += size;
        if (size > room || total > kLargestUnpacked) {
            throw Error(QString("包内的 %1 过大").arg(entry.table->code));
        }
        // A table of blanks packs well, but not beyond what the packing can do.
        if (size > kLargestHeader + entryNamed(entry.fileName()).packed * kMostPackedRatio) {
            throw Error(QString("包内的 %1 所记的大小与其压缩后的大小不相称，文件已损坏或被改动过")
                            .arg(entry.table->code));
        }
    }
    for (const Archive::Entry& entry : archive_.entries()) {
        if (!expected.removeOne(entry.name)) {
            throw Error(QString("包内有不该有的文件“%1”").arg(readable(entry.name.left(kShownNameLength))));
        }
    }
}

store::Table Package::unpack(const Manifest::Entry& entry, QStringList* faults, const Gone& gone) const {
    const survey::TableDef& definition = *entry.table;
    const Archive::Entry& packed = entryNamed(entry.fileName());
    // Unpacking is the first half of the way, reading the rows the second.
    std::uint64_t done = 0;
    const auto unpacked = [&](std::string_view piece) {
        if (done == 0) {
            checkHead(packed, piece, definition);
        }
        done += piece.size();
        if (gone) {
            gone(done / 2);
        }
    };
    store::Table table = packed.size <= kLargestInMemory && size() <= kLargestPackageInMemory
                             ? unpackInMemory(packed, definition, unpacked)
                             : unpackToFile(packed, definition, unpacked);
    const auto read = [&](std::size_t records, std::size_t total) {
        if (gone && total > 0) {
            gone(packed.size / 2 + packed.size / 2 * records / total);
        }
    };
    // The reader of the package names each unit's faulty code once.
    QStringList found = survey::outsideTableFaults(definition, table, definition.label(),
                                                   survey::Completeness::Whole, read, survey::Codes::Left);
    // A value that no writer of ours would write says more than a checksum.
    if (found.isEmpty() && (packed.crc32 != entry.crc32 || std::ssize(table) != entry.records)) {
        found << QString("%1 与包内清单不符，上报后被改动过").arg(definition.code);
    }
    if (!faults && !found.isEmpty()) {
        throw Error(faultsNamed(found));
    }
    if (faults) {
        *faults << found;
    }
    return table;
}

store::Table Package::unpackInMemory(const Archive::Entry& packed, const survey::TableDef& definition,
                                     const Pieces& unpacked) const {
    // As large as the entry says from the start, which extracting holds it to: a buffer that grew as it was
    // written would keep up to twice the table for as long as the table is held.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(packed.size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    archive_.extract(packed, buffer, unpacked);
    buffer.close();
    return store::Table::fromBytes(bytes, definition.code, definition.key());
}

store::Table Package::unpackToFile(const Archive::Entry& packed, const survey::TableDef& definition,
                                   const Pieces& unpacked) const {
    // The file is gone when this function returns; the table keeps its contents mapped.
    QTemporaryFile file(scratchFolder_ + '/' + survey::kScratchPrefix + "XXXXXX.tmp");
    if (!file.open()) {
        throw Error("无法在 \\Morvel\\temp 中解开上报文件，请检查磁盘空间和权限。");
    }
    archive_.extract(packed, file, unpacked);
    // A write that the file only buffered fails here, as on a full disk, and the table would seem cut short.
    if (!file.flush()) {
        throw Error("磁盘空间不足，无法解开上报文件");
    }
    return store::Table::fromFile(file.fileName(), definition.key(), definition.code);
}

}  // namespace morvel::exchange
