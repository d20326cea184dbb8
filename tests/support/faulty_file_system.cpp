/*
 * Passes each operation on to the real file system, but first counts it and throws at the chosen
 * one. Beside the real files it keeps a model: entries_ holds the names as they are now,
 * syncedEntries_ those that a sync has made lasting, and both point to shared nodes with current
 * and synced contents. arm() starts the count and the model; copyAfterPowerCut() then writes out
 * what a power cut could leave.
 */
#include "support/faulty_file_system.h"

#include <QDirIterator>
#include <QFile>

#include "store/error.h"

namespace morvel::support {
namespace {

QString parentOf(const QString& path) {
    return path.left(path.lastIndexOf('/'));
}

}  // namespace

void FaultyFileSystem::arm(const QString& root, Fault fault, int operation, const QString& onFiles) {
    root_ = root;
    armed_ = true;
    fault_ = fault;
    operation_ = operation;
    onFiles_ = onFiles;
    count_ = 0;
    QDirIterator all(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString path = all.next();
        reread(path);
        entries_[path]->syncedContents = entries_[path]->contents;
    }
    // Copies the names but shares the nodes: a later rename or removal changes entries_ alone,
    // while new contents are seen through both maps.
    syncedEntries_ = entries_;
}

void FaultyFileSystem::copyAfterPowerCut(const QString& folder, bool losesContents, bool losesEntries) const {
    // A folder sorts before its entries, and those of a lost folder fail to be made.
    for (const auto& [path, node] : losesEntries ? syncedEntries_ : entries_) {
        QFile copy(folder + path.mid(root_.size()));
        if (node->isFolder) {
            QDir().mkdir(copy.fileName());
        } else if (copy.open(QIODevice::WriteOnly)) {
            copy.write(losesContents ? node->syncedContents : node->contents);
        }
    }
}

void FaultyFileSystem::checkWritable(const QString& path) {
    step(path);
    FileSystem::checkWritable(path);
}

void FaultyFileSystem::makeFolder(const QString& path) {
    step(path);
    FileSystem::makeFolder(path);
    reread(path);
}

void FaultyFileSystem::write(const QString& path, const std::vector<Piece>& pieces) {
    // The write that is about to fail first leaves half of its first piece behind, as a torn write
    // does: of 10 bytes, 5 land. step() then throws, before the whole is written.
    if (armed_ && count_ == operation_ && path.contains(onFiles_) && !pieces.empty()) {
        FileSystem::write(path, {{pieces[0].offset, pieces[0].bytes.substr(0, pieces[0].bytes.size() / 2)}});
        reread(path);
    }
    step(path);
    FileSystem::write(path, pieces);
    reread(path);
}

void FaultyFileSystem::truncate(const QString& path, std::uint64_t size) {
    step(path);
    FileSystem::truncate(path, size);
    reread(path);
}

void FaultyFileSystem::rename(const QString& from, const QString& to) {
    step(to);
    FileSystem::rename(from, to);
    if (const auto moved = entries_.extract(from)) {
        entries_[to] = moved.mapped();
    }
}

void FaultyFileSystem::copyMode(const QString& from, const QString& to) {
    step(to);
    FileSystem::copyMode(from, to);
}

void FaultyFileSystem::link(const QString& from, const QString& to) {
    step(to);
    FileSystem::link(from, to);
    if (const auto linked = entries_.find(from); linked != entries_.end()) {
        // Both names share one node, so contents written or synced under one count for the other
        // too.
        entries_[to] = linked->second;
    }
}

void FaultyFileSystem::remove(const QString& path) {
    step(path);
    FileSystem::remove(path);
    entries_.erase(path);
}

void FaultyFileSystem::touch(const QString& path) {
    step(path);
    FileSystem::touch(path);
}

void FaultyFileSystem::sync(const QStringList& paths) {
    for (const QString& path : paths) {
        step(path);
        // Syncing a folder replaces its lasting names by the present ones, so removals and renames
        // last as well as additions. It reaches direct entries only, and a file's contents need a
        // sync of the file itself.
        std::erase_if(syncedEntries_, [&](const auto& entry) { return parentOf(entry.first) == path; });
        for (const auto& [other, node] : entries_) {
            if (other == path) {
                node->syncedContents = node->contents;
            } else if (parentOf(other) == path) {
                syncedEntries_[other] = node;
            }
        }
    }
}

void FaultyFileSystem::step(const QString& path) {
    if (!armed_ || !path.contains(onFiles_)) {
        return;
    }
    // Counts from 0: with operation 2 the third matching call fails, and under Fault::Kill each
    // matching one after it too. An empty onFiles_ matches every path.
    const int current = count_++;
    if (current == operation_ || (current > operation_ && fault_ == Fault::Kill)) {
        throw store::FileError("写入", path, "磁盘故障");
    }
}

void FaultyFileSystem::reread(const QString& path) {
    if (!armed_) {
        return;
    }
    std::shared_ptr<Node>& node = entries_[path];
    if (!node) {
        node = std::make_shared<Node>(Node{QFileInfo(path).isDir()});
    }
    if (QFile file(path); !node->isFolder && file.open(QIODevice::ReadOnly)) {
        node->contents = file.readAll();
    }
}

}  // namespace morvel::support
