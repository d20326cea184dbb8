#include "survey/root.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "store/error.h"
#include "survey/built_in.h"

namespace morvel::survey {
namespace {

QString existingSpelling(const QDir& folder, const QString& name) {
    if (!folder.exists(name)) {
        for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                return entry;
            }
        }
    }
    return name;
}

constexpr char kWorkbookScratch[] = ".writing";
constexpr QFile::Permissions kShared = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

QFileInfoList entriesOf(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Made for its owner alone, as temporary files and folders are: no link, and no rights for others.
bool isPrivate(const QFileInfo& entry) {
    return !entry.isSymLink() && !(entry.permissions() & kShared);
}

// A folder that an export made for itself alone, as QTemporaryDir makes them.
bool isWorkbookScratch(const QFileInfo& entry) {
    static const QRegularExpression kName(QString("\\A\\%1[A-Za-z0-9]{6}\\z").arg(kWorkbookScratch));
    return kName.match(entry.fileName()).hasMatch() && entry.isDir() && isPrivate(entry);
}

// Earlier editions named their scratch by six random characters: a send's folder, a spreadsheet run's after
// "calc", and a package's table with ".tmp". Like all temporary files and folders, they were for their owner
// alone; and a send's folder counts only while it holds nothing but a send's files.
bool isEarlierScratch(const QFileInfo& entry) {
    static const QRegularExpression kName("\\A(calc)?[A-Za-z0-9]{6}(\\.tmp)?\\z");
    const QRegularExpressionMatch match = kName.match(entry.fileName());
    if (!match.hasMatch() || !isPrivate(entry)) {
        return false;
    }
    const bool calc = match.hasCaptured(1);
    const bool table = match.hasCaptured(2);
    if (!entry.isDir()) {
        return table && !calc;
    }
    if (table) {
        return false;
    }
    if (calc) {
        return true;
    }
    return std::ranges::all_of(entriesOf(entry.filePath()), [](const QFileInfo& file) {
        static const QRegularExpression kSent(
            "\\A(manifest\\.json|\\w+\\.dbf|\\w+_\\d{12}_\\d{1,4}\\.zip)\\z");
        return file.isFile() && !file.isSymLink() && kSent.match(file.fileName()).hasMatch();
    });
}

}  // namespace

QString Root::usualFolder() {
    const QString chosen = qEnvironmentVariable("MORVEL_ROOT");
    return chosen.isEmpty() ? QDir::home().filePath("Morvel") : chosen;
}

Root::Root(const QString& folder) : folder_(QDir::cleanPath(QDir(folder).absolutePath())) {}

QString Root::path(const QString& name) const {
    static const QRegularExpression kRootPrefix("^(c:)?/morvel(/|$)",
                                                QRegularExpression::CaseInsensitiveOption);
    const QString relative = QString(name).replace('\\', '/').remove(kRootPrefix);
    const QStringList parts = relative.split('/', Qt::SkipEmptyParts);
    if (relative.startsWith('/') || relative.contains(':') || parts.contains("..")) {
        throw Error("路径不在 \\Morvel\\ 之内：" + name);
    }
    QString real = folder_;
    for (const QString& part : parts) {
        real += "/" + existingSpelling(real, part);
    }
    return real;
}

QString Root::shown(const QString& realPath) const {
    if (realPath != folder_ && !realPath.startsWith(folder_ + "/")) {
        return realPath;
    }
    return "\\Morvel" + realPath.mid(folder_.size()).replace('/', '\\');
}

QString Root::shownIn(const QString& message) const {
    // A path ends where the message goes on.
    const QRegularExpression path(QRegularExpression::escape(folder_) +
                                  "(/[^\\s：，。；、“”（）()]*)?(?![^/\\s：，。；、“”（）()])");
    QString shown;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : path.globalMatch(message)) {
        shown += message.mid(done, match.capturedStart() - done) + this->shown(match.captured());
        done = match.capturedEnd();
    }
    return shown + message.mid(done);
}

void Root::makeWorkingFolders() const {
    for (const char* name : {"接收", "上报", "xls", "上年数据", "temp"}) {
        if (!QDir().mkpath(path(name))) {
            throw Error("无法建立目录 " + shown(path(name)) + "，请检查磁盘空间和权限。");
        }
    }
}

QString Root::scratch(const QString& purpose) const {
    return path("temp") + '/' + kScratchPrefix + purpose + "XXXXXX";
}

QString Root::workbookScratch(const QString& workbook) {
    return QFileInfo(workbook).path() + "/" + kWorkbookScratch + "XXXXXX";
}

void Root::removeScratch() const {
    for (const QFileInfo& entry : entriesOf(path("xls"))) {
        if (isWorkbookScratch(entry)) {
            QDir(entry.filePath()).removeRecursively();
        }
    }
    for (const QFileInfo& entry : entriesOf(path("temp"))) {
        if (!entry.fileName().startsWith(kScratchPrefix) && !isEarlierScratch(entry)) {
            continue;
        }
        // A link goes, but not what it leads to.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.filePath()).removeRecursively();
        } else {
            QFile::remove(entry.filePath());
        }
    }
}

void Root::deliverFiles() const {
    for (const QString& name : builtInFiles("graphics") + builtInFiles("help")) {
        QFile file(path(name));
        if (file.exists()) {
            continue;
        }
        QDir().mkpath(QFileInfo(file).path());
        const QByteArray bytes = builtInFile(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            file.remove();
            throw Error("无法写入 " + shown(file.fileName()) + "，请检查磁盘空间和权限。");
        }
    }
    for (const QString name : {kStyleSheet, kIcon}) {
        QFile::copy(path("graphics/" + name), path("help/" + name));
        QFile::copy(path("graphics/" + name), path(name));
    }
}

}  // namespace morvel::survey
