// The store as an ordinary account uses it: folders it cannot write, groups it is not in, another account's
// files. The cases that need such an account are run as one, which takes the superuser to set up; elsewhere
// they are skipped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <functional>
#include <optional>

#include "store/fixture.h"
#include "support/account.h"
#include "support/disks.h"

namespace morvel::store {
namespace {

using support::Account;
using support::kClerk;
using support::runAs;

// Gives the folder and everything below it this owner, and folders and files these modes.
void own(const QString& folder, uid_t user, gid_t group, mode_t folders, mode_t files) {
    QDirIterator all(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (all.hasNext()) {
        paths << all.next();
    }
    for (const QString& path : paths) {
        const QByteArray encoded = QFile::encodeName(path);
        ASSERT_EQ(::chown(encoded, user, group), 0) << path.toStdString();
        ASSERT_EQ(::chmod(encoded, QFileInfo(path).isDir() ? folders : files), 0) << path.toStdString();
    }
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path), mode), 0) << path.toStdString();
}

const QString kTable = "data/ye/yedata/yxj2";

// Three schools in data/ye/yedata/yxj2, laid out by the superuser.
void fill(const QString& root) {
    Store store(root, {FileSystem::unsynced()});
    Transaction filling(store);
    appendSchools(filling.create(kTable, schoolSchema()), 3);
    filling.commit();
}

// What the clerk's changes give: for each its error or "saved", whether a journal waits, and what the next
// start reads.
std::string changes(const QString& root) {
    std::string said;
    {
        Store store(root, {FileSystem::unsynced()});
        const std::pair<const char*, std::function<void(Transaction&)>> steps[] = {
            {"deletion", [](Transaction& t) { t.edit(kTable).removeKey("s00001"); }},
            {"save",
             [](Transaction& t) {
                 t.edit(kTable).replace("s00002", {school("s00002", 7), school("s00002", 8)});
             }},
            {"receipt",
             [](Transaction& t) { appendSchools(t.create("data/ye/yedata/yxj3", schoolSchema()), 2); }},
            {"save in place",
             [](Transaction& t) { t.edit(kTable).replace("s00000", {school("s00000", 9)}); }},
        };
        for (const auto& [what, step] : steps) {
            said += std::string(what) + ": ";
            try {
                Transaction transaction(store);
                step(transaction);
                transaction.commit();
                said += "saved\n";
            } catch (const Error& error) {
                said += error.message().toStdString() + "\n";
            }
        }
        said += QFile::exists(root + "/.store/journal") ? "journal waits\n" : "no journal\n";
    }
    Store next(root, {FileSystem::unsynced()});
    return said + "next start: " + lines(next.open(kTable)).front() + " of " +
           std::to_string(next.open(kTable).size());
}

std::string refused(const std::string& cause) {
    const std::string refusal =
        "无法保存 \\Morvel\\data\\ye\\yedata\\yxj2.dbf：不能写入目录 \\Morvel\\data\\ye\\yedata，";
    return "deletion: " + refusal + cause + "\nsave: " + refusal + cause +
           "\nreceipt: 无法保存 \\Morvel\\data\\ye\\yedata\\yxj3.dbf：不能写入目录 "
           "\\Morvel\\data\\ye\\yedata，" +
           cause + "\nsave in place: saved\nno journal\nnext start: s00000=9 of 3";
}

// A commit that its folder would refuse is refused before the journal, naming the folder and the cause, so
// that the next start works; a save that only writes in the table is kept.
TEST(UnwritableFolder, RefusesTheCommitBeforeTheJournal) {
    if (!support::canSwitchAccounts()) {
        GTEST_SKIP() << "laying out another account's files takes the superuser";
    }
    const std::string noRight = "没有权限，请检查文件和目录的权限。";
    {
        SCOPED_TRACE("a shared root whose folder lacks the group's write");
        const QTemporaryDir folder;
        fill(folder.path());
        const uid_t owner = 4000;
        const gid_t group = 4321;
        own(folder.path(), owner, group, 02775, 0664);
        setMode(folder.filePath("data/ye/yedata"), 02755);
        EXPECT_EQ(runAs({kClerk.user, kClerk.group, {group}}, [&] { return changes(folder.path()); }),
                  refused(noRight));
    }
    {
        SCOPED_TRACE("the clerk's own folder, read-only, with writable tables");
        const QTemporaryDir folder;
        fill(folder.path());
        own(folder.path(), kClerk.user, kClerk.group, 0755, 0644);
        setMode(folder.filePath("data/ye/yedata"), 0555);
        EXPECT_EQ(runAs(kClerk, [&] { return changes(folder.path()); }), refused(noRight));
    }
    {
        SCOPED_TRACE("an immutable folder, which the superuser cannot write either");
        const QTemporaryDir folder;
        fill(folder.path());
        const QString tables = folder.filePath("data/ye/yedata");
        if (std::system(("chattr +i '" + tables.toStdString() + "' 2>/dev/null").c_str()) != 0) {
            GTEST_SKIP() << "this disk keeps no immutable flag";
        }
        const std::string said = changes(folder.path());
        std::system(("chattr -i '" + tables.toStdString() + "'").c_str());
        EXPECT_EQ(said, refused(noRight));
    }
}

// On a disk without modes or owners, as an exFAT stick is, the system refuses the clerk the mode and the
// group of a table written anew, which it would not keep anyway: the commit goes through all the same.
TEST(OrdinaryAccount, ATableWrittenAnewOnADiskWithoutModesIsCommitted) {
    if (!support::canSwitchAccounts()) {
        GTEST_SKIP() << "the superuser may give any mode";
    }
    const support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QString root = disk.path() + "/Morvel";
    {
        Store store(root, {FileSystem::unsynced()});
        Transaction filling(store);
        appendSchools(filling.create(kTable, schoolSchema()), 3);
        filling.commit();
    }
    const std::string said = runAs(kClerk, [&] {
        {
            Store store(root, {FileSystem::unsynced()});
            Transaction transaction(store);
            appendSchools(transaction.rewrite(kTable), 2);
            transaction.commit();
        }
        return std::to_string(Store(root, {FileSystem::unsynced()}).open(kTable).size());
    });
    EXPECT_EQ(said, "2");
}

struct Owners {
    uid_t user;
    gid_t group;
    mode_t mode;
    bool operator==(const Owners&) const = default;
};

Owners ownersOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path), &status) != 0) {
        return {};
    }
    return {status.st_uid, status.st_gid, static_cast<mode_t>(status.st_mode & 07777)};
}

std::string described(const Owners& owners) {
    return std::to_string(owners.user) + ":" + std::to_string(owners.group) + " " +
           std::to_string(owners.mode);
}

// A table written anew keeps what the account may give it of the owner, group and mode of the one it
// replaces, and a new one gets the group that its folder passes on, as a file made there would.
TEST(OrdinaryAccount, ATableWrittenAnewKeepsWhatItCanOfItsOwnerGroupAndMode) {
    if (!support::canSwitchAccounts()) {
        GTEST_SKIP() << "laying out another account's files takes the superuser";
    }
    const gid_t shared = 4321;
    const QTemporaryDir folder;
    const QString root = folder.path();
    fill(root);
    {
        Store store(root, {FileSystem::unsynced()});
        store.create("data/shared/t", schoolSchema());
    }
    own(root, kClerk.user, kClerk.group, 0755, 0644);
    const QString table = root + "/" + kTable + ".dbf";
    // Of a group that the clerk is not in.
    ASSERT_EQ(::chown(QFile::encodeName(table), kClerk.user, 4000), 0);
    setMode(table, 0660);
    // A folder shared with a group, which passes it on.
    ASSERT_EQ(::chown(QFile::encodeName(root + "/data/shared"), kClerk.user, shared), 0);
    setMode(root + "/data/shared", 02775);

    const std::string said = runAs({kClerk.user, kClerk.group, {shared}}, [&] {
        Store store(root, {FileSystem::unsynced()});
        Transaction transaction(store);
        transaction.edit(kTable).removeKey("s00001");
        appendSchools(transaction.create("data/shared/new", schoolSchema()), 2);
        transaction.commit();
        return described(ownersOf(table)) + " " + std::to_string(store.open(kTable).size()) + "; " +
               described(ownersOf(root + "/data/shared/new.dbf"));
    });
    EXPECT_EQ(said, described({kClerk.user, kClerk.group, 0660}) + " 2; " +
                        described({kClerk.user, shared, ownersOf(root + "/data/shared/new.dbf").mode}));

    // The superuser writes another account's table, which stays that account's, and so does its index.
    const Owners before = ownersOf(table);
    {
        Store store(root, {FileSystem::unsynced()});
        Transaction transaction(store);
        transaction.edit(kTable).removeKey("s00002");
        transaction.commit();
        EXPECT_EQ(store.open(kTable).size(), 1);
    }
    EXPECT_EQ(described(ownersOf(table)), described(before));
    EXPECT_EQ(described(ownersOf(root + "/" + kTable + ".cdx")), described(before));
}

// The clerk's table written anew where no rename reaches it, on the disk of its own data folder or on another
// mount of the store's disk, keeps every bit of its mode, the set-group bit of a shared one too, and leaves
// nothing staged behind.
TEST(OrdinaryAccount, ATableWrittenAnewOnAnotherDiskKeepsItsModeAndLeavesNothingStaged) {
    if (!support::canSwitchAccounts()) {
        GTEST_SKIP() << "mounting a disk and switching accounts take the superuser";
    }
    for (const bool oneDisk : {false, true}) {
        SCOPED_TRACE(oneDisk ? "another mount of the store's disk" : "a disk of its own");
        const QTemporaryDir folder;
        const QString root = folder.path();
        support::MemoryDisk disk("size=4m");
        if (!disk.whyNot().isEmpty()) {
            GTEST_SKIP() << disk.whyNot().toStdString();
        }
        for (const QString below : {"data", ".store"}) {
            ASSERT_TRUE(QDir().mkpath(disk.path() + '/' + below) && QDir().mkpath(root + '/' + below));
            if (below == "data" || oneDisk) {
                ASSERT_TRUE(disk.mountAlsoAt(below, root + '/' + below));
            }
        }
        fill(root);
        own(root, kClerk.user, kClerk.group, 0755, 0644);
        const QString table = root + "/" + kTable + ".dbf";
        setMode(table, 02640);
        const std::string said = runAs(kClerk, [&] {
            Store store(root, {FileSystem::unsynced()});
            Transaction transaction(store);
            appendSchools(transaction.rewrite(kTable), 2);
            transaction.commit();
            return described(ownersOf(table)) + " " + std::to_string(store.open(kTable).size()) +
                   " staged: " + QDir(root + "/.store").entryList(QDir::Files).join(' ').toStdString();
        });
        EXPECT_EQ(said, described({kClerk.user, kClerk.group, 02640}) + " 2 staged: ");
    }
}

}  // namespace
}  // namespace morvel::store
