// The maps of all kinds. Each is compiled when it is asked for, and a mistake in it is an Error that names
// the file and the line.
//
//     const Map map = MapLibrary::builtIn().map("pfz41");
#pragma once

#include <QMap>
#include <map>

#include "progs/sum/map.h"
#include "progs/sum/statement.h"

namespace morvel::sum {

class MapLibrary {
public:
    static const MapLibrary& builtIn();

    // The texts of map files, by their paths.
    explicit MapLibrary(const QMap<QString, QString>& files);

    QStringList names() const;
    Map map(const QString& target) const;

private:
    friend class MapReader;

    // A map file: its folder, its header and the statements after it.
    struct Text {
        QString folder;
        Statement header;
        std::vector<Statement> body;
    };

    void addFile(const QString& path, const QString& text);
    const Statement* definition(const QString& folder, const QString& name) const;

    std::map<QString, Text> maps_;
    std::map<std::pair<QString, QString>, Statement> definitions_;  // by folder and name
};

}  // namespace morvel::sum
