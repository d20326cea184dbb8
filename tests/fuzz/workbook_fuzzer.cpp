// A libFuzzer target for the workbook import (see scripts/fuzz). An input that begins with "PK" is taken as a
// whole workbook. Since hardly any mutation survives a zip file's checksums, any other one is a worksheet
// of the sample's own workbook: its first byte picks the sheet, the rest takes the place of the sheet's XML.
// The import reads the workbook against the sample's tables and changes nothing until it commits, which it is
// never asked to. Refusing the workbook with an Error is right; anything else is a finding.
#include <QFile>

#include "fuzz/sample_root.h"
#include "progs/exchange/archive.h"
#include "sheets/import.h"
#include "store/error.h"

namespace morvel::fuzz {
namespace {

using exchange::Archive;

struct SoundWorkbook {
    std::vector<Archive::Source> parts;  // saved in the scratch folder
    int sheets = 0;
};

SoundWorkbook soundWorkbook() {
    SoundWorkbook workbook;
    int number = 0;
    for (const auto& [name, bytes] : partsOf(exportedWorkbook(sheets::Heading::FieldNames))) {
        workbook.parts.push_back({name, saved(QString("part%1").arg(++number), bytes)});
        workbook.sheets += sheetOf(name) ? 1 : 0;
    }
    return workbook;
}

QString withSheet(const QByteArray& input) {
    static const SoundWorkbook sound = soundWorkbook();
    const int picked = static_cast<unsigned char>(input[0]) % sound.sheets;
    std::vector<Archive::Source> parts = sound.parts;
    for (Archive::Source& part : parts) {
        if (sheetOf(part.name) == picked) {
            part.path = saved("sheet.xml", input.mid(1));
        }
    }
    const QString path = saved("workbook.xlsx", {});
    QFile::remove(path);
    Archive::write(path, parts);
    return path;
}

void tryInput(const QByteArray& input) {
    const QString path =
        input.isEmpty() || input.startsWith("PK") ? saved("input.xlsx", input) : withSheet(input);
    try {
        const sheets::Import import(sampleRoot(), importedTables(), path);
        if (import.tables().empty()) {
            std::abort();  // a workbook that brings nothing is refused
        }
    } catch (const Error&) {
    }
}

}  // namespace
}  // namespace morvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size) {
    morvel::fuzz::tryInput(QByteArray(data, static_cast<qsizetype>(size)));
    return 0;
}
