#include "store/snapshot.h"

#include <QFile>
#include <cerrno>

#include "store/error.h"
#include "store/gbk.h"
#include "store/index.h"

namespace morvel::store {

Snapshot::Snapshot(const QString& path, const QString& label, const KeyChoice& key,
                   std::shared_ptr<FileSystem> files)
    : path_(path), keepsStatusTimes_(store::keepsStatusTimes(path)), files_(std::move(files)) {
    errno = 0;
    if (!FileStamp::of(path)) {
        // A disk that fails or has gone is no missing file.
        if (errno != 0 && errno != ENOENT && errno != ENOTDIR) {
            throw FileError("读取", path, errno).about("读取", label);
        }
        throw Error(QString("%1 不存在，请核对路径或用备份恢复。").arg(label));
    }
    try {
        file_ = std::make_unique<MappedFile>(path, label);
    } catch (const FileError& error) {
        throw error.about("读取", label);
    }
    bytes_ = file_->bytes();
    try {
        readHeader(label, key);
    } catch (const Error&) {
        // Zeros where the disk failed are no damage of the file.
        checkRead();
        throw;
    }
    checkRead();
}

void Snapshot::takeClockReading(const ClockReading& reading) const {
    if (file_ && reading.readBy <= opened()) {
        clock_ = reading.time;
    }
}

void Snapshot::checkRead() const {
    if (file_) {
        file_->checkRead();
    }
}

Snapshot::Snapshot(const QByteArray& bytes, const QString& label, const KeyChoice& key)
    : memory_(bytes), bytes_(memory_.constData(), memory_.size()) {
    readHeader(label, key);
}

void Snapshot::forgetIndex(FileSystem& files, const QString& indexPath) {
    const QString draft = indexPath + ".new";
    try {
        files.remove(draft);
        files.write(draft, {});
        files.rename(draft, indexPath);
    } catch (const Error&) {
        files.remove(indexPath);
    }
}

void Snapshot::readHeader(const QString& label, const KeyChoice& key) {
    header_ = dbase::readHeader(bytes_, label);
    if (const QStringList names = key(schema()); names != schema().keyNames()) {
        header_.schema = Schema(schema().fields(), names, label);
    }
    recordSize_ = schema().recordSize();
}

std::unique_ptr<QFile> Snapshot::openUnchanged() const {
    auto file = std::make_unique<QFile>(path_);
    const bool unchanged = file_ && FileStamp::of(path_) == stamp();
    return unchanged && file->open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? std::move(file) : nullptr;
}

std::uint32_t Snapshot::countDeleted() const {
    if (!deleted_) {
        std::uint32_t deleted = 0;
        for (std::uint32_t number = 0; number < count(); ++number) {
            deleted += isDeleted(number) ? 1 : 0;
        }
        checkRead();
        deleted_ = deleted;
    }
    return *deleted_;
}

bool Snapshot::isStray(std::uint32_t number) const {
    const RecordView view(schema(), record(number));
    const std::vector<Field>& key = schema().key();
    return dbase::isForeignMark(view.data()) ||
           (!key.empty() && !isDeleted(number) && gbk::trimmed(view.bytes(key.back())).empty());
}

std::vector<std::uint32_t> Snapshot::lookUp(std::string_view prefix) const {
    if (std::ssize(prefix) > schema().keyWidth()) {
        return {};
    }
    std::optional<std::vector<std::uint32_t>> numbers = index()->lookUp(*this, prefix);
    if (!numbers || index()->failed()) {
        numbers = rebuildIndex()->lookUp(*this, prefix);
    }
    // Whatever the index counted: another program may have marked one.
    std::erase_if(*numbers, [this](std::uint32_t number) { return isDeleted(number); });
    checkRead();
    return std::move(*numbers);
}

bool Snapshot::hasIndex() const {
    return indexStamp_ || schema().key().empty();
}

std::shared_ptr<const Index> Snapshot::index() const {
    return index_ ? index_ : rebuildIndex();
}

void Snapshot::checkIndexFile() const {
    if (schema().key().empty()) {
        return;
    }
    const std::optional<FileStamp> stamp = FileStamp::of(indexPath(path_));
    if (stamp != indexStamp_) {
        indexStamp_ = stamp;
        index_ = stamp ? Index::load(indexPath(path_), *this) : nullptr;
        if (index_ && index_->racy(*this)) {
            checkRacyIndex();
            checkRead();
        }
        if (index_) {
            deleted_ = index_->deleted();
        }
    }
}

// One that describes another state is rebuilt when next needed. One that agrees is marked with the time of
// the check, so that once the table can no longer have changed unseen by then, the next start need not check
// it again.
void Snapshot::checkRacyIndex() const {
    // Through a mapping of its own, which goes with the pages of the whole table when the check is done: the
    // forms that open a table need only a unit's records of it.
    try {
        const Snapshot checking(path_, schema().label(),
                                [this](const Schema&) { return schema().keyNames(); });
        const bool agrees = index_->agrees(checking);
        checking.checkRead();
        if (checking.stamp() != stamp() || !agrees) {
            index_ = nullptr;
            return;
        }
    } catch (const Error&) {
        index_ = nullptr;
        return;
    }
    // Where the disk keeps no time of its own by which the mark could be judged, the next start checks again.
    if (FileStamp::of(path_) != stamp() || !keepsStatusTimes_) {
        return;
    }
    try {
        describeIn(*index_, index_->deleted());
        // Mapped anew, as the file now is, so that a save can write its overlay in place.
        takeUpWrittenIndex();
    } catch (const Error&) {
        // Checked again next time.
    }
}

void Snapshot::takeUpWrittenIndex() const {
    indexStamp_ = FileStamp::of(indexPath(path_));
    index_ = indexStamp_ ? Index::load(indexPath(path_), *this) : nullptr;
    if (index_) {
        deleted_ = index_->deleted();
    }
}

void Snapshot::describeIn(const Index& index, std::uint32_t deleted) const {
    const QString path = indexPath(path_);
    files_->write(path, {{0, index.headerFor(*this, deleted, 0)}});
    files_->write(path, {{0, index.headerFor(*this, deleted, seenBy(path))}});
    indexStamp_ = FileStamp::of(path);
}

// When the table was as this snapshot has it, by the clock of the disk that has just written the file
// `written` beside it: the time at which it saw that file change, less how long the table had been open by
// then. Never later than the truth, however the disk's clock and the PC's differ.
std::int64_t Snapshot::seenBy(const QString& written) const {
    const std::optional<FileStamp> stamp = FileStamp::of(written);
    return stamp ? stamp->statusChanged - (steadyNow() - opened()) : 0;
}

void Snapshot::reindex(const Tick& tick) const {
    deleted_.reset();
    index_ = Index::build(*this, nullptr, {}, tick);
    checkRead();
    writeIndex();
}

void Snapshot::extendIndex(const Index& earlier, std::uint32_t deleted,
                           const std::vector<std::uint32_t>& rekeyed, const Tick& tick) const {
    deleted_ = deleted;
    index_ = Index::build(*this, &earlier, rekeyed, tick);
    checkRead();
    writeIndex();
}

void Snapshot::overlayIndex(const Index& earlier, std::uint32_t deleted,
                            const std::vector<std::uint32_t>& rekeyed, const Tick& tick) const {
    const QString path = indexPath(path_);
    const std::optional<FileStamp> stamp = FileStamp::of(path);
    const std::optional<Index::Overlay> overlay =
        stamp && earlier.mapsFile(*stamp) ? earlier.overlayFor(*this, rekeyed) : std::nullopt;
    if (!overlay) {
        extendIndex(earlier, deleted, rekeyed, tick);
        return;
    }
    // What it read of the records may be zeros.
    checkRead();
    // A header that names this state comes after the overlay, whose checksum it holds, so that a file cut
    // short anywhere, or left with a part of its pages, describes no state.
    files_->write(path, {{overlay->offset(), overlay->bytes()}, {0, overlay->headerFor(*this, deleted, 0)}});
    files_->write(path, {{0, overlay->headerFor(*this, deleted, seenBy(path))}});
    takeUpWrittenIndex();
}

std::shared_ptr<const Index> Snapshot::rebuildIndex() const {
    index_ = Index::build(*this);
    checkRead();
    if (indexStamp_ && FileStamp::of(path_) == stamp()) {
        try {
            writeIndex();
        } catch (const Error&) {
            // Reading must work on a full disk too; the next program start will try again.
        }
    }
    return index_;
}

// By renaming, because the old file may still be mapped.
void Snapshot::writeIndex() const {
    const QString path = indexPath(path_);
    const QString draft = path + ".new";
    files_->remove(draft);
    files_->write(draft, {{0, index_->fileContents()}});
    files_->write(draft, {{0, index_->headerFor(*this, index_->deleted(), seenBy(draft))}});
    // Its keys are as private, or as shared, as the table.
    files_->copyMode(path_, draft);
    files_->rename(draft, path);
    indexStamp_ = FileStamp::of(path);
    // The mapped file costs no memory of our own.
    if (auto mapped = Index::load(path, *this)) {
        index_ = std::move(mapped);
    }
}

}  // namespace morvel::store
