/*
 * Sorts the statements of the map files into named conditions and named maps, and compiles a map
 * only on request. The constructor passes every file through addFile, which stores statements
 * without interpreting the bodies. map() then hands the stored text to a MapReader, which comes
 * back through definition() for the conditions it meets. Since all files are stored before the
 * first map is compiled, a condition may stand after the map that uses it.
 */
#include "progs/sum/map_library.h"

#include "progs/sum/map_reader.h"
#include "store/error.h"
#include "survey/built_in.h"

namespace morvel::sum {
namespace {

const QString kCommonFolder = "data/common/sums";

QMap<QString, QString> builtInTexts() {
    QMap<QString, QString> files;
    for (const QString& path : survey::builtInFiles("data")) {
        if (path.endsWith(".sum")) {
            files[path] = QString::fromUtf8(survey::builtInFile(path));
        }
    }
    return files;
}

}  // namespace

const MapLibrary& MapLibrary::builtIn() {
    // Built on the first call and shared from then on; an error in splitting or sorting the files
    // surfaces here, before any map is asked for.
    static const MapLibrary kLibrary(builtInTexts());
    return kLibrary;
}

MapLibrary::MapLibrary(const QMap<QString, QString>& files) {
    for (const auto& [path, text] : files.asKeyValueRange()) {
        addFile(path, text);
    }
}

void MapLibrary::addFile(const QString& path, const QString& text) {
    // Drops the file name: "data/common/sums/a.sum" gives "data/common/sums". Conditions are kept
    // per folder, map names across all folders.
    const QString folder = path.section('/', 0, -2);
    Text* current = nullptr;
    for (Statement statement : Statement::split(path, text)) {
        if (statement.take("let")) {
            const QString name = statement.word();
            statement.expect("=");
            // The copy is stored after the name and "=" have been read, so a later reader starts
            // at the condition itself.
            if (!definitions_.try_emplace({folder, name}, statement).second) {
                statement.fail(QString("条件 %1 重复定义").arg(name));
            }
        } else if (statement.take("map")) {
            const QString name = statement.word();
            statement.expectEnd();
            const auto [entry, isNew] = maps_.try_emplace(name, Text{folder, statement, {}});
            if (!isNew) {
                statement.fail(QString("%1 重复定义").arg(name));
            }
            // Later insertions into a std::map leave this pointer valid. It starts as null in each
            // file, so a map's body cannot run on into the next file; a `let` in between does not
            // end it.
            current = &entry->second;
        } else if (current) {
            current->body.push_back(statement);
        } else {
            statement.fail("此行之前应有 map");
        }
    }
}

QStringList MapLibrary::names() const {
    QStringList result;
    for (const auto& [name, text] : maps_) {
        result << name;
    }
    return result;
}

Map MapLibrary::map(const QString& target) const {
    if (!maps_.contains(target)) {
        throw Error(QString("综表 %1 没有汇总定义。").arg(target));
    }
    return MapReader(*this, target).finished();
}

const Statement* MapLibrary::definition(const QString& folder, const QString& name) const {
    // The map's own folder comes first, so a condition there hides a common one of the same name.
    for (const QString& place : {folder, kCommonFolder}) {
        if (const auto found = definitions_.find({place, name}); found != definitions_.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

}  // namespace morvel::sum
