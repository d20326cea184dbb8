#include <sys/stat.h>
#include <unistd.h>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "store/checksum.h"
#include "store/fixture.h"
#include "store/gbk.h"
#include "store/index.h"
#include "store/record_reader.h"
#include "store/snapshot.h"
#include "support/disks.h"

namespace morvel::store {
namespace {

using StoreTest = StoreFixture;

// Random transactions against a plain list, through packing, index tails and merges.
TEST_F(StoreTest, AgreesWithAModel) {
    std::mt19937 random(7);
    Lines model;
    int serial = 0;
    const auto anyCode = [&] { return std::to_string(100 + random() % 300); };
    const auto codeOf = [](const std::string& line) { return line.substr(0, 3); };
    const auto fresh = [&](const std::string& code) { return school(code.c_str(), ++serial); };
    const auto line = [](const Record& record) { return lines(std::vector{record}).front(); };

    for (int round = 0; round < 150; ++round) {
        const Table before = store.open(name);
        const Lines modelBefore = model;
        commit([&](TableEdit& table) {
            if (!model.empty() && random() % 3 == 0) {
                const std::size_t position = random() % model.size();
                const Record record = fresh(random() % 4 ? codeOf(model[position]) : anyCode());
                table.update(before.stored()[position], record);
                model[position] = line(record);
                return;
            }
            for (int step = random() % 4; step >= 0; --step) {
                for (int count = random() % 25 == 0 ? 2100 : random() % 30; count > 0; --count) {
                    const Record record = fresh(anyCode());
                    table.append(record);
                    model.push_back(line(record));
                }
                const std::string prefix = anyCode().substr(0, random() % 20 == 0 ? 1 : 2 + random() % 2);
                table.removePrefix(prefix);
                std::erase_if(model, [&](const std::string& l) { return l.starts_with(prefix); });
            }
        });
        ASSERT_EQ(lines(before), modelBefore) << round;

        const Table table = store.open(name);
        ASSERT_EQ(lines(table), model) << round;
        ASSERT_EQ(table.size(), model.size());
        Lines expected = model;
        std::ranges::stable_sort(expected, {}, codeOf);
        ASSERT_EQ(lines(table.ordered()), expected) << round;
        const std::string code = anyCode();
        std::erase_if(expected, [&](const std::string& l) { return codeOf(l) != code; });
        ASSERT_EQ(lines(table.find(code.c_str())), expected) << round;
    }
}

TEST_F(StoreTest, ReplaceKeepsStoredOrderAndMatchesWholeKeys) {
    commit([](TableEdit& table) {
        for (const char* code : {"b", "a", "bb", "b"}) {
            table.append(school(code, 1));
        }
    });
    commit([](TableEdit& table) { table.replace("b", {school("b", 2), school("b", 3)}); });
    EXPECT_EQ(lines(store.open(name)), (Lines{"b=2", "a=1", "bb=1", "b=3"}));

    commit([](TableEdit& table) {
        table.replace("b", {school("b", 4), school("b", 5)});
        table.replace("c", {school("c", 6)});
        table.replace("b", {school("b", 7)});
        table.replace("c", {school("c", 8)});
    });
    EXPECT_EQ(lines(store.open(name)), (Lines{"a=1", "bb=1", "b=7", "c=8"}));
    EXPECT_TRUE(store.open(name).find("a     too long").empty());
}

// A record given a new key is found under it, and no longer under its old one, through the index that the
// commit keeps, also beside a removal in the same commit.
TEST_F(StoreTest, ARecordGivenANewKeyIsFoundUnderItAlone) {
    commit([](TableEdit& table) { appendSchools(table, 3000); });
    for (const bool alsoRemoves : {false, true}) {
        const QString old = alsoRemoves ? "s02000" : "s00007";
        const QString moved = alsoRemoves ? "t02000" : "t00007";
        const Table before = store.open(name);
        commit([&](TableEdit& table) {
            const RecordList found = before.find(old);
            ASSERT_EQ(found.size(), 1);
            table.update(found[0], school(moved, -1));
            if (alsoRemoves) {
                EXPECT_EQ(table.removeKey("s02500"), 1);  // a record behind the one rekeyed
            }
        });
        const Table table = store.open(name);
        EXPECT_EQ(lines(table.find(moved)), Lines{moved.toStdString() + "=-1"});
        EXPECT_TRUE(table.find(old).empty());
        EXPECT_EQ(lines(table.find("s00008")), Lines{"s00008=8"});
        EXPECT_EQ(lines(table.ordered()).back(), moved.toStdString() + "=-1") << alsoRemoves;
    }
}

// The index's file as a table standing alone reads it, checked against the table; or null.
std::shared_ptr<const Index> agreeingIndex(const QString& tablePath) {
    const Snapshot table(
        tablePath, "t", [](const Schema& schema) { return schema.keyNames(); }, FileSystem::unsynced());
    auto index = Index::load(Snapshot::indexPath(tablePath), table);
    return index && index->agrees(table) ? index : nullptr;
}

// New keys go to the index's overlay, which its file takes in place, and look-ups merge it with the entries
// before, whose own entries of those records are void, and with the records appended since.
TEST_F(StoreTest, NewKeysAreFoundInTheOverlayBesideTheEntriesAndTheTail) {
    using Moves = std::vector<std::pair<std::string, std::string>>;
    const std::tuple<const char*, std::vector<Moves>, Lines> cases[] = {
        {"behind the last", {{{"s00007", "t00007"}}}, {}},
        {"before the first", {{{"s02000", "a02000"}}}, {}},
        {"to another's key, behind it in stored order", {{{"s01500", "s00007"}}}, {}},
        {"to the key of one behind it", {{{"s00007", "s01500"}}}, {}},
        {"again, and back", {{{"s00010", "t00010"}}, {{"t00010", "u00010"}}, {{"u00010", "s00010"}}}, {}},
        {"some at once, beside records appended under the same keys",
         {{{"s00020", "t00020"}, {"s00021", "t00021"}, {"s02999", "t00020"}}},
         {"t00020", "t00021"}},
        {"one commit after another",
         {{{"s00030", "t00030"}}, {{"s00031", "a00031"}}, {{"s00032", "t00030"}}},
         {}},
    };
    for (const auto& [story, commits, appended] : cases) {
        SCOPED_TRACE(story);
        {
            Transaction filling(store);
            appendSchools(filling.rewrite(name), 3000);
            filling.commit();
        }
        store.reindex(name);
        // Record number -> code and value.
        std::vector<std::pair<std::string, int>> model;
        for (int i = 0; i < 3000; ++i) {
            model.emplace_back(QString("s%1").arg(i, 5, 10, QChar('0')).toStdString(), i);
        }
        for (std::size_t step = 0; step < commits.size(); ++step) {
            const Table before = store.open(name);
            const Lines linesBefore = lines(before.ordered());
            const qint64 sizeBefore = QFile(indexPath).size();
            files->written = 0;
            commit([&](TableEdit& table) {
                for (const auto& [from, to] : commits[step]) {
                    const RecordList found = before.find(from.c_str());
                    ASSERT_EQ(found.size(), 1);
                    const auto moved = std::ranges::find(model, from, &std::pair<std::string, int>::first);
                    table.update(found[0], school(to.c_str(), moved->second));
                    moved->first = to;
                }
                if (step + 1 == commits.size()) {
                    for (const std::string& code : appended) {
                        table.append(school(code.c_str(), -1));
                        model.emplace_back(code, -1);
                    }
                }
            });
            // In place: the overlay and the header, not the index's entries.
            EXPECT_LT(files->written, sizeBefore / 2);
            EXPECT_GE(QFile(indexPath).size(), sizeBefore);
            EXPECT_TRUE(agreeingIndex(tablePath));
            // A table opened before still gives what it had.
            EXPECT_EQ(lines(before.ordered()), linesBefore);
        }
        Lines expected;
        for (const auto& [code, value] : model) {
            expected.push_back(code + '=' + std::to_string(value));
        }
        std::ranges::stable_sort(expected, {}, [](const std::string& line) { return line.substr(0, 6); });
        const Table table = store.open(name);
        EXPECT_EQ(lines(table.ordered()), expected);
        for (const std::string prefix : {"s", "s0000", "s0150", "s02", "t", "t0002", "u", "a"}) {
            Lines part = expected;
            std::erase_if(part, [&](const std::string& line) { return !line.starts_with(prefix); });
            EXPECT_EQ(lines(table.withPrefix(prefix)), part) << prefix;
        }
        for (const auto& moves : commits) {
            for (const auto& [from, to] : moves) {
                Lines under = expected;
                std::erase_if(under, [&](const std::string& line) { return line.substr(0, 6) != from; });
                EXPECT_EQ(lines(table.find(from.c_str())), under) << from;
            }
        }
        // What a rebuild gives.
        store.reindex(name);
        EXPECT_EQ(lines(store.open(name).ordered()), expected);
    }
}

// The overlay holds up to a sixty-fourth of the entries; the commit that would make it larger writes the
// index anew, without one.
TEST_F(StoreTest, TheOverlayIsWrittenAnewOncePastItsShare) {
    for (const auto& [schools, most] : {std::pair{640, 10}, {703, 10}, {704, 11}}) {
        SCOPED_TRACE(schools);
        {
            Transaction filling(store);
            appendSchools(filling.rewrite(name), schools);
            filling.commit();
        }
        store.reindex(name);
        const qint64 whole = QFile(indexPath).size();
        const qint64 perEntry = schoolSchema().keyWidth() + 4 + 4;  // its entry and its record number
        for (int moved = 1; moved <= most + 1; ++moved) {
            const QString from = QString("s%1").arg(moved * 3, 5, 10, QChar('0'));
            const Table before = store.open(name);
            commit([&](TableEdit& table) {
                table.update(before.find(from)[0], school("t" + from.mid(1), moved));
            });
            EXPECT_EQ(QFile(indexPath).size(), moved <= most ? whole + moved * perEntry : whole) << moved;
            const Table table = store.open(name);
            EXPECT_TRUE(table.find(from).empty());
            EXPECT_EQ(lines(table.find("t" + from.mid(1))),
                      Lines{"t" + from.mid(1).toStdString() + '=' + std::to_string(moved)});
            EXPECT_EQ(table.ordered().size(), schools);
            EXPECT_EQ(lines(table.withPrefix("t")).size(), moved);
            EXPECT_TRUE(agreeingIndex(tablePath));
        }
    }
}

TEST_F(StoreTest, ATableGivesTheRecordsAsTheyWereAtOpening) {
    commit([](TableEdit& table) { appendSchools(table, 2000); });
    commit([](TableEdit& table) { table.removeKey("s00700"); });
    const Table table = store.open(name);
    const Lines atOpening = lines(table);
    commit([](TableEdit& table) { table.replace("s01500", {school("s01500", -1)}); });
    EXPECT_EQ(lines(table), atOpening);
}

// Key order follows the file for the first 500 schools and jumps about in it for the rest, and the windows
// keep records of the one before or outgrow it.
TEST_F(StoreTest, ReaderGivesTheRecordsOfAListWhereverTheyLie) {
    commit([](TableEdit& table) {
        const auto add = [&table](int from, int to, int step) {
            for (int i = from; i < to; i += step) {
                table.append(school(QString("s%1").arg(i, 5, 10, QChar('0')), i));
            }
        };
        add(0, 500, 1);
        add(501, 1000, 2);
        add(500, 1000, 2);
    });
    const RecordList ordered = store.open(name).ordered();
    RecordReader reader(ordered);
    const auto bytes = [size = schoolSchema().recordSize()](RecordView record) {
        return std::string_view(record.data(), size);
    };
    for (const auto& [first, end] :
         {std::pair(0, 10), {5, 480}, {470, 520}, {515, 530}, {520, 1000}, {990, 1000}, {0, 1000}, {3, 4}}) {
        reader.read(first, end);
        for (int at = first; at < end; ++at) {
            ASSERT_EQ(bytes(reader[at]), bytes(ordered[at])) << first << '-' << end << " at " << at;
        }
    }
}

TEST_F(StoreTest, SmallChangesWriteLittleAndNoChangeNothing) {
    commit([](TableEdit& table) { appendSchools(table, 5000); });
    files->written = 0;
    commit([](TableEdit& table) { table.replace("s00007", {school("s00007", -1)}); });
    commit([](TableEdit& table) { table.replace("new", {school("new", 1)}); });
    EXPECT_LT(files->written, 2000);
    // A removal blanks its records, through the journal, and writes the index anew without their keys; but
    // not the table.
    files->written = 0;
    commit([](TableEdit& table) { EXPECT_EQ(table.removePrefix("s0001"), 10); });
    EXPECT_EQ(store.open(name).ordered().size(), 4991);
    EXPECT_LT(files->written, QFile(indexPath).size() + 2 * 10 * schoolSchema().recordSize() + 2000);
    // However long a run of removed records, the journal holds it in the room of one, so that a removal of
    // any size erases in place.
    files->written = 0;
    const qint64 tableSize = QFile(tablePath).size();
    commit([](TableEdit& table) { EXPECT_EQ(table.removePrefix("s002"), 100); });
    EXPECT_EQ(store.open(name).ordered().size(), 4891);
    EXPECT_EQ(QFile(tablePath).size(), tableSize);
    EXPECT_LT(files->written, QFile(indexPath).size() + 101 * schoolSchema().recordSize() + 2000);

    files->written = 0;
    commit([](TableEdit& table) {
        table.removeIf([](const RecordView&) { return false; });
        table.replace("new", {school("new", 1)});
    });
    EXPECT_EQ(files->written, 0);

    commit([](TableEdit& table) { table.removeIf([](const RecordView& r) { return r.number("x1") > 99; }); });
    EXPECT_LT(QFile(tablePath).size(), 100 * schoolSchema().recordSize());
}

// The pages of the file that this process has mapped and read, as the system counts them.
qint64 residentBytes(const QString& path) {
    const QByteArray wanted = QFileInfo(path).canonicalFilePath().toUtf8();
    QFile maps("/proc/self/smaps");
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly | QIODevice::Text));
    qint64 kilobytes = 0;
    bool ofFile = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (!line.isEmpty() && !line.contains(':')) {
            continue;
        }
        if (line.contains('-') && line.indexOf('-') < line.indexOf(' ')) {
            ofFile = line.endsWith(" " + wanted);
        } else if (ofFile && line.startsWith("Rss:")) {
            kilobytes += line.mid(4).trimmed().split(' ').front().toLongLong();
        }
    }
    return kilobytes * 1024;
}

// A form saves one school's records and leaves through the purge; the next one reads another school. None
// of them reads the whole table: not the same start, which knows the index that the save wrote, nor the next
// one, which checks that index against the table since the save was within its disk's clock step.
TEST(ResidentPages, FormsReadOnlyTheRecordsTheyNeed) {
    const QTemporaryDir folder;
    const QString name = "data/pz/pxj2";
    const QString path = folder.filePath(name + ".dbf");
    std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
    const auto commit = [&](const std::function<void(TableEdit&)>& change) {
        Transaction transaction(*store);
        change(transaction.edit(name));
        transaction.commit();
    };
    store->create(name, schoolSchema());
    commit([](TableEdit& table) { appendSchools(table, 20000); });
    const qint64 tableSize = QFile(path).size();
    const auto readsLittle = [&](int value) {
        EXPECT_EQ(lines(store->open(name).find("s12345")), Lines{"s12345=12345"});
        EXPECT_EQ(lines(store->open(name).find("s00007")), Lines{"s00007=" + std::to_string(value)});
        EXPECT_LT(residentBytes(path), tableSize / 4);
    };
    for (const int value : {-1, -2}) {
        commit([&](TableEdit& table) { table.replace("s00007", {school("s00007", value)}); });
        commit([](TableEdit& table) { table.replace("new", {school("new", 1)}); });
        commit([](TableEdit& table) { table.purge(); });
        readsLittle(value);
    }
    store.reset();
    store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
    commit([](TableEdit& table) { table.purge(); });
    readsLittle(-2);
}

// The commit of a table and its index tells how far it is, in steps of a few thousand records where it
// passes over them: while a table is written anew and while an index is built.
TEST_F(StoreTest, ACommitTellsHowFarItIsWithinEachStep) {
    const auto commitTelling = [this](const std::function<void(TableEdit&)>& change) {
        std::vector<double> shares;
        Transaction transaction(store);
        change(transaction.edit(name));
        transaction.commit([&](const QString& table, double done) {
            EXPECT_EQ(table, name);
            shares.push_back(done);
        });
        EXPECT_TRUE(std::ranges::is_sorted(shares));
        EXPECT_EQ(shares.back(), 1);
        return shares;
    };
    const auto within = [](const std::vector<double>& shares, double from, double to) {
        return std::ranges::count_if(shares, [&](double share) { return share > from && share < to; });
    };
    // Appended, put in its place, then its index built: the end of each step, and 10,000 records read with a
    // report at 4,096 and 8,192.
    const std::vector<double> appending =
        commitTelling([](TableEdit& table) { appendSchools(table, 10'000); });
    EXPECT_EQ(appending.size(), 5);
    EXPECT_EQ(within(appending, 2.0 / 3, 1), 2);
    // Half removed, so that the table is written anew from its records, and indexed anew.
    const std::vector<double> packing = commitTelling([](TableEdit& table) {
        EXPECT_EQ(table.removeIf([](const RecordView& record) {
            return record.text("xxdm").back().digitValue() % 2 == 0;
        }),
                  5'000);
    });
    EXPECT_EQ(packing.size(), 6);
    EXPECT_EQ(within(packing, 0, 1.0 / 3), 2);
    EXPECT_EQ(within(packing, 2.0 / 3, 1), 1);
    EXPECT_EQ(store.open(name).ordered().size(), 5'000);
}

// A table written anew goes to the disk while it is staged, piece after piece, not all at the commit's sync.
TEST_F(StoreTest, AStagedTableIsWrittenBackWhileItGrows) {
    Transaction transaction(store);
    const int records = 20 * 1024 * 1024 / schoolSchema().recordSize();
    appendSchools(transaction.rewrite(name), records);
    const std::vector<CountingFileSystem::Range> staging = files->writtenBack;
    ASSERT_GE(staging.size(), 2);
    std::uint64_t end = staging.front().offset;
    for (const CountingFileSystem::Range& range : staging) {
        EXPECT_EQ(range.path, staging.front().path);
        EXPECT_EQ(range.offset, end);
        EXPECT_GE(range.size, 8 * 1024 * 1024);
        end += range.size;
    }
    EXPECT_LE(end, QFile(staging.front().path).size());
    transaction.commit();
    EXPECT_EQ(store.open(name).ordered().size(), records);
}

TEST_F(StoreTest, PurgeFindsBlankKeysAndForeignMarks) {
    const auto purged = [&] {
        commit([](TableEdit& table) { table.purge(); });
        return store.open(name).size();
    };
    commit([](TableEdit& table) { table.append(school("", 1)); });
    commit([](TableEdit& table) { appendSchools(table, 3000); });
    EXPECT_EQ(purged(), 3000);
    commit([](TableEdit& table) { table.append(school("", 2)); });
    EXPECT_EQ(purged(), 3000);

    // A record that another program marked is none already, and the purge packs it away.
    writeFile(tablePath, readFile(tablePath).replace(" s00007", "*s00007"));
    EXPECT_EQ(store.open(name).size(), 2999);
    EXPECT_EQ(purged(), 2999);
    EXPECT_FALSE(readFile(tablePath).contains("s00007"));
    files->written = 0;
    purged();
    EXPECT_EQ(files->written, 0);

    // One given a blank key since its index was written, through the overlay or in an index built on it.
    for (const int appended : {0, 3000}) {
        const Table before = store.open(name);
        const std::size_t size = before.size();
        commit([&](TableEdit& table) {
            table.update(before.find("s00100")[0], school("", 100));
            appendSchools(table, appended);
        });
        EXPECT_EQ(purged(), size - 1 + appended) << appended;
        commit([&](TableEdit& table) { table.append(school("s00100", 100)); });
    }
}

// Another program may mark any record: here one in the middle, then also the first, which the header's
// count of records cannot hide.
TEST_F(StoreTest, ARecordThatAnotherProgramMarkedIsReadOnNoRoad) {
    commit([](TableEdit& table) { appendSchools(table, 1000); });
    const auto mark = [&](const char* code) {
        QByteArray bytes = readFile(tablePath);
        bytes[bytes.indexOf(code)] = '*';
        writeFile(tablePath, bytes);
    };
    Lines live;
    for (int i = 0; i < 1000; ++i) {
        if (i != 500) {
            live.push_back(QString("s%1=%2").arg(i, 5, 10, QChar('0')).arg(i).toStdString());
        }
    }
    const std::pair<const char*, std::function<Lines(const Table&)>> roads[] = {
        {"stored order", [](const Table& table) { return lines(table); }},
        {"stored()", [](const Table& table) { return lines(table.stored()); }},
        {"ordered()", [](const Table& table) { return lines(table.ordered()); }},
        {"withPrefix()", [](const Table& table) { return lines(table.withPrefix("s0")); }},
        {"find()",
         [](const Table& table) {
             Lines found;
             for (int i = 0; i < 1000; ++i) {
                 std::ranges::copy(lines(table.find(QString("s%1").arg(i, 5, 10, QChar('0')))),
                                   std::back_inserter(found));
             }
             return found;
         }},
    };
    const auto expectUnread = [&](const char* state) {
        for (const Table& table : {store.open(name), Table::fromFile(tablePath, {"xxdm"})}) {
            for (const auto& [road, read] : roads) {
                EXPECT_EQ(read(table), live) << state << ", " << road;
            }
            EXPECT_EQ(table.size(), live.size()) << state;
            EXPECT_EQ(table.first()->text("xxdm").toStdString(), live.front().substr(0, 6)) << state;
        }
    };
    mark(" s00500");
    expectUnread("one marked");
    mark(" s00000");
    live.erase(live.begin());
    expectUnread("two marked");

    // A save beside them leaves them in the file, and unread; the next removal packs them away, even one
    // that would otherwise erase in place.
    commit([](TableEdit& table) { table.replace("s00501", {school("s00501", 501)}); });
    EXPECT_TRUE(readFile(tablePath).contains("s00500"));
    expectUnread("after a save");
    commit(
        [](TableEdit& table) { table.removeIf([](const RecordView& r) { return r.number("x1") == 999; }); });
    live.pop_back();
    expectUnread("after a pack");
    const QByteArray packed = readFile(tablePath);
    EXPECT_FALSE(packed.contains("s00500"));
    EXPECT_EQ(qFromLittleEndian<quint32>(packed.constData() + 4), live.size());
}

// Whatever removes a record erases it in place: the table keeps its size and other records, and neither it,
// nor its index, nor the store's own folder holds anything of it. Here the school added last, one in the
// middle, and one whose row is replaced by two.
TEST_F(StoreTest, ARemovedRecordLeavesNothingInTheFiles) {
    commit([](TableEdit& table) { appendSchools(table, 3000); });
    const int size = schoolSchema().recordSize();
    const std::tuple<const char*, std::function<void(TableEdit&)>, Lines> removals[] = {
        {"s02999", [](TableEdit& table) { EXPECT_EQ(table.removeKey("s02999"), 1); }, {}},
        {"s01500", [](TableEdit& table) { EXPECT_EQ(table.removeKey("s01500"), 1); }, {}},
        {"s01600",
         [](TableEdit& table) {
             table.replace("s01600", {school("s01600", -1), school("s01600", -2)});
         },
         {"s01600=-1", "s01600=-2"}},
    };
    std::size_t live = 3000;
    for (const auto& [code, remove, after] : removals) {
        SCOPED_TRACE(code);
        Record named(school(code, 1));
        named.setText("xxmc", "镕城第一中学");
        commit([&](TableEdit& table) { table.replace(code, {named}); });
        const Table before = store.open(name);
        const QByteArray table = readFile(tablePath);
        const qsizetype at = table.indexOf(QByteArray(" ") + code);
        const qsizetype end = table.size() - 1;  // the end mark

        ASSERT_TRUE(readFile(indexPath).contains(code));
        commit(remove);
        const QByteArray erased = readFile(tablePath);
        live += after.size() - 1;
        EXPECT_EQ(erased.size(), table.size() + std::ssize(after) * size);
        EXPECT_EQ(erased.mid(at, size), "**" + QByteArray(size - 2, ' '));
        EXPECT_EQ(erased.left(at).mid(32), table.left(at).mid(32));  // all but the header's date and count
        EXPECT_EQ(erased.mid(at + size, end - at - size), table.mid(at + size, end - at - size));
        for (const QByteArray& file : {erased, readFile(indexPath)}) {
            EXPECT_EQ(file.contains(code), !after.empty());
            EXPECT_FALSE(file.contains(QByteArray::fromStdString(gbk::encode(QString("镕城第一中学")))));
        }
        EXPECT_TRUE(QDir(folder.filePath(".store")).isEmpty());

        EXPECT_EQ(lines(before.find(code)), Lines{code + std::string("=1")});  // a table keeps what it had
        const Table now = store.open(name);
        EXPECT_EQ(lines(now.find(code)), after);
        EXPECT_EQ(lines(now.find("s01499")), Lines{"s01499=1499"});
        EXPECT_EQ(now.size(), live);
        EXPECT_EQ(now.ordered().size(), live);
        store.reindex(name);
        EXPECT_EQ(lines(store.open(name).ordered()), lines(now.ordered()));
    }
}

// A run of erased records longer than the journal writes at once goes in pieces, the last of them as long as
// what is left of the run: the records on either side, read back from the disk, are as they were.
TEST_F(StoreTest, ALongRunErasedInPlaceEndsWhereItShould) {
    commit([](TableEdit& table) { appendSchools(table, 20000); });
    const auto inode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(tablePath), &status), 0);
        return status.st_ino;
    };
    const auto before = inode();
    // 6,000 records of 215 bytes, more than a megabyte, and less than a third of the table.
    const auto erased = [](const QString& code) { return code >= "s05000" && code < "s11000"; };
    commit([&](TableEdit& table) {
        EXPECT_EQ(table.removeIf([&](const RecordView& record) { return erased(record.text("xxdm")); }),
                  6000);
    });
    EXPECT_EQ(inode(), before);  // in place, not written anew

    Lines kept;
    for (int i = 0; i < 20000; ++i) {
        if (const QString code = QString("s%1").arg(i, 5, 10, QChar('0')); !erased(code)) {
            kept.push_back(QString("%1=%2").arg(code).arg(i).toStdString());
        }
    }
    EXPECT_EQ(lines(Table::fromFile(tablePath)), kept);
    const qsizetype size = schoolSchema().recordSize();
    const QByteArray file = readFile(tablePath);
    const qsizetype first = file.indexOf(" s04999") + size;
    ASSERT_GT(first, size);
    EXPECT_EQ(file.mid(first, 6000 * size), ("**" + QByteArray(size - 2, ' ')).repeated(6000));
    EXPECT_EQ(file.mid(first + 6000 * size, 7), " s11000");
}

TEST_F(StoreTest, DroppedOrOvertakenTransactionChangesNothing) {
    commit([](TableEdit& table) { table.append(school("a", 1)); });
    const Table stale = store.open(name);
    {
        Transaction dropped(store);
        appendSchools(dropped.rewrite(name), 5000);
    }
    Transaction overtaken(store);
    overtaken.edit(name).removeKey("a");
    overtaken.create("other", schoolSchema());
    commit([](TableEdit& table) { table.append(school("b", 2)); });

    EXPECT_THAT([&] { overtaken.commit(); }, failsWith("\\Morvel\\data\\pz\\pxj2.dbf"));
    EXPECT_THROW(commit([&](TableEdit& table) { table.remove(*stale.first()); }), Error);
    EXPECT_EQ(lines(store.open(name)), (Lines{"a=1", "b=2"}));
    EXPECT_FALSE(store.exists("other"));
    EXPECT_TRUE(QDir(folder.filePath(".store")).isEmpty());
}

TEST_F(StoreTest, AppendConvertsRecordsOfOtherSchemas) {
    Record onlyCode(Schema({Field::text("XXDM", 10)}));
    onlyCode.setText("xxdm", "b");
    commit([&](TableEdit& table) {
        table.append(Record(Schema({Field::number("x1", 4), Field::text("xxdm", 1)}), school("a", 5)));
        table.append(onlyCode);
    });
    EXPECT_EQ(lines(store.open(name)), (Lines{"a=5", "b=0"}));
}

TEST_F(StoreTest, BadIndexIsRebuiltSilently) {
    const QByteArray stale = readFile(indexPath);
    commit([](TableEdit& table) { appendSchools(table, 3000); });
    const QByteArray good = readFile(indexPath);

    std::vector<QByteArray> bad = {stale, "", "foreign", good.left(good.size() / 2)};
    for (const qsizetype at :
         {qsizetype{0}, qsizetype{36}, good.indexOf("s01500"), good.indexOf("s01500") + 9}) {
        bad.push_back(good);
        bad.back()[at] = static_cast<char>(good[at] ^ 4);
    }
    for (const QByteArray& bytes : bad) {
        writeFile(indexPath, bytes);
        FileSystem().touch(indexPath);
        const Table table = store.open(name);
        EXPECT_TRUE(table.hasIndex());
        EXPECT_EQ(lines(table.find("s01500")), Lines{"s01500=1500"});
        EXPECT_EQ(table.size(), 3000);
        // All but the header, which tells when the table was seen.
        const qsizetype header = 96;
        const QByteArray rebuilt = readFile(indexPath);
        EXPECT_EQ(rebuilt.size(), good.size());
        EXPECT_TRUE(rebuilt.mid(header) == good.mid(header));
    }
}

// An index whose overlay is not the one that its header describes, or of the last release's layout, which
// had none, is rebuilt when first needed, also where the table cannot have changed unseen since.
TEST(IndexOverlay, OneThatIsNotItsHeadersIsRebuilt) {
    const QTemporaryDir folder;
    const QString tablePath = folder.filePath("t.dbf");
    const QString indexPath = Snapshot::indexPath(tablePath);
    const auto start = [&] {
        return std::make_unique<Store>(folder.path(), StoreOptions{FileSystem::unsynced()});
    };
    QByteArray whole;
    QByteArray first;
    {
        const auto store = start();
        store->create("t", schoolSchema());
        Transaction filling(*store);
        appendSchools(filling.edit("t"), 3000);
        filling.commit();
        store->reindex("t");
        whole = readFile(indexPath);
        const auto move = [&](const QString& from, const QString& to) {
            const Table before = store->open("t");
            Transaction moving(*store);
            moving.edit("t").update(before.find(from)[0], school(to, 7));
            moving.commit();
        };
        move("s00007", "t00007");
        first = readFile(indexPath);
        move("t00007", "u00007");
    }
    // A start once the table can no longer have changed unseen checks the index and marks it so, and the
    // next relies on it without a check: on the checksums alone.
    std::this_thread::sleep_for(std::chrono::nanoseconds(kClockStep + 100'000'000));
    ASSERT_EQ(start()->open("t").find("u00007").size(), 1);
    const QByteArray good = readFile(indexPath);
    const qsizetype overlay = good.size() - (schoolSchema().keyWidth() + 4 + 4);
    ASSERT_EQ(first.size(), good.size());

    // The header as the last release wrote it: without the clock's reading and the overlay's count and
    // checksum, of its edition.
    const qsizetype header = 96;
    QByteArray lastRelease = whole.left(48) + whole.mid(56, 24) + QByteArray(8, '\0') + whole.mid(header);
    qToLittleEndian<quint64>(checksum("1+6", 0x3458444C56524F4D), lastRelease.data());
    qToLittleEndian<quint64>(checksum(std::string_view(lastRelease.constData(), 64)),
                             lastRelease.data() + 64);

    const std::pair<const char*, QByteArray> cases[] = {
        {"as it is", good},
        {"the overlay before, as long", good.left(overlay) + first.mid(overlay)},
        {"an entry of the overlay changed", QByteArray(good).replace(overlay, 1, "v")},
        {"a record number of the overlay changed", good.chopped(1) + char(good.back() ^ 1)},
        {"the overlay cut short", good.chopped(1)},
        {"the last release's layout", lastRelease},
    };
    for (const auto& [story, bytes] : cases) {
        SCOPED_TRACE(story);
        writeFile(indexPath, bytes);
        FileSystem().touch(indexPath);
        const auto store = start();
        const Table table = store->open("t");
        EXPECT_TRUE(table.hasIndex());
        EXPECT_EQ(lines(table.find("u00007")), Lines{"u00007=7"});
        EXPECT_TRUE(table.find("t00007").empty());
        EXPECT_TRUE(table.find("s00007").empty());
        EXPECT_EQ(lines(table.find("s00006")), Lines{"s00006=6"});
        EXPECT_EQ(table.ordered().size(), 3000);
        EXPECT_EQ(readFile(indexPath).size(), bytes == good ? good.size() : whole.size());
        EXPECT_TRUE(agreeingIndex(tablePath));
    }
}

// The next start checks the index that the save wrote, within the step of its table's change, and marks it
// checked: a new key there still goes to its overlay.
TEST(IndexOverlay, TheNextStartGoesOnWithIt) {
    const QTemporaryDir folder;
    const QString indexPath = folder.filePath("t.cdx");
    const auto start = [&] {
        return std::make_unique<Store>(folder.path(), StoreOptions{FileSystem::unsynced()});
    };
    const auto move = [](Store& store, const QString& from, const QString& to) {
        const Table before = store.open("t");
        Transaction moving(store);
        moving.edit("t").update(before.find(from)[0], school(to, 7));
        moving.commit();
    };
    qint64 whole = 0;
    {
        const auto store = start();
        store->create("t", schoolSchema());
        Transaction filling(*store);
        appendSchools(filling.edit("t"), 3000);
        filling.commit();
        store->reindex("t");
        whole = QFile(indexPath).size();
        move(*store, "s00007", "t00007");
    }
    const qint64 perEntry = schoolSchema().keyWidth() + 4 + 4;
    ASSERT_EQ(QFile(indexPath).size(), whole + perEntry);
    const auto store = start();
    move(*store, "s00008", "t00008");
    EXPECT_EQ(QFile(indexPath).size(), whole + 2 * perEntry);
    EXPECT_EQ(lines(store->open("t").withPrefix("t")), (Lines{"t00007=7", "t00008=7"}));
}

TEST_F(StoreTest, NoticesThatAnotherProgramChangedTheTable) {
    commit([](TableEdit& table) { appendSchools(table, 3); });
    EXPECT_EQ(store.open(name).find("s00001").size(), 1);
    writeFile(tablePath, readFile(tablePath).replace("s00001", "a00001"));
    EXPECT_EQ(lines(store.open(name).ordered()), (Lines{"a00001=1", "s00000=0", "s00002=2"}));
}

TEST_F(StoreTest, MissingIndexStaysMissingUntilReindexed) {
    QFile::remove(indexPath);
    commit([](TableEdit& table) { appendSchools(table, 3); });
    EXPECT_EQ(lines(store.open(name).find("s00002")), Lines{"s00002=2"});
    EXPECT_FALSE(store.open(name).hasIndex());
    store.reindex(name);
    EXPECT_TRUE(store.open(name).hasIndex());
}

TEST_F(StoreTest, NamesIgnoreCaseAndStayInsideTheRoot) {
    EXPECT_TRUE(store.exists("DATA/pz/Pxj2.DBF"));
    ASSERT_TRUE(QFile::rename(tablePath, folder.filePath("data/pz/PXJ2.DBF")));
    EXPECT_TRUE(store.open(name).empty());
    EXPECT_THAT([&] { store.open("data/none"); }, failsWith("\\Morvel\\data\\none.dbf 不存在"));
    for (const char* outside : {"../x", "data/../../x", "/tmp/x", "data\\..\\..\\x", ".store/x", ""}) {
        EXPECT_THROW(store.create(outside, schoolSchema()), Error) << outside;
    }
}

// A root copied from a system that ignores letter case: its folders and files are found in any spelling, and
// a commit, a packing and a new table stay in them. Where two spellings leave it open, nothing is guessed.
TEST(LetterCase, FoldersAndFilesAreFoundInAnySpellingAndNothingIsLaidOutBeside) {
    const QTemporaryDir folder;
    const QString name = "data/zz/zzdata/zxj11";
    std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
    Transaction filling(*store);
    appendSchools(filling.create(name, schoolSchema()), 400);
    filling.commit();
    store.reset();
    ASSERT_TRUE(support::capitalise(folder.path()));
    const QString tables = folder.filePath("DATA/ZZ/ZZDATA");

    store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
    ASSERT_TRUE(store->exists(name));
    EXPECT_EQ(store->filePath(name), tables + "/zxj11.dbf");
    EXPECT_TRUE(store->open(name).hasIndex());
    EXPECT_EQ(lines(store->open(name).find("s00007")), Lines{"s00007=7"});
    Transaction patching(*store);
    patching.edit(name).removeKey("s00007");
    appendSchools(patching.create("data/zz/zzdata/zxj2", schoolSchema()), 2);
    patching.commit();
    Transaction packing(*store);
    packing.edit(name).removeIf([](const RecordView& record) { return record.text("xxdm") < "s00100"; });
    packing.commit();
    EXPECT_EQ(store->open(name).size(), 300);
    EXPECT_EQ(store->open("DATA/ZZ/ZZDATA/ZXJ2").size(), 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"DATA"});
    EXPECT_EQ(QDir(tables).entryList(QDir::Files),
              QStringList({"zxj11.cdx", "zxj11.dbf", "zxj2.cdx", "zxj2.dbf"}));
    EXPECT_THAT(QDir(folder.path()).entryList(QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                testing::Not(testing::Contains(".store")));

    ASSERT_TRUE(QDir(folder.path()).mkpath("Data/zz/zzdata"));
    EXPECT_THAT([&] { store->exists(name); },
                failsWith("\\Morvel\\data 有几个只是字母大小写不同的同名文件或目录，无法确定用哪一个"));
    ASSERT_TRUE(QDir(folder.filePath("Data")).removeRecursively());
    ASSERT_TRUE(QFile::rename(tables + "/zxj11.dbf", tables + "/ZXJ11.DBF"));
    ASSERT_TRUE(QFile::copy(tables + "/ZXJ11.DBF", tables + "/Zxj11.dbf"));
    EXPECT_THAT([&] { store->open(name); }, failsWith("\\Morvel\\DATA\\ZZ\\ZZDATA\\zxj11.dbf 有几个"));
}

// Whether the commit would patch the table or put a new file in its place.
TEST(WriteProtection, RefusesTheTableByNameAndBlocksNothingElse) {
    const QTemporaryDir folder;
    Store store(folder.path(), {FileSystem::unsynced()});
    Transaction filling(store);
    appendSchools(filling.create("free", schoolSchema()), 400);
    appendSchools(filling.create("kept", schoolSchema()), 400);
    filling.commit();
    const QString kept = store.filePath("kept");
    QFile(kept).setPermissions(QFile::ReadOwner | QFile::ReadGroup);
    const QFile::Permissions mode = QFile(kept).permissions();
    const QByteArray bytes = readFile(kept);

    const std::pair<const char*, std::function<void(Transaction&)>> changes[] = {
        {"patch", [](Transaction& t) { t.edit("kept").removeKey("s00007"); }},
        {"pack", [](Transaction& t) { t.edit("kept").removeIf([](const RecordView&) { return true; }); }},
        {"rewrite", [](Transaction& t) { appendSchools(t.rewrite("kept"), 3); }},
        {"create", [](Transaction& t) { appendSchools(t.create("kept", schoolSchema()), 3); }},
    };
    for (const auto& [what, change] : changes) {
        Transaction transaction(store);
        appendSchools(transaction.edit("free"), 2);
        change(transaction);
        EXPECT_THAT([&] { transaction.commit(); }, failsWith("无法保存 \\Morvel\\kept.dbf：没有权限"))
            << what;
        EXPECT_EQ(readFile(kept), bytes) << what;
        EXPECT_EQ(QFile(kept).permissions(), mode) << what;
        EXPECT_EQ(store.open("free").size(), 400) << what;
    }
    Transaction other(store);
    other.edit("free").removeKey("s00007");
    other.commit();
    EXPECT_EQ(store.open("free").size(), 399);
}

// Whether the commit patches the table or writes it anew, it stays as private, or as shared with a group, as
// it was.
TEST(FileModes, ATableWrittenAnewKeepsTheModeAndGroupOfTheOneItReplacesAndGivesThemItsIndex) {
    const QTemporaryDir folder;
    Store store(folder.path(), {FileSystem::unsynced()});
    const mode_t umask = ::umask(022);
    const std::pair<const char*, std::function<void(Transaction&)>> changes[] = {
        {"patch", [](Transaction& t) { t.edit("t").removeKey("s00007"); }},
        {"pack", [](Transaction& t) { t.edit("t").removeIf([](const RecordView&) { return true; }); }},
        {"rewrite", [](Transaction& t) { appendSchools(t.rewrite("t"), 3); }},
        {"create", [](Transaction& t) { appendSchools(t.create("t", schoolSchema()), 3); }},
    };
    for (const mode_t mode : {0600, 0660, 0640, 0604}) {
        for (const auto& [what, change] : changes) {
            Transaction filling(store);
            appendSchools(filling.create("t", schoolSchema()), 400);
            filling.commit();
            const QByteArray path = QFile::encodeName(store.filePath("t"));
            ASSERT_EQ(::chmod(path, mode), 0);
            // Only the superuser may give a file any group.
            const gid_t group = ::geteuid() == 0 ? 4321 : ::getegid();
            ASSERT_EQ(::chown(path, static_cast<uid_t>(-1), group), 0);
            Transaction transaction(store);
            change(transaction);
            transaction.commit();
            for (const QString& file : {store.filePath("t"), store.filePath("t").chopped(3) + "cdx"}) {
                struct stat status {};
                ASSERT_EQ(::stat(QFile::encodeName(file), &status), 0);
                EXPECT_EQ(status.st_mode & 07777, mode) << what << " " << mode << " " << file.toStdString();
                EXPECT_EQ(status.st_gid, group) << what << " " << file.toStdString();
            }
        }
    }
    ::umask(umask);
}

// A file system that refuses every change with the system's `code`, as a read-only disk does.
struct RefusingFileSystem : FileSystem {
    explicit RefusingFileSystem(int code) : code(code) {}
    void refuse(const QString& path) const { throw FileError("写入", path, code); }
    void checkWritable(const QString& path) override { refuse(path); }
    void makeFolder(const QString& path) override { refuse(path); }
    void write(const QString& path, const std::vector<Piece>&) override { refuse(path); }
    void truncate(const QString& path, std::uint64_t) override { refuse(path); }
    void rename(const QString&, const QString& to) override { refuse(to); }
    void copyMode(const QString&, const QString& to) override { refuse(to); }
    void link(const QString&, const QString& to) override { refuse(to); }
    void remove(const QString& path) override { refuse(path); }
    void touch(const QString& path) override { refuse(path); }
    void sync(const QStringList&) override {}
    int code;
};

// A root on a disk that takes no change opens and is read; a change is refused with the cause that the
// system gives.
TEST(FileSystemWords, ARootThatTakesNoChangeIsReadAndSaysWhy) {
    const QTemporaryDir folder;
    {
        Store store(folder.path(), {FileSystem::unsynced()});
        Transaction filling(store);
        appendSchools(filling.create("data/t", schoolSchema()), 3);
        filling.commit();
    }
    const std::pair<int, const char*> causes[] = {
        {EROFS, "无法保存 \\Morvel\\data\\t.dbf：磁盘是只读的，请换用可以写入的磁盘后再试。"},
        {ENAMETOOLONG, "无法保存 \\Morvel\\data\\t.dbf：路径太长，请缩短目录名称或移到较短的路径下再试。"},
        {EACCES, "无法保存 \\Morvel\\data\\t.dbf：没有权限，请检查文件和目录的权限。"},
        {EIO, "无法保存 \\Morvel\\data\\t.dbf：磁盘读写出错，可能已被拔出或已损坏，请检查磁盘后再试。"},
        {EXDEV, "无法保存 \\Morvel\\data\\t.dbf：系统错误 18，请检查磁盘后再试。"},
    };
    for (const auto& [code, said] : causes) {
        Store store(folder.path(), {std::make_shared<RefusingFileSystem>(code)});
        EXPECT_EQ(lines(store.open("data/t").find("s00002")), Lines{"s00002=2"}) << code;
        Transaction transaction(store);
        appendSchools(transaction.edit("data/t"), 1);
        EXPECT_THAT([&] { transaction.commit(); }, testing::ThrowsMessage<Error>(testing::StrEq(said)));
    }
}

// The store's own files lie deeper than the root: where their paths are too long for the system, it says so.
TEST(FileSystemWords, APathTooLongIsSaidToBeTooLong) {
    const QTemporaryDir folder;
    // As long as the system takes a path, with the store's folder in it.
    const qsizetype length = 4095 - QString("/.store").size();
    QString root = folder.path();
    while (length - root.size() > 202) {
        root += '/' + QString(200, 'a');
    }
    root += '/' + QString(length - root.size() - 1, 'b');
    ASSERT_EQ(root.size(), length);
    ASSERT_TRUE(QDir().mkpath(root));
    Store store(root, {FileSystem::unsynced()});
    EXPECT_THAT([&] { store.create("t", schoolSchema()); }, failsWith("无法保存 \\Morvel\\t.dbf：路径太长"));
}

// A table that cannot be written once the commit has happened: the next start carries it out, and gives the
// note that was left for it, once.
TEST(UnfinishedCommit, NamesTheTableAndIsDoneWhenTheFaultIsGone) {
    struct Failing : CountingFileSystem {
        void touch(const QString& path) override {
            if (failing) {
                throw FileError("写入", path, "磁盘故障");
            }
            CountingFileSystem::touch(path);
        }
        bool failing = false;
    };
    const QTemporaryDir folder;
    const auto files = std::make_shared<Failing>();
    std::optional<Store> store(std::in_place, folder.path(), StoreOptions{files});
    Transaction filling(*store);
    appendSchools(filling.create("t", schoolSchema()), 400);
    filling.commit();

    files->failing = true;
    Transaction removal(*store);
    removal.edit("t").removeKey("s00007");
    const std::string said =
        "无法完成保存 \\Morvel\\t.dbf：磁盘故障。\n最近一次保存已记入日志，故障排除后会自动完成。";
    EXPECT_THAT([&] { removal.commit(); }, testing::ThrowsMessage<DeferredCommit>(testing::StrEq(said)));
    EXPECT_THAT([&] { store->open("t"); }, testing::ThrowsMessage<Error>(testing::StrEq(said)));
    EXPECT_TRUE(store->hasDeferredCommit());
    store->leaveNote("first");
    store->leaveNote("for the start");
    store.reset();
    files->failing = false;
    store.emplace(folder.path(), StoreOptions{files});
    EXPECT_EQ(store->completedNote(), "for the start");
    EXPECT_FALSE(store->hasDeferredCommit());
    EXPECT_EQ(store->open("t").size(), 399);
    store->leaveNote("nothing waits");
    store.reset();
    EXPECT_EQ(Store(folder.path(), {files}).completedNote(), "");
}

// A data folder on another disk than the store's own, where a rename from the one to the other cannot cross.
// Tables written anew get there all the same. Where the disks can be told apart, the tables are written on
// their own, and a full disk there refuses the commit before anything changes; where they cannot, as with two
// mounts of one disk, a table that the other disk cannot take yet waits in the journal, and the next start
// that it can take it completes it.
TEST(OtherDisk, TablesWrittenAnewGetThereAndNoneWaitsForever) {
    struct OtherDisk : FileSystem {
        // The data folder is the other disk.
        static bool crosses(const QString& folder, const QString& other) {
            return folder.contains("/data") != other.contains("/data");
        }
        void rename(const QString& from, const QString& to) override {
            if (crosses(QFileInfo(from).path(), QFileInfo(to).path())) {
                ++crossings;
                throw FileError("写入", to, EXDEV);
            }
            FileSystem::rename(from, to);
        }
        bool sameDisk(const QString& folder, const QString& other) override {
            return seemsOneDisk || !crosses(folder, other);
        }
        void write(const QString& path, const std::vector<Piece>& pieces) override {
            if (full && path.contains("/data/")) {
                throw FileError("写入", path, ENOSPC);
            }
            FileSystem::write(path, pieces);
        }
        void sync(const QStringList&) override {}
        bool seemsOneDisk = false;
        bool full = false;
        int crossings = 0;
    };
    for (const bool seemsOneDisk : {false, true}) {
        SCOPED_TRACE(seemsOneDisk ? "the disks seem one" : "the disks can be told apart");
        const QTemporaryDir folder;
        const auto files = std::make_shared<OtherDisk>();
        files->seemsOneDisk = seemsOneDisk;
        std::optional<Store> store(std::in_place, folder.path(), StoreOptions{files});
        Transaction filling(*store);
        appendSchools(filling.create("data/t", schoolSchema()), 400);
        appendSchools(filling.create("data/pz/u", schoolSchema()), 3);
        filling.commit();
        Transaction packing(*store);
        packing.edit("data/t").removeIf(
            [](const RecordView& record) { return record.text("xxdm") < "s00100"; });
        appendSchools(packing.rewrite("data/pz/u"), 2);
        packing.commit();
        store.reset();
        store.emplace(folder.path(), StoreOptions{files});
        EXPECT_EQ(store->open("data/t").size(), 300);
        EXPECT_EQ(lines(store->open("data/t").find("s00100")), Lines{"s00100=100"});
        EXPECT_EQ(store->open("data/pz/u").size(), 2);
        EXPECT_EQ(files->crossings > 0, seemsOneDisk);
        EXPECT_THAT(QDir(folder.filePath("data")).entryList({"*.new"}), testing::IsEmpty());
        EXPECT_THAT(QDir(folder.filePath(".store")).entryList(QDir::Files), testing::IsEmpty());

        files->full = true;
        Transaction rewriting(*store);
        appendSchools(rewriting.rewrite("data/t"), 5);
        if (seemsOneDisk) {
            EXPECT_THAT([&] { rewriting.commit(); }, testing::Throws<DeferredCommit>());
            store.reset();
            EXPECT_THAT([&] { Store reopened(folder.path(), {files}); },
                        failsWith("无法完成保存 \\Morvel\\data\\t.dbf：磁盘空间不足"));
        } else {
            EXPECT_THAT([&] { rewriting.commit(); },
                        testing::ThrowsMessage<Error>(testing::StrEq(
                            "无法保存 \\Morvel\\data\\t.dbf：磁盘空间不足，请腾出空间后再试。")));
            EXPECT_EQ(store->open("data/t").size(), 300);
            store.reset();
        }
        files->full = false;
        store.emplace(folder.path(), StoreOptions{files});
        EXPECT_EQ(store->open("data/t").size(), seemsOneDisk ? 5 : 300);
        EXPECT_THAT(QDir(folder.filePath("data")).entryList({"*.new"}), testing::IsEmpty());
        if (seemsOneDisk) {
            // A later try of the same run carries it out, and leaves nothing staged on the store's disk.
            files->full = true;
            Transaction again(*store);
            appendSchools(again.rewrite("data/t"), 4);
            EXPECT_THAT([&] { again.commit(); }, testing::Throws<DeferredCommit>());
            files->full = false;
            EXPECT_FALSE(store->hasDeferredCommit());
            EXPECT_EQ(store->open("data/t").size(), 4);
            EXPECT_THAT(QDir(folder.filePath(".store")).entryList(QDir::Files), testing::IsEmpty());
            EXPECT_THAT(QDir(folder.filePath("data")).entryList({"*.new"}), testing::IsEmpty());
        }
    }
}

// A whole journal that names a replacement outside the store's folder, or a table outside the root, as a
// damaged or planted one may, is not followed: the start says so, and changes nothing.
TEST(Journal, ThatNamesAFileOutsideIsNotFollowed) {
    const QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    {
        Store store(root, {FileSystem::unsynced()});
        Transaction filling(store);
        appendSchools(filling.create("data/t", schoolSchema()), 3);
        filling.commit();
    }
    const QByteArray table = readFile(root + "/data/t.dbf");
    // Another table, where each of the journals would take it from.
    {
        Store other(folder.filePath("other"), {FileSystem::unsynced()});
        other.create("data/t", schoolSchema());
    }
    const QByteArray planted = readFile(folder.filePath("other/data/t.dbf"));
    writeFile(folder.filePath("t.dbf.new"), planted);
    writeFile(root + "/t.dbf.new", planted);
    const QStringList laidOut = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QByteArray index = readFile(root + "/data/t.cdx");
    const struct {
        QString table;
        QString replacement;
    } kJournals[] = {
        {"data/t.dbf", "../t.dbf.new"},
        {"data/t.dbf", "data/../t.dbf.new"},
        {"../Morvel/data/t.dbf", "../Morvel/data/t.dbf.new"},
        // The store's own files, which no commit stages.
        {"data/t.dbf", "journal"},
        {"data/t.dbf", "journal.note"},
        {"data/t.dbf", "12345"},
        {"data/t.dbf", ".new"},
        // Steps out of the root as a Windows build would take them.
        {"data/t.dbf", "..\\t.dbf.new"},
        {"data\\..\\..\\t.dbf", "1.new"},
        {".store/t.dbf", "1.new"},
        // A folder that Windows would spell without its dot, and a name that the system cuts at its nul.
        {"data./t.dbf", "1.new"},
        {QString("data/t.cdx") + QChar::Null + ".dbf", "1.new"},
    };
    for (const auto& [named, replacement] : kJournals) {
        SCOPED_TRACE((named + " <- " + replacement).toStdString());
        // What each of them would put in the table's place.
        writeFile(root + "/.store/" + replacement.section('/', -1), planted);
        writeFile(root + "/.store/journal.note", planted);
        QByteArray changes;
        QDataStream out(&changes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << named << replacement << false << quint64{0};
        QByteArray journal(8, '\0');
        qToLittleEndian<quint64>(checksum(std::string_view(changes.constData(), changes.size())),
                                 journal.data());
        writeFile(root + "/.store/journal", journal + changes);
        EXPECT_THAT([&] { Store reopened(root, {FileSystem::unsynced()}); },
                    failsWith("日志 \\Morvel\\.store\\journal 要用到数据目录以外的文件"));
        EXPECT_EQ(readFile(root + "/data/t.dbf"), table);
        EXPECT_EQ(readFile(root + "/data/t.cdx"), index);
        EXPECT_EQ(readFile(folder.filePath("t.dbf.new")), planted);
        EXPECT_EQ(readFile(root + "/t.dbf.new"), planted);
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), laidOut);
        EXPECT_EQ(QDir(root + "/data").entryList(QDir::Files), QStringList({"t.cdx", "t.dbf"}));
        EXPECT_FALSE(QFile::exists(root + "/.store/t.dbf"));
    }
    // Once it is moved away, the start goes on.
    ASSERT_TRUE(QFile::remove(root + "/.store/journal"));
    EXPECT_EQ(Store(root, {FileSystem::unsynced()}).open("data/t").size(), 3);
}

// Fills the disk of the folder but for about `room` bytes; the filler goes with the returned file.
std::unique_ptr<QFile> fillUpTo(const QString& folder, qint64 room) {
    auto filler = std::make_unique<QFile>(folder + "/filler");
    if (!filler->open(QIODevice::WriteOnly)) {
        return nullptr;
    }
    const QByteArray block(64 * 1024, 'x');
    while (filler->write(block) == block.size() && filler->flush()) {
    }
    filler->resize(std::max<qint64>(0, filler->size() - room));
    return filler;
}

// A full disk that refuses the copy of a table written anew keeps none of it until the next start: neither
// where the data folder is a disk of its own, whose copy the commit makes before the journal, nor where it is
// another mount of the store's disk, whose copy the journal's carrying out makes.
TEST(OtherDisk, AFullDiskKeepsNoDraftOfARefusedCommit) {
    for (const bool oneDisk : {false, true}) {
        SCOPED_TRACE(oneDisk ? "another mount of the store's disk" : "a disk of its own");
        const QTemporaryDir folder;
        support::MemoryDisk disk("size=4m");
        if (!disk.whyNot().isEmpty()) {
            GTEST_SKIP() << disk.whyNot().toStdString();
        }
        for (const QString below : {"data", ".store"}) {
            ASSERT_TRUE(QDir().mkpath(disk.path() + '/' + below) && QDir().mkpath(folder.filePath(below)));
            if (below == "data" || oneDisk) {
                ASSERT_TRUE(disk.mountAlsoAt(below, folder.filePath(below)));
            }
        }
        std::optional<Store> store(std::in_place, folder.path(), StoreOptions{FileSystem::unsynced()});
        Transaction filling(*store);
        appendSchools(filling.create("data/t", schoolSchema()), 1500);
        filling.commit();
        const qint64 size = QFileInfo(folder.filePath("data/t.dbf")).size();
        ASSERT_GT(size, 128 * 1024);
        // Room for the table staged on the store's disk, not for its copy beside the table.
        const std::unique_ptr<QFile> filler = fillUpTo(disk.path(), oneDisk ? size * 3 / 2 : size / 2);
        ASSERT_NE(filler, nullptr);
        Transaction rewriting(*store);
        appendSchools(rewriting.rewrite("data/t"), 1499);
        if (oneDisk) {
            EXPECT_THROW(rewriting.commit(), DeferredCommit);
        } else {
            EXPECT_THAT([&] { rewriting.commit(); },
                        failsWith("无法保存 \\Morvel\\data\\t.dbf：磁盘空间不足"));
        }
        EXPECT_THAT(QDir(folder.filePath("data")).entryList({"*.new"}), testing::IsEmpty());
        store.reset();
        ASSERT_TRUE(filler->remove());
        store.emplace(folder.path(), StoreOptions{FileSystem::unsynced()});
        EXPECT_EQ(store->open("data/t").size(), oneDisk ? 1499 : 1500);
        store.reset();
    }
}

// A draft of an index or a table beside its table is what a run that died left. Nothing else of that name is
// the store's, and no link is followed.
TEST(IndexDrafts, ThoseOfADeadRunGoWhenTheStoreOpens) {
    const QTemporaryDir folder;
    const QTemporaryDir outside;
    std::optional<Store> store(std::in_place, folder.path());
    store->create("data/t", schoolSchema());
    store->create("data/u", schoolSchema());
    store.reset();
    const QString draft = folder.filePath("data/t.cdx.new");
    const QString tableDraft = folder.filePath("data/t.dbf.new");
    const QString alone = folder.filePath("data/none.cdx.new");
    const QString tableAlone = folder.filePath("data/none.dbf.new");
    const QString beyond = outside.filePath("t.cdx.new");
    const QString linked = folder.filePath("data/u.cdx.new");
    for (const QString& file : {draft, tableDraft, alone, tableAlone, beyond, outside.filePath("t.dbf")}) {
        writeFile(file, "draft");
    }
    ASSERT_TRUE(QFile::link(outside.path(), folder.filePath("data/out")));
    ASSERT_TRUE(QFile::link(beyond, linked));
    // A folder of the root that lies on another disk, which a kill left drafts in.
    const QTemporaryDir otherDisk;
    QDir(otherDisk.path()).mkpath("zz");
    writeFile(otherDisk.filePath("zz/v.dbf"), "table");
    writeFile(otherDisk.filePath("zz/v.dbf.new"), "draft");
    writeFile(otherDisk.filePath("zz/v.cdx.new"), "draft");
    ASSERT_TRUE(QFile::link(otherDisk.path(), folder.filePath("xls")));

    Store reopened(folder.path());
    EXPECT_FALSE(QFile::exists(draft));
    EXPECT_FALSE(QFile::exists(tableDraft));
    EXPECT_TRUE(QFile::exists(alone));
    EXPECT_TRUE(QFile::exists(tableAlone));
    EXPECT_EQ(readFile(beyond), "draft");
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(QDir(otherDisk.filePath("zz")).entryList(QDir::Files), QStringList{"v.dbf"});
    EXPECT_EQ(reopened.open("data/t").size(), 0);
}

TEST(StoreLock, OneOwnerAtATime) {
    QTemporaryDir folder;
    std::optional<Store> first(std::in_place, folder.path());
    EXPECT_THAT([&] { Store second(folder.path()); }, failsWith("另一个程序"));
    first.reset();
    EXPECT_NO_THROW(Store{folder.path()});
}

}  // namespace
}  // namespace morvel::store
