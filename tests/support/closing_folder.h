// A folder that turns read-only under the program, as when its rights are taken away.
#pragma once

#include <QFileInfo>

#include "store/file_system.h"

namespace morvel::support {

// What is in the folder can be written, but nothing can be added to it, renamed in it or removed from it.
// Never waits for the disk.
class ClosingFolder : public store::FileSystem {
public:
    explicit ClosingFolder(const QString& folder) : folder_(folder + '/') {}

    bool closed = false;
    QString alsoRefused;  // a file outside the folder that cannot be made either while it is closed

    void makeFolder(const QString& path) override {
        refuse(path);
        FileSystem::makeFolder(path);
    }
    void write(const QString& path, const std::vector<Piece>& pieces) override {
        if (!QFileInfo::exists(path)) {
            refuse(path);
        }
        FileSystem::write(path, pieces);
    }
    void rename(const QString& from, const QString& to) override {
        refuse(from);
        refuse(to);
        FileSystem::rename(from, to);
    }
    void link(const QString& from, const QString& to) override {
        refuse(to);
        FileSystem::link(from, to);
    }
    void remove(const QString& path) override {
        refuse(path);
        FileSystem::remove(path);
    }
    void sync(const QStringList&) override {}

private:
    void refuse(const QString& path) const {
        if (closed && (path.startsWith(folder_) || (!alsoRefused.isEmpty() && path == alsoRefused))) {
            throw store::FileError("写入", path, "没有权限");
        }
    }

    QString folder_;
};

}  // namespace morvel::support
