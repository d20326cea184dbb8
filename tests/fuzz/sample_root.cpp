/*
 * Builds one sample root per process in a temporary folder and derives the harnesses' inputs from
 * it. sampleRoot() fills the root on first use, exportedWorkbook() exports from it, and partsOf()
 * and sheetOf() take such a workbook apart.
 */
#include "fuzz/sample_root.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "progs/exchange/archive.h"
#include "sample/sample.h"

namespace morvel::fuzz {
namespace {

const QTemporaryDir& scratch() {
    static const QTemporaryDir folder;
    return folder;
}

}  // namespace

const survey::Kind& sampleKind() {
    return survey::kind("xx");
}

survey::Session& sampleRoot() {
    // Calling scratch() here completes the folder before the session, so at exit the session is
    // destroyed first.
    static survey::Session session(scratch().filePath("Morvel"), store::FileSystem::unsynced());
    // A static initialiser runs once; if fill() throws, the next call tries again on the same
    // session.
    [[maybe_unused]] static const bool filled = (sample::fill(session, sampleKind(), 2), true);
    return session;
}

survey::TableList importedTables() {
    return survey::tablesWithRegister(sampleKind(), survey::Family::School);
}

QString exportedWorkbook(sheets::Heading heading) {
    const QString path = sampleRoot().root().path(
        QString("temp/%1.xlsx").arg(heading == sheets::Heading::Captions ? "captions" : "fields"));
    // Each heading is exported once; later calls return that file, even if the tables have changed
    // since.
    if (!QFile::exists(path)) {
        sheets::exportTables(sampleRoot(), importedTables(), path, heading);
    }
    return path;
}

std::vector<std::pair<QString, QByteArray>> partsOf(const QString& workbook) {
    const exchange::Archive archive(workbook);
    std::vector<std::pair<QString, QByteArray>> parts;
    for (const exchange::Archive::Entry& entry : archive.entries()) {
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        archive.extract(entry, bytes);
        parts.emplace_back(entry.name, bytes.data());
    }
    return parts;
}

std::optional<int> sheetOf(const QString& part) {
    // "sheet10.xml" gives 9; "sheet0.xml" and files in other folders give nothing.
    static const QRegularExpression kWorksheet(R"(^xl/worksheets/sheet([1-9][0-9]*)\.xml$)");
    const QRegularExpressionMatch match = kWorksheet.match(part);
    return match.hasMatch() ? std::optional(match.captured(1).toInt() - 1) : std::nullopt;
}

// A second call with the same name replaces the earlier contents.
QString saved(const QString& name, const QByteArray& bytes) {
    QFile file(scratch().filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

}  // namespace morvel::fuzz
