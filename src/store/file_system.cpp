#include "store/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>

#include "store/error.h"

namespace morvel::store {
namespace {

void require(bool succeeded, const char* action, const QString& path) {
    if (!succeeded) {
        throw FileError(action, path, errno);
    }
}

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    // Not blocking, so that a pipe in the place of a file cannot hang the program.
    Descriptor(const QString& path, int flags)
        : value_(::open(QFile::encodeName(path), flags | O_CLOEXEC | O_NONBLOCK, 0666)) {
        require(value_ >= 0, "打开", path);
    }
    Descriptor(const Descriptor&) = delete;
    ~Descriptor() {
        if (value_ >= 0) {
            ::close(value_);
        }
    }

    int get() const { return value_; }
    int release() { return std::exchange(value_, -1); }

private:
    int value_;
};

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec);
}

FileStamp stampOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

void restart(int) {
    ::execl("/proc/self/exe", "morvel", kAfterLostMapping, nullptr);
    ::_exit(1);
}

class UnsyncedFileSystem : public FileSystem {
public:
    void sync(const QStringList&) override {}
    void writeBack(const QString&, std::uint64_t, std::uint64_t) override {}
};

QString failure(const QString& action, const QString& name, const QString& reason) {
    return QString("无法%1 %2：%3。").arg(action, name, reason);
}

// The mappings of MappedFiles, where the handler of SIGBUS, which may take no lock, finds them.
struct Guard {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::uintptr_t> size{0};
    std::atomic<bool> failed{false};
    const MappedFile* file = nullptr;  // these two under guardLock
    bool told = false;
};
constexpr int kGuards = 8192;
Guard guards[kGuards];
std::mutex guardLock;
std::vector<QString> untold;  // of files let go before a failed read of them was told; under guardLock
std::atomic<bool> restarts{false};
std::uintptr_t pageSize = 4096;

// A failed read of a MappedFile's page gets a page of zeros in its place, and is told later; any other ends
// the process, or starts it afresh.
void onBus(int signal, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guard& guard : guards) {
        const std::uintptr_t start = guard.start.load();
        if (start != 0 && address >= start && address - start < guard.size.load()) {
            void* page = reinterpret_cast<void*>(address - address % pageSize);
            if (::mmap(page, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                       0) != MAP_FAILED) {
                guard.failed.store(true);
                return;
            }
        }
    }
    if (restarts.load()) {
        restart(signal);
    }
    // As the system would have it: the fault comes again and ends the process.
    ::signal(SIGBUS, SIG_DFL);
}

void guardMappings() {
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, nullptr);
    });
}

}  // namespace

QString reasonFor(int code) {
    switch (code) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "磁盘空间不足，请腾出空间后再试";
        case EACCES:
        case EPERM:
            return "没有权限，请检查文件和目录的权限";
        case EROFS:
            return "磁盘是只读的，请换用可以写入的磁盘后再试";
        case ENAMETOOLONG:
            return "路径太长，请缩短目录名称或移到较短的路径下再试";
        case ENOENT:
        case ENOTDIR:
            return "文件或目录不存在，请核对路径";
        // A disk that went away, as a USB stick that was pulled out, or that fails.
        case EIO:
        case ENXIO:
        case ENODEV:
        case ENOTCONN:
            return "磁盘读写出错，可能已被拔出或已损坏，请检查磁盘后再试";
        default:
            return QString("系统错误 %1，请检查磁盘后再试").arg(code);
    }
}

FileError::FileError(const QString& action, const QString& path, const QString& reason)
    : Error(failure(action, path, reason)), action_(action), path_(path), reason_(reason) {}

FileError::FileError(const QString& action, const QString& path, int code)
    : FileError(action, path, reasonFor(code)) {
    code_ = code;
}

Error FileError::about(const QString& action, const QString& name) const {
    return Error(failure(action, name, reason_));
}

std::shared_ptr<FileSystem> FileSystem::unsynced() {
    return std::make_shared<UnsyncedFileSystem>();
}

void FileSystem::checkWritable(const QString& path) {
    const Descriptor file(path, O_WRONLY);
    struct stat status {};
    require(::fstat(file.get(), &status) == 0, "写入", path);
    errno = EACCES;
    require((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0, "写入", path);
}

void FileSystem::checkReplaceable(const QString& path) {
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder) {
        folder = QFileInfo(folder).absolutePath();
    }
    const QByteArray encoded = QFile::encodeName(folder);
    // As the system judges it for this account: modes, groups, access lists, an immutable folder or a
    // read-only disk.
    require(::faccessat(AT_FDCWD, encoded, W_OK | X_OK, AT_EACCESS) == 0, "写入", folder);
    // In a folder with the sticky bit only the owner of a file, or of the folder, may replace it.
    struct stat status {};
    struct stat file {};
    const uid_t user = ::geteuid();
    if (::stat(encoded, &status) == 0 && (status.st_mode & S_ISVTX) != 0 &&
        ::stat(QFile::encodeName(path), &file) == 0) {
        errno = EPERM;
        require(user == 0 || file.st_uid == user || status.st_uid == user, "写入", folder);
    }
}

void FileSystem::makeFolder(const QString& path) {
    require(::mkdir(QFile::encodeName(path), 0777) == 0 || errno == EEXIST, "建立目录", path);
}

void FileSystem::write(const QString& path, const std::vector<Piece>& pieces) {
    const Descriptor file(path, O_WRONLY | O_CREAT);
    for (auto [offset, bytes] : pieces) {
        while (!bytes.empty()) {
            const ssize_t written =
                ::pwrite(file.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
            require(written > 0 || errno == EINTR, "写入", path);
            bytes.remove_prefix(std::max<ssize_t>(written, 0));
            offset += std::max<ssize_t>(written, 0);
        }
    }
}

void FileSystem::truncate(const QString& path, std::uint64_t size) {
    require(::truncate(QFile::encodeName(path), static_cast<off_t>(size)) == 0, "写入", path);
}

void FileSystem::rename(const QString& from, const QString& to) {
    require(::rename(QFile::encodeName(from), QFile::encodeName(to)) == 0, "写入", to);
}

void FileSystem::copyMode(const QString& from, const QString& to) {
    struct stat status {};
    require(::stat(QFile::encodeName(from), &status) == 0, "读取", from);
    const QByteArray path = QFile::encodeName(to);
    // The owner and group first, since a change of either may clear the set-group bit. Only the superuser may
    // give a file another owner, so that another account's table stays that account's when the superuser
    // writes it; only a member may give a group. A disk without owners refuses both.
    if (::chown(path, status.st_uid, status.st_gid) != 0) {
        require(
            ::chown(path, static_cast<uid_t>(-1), status.st_gid) == 0 || errno == EPERM || errno == EINVAL,
            "写入", to);
    }
    // A disk without modes (FAT mounted without "quiet") refuses a mode that it cannot keep.
    require(
        ::chmod(path, status.st_mode & 07777) == 0 || (errno == EPERM && !keepsModes(QFileInfo(to).path())),
        "写入", to);
}

void FileSystem::takeFolderGroup(const QString& path, const QString& inside) {
    struct stat folder {};
    if (::stat(QFile::encodeName(inside), &folder) != 0 || (folder.st_mode & S_ISGID) == 0) {
        return;
    }
    require(::chown(QFile::encodeName(path), static_cast<uid_t>(-1), folder.st_gid) == 0 || errno == EPERM ||
                errno == EINVAL,
            "写入", path);
}

bool FileSystem::sameDisk(const QString& folder, const QString& other) {
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(folder), &first) == 0 && ::stat(QFile::encodeName(other), &second) == 0 &&
           first.st_dev == second.st_dev;
}

void FileSystem::link(const QString& from, const QString& to) {
    require(::link(QFile::encodeName(from), QFile::encodeName(to)) == 0, "写入", to);
}

void FileSystem::remove(const QString& path) {
    require(::unlink(QFile::encodeName(path)) == 0 || errno == ENOENT, "删除", path);
}

void FileSystem::touch(const QString& path) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[] = {now, now};
    // Only the owner may set a time; for anyone else the time of the write itself has to do.
    require(::utimensat(AT_FDCWD, QFile::encodeName(path), times, 0) == 0 || errno == EPERM, "写入", path);
}

void FileSystem::sync(const QStringList& paths) {
    // Starting all writes before waiting for the first lets the disk take them in one go.
    if (paths.size() > 2) {
        for (const QString& path : paths) {
            ::sync_file_range(Descriptor(path, O_RDONLY).get(), 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    for (const QString& path : paths) {
        require(::fsync(Descriptor(path, O_RDONLY).get()) == 0, "写入", path);
    }
}

void FileSystem::writeBack(const QString& path, std::uint64_t offset, std::uint64_t size) {
    const int file = ::open(QFile::encodeName(path), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        return;
    }
    ::sync_file_range(file, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
    if (offset > 0) {
        ::sync_file_range(file, 0, static_cast<off_t>(offset),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
    ::close(file);
}

std::optional<FileStamp> FileStamp::of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return stampOf(status);
}

std::int64_t now() {
    timespec time{};
    ::clock_gettime(CLOCK_REALTIME, &time);
    return nanoseconds(time);
}

std::int64_t steadyNow() {
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return nanoseconds(time);
}

std::vector<QByteArray> fileNamesIn(const QString& folder) {
    std::vector<QByteArray> names;
    DIR* entries = ::opendir(QFile::encodeName(folder));
    if (!entries) {
        return names;
    }
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    while (const dirent* entry = ::readdir(entries)) {
        struct stat status {};
        if (::stat(prefix + entry->d_name, &status) == 0 && S_ISREG(status.st_mode)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(entries);
    return names;
}

QByteArray readWhole(const QString& path) {
    const Descriptor file(path, O_RDONLY);
    struct stat status {};
    require(::fstat(file.get(), &status) == 0, "读取", path);
    errno = EINVAL;
    require(S_ISREG(status.st_mode), "读取", path);
    QByteArray bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t read = ::read(file.get(), chunk, sizeof chunk);
        require(read >= 0 || errno == EINTR, "读取", path);
        if (read == 0) {
            return bytes;
        }
        bytes.append(chunk, std::max<ssize_t>(read, 0));
    }
}

QByteArray absolutePath(const QByteArray& path) {
    if (path.startsWith('/')) {
        return path;
    }
    const std::unique_ptr<char, decltype(&std::free)> working(::getcwd(nullptr, 0), &std::free);
    return working ? QByteArray(working.get()) + '/' + path : path;
}

bool keepsStatusTimes(const QString& path) {
    // The magic numbers of vfat/msdos, exFAT, and FUSE's for block devices.
    constexpr long kWithout[] = {0x4d44, 0x2011BAB0, 0x65735546};
    struct statfs disk {};
    return ::statfs(QFile::encodeName(path), &disk) != 0 ||
           std::ranges::find(kWithout, static_cast<long>(disk.f_type)) == std::end(kWithout);
}

bool keepsModes(const QString& folder) {
    // The magic numbers of vfat/msdos, exFAT, NTFS (both drivers), and FUSE's for block devices, through
    // which exFAT and NTFS are often mounted; and of SMB shares.
    constexpr long kWithoutModes[] = {0x4d44,     0x2011BAB0, 0x5346544e, 0x7366746e,
                                      0x65735546, 0x517B,     0xFE534D42, static_cast<long>(0xFF534D42)};
    struct statfs disk {};
    return ::statfs(QFile::encodeName(folder), &disk) != 0 ||
           std::ranges::find(kWithoutModes, static_cast<long>(disk.f_type)) == std::end(kWithoutModes);
}

std::optional<FileStamp> FileStamp::ofFolder(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return std::nullopt;
    }
    return stampOf(status);
}

MappedFile::MappedFile(const QString& path, const QString& label)
    : path_(path), label_(label.isEmpty() ? path : label), opened_(steadyNow()) {
    const Descriptor file(path, O_RDONLY);
    struct stat status {};
    require(::fstat(file.get(), &status) == 0, "读取", path);
    stamp_ = stampOf(status);
    if (stamp_.size == 0) {
        return;
    }
    guardMappings();
    void* data =
        ::mmap(nullptr, stamp_.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_NORESERVE, file.get(), 0);
    require(data != MAP_FAILED, "读取", path);
    data_ = static_cast<char*>(data);
    const std::lock_guard lock(guardLock);
    for (int i = 0; i < kGuards; ++i) {
        if (!guards[i].file) {
            Guard& guard = guards[i];
            guard.file = this;
            guard.told = false;
            guard.failed.store(false);
            guard.size.store((stamp_.size + pageSize - 1) / pageSize * pageSize);
            guard.start.store(reinterpret_cast<std::uintptr_t>(data_));
            guard_ = i;
            break;
        }
    }
}

MappedFile::~MappedFile() {
    if (guard_ >= 0) {
        const std::lock_guard lock(guardLock);
        Guard& guard = guards[guard_];
        guard.start.store(0);
        if (guard.failed.load() && !guard.told) {
            untold.push_back(readFailure());
        }
        guard.file = nullptr;
    }
    if (data_) {
        ::munmap(data_, stamp_.size);
    }
}

bool MappedFile::failed() const {
    return guard_ >= 0 && guards[guard_].failed.load();
}

void MappedFile::checkRead() const {
    if (failed()) {
        {
            const std::lock_guard lock(guardLock);
            guards[guard_].told = true;
        }
        throw Error(readFailure());
    }
}

QString MappedFile::readFailure() const {
    struct stat status {};
    const bool shortened = ::stat(QFile::encodeName(path_), &status) == 0 &&
                           static_cast<std::uint64_t>(status.st_size) < stamp_.size;
    return failure(
        "读取", label_,
        shortened ? "它在使用中被别的程序截短了，请先退出那个程序，再核对最近输入的数据" : reasonFor(EIO));
}

std::optional<QString> readFailureOf(const QString& label) {
    const std::lock_guard lock(guardLock);
    for (Guard& guard : guards) {
        if (guard.file && guard.failed.load() && guard.file->label_ == label) {
            guard.told = true;
            return guard.file->readFailure();
        }
    }
    return std::nullopt;
}

std::optional<QString> untoldReadFailure() {
    const std::lock_guard lock(guardLock);
    for (Guard& guard : guards) {
        if (guard.file && guard.failed.load() && !guard.told) {
            guard.told = true;
            return guard.file->readFailure();
        }
    }
    if (untold.empty()) {
        return std::nullopt;
    }
    const QString words = untold.front();
    untold.erase(untold.begin());
    return words;
}

void MappedFile::freeze(std::uint64_t offset, std::uint64_t size) const {
    // Writing to a page of a private mapping makes the system give us a copy of our own.
    const auto pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t end = std::min(offset + size, stamp_.size);
    for (std::uint64_t page = offset - offset % pageSize; page < end; page += pageSize) {
        volatile char* byte = data_ + page;
        *byte = *byte;
    }
}

void restartOnLostMapping() {
    restarts.store(true);
    guardMappings();
}

FolderLock::FolderLock(const QString& folder, const QString& label) {
    Descriptor opened(folder, O_RDONLY | O_DIRECTORY);
    if (::flock(opened.get(), LOCK_EX | LOCK_NB) != 0) {
        require(errno == EWOULDBLOCK, "锁定", folder);
        throw Error(QString("另一个程序正在使用 %1 中的数据，请先退出那个程序。").arg(label));
    }
    descriptor_ = opened.release();
}

FolderLock::~FolderLock() {
    ::close(descriptor_);
}

}  // namespace morvel::store
