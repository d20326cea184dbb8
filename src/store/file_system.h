// The seam under the store: every change to a file goes through a FileSystem, so that a test can stop or
// fail any of them. This is also the one place of the program that calls the operating system directly.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "store/error.h"

namespace morvel::store {

// Why an operation failed with the system's error number `code`, as the clerk is told it: "磁盘是只读的，…".
QString reasonFor(int code);

// A file operation that failed. Its message names the file by its real path; the store names instead the
// table or folder that the clerk knows, and what it was doing.
class FileError : public Error {
public:
    FileError(const QString& action, const QString& path, const QString& reason);
    // As the system gives it, with its error number.
    FileError(const QString& action, const QString& path, int code);

    const QString& path() const { return path_; }
    // Why, as the clerk is told it.
    const QString& reason() const { return reason_; }
    // The system's error number; 0 where it is not known.
    int code() const { return code_; }
    // The same failure, said of `name` (such as "\Morvel\data\pz\pzdata\pxj31.dbf") while doing `action`.
    Error about(const QString& action, const QString& name) const;
    Error about(const QString& name) const { return about(action_, name); }

private:
    QString action_;
    QString path_;
    QString reason_;
    int code_ = 0;
};

// Each operation throws a FileError if it fails.
class FileSystem {
public:
    // Bytes to write at an offset of the file.
    struct Piece {
        std::uint64_t offset;
        std::string_view bytes;
    };

    // Never waits for the disk: for tests and throw-away roots.
    static std::shared_ptr<FileSystem> unsynced();

    virtual ~FileSystem() = default;

    // An existing file that is write-protected, or that cannot be opened for writing, is an Error. Even where
    // the system would let us write it, as it lets the superuser.
    virtual void checkWritable(const QString& path);
    // Whether a file may be put in the place of `path`, which need not be there, by a rename in its folder;
    // or, where the folder is missing, whether the nearest folder that is there may take new entries. The
    // error names that folder.
    virtual void checkReplaceable(const QString& path);
    virtual void makeFolder(const QString& path);
    // Creates the file if need be.
    virtual void write(const QString& path, const std::vector<Piece>& pieces);
    virtual void truncate(const QString& path, std::uint64_t size);
    // Replaces `to`.
    virtual void rename(const QString& from, const QString& to);
    // Gives the file `to` the permissions of the file `from`, its group where the system lets us, and its
    // owner where we are the superuser.
    virtual void copyMode(const QString& from, const QString& to);
    // Gives the file the group of the folder `inside`, where that folder passes its group on to what is made
    // in it (the set-group bit) and the system lets us, as if the file had been made there.
    virtual void takeFolderGroup(const QString& path, const QString& inside);
    // Whether the two folders lie on one disk, so that a file can be renamed from the one to the other.
    // False where either cannot be asked.
    virtual bool sameDisk(const QString& folder, const QString& other);
    // Gives the file a further name `to`, which must be free. Not every volume can.
    virtual void link(const QString& from, const QString& to);
    // A missing file is no failure.
    virtual void remove(const QString& path);
    // Sets the time of change more finely than a write does, so that the next write always alters it.
    virtual void touch(const QString& path);
    // Returns when the contents of these files, and the entries of these folders, are on the disk.
    virtual void sync(const QStringList& paths);
    // Starts the disk writing `size` bytes of the file from `offset`, and waits until what lies before them
    // is written, so that a long file goes to the disk while it is made rather than all at its sync, which
    // it does not replace. Nothing fails: the sync tells.
    virtual void writeBack(const QString& path, std::uint64_t offset, std::uint64_t size);
};

// Tells one state of a file from another.
struct FileStamp {
    static std::optional<FileStamp> of(const QString& path);  // nothing if there is no such file
    static std::optional<FileStamp> ofFolder(const QString& path);

    bool operator==(const FileStamp&) const = default;

    std::uint64_t size = 0;
    std::int64_t changed = 0;  // nanoseconds
    // When the file or its times last changed, in nanoseconds by the disk's own clock: a program may set the
    // time of change (a copy that keeps it), never this one. Where the disk keeps no such time of its own
    // (exFAT, FAT), the system gives the time of change.
    std::int64_t statusChanged = 0;
};

// A whole file in memory, read on demand. A read of it that fails, on a disk that fails or goes away, or past
// the end of a file that another program has shortened, gives zeros there instead of ending the program, and
// is told as words by checkRead(), which whoever acts on what was read must call.
class MappedFile {
public:
    // `label` is what messages call it; by default its path.
    explicit MappedFile(const QString& path, const QString& label = {});
    MappedFile(const MappedFile&) = delete;
    ~MappedFile();

    // Whether a read of it has failed.
    bool failed() const;
    // An Error that names the file and why it could not be read, where a read of it has failed.
    void checkRead() const;

    std::string_view bytes() const { return {data_, stamp_.size}; }
    const FileStamp& stamp() const { return stamp_; }
    // The time of steadyNow() just before the file was first looked at: whatever changed it afterwards was
    // not seen.
    std::int64_t opened() const { return opened_; }

    // Keeps this range as it is now, whatever is written to the file afterwards.
    void freeze(std::uint64_t offset, std::uint64_t size) const;

private:
    friend std::optional<QString> untoldReadFailure();
    friend std::optional<QString> readFailureOf(const QString& label);

    QString readFailure() const;

    QString path_;
    QString label_;
    char* data_ = nullptr;
    FileStamp stamp_;
    std::int64_t opened_ = 0;
    int guard_ = -1;  // where the signal handler finds it; -1 for none
};

// The words for a failed read of a mapped file that no checkRead() has told yet, such as of a table that was
// read for a sum and let go: a commit that may build on what was read refuses with them. Each is told once.
std::optional<QString> untoldReadFailure();
// The words for a failed read of the mapped file that messages call `label`, told or not: what seems damage
// in it may be the zeros that the read gave.
std::optional<QString> readFailureOf(const QString& label);

// The system's time in nanoseconds.
std::int64_t now();
// A clock that only goes forward, in nanoseconds, for how long something took: whatever the PC's clock says
// of the time, its seconds are as long as a disk's.
std::int64_t steadyNow();

// The names of the regular files in the folder, as the bytes that the disk has: a name in another encoding
// than the system's (GBK, from a Windows PC) cannot be spelled back from what QDir gives of it. Empty if the
// folder cannot be read.
std::vector<QByteArray> fileNamesIn(const QString& folder);

// The whole of a file, read rather than mapped: a disk that goes away under a mapping ends the program.
QByteArray readWhole(const QString& path);

// `path` made absolute against the working folder, where the system gives that; as bytes, in which a name
// in another encoding than the system's stays as the disk has it.
QByteArray absolutePath(const QByteArray& path);

// Whether the disk of the file keeps a time of status change of its own. Not so FAT, exFAT and the disks read
// through FUSE, as exFAT and NTFS often are: there a copy that keeps a file's time of change keeps that too.
bool keepsStatusTimes(const QString& path);

// Whether the disk of the folder keeps the mode of each file; not so FAT, exFAT and NTFS, where every file
// shows the rights that the disk was mounted with.
bool keepsModes(const QString& folder);

// The coarsest step of a disk's clock (FAT's), with room for the system's own clock to lag behind the time
// that it gives: a file or folder may change this long after its time of change without that time showing it.
inline constexpr std::int64_t kClockStep = 2'050'000'000;

// The disk's own clock, as a time of status change that it gave a file which the program changed, and when,
// by steadyNow(), that time had been read: whatever changes on the disk after then gets that time or a later
// one, unless the PC's clock is set back. Nothing where `time` is 0.
struct ClockReading {
    std::int64_t time = 0;
    std::int64_t readBy = 0;
};

// Reading a mapping that is not a MappedFile's, of a file that another program has shortened or whose disk
// has gone, raises SIGBUS, and nothing in the process can be trusted after it. From then on the signal makes
// the process start its own program afresh, with the one argument kAfterLostMapping, so that the new process
// can tell the user.
inline constexpr char kAfterLostMapping[] = "--after-lost-file";
void restartOnLostMapping();

// Held by one owner at a time, and released by the system if the program dies.
class FolderLock {
public:
    // An Error if it is held, which calls the folder `label`.
    FolderLock(const QString& folder, const QString& label);
    FolderLock(const FolderLock&) = delete;
    ~FolderLock();

private:
    int descriptor_;
};

}  // namespace morvel::store
