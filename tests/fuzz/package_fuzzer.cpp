// A libFuzzer target for all that reads a received file (see scripts/fuzz). The input is tried as a table, as
// a manifest and as a package; and, since hardly any mutation survives a zip file's checksums, also as the
// one table of a package that is otherwise sound. Refusing it with an Error is right; anything else is a
// finding.
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "progs/exchange/package.h"
#include "store/error.h"
#include "survey/area_code.h"
#include "survey/definitions.h"

namespace morvel::exchange {
namespace {

const QTemporaryDir& scratch() {
    static const QTemporaryDir folder;
    return folder;
}

QString saved(const QString& name, const QByteArray& bytes) {
    QFile file(scratch().filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

bool accepted(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const Error&) {
        return false;
    }
}

void readTable(const store::Table& table) {
    for (const store::RecordView record : table.ordered()) {
        for (const store::Field& field : table.schema().fields()) {
            record.text(field);
            record.number(field);
        }
    }
}

// A table that has passed the package's tests must go into ours, and its rows be found by their codes. A
// code that is none is left to the reader of the package, which names it once for its unit and takes none of
// its rows.
void readPackage(const QString& path) {
    Package package(path, scratch().path());
    for (const Manifest::Entry& entry : package.manifest().tables) {
        const store::Table& table = package.table(*entry.table);
        store::Record ours(entry.table->schema());
        for (const store::RecordView record : table) {
            if (!accepted([&] { ours.copyFrom(record); })) {
                std::abort();
            }
            const QString code = ours.text(entry.table->codeField());
            if (survey::isAreaCode(code) && table.find(code).empty()) {
                std::abort();
            }
        }
    }
}

QString packed(const QByteArray& table) {
    const auto crc =
        static_cast<std::uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(table.data()), table.size()));
    const Manifest::Entry entry{&survey::table("gxj2"), std::ssize(store::Table::fromBytes(table, "input")),
                                crc};
    const Manifest manifest{"370102001001", "", "2005", QDateTime::fromSecsSinceEpoch(0), {entry}};
    const QString path = scratch().filePath("packed.zip");
    QFile::remove(path);
    Archive::write(path, {{kManifestEntry, saved("manifest", manifest.toJson())},
                          {entry.fileName(), saved("table", table)}});
    return path;
}

void tryInput(const QByteArray& input) {
    accepted([&] { readTable(store::Table::fromBytes(input, "input")); });
    accepted([&] { Manifest::parse(input).contents(); });
    accepted([&] { readPackage(input.startsWith("PK") ? saved("input.zip", input) : packed(input)); });
}

}  // namespace
}  // namespace morvel::exchange

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
    morvel::exchange::tryInput(QByteArray(data, static_cast<qsizetype>(size)));
    return 0;
}
