// Replacements and removals: what they refuse, and that they happen whole or not at all.
#include <QFile>
#include <QFileInfo>

#include "progs/registers/unit_data.h"
#include "progs/upkeep/recoding.h"
#include "progs/upkeep/reindex.h"
#include "progs/upkeep/removal.h"
#include "store/error.h"
#include "support/fails_with.h"
#include "support/faulty_file_system.h"
#include "support/files.h"
#include "support/test_session.h"
#include "survey/shared_tables.h"

namespace morvel::upkeep {
namespace {

using registers::deleteUnitRows;
using registers::registerAndTables;
using survey::table;
using testing::ElementsAre;
using testing::HasSubstr;

// Puts the same two schools, one in county 370102 and one in 370103, into the register gxj11 and
// into two tables that hang on it. The tests below change or remove one county and check that the
// other stays and that the tables still agree. It takes a plain session, so that the failure test
// can call it on a session with its own file system.
void addSchools(survey::Session& session) {
    for (const char* code : {"gxj11", "gxj2", "gxj99"}) {
        support::append(session, code, {{{"xxdm", "370102001010"}}, {{"xxdm", "370103001001"}}});
    }
}

TEST(Recoding, RefusesMalformedCodesAndCodesInUse) {
    support::TestSession test;
    addSchools(*test);
    // This code is in gxj99 but not in the register, so a clash with it is found only if the other
    // tables are searched too.
    test.append("gxj99", {{"xxdm", "370104001001"}});
    test->flag1().set({{"level1", "2"}, {"level2", "2"}, {"dist1", "370000000000"}});
    // Both factories have the same signature, so one pointer type serves for whole codes and for
    // prefixes.
    const struct {
        decltype(&Recoding::ofUnit) make;
        const char *from, *to, *message;
    } cases[] = {
        {Recoding::ofUnit, "", "370102001002", "请先指定"},
        {Recoding::ofUnit, "370102", "370102001002", "没有学校代码"},
        {Recoding::ofUnit, "370103001001", "37010200100", "12位数字"},
        {Recoding::ofUnit, "370103001001", "37010200100x", "12位数字"},
        {Recoding::ofUnit, "370103001001", "370102001000", "不应全为零"},
        {Recoding::ofUnit, "370103001001", "410102001001", "不一致"},
        {Recoding::ofUnit, "370103001001", "370103001001", "相同"},
        {Recoding::ofUnit, "370103001001", "370102001010", "工基11中已经存在"},
        {Recoding::ofUnit, "370103001001", "370104001001", "工基99中已经存在"},
        {Recoding::ofPrefix, "", "", "位数相同"},
        {Recoding::ofPrefix, "3701", "37", "位数相同"},
        {Recoding::ofPrefix, "370103", "370104", "370104001001 在工基99"},
        {Recoding::ofPrefix, "37010200101", "37010200100", "不是学校代码"},
    };
    // Making the Recoding is enough to be refused; none of these cases reaches a commit. In the
    // last one 370102001010 would become 370102001000, whose last three digits are zeros, as no
    // school's may be. With 370103 to 370104 the school 370103001001 would meet the record added
    // to gxj99.
    for (const auto& each : cases) {
        EXPECT_THAT([&] { each.make(*test, table("gxj11"), each.from, each.to); },
                    support::failsWith(each.message))
            << each.from << " -> " << each.to;
    }

    // Two counties may be joined as long as no two of their schools meet.
    Recoding::ofPrefix(*test, table("gxj11"), "370102", "370103").commit();
    // 370102001010 becomes 370103001010 and does not meet 370103001001. The column is read from
    // gxj2, so the change has to reach past the register, and the records keep their places
    // although the codes now descend.
    EXPECT_THAT(test.column("gxj2", "xxdm"), ElementsAre("370103001010", "370103001001"));

    QFile::remove(test->store().filePath(table("gxj99").path));
    EXPECT_THROW(Recoding::ofPrefix(*test, table("gxj11"), "37", "38"), Error);
}

TEST(Recoding, EveryNewCodeLiesInTheCountyOfACountyUser) {
    support::TestSession test;
    addSchools(*test);
    test.append("gfj11", {{"distcode", "370102001000"}});
    test->flag1().set({{"level1", "4"}, {"dist3", "370102000000"}});
    // What counts is the first six digits of each resulting code, not the prefix itself. Changing
    // 3701 to 3702 makes 370102001010 into 370202001010, and 37010 to 37011 makes 370102001000
    // into 370112001000; both leave county 370102.
    const struct {
        QString table, tableKind, from, to;
    } refused[] = {
        {"gxj11", "2", "370102", "370105"},
        {"gxj11", "2", "3701", "3702"},
        {"gxj11", "2", "370102001010", "370105001010"},
        {"gfj11", "1", "37010", "37011"},
    };
    for (const auto& each : refused) {
        // The kind of table is part of the user's choices, so it has to be set before the Recoding
        // is made.
        test->flag1().set({{"level2", each.tableKind}});
        // A full code of twelve digits is recoded as a unit, a shorter one as a prefix.
        const auto make = each.from.size() == survey::kCodeLength ? Recoding::ofUnit : Recoding::ofPrefix;
        EXPECT_THAT([&] { make(*test, table(each.table), each.from, each.to); },
                    support::failsWith("代码前6位与您选择的县级码不一致"))
            << each.from.toStdString() << " -> " << each.to.toStdString();
    }

    // Schools of another county may come in.
    test->flag1().set({{"level2", "2"}});
    // Only the new code has to lie in the user's county: 370103001001 becomes 370102001001, and
    // the school already there is left alone.
    Recoding::ofPrefix(*test, table("gxj11"), "370103", "370102").commit();
    EXPECT_THAT(test.column("gxj2", "xxdm"), ElementsAre("370102001010", "370102001001"));
}

TEST(Recoding, ALargeTableKeepsItsOrderAndFiguresAndIsFoundByTheNewCodes) {
    support::TestSession test;
    std::vector<support::Values> rows;
    QStringList expected;
    // The rows go in with falling serials and alternate between 37 and 41, so neither the old nor
    // the new codes are in sorted order. Row 777 is odd: its code 371000000777 becomes
    // 451000000777. Even rows keep 41 and must come through unchanged.
    for (int row = 24'000; row > 0; --row) {
        const QString serial = QString::number(1'000'000'000 + row);
        rows.push_back({{"xxdm", (row % 2 ? "37" : "41") + serial}, {"x1", QString::number(row)}});
        expected << (row % 2 ? "45" : "41") + serial;
    }
    support::append(*test, "gxj2", rows);
    Recoding recoding = Recoding::ofPrefix(*test, table("gxj11"), "37", "45");
    std::vector<std::pair<QString, double>> reports;
    // The Recoding is already made at this point, so the reports are those of the commit.
    test->progress().listen([&](const QString& table, double done) { reports.emplace_back(table, done); });
    recoding.commit();
    // Comparing inside EXPECT_TRUE keeps a failure from printing 24,000 codes.
    EXPECT_TRUE(test.column("gxj2", "xxdm") == expected);
    // The gauge moves within the table that is written anew, and up to the whole while the commit writes.
    EXPECT_TRUE(std::ranges::is_sorted(reports, {}, &std::pair<QString, double>::second));
    EXPECT_GE(std::ranges::count(reports, table("gxj2").caption, &std::pair<QString, double>::first), 4);
    EXPECT_EQ(reports.back().second, 1);
    // The look-up goes by the new code, so it fails if the index still holds the old ones. The
    // figure 777 shows that the code and the other fields of a record stayed together.
    const store::RecordList found = test->open(table("gxj2")).find("451000000777");
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text("x1"), "777");
}

TEST(Removal, ABlankCodeOrAreaPicksNothing) {
    support::TestSession test;
    addSchools(*test);
    // A record without a code, which a blank taken literally as a code would match.
    test.append("gxj2", {});
    for (const Selection& blank : {recordsOfUnit(" "), recordsOfArea(""), recordsOutsideArea(" ")}) {
        EXPECT_EQ(Removal(*test, {&table("gxj2")}, blank).tally().records(), 0);
    }
}

TEST(Removal, SaysWhichTableItLooksThroughBeforeItIsAsked) {
    support::TestSession test;
    std::vector<std::pair<QString, double>> reports;
    test->progress().listen([&](const QString& table, double done) { reports.emplace_back(table, done); });
    // The table's file is gone, yet the table is still announced and making the Removal goes on to
    // the next one.
    QFile::remove(test->store().filePath(table("gxj2").path));
    Removal(*test, {&table("gxj11"), &table("gxj2"), &table("gxj99")}, recordsWithoutCode());
    // Each table is reported before it is looked through, with the share of tables already done:
    // 0, 1/3 and 2/3. The share 1 is not reached while the Removal is being made.
    EXPECT_THAT(reports, testing::ElementsAre(std::pair(table("gxj11").caption, 0.0),
                                              std::pair(table("gxj2").caption, 1.0 / 3),
                                              std::pair(table("gxj99").caption, 2.0 / 3)));
}

// The commit stages each table, puts it in its place, then writes its index: the share done after each step.
TEST(Removal, SaysHowFarItsCommitIsAfterEachTable) {
    support::TestSession test;
    addSchools(*test);
    // Made before the listener is set, so the reports of the search do not mix with those of the
    // commit.
    Removal removal(*test, {&table("gxj2"), &table("gxj99")}, recordsOfArea("370102"));
    std::vector<std::pair<QString, double>> reports;
    test->progress().listen([&](const QString& table, double done) { reports.emplace_back(table, done); });
    removal.commit();
    // The exchange's records of the area go with its tables.
    const auto step = [](const char* table, double done) {
        return testing::Pair(QString(table), testing::DoubleNear(done, 0.002));
    };
    // Three tables with three steps each make nine equal shares. The steps run across all tables
    // in turn: each table is staged before the first is put in place, and each is in place before
    // the first index is written.
    EXPECT_THAT(reports, ElementsAre(step("gxj2", 1.0 / 9), step("gxj99", 2.0 / 9), step("takings", 3.0 / 9),
                                     step("gxj2", 4.0 / 9), step("gxj99", 5.0 / 9), step("takings", 6.0 / 9),
                                     step("gxj2", 7.0 / 9), step("gxj99", 8.0 / 9), step("takings", 1.0)));
    EXPECT_THAT(test.column("gxj99", "xxdm"), ElementsAre("370103001001"));
}

// Tables large enough that the store would otherwise only mark the records.
TEST(Removal, LeavesNothingOfTheRemovedInTheFilesAndWritesNothingIfNothingGoes) {
    support::TestSession test;
    std::vector<support::Values> rows;
    for (int row = 0; row < 2000; ++row) {
        // The codes run from 370102001000 to 370102002999, so the row number can be read from the
        // code.
        rows.push_back({{"xxdm", QString::number(370102001000 + row)}});
    }
    support::append(*test, "gxj11", rows);
    // A figure that tells each school's record.
    for (int row = 0; row < 2000; ++row) {
        // Added after gxj11 was written, so the figures are in gxj2 alone. The school 370102001007
        // has 900007 there.
        rows[row].push_back({"x1", QString::number(900000 + row)});
    }
    support::append(*test, "gxj2", rows);
    const QString file = test->store().filePath(table("gxj2").path);
    ASSERT_GT(QFileInfo(file).size(), 256 * 1024);
    // Searches the raw bytes of the file. A record that was merely marked as deleted would still
    // be found.
    const auto holds = [&](const char* code) { return support::readFile(file).contains(code); };

    const survey::TableList tables = registerAndTables(*test, table("gxj11"));
    Removal(*test, tables, recordsOfUnit("370102001007")).commit();
    EXPECT_FALSE(holds("900007"));
    // A prefix of eleven digits picks the ten codes from 370102001010 to 370102001019; the first
    // and the last are checked.
    Removal(*test, tables, recordsOfArea("37010200101")).commit();
    EXPECT_FALSE(holds("900010") || holds("900019"));
    store::Transaction erasing(test->store());
    // This takes the unit's rows out of the tables but leaves its record in the register, unlike
    // the two removals above.
    deleteUnitRows(*test, erasing, table("gxj11"), "370102001020");
    erasing.commit();
    EXPECT_FALSE(holds("900020"));
    // One unit, ten of the area and one by deleteUnitRows make 12 gone from gxj2. The register
    // lost only the first 11.
    EXPECT_EQ(test.column("gxj2", "xxdm").size(), 2000 - 12);
    EXPECT_EQ(test.column("gxj11", "xxdm").size(), 2000 - 11);
    // The neighbour of the last school removed is still there, so the searches above did not pass
    // merely because the file was emptied.
    EXPECT_TRUE(holds("900021"));

    const auto before = store::FileStamp::of(file);
    // The unit went with the first removal, so nothing is picked and the commit must leave the
    // file as it was, stamp included.
    Removal(*test, tables, recordsOfUnit("370102001007")).commit();
    EXPECT_EQ(store::FileStamp::of(file), before);
}

TEST(Reindex, GivesTheCatalogueTheRowsOfANewTableTheirNewNamesAndRestoresALostOne) {
    support::TestSession test;
    const QString catalogue = survey::sharedPath("bhxxj");
    const std::size_t whole = test->store().open(catalogue).size();
    // Builds the catalogue of an older root: the rows of gxj99 are unknown and the third row of
    // pxj42 has another name.
    store::Transaction olderRoot(test->store());
    store::TableEdit& olderRows = olderRoot.edit(catalogue);
    olderRows.removeKey("gxj99");
    const store::Table rows = test->store().open(catalogue);
    const store::RecordView women = rows.find("pxj42")[2];
    store::Record renamed(women);
    renamed.setText(renamed.schema().field("bhname"), "旧的名称");
    olderRows.update(women, renamed);
    olderRoot.commit();
    // With its file gone as well, gxj99 is a lost table, not just one missing from the catalogue.
    QFile::remove(test->store().filePath(table("gxj99").path));

    const Reindexed result = reindex(*test, table("gxj11"));
    // Reindexing reports the lost table but does not yet list its rows; they come with recreate,
    // which takes the missing tables from this result.
    EXPECT_TRUE(test->catalogue().rowNames(table("gxj99")).isEmpty());
    // Index 2 is the row with code 03. The name is put right although the reindexing was started
    // from gxj11 and not from pxj42.
    EXPECT_EQ(test->catalogue().rowName(table("pxj42"), "03"), table("pxj42").rows[2]);
    recreate(*test, result.missing);
    EXPECT_EQ(test->catalogue().rowNames(table("gxj99")), table("gxj99").rows);
    // The same size as at the start: what was missing is back and no row was entered twice.
    EXPECT_EQ(test->store().open(catalogue).size(), whole);

    // Now the catalogue itself is lost, and reindexing alone has to build it again in full.
    QFile::remove(test->store().filePath(catalogue));
    reindex(*test, table("gxj11"));
    EXPECT_EQ(test->store().open(catalogue).size(), whole);
}

TEST(BulkChange, AFailureAtAnyStepLeavesAllTablesAlike) {
    const std::function<void(survey::Session&)> changes[] = {
        [](auto& session) { Recoding::ofPrefix(session, table("gxj11"), "370102", "370105").commit(); },
        [](auto& session) {
            Removal(session, registerAndTables(session, table("gxj11")), recordsOfArea("370102")).commit();
        },
    };
    const QTemporaryDir root;
    for (const auto& change : changes) {
        // Each round makes the file system fail one step later. The loop ends with the first round
        // in which the change finishes before the fault is due, so the number of steps need not be
        // known here.
        for (int step = 0, struck = true; struck; ++step) {
            {
                const auto files = std::make_shared<support::FaultyFileSystem>();
                survey::Session session(root.path(), files);
                // All rounds share one root, so what the last one left is cleared before the two
                // schools are added again.
                Removal(session, registerAndTables(session, table("gxj11")), allRecords()).commit();
                addSchools(session);
                // Armed after the preparation, so step 0 is the first step of the change itself.
                files->arm(root.filePath("data/gd"), support::FaultyFileSystem::Fault::Kill, step);
                try {
                    change(session);
                } catch (const Error&) {
                    // An error is accepted only if the fault caused it. The fault may also strike
                    // without an error reaching the caller, which is why struck is read again
                    // below.
                    EXPECT_TRUE(files->struck());
                }
                struck = files->struck();
            }
            // The first session has ended with its block, so the new one has only the files to go
            // by and must finish or undo what was interrupted.
            survey::Session restarted(root.path(), store::FileSystem::unsynced());
            const QStringList registered = support::column(restarted, "gxj11", "xxdm");
            // The register may hold the old codes or the new ones after a fault; the other two
            // tables have to hold the same, in the same order.
            EXPECT_EQ(support::column(restarted, "gxj2", "xxdm"), registered) << step;
            EXPECT_EQ(support::column(restarted, "gxj99", "xxdm"), registered) << step;
            // Without a fault the change must have happened: both changes make 370102001010
            // disappear, by a new code or by removal. This keeps a change that does nothing from
            // passing.
            EXPECT_TRUE(struck || !registered.contains("370102001010"));
        }
    }
}

}  // namespace
}  // namespace morvel::upkeep
