/*
 * Makes disks by running the system's own tools and undoes them in the destructors. A constructor
 * does not throw for a missing tool or right: it notes the reason in whyNot_ and returns early,
 * and the destructor then undoes only the steps that were recorded as done. The destructor bodies
 * run before folder_ is destroyed, so the unmounting comes before the folder with the image and
 * mount point is removed.
 */
#include "support/disks.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include "store/file_system.h"

namespace morvel::support {
namespace {

constexpr int kMountWaitMs = 10'000;
constexpr int kPollMs = 20;

// What the program printed, or why it could not run; empty where it succeeded.
QString failureOf(const QString& program, const QStringList& arguments, QString* printed = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kMountWaitMs) || process.exitStatus() != QProcess::NormalExit) {
        return program + " did not run";
    }
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    // Filled in even where the program then reports failure, so a caller must not take the output
    // for a result before it has checked what is returned.
    if (printed) {
        *printed = output;
    }
    return process.exitCode() == 0
               ? QString()
               : program + ": " + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
}

// An empty file of that size, for a file system to be made in.
bool madeImage(const QString& image, int megabytes) {
    QFile file(image);
    // Widened before multiplying, as 2048 megabytes would already overflow an int. Resizing writes
    // no data, so the image takes little room until it is used.
    return file.open(QIODevice::WriteOnly) && file.resize(qint64{megabytes} * 1024 * 1024);
}

}  // namespace

ExfatDisk::ExfatDisk(int megabytes, int behind) {
    for (const char* program : {"mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
        if (QStandardPaths::findExecutable(program).isEmpty() &&
            QStandardPaths::findExecutable(program, {"/sbin", "/usr/sbin"}).isEmpty()) {
            whyNot_ = QString("an exFAT disk takes %1 (exfatprogs, exfat-fuse, mount)").arg(program);
            return;
        }
    }
    if (::geteuid() != 0) {
        whyNot_ = "an exFAT disk on a loop device takes the superuser";
        return;
    }
    const QString image = folder_.filePath("disk.img");
    if (!QDir().mkpath(path()) || !madeImage(image, megabytes)) {
        whyNot_ = "no room for the disk's image";
        return;
    }
    // The first failure ends the chain and stays in whyNot_. The device is cleared because losetup
    // may have printed something before it failed, and the destructor detaches whatever is named
    // there.
    if (!(whyNot_ = failureOf("mkfs.exfat", {image})).isEmpty() ||
        !(whyNot_ = failureOf("losetup", {"--find", "--show", image}, &device_)).isEmpty()) {
        device_.clear();
        return;
    }
    // In the foreground, so that it can be ended as a stick is pulled.
    driver_.setStandardOutputFile(QProcess::nullDevice());
    driver_.setStandardErrorFile(QProcess::nullDevice());
    if (behind != 0) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Set for the driver alone, so the test's own clock keeps the right time.
        environment.insert("LD_PRELOAD", MORVEL_CLOCK_BEHIND_LIBRARY);
        environment.insert("MORVEL_CLOCK_BEHIND", QString::number(behind));
        driver_.setProcessEnvironment(environment);
    }
    // Open to every account, as a stick that the desktop mounted is to its user, who owns none of its files.
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
    driver_.start("mount.exfat-fuse", {"-d", "-o", "allow_other", device_, path()});
    // The driver starts in the background, and the folder still behaves like its parent disk until
    // the mount covers it. The change in keepsModes is the sign that it has. The loop sleeps at
    // most 501 times 20 ms, about ten seconds, and ends sooner if the driver quits.
    for (int waited = 0; store::keepsModes(path()); waited += kPollMs) {
        if (waited > kMountWaitMs || driver_.state() == QProcess::NotRunning) {
            whyNot_ = "mount.exfat-fuse could not mount the disk (no FUSE?)";
            return;
        }
        QThread::msleep(kPollMs);
    }
    mounted_ = true;
}

ExfatDisk::~ExfatDisk() {
    // Also where the driver has gone, as when the disk was pulled: the mount stays until it is undone.
    if (mounted_ && !failureOf("umount", {path()}).isEmpty()) {
        // A busy mount refuses the plain call; the lazy one takes it out of the tree at once and
        // lets the system finish when the last user is gone.
        failureOf("umount", {"--lazy", path()});
    }
    if (!driver_.waitForFinished(kMountWaitMs)) {
        driver_.kill();
        driver_.waitForFinished(kMountWaitMs);
    }
    if (!device_.isEmpty()) {
        failureOf("losetup", {"--detach", device_});
    }
}

// Leaves mounted_ and device_ as they are, so the destructor still undoes the mount and the loop
// device.
void ExfatDisk::pull() {
    driver_.kill();
    driver_.waitForFinished(kMountWaitMs);
}

SecondsDisk::SecondsDisk(int megabytes) {
    if (QStandardPaths::findExecutable("mkfs.ext2", {"/sbin", "/usr/sbin"}).isEmpty() &&
        QStandardPaths::findExecutable("mkfs.ext2").isEmpty()) {
        whyNot_ = "a disk that counts in seconds takes mkfs.ext2 (e2fsprogs)";
        return;
    }
    if (::geteuid() != 0) {
        whyNot_ = "a disk on a loop device takes the superuser";
        return;
    }
    const QString image = folder_.filePath("disk.img");
    if (!QDir().mkpath(path()) || !madeImage(image, megabytes)) {
        whyNot_ = "no room for the disk's image";
        return;
    }
    // With "-o loop", mount sets up the loop device itself and umount frees it, so there is no
    // device to remember here.
    if ((whyNot_ = failureOf("mkfs.ext2", {"-q", "-F", "-I", "128", image})).isEmpty() &&
        (whyNot_ = failureOf("mount", {"-o", "loop", image, path()})).isEmpty()) {
        mounted_ = true;
    }
}

SecondsDisk::~SecondsDisk() {
    if (mounted_ && !failureOf("umount", {path()}).isEmpty()) {
        failureOf("umount", {"--lazy", path()});
    }
}

MemoryDisk::MemoryDisk(const QString& options) {
    if (::geteuid() != 0) {
        whyNot_ = "mounting a disk takes the superuser";
        return;
    }
    whyNot_ = failureOf("mount", {"-t", "tmpfs", "-o", options, "tmpfs", path()});
    if (whyNot_.isEmpty()) {
        mounts_ << path();
    }
}

bool MemoryDisk::mountAlsoAt(const QString& below, const QString& at) {
    if (!failureOf("mount", {"--bind", path() + '/' + below, at}).isEmpty()) {
        return false;
    }
    // In front, so that the destructor unmounts in reverse order: binding at a and then b gives b,
    // a, path(). A mount that lies inside an earlier one would otherwise keep that one busy.
    mounts_.prepend(at);
    return true;
}

MemoryDisk::~MemoryDisk() {
    for (const QString& mount : mounts_) {
        failureOf("umount", {mount});
    }
}

}  // namespace morvel::support
