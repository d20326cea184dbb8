/*
 * Makes one fixed change to six tables again and again, each time with the file system failing one
 * operation later, and checks that the tables are then wholly in the old state or wholly in the
 * new. The fixture first records both states from a run without faults. Each round fills a fresh
 * root, arms the fault, makes the change and opens the store again. The first round in which no
 * fault strikes has passed the last operation and ends that sweep.
 */
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cerrno>

#include "store/fixture.h"
#include "support/faulty_file_system.h"

namespace morvel::store {
namespace {

using support::FaultyFileSystem;
using Fault = FaultyFileSystem::Fault;

// Runs before any fault is armed. The sizes matter to how a removal is carried out: from 400 rows
// a few are erased in place, while a table of 20 is written anew. b/c/created is left out, so that
// the change has to create it.
void fill(Store& store) {
    Transaction transaction(store);
    appendSchools(transaction.create("a/patched", schoolSchema()), 400);
    appendSchools(transaction.create("a/erased", schoolSchema()), 400);
    appendSchools(transaction.create("a/packed", schoolSchema()), 20);
    appendSchools(transaction.create("rewritten", schoolSchema()), 5);
    appendSchools(transaction.create("a/rekeyed", schoolSchema()), 400);
    transaction.commit();
    // An index whose overlay already has an entry, as the commit finds it.
    store.reindex("a/rekeyed");
    const Table rekeyed = store.open("a/rekeyed");
    Transaction rekeying(store);
    // s00100 becomes t00100, which the change later looks up and moves once more, so that it meets
    // a key that was itself moved.
    rekeying.edit("a/rekeyed").update(rekeyed.find("s00100")[0], school("t00100", -1));
    rekeying.commit();
}

// Every way of changing a table at once. False if the commit reports failure, with `message`.
bool change(Store& store, QString* message = nullptr) {
    try {
        Transaction transaction(store);
        TableEdit& patched = transaction.edit("a/patched");
        patched.replace("s00003", {school("s00003", -3)});
        patched.removePrefix("s0002");
        patched.append(school("added", 1));
        transaction.edit("a/packed").removePrefix("s0001");
        transaction.edit("a/erased").removePrefix("s0002");
        appendSchools(transaction.rewrite("rewritten"), 1300);
        appendSchools(transaction.create("b/c/created", schoolSchema()), 2);
        const Table rekeyed = store.open("a/rekeyed");
        TableEdit& moved = transaction.edit("a/rekeyed");
        // One row moves to a code that no row has, the other to s00050, which a row already has: a
        // lookup of s00050 then gives two rows.
        moved.update(rekeyed.find("s00200")[0], school("t00200", -2));
        moved.update(rekeyed.find("t00100")[0], school("s00050", -1));
        transaction.commit();
        return true;
    } catch (const Error& error) {
        if (message) {
            *message = error.message();
        }
        return false;
    }
}

// What a reader gets, as lines to compare: rows in key order, and a note where a table has no
// index. A table that does not exist adds nothing, as b/c/created in the old state.
Lines state(Store& store) {
    Lines all;
    for (const char* name : {"a/patched", "a/erased", "a/packed", "rewritten", "b/c/created", "a/rekeyed"}) {
        if (store.exists(name)) {
            const Table table = store.open(name);
            all.push_back(name + std::string(table.hasIndex() ? "" : " without index"));
            std::ranges::copy(lines(table.ordered()), std::back_inserter(all));
        }
    }
    const Table rekeyed = store.open("a/rekeyed");
    // Lookups go by key, where an old index entry would show. In the old state t00100 gives one
    // row and s00100 none; in the new, t00100 and s00200 give none and t00200 gives one.
    for (const char* code : {"s00050", "s00100", "t00100", "s00200", "t00200"}) {
        all.push_back(code + std::string(":"));
        std::ranges::copy(lines(rekeyed.find(code)), std::back_inserter(all));
    }
    return all;
}

class CrashTest : public testing::Test {
protected:
    CrashTest() {
        QTemporaryDir folder;
        Store store(folder.path(), {FileSystem::unsynced()});
        fill(store);
        before = state(store);
        change(store);
        after = state(store);
    }

    // Also shows that the store goes on working.
    void expectWhole(const QString& root, bool reportedDone) {
        Store store(root, {FileSystem::unsynced()});
        const Lines found = state(store);
        // A change reported as done must be there; after one that was not, either state is whole.
        EXPECT_TRUE(found == after || (found == before && !reportedDone));
        EXPECT_TRUE(QDir(root + "/.store").isEmpty());
        for (const char* file : {"/a/erased.dbf", "/a/erased.cdx", "/a/patched.dbf", "/a/patched.cdx"}) {
            // In the new state the removed codes must be gone from the files' bytes, not just
            // marked as deleted.
            EXPECT_TRUE(found == before || !readFile(root + file).contains("s0002")) << file;
        }
        EXPECT_FALSE(QDirIterator(root, {"*.new"}, QDir::Files, QDirIterator::Subdirectories).hasNext());
        // Comes last, as it alters the store: from the old state the same change must now succeed.
        if (found == before) {
            EXPECT_TRUE(change(store) && state(store) == after);
        }
    }

    // Where the folder "a" lies on another disk than the store's own, to which no rename crosses.
    struct OtherDisk : FaultyFileSystem {
        // True if exactly one path contains "/a": a and .store lie on different disks, b/c and
        // .store on the same one.
        static bool crosses(const QString& folder, const QString& other) {
            return folder.contains("/a") != other.contains("/a");
        }
        bool sameDisk(const QString& folder, const QString& other) override {
            return !crosses(folder, other);
        }
        void rename(const QString& from, const QString& to) override {
            // Compares the parent folders, as a file whose own name begins with a would match "/a"
            // too. EXDEV is what the system reports for a rename between disks.
            if (crosses(QFileInfo(from).path(), QFileInfo(to).path())) {
                throw FileError("写入", to, EXDEV);
            }
            FaultyFileSystem::rename(from, to);
        }
    };

    // A root with the tables filled, whose file system gives `fault` at the numbered operation from then on.
    struct FaultyRoot {
        FaultyRoot(Fault fault, int operation, bool otherDisk)
            : files(otherDisk ? std::make_shared<OtherDisk>() : std::make_shared<FaultyFileSystem>()),
              store(std::in_place, root.path(), StoreOptions{files}) {
            fill(*store);
            // Armed only after the filling, so that the operations are counted from the change on.
            files->arm(root.path(), fault, operation);
        }

        QTemporaryDir root;
        std::shared_ptr<FaultyFileSystem> files;
        std::optional<Store> store;
    };

    Lines before;
    Lines after;
};

TEST_F(CrashTest, KillAtAnyOperationLeavesTheOldStateOrTheNew) {
    ASSERT_NE(before, after);
    for (int operation = 0, otherDisk = 0; otherDisk < 2; ++operation) {
        SCOPED_TRACE(testing::Message() << operation << (otherDisk ? " with a on another disk" : ""));
        FaultyRoot faulty(Fault::Kill, operation, otherDisk);
        const bool done = change(*faulty.store);
        faulty.store.reset();

        // A power cut may lose contents, folder entries or both. The root itself is the case where
        // neither is lost; it is checked last, because expectWhole alters what it opens and the
        // copies are taken from it.
        for (const auto& [losesContents, losesEntries] :
             {std::pair{true, true}, {true, false}, {false, true}}) {
            QTemporaryDir copy;
            faulty.files->copyAfterPowerCut(copy.path(), losesContents, losesEntries);
            expectWhole(copy.path(), done);
        }
        expectWhole(faulty.root.path(), done);
        if (!faulty.files->struck()) {
            // Guards against a sweep that ends early and so proves little. The -1 becomes 0 at the
            // loop's own step, for the second sweep.
            EXPECT_GT(operation, 30);
            operation = -1;
            ++otherDisk;
        }
    }
}

// Here the program lives on after the error, so the store that is still open must read the right
// state even before the next start does. A fault may strike and the change still be reported as
// done, if the new state is there.
TEST_F(CrashTest, ErrorAtAnyOperationIsReportedExactlyIfNothingChanged) {
    for (int operation = 0, otherDisk = 0; otherDisk < 2; ++operation) {
        SCOPED_TRACE(testing::Message() << operation << (otherDisk ? " with a on another disk" : ""));
        FaultyRoot faulty(Fault::Error, operation, otherDisk);
        std::optional<Store>& store = faulty.store;
        const QByteArray patchedBefore = readFile(store->filePath("a/patched"));
        QString message;
        const bool done = change(*store, &message);
        if (!faulty.files->struck()) {
            operation = -1;
            ++otherDisk;
            continue;
        }
        // The clerk reads of the tables by the names that he knows, never of the store's own files.
        EXPECT_TRUE(done || (message.contains("\\Morvel\\") && message.contains("磁盘故障") &&
                             !message.contains(faulty.root.path()) && !message.contains(".store")))
            << message.toStdString();
        // A failure that costs all the tables names every one of them.
        EXPECT_FALSE(message.contains("等")) << message.toStdString();
        // This mark parts the names in a Chinese list, so a message that has it names several
        // tables. The word refused above, "and others", would cut such a list short.
        if (message.contains("、")) {
            for (const char* table :
                 {"patched.dbf", "erased.dbf", "packed.dbf", "rewritten.dbf", "created.dbf"}) {
                EXPECT_TRUE(message.contains(table)) << message.toStdString();
            }
        }
        EXPECT_TRUE(state(*store) == (done ? after : before));
        EXPECT_TRUE(done || readFile(store->filePath("a/patched")) == patchedBefore);
        store.reset();
        expectWhole(faulty.root.path(), done);
    }
}

// An index that cannot be written after a removal does not stay behind with the removed key, whether the
// record was erased in place or its table, a small one, was written anew, or the table was cleared.
TEST(IndexFault, LeavesNoOldIndexWithTheRemovedKey) {
    const std::pair<int, bool> cases[] = {{400, false}, {20, false}, {400, true}};
    for (const auto& [schools, clearing] : cases) {
        for (int operation = 0;; ++operation) {
            SCOPED_TRACE(testing::Message()
                         << schools << " schools, " << (clearing ? "cleared" : "one removed")
                         << ", operation " << operation);
            const QTemporaryDir root;
            const auto files = std::make_shared<FaultyFileSystem>();
            Store store(root.path(), {files});
            store.create("t", schoolSchema());
            Transaction transaction(store);
            appendSchools(transaction.edit("t"), schools);
            transaction.commit();
            store.reindex("t");
            // Without the key in the index beforehand, its absence later would show nothing.
            ASSERT_TRUE(readFile(root.filePath("t.cdx")).contains("s00007"));
            files->arm(root.path(), Fault::Error, operation, ".cdx");
            if (clearing) {
                transaction.edit("t").clear();
            } else {
                transaction.edit("t").removeKey("s00007");
            }
            // Stands outside any try: an index that fails must not make the commit throw.
            transaction.commit();
            if (!files->struck()) {
                EXPECT_GT(operation, 0);
                break;
            }
            EXPECT_FALSE(readFile(root.filePath("t.cdx")).contains("s00007"));
            const Table table = store.open("t");
            EXPECT_TRUE(table.find("s00007").empty());
            EXPECT_EQ(table.ordered().size(), clearing ? 0 : schools - 1);
        }
    }
}

}  // namespace
}  // namespace morvel::store
