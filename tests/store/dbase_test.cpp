/*
 * Checks the table files against the dBASE format from both sides: Python's dbfread reads what the
 * store wrote, and the store reads and changes a file that a script packed by hand. The other
 * tests damage a good file, at chosen offsets, by leaving it sparse or at random, and expect an
 * Error that names the file or, for random damage, perhaps rows. They write the bytes past the
 * store and then read them through it or straight through Table.
 */
#include <QDate>
#include <QProcess>
#include <QtEndian>
#include <functional>
#include <random>

#include "store/fixture.h"

namespace morvel::store {
namespace {

using DbaseTest = StoreFixture;

// Returns all that the script prints. Its error output is merged in, so that a traceback shows up
// in the failed comparison, and "-X utf8" keeps Chinese text independent of the locale. The script
// finds `argument` in sys.argv[1].
std::string python(const QString& script, const QString& argument) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("/usr/bin/python3", {"-X", "utf8", "-c", script, argument});
    process.waitForFinished();
    return process.readAll().toStdString();
}

TEST_F(DbaseTest, AnotherReaderReadsWhatWeWrite) {
    // The width 300 does not fit into the single width byte of a dBASE field: 300 = 256 + 44.
    const Schema schema({Field::text("xxdm", 6), Field::text("xxmc", 300), Field::number("x1", 8),
                         Field::number("area", 9, 2), Field::logical("done")},
                        {"xxdm"});
    store.create(name, schema);
    commit([](TableEdit& table) { appendSchools(table, 400); });
    Record record(schema, school("last", -7));
    record.setText("xxmc", "镕城第一中学");
    record.setText("area", "12.5");
    record.setLogical("done", true);
    commit([&](TableEdit& table) {
        table.removeKey("s00000");
        table.append(record);
    });

    // Of 400 rows one was removed and one added: 400 live, 1 marked as deleted, 401 in the
    // header's count. The removal thus left its record in place.
    EXPECT_EQ(python("import dbfread, sys\n"
                     "t = dbfread.DBF(sys.argv[1], load=True)\n"
                     "print(len(t), len(t.deleted), t.header.numrecords, *t.records[-1].values())",
                     tablePath),
              "400 1 401 last 镕城第一中学 -7 12.5 True\n");
    // The day of the last change, its year counted from 1900.
    const QDate today = QDate::currentDate();
    const char changed[] = {static_cast<char>(today.year() - 1900), static_cast<char>(today.month()),
                            static_cast<char>(today.day())};
    EXPECT_EQ(readFile(tablePath).mid(1, 3), QByteArray(changed, 3));
}

// A later dialect with a longer header, other field order, a date, left-aligned figures and no end mark.
TEST_F(DbaseTest, WeReadAndChangeAFileOfAnotherWriter) {
    // The sizes add up by hand: a record is 1 flag byte + 9 + 8 + 4 = 22, and the header 32 + 3 *
    // 32 + 1 + 263 = 392, which is 32 * 3 + 296. The codes take two bytes a character in GBK, so
    // 乙校 fills its field of 4.
    ASSERT_EQ(python(R"(
import struct, sys
fields = [(b'X1', b'F', 9, 3), (b'Day', b'D', 8, 0), (b'XXDM', b'C', 4, 0)]
rows = [' ' + '    2.345' + '20240901' + '乙校', '*' + '    9.000' + ' ' * 8 + 'gone', ' ' + '17       ' + ' ' * 8 + 'a   ']
head = struct.pack('<4BIHH20x', 0x30, 24, 9, 1, len(rows), 32 * len(fields) + 296, 22)
head += b''.join(struct.pack('<11sc4xBB14x', *f) for f in fields) + b'\r' + bytes(263)
open(sys.argv[1], 'wb').write(head + ''.join(rows).encode('gbk'))
)",
                     tablePath),
              "");
    // The record that the other program marked is none, and goes when the table is next written anew.
    EXPECT_EQ(lines(Table::fromFile(tablePath, {"xxdm"}).ordered()), (Lines{"a=17", "乙校=2.35"}));

    commit([](TableEdit& table) { table.append(school("b", 3)); });
    EXPECT_EQ(lines(store.open(name).ordered()), (Lines{"a=17", "b=3", "乙校=2.35"}));
    EXPECT_EQ(store.open(name).find("乙校").front().text("day"), "20240901");
    EXPECT_TRUE(readFile(tablePath).contains("gone"));

    // This removal has the table written anew, which drops the marked record too. The list after
    // it is in file order, not key order, so 乙校 comes before a.
    commit([](TableEdit& table) { table.removeKey("b"); });
    EXPECT_EQ(lines(store.open(name)), (Lines{"乙校=2.35", "a=17"}));
    EXPECT_FALSE(readFile(tablePath).contains("gone"));
}

TEST_F(DbaseTest, DamagedFileIsAnErrorThatNamesIt) {
    commit([](TableEdit& table) { appendSchools(table, 3); });
    const QByteArray good = readFile(tablePath);
    const auto with = [&](int offset, const QByteArray& bytes) {
        return QByteArray(good).replace(offset, bytes.size(), bytes);
    };
    // The first record follows the file header of 32 bytes, three field headers of 32 each and the
    // byte that ends them: 129.
    const int first = 32 * 4 + 1;
    const int record = schoolSchema().recordSize();
    // Offset 4 holds the record count, 8 the header size, 10 the record size; the fields start at
    // 32 and 64, with the width 16 bytes in. The bad figures and the letter flag are put in the
    // third record, s00002, the one that the lookup road asks for.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", ""},
        {"cut in the header", good.left(70)},
        {"cut in a record", good.chopped(5)},
        {"four billion records", with(4, "\xFF\xFF\xFF\xFF")},
        {"header past the end", with(8, "\xFF\xFF")},
        {"no record size", with(10, QByteArray(2, 0))},
        {"no fields", with(32, "\r")},
        {"field wider than the record", with(32 + 16, "\xFF")},
        {"field of no width", with(32 + 16, QByteArray(1, 0))},
        {"field twice", with(64, "XXDM")},
        {"figures that are none", with(good.size() - 3, "**")},
        {"a field name with a control byte", with(64 + 1, "\x1b")},
        {"a record flag of NUL", with(first, QByteArray(1, 0))},
        {"a record flag that is a letter", with(first + 2 * record, "x")},
    };
    // Each road into the records, as the checks, sums and viewers take them.
    const std::pair<const char*, std::function<void(const Table&)>> roads[] = {
        {"scan", [](const Table& table) { lines(table); }},
        {"stored order", [](const Table& table) { lines(table.stored()); }},
        {"key order", [](const Table& table) { lines(table.ordered()); }},
        {"one unit", [](const Table& table) { lines(table.find("s00002")); }},
    };
    for (const auto& [what, bytes] : cases) {
        for (const auto& [road, read] : roads) {
            writeFile(tablePath, bytes);
            // Many cases keep the file's size, so its time has to show the change.
            FileSystem().touch(tablePath);
            EXPECT_THAT([&] { read(store.open(name)); }, failsWith("\\Morvel\\data\\pz\\pxj2.dbf"))
                << what << ", " << road;
            EXPECT_THAT([&] { read(Table::fromFile(tablePath, {"xxdm"}, "copied")); }, failsWith("copied"))
                << what << ", " << road;
        }
    }
}

// What a message quotes of a file shows no control byte.
TEST_F(DbaseTest, MessageShowsNoControlByteOfTheFile) {
    commit([](TableEdit& table) { appendSchools(table, 3); });
    // The last two figures of s00002, just before the end mark. Only the escape byte is replaced
    // by "?"; the bracket can be shown and stays.
    writeFile(tablePath, readFile(tablePath).replace(readFile(tablePath).size() - 3, 2, "\x1b["));
    FileSystem().touch(tablePath);
    EXPECT_THAT([&] { store.open(name).find("s00002").front().number("x1"); }, failsWith("“?[”不是数字"));
}

// The header claims what the file seems to hold, but the file is sparse: its records are all NUL bytes.
TEST_F(DbaseTest, SparseFileIsRefusedAtItsFirstRecord) {
    commit([](TableEdit& table) { appendSchools(table, 3); });
    QByteArray bytes = readFile(tablePath);
    const std::uint32_t claimed = 400'000;
    qToLittleEndian<quint32>(claimed, bytes.data() + 4);
    writeFile(tablePath, bytes.left(129));
    // Grows the file to 129 + 400,000 * 215 + 1 = 86,000,130 bytes, so that its size agrees with
    // the count claimed and only the NUL record flags give it away.
    FileSystem().truncate(tablePath, 129 + std::uint64_t{claimed} * 215 + 1);
    EXPECT_THAT([&] { lines(store.open(name).ordered()); }, failsWith("pxj2.dbf 已损坏"));
    EXPECT_THAT([&] { lines(store.open(name)); }, failsWith("pxj2.dbf 已损坏"));
}

// Of most use under the sanitizers.
TEST_F(DbaseTest, RandomDamageIsReadOrRefused) {
    commit([](TableEdit& table) { appendSchools(table, 3); });
    const QByteArray good = readFile(tablePath);
    // The fixed seed gives the same damage in every run. The 140 bytes that it may hit are the
    // header of 129 and the first 11 of the first record.
    std::mt19937 random(3);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        for (int count = 0; count < 3; ++count) {
            bytes[random() % 140] = static_cast<char>(random());
        }
        try {
            const Table table = Table::fromBytes(bytes, "damaged");
            for (const RecordView record : table.ordered()) {
                for (const Field& field : table.schema().fields()) {
                    // Reads each field both ways whatever its type, as the damage may have changed
                    // the type.
                    record.text(field);
                    record.number(field);
                }
            }
        } catch (const Error& error) {
            EXPECT_THAT(error.what(), testing::HasSubstr("damaged"));
            ++refused;
        }
    }
    // Some damage does no harm to reading, so not every round has to be refused, but one at least
    // must be.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace morvel::store
