#include "sheets/trash.h"

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUrl>
#include <filesystem>

#include "store/file_system.h"

namespace morvel::sheets {
namespace {

namespace fs = std::filesystem;

// Makes the folder and any that it lies in, each readable by its owner alone, as the desktop's rules ask of
// the folders of an account's data and of a trash. False if it is not there afterwards.
bool makeOwnFolder(const QString& path) {
    const QFileInfo folder(path);
    if (folder.isDir()) {
        return true;
    }
    const QString parent = folder.absolutePath();
    return parent != folder.absoluteFilePath() && makeOwnFolder(parent) &&
           (QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
            QFileInfo(path).isDir());
}

// Whether we may add and remove entries. A trash is its owner's alone: one of another account is none of
// ours, whatever rights it gives, and the owner's rights count even where the system would let us, as it lets
// the superuser: a trash that its owner closed is closed to us too.
bool isWritableFolder(const QString& path) {
    const QFileInfo folder(path);
    return folder.isDir() && folder.ownerId() == ::geteuid() &&
           folder.permissions().testFlags(QFile::WriteOwner | QFile::ExeOwner) && folder.isWritable() &&
           folder.isExecutable();
}

bool makeTrash(const QString& folder) {
    return makeOwnFolder(folder + "/files") && makeOwnFolder(folder + "/info");
}

bool isWritableTrash(const QString& folder) {
    return isWritableFolder(folder + "/files") && isWritableFolder(folder + "/info");
}

QString existingPart(QString path) {
    while (!QFileInfo::exists(path) && QFileInfo(path).absolutePath() != path) {
        path = QFileInfo(path).absolutePath();
    }
    return path;
}

// A shared .Trash at the top of the volume, which a user may use only if it is no link and is sticky, so
// that no one else can take away what is in it.
bool isSharedTrash(const QString& folder) {
    std::error_code failed;
    const fs::file_status status = fs::symlink_status(QFile::encodeName(folder).toStdString(), failed);
    return !failed && fs::is_directory(status) &&
           (status.permissions() & fs::perms::sticky_bit) != fs::perms::none;
}

}  // namespace

Trash Trash::taking(const QString& path) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = data + "/Trash";
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (!data.isEmpty() && QStorageInfo(existingPart(data)) == volume) {
        if (!makeTrash(home)) {
            throw Error("无法建立回收站 " + home);
        }
        if (!isWritableTrash(home)) {
            throw Error("回收站 " + home + " 不能写入");
        }
        return {home, {}};
    }
    const QString top = volume.rootPath();
    const QString user = QString::number(::getuid());
    const auto usable = [](const QString& folder) { return makeTrash(folder) && isWritableTrash(folder); };
    if (const QString shared = top + "/.Trash"; isSharedTrash(shared) && usable(shared + '/' + user)) {
        return {shared + '/' + user, top};
    }
    // One's own on another's volume, which must be no link that leads elsewhere.
    if (const QString own = top + "/.Trash-" + user; !QFileInfo(own).isSymLink() && usable(own)) {
        return {own, top};
    }
    // A volume that gives this account no trash, as one whose top only the superuser may write: the
    // account's own takes a copy.
    if (!data.isEmpty() && usable(home)) {
        return {home, {}, true};
    }
    throw Error(QString("无法在 %1 所在的磁盘上建立回收站").arg(QFileInfo(path).absolutePath()));
}

Trash::Entry Trash::put(store::FileSystem& files, const QString& path) const {
    const QString name = freeName(QFileInfo(path).fileName());
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString shown = top_.isEmpty() ? absolute : QDir(top_).relativeFilePath(absolute);
    const QByteArray note = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(shown, "/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString("yyyy-MM-ddThh:mm:ss").toUtf8() + "\n";
    Entry entry{folder_ + "/info/" + name + ".trashinfo", folder_ + "/files/" + name};
    // The note comes first and claims the name, so that a file in the trash always has one.
    try {
        files.write(entry.note, {{0, std::string_view(note.constData(), note.size())}});
        files.sync({entry.note, folder_ + "/info"});
        if (copies_) {
            // The file stays in its place until the new one replaces it.
            entry.alsoInPlace = true;
            const store::MappedFile file(path);
            files.write(entry.file, {{0, file.bytes()}});
            file.checkRead();
            files.copyMode(path, entry.file);
            files.sync({entry.file});
        } else {
            try {
                files.link(path, entry.file);
                entry.alsoInPlace = true;
            } catch (const store::FileError&) {
                files.rename(path, entry.file);
            }
        }
        files.sync({folder_ + "/files", QFileInfo(path).path()});
    } catch (...) {
        try {
            takeBack(files, entry, path);
        } catch (...) {  // what went wrong with the file itself is what the user is to hear
        }
        throw;
    }
    return entry;
}

void Trash::replace(store::FileSystem& files, const QString& fresh, const QString& path) const {
    Entry entry;
    try {
        entry = put(files, path);
    } catch (const Error& failure) {
        throw Refusal(failure.message());
    }
    try {
        files.rename(fresh, path);
    } catch (const Error& failure) {
        try {
            takeBack(files, entry, path);
        } catch (const Error&) {
            throw Error(failure.message() + "原有的文件在回收站中。");
        }
        throw;
    }
}

void Trash::takeBack(store::FileSystem& files, const Entry& entry, const QString& path) {
    if (entry.alsoInPlace) {
        files.remove(entry.file);
    } else if (QFileInfo::exists(entry.file) && !QFileInfo::exists(path)) {
        files.rename(entry.file, path);
    }
    files.remove(entry.note);
}

QString Trash::freeName(const QString& name) const {
    const QFileInfo parts(name);
    const QString suffix = parts.suffix().isEmpty() ? QString() : "." + parts.suffix();
    QString free = name;
    for (int number = 2; QFileInfo::exists(folder_ + "/files/" + free) ||
                         QFileInfo::exists(folder_ + "/info/" + free + ".trashinfo");
         ++number) {
        free = QString("%1 (%2)%3").arg(parts.completeBaseName()).arg(number).arg(suffix);
    }
    return free;
}

}  // namespace morvel::sheets
