/*
 * Searches the last-year folder and all folders below it for a table's file and opens it when
 * exactly one copy counts. Files from a copied root's own last-year folder are left out before the
 * copies are counted, so they cannot make a table ambiguous.
 */
#include "progs/compare/last_year.h"

#include <QDirIterator>

#include "store/error.h"

namespace morvel::compare {
namespace {

constexpr char kFolder[] = "上年数据";

// Whether the file lies in the last-year folder of a copied install root, beside its data folder: tables
// older still, which that root compared with.
bool isOlderStill(const QString& folder, const QString& file) {
    QStringList parts = QDir(folder).relativeFilePath(file).split('/');
    parts.removeLast();
    QDir outer(folder);
    for (const QString& part : parts) {
        // The part is tested while outer is still the folder that holds it. For old/上年数据/a.dbf,
        // outer is old by then, and the file is passed over if old/data exists.
        if (part == kFolder && !outer.entryList({"data"}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) {
            return true;
        }
        outer.setPath(outer.filePath(part));
    }
    return false;
}

}  // namespace

store::Table openLastYear(const survey::Root& root, const survey::TableDef& table) {
    const QString folder = root.path(kFolder);
    const QString name = table.code + ".dbf";
    QStringList copies;
    for (QDirIterator files(folder, {name}, QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        if (const QString file = files.next(); !isOlderStill(folder, file)) {
            copies << file;
        }
    }
    if (copies.empty()) {
        throw Error(root.shown(folder) + "\\中没有 " + name);
    }
    if (copies.size() > 1) {
        // The order in which folders are walked is not fixed; sorting keeps the message the same
        // from run to run.
        copies.sort();
        QStringList shown;
        for (const QString& copy : copies) {
            shown << root.shown(copy);
        }
        throw Error(root.shown(folder) + "\\中有多个 " + name + "，请只保留一个：" + shown.join("、"));
    }
    return store::Table::fromFile(copies.first(), {}, root.shown(copies.first()));
}

}  // namespace morvel::compare
