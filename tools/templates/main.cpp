// Remakes the templates of the basic-situation lists from their declarations:
//   morvel-templates help/Excel表头
#include <QCoreApplication>
#include <QDir>
#include <iostream>

#include "sheets/calc.h"
#include "sheets/situation_workbook.h"
#include "store/error.h"

namespace morvel {
namespace {

// The heading is written as xlsx in a scratch folder, converted to xls there and copied to the
// list's code in the target folder. The scratch folder goes when the function returns, so the copy
// must be made before that.
void remake(const sum::SituationList& list, const QDir& folder) {
    const QTemporaryDir scratch;
    const QString heading = scratch.filePath("heading.xlsx");
    sheets::writeSituationHeading(list, heading);
    sheets::CalcJob job(scratch.path());
    const QString made = job.toXls(heading);
    const QString target = folder.filePath(list.code() + ".xls");
    // QFile::copy() does not overwrite, so an earlier template has to go first. If it cannot be
    // removed, the copy fails and reports it.
    QFile::remove(target);
    if (!QFile::copy(made, target)) {
        throw Error("cannot write " + target);
    }
}

}  // namespace
}  // namespace morvel

int main(int argc, char** argv) try {
    const QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: morvel-templates FOLDER\n";
        return 2;
    }
    for (const morvel::survey::Kind& kind : morvel::survey::kinds()) {
        // Kinds that have no such list are passed over.
        if (morvel::sum::SituationList::existsFor(kind)) {
            morvel::remake(morvel::sum::SituationList(kind), QCoreApplication::arguments()[1]);
        }
    }
} catch (const morvel::Error& error) {
    std::cerr << error.what() << '\n';
    return 1;
}
