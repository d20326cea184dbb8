#include "progs/compare/last_year.h"

#include <QDirIterator>
#include <map>

#include "store/error.h"

namespace morvel::compare {

store::Table openLastYear(const survey::Root& root, const survey::TableDef& table) {
    const QString folder = root.path("上年数据");
    const QString name = table.code + ".dbf";
    const QString usualFolder = QFileInfo(table.kind->dataFolder()).fileName();

    using Rank = std::pair<bool, qsizetype>;  // whether it has strayed, and its depth
    std::map<Rank, QStringList> copies;
    for (QDirIterator files(folder, {name}, QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        const QFileInfo file = files.nextFileInfo();
        const bool strayed =
            file.path() != folder && file.dir().dirName().compare(usualFolder, Qt::CaseInsensitive) != 0;
        copies[{strayed, file.path().count('/')}] << file.filePath();
    }
    if (copies.empty()) {
        throw Error(root.shown(folder) + "\\中没有 " + name);
    }
    const QStringList& best = copies.begin()->second;
    if (best.size() > 1) {
        throw Error(root.shown(folder) + "\\中有多个 " + name + "，请只保留一个");
    }
    return store::Table::fromFile(best.first(), {}, root.shown(best.first()));
}

}  // namespace morvel::compare
