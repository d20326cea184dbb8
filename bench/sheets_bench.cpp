#include "bench.h"
#include "sheets/export.h"
#include "sheets/import.h"
#include "survey/session.h"

namespace morvel::bench {
namespace {

// At 6,000 schools it has some 100,000 rows of 27 figures.
constexpr char kTable[] = "pxj43";
const std::vector<int> kSizes{400, 6000};

void exportTable(Run& run) {
    survey::Session session(sampleRoot("pz", run.schools()));
    const QTemporaryDir folder;
    run.measure([&] {
        sheets::exportTables(session, {&survey::table(kTable)}, folder.filePath("table.xlsx"),
                             sheets::Heading::Captions);
    });
}

void importTable(Run& run) {
    const ScratchRoot root("pz", run.schools());
    survey::Session session(root.path());
    const survey::TableList tables{&survey::table(kTable)};
    const QString path = session.root().path("xls/table.xlsx");
    sheets::exportTables(session, tables, path, sheets::Heading::Captions);
    run.measure([&] { sheets::Import(session, tables, path).commit(); });
}

const Entry exportEntry("sheets: export pxj43", exportTable, kSizes);
const Entry importEntry("sheets: import pxj43", importTable, kSizes);

}  // namespace
}  // namespace morvel::bench
