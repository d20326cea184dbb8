// Disks of other kinds than the one that the tests run on, made where the machine lets a test make them.
//
// An exFAT disk, as a clerk's USB stick is: every entry shows the mode 0777, and no file takes an owner or a
// group; every account may use it, and the system refuses any but the superuser a change of mode. It lies in
// a file, on a loop device, mounted through FUSE, as many systems mount such a stick; that takes the
// superuser, loop devices, FUSE and the programs of exfatprogs and exfat-fuse.
//
//   ExfatDisk disk;
//   if (!disk.whyNot().isEmpty()) GTEST_SKIP() << disk.whyNot().toStdString();
//   Session session(disk.path() + "/Morvel");
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace morvel::support {

class ExfatDisk {
public:
    // `behind`: how many seconds the disk's clock runs behind the PC's, as a share's may. The disk stamps
    // with it what is written on it without a time of its own.
    explicit ExfatDisk(int megabytes = 32, int behind = 0);
    ExfatDisk(const ExfatDisk&) = delete;
    ~ExfatDisk();

    // Empty where the disk is mounted; else why it could not be.
    const QString& whyNot() const { return whyNot_; }
    // Where it is mounted.
    QString path() const { return folder_.filePath("disk"); }

    // As a stick that is pulled out: what is opened from then on fails, with the system's error.
    void pull();

private:
    QTemporaryDir folder_;
    QString device_;
    QProcess driver_;
    bool mounted_ = false;
    QString whyNot_;
};

// A disk whose clock counts in whole seconds, and that keeps a time of status change of its own: ext2 with
// the small inodes that have no room for finer times, as older systems made it. It lies in a file, mounted
// through a loop device; that takes the superuser and the programs of e2fsprogs.
class SecondsDisk {
public:
    explicit SecondsDisk(int megabytes = 16);
    SecondsDisk(const SecondsDisk&) = delete;
    ~SecondsDisk();

    const QString& whyNot() const { return whyNot_; }
    QString path() const { return folder_.filePath("disk"); }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
    QString whyNot_;
};

// A disk in memory, of the size and mode that the options of the mount give ("ro,size=64k"), which takes the
// superuser. Its folders may be mounted elsewhere too: two mounts of one disk, between which no rename
// crosses, though the system tells the same disk of both.
class MemoryDisk {
public:
    explicit MemoryDisk(const QString& options);
    MemoryDisk(const MemoryDisk&) = delete;
    ~MemoryDisk();

    const QString& whyNot() const { return whyNot_; }
    QString path() const { return folder_.path(); }

    // Mounts the folder `below` of the disk at `at`, an empty folder. False where it cannot.
    bool mountAlsoAt(const QString& below, const QString& at);

private:
    QTemporaryDir folder_;
    QStringList mounts_;
    QString whyNot_;
};

}  // namespace morvel::support
