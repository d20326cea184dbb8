// Stops the store at a chosen file operation, and can then show what a power cut would have left.
#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

#include "store/file_system.h"

namespace morvel::support {

class FaultyFileSystem : public store::FileSystem {
public:
    enum class Fault {
        Error,  // this one operation fails
        Kill,   // it and all later ones do
    };

    // Takes what lies under `root` now as safely on the disk. Operations count from 0; a failing write is
    // done by half. Given `onFiles`, only the operations on paths that contain it count and fail.
    void arm(const QString& root, Fault fault, int operation, const QString& onFiles = {});
    bool struck() const { return armed_ && count_ > operation_; }

    // Writes to `folder` the root without the contents, the folder entries, or both, that were not synced.
    void copyAfterPowerCut(const QString& folder, bool losesContents, bool losesEntries) const;

    void checkWritable(const QString& path) override;
    void makeFolder(const QString& path) override;
    void write(const QString& path, const std::vector<Piece>& pieces) override;
    void truncate(const QString& path, std::uint64_t size) override;
    void rename(const QString& from, const QString& to) override;
    void copyMode(const QString& from, const QString& to) override;
    void link(const QString& from, const QString& to) override;
    void remove(const QString& path) override;
    void touch(const QString& path) override;
    void sync(const QStringList& paths) override;

private:
    // A file or folder as it is, and as it was when it was last synced.
    struct Node {
        bool isFolder = false;
        QByteArray contents;
        QByteArray syncedContents;
    };
    using Entries = std::map<QString, std::shared_ptr<Node>>;  // by path

    // Fails as the system would, naming the file by its real path.
    void step(const QString& path);
    void reread(const QString& path);

    QString root_;
    bool armed_ = false;
    Fault fault_ = Fault::Error;
    int operation_ = 0;
    QString onFiles_;
    int count_ = 0;
    Entries entries_;
    Entries syncedEntries_;
};

}  // namespace morvel::support
