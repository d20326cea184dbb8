#include "survey/root.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "store/error.h"
#include "store/file_system.h"
#include "store/gbk.h"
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

constexpr QFile::Permissions kShared = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// The names that this program's templates give, QTemporaryDir's and QTemporaryFile's six letters or digits
// included (and the dot that QTemporaryDir puts before them where a template lacks them): a send's, a
// spreadsheet run's and a workbook's folders, a check's and a package's files.
bool isScratchName(const QFileInfo& entry) {
    static const QRegularExpression folders(
        QString("^%1(send|calc\\.?|writing)[A-Za-z0-9]{6}$").arg(kScratchPrefix));
    static const QRegularExpression files(QString("^%1(check)?[A-Za-z0-9]{6}(\\.tmp)?$").arg(kScratchPrefix));
    return (entry.isDir() ? folders : files).match(entry.fileName()).hasMatch();
}

// What this program made for itself alone, as QTemporaryDir and QTemporaryFile make them: a name of its
// templates, no link, and no rights for others. A disk without modes (FAT, exFAT, NTFS) shows every entry
// with the rights of its mount: there the name alone tells. Anything else that a clerk may keep under a
// similar name is left alone, and so is a previous workbook that an export of an earlier release kept beside
// the new one on its way to the trash ("~scratch-previous-…"): it is the clerk's.
bool isOwnScratch(const QFileInfo& entry, bool modes) {
    return isScratchName(entry) && !entry.isSymLink() && (!modes || !(entry.permissions() & kShared));
}

}  // namespace

QString unspellable(const QString& shown, const QString& what) {
    return QString("%1 %2 的名称编码无法识别，无法使用，请把它改名或换用别的文件夹。").arg(what, shown);
}

QString spelledPath(const QByteArray& bytes, const QString& what) {
    const QByteArray path = store::absolutePath(bytes);
    const QString spelled = QFile::decodeName(path);
    if (QFile::encodeName(spelled) != path) {
        throw Error(unspellable(gbk::decode(std::string_view(path.constData(), path.size())), what));
    }
    return spelled;
}

QString Root::usualFolder() {
    QByteArray chosen = qgetenv("MORVEL_ROOT");
    if (chosen.isEmpty()) {
        const QByteArray home = qgetenv("HOME");
        chosen = (home.isEmpty() ? QFile::encodeName(QDir::homePath()) : home) + "/Morvel";
    }
    return spelledPath(chosen, "数据目录");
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
            // Once more, to hear the system's cause: a path too long, a read-only disk, missing rights.
            try {
                store::FileSystem().makeFolder(path(name));
            } catch (const store::FileError& error) {
                throw error.about("建立目录", shown(path(name)));
            }
            throw Error("无法建立目录 " + shown(path(name)) + "，请检查磁盘空间和权限。");
        }
    }
}

QString Root::scratch(const QString& purpose) const {
    return path("temp") + '/' + kScratchPrefix + purpose + "XXXXXX";
}

QString Root::workbookScratch(const QString& workbook) {
    return QFileInfo(workbook).path() + "/" + kScratchPrefix + "writingXXXXXX";
}

QStringList Root::removeScratch() const {
    const QString inside = QFileInfo(folder_).canonicalFilePath() + '/';
    QStringList left;
    for (const char* name : {"temp", "xls"}) {
        // A folder that leads out of the root holds nothing that this root's runs made.
        const QString folder = path(name);
        if (!QFileInfo(folder).canonicalFilePath().startsWith(inside)) {
            left << shown(folder);
            continue;
        }
        const bool modes = store::keepsModes(folder);
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& entry : entries) {
            if (!isOwnScratch(entry, modes)) {
                continue;
            }
            // Links inside are removed, and not followed.
            if (entry.isDir()) {
                QDir(entry.filePath()).removeRecursively();
            } else {
                QFile::remove(entry.filePath());
            }
        }
    }
    return left;
}

void Root::deliverFiles() const {
    for (const QString& name : builtInFiles("graphics") + builtInFiles("help")) {
        QFile file(path(name));
        if (file.exists()) {
            continue;
        }
        QDir().mkpath(QFileInfo(file).path());
        const QByteArray bytes = builtInFile(name);
        try {
            store::FileSystem().write(file.fileName(),
                                      {{0, std::string_view(bytes.constData(), bytes.size())}});
        } catch (const store::FileError& error) {
            file.remove();
            throw error.about("写入", shown(file.fileName()));
        }
    }
    for (const QString name : {kStyleSheet, kIcon}) {
        QFile::copy(path("graphics/" + name), path("help/" + name));
        QFile::copy(path("graphics/" + name), path(name));
    }
}

}  // namespace morvel::survey
