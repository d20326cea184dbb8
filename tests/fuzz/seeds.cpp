// Writes the first inputs of the harnesses of tables and workbooks: fuzz_seeds TABLE-CORPUS WORKBOOK-CORPUS.
// The tables are the sample's own files of its kind's school tables and of its county tables, which are
// empty; the workbooks are its export under both headings, and each worksheet as the workbook harness takes
// one alone.
#include <QCoreApplication>
#include <QDir>
#include <iostream>

#include "fuzz/sample_root.h"
#include "store/error.h"

namespace morvel::fuzz {
namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        throw Error("无法写入 " + path);
    }
}

void writeTables(const QDir& corpus) {
    for (const survey::Family family : {survey::Family::School, survey::Family::County}) {
        for (const survey::TableDef* table : survey::tablesWithRegister(sampleKind(), family)) {
            const QString file = sampleRoot().root().path(table->path + ".dbf");
            QFile::copy(file, corpus.filePath(QFileInfo(file).fileName()));
        }
    }
}

void writeWorkbooks(const QDir& corpus) {
    for (const auto& [heading, name] : {std::pair{sheets::Heading::FieldNames, "fields.xlsx"},
                                        std::pair{sheets::Heading::Captions, "captions.xlsx"}}) {
        QFile::copy(exportedWorkbook(heading), corpus.filePath(name));
    }
    for (const auto& [name, bytes] : partsOf(exportedWorkbook(sheets::Heading::FieldNames))) {
        if (const std::optional<int> sheet = sheetOf(name)) {
            write(corpus.filePath(QString("sheet%1.xml").arg(*sheet + 1)), char(*sheet) + bytes);
        }
    }
}

}  // namespace
}  // namespace morvel::fuzz

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3 || !QDir().mkpath(arguments[1]) || !QDir().mkpath(arguments[2])) {
        std::cerr << "usage: fuzz_seeds TABLE-CORPUS WORKBOOK-CORPUS\n";
        return 2;
    }
    try {
        morvel::fuzz::writeTables(QDir(arguments[1]));
        morvel::fuzz::writeWorkbooks(QDir(arguments[2]));
    } catch (const std::exception& error) {
        std::cerr << "fuzz_seeds: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
