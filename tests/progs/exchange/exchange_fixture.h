// Work-study offices that pass files to each other. That kind has the fewest tables.
#pragma once

#include <zlib.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "progs/exchange/package.h"
#include "progs/exchange/receiving.h"
#include "progs/exchange/sending.h"
#include "store/error.h"
#include "support/files.h"
#include "support/test_session.h"

namespace morvel::exchange {

using survey::Family;
using survey::Level;
using testing::ElementsAre;
using testing::HasSubstr;

inline const survey::Kind& workStudy() {
    return survey::kind("gd");
}

// A line that says when the newer data here were made, without the time, which the tests that show it name.
inline std::string timeless(const QString& line) {
    static const QRegularExpression made("已接收过 [0-9-]+ [0-9:]+ 制作的、");
    return QString(line).replace(made, "已接收过").toStdString();
}

// The report's lines of the files: without its title, and without the two blank lines and the summary that
// close it.
inline QStringList fileLinesOf(survey::Session& session) {
    QStringList lines = session.messages().lines().mid(1);
    if (lines.size() >= 3 && lines.last().trimmed().startsWith("***") && lines[lines.size() - 2].isEmpty() &&
        lines[lines.size() - 3].isEmpty()) {
        lines.resize(lines.size() - 3);
    }
    return lines;
}

// The report after its title, closing included.
inline std::vector<std::string> closedReportOf(survey::Session& session) {
    std::vector<std::string> lines;
    for (const QString& line : session.messages().lines().mid(1)) {
        lines.push_back(timeless(line));
    }
    return lines;
}

inline std::vector<std::string> reportOf(survey::Session& session) {
    std::vector<std::string> lines;
    for (const QString& line : fileLinesOf(session)) {
        lines.push_back(timeless(line));
    }
    return lines;
}

// The report with each line that goes on in further ones whole again.
inline std::vector<std::string> wholeLinesOf(survey::Session& session) {
    QStringList lines;
    for (const QString& line : fileLinesOf(session)) {
        if (line.startsWith("    ") && !lines.isEmpty()) {
            lines.back() += ' ' + line.trimmed();
        } else {
            lines << line;
        }
    }
    std::vector<std::string> whole;
    for (const QString& line : lines) {
        whole.push_back(timeless(line));
    }
    return whole;
}

// "code=x1" for the first row of every unit, in the order of the codes.
inline std::vector<std::string> figures(survey::Session& session, const QString& code) {
    const survey::TableDef& table = survey::table(code);
    std::vector<std::string> found;
    for (const store::RecordView row : session.open(table).ordered()) {
        if (!table.hasField("bh") || row.text("bh") == "01") {
            found.push_back((row.text(table.codeField()) + '=' + row.text("x1")).toStdString());
        }
    }
    return found;
}

// The rows of one unit in a table, as the entry form makes them: every row, with `figure` in x1 of the first.
inline std::vector<support::Values> wholeUnit(const QString& code, const QString& unit,
                                              const QString& figure = {}) {
    const survey::TableDef& table = survey::table(code);
    std::vector<support::Values> rows;
    for (int row = 1; row <= table.rowCount(); ++row) {
        rows.push_back({{table.codeField(), unit}, {"bh", survey::rowCode(row)}});
    }
    if (!figure.isEmpty()) {
        rows.front().emplace_back("x1", figure);
    }
    return rows;
}

// The tables of `stored`'s root as they stand, in place of those of the package at `path` and with a manifest
// that agrees with them, as another program could have written them: this one sends no unit whose rows are
// not its table's full set, each once.
inline void replaceTables(const QString& path, survey::Session& stored) {
    Manifest manifest = Package(path, stored.root().path("temp")).manifest();
    const QTemporaryDir folder;
    std::vector<Archive::Source> sources{{kManifestEntry, folder.filePath(kManifestEntry)}};
    for (Manifest::Entry& entry : manifest.tables) {
        const QString file = stored.store().filePath(entry.table->path);
        const QByteArray bytes = support::readFile(file);
        entry.records = std::ssize(stored.open(*entry.table));
        entry.crc32 = crc32_z(0, reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size());
        sources.push_back({entry.fileName(), file});
    }
    support::writeFile(sources.front().path, manifest.toJson());
    QFile::remove(path);
    Archive::write(path, sources);
}

// The package at `path` with its manifest changed by `change`, as another program could have written it; its
// tables go unchanged.
inline void rewriteManifest(const QString& path, const std::function<void(Manifest&)>& change) {
    const Archive archive(path);
    const QTemporaryDir folder;
    std::vector<Archive::Source> sources;
    QByteArray json;
    for (const Archive::Entry& entry : archive.entries()) {
        QFile file(folder.filePath(entry.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        archive.extract(entry, file);
        file.close();
        if (entry.name == kManifestEntry) {
            json = support::readFile(file.fileName());
        } else {
            sources.push_back({entry.name, file.fileName()});
        }
    }
    Manifest manifest = Manifest::parse(json);
    change(manifest);
    support::writeFile(folder.filePath(kManifestEntry), manifest.toJson());
    sources.insert(sources.begin(), {kManifestEntry, folder.filePath(kManifestEntry)});
    QFile::remove(path);
    Archive::write(path, sources);
}

// The package at `path` as if it had been made at `made`.
inline void restamp(const QString& path, const QDateTime& made) {
    rewriteManifest(path, [&](Manifest& manifest) { manifest.made = made; });
}

// A user in the county 370102, or above it.
class Office : public support::TestSession {
public:
    explicit Office(Level level) {
        (*this)->flag1().set({{"level1", QString::number(static_cast<int>(level))},
                              {"dist1", "370000000000"},
                              {"dist2", "370100000000"},
                              {"dist3", "370102000000"}});
        (*this)->year1().set("year1", "2005");
    }

    void addSchool(const QString& code, int figure) {
        append("gxj11", {{"xxdm", code}, {"xxmc", "工读学校"}});
        support::append(**this, "gxj2", wholeUnit("gxj2", code, QString::number(figure)));
    }

    QString inbox() { return (*this)->root().path("接收"); }

    QString sendSchools(const QString& folder) {
        return Sending::whole(**this, workStudy(), Family::School).write(folder);
    }

    // The report's lines.
    std::vector<std::string> receiveAll(const Intake& intake = Intake::whole(workStudy(), Family::School)) {
        receive(**this, intake, listOffers(**this, intake, inbox()));
        return reportOf(**this);
    }
};

}  // namespace morvel::exchange
