// The store on disks as a clerk's PC has them: clocks that count in seconds, copies that keep file times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "store/dbase.h"
#include "store/fixture.h"
#include "store/index.h"
#include "store/snapshot.h"
#include "support/disks.h"

namespace morvel::store {
namespace {

qsizetype headerSize() {
    return static_cast<qsizetype>(dbase::header(schoolSchema(), 0).size());
}

// Sets the time of change that the file had, as a disk whose clock counts in seconds, or a copy that keeps
// times, leaves it after another program has rewritten the file.
void keepTime(const QString& path, const struct stat& before) {
    const timespec times[] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path), times, 0), 0);
}

// Eight rows each of "a", "b" and "c", in that order, worth 0-7, 10-17 and 20-27.
void appendThree(TableEdit& table) {
    for (const char* code : {"a", "b", "c"}) {
        for (int i = 0; i < 8; ++i) {
            table.append(school(code, (code[0] - 'a') * 10 + i));
        }
    }
}

// Right after a save another program rewrites the table, and its size and time of change stay. What the
// index says of the table before is then no guide: every read and change must meet the rows as they are.
TEST(CoarseClock, AnIndexIsCheckedWhereTheTableMayHaveChangedUnseen) {
    const qsizetype rowSize = schoolSchema().recordSize();
    const auto row = [&](const QByteArray& table, int number) {
        return table.mid(headerSize() + number * rowSize, rowSize);
    };
    const auto setRow = [&](QByteArray& table, int number, const QByteArray& bytes) {
        table.replace(headerSize() + number * rowSize, rowSize, bytes);
    };
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> rewrite;
        Lines a, c;
    };
    const Lines a = {"a=0", "a=1", "a=2", "a=3", "a=4", "a=5", "a=6", "a=7"};
    const Lines c = {"c=20", "c=21", "c=22", "c=23", "c=24", "c=25", "c=26", "c=27"};
    const Case cases[] = {
        {"the rows of a and b swapped",
         [&](QByteArray& table) {
             for (int i = 0; i < 8; ++i) {
                 const QByteArray first = row(table, i);
                 setRow(table, i, row(table, 8 + i));
                 setRow(table, 8 + i, first);
             }
         },
         a, c},
        {"a row of c marked deleted", [&](QByteArray& table) { table[headerSize() + 16 * rowSize] = '*'; }, a,
         Lines(c.begin() + 1, c.end())},
        {"a row of c given the code a",
         [&](QByteArray& table) {
             QByteArray moved = row(table, 16);
             moved[1] = 'a';
             setRow(table, 16, moved);
         },
         [&] {
             Lines more = a;
             more.push_back("a=20");
             return more;
         }(),
         Lines(c.begin() + 1, c.end())},
    };
    for (const Case& rewritten : cases) {
        SCOPED_TRACE(rewritten.what);
        const QTemporaryDir folder;
        const QString name = "data/t";
        std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
        Transaction filling(*store);
        appendThree(filling.create(name, schoolSchema()));
        filling.commit();
        EXPECT_EQ(lines(store->open(name).find("a")), a);
        store.reset();

        // The save's time of change ahead of the clock, however slowly the test runs: the index is made well
        // within the step of it.
        const QString path = folder.filePath(name + ".dbf");
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(path), &before), 0);
        before.st_mtim.tv_sec += 60;
        keepTime(path, before);
        store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
        store->reindex(name);
        store.reset();
        QByteArray bytes = readFile(path);
        rewritten.rewrite(bytes);
        writeFile(path, bytes);
        keepTime(path, before);
        const QByteArray table = readFile(path);

        store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
        EXPECT_EQ(lines(store->open(name).find("a")), rewritten.a);
        EXPECT_EQ(lines(store->open(name).find("c")), rewritten.c);
        EXPECT_EQ(store->open(name).size(), rewritten.a.size() + 8 + rewritten.c.size());
        // A change finds the rows that it means, whether it writes in place or anew.
        Transaction removal(*store);
        removal.edit(name).removeKey("b");
        removal.commit();
        EXPECT_EQ(lines(store->open(name).find("a")), rewritten.a);
        EXPECT_TRUE(store->open(name).find("b").empty());
        Transaction replacing(*store);
        replacing.edit(name).replace("c", {school("c", 99)});
        replacing.commit();
        EXPECT_EQ(lines(store->open(name).find("a")), rewritten.a);
        EXPECT_EQ(lines(store->open(name).find("c")), Lines{"c=99"});
    }
}

// Long after the save the index is trusted by the size and time of its table, but a copy that keeps the times
// may still have put other rows in its place: a lookup checks the key of every row it gives.
TEST(CoarseClock, ALookupChecksTheKeyOfEveryRowItFinds) {
    const QTemporaryDir folder;
    const QString name = "data/t";
    const QString path = folder.filePath(name + ".dbf");
    std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
    Transaction filling(*store);
    appendThree(filling.create(name, schoolSchema()));
    filling.commit();
    store.reset();
    struct stat saved {};
    ASSERT_EQ(::stat(QFile::encodeName(path), &saved), 0);
    saved.st_mtim.tv_sec -= 60;
    keepTime(path, saved);
    store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
    store->reindex(name);
    store.reset();

    const qsizetype start = headerSize();
    const qsizetype half = 8 * schoolSchema().recordSize();
    QByteArray bytes = readFile(path);
    const QByteArray first = bytes.mid(start, half);
    bytes.replace(start, half, bytes.mid(start + half, half));
    bytes.replace(start + half, half, first);
    writeFile(path, bytes);
    keepTime(path, saved);
    store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
    EXPECT_EQ(lines(store->open(name).find("a")),
              (Lines{"a=0", "a=1", "a=2", "a=3", "a=4", "a=5", "a=6", "a=7"}));
    EXPECT_EQ(store->open(name).find("b").size(), 8);
}

// Eight rows each of "b" and "c", worth 10-17 and 20-27; "a" has none.
void appendTwo(TableEdit& table) {
    for (const char* code : {"b", "c"}) {
        for (int i = 0; i < 8; ++i) {
            table.append(school(code, (code[0] - 'a') * 10 + i));
        }
    }
}

// Another program gives the rows of b the code a, as a move of a school's rows does.
void moveBToA(const QString& path) {
    QByteArray bytes = readFile(path);
    for (int i = 0; i < 8; ++i) {
        bytes[headerSize() + i * schoolSchema().recordSize() + 1] = 'a';
    }
    writeFile(path, bytes);
}

// Another program moves school b's rows to school a, which had none, and the table keeps its size and its
// time of change: a disk whose clock runs five seconds behind the PC's stamped both, or a copy kept them. A
// start has trusted the index since, or the program still has the table open. Each road that a clerk takes
// first meets the rows as they are: the form shows a's rows, the deletion removes them, a save puts its rows
// in their place.
TEST(CoarseClock, RowsThatAnotherProgramMovedAreFoundWhateverTheTimesSay) {
    const QString name = "data/t";
    const Lines a = {"a=10", "a=11", "a=12", "a=13", "a=14", "a=15", "a=16", "a=17"};
    const std::pair<const char*, std::function<std::string(Store&)>> roads[] = {
        {"the form",
         [&](Store& store) {
             const std::string shown = std::to_string(store.open(name).find("a").size()) + " rows of a, ";
             return shown + std::to_string(store.open(name).find("b").size()) + " of b";
         }},
        {"the deletion",
         [&](Store& store) {
             Transaction deletion(store);
             const std::size_t removed = deletion.edit(name).removeKey("a");
             deletion.commit();
             return std::to_string(removed) + " removed, " + std::to_string(store.open(name).size()) +
                    " left";
         }},
        {"a save",
         [&](Store& store) {
             Transaction saving(store);
             saving.edit(name).replace("a", {school("a", 99)});
             saving.commit();
             return lines(store.open(name).find("a")).front() + ", " +
                    std::to_string(store.open(name).size()) + " rows";
         }},
    };
    const std::string told[] = {"8 rows of a, 0 of b", "8 removed, 8 left", "a=99, 9 rows"};
    for (const bool sameRun : {false, true}) {
        for (std::size_t road = 0; road < std::size(roads); ++road) {
            SCOPED_TRACE(std::string(roads[road].first) +
                         (sameRun ? ", while the program runs" : ", next start"));
            const QTemporaryDir folder;
            const QString path = folder.filePath(name + ".dbf");
            std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
            Transaction filling(*store);
            appendTwo(filling.create(name, schoolSchema()));
            filling.commit();
            struct stat behind {};
            ASSERT_EQ(::stat(QFile::encodeName(path), &behind), 0);
            behind.st_mtim.tv_sec -= 5;
            keepTime(path, behind);
            store.reset();
            // A start takes the table as it is and writes its index.
            store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
            ASSERT_EQ(store->open(name).find("b").size(), 8);
            if (!sameRun) {
                store.reset();
            }
            moveBToA(path);
            keepTime(path, behind);
            if (!sameRun) {
                store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
            }
            EXPECT_EQ(roads[road].second(*store), told[road]);
        }
    }
}

// On a disk that keeps no time of its own for a change (exFAT: the system gives the time of change, which a
// copy may keep), the table changed `before` seconds before its index is made, by the disk's clock, which
// counts in whole seconds here; another program then moves school b's rows to school a, keeping size and
// time. What the next start finds of a and of b, looked up in that order or, `bFirst`, the other way.
using Found = std::pair<std::size_t, std::size_t>;
Found movedOnADiskWithoutTimesOfItsOwn(const support::ExfatDisk& disk, std::time_t before,
                                       bool bFirst = false) {
    const QString root = disk.path() + "/Morvel";
    const QString name = "data/t";
    const QString path = root + "/" + name + ".dbf";
    std::optional<Store> store(std::in_place, root, StoreOptions{FileSystem::unsynced()});
    Transaction filling(*store);
    appendTwo(filling.create(name, schoolSchema()));
    filling.commit();
    store.reset();
    struct stat changed {};
    EXPECT_EQ(::stat(QFile::encodeName(path), &changed), 0);
    changed.st_mtim = {std::time(nullptr) - before, 0};
    keepTime(path, changed);
    EXPECT_EQ(::stat(QFile::encodeName(path), &changed), 0);
    store.emplace(root, StoreOptions{FileSystem::unsynced()});
    store->reindex(name);
    store.reset();
    moveBToA(path);
    keepTime(path, changed);
    struct stat after {};
    EXPECT_EQ(::stat(QFile::encodeName(path), &after), 0);
    EXPECT_EQ(after.st_ctim.tv_sec, changed.st_ctim.tv_sec) << "this disk keeps a time of its own";
    store.emplace(root, StoreOptions{FileSystem::unsynced()});
    if (bFirst) {
        const std::size_t b = store->open(name).find("b").size();
        return {store->open(name).find("a").size(), b};
    }
    const std::size_t a = store->open(name).find("a").size();
    return {a, store->open(name).find("b").size()};
}

// An index made within the step of its table's clock is checked at the next start.
TEST(CoarseClock, AnIndexMadeWithinTheStepOfItsTableIsCheckedOnADiskWithoutTimesOfItsOwn) {
    const support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    EXPECT_EQ(movedOnADiskWithoutTimesOfItsOwn(disk, 1), Found(8, 0));
}

// Long after, the index is trusted, but a lookup that finds a row whose key is not the one asked for
// rebuilds it.
TEST(CoarseClock, ALookupThatFindsAnotherKeyRebuildsTheIndexOnADiskWithoutTimesOfItsOwn) {
    const support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    EXPECT_EQ(movedOnADiskWithoutTimesOfItsOwn(disk, 60, true), Found(8, 0));
}

// An index made long after is checked too, as a copy that keeps times may still have put other rows in its
// place: the rows of a, which the index has none of, are found.
TEST(CoarseClock, AnIndexMadeLongAfterItsTableIsCheckedOnADiskWithoutTimesOfItsOwn) {
    const support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    EXPECT_EQ(movedOnADiskWithoutTimesOfItsOwn(disk, 60), Found(8, 0));
}

// On a disk whose clock runs five seconds behind the PC's and counts in seconds, another program writes the
// table, and an index is made of it; within that second it moves school b's rows to school a, and the table
// keeps its size and time. The next start checks the index, as the disk's own times tell it to.
TEST(CoarseClock, AnIndexOnADiskWhoseClockRunsBehindIsCheckedWithinItsStep) {
    const support::ExfatDisk disk(32, 5);
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QString root = disk.path() + "/Morvel";
    const QString name = "data/t";
    const QString path = root + "/" + name + ".dbf";
    std::optional<Store> store(std::in_place, root, StoreOptions{FileSystem::unsynced()});
    Transaction filling(*store);
    appendTwo(filling.create(name, schoolSchema()));
    filling.commit();
    store.reset();
    writeFile(path, readFile(path));
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(path), &written), 0);
    ASSERT_LE(written.st_mtim.tv_sec, std::time(nullptr) - 4) << "the disk's clock runs behind";

    store.emplace(root, StoreOptions{FileSystem::unsynced()});
    ASSERT_EQ(store->open(name).find("b").size(), 8);
    store.reset();
    moveBToA(path);
    keepTime(path, written);

    store.emplace(root, StoreOptions{FileSystem::unsynced()});
    EXPECT_EQ(store->open(name).find("a").size(), 8);
    EXPECT_TRUE(store->open(name).find("b").empty());
}

// Table t of a new store in `folder`, with the rows of schools a and b.
void createTwo(const QString& folder) {
    Store store(folder, {FileSystem::unsynced()});
    Transaction filling(store);
    appendTwo(filling.create("t", schoolSchema()));
    filling.commit();
}

// The step of the disk's clock, to the nanosecond: an index made by then may describe another state of its
// table, one made later cannot.
TEST(CoarseClock, AnIndexIsRacyWithinTheStepOfItsTablesChange) {
    const QTemporaryDir folder;
    createTwo(folder.path());
    const Snapshot table(folder.filePath("t.dbf"), "t",
                         [](const Schema& schema) { return schema.keyNames(); });
    const auto index = Index::build(table);
    const std::int64_t changed = table.stamp().statusChanged;
    EXPECT_TRUE(index->racy(table, changed - 1));
    EXPECT_TRUE(index->racy(table, changed + kClockStep / 2));
    EXPECT_TRUE(index->racy(table, changed + kClockStep - 1));
    EXPECT_FALSE(index->racy(table, changed + kClockStep));
    EXPECT_FALSE(index->racy(table, changed + 3 * kClockStep));
}

// A table opened within the step of its change whose index is written seconds later, as a long rebuild
// writes it: the index says when the table was seen, not when it was written, and so stays racy.
TEST(CoarseClock, AnIndexIsSeenWhenItsTableWasOpenedNotWhenItWasWritten) {
    const QTemporaryDir folder;
    createTwo(folder.path());
    const QString path = folder.filePath("t.dbf");
    const Snapshot table(
        path, "t", [](const Schema& schema) { return schema.keyNames(); }, FileSystem::unsynced());
    std::this_thread::sleep_for(std::chrono::nanoseconds(kClockStep + 100'000'000));
    table.reindex();
    const auto index = Index::load(Snapshot::indexPath(path), table);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->racy(table));
}

// A save leaves its tables' indexes as the disk's clock had passed their times of status change when they
// were taken: the next start trusts each without a pass over its table, yet finds the rows that another
// program moves after the save, keeping size and time of change. On a disk that the store's folder does not
// share, whose clock it cannot show, the next start checks the index, as it does where the clock is not read.
TEST(CoarseClock, AnIndexThatASaveLeavesIsTrustedWhereTheDisksClockHadPassedItsTable) {
    struct Apart : CountingFileSystem {
        bool sameDisk(const QString&, const QString&) override { return false; }
    };
    const QString name = "data/t";
    const std::pair<const char*, std::function<void(Store&, TableEdit&)>> saves[] = {
        {"figures changed", [](Store&, TableEdit& table) { table.replace("c", {school("c", 99)}); }},
        {"a school added", [](Store&, TableEdit& table) { table.append(school("d", 30)); }},
        {"a row given another code",
         [&](Store& store, TableEdit& table) {
             table.update(store.open(name).find("b")[0], school("e", 10));
         }},
        {"the table written anew",
         [](Store&, TableEdit& table) {
             table.clear();
             appendTwo(table);
         }},
    };
    for (const bool shared : {true, false}) {
        for (const auto& [what, save] : saves) {
            SCOPED_TRACE(std::string(what) + (shared ? "" : ", on another disk than the store's folder"));
            const QTemporaryDir folder;
            const QString path = folder.filePath(name + ".dbf");
            const auto disk = [&]() -> std::shared_ptr<CountingFileSystem> {
                return shared ? std::make_shared<CountingFileSystem>() : std::make_shared<Apart>();
            };
            std::optional<Store> store(std::in_place, folder.path(), StoreOptions{disk()});
            Transaction filling(*store);
            appendTwo(filling.create(name, schoolSchema()));
            filling.commit();
            Transaction saving(*store);
            save(*store, saving.edit(name));
            saving.commit();
            store.reset();

            const Snapshot table(path, "t", [](const Schema& schema) { return schema.keyNames(); });
            const auto index = Index::load(Snapshot::indexPath(path), table);
            ASSERT_TRUE(index);
            EXPECT_EQ(index->racy(table), !shared);
            // A check would mark the index as checked.
            const auto next = disk();
            store.emplace(folder.path(), StoreOptions{next});
            EXPECT_EQ(store->open(name).find("c").size(),
                      std::string_view(what) == "figures changed" ? 1 : 8);
            EXPECT_EQ(next->written > 0, !shared);
            store.reset();

            struct stat saved {};
            ASSERT_EQ(::stat(QFile::encodeName(path), &saved), 0);
            moveBToA(path);
            keepTime(path, saved);
            store.emplace(folder.path(), StoreOptions{disk()});
            EXPECT_EQ(store->open(name).find("a").size(), 8);
            EXPECT_TRUE(store->open(name).find("b").empty());
        }
    }
}

// The disk's clock, read before the table was seen, that shows a time past the table's time of status change,
// to the nanosecond: any later change of the table shows in its stamp, and its index need not be checked. The
// same time may be a clock that had not moved on since, and a reading taken after the table was seen tells
// nothing of what changed before it.
TEST(CoarseClock, AnIndexIsRacyUnlessTheClockWasReadPastItsTableBeforeItWasSeen) {
    const QTemporaryDir folder;
    createTwo(folder.path());
    const QString path = folder.filePath("t.dbf");
    struct Case {
        const char* what;
        std::int64_t past;
        bool readAfter;
        bool racy;
    };
    const Case cases[] = {
        {"a nanosecond before", -1, false, true},
        {"at the same time", 0, false, true},
        {"a nanosecond after", 1, false, false},
        {"a step after", kClockStep, false, false},
        {"a nanosecond after, read once the table was seen", 1, true, true},
    };
    for (const Case& reading : cases) {
        SCOPED_TRACE(reading.what);
        const Snapshot table(
            path, "t", [](const Schema& schema) { return schema.keyNames(); }, FileSystem::unsynced());
        const std::int64_t changed = table.stamp().statusChanged;
        table.takeClockReading({changed + reading.past, table.opened() + (reading.readAfter ? 1 : 0)});
        table.reindex();
        const auto index = Index::load(Snapshot::indexPath(path), table);
        ASSERT_TRUE(index);
        // Seen within the step, where only the reading can tell.
        EXPECT_EQ(index->racy(table, changed), reading.racy);
        EXPECT_EQ(index->racy(table, changed + kClockStep), false);
    }
}

// On a disk that keeps no time of status change of its own, a save leaves its index to be checked at the
// next start, which finds the rows that another program moved since, keeping size and time.
TEST(CoarseClock, AnIndexThatASaveLeavesIsCheckedOnADiskWithoutTimesOfItsOwn) {
    const support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QString root = disk.path() + "/Morvel";
    const QString name = "data/t";
    const QString path = root + "/" + name + ".dbf";
    std::optional<Store> store(std::in_place, root, StoreOptions{FileSystem::unsynced()});
    Transaction filling(*store);
    appendTwo(filling.create(name, schoolSchema()));
    filling.commit();
    Transaction saving(*store);
    saving.edit(name).replace("c", {school("c", 99)});
    saving.commit();
    store.reset();
    const Snapshot table(path, "t", [](const Schema& schema) { return schema.keyNames(); });
    const auto index = Index::load(Snapshot::indexPath(path), table);
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->racy(table, table.stamp().statusChanged + kClockStep));

    struct stat saved {};
    ASSERT_EQ(::stat(QFile::encodeName(path), &saved), 0);
    moveBToA(path);
    keepTime(path, saved);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path), &after), 0);
    EXPECT_EQ(after.st_ctim.tv_sec, saved.st_ctim.tv_sec) << "this disk keeps a time of its own";
    store.emplace(root, StoreOptions{FileSystem::unsynced()});
    EXPECT_EQ(store->open(name).find("a").size(), 8);
    EXPECT_TRUE(store->open(name).find("b").empty());
}

// On a disk whose clock counts in seconds, a save and another program's move of school b's rows to school a
// after it, keeping size and time of change, may fall in one second: the next start finds the rows as they
// are. Where they fell in one second, the disk's clock cannot have shown a time past the table's.
TEST(CoarseClock, AnIndexThatASaveLeavesIsCheckedWithinTheSecondOnADiskThatCountsInSeconds) {
    const support::SecondsDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QString name = "data/t";
    bool withinTheSecond = false;
    for (int attempt = 0; attempt < 5 && !withinTheSecond; ++attempt) {
        const QString root = disk.path() + "/Morvel" + QString::number(attempt);
        const QString path = root + "/" + name + ".dbf";
        std::optional<Store> store(std::in_place, root, StoreOptions{FileSystem::unsynced()});
        Transaction filling(*store);
        appendTwo(filling.create(name, schoolSchema()));
        filling.commit();
        Transaction saving(*store);
        saving.edit(name).replace("c", {school("c", 99)});
        saving.commit();
        store.reset();
        struct stat saved {};
        ASSERT_EQ(::stat(QFile::encodeName(path), &saved), 0);
        ASSERT_EQ(saved.st_ctim.tv_nsec, 0) << "this disk counts more finely";
        moveBToA(path);
        keepTime(path, saved);
        struct stat moved {};
        ASSERT_EQ(::stat(QFile::encodeName(path), &moved), 0);
        // A move in a later second shows in the table's stamp anyway.
        withinTheSecond = moved.st_ctim.tv_sec == saved.st_ctim.tv_sec;
        if (withinTheSecond) {
            const Snapshot table(path, "t", [](const Schema& schema) { return schema.keyNames(); });
            const auto index = Index::load(Snapshot::indexPath(path), table);
            ASSERT_TRUE(index);
            EXPECT_TRUE(index->racy(table));
        }
        store.emplace(root, StoreOptions{FileSystem::unsynced()});
        EXPECT_EQ(store->open(name).find("a").size(), 8);
        EXPECT_TRUE(store->open(name).find("b").empty());
    }
    EXPECT_TRUE(withinTheSecond) << "no save and move fell in one second";
}

// 3,000 schools in data/t and one in data/u.
void fillTwo(Store& store) {
    Transaction filling(store);
    appendSchools(filling.create("data/t", schoolSchema()), 3000);
    appendSchools(filling.create("data/u", schoolSchema()), 1);
    filling.commit();
}

// What reading data/t, as the form, a sum and a receipt read it, and then saving the sum, tell.
std::string readAndSave(Store& store, const Table& table) {
    std::string said;
    const auto tell = [&](const char* what, const std::function<void()>& step) {
        said += std::string(what) + ": ";
        try {
            step();
            said += "done\n";
        } catch (const Error& error) {
            said += error.message().toStdString() + "\n";
        }
    };
    tell("form", [&] { table.find("s02500"); });
    // A sum walks every row, and says what it could not read before it saves.
    tell("sum", [&] {
        for (const RecordView row : table) {
            row.number("x1");
        }
        table.checkRead();
    });
    // A receipt's walk, whose failure nothing has told, and its save.
    tell("receipt", [&] {
        for (const RecordView row : table) {
            row.number("x1");
        }
        Transaction saving(store);
        saving.edit("data/u").replace("s00000", {school("s00000", 5)});
        saving.commit();
    });
    tell("another table", [&] { (void)store.open("data/u").find("s00000").size(); });
    tell("the next save", [&] {
        Transaction saving(store);
        saving.edit("data/u").replace("s00000", {school("s00000", 6)});
        saving.commit();
    });
    return said;
}

std::string toldOf(const std::string& reason) {
    const std::string failure = "无法读取 \\Morvel\\data\\t.dbf：" + reason + "。\n";
    return "form: " + failure + "sum: " + failure + "receipt: " + failure +
           "another table: done\nthe next save: done\n";
}

// A read of a table's file that fails, past the end where another program has shortened it, or on a disk
// that has gone (a stick pulled out), gives words that name the table and why, never the end of the program;
// nothing is saved of what was read, and the rest goes on.
TEST(FailingReads, AreWordsThatNameTheTable) {
    const QTemporaryDir folder;
    std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
    fillTwo(*store);
    const Table table = store->open("data/t");
    ASSERT_EQ(::truncate(QFile::encodeName(folder.filePath("data/t.dbf")), headerSize() + 100), 0);
    EXPECT_EQ(readAndSave(*store, table),
              toldOf("它在使用中被别的程序截短了，请先退出那个程序，再核对最近输入的数据"));
}

TEST(FailingReads, OnADiskThatWentAwayAreWordsThatNameTheTable) {
    support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QString root = disk.path() + "/Morvel";
    std::optional<Store> store(std::in_place, root, StoreOptions{});
    fillTwo(*store);
    // Long since changed, so that no start checks them against their indexes.
    for (const char* name : {"data/t", "data/u"}) {
        const QString path = root + '/' + name + ".dbf";
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path), &status), 0);
        status.st_mtim.tv_sec -= 60;
        keepTime(path, status);
        store->reindex(name);
    }
    store.reset();
    // Out of the system's cache, so that a read goes to the disk: also after the opening, whose check of the
    // index on such a disk reads the table.
    const auto uncache = [&] {
        for (const char* file : {"data/t.dbf", "data/t.cdx", "data/u.dbf", "data/u.cdx"}) {
            const int descriptor = ::open(QFile::encodeName(root + '/' + file), O_RDONLY);
            ASSERT_GE(descriptor, 0);
            ASSERT_EQ(::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED), 0);
            ::close(descriptor);
        }
    };
    uncache();
    store.emplace(root, StoreOptions{FileSystem::unsynced()});
    const Table table = store->open("data/t");
    uncache();
    disk.pull();
    const std::string reason = "磁盘读写出错，可能已被拔出或已损坏，请检查磁盘后再试。\n";
    const std::string t = "无法读取 \\Morvel\\data\\t.dbf：" + reason;
    const std::string u = "无法读取 \\Morvel\\data\\u.dbf：" + reason;
    EXPECT_EQ(readAndSave(*store, table),
              "form: " + t + "sum: " + t + "receipt: " + t + "another table: " + u + "the next save: " + u);
}

// A sum that walks a table whose read failed, again after the failure was told once, as a list or a form
// that keeps the table open does, and saves what it counted into another table: each walk says what it
// could not read, and nothing is saved of the zeros; walks of what a lookup found do too.
TEST(FailingReads, EveryWalkSaysSoAndNoSumOfTheZerosIsSaved) {
    const QTemporaryDir folder;
    std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
    fillTwo(*store);
    const Table table = store->open("data/t");
    const RecordList all = table.ordered();
    ASSERT_EQ(::truncate(QFile::encodeName(folder.filePath("data/t.dbf")), headerSize() + 100), 0);
    const std::string failure =
        "无法读取 "
        "\\Morvel\\data\\t.dbf：它在使用中被别的程序截短了，请先退出那个程序，再核对最近输入的数据。";
    const auto countAndSave = [&](const std::function<Decimal()>& count) {
        try {
            const Decimal total = count();
            Transaction saving(*store);
            saving.edit("data/u").replace("s00000",
                                          {school("s00000", static_cast<int>(total.whole() % 1000) + 1)});
            saving.commit();
            return std::string("saved");
        } catch (const Error& error) {
            return error.message().toStdString();
        }
    };
    const auto sum = [](const auto& rows) {
        return [&rows] {
            Decimal total;
            for (const RecordView row : rows) {
                total = total + row.number("x1");
            }
            return total;
        };
    };
    // A look at one row that a lookup found before, whose failure nothing has told: the commit tells it.
    EXPECT_EQ(countAndSave([&] { return all.back().number("x1"); }), failure);
    EXPECT_EQ(countAndSave(sum(all)), failure);
    EXPECT_THROW(table.checkRead(), Error);
    EXPECT_EQ(countAndSave(sum(all)), failure);
    EXPECT_EQ(countAndSave(sum(table)), failure);
    EXPECT_EQ(lines(store->open("data/u").find("s00000")), Lines{"s00000=0"});
}

// A table read for a sum and let go before the sum is saved, its read having failed unseen, and then written
// whole again by the other program: the save refuses all the same.
TEST(FailingReads, AReadLetGoBeforeTheSaveIsToldByIt) {
    const QTemporaryDir folder;
    Store store(folder.path(), {FileSystem::unsynced()});
    fillTwo(store);
    const QString path = folder.filePath("data/t.dbf");
    const QByteArray whole = readFile(path);
    Decimal last;
    {
        const RecordList all = store.open("data/t").ordered();
        ASSERT_EQ(::truncate(QFile::encodeName(path), headerSize() + 100), 0);
        last = all.back().number("x1");
    }
    writeFile(path, whole);
    EXPECT_EQ(store.open("data/t").size(), 3000);
    std::string said = "saved";
    try {
        Transaction saving(store);
        saving.edit("data/u").replace("s00000", {school("s00000", static_cast<int>(last.whole()) + 1)});
        saving.commit();
    } catch (const Error& error) {
        said = error.message().toStdString();
    }
    // Why, the file being whole again by then, is no longer known.
    EXPECT_TRUE(said.starts_with("无法读取 \\Morvel\\data\\t.dbf：")) << said;
}

// Threads that walk one table at once, as a list's workers and an export's do, each meet the failed read and
// say so, whichever of them met it first.
TEST(FailingReads, ThreadsThatWalkATableAtOnceEachSaySo) {
    const QTemporaryDir folder;
    Store store(folder.path(), {FileSystem::unsynced()});
    fillTwo(store);
    const Table table = store.open("data/t");
    const RecordList all = table.ordered();
    ASSERT_EQ(::truncate(QFile::encodeName(folder.filePath("data/t.dbf")), headerSize() + 100), 0);
    std::vector<std::string> said(4);
    {
        std::vector<std::jthread> walkers;
        for (std::string& words : said) {
            walkers.emplace_back([&] {
                try {
                    for (const RecordView row : all) {
                        row.number("x1");
                    }
                    words = "walked";
                } catch (const Error& error) {
                    words = error.message().toStdString();
                }
            });
        }
    }
    const std::string failure =
        "无法读取 "
        "\\Morvel\\data\\t.dbf：它在使用中被别的程序截短了，请先退出那个程序，再核对最近输入的数据。";
    EXPECT_EQ(said, std::vector<std::string>(4, failure));
}

// Where only the last row's figures lie past the end of a table that another program has shortened, a walk
// meets no damage on the way, yet what it read of that row is zeros: the walk says so at its end.
TEST(FailingReads, AWalkWhoseLastRowFailedSaysSoAtItsEnd) {
    constexpr std::size_t page = 4096;
    const std::size_t rowSize = schoolSchema().recordSize();
    // So many rows that the last one begins before a page's end and ends after it, in its figure.
    int rows = 100;
    const auto lastRow = [&] { return static_cast<std::size_t>(headerSize()) + (rows - 1) * rowSize; };
    while (lastRow() % page < page - rowSize + 1) {
        ++rows;
    }
    const QTemporaryDir folder;
    Store store(folder.path(), {FileSystem::unsynced()});
    Transaction filling(store);
    appendSchools(filling.create("data/t", schoolSchema()), rows);
    filling.commit();
    const Table table = store.open("data/t");
    const auto shortened = static_cast<off_t>((lastRow() / page + 1) * page);
    ASSERT_EQ(::truncate(QFile::encodeName(folder.filePath("data/t.dbf")), shortened), 0);
    std::string said = "walked";
    try {
        for (const RecordView row : table) {
            row.number("x1");
        }
    } catch (const Error& error) {
        said = error.message().toStdString();
    }
    EXPECT_EQ(said,
              "无法读取 "
              "\\Morvel\\data\\t.dbf：它在使用中被别的程序截短了，请先退出那个程序，再核对最近输入的数据。");
}

// Two spellings of one name, ours among them or not: the store says so, of the place, before it reads a
// thing; and a table written anew leaves none beside it.
TEST(LetterCase, TwoSpellingsAreToldWhicheverIsOurs) {
    const QString name = "data/ye/yedata/yxj2";
    const auto laidOut = [&](const QTemporaryDir& folder) {
        Store store(folder.path(), {FileSystem::unsynced()});
        Transaction filling(store);
        appendSchools(filling.create(name, schoolSchema()), 3);
        filling.commit();
    };
    const std::pair<const char*, std::function<void(const QString&)>> copies[] = {
        {"\\Morvel\\data 有几个",
         [](const QString& root) {
             ASSERT_TRUE(QDir(root).rename("data", "DATA"));
             ASSERT_TRUE(QDir(root).mkdir("data"));
         }},
        {"\\Morvel\\data 有几个", [](const QString& root) { ASSERT_TRUE(QDir(root).mkpath("DATA/YE")); }},
        {"\\Morvel\\data\\ye\\yedata 有几个",
         [](const QString& root) { ASSERT_TRUE(QDir(root).mkpath("data/ye/YEDATA")); }},
        {"\\Morvel\\data\\ye\\yedata\\yxj2.dbf 有几个",
         [&](const QString& root) {
             ASSERT_TRUE(QFile::copy(root + '/' + name + ".dbf", root + "/data/ye/yedata/YXJ2.DBF"));
         }},
    };
    for (const auto& [said, copy] : copies) {
        SCOPED_TRACE(said);
        const QTemporaryDir folder;
        laidOut(folder);
        copy(folder.path());
        Store store(folder.path(), {FileSystem::unsynced()});
        const std::string several =
            "有几个只是字母大小写不同的同名文件或目录，无法确定用哪一个，请只保留其中一个。";
        EXPECT_THAT([&] { store.exists(name); }, failsWith(std::string(said) + "只是字母大小写不同"));
        EXPECT_THAT([&] { store.open(name); }, failsWith(several));
        EXPECT_THAT([&] { store.create(name, schoolSchema()); }, failsWith(several));
    }

    const QTemporaryDir folder;
    laidOut(folder);
    const QString tables = folder.filePath("data/ye/yedata");
    ASSERT_TRUE(QFile::rename(tables + "/yxj2.dbf", tables + "/YXJ2.DBF"));
    ASSERT_TRUE(QFile::rename(tables + "/yxj2.cdx", tables + "/YXJ2.CDX"));
    Store store(folder.path(), {FileSystem::unsynced()});
    Transaction checking(store);
    appendSchools(checking.create(name, schoolSchema()), 5);
    checking.commit();
    EXPECT_EQ(QDir(tables).entryList(QDir::Files), QStringList({"yxj2.cdx", "yxj2.dbf"}));
    EXPECT_EQ(store.open(name).size(), 5);
}

}  // namespace
}  // namespace morvel::store
