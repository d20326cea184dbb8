#include <sys/resource.h>

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <csignal>
#include <functional>
#include <ranges>

#include "progs/exchange/archive.h"
#include "progs/exchange/exchange_fixture.h"
#include "progs/registers/register_entry.h"
#include "progs/registers/unit_data.h"
#include "progs/upkeep/recoding.h"
#include "progs/upkeep/removal.h"
#include "store/file_system.h"
#include "store/gbk.h"
#include "support/closing_folder.h"
#include "support/disks.h"
#include "support/fails_with.h"
#include "support/faulty_file_system.h"
#include "support/files.h"
#include "survey/outside_table.h"
#include "survey/shared_tables.h"

namespace morvel::exchange {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::Each;
using testing::Not;
using testing::StartsWith;

void sendTownship(Office& receiver, const std::vector<std::pair<QString, int>>& schools) {
    Office township(Level::Township);
    for (const auto& [code, figure] : schools) {
        township.addSchool(code, figure);
    }
    township.sendSchools(receiver.inbox());
}

TEST(Receiving, ACorrectionReplacesItsSendersUnitsAndNoOthers) {
    Office county(Level::County);
    county.addSchool("370102001009", 9);
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}});
    sendTownship(county, {{"370102002001", 3}});
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(HasSubstr("gxj_370102001000_2005.zip->已接收"), HasSubstr("1 个单位")));

    const auto stamp = [&] {
        return store::FileStamp::of(county->store().filePath(survey::table("gxj2").path));
    };
    const auto before = stamp();
    county.receiveAll();
    EXPECT_EQ(stamp(), before);

    county.append("gxj99", {{"xxdm", "370102001001"}, {"bh", "01"}});
    sendTownship(county, {{"370102001001", 5}, {"370102001003", 6}});
    const Offer correction =
        listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox()).back();
    EXPECT_EQ(correction.units, 2);
    EXPECT_EQ(correction.replaced.size(), 1U);
    EXPECT_EQ(correction.judgement.withdrawn.size(), 1U);
    EXPECT_THAT(county.receiveAll().back(), HasSubstr("不再上报的 1 个单位：370102001002"));
    EXPECT_THAT(figures(*county, "gxj2"),
                ElementsAre("370102001001=5", "370102001003=6", "370102001009=9", "370102002001=3"));
    EXPECT_EQ(county.column("gxj11", "xxdm").size(), 4);
    EXPECT_TRUE(figures(*county, "gxj99").empty());
}

// With a table large enough that the store would otherwise only mark the withdrawn unit's rows.
TEST(Receiving, AWithdrawnUnitLeavesNothingInTheFiles) {
    Office county(Level::County);
    std::vector<support::Values> others;
    for (int row = 0; row < 2000; ++row) {
        others.push_back({{"xxdm", QString::number(370102009000 + row)}, {"bh", "01"}});
    }
    support::append(*county, "gxj2", others);
    const QString file = county->store().filePath(survey::table("gxj2").path);
    ASSERT_GT(QFileInfo(file).size(), 256 * 1024);
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 987654}});
    county.receiveAll();
    ASSERT_TRUE(support::readFile(file).contains("987654"));

    // Digests of rows, as a graded aggregation keeps them, go with the unit too.
    const QString graded = survey::sharedPath(survey::kGradedTable);
    {
        store::Table digests = survey::openShared(county->store(), graded);
        store::Transaction transaction(county->store());
        for (const QString unit : {"370102001001", "370102001002"}) {
            store::Record digest(digests.schema());
            digest.setText("unit", survey::gradedKey("gxj2", unit));
            transaction.edit(graded).append(digest);
        }
        transaction.commit();
    }
    const auto digested = [&] {
        QStringList units;
        for (const store::RecordView digest : county->store().open(graded)) {
            units << digest.text("unit").mid(6);
        }
        return units;
    };
    ASSERT_THAT(digested(), ElementsAre("370102001001", "370102001002"));

    sendTownship(county, {{"370102001001", 1}});
    EXPECT_THAT(county.receiveAll().back(), HasSubstr("不再上报的 1 个单位：370102001002"));
    EXPECT_FALSE(support::readFile(file).contains("987654"));
    EXPECT_EQ(county.column("gxj2", "xxdm").size(), 2000 + survey::table("gxj2").rowCount());
    EXPECT_THAT(digested(), ElementsAre("370102001001"));
}

TEST(Receiving, AUnitThatAnotherSenderHasTakenOverIsNotWithdrawn) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}});
    county.receiveAll();

    Office school(Level::School);
    school.addSchool("370102001002", 7);
    school.sendSchools(county.inbox());
    sendTownship(county, {{"370102001001", 1}});
    county.receiveAll();
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1", "370102001002=7"));
}

TEST(Receiving, TheSendersClaimFollowsARecodingAndEndsWithADeletion) {
    Office county(Level::County);
    const survey::TableDef& schools = survey::table("gxj11");
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}});
    county.receiveAll();
    upkeep::Recoding::ofUnit(*county, schools, "370102001001", "370102001007").commit();
    upkeep::Removal(*county, registers::tablesUnder(*county, schools), upkeep::recordsOfUnit("370102001002"))
        .commit();
    registers::RegisterEntry(*county, survey::registerDef(schools), "370102001003").erase();
    county.addSchool("370102001002", 8);
    county.addSchool("370102001003", 9);

    // The township has not learnt of the new code: its rows under the old one are the new code's.
    sendTownship(county, {{"370102001001", 5}});
    const Offer offer =
        listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox()).back();
    EXPECT_TRUE(offer.judgement.withdrawn.empty());
    EXPECT_THAT(offer.replaced, ElementsAre("370102001007"));
    EXPECT_THAT(county.receiveAll().back(),
                HasSubstr("1 个单位的代码已改，按新代码接收：370102001001改为370102001007"));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001002=8", "370102001003=9", "370102001007=5"));
}

// A sending kept under a name of its own in `folder` until it is handed over.
QString kept(Office& sender, const QString& folder, const QString& name) {
    const QString path = folder + '/' + name;
    EXPECT_TRUE(QFile::copy(sender.sendSchools(sender->root().path("上报")), path));
    return path;
}

QString schoolPackage(const QString& folder, const QString& name, const QString& code, int figure) {
    Office school(Level::School);
    school.addSchool(code, figure);
    return kept(school, folder, name);
}

void handOver(Office& receiver, const QString& package) {
    ASSERT_TRUE(QFile::copy(package, receiver.inbox() + '/' + QFileInfo(package).fileName()));
}

QString townshipPackage(const QString& folder, const QString& name,
                        const std::vector<std::pair<QString, int>>& schools) {
    Office township(Level::Township);
    for (const auto& [code, figure] : schools) {
        township.addSchool(code, figure);
    }
    return kept(township, folder, name);
}

// Each in a run of its own, in the order given.
void receiveEach(Office& receiver, const std::vector<QString>& packages) {
    for (const QString& package : packages) {
        handOver(receiver, package);
        receiver.receiveAll();
        QFile::remove(receiver.inbox() + '/' + QFileInfo(package).fileName());
    }
}

// A file's report line, where the old words "->未接收：" stood for a file that brought nothing: it is kept,
// and its line says why it brings nothing.
testing::Matcher<std::string> heldBack(const std::string& line) {
    const std::size_t refused = line.find("->未接收：");
    if (refused == std::string::npos) {
        return HasSubstr(line);
    }
    return AllOf(StartsWith(line.substr(0, refused) + "->已接收"), HasSubstr("，0 个单位；"),
                 HasSubstr(line.substr(refused + std::string("->未接收：").size())));
}

TEST(Receiving, AnOlderPackageUndoesNoCorrectionWhoeverSentIt) {
    Office county(Level::County);
    const QString folder = county->root().path("上报");
    Office township(Level::Township);
    township.addSchool("370102001001", 1);
    township.addSchool("370102001002", 2);
    const QString townships = kept(township, folder, "township.zip");
    const QString uncorrected = schoolPackage(folder, "uncorrected.zip", "370102001001", 1);
    schoolPackage(county.inbox(), "corrected.zip", "370102001001", 5);
    county.receiveAll();
    QFile::remove(county.inbox() + "/corrected.zip");

    handOver(county, townships);
    handOver(county, uncorrected);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const std::vector<Offer> offers = listOffers(*county, intake, county.inbox());
    ASSERT_EQ(offers.size(), 2U);
    EXPECT_EQ(offers[0].units, 1);
    EXPECT_THAT(offers[0].judgement.older, ElementsAre("370102001001"));
    EXPECT_EQ(offers[1].refusal, "");
    EXPECT_EQ(offers[1].units, 0);
    EXPECT_THAT(offers[1].judgement.older, ElementsAre("370102001001"));
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county),
                ElementsAre(AllOf(HasSubstr("township.zip->已接收"), HasSubstr("，1 个单位"),
                                  HasSubstr("1 个单位已接收过比本文件新的数据，没有接收：370102001001")),
                            heldBack("uncorrected.zip->未接收：1 个单位已接收过比本文件新的数据")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=5", "370102001002=2"));

    // The clerk who wants the old figures back deletes the school first.
    const survey::TableDef& schools = survey::table("gxj11");
    upkeep::Removal(*county, registers::tablesUnder(*county, schools), upkeep::recordsOfUnit("370102001001"))
        .commit();
    QFile::remove(county.inbox() + "/township.zip");
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("uncorrected.zip->已接收")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1", "370102001002=2"));
}

TEST(Receiving, AnOlderPackageWithdrawsNothingThatANewerOneBrought) {
    Office county(Level::County);
    Office before(Level::Township);
    before.addSchool("370102001001", 1);
    const QString older = kept(before, county->root().path("上报"), "older.zip");
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}});
    county.receiveAll();
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());

    handOver(county, older);
    const std::vector<Offer> offers =
        listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    EXPECT_TRUE(offers.front().judgement.withdrawn.empty());
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county),
                ElementsAre(heldBack("older.zip->未接收：1 个单位已接收过比本文件新的数据")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1", "370102001002=2"));
}

TEST(Receiving, WhenAUnitsDataWereMadeFollowsARecoding) {
    Office county(Level::County);
    const QString older = schoolPackage(county->root().path("上报"), "older.zip", "370102001007", 1);
    schoolPackage(county.inbox(), "newer.zip", "370102001001", 5);
    county.receiveAll();
    QFile::remove(county.inbox() + "/newer.zip");
    upkeep::Recoding::ofUnit(*county, survey::table("gxj11"), "370102001001", "370102001007").commit();

    handOver(county, older);
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("没有接收：370102001007")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001007=5"));
}

// Runs of packages, each run in the order that the list gives them.
using Runs = std::vector<std::vector<QString>>;

void emptyInbox(Office& receiver) {
    QDir(receiver.inbox()).removeRecursively();
    QDir().mkpath(receiver.inbox());
}

void receiveRuns(Office& receiver, const Runs& runs) {
    for (const std::vector<QString>& run : runs) {
        for (const QString& package : run) {
            handOver(receiver, package);
        }
        receiver.receiveAll();
        emptyInbox(receiver);
    }
}

// The township withdrew a school, which its sibling then sent on its own: whichever run the township's
// package comes in, the school it no longer holds goes, though all that it holds has newer data here.
TEST(Receiving, EveryWithdrawalHappensAlsoWhereAllThatItHoldsIsNewer) {
    const QTemporaryDir folder;
    const QString p1 = townshipPackage(folder.path(), "P1.zip", {{"370102001001", 1}, {"370102001002", 2}});
    const QString p2 = townshipPackage(folder.path(), "P2.zip", {{"370102001002", 3}});
    const QString sb = schoolPackage(folder.path(), "SB.zip", "370102001002", 7);
    for (const Runs& runs : {Runs{{p1, sb}, {p2}}, Runs{{p1, p2, sb}}, Runs{{p1}, {sb}, {p2}}}) {
        Office county(Level::County);
        receiveRuns(county, {runs.begin(), runs.end() - 1});
        for (const QString& package : runs.back()) {
            handOver(county, package);
        }
        const Intake intake = Intake::whole(workStudy(), Family::School);
        const Offer last = listOffers(*county, intake, county.inbox()).back();
        if (runs.size() > 1) {
            EXPECT_THAT(last.judgement.withdrawn, ElementsAre("370102001001"));
            EXPECT_EQ(last.refusal, "");
            EXPECT_THAT(county.receiveAll(),
                        ElementsAre(AllOf(HasSubstr("P2.zip->已接收"), HasSubstr("，0 个单位"),
                                          HasSubstr("删除了不再上报的 1 个单位：370102001001"),
                                          HasSubstr("没有接收：370102001002"))));
        } else {
            county.receiveAll();
        }
        emptyInbox(county);
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001002=7"));
        // Taking them all again changes nothing.
        receiveRuns(county, {{p1, p2, sb}});
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001002=7"));
    }
}

// A township's complete package C1, its correction C2 of 工基99 and its later single table G3 of 工基2: the
// newest rows of each table stay, in any order and split into runs.
TEST(Receiving, TheNewestDataWinTableByTable) {
    const QTemporaryDir folder;
    const auto township = [&](const QString& name, const QString& gxj99) {
        Office sender(Level::Township);
        sender.addSchool("370102001001", 1);
        support::append(*sender, "gxj99", wholeUnit("gxj99", "370102001001", gxj99));
        return kept(sender, folder.path(), name);
    };
    const QString c1 = township("C1.zip", "9");
    const QString c2 = township("C2.zip", "311");
    const auto single = [&](const QString& name, int figure) {
        Office sender(Level::Township);
        sender.addSchool("370102001001", figure);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(
            QFile::rename(Sending::single(*sender, survey::table("gxj2")).write(folder.path()), path));
        return path;
    };
    // Made after the correction and before the newest table.
    const QString between = single("B.zip", 555);
    const QString g3 = single("G3.zip", 222);
    for (const Runs& runs :
         {Runs{{c1, g3}, {c2}}, Runs{{c1, c2, g3}}, Runs{{c2}, {g3}, {c1}}, Runs{{c2, g3}, {c1}}}) {
        Office county(Level::County);
        receiveRuns(county, runs);
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=222"));
        EXPECT_THAT(figures(*county, "gxj99"), ElementsAre("370102001001=311"));
        receiveRuns(county, {{c1, c2, g3}});
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=222"));
        EXPECT_THAT(figures(*county, "gxj99"), ElementsAre("370102001001=311"));
    }
    // The table that stays from the newer package keeps that package's time, not the correction's.
    for (const Runs& runs : {Runs{{c1, g3}, {c2}, {between}}, Runs{{c1, g3}, {c2, between}}}) {
        Office county(Level::County);
        receiveRuns(county, runs);
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=222"));
        EXPECT_THAT(figures(*county, "gxj99"), ElementsAre("370102001001=311"));
    }
    // The correction says which of its tables it leaves.
    Office county(Level::County);
    receiveRuns(county, {{c1, g3}});
    handOver(county, c2);
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(AllOf(
                    HasSubstr("C2.zip->已接收"),
                    HasSubstr("工基2 中 1 个单位已接收过比本文件新的数据，保留现有数据：370102001001"))));
}

// After the leading digits of its schools' codes were replaced here, a township's package with the old codes
// is taken under the new ones where it is newer, and held back naming both where it is older: no code stands
// twice.
TEST(Receiving, RowsUnderAReplacedCodeAreTheNewCodes) {
    const QTemporaryDir folder;
    const QString older =
        townshipPackage(folder.path(), "older.zip", {{"370102001001", 1}, {"370102001002", 2}});
    const QString p0 = townshipPackage(folder.path(), "P0.zip", {{"370102001001", 3}, {"370102001002", 4}});
    const QString p1 = townshipPackage(folder.path(), "P1.zip", {{"370102001001", 5}, {"370102001002", 6}});
    Office county(Level::County);
    receiveRuns(county, {{p0}});
    upkeep::Recoding::ofPrefix(*county, survey::table("gxj11"), "370102001", "370102003").commit();

    handOver(county, p1);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const Offer offer = listOffers(*county, intake, county.inbox()).front();
    EXPECT_THAT(offer.replaced, ElementsAre("370102003001", "370102003002"));
    EXPECT_TRUE(offer.judgement.withdrawn.empty());
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(HasSubstr("2 个单位的代码已改，按新代码接收：370102001001改为370102003001 "
                                      "370102001002改为370102003002")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102003001=5", "370102003002=6"));
    EXPECT_EQ(support::column(*county, "gxj11", "xxdm").size(), 2U);

    emptyInbox(county);
    handOver(county, older);
    EXPECT_THAT(
        county.receiveAll(),
        ElementsAre(HasSubstr("2 个单位已接收过比本文件新的数据，没有接收：370102003001(原代码370102001001) "
                              "370102003002(原代码370102001002)")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102003001=5", "370102003002=6"));
}

// A renumbering here moves all that the ledger knows of the codes: the township's next package, under the
// codes that it still uses, withdraws what it no longer holds, however the codes moved.
TEST(Receiving, ARenumberingMovesWhatTheLedgerKnowsOfItsCodes) {
    struct Case {
        Level receiver;
        Level sender;
        QString from;
        QString to;
        bool single;
        QString dropped;  // of the sender's codes
        QString withdrawn;
    };
    for (const Case& each : {
             Case{Level::County, Level::Township, "370102001", "370102003", false, "370102001003",
                  "370102003003"},
             Case{Level::District, Level::County, "370102", "370112", false, "370102001003", "370112001003"},
             Case{Level::County, Level::Township, "370102001003", "370102002005", true, "370102001003",
                  "370102002005"},
             Case{Level::County, Level::Township, "370102001001", "370102001007", true, "370102001001",
                  "370102001007"},
         }) {
        SCOPED_TRACE(each.withdrawn.toStdString());
        Office receiver(each.receiver);
        const QTemporaryDir folder;
        const std::vector<std::pair<QString, int>> all{
            {"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}};
        std::vector<std::pair<QString, int>> rest;
        std::ranges::copy_if(all, std::back_inserter(rest),
                             [&](const auto& school) { return school.first != each.dropped; });
        const auto send = [&](const QString& name, const std::vector<std::pair<QString, int>>& schools) {
            Office sender(each.sender);
            for (const auto& [code, figure] : schools) {
                sender.addSchool(code, figure);
            }
            return kept(sender, folder.path(), name);
        };
        const QString p0 = send("P0.zip", all);
        const QString p1 = send("P1.zip", rest);
        receiveRuns(receiver, {{p0}});
        const survey::TableDef& schools = survey::table("gxj11");
        each.single ? upkeep::Recoding::ofUnit(*receiver, schools, each.from, each.to).commit()
                    : upkeep::Recoding::ofPrefix(*receiver, schools, each.from, each.to).commit();
        handOver(receiver, p1);
        const Offer offer =
            listOffers(*receiver, Intake::whole(workStudy(), Family::School), receiver.inbox()).front();
        EXPECT_THAT(offer.judgement.withdrawn, ElementsAre(each.withdrawn));
        receiver.receiveAll();
        EXPECT_THAT(wholeLinesOf(*receiver),
                    ElementsAre(HasSubstr("删除了不再上报的 1 个单位：" + each.withdrawn.toStdString())));
        EXPECT_EQ(figures(*receiver, "gxj2").size(), 2U);
        EXPECT_EQ(receiver.column("gxj11", "xxdm").size(), 2);
        // Taken again, the older package brings nothing back, under either code.
        emptyInbox(receiver);
        handOver(receiver, p0);
        receiver.receiveAll();
        EXPECT_THAT(wholeLinesOf(*receiver), ElementsAre(HasSubstr("已不再上报，没有接收")));
        EXPECT_EQ(figures(*receiver, "gxj2").size(), 2U);
    }
}

// A school withdrawn before a renumbering stays out under its old code and its new one, and the ways back
// that its line names bring it back under the new one.
TEST(Receiving, AUnitWithdrawnBeforeARenumberingComesBackOnlyUnderItsNewCode) {
    const QTemporaryDir folder;
    const QString p0 = townshipPackage(folder.path(), "P0.zip",
                                       {{"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}});
    const QString p1 = townshipPackage(folder.path(), "P1.zip", {{"370102001001", 4}, {"370102001002", 5}});
    Office county(Level::County);
    receiveRuns(county, {{p0}, {p1}});
    upkeep::Recoding::ofPrefix(*county, survey::table("gxj11"), "370102001", "370102003").commit();
    handOver(county, p0);
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county),
                ElementsAre(AllOf(HasSubstr("370102003003(原代码370102001003)"), HasSubstr("已不再上报"),
                                  HasSubstr("无条件接收全部学校基表"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102003001=4", "370102003002=5"));
    county.receiveAll(Intake::unconditional(workStudy(), Family::School));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102003001=4", "370102003002=5", "370102003003=3"));
    EXPECT_THAT(county.column("gxj11", "xxdm"), ElementsAre("370102003001", "370102003002", "370102003003"));
}

// A code registered here anew after its school moved is that school's own; renumberings compose, and those
// that come back to a code leave no loop: each code of a package names one unit, whatever way it went.
TEST(Receiving, ACodeNamesOneUnitWhateverTheRenumberings) {
    struct Case {
        std::vector<std::pair<QString, QString>> recodings;  // single codes, one after another
        QString sent;                                        // a school's own package under this code
        std::vector<std::string> figures;                    // after it
    };
    const QString a = "370102001001";
    const QString b = "370102001007";
    const QString c = "370102001008";
    for (const Case& each : {
             Case{{{a, b}, {b, c}}, a, {"370102001008=5"}},
             Case{{{a, b}, {b, c}, {c, a}}, a, {"370102001001=5"}},
             Case{{{a, b}, {b, c}, {c, a}}, b, {"370102001001=5"}},
             Case{{{a, b}, {b, c}, {c, a}}, c, {"370102001001=5"}},
             Case{{{a, b}, {b, a}}, a, {"370102001001=5"}},
             Case{{{a, b}, {b, a}}, b, {"370102001001=5"}},
         }) {
        SCOPED_TRACE(each.sent.toStdString() + " after " + std::to_string(each.recodings.size()));
        Office county(Level::County);
        county.addSchool(a, 1);
        for (const auto& [from, to] : each.recodings) {
            upkeep::Recoding::ofUnit(*county, survey::table("gxj11"), from, to).commit();
        }
        schoolPackage(county.inbox(), "school.zip", each.sent, 5);
        county.receiveAll();
        EXPECT_THAT(figures(*county, "gxj2"), testing::ElementsAreArray(each.figures));
        EXPECT_EQ(county.column("gxj11", "xxdm").size(), 1);
    }
    // A freed code registered again, typed in or from a workbook, after its school moved alone or with the
    // leading digits of its township.
    for (const bool digits : {false, true}) {
        SCOPED_TRACE(digits ? "the township's digits" : "the school's code");
        Office county(Level::County);
        county.addSchool(a, 1);
        (digits ? upkeep::Recoding::ofPrefix(*county, survey::table("gxj11"), "370102001", "370102005")
                : upkeep::Recoding::ofUnit(*county, survey::table("gxj11"), a, b))
            .commit();
        registers::RegisterEntry(*county, survey::registerDef(survey::table("gxj11")), a).save();
        schoolPackage(county.inbox(), "school.zip", a, 5);
        EXPECT_THAT(county.receiveAll(), ElementsAre(Not(HasSubstr("代码已改"))));
        EXPECT_THAT(figures(*county, "gxj2"),
                    ElementsAre("370102001001=5", digits ? "370102005001=1" : "370102001007=1"));
    }
}

// The ledger of what was taken, each record as `edit` leaves it: as an earlier release wrote it.
void rewriteLedger(Office& office, const std::function<void(store::Record&)>& edit) {
    const QString path = survey::sharedPath("takings");
    std::vector<store::Record> records;
    for (const store::RecordView record : office->store().open(path)) {
        edit(records.emplace_back(record));
    }
    store::Transaction transaction(office->store());
    store::TableEdit& ledger = transaction.create(path, survey::sharedSchema("takings"));
    for (const store::Record& record : records) {
        ledger.append(record);
    }
    transaction.commit();
}

// Rows that come back from a package taken before a school moved are the school's under its code of now, by
// the code that the package held them under: also where that code was registered here again for another
// school, and where the ledger, of the last release, did not note it.
TEST(Receiving, RowsComeBackByTheCodeThatTheirPackageHeldThemUnder) {
    const QString a = "370102001001";
    const QString b = "370102001007";
    const QTemporaryDir folder;
    const QString own = schoolPackage(folder.path(), "S.zip", a, 9);
    const QString p0 = townshipPackage(folder.path(), "P0.zip", {{a, 1}, {"370102001002", 2}});
    const QString p1 = townshipPackage(folder.path(), "P1.zip", {{"370102001002", 2}});
    for (const bool registeredAgain : {true, false}) {
        SCOPED_TRACE(registeredAgain ? "registered again" : "of the last release");
        Office county(Level::County);
        receiveRuns(county, {{own}, {p0}});
        upkeep::Recoding::ofUnit(*county, survey::table("gxj11"), a, b).commit();
        if (registeredAgain) {
            registers::RegisterEntry(*county, survey::registerDef(survey::table("gxj11")), a).save();
        } else {
            rewriteLedger(county, [](store::Record& record) {
                if (!record.text("package").isEmpty()) {
                    record.setText("newcode", "");
                }
            });
        }
        handOver(county, p1);
        EXPECT_THAT(county.receiveAll(),
                    ElementsAre(HasSubstr(
                        "这次没有报的 1 个单位按 工读学校(370102001007) 的文件恢复：370102001007")));
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001002=2", b.toStdString() + "=9"));
    }
}

// The last release noted each replacement of a code as a step of its own. The steps are followed to their
// end, and the next receipt writes them anew, composed.
TEST(Receiving, TheLastReleasesStepsOfReplacedCodesAreReadAndWrittenComposed) {
    const QString a = "370102001001";
    const QString b = "370102001007";
    const QString c = "370102001008";
    Office county(Level::County);
    county.addSchool(a, 1);
    upkeep::Recoding::ofUnit(*county, survey::table("gxj11"), a, b).commit();
    upkeep::Recoding::ofUnit(*county, survey::table("gxj11"), b, c).commit();
    rewriteLedger(county, [&](store::Record& record) {
        if (record.text("flags") == "C") {
            record.setText("newcode", record.text("unit").endsWith(a) ? b : c);
            record.setText("flags", "");
        }
    });
    schoolPackage(county.inbox(), "school.zip", a, 5);
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("按新代码接收：370102001001改为370102001008")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001008=5"));
    std::vector<std::string> replaced;
    for (const store::RecordView record : county->store().open(survey::sharedPath("takings"))) {
        if (record.text("package").isEmpty() && !record.text("newcode").isEmpty()) {
            replaced.push_back(
                (record.text("unit") + ">" + record.text("newcode") + " " + record.text("flags"))
                    .toStdString());
        }
    }
    EXPECT_THAT(replaced, testing::UnorderedElementsAre("gxj11370102001001>370102001008 C",
                                                        "gxj11370102001007>370102001008 C"));
}

// Two renumberings of the leading digits take a package made before both under the codes of now; a package
// that holds a unit under both its old and its new code is held back naming both.
TEST(Receiving, RenumberingsOfLeadingDigitsCompose) {
    const QTemporaryDir folder;
    const QString p0 = townshipPackage(folder.path(), "P0.zip", {{"370102001001", 1}, {"370102001002", 2}});
    const QString p1 = townshipPackage(folder.path(), "P1.zip", {{"370102001001", 3}});
    const QString both =
        townshipPackage(folder.path(), "both.zip", {{"370102001001", 4}, {"370102005001", 5}});
    Office county(Level::County);
    receiveRuns(county, {{p0}});
    upkeep::Recoding::ofPrefix(*county, survey::table("gxj11"), "370102001", "370102003").commit();
    upkeep::Recoding::ofPrefix(*county, survey::table("gxj11"), "370102003", "370102005").commit();
    handOver(county, p1);
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(AllOf(HasSubstr("按新代码接收：370102001001改为370102005001"),
                                  HasSubstr("删除了不再上报的 1 个单位：370102005002"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102005001=3"));
    emptyInbox(county);
    handOver(county, both);
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(HasSubstr("同时含有370102001001和它的新代码370102005001，无法确定用哪一个")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102005001=3"));
}

// Where two schools swapped their codes here, a package under the codes of before puts each school's rows
// under its code of now, and says so.
// A receipt between the steps, of the school that took the freed code, keeps what its code was replaced by.
TEST(Receiving, SwappedCodesAreTakenAsEachOthers) {
    const QString a = "370102001001";
    const QString b = "370102001002";
    for (const bool between : {false, true}) {
        SCOPED_TRACE(between ? "a receipt between" : "one after another");
        Office county(Level::County);
        county.addSchool(a, 1);
        county.addSchool(b, 2);
        const survey::TableDef& schools = survey::table("gxj11");
        upkeep::Recoding::ofUnit(*county, schools, a, "370102001009").commit();
        upkeep::Recoding::ofUnit(*county, schools, b, a).commit();
        if (between) {
            schoolPackage(county.inbox(), "school.zip", b, 7);
            county.receiveAll();
            EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=7", "370102001009=1"));
            emptyInbox(county);
        }
        upkeep::Recoding::ofUnit(*county, schools, "370102001009", b).commit();
        sendTownship(county, {{a, 5}, {b, 6}});
        const Offer offer =
            listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox()).front();
        EXPECT_THAT(offer.judgement.recoded, ElementsAre(std::pair(a, b), std::pair(b, a)));
        EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("按新代码接收：370102001002改为370102001001 "
                                                               "370102001001改为370102001002")));
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=6", "370102001002=5"));
    }
}

// Of a school's package and its township's made in the same millisecond, the school's counts as the newer.
TEST(Receiving, PackagesOfOneMillisecondEndAlikeInEveryOrder) {
    const QTemporaryDir folder;
    const QString township = townshipPackage(folder.path(), "T.zip", {{"370102001001", 1}});
    const QString school = schoolPackage(folder.path(), "S.zip", "370102001001", 2);
    restamp(school, Package(township, folder.path()).manifest().made);
    // And of two townships' packages that both hold a school, the one of the greater code.
    const QString other = townshipPackage(folder.path(), "O.zip", {{"370102002001", 3}, {"370102001001", 7}});
    restamp(other, Package(township, folder.path()).manifest().made);
    for (const Runs& runs :
         {Runs{{township, school}}, Runs{{school}, {township}}, Runs{{township}, {school}}}) {
        Office county(Level::County);
        receiveRuns(county, runs);
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=2"));
    }
    for (const Runs& runs : {Runs{{township, other}}, Runs{{other}, {township}}, Runs{{township}, {other}}}) {
        Office county(Level::County);
        receiveRuns(county, runs);
        EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=7", "370102002001=3"))
            << testing::PrintToString(reportOf(*county));
    }
}

// A package made on a PC whose clock ran years ahead is named as such, and so is the time of its data where
// they hold back a later correction.
// Two clocks a few minutes apart are no sign of either being wrong; more is.
TEST(Receiving, APackageMadeMinutesAfterThisClockIsNotNamed) {
    const QTemporaryDir folder;
    const QString path = townshipPackage(folder.path(), "ahead.zip", {{"370102001001", 1}});
    for (const auto& [ahead, named] : {std::pair{-60, false}, {4 * 60, false}, {6 * 60, true}}) {
        restamp(path, QDateTime::currentDateTimeUtc().addSecs(ahead));
        EXPECT_EQ(clockNote(Package(path, folder.path()).manifest()).isEmpty(), !named) << ahead;
    }
}

// The program writes when a package was made in UTC; a time without a zone is read as UTC, whatever zone
// the receiving PC keeps.
TEST(Receiving, AMadeTimeWithoutAZoneIsUtc) {
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    const QTemporaryDir folder;
    Office township(Level::Township);
    township.addSchool("370102001001", 1);
    Manifest manifest = Package(township.sendSchools(folder.path()), folder.path()).manifest();
    manifest.made = QDateTime::fromString("2005-10-08T01:30:00.000Z", Qt::ISODateWithMs);
    const QByteArray json = manifest.toJson();
    ASSERT_TRUE(json.contains("01:30:00.000Z"));
    for (const char* made : {"01:30:00.000Z\"", "01:30:00.000\"", "09:30:00.000+08:00\""}) {
        EXPECT_EQ(Manifest::parse(QByteArray(json).replace("01:30:00.000Z\"", made)).made, manifest.made)
            << made;
    }
    if (zone.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", zone);
    }
    tzset();
}

TEST(Receiving, APackageMadeAfterThisClockIsNamed) {
    const QTemporaryDir folder;
    const QString ahead = townshipPackage(folder.path(), "ahead.zip", {{"370102001001", 1}});
    const QDateTime future = QDateTime::currentDateTimeUtc().addYears(4);
    restamp(ahead, future);
    const QString correct = townshipPackage(folder.path(), "correct.zip", {{"370102001001", 2}});
    Office county(Level::County);
    handOver(county, ahead);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    ASSERT_EQ(listOffers(*county, intake, county.inbox()).size(), 1U);
    const std::string note = "本文件的制作时间 " + madeShown(future).toStdString() + " 晚于本机的时钟";
    EXPECT_THAT(clockNote(listOffers(*county, intake, county.inbox()).front().manifest.value()).toStdString(),
                StartsWith(note));
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr(note)));
    QFile::remove(county.inbox() + "/ahead.zip");
    handOver(county, correct);
    receive(*county, intake, listOffers(*county, intake, county.inbox()));
    EXPECT_THAT(county->messages().lines().mid(1).join('\n').toStdString(),
                HasSubstr("1 个单位已接收过 " + madeShown(future).toStdString() +
                          " 制作的、比本文件新的数据，没有接收：370102001001"));
    EXPECT_THAT(clockNote(Package(correct, folder.path()).manifest()).toStdString(), testing::IsEmpty());
}

// A ledger as an earlier release laid it out: units and their sources, with `made` where any record gives it.
struct EarlierRecord {
    QString unit;
    QString source;
    QString made = {};
};

void writeEarlierLedger(Office& office, const std::vector<EarlierRecord>& records) {
    std::vector<store::Field> fields{store::Field::text("unit", 17), store::Field::text("source", 16)};
    if (std::ranges::any_of(records, [](const EarlierRecord& record) { return !record.made.isEmpty(); })) {
        fields.push_back(store::Field::text("made", 24));
    }
    const store::Schema schema(fields, {"unit"});
    store::Transaction transaction(office->store());
    store::TableEdit& ledger = transaction.create(survey::sharedPath("senders"), schema);
    store::Record record(schema);
    for (const auto& [unit, source, made] : records) {
        record.setText("unit", unit);
        record.setText("source", source);
        if (fields.size() > 2) {
            record.setText("made", made);
        }
        ledger.append(record);
    }
    transaction.commit();
}

// The ledger as release 1.0.0 laid it out, which did not know when a package was made.
TEST(Receiving, ALedgerOfTheFirstReleaseKeepsWhatItHolds) {
    Office county(Level::County);
    writeEarlierLedger(county, {{"gxj11370102001001", "3701020010002005"},
                                {"gxj11370102001002", "3701020010002005"},
                                {"gfj11370102002000", "3701020020002005"}});
    county.addSchool("370102001001", 1);
    county.addSchool("370102001002", 2);
    Office before(Level::Township);
    before.addSchool("370102001001", 3);
    const QString older = kept(before, county->root().path("上报"), "older.zip");

    sendTownship(county, {{"370102001001", 4}});
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("删除了不再上报的 1 个单位：370102001002")));

    QFile::remove(county.inbox() + "/gxj_370102001000_2005.zip");
    handOver(county, older);
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("没有接收：370102001001")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=4"));
}

// Where a withdrawal would give back rows that the last release took, which kept no copy of their package,
// the units have none, and the line says why.
TEST(Receiving, RowsThatTheLastReleaseTookCannotComeBack) {
    Office county(Level::County);
    writeEarlierLedger(
        county, {{"gxj11370102001001", "3701020010012005"}, {"gxj11370102001003", "3701020010032005"}});
    county.addSchool("370102001001", 1);
    county.addSchool("370102001003", 3);
    const QTemporaryDir folder;
    const QString first = townshipPackage(folder.path(), "P1.zip",
                                          {{"370102001001", 4}, {"370102001002", 2}, {"370102001003", 6}});
    const QString second = townshipPackage(folder.path(), "P2.zip", {{"370102001002", 2}});
    receiveEach(county, {first, second});
    EXPECT_THAT(
        wholeLinesOf(*county),
        ElementsAre(AllOf(StartsWith("P2.zip->已接收"),
                          HasSubstr("其中 2 个单位原有的数据是本系统以前的版本接收的，没有保存其文件，"
                                    "无法恢复：370102001001 370102001003"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001002=2"));
    EXPECT_THAT(county.column("gxj11", "xxdm"), ElementsAre("370102001002"));
}

// The ledger as the release before laid it out, which noted a withdrawn unit as no one's with the time of the
// package that withdrew it: the sender above it whose last complete package was made then, or else the only
// one whose last was made since, is taken to have withdrawn it, and no other. A unit that the register holds
// keeps that time as its data's.
TEST(Receiving, ALedgerOfTheLastReleaseKnowsWhoWithdrewAUnit) {
    const QTemporaryDir folder;
    const QString first =
        townshipPackage(folder.path(), "P1.zip", {{"370102001001", 1}, {"370102001003", 3}});
    const QString own = schoolPackage(folder.path(), "S3.zip", "370102001003", 30);
    const QString second = townshipPackage(folder.path(), "P2.zip", {{"370102001001", 11}});
    const QString third = townshipPackage(folder.path(), "P3.zip", {{"370102001001", 21}});
    const auto made = [&](const QString& package) {
        return Package(package, folder.path()).manifest().made.toUTC().toString(Qt::ISODateWithMs);
    };
    struct Case {
        QString last;  // when the township's last complete package was made
        bool registered;
        std::string first;
        std::string own;
        std::vector<std::string> figures;
        QString county = {};  // when the county's last complete package was made, where it sent one
    };
    const Case cases[] = {
        {made(second),
         false,
         "P1.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001001；1 个单位在370102001000 ",
         "S3.zip->已接收",
         {"370102001001=11", "370102001003=30"}},
        // The township sent again after it withdrew the school.
        {made(third),
         false,
         "P1.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001001；1 个单位在370102001000 ",
         "S3.zip->已接收",
         {"370102001001=11", "370102001003=30"}},
        {made(third),
         true,
         "P1.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001003；1 "
         "个单位已接收过比本文件新的数据，没有接收："
         "370102001001",
         "S3.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001003",
         {"370102001001=11", "370102001003=3"}},
        // No sender can have withdrawn it: its time holds back every older package, as in that release.
        {made(first),
         false,
         "P1.zip->已接收",
         "S3.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001003",
         {"370102001001=1"}},
        // Two senders above it sent since: which of them withdrew it cannot be told.
        {made(third),
         false,
         "P1.zip->未接收：",
         "S3.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001003",
         {"370102001001=11"},
         made(third)},
    };
    for (const Case& each : cases) {
        Office county(Level::County);
        county.addSchool("370102001001", 11);
        if (each.registered) {
            county.addSchool("370102001003", 3);
        }
        std::vector<EarlierRecord> records{{"gxj11370102001001", "3701020010002005", each.last},
                                           {"gxj11370102001003", "", made(second)},
                                           {"=3701020010002005", "3701020010002005", each.last}};
        if (!each.county.isEmpty()) {
            records.push_back({"=3701020000002005", "3701020000002005", each.county});
        }
        writeEarlierLedger(county, records);
        handOver(county, first);
        county.receiveAll();
        EXPECT_THAT(wholeLinesOf(*county), Contains(heldBack(each.first)));
        QFile::remove(county.inbox() + "/P1.zip");
        handOver(county, own);
        county.receiveAll();
        EXPECT_THAT(wholeLinesOf(*county), Contains(heldBack(each.own)));
        EXPECT_THAT(figures(*county, "gxj2"), testing::ElementsAreArray(each.figures));
    }
}

// A school that once sent straight to the district stays there when its county no longer sends it.
TEST(Receiving, AUnitThatAnotherSenderBroughtLastIsNamedAndKept) {
    Office district(Level::District);
    const auto sendCounty = [&](const std::vector<std::pair<QString, int>>& schools) {
        Office county(Level::County);
        for (const auto& [code, figure] : schools) {
            county.addSchool(code, figure);
        }
        county.sendSchools(district.inbox());
    };
    sendCounty({{"370102001001", 1}, {"370102001002", 2}});
    district.receiveAll();
    Office school(Level::School);
    school.addSchool("370102001002", 7);
    school.sendSchools(district.inbox());
    sendCounty({{"370102001001", 1}});
    EXPECT_THAT(district.receiveAll().back(),
                HasSubstr("这次没有报的 1 个单位由其他单位报送，未删除：370102001002"));
    EXPECT_THAT(figures(*district, "gxj2"), ElementsAre("370102001001=1", "370102001002=7"));
}

// Whatever area its manifest names, a package withdraws, and names as kept, only its sender's own unit and
// the units under it: a school's package speaks of that school alone.
TEST(Receiving, APackageSpeaksOnlyOfWhatLiesUnderItsSender) {
    Office county(Level::County);
    // The first township also sent a school of the second.
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}, {"370102002002", 3}});
    sendTownship(county, {{"370102002001", 4}});
    county.receiveAll();
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());

    Office school(Level::School);
    school.addSchool("370102001001", 5);
    school.sendSchools(county.inbox());
    EXPECT_THAT(county.receiveAll(), ElementsAre(AllOf(HasSubstr("，1 个单位"), Not(HasSubstr("；")))));
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());

    sendTownship(county, {{"370102001003", 6}});
    const std::vector<std::string> report = county.receiveAll();
    EXPECT_THAT(report,
                ElementsAre(AllOf(HasSubstr("删除了不再上报的 1 个单位：370102001002；"),
                                  HasSubstr("这次没有报的 1 个单位由其他单位报送，未删除：370102001001"),
                                  Not(HasSubstr("370102002")))));
    EXPECT_THAT(figures(*county, "gxj2"),
                ElementsAre("370102001001=5", "370102001003=6", "370102002001=4", "370102002002=3"));
}

// A withdrawal is remembered with the time of the package that made it, so that an older package, taken in
// any order, brings back no unit that a newer one withdrew; a unit deleted by hand may come from any package.
TEST(Receiving, AWithdrawalKeepsWhenItWasMade) {
    Office county(Level::County);
    const QString folder = county->root().path("上报");
    Office first(Level::Township);
    for (const auto& [code, figure] :
         {std::pair{"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}}) {
        first.addSchool(code, figure);
    }
    const QString pk1 = kept(first, folder, "pk1.zip");
    Office second(Level::Township);
    second.addSchool("370102001001", 5);
    const QString pk2 = kept(second, folder, "pk2.zip");
    // In one run the newer package withdraws what the older one holds before it stands.
    handOver(county, pk1);
    handOver(county, pk2);
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county),
                ElementsAre(AllOf(HasSubstr("pk1.zip->已接收"), HasSubstr("，0 个单位；"),
                                  HasSubstr("不再上报，没有接收：370102001002 370102001003")),
                            AllOf(HasSubstr("pk2.zip->已接收"), HasSubstr("，1 个单位"))));
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());

    // What holds each unit back is said: newer data, or the sender's newer package that no longer held it.
    // For a unit that is no longer registered, the way back is the unconditional receive.
    handOver(county, pk1);
    const QString withdrawn = madeShown(Package(pk2, folder).manifest().made);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const Offer offer = listOffers(*county, intake, county.inbox()).front();
    EXPECT_EQ(offer.units, 0);
    EXPECT_EQ(
        olderNote(*offer.manifest, offer.judgement, intake).toStdString(),
        "1 个单位已接收过 " + withdrawn.toStdString() +
            " 制作的、比本文件新的数据，没有接收：370102001001；2 个单位在370102001000 " +
            withdrawn.toStdString() +
            " 制作的文件中已不再上报，没有接收：370102001002 370102001003；确实要改回旧文件的数据，请先删除"
            "该单位，再接收；没有登记的单位，确实要接收，请用“无条件接收全部学校基表”");
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county).front(), heldBack("pk1.zip->未接收：1 个单位已接收过比本文件新的数据"));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=5"));
    EXPECT_THAT(county.column("gxj11", "xxdm"), ElementsAre("370102001001"));

    upkeep::Removal(*county, registers::tablesUnder(*county, survey::table("gxj11")),
                    upkeep::recordsOfUnit("370102001001"))
        .commit();
    EXPECT_THAT(county.receiveAll().front(),
                AllOf(HasSubstr("，1 个单位"), HasSubstr("没有接收：370102001002 370102001003")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1"));
    county.receiveAll(Intake::unconditional(workStudy(), Family::School));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1", "370102001002=2", "370102001003=3"));
}

// A complete package speaks for every unit under its sender, also for those that it does not hold: the
// sender's older one, taken in a later run, brings none of them, as it would bring none in the same run.
TEST(Receiving, AnOlderPackageOfTheSameSenderBringsNothingInALaterRun) {
    Office county(Level::County);
    const QString folder = county->root().path("上报");
    Office township(Level::Township);
    township.addSchool("370102001001", 1);
    township.addSchool("370102001002", 2);
    const QString pk1 = kept(township, folder, "pk1.zip");
    Office corrected(Level::Township);
    corrected.addSchool("370102001001", 5);
    const QString pk2 = kept(corrected, folder, "pk2.zip");

    handOver(county, pk2);
    county.receiveAll();
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    handOver(county, pk1);
    const std::vector<Offer> offers =
        listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    ASSERT_EQ(offers.size(), 1U);
    const std::string made = madeShown(Package(pk2, folder).manifest().made).toStdString();
    const std::string older = "1 个单位已接收过 " + made +
                              " 制作的、比本文件新的数据，没有接收：370102001001；1 个单位在370102001000 " +
                              made + " 制作的文件中已不再上报，没有接收：370102001002；";
    EXPECT_THAT(olderNote(*offers.front().manifest, offers.front().judgement,
                          Intake::whole(workStudy(), Family::School))
                    .toStdString(),
                StartsWith(older));
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county).front(),
                heldBack("pk1.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001001；"));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=5"));
    EXPECT_THAT(county.column("gxj11", "xxdm"), ElementsAre("370102001001"));

    // Deleting a unit by hand forgets everything known of it, and of it alone: any package may bring it
    // again, and the school that the newer package withdrew stays out, for the unconditional receive.
    upkeep::Removal(*county, registers::tablesUnder(*county, survey::table("gxj11")),
                    upkeep::recordsOfUnit("370102001001"))
        .commit();
    county.receiveAll();
    EXPECT_THAT(wholeLinesOf(*county),
                ElementsAre(AllOf(HasSubstr("pk1.zip->已接收"), HasSubstr("，1 个单位"),
                                  HasSubstr("不再上报，没有接收：370102001002"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1"));
    county.receiveAll(Intake::unconditional(workStudy(), Family::School));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1", "370102001002=2"));
}

// The runs in which a receipt may take `packages`: every order of them, split into one to three runs.
std::vector<std::vector<std::vector<QString>>> everyOrderAndSplit(std::vector<QString> packages) {
    std::ranges::sort(packages);
    std::vector<std::vector<std::vector<QString>>> ways;
    do {
        for (const std::vector<std::size_t>& cuts :
             std::vector<std::vector<std::size_t>>{{}, {1}, {2}, {1, 2}}) {
            std::vector<std::vector<QString>> runs(1);
            for (std::size_t i = 0; i < packages.size(); ++i) {
                if (std::ranges::find(cuts, i) != cuts.end()) {
                    runs.emplace_back();
                }
                runs.back().push_back(packages[i]);
            }
            ways.push_back(runs);
        }
    } while (std::ranges::next_permutation(packages).found);
    return ways;
}

std::string shownRuns(const std::vector<std::vector<QString>>& runs) {
    std::string shown;
    for (const std::vector<QString>& run : runs) {
        shown += '[';
        for (const QString& package : run) {
            shown += QFileInfo(package).baseName().toStdString() + ' ';
        }
        shown += ']';
    }
    return shown;
}

// Each sender's packages, made one after the other, go to a receiver in every order and split into runs: the
// newest package wins for each unit, and a withdrawal takes back only what its own sender gave.
TEST(Receiving, AnyOrderAndAnySplitIntoRunsEndsInTheSameRoot) {
    const QTemporaryDir folder;
    Office school(Level::School);
    school.addSchool("370102001003", 30);
    Office firstFromTownship(Level::Township);
    for (const auto& [code, figure] :
         {std::pair{"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}}) {
        firstFromTownship.addSchool(code, figure);
    }
    Office secondFromTownship(Level::Township);
    secondFromTownship.addSchool("370102001001", 11);
    secondFromTownship.addSchool("370102001002", 12);
    // One level up: a district's counties, a county's own sums, and the district without that county.
    Office firstFromDistrict(Level::District);
    Office secondFromDistrict(Level::District);
    for (const auto& [office, code, figure] : {std::tuple{&firstFromDistrict, "370102000000", 1},
                                               {&firstFromDistrict, "370103000000", 2},
                                               {&secondFromDistrict, "370102000000", 11}}) {
        office->append("gfj11", {{"distcode", code}, {"distname", "县"}});
        support::append(**office, "gfj2", wholeUnit("gfj2", code, QString::number(figure)));
    }
    // A district's county tables with its own row beside its counties', before and after it dropped one, and
    // its comprehensive tables without its own row, sums of its own unit all the same.
    Office withOwnRow(Level::District);
    Office withOwnRowLater(Level::District);
    Office districtSums(Level::District);
    for (const auto& [office, table, code, figure] : {std::tuple{&withOwnRow, "gfj", "370100000000", 5},
                                                      {&withOwnRow, "gfj", "370102000000", 1},
                                                      {&withOwnRow, "gfj", "370103000000", 2},
                                                      {&withOwnRowLater, "gfj", "370100000000", 6},
                                                      {&withOwnRowLater, "gfj", "370103000000", 3},
                                                      {&districtSums, "gfz", "370102000000", 9}}) {
        office->append(QString(table) + "11", {{"distcode", code}, {"distname", "县"}});
        support::append(**office, QString(table) + '2',
                        wholeUnit(QString(table) + '2', code, QString::number(figure)));
    }
    Office county(Level::County);
    county->flag1().set("dist3", "370103000000");
    support::append(*county, "gfz2", wholeUnit("gfz2", "370103000000", "30"));
    support::append(*county, "gfz99", wholeUnit("gfz99", "370103000000"));
    county.append("gfz11", {{"distcode", "370103000000"}, {"distname", "县"}});
    const auto keep = [&](const QString& name, const Sending& sending) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(QFile::rename(sending.write(folder.filePath("sent")), path));
        return path;
    };
    QDir().mkpath(folder.filePath("sent"));
    struct Scenario {
        Level receiver;
        Family family;
        QString table;
        std::vector<QString> packages;
        std::vector<std::string> root;
    };
    const Scenario scenarios[] = {
        {Level::County,
         Family::School,
         "gxj2",
         {keep("P1.zip", Sending::whole(*firstFromTownship, workStudy(), Family::School)),
          keep("S3.zip", Sending::whole(*school, workStudy(), Family::School)),
          keep("P2.zip", Sending::whole(*secondFromTownship, workStudy(), Family::School))},
         {"370102001001=11", "370102001002=12", "370102001003=30"}},
        {Level::Province,
         Family::County,
         "gfj2",
         {keep("D1.zip", Sending::whole(*firstFromDistrict, workStudy(), Family::County)),
          keep("C3.zip", Sending::converted(*county, workStudy())),
          keep("D2.zip", Sending::whole(*secondFromDistrict, workStudy(), Family::County))},
         {"370102000000=11", "370103000000=30"}},
        {Level::Province,
         Family::County,
         "gfj2",
         {keep("O1.zip", Sending::whole(*withOwnRow, workStudy(), Family::County)),
          keep("O3.zip", Sending::whole(*withOwnRowLater, workStudy(), Family::County))},
         {"370100000000=6", "370103000000=3"}},
        {Level::Province,
         Family::County,
         "gfj2",
         {folder.filePath("O1.zip"),
          keep("Z2.zip", Sending::whole(*districtSums, workStudy(), Family::Comprehensive))},
         {"370100000000=5", "370102000000=9", "370103000000=2"}},
    };
    for (const Scenario& scenario : scenarios) {
        const Intake intake = Intake::whole(workStudy(), scenario.family);
        for (const std::vector<std::vector<QString>>& runs : everyOrderAndSplit(scenario.packages)) {
            Office receiver(scenario.receiver);
            for (const std::vector<QString>& run : runs) {
                QDir(receiver.inbox()).removeRecursively();
                QDir().mkpath(receiver.inbox());
                for (const QString& package : run) {
                    handOver(receiver, package);
                }
                receive(*receiver, intake, listOffers(*receiver, intake, receiver.inbox()));
            }
            EXPECT_EQ(figures(*receiver, scenario.table), scenario.root) << shownRuns(runs);
            EXPECT_EQ(receiver
                          .column(survey::registerOf(workStudy(), scenario.family).code,
                                  survey::registerOf(workStudy(), scenario.family).codeField())
                          .size(),
                      std::ssize(scenario.root))
                << shownRuns(runs);
        }
    }
}

// The list judges the ticked packages in the receipt's order, each after those before it, so that what it
// and the confirmation announce is what the receipt does; a tick judges them all again.
TEST(Receiving, TheListJudgesTheTickedPackagesAsTheReceiptWill) {
    const QTemporaryDir folder;
    const QString first = townshipPackage(folder.path(), "P1.zip",
                                          {{"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}});
    const QString own = schoolPackage(folder.path(), "S3.zip", "370102001003", 30);
    const QString second =
        townshipPackage(folder.path(), "P2.zip", {{"370102001001", 11}, {"370102001004", 14}});
    Office school(Level::School);
    school.addSchool("370102001004", 40);
    const QString single = folder.filePath("S4.zip");
    ASSERT_TRUE(QFile::rename(Sending::single(*school, survey::table("gxj2")).write(folder.path()), single));
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const auto notes = [](const Listing& listing) {
        std::vector<std::string> notes;
        for (const Offer& offer : listing.offers()) {
            notes.push_back((offer.name() + (listing.isTicked(&offer - listing.offers().data()) ? "+" : "-") +
                             offer.refusal + " 删除：" + codesOf(offer.judgement.withdrawn))
                                .toStdString());
        }
        return notes;
    };

    struct Case {
        std::vector<QString> packages;
        std::vector<bool> ticks;  // none: as first listed
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        // A single-table package of a unit that no ticked package registers stands once the unit is
        // registered. Packages ticked together are judged together: what the township's later package
        // withdraws from its first never stood, so it deletes nothing.
        {{single}, {}, {"S4.zip+ 删除："}},
        {{first, own, second, single},
         {},
         {"P1.zip+ 删除：", "S3.zip+ 删除：", "P2.zip+ 删除：", "S4.zip+ 删除："}},
        {{first, own, second, single},
         {true, true, false, true},
         {"P1.zip+ 删除：", "S3.zip+ 删除：", "P2.zip- 删除：", "S4.zip+ 删除："}},
        {{first, own, second, single},
         {true, false, true, true},
         {"P1.zip+ 删除：", "S3.zip- 删除：", "P2.zip+ 删除：", "S4.zip+ 删除："}},
        // Of what the first package brought before, the school that sent for itself stays.
        {{own, second}, {}, {"S3.zip+ 删除：", "P2.zip+ 删除：370102001002"}},
    };
    for (const Case& each : cases) {
        Office receiver(Level::County);
        // The first package, where it is not listed, was taken before.
        if (each.packages.front() != first) {
            handOver(receiver, first);
            receiver.receiveAll();
            QFile::remove(receiver.inbox() + "/P1.zip");
        }
        for (const QString& package : each.packages) {
            handOver(receiver, package);
        }
        Listing listing(*receiver, intake, receiver.inbox());
        if (!each.ticks.empty()) {
            listing.tick(each.ticks);
        }
        const auto shown = [&] {
            std::string all;
            for (const std::string& note : notes(listing)) {
                all += note + '\n';
            }
            return all;
        }();
        EXPECT_THAT(notes(listing), testing::ElementsAreArray(each.notes)) << shown;

        // The receipt does what the list said.
        const Tally tally = receive(*receiver, intake, listing.chosen());
        Units withdrawn;
        for (const Offer& offer : listing.offers()) {
            if (listing.isTicked(&offer - listing.offers().data())) {
                withdrawn.insert(offer.judgement.withdrawn.begin(), offer.judgement.withdrawn.end());
            }
        }
        EXPECT_EQ(tally.withdrawn, withdrawn) << shown;
        EXPECT_EQ(tally.refused, 0) << shown;
    }
}

// A complete package withdraws, of what its own sender gave, every older package: the school's register row
// goes, and with it the table that the sender's later single-table package refreshed; and any township's
// package withdraws, not just the first's.
TEST(Receiving, AWithdrawalTakesBackOnlyItsSendersOlderData) {
    const QTemporaryDir folder;
    const QString complete =
        townshipPackage(folder.path(), "complete.zip", {{"370102001001", 1}, {"370102001002", 2}});
    const QString withdrawing = townshipPackage(folder.path(), "withdrawing.zip", {{"370102001001", 11}});
    Office refreshed(Level::Township);
    refreshed.addSchool("370102001002", 22);
    const QString refreshing = folder.filePath("refreshing.zip");
    ASSERT_TRUE(
        QFile::rename(Sending::single(*refreshed, survey::table("gxj2")).write(folder.path()), refreshing));

    Office county(Level::County);
    sendTownship(county, {{"370102002001", 3}, {"370102002002", 4}});
    receiveEach(county, {complete, refreshing, withdrawing});
    EXPECT_THAT(reportOf(*county),
                testing::Contains(AllOf(HasSubstr("withdrawing.zip->已接收"),
                                        HasSubstr("删除了不再上报的 1 个单位：370102001002"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=11", "370102002001=3", "370102002002=4"));

    sendTownship(county, {{"370102002001", 5}});
    EXPECT_THAT(county.receiveAll().back(), HasSubstr("删除了不再上报的 1 个单位：370102002002"));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=11", "370102002001=5"));
}

// Where a withdrawal takes away rows that had replaced another sender's, that sender's rows come back from
// the copy kept of its package, and the line names it.
TEST(Receiving, AWithdrawalNamesTheSenderWhoseDataItsOwnHadReplaced) {
    const QTemporaryDir folder;
    const QString own = schoolPackage(folder.path(), "S3.zip", "370102001003", 30);
    const QString first =
        townshipPackage(folder.path(), "P1.zip", {{"370102001001", 1}, {"370102001003", 3}});
    const QString second = townshipPackage(folder.path(), "P2.zip", {{"370102001001", 11}});

    Office county(Level::County);
    receiveEach(county, {own, first, second});
    EXPECT_THAT(reportOf(*county),
                ElementsAre(AllOf(HasSubstr("P2.zip->已接收"), Not(HasSubstr("删除了")),
                                  HasSubstr("这次没有报的 1 个单位按 工读学校(370102001003) 的文件恢复："
                                            "370102001003"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=11", "370102001003=30"));
    handOver(county, own);
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(AllOf(HasSubstr("S3.zip->已接收"), HasSubstr("，1 个单位"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=11", "370102001003=30"));
}

// A line names every unit, and goes on in further lines of the report, each within a line of the list.
TEST(Receiving, EveryUnitIsNamedInLinesOfTheListsWidth) {
    Office county(Level::County);
    std::vector<std::pair<QString, int>> schools;
    for (int school = 1; school <= 30; ++school) {
        schools.emplace_back(QString::number(370102001000 + school), school);
    }
    sendTownship(county, schools);
    county.receiveAll();
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());

    sendTownship(county, {{"370102001001", 1}});
    const std::vector<std::string> report = county.receiveAll();
    ASSERT_GT(report.size(), 1U);
    EXPECT_THAT(report.front(), HasSubstr("删除了不再上报的 29 个单位：370102001002 370102001003"));
    QString all;
    for (const std::string& line : report) {
        EXPECT_LE(gbk::length(QString::fromStdString(line)), 254) << line;
        all += QString::fromStdString(line);
    }
    EXPECT_THAT(std::vector(report.begin() + 1, report.end()), Each(StartsWith("    3701020010")));
    for (const auto& [code, figure] : schools | std::views::drop(1)) {
        EXPECT_EQ(all.count(code), 1) << code.toStdString();
    }
    EXPECT_EQ(county.column("gxj11", "xxdm").size(), 1);
}

TEST(Receiving, TheSummarySaysAllOnlyWhenNothingWasLeftOut) {
    Office county(Level::County);
    // A school's user who chose no county sends every school of its root, and speaks for its own alone.
    Office careless(Level::School);
    careless->flag1().set("dist3", "");
    careless.addSchool("370102003001", 2);
    support::append(*careless, "gxj2", wholeUnit("gxj2", "370102003002", "3"));
    const QString outside = careless.sendSchools(county->root().path("上报"));
    // A package that is gone when the receipt comes to it.
    const QString vanishing = schoolPackage(county->root().path("上报"), "vanishing.zip", "370102001003", 3);
    QFile(county.inbox() + "/broken.zip").open(QIODevice::WriteOnly);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const auto tallied = [&](bool withVanishing = false) {
        if (withVanishing) {
            handOver(county, vanishing);
        }
        const std::vector<Offer> offers = listOffers(*county, intake, county.inbox());
        QFile::remove(county.inbox() + "/vanishing.zip");
        const Tally tally = receive(*county, intake, offers);
        return std::pair(summaryOf(tally).toStdString(), tallyLine(tally).toStdString());
    };

    EXPECT_EQ(tallied(true),
              std::pair(std::string("本次共有[ 2 ]个文件，其中[ 1 ]个未能接收，[ 1 ]个不能接收、没有选择"),
                        std::string("没有接收任何文件。")));
    handOver(county, outside);
    EXPECT_EQ(
        tallied(true),
        std::pair(std::string("本次共有[ 3 ]个文件，其中[ 1 ]个未能接收，[ 1 ]个不能接收、没有选择，[ 1 ]"
                              "个单位没有接收"),
                  std::string("已接收 1 个文件，1 个单位；1 个文件未能接收；1 个文件不能接收、没有选择；1 "
                              "个单位没有接收。")));
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    Office township(Level::Township);
    township.addSchool("370102003001", 5);
    township.addSchool("370102003002", 6);
    const QString stale = kept(township, county->root().path("上报"), "stale.zip");
    Office sound(Level::School);
    sound.addSchool("370102003001", 7);
    sound.sendSchools(county.inbox());
    EXPECT_EQ(tallied(), std::pair(std::string("本次共有[ 1 ]个文件，已全部接收"),
                                   std::string("已接收 1 个文件，1 个单位。")));
    // A unit left out as older is not taken either.
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    handOver(county, stale);
    EXPECT_EQ(tallied(), std::pair(std::string("本次共有[ 1 ]个文件，其中[ 1 ]个单位没有接收"),
                                   std::string("已接收 1 个文件，1 个单位；1 个单位没有接收。")));
    // Nor is a unit that a newer package of the run took.
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    Office older(Level::Township);
    older.addSchool("370102001003", 4);
    older.addSchool("370102001004", 4);
    const QString olderPackage = kept(older, county->root().path("上报"), "older.zip");
    schoolPackage(county.inbox(), "stored.zip", "370102001003", 5);
    county.receiveAll();
    QFile::remove(county.inbox() + "/stored.zip");
    handOver(county, olderPackage);
    schoolPackage(county.inbox(), "newer.zip", "370102001003", 6);
    EXPECT_EQ(tallied(), std::pair(std::string("本次共有[ 2 ]个文件，已全部接收"),
                                   std::string("已接收 2 个文件，2 个单位。")));
    EXPECT_THAT(figures(*county, "gxj2"), testing::IsSupersetOf({"370102001003=6", "370102001004=4"}));
}

// Listing a folder takes about as long as receiving it, and says how far it has come.
TEST(Receiving, TheListReportsItsProgressPackageByPackage) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}});
    sendTownship(county, {{"370102002001", 2}});
    QFile(county.inbox() + "/broken.zip").open(QIODevice::WriteOnly);
    std::vector<std::pair<std::string, double>> reports;
    county->progress().listen(
        [&](const QString& file, double done) { reports.emplace_back(file.toStdString(), done); });
    listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    county->progress().listen({});
    // The last step judges the packages together. Within a package, the gauge stands as far as the package
    // is unpacked.
    const auto within = [](int file) {
        return testing::AllOf(testing::Ge(file / 4.0), testing::Lt((file + 1) / 4.0));
    };
    EXPECT_THAT(reports,
                ElementsAre(testing::Pair("gxj_370102001000_2005.zip", within(0)),
                            testing::Pair("gxj_370102002000_2005.zip", within(1)),
                            testing::Pair("broken.zip", within(2)), std::pair("判断各单位的数据", 3.0 / 4)));
}

// A receipt's gauge stands at each file as it comes to it, and moves on through the commit that the file
// closes: at a province that commit is the longest step.
TEST(Receiving, TheReceiptsGaugeMovesThroughItsCommits) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}});
    sendTownship(county, {{"370102002001", 2}});
    const auto intake = Intake::whole(workStudy(), Family::School);
    const std::vector<Offer> offers = listOffers(*county, intake, county.inbox());
    std::vector<double> shares;
    county->progress().listen([&](const QString&, double done) { shares.push_back(done); });
    receive(*county, intake, offers);
    county->progress().listen({});
    ASSERT_FALSE(shares.empty());
    EXPECT_EQ(shares.front(), 0);
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    EXPECT_EQ(shares.back(), 1);
    // The two files share one commit, which moves the gauge over the second file.
    EXPECT_TRUE(std::ranges::any_of(shares, [](double share) { return share > 0.5 && share < 1; }));
}

// Unticked packages are judged unit by unit as if each were ticked: the gauge counts their units too, and
// stays within the whole.
TEST(Receiving, TheJudgingOfUntickedPackagesStaysWithinTheGauge) {
    Office county(Level::County);
    for (const QString township : {"001", "002", "003"}) {
        std::vector<std::pair<QString, int>> schools;
        for (int school = 1; school <= 700; ++school) {
            schools.emplace_back(QString("370102%1%2").arg(township).arg(school, 3, 10, QChar('0')), 1);
        }
        sendTownship(county, schools);
    }
    Listing listing(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    ASSERT_EQ(listing.offers().size(), 3U);
    std::vector<double> shares;
    county->progress().listen([&](const QString&, double done) { shares.push_back(done); });
    listing.tick({false, false, false});
    county->progress().listen({});
    ASSERT_FALSE(shares.empty());
    EXPECT_TRUE(std::ranges::is_sorted(shares));
    EXPECT_LE(shares.back(), 1);
}

// As the register chooser and the workbook import do, a receipt takes no school code that ends in "000" into
// a school register, and no other into a register of units; nor into any other table of the family, which
// would count a township as a school.
TEST(Receiving, ARegisterTakesOnlyCodesOfItsKind) {
    Office county(Level::County);
    const auto refusedOnEveryBar = [&](const QString& table) {
        const std::string why = QString("->未接收：%1 中，学校代码“370102001000”的后三位不应全为零")
                                    .arg(survey::table(table).label())
                                    .toStdString();
        for (const Intake& intake :
             {Intake::whole(workStudy(), Family::School), Intake::unconditional(workStudy(), Family::School),
              Intake::single(survey::table(table))}) {
            EXPECT_THAT(county.receiveAll(intake), ElementsAre(HasSubstr(why)));
        }
        EXPECT_TRUE(county.column(table, "xxdm").isEmpty());
    };
    Office township(Level::Township);
    township.addSchool("370102001001", 1);
    township.addSchool("370102001000", 2);
    township.sendSchools(county.inbox());
    refusedOnEveryBar("gxj11");

    Office sums(Level::Township);
    sums.addSchool("370102001001", 1);
    support::append(*sums, "gxj2", wholeUnit("gxj2", "370102001000", "9"));
    sums.sendSchools(county.inbox());
    refusedOnEveryBar("gxj2");

    Office district(Level::District);
    Office other(Level::County);
    other.append("gfj11", {{"distcode", "370102000000"}});
    other.append("gfj11", {{"distcode", "370102000001"}});
    Sending::whole(*other, workStudy(), Family::County).write(district.inbox());
    EXPECT_THAT(district.receiveAll(Intake::whole(workStudy(), Family::County)),
                ElementsAre(HasSubstr("->未接收：工综11基表 中，单位代码“370102000001”的后三位应全为零")));
}

// Figures are taken by their value and written as the store writes them, whatever form another writer gave
// them; one that is no number, NUL bytes included, is refused as such. A table of another layout is tested
// value by value and its figures compared as figures.
TEST(Receiving, FiguresAreTakenByTheirValueAndStoredInOurForm) {
    const survey::TableDef& table = survey::table("gxj2");
    const store::Schema ours = table.schema();
    const store::Field& x1 = ours.field("x1");
    Office county(Level::County);
    Office school(Level::School);
    school.addSchool("370102001001", 4711);
    const QString path = school.sendSchools(county.inbox());
    const QString file = school->store().filePath(table.path);
    const QByteArray sent = support::readFile(file);
    const qsizetype start = sent.indexOf("4711") + 4 - x1.width;
    // Each form is a correction of the package before it, and newer.
    QDateTime made = Package(path, county->root().path("temp")).manifest().made;
    const auto correct = [&] {
        replaceTables(path, *school);
        restamp(path, made = made.addMSecs(1));
    };
    const auto storedX1 = [&] {
        return std::string(county->open(table).find("370102001001").front().bytes(x1));
    };

    const std::pair<QByteArray, const char*> kForms[] = {
        {"4711.00", "4711"},
        {"+4711", "4711"},
        {"-0", "0"},
        {"", "0"},
        {QByteArray("4711").rightJustified(x1.width, '0'), "4711"},
        {QByteArray("4711").leftJustified(x1.width), "4711"},
    };
    for (const auto& [form, value] : kForms) {
        support::writeFile(file, QByteArray(sent).replace(start, x1.width, form.rightJustified(x1.width)));
        correct();
        EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("->已接收"))) << form.toStdString();
        EXPECT_EQ(storedX1(), QByteArray(value).rightJustified(x1.width).toStdString()) << form.toStdString();
    }
    support::writeFile(file, QByteArray(sent).replace(start, x1.width, QByteArray(x1.width, '\0')));
    correct();
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(HasSubstr("->未接收：工基2 中，学校(370102001001)编号 01 的 列1 不是数字")));

    std::vector<store::Field> fields = ours.fields();
    *std::ranges::find(fields, "x1", &store::Field::name) = store::Field::number("x1", 12, 2);
    for (const auto& [figure, taken] : {std::pair{"5", true}, {"1.5", false}}) {
        school->store().create(table.path, store::Schema(fields));
        support::append(*school, "gxj2", wholeUnit("gxj2", "370102001001", figure));
        correct();
        EXPECT_THAT(county.receiveAll(),
                    ElementsAre(HasSubstr(taken ? "->已接收" : "编号 01 的 列1 不是整数")))
            << figure;
    }
    EXPECT_EQ(storedX1(), QByteArray("5").rightJustified(x1.width).toStdString());
}

TEST(Receiving, AStoredTableOfAnotherLayoutLosesNoFigure) {
    const survey::TableDef& table = survey::table("gxj2");
    const auto layOut = [&](Office& office, const store::Field& first) {
        std::vector<store::Field> fields = table.schema().fields();
        *std::ranges::find(fields, "x1", &store::Field::name) = first;
        office->store().create(table.path, store::Schema(fields));
    };
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}});
    sendTownship(county, {{"370102002001", 1000}});
    layOut(county, store::Field::number("y1", 12));
    EXPECT_THAT(county.receiveAll(), testing::Each(HasSubstr("没有字段 x1")));
    county.append("gxj2", {{"xxdm", "370102003001"}});
    EXPECT_THAT([&] { county.sendSchools(county.inbox()); },
                testing::ThrowsMessage<Error>(HasSubstr("没有字段 x1")));

    layOut(county, store::Field::number("x1", 3));
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("已接收"), HasSubstr("宽度")));

    layOut(county, store::Field::number("x1", 12, 2));
    county.append("gxj2", {{"xxdm", "370102003001"}, {"x1", "2.5"}});
    EXPECT_THAT([&] { county.sendSchools(county.inbox()); },
                testing::ThrowsMessage<Error>(HasSubstr("2.50")));
}

TEST(Receiving, AUnitWithEndlessRowsIsRefused) {
    Office school(Level::School);
    school.addSchool("370102001001", 1);
    Office county(Level::County);
    const QString path = school.sendSchools(county.inbox());
    support::append(*school, "gxj2",
                    std::vector<support::Values>(10'000, {{"xxdm", "370102001001"}, {"bh", "01"}}));
    replaceTables(path, *school);
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("记录过多")));
}

// The test that the sending side makes too: a unit's rows are its table's full set, each once. The units
// after the first are tested as well, and each fault names the rows as found. Last year's tables may lack
// rows, but not repeat them or hold others.
TEST(Receiving, AUnitsRowsAreItsTablesFullSetEachOnce) {
    const survey::TableDef& table = survey::table("gxj99");
    const auto faults = [&](const QStringList& codes, survey::Completeness completeness) {
        Office office(Level::School);
        support::append(*office, "gxj99", wholeUnit("gxj99", "370102001001"));
        std::vector<support::Values> records;
        for (const QString& code : codes) {
            records.push_back({{"xxdm", "370102001002"}, {"bh", code}});
        }
        support::append(*office, "gxj99", records);
        return survey::rowSetFaults(table, office->open(table).stored(), table.label(), completeness)
            .join('|')
            .toStdString();
    };
    struct Case {
        QStringList codes;
        const char* whole;
        const char* partial;
    };
    const Case kCases[] = {
        {{"05", "04", "03", "02", "01"}, "", ""},
        {{"01", "02", "03", "05"}, "工基99 中，学校(370102001002)缺少编号 04 的行", ""},
        {{"02", "03", "04", "05"}, "工基99 中，学校(370102001002)缺少编号 01 的行", ""},
        {{"01", "02", "03", "04", "05", "02"},
         "工基99 中，学校(370102001002)的编号 02 重复",
         "工基99 中，学校(370102001002)的编号 02 重复"},
        {{"01", "02", "03", "04", "05", "06"},
         "工基99 中，学校(370102001002)的编号 06 不是本表的编号",
         "工基99 中，学校(370102001002)的编号 06 不是本表的编号"},
        {{"1", "2", "3", "4", "5", "00", "", "1"},
         "工基99 中，学校(370102001002)的编号 1、2、3、4、5、00、(空) 不是本表的编号|"
         "工基99 中，学校(370102001002)缺少编号 01、02、03、04、05 的行",
         "工基99 中，学校(370102001002)的编号 1、2、3、4、5、00、(空) 不是本表的编号"},
    };
    for (const auto& [codes, whole, partial] : kCases) {
        EXPECT_EQ(faults(codes, survey::Completeness::Whole), whole) << codes.join(' ').toStdString();
        EXPECT_EQ(faults(codes, survey::Completeness::Partial), partial) << codes.join(' ').toStdString();
    }
}

// As from a workbook, a unit is taken with every row of its table once or not at all: a package that lacks
// rows would cut the stored ones. A single-table bar judges only the table it takes.
TEST(Receiving, AUnitWithoutAllItsRowsIsNotTaken) {
    Office county(Level::County);
    county.addSchool("370102001001", 9);
    support::append(*county, "gxj99", wholeUnit("gxj99", "370102001001", "9"));
    Office township(Level::Township);
    township.addSchool("370102001001", 1);
    const QString path = township.sendSchools(county.inbox());
    std::vector<support::Values> rows = wholeUnit("gxj99", "370102001001", "1");
    rows.erase(rows.begin() + 4);
    rows.erase(rows.begin() + 2);
    support::append(*township, "gxj99", rows);
    replaceTables(path, *township);

    for (const Intake& intake :
         {Intake::whole(workStudy(), Family::School), Intake::unconditional(workStudy(), Family::School),
          Intake::single(survey::table("gxj99"))}) {
        EXPECT_THAT(county.receiveAll(intake),
                    ElementsAre(AllOf(HasSubstr("->未接收："),
                                      HasSubstr("工基99 中，学校(370102001001)缺少编号 03、05 的行"))));
    }
    EXPECT_EQ(county.column("gxj99", "xxdm").size(), 5);
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=9"));
    EXPECT_THAT(county.receiveAll(Intake::single(survey::table("gxj2"))), ElementsAre(HasSubstr("已接收")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1"));
}

// A package refused as it is unpacked is judged with none of the others, ticked or not: the list says of them
// what the receipt will do without it.
TEST(Receiving, APackageRefusedAsItIsUnpackedChangesNoOtherJudgement) {
    Office county(Level::County);
    const QTemporaryDir folder;
    handOver(county, townshipPackage(folder.path(), "P1.zip", {{"370102001001", 1}}));
    Office township(Level::Township);
    township.addSchool("370102001001", 5);
    const QString broken = kept(township, folder.path(), "P2.zip");
    std::vector<support::Values> rows = wholeUnit("gxj99", "370102001001", "1");
    rows.erase(rows.begin() + 2);
    support::append(*township, "gxj99", rows);
    replaceTables(broken, *township);
    handOver(county, broken);
    Listing listing(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    listing.tick({true, true});
    ASSERT_EQ(listing.offers().size(), 2U);
    EXPECT_THAT(listing.offers()[1].refusal.toStdString(), HasSubstr("缺少编号 03 的行"));
    EXPECT_EQ(listing.offers()[0].units, 1);
    EXPECT_EQ(listing.offers()[1].units, 0);
}

// Today a school with row 02 twice would be taken, and then have three rows.
// A figure of the last column is named by its column, as the first one is; a row repeated with its fault
// names that fault once, beside the repeat.
TEST(Receiving, AFaultIsNamedOnceByTheColumnThatTheClerkSees) {
    const survey::TableDef& table = survey::table("gxj2");
    const std::pair<int, const char*> columns[] = {{1, "47ab"}, {table.columnCount(), "47ab"}};
    for (const auto& [column, figure] : columns) {
        SCOPED_TRACE(column);
        Office county(Level::County);
        Office school(Level::School);
        school.addSchool("370102001001", 1);
        const QString path = school.sendSchools(county.inbox());
        for (int repeat = 0; repeat < 2; ++repeat) {
            school.append("gxj2",
                          {{"xxdm", "370102001001"}, {"bh", "01"}, {survey::columnField(column), "4711"}});
        }
        const QString file = school->store().filePath(table.path);
        support::writeFile(file, support::readFile(file).replace("4711", figure));
        replaceTables(path, *school);
        const std::vector<std::string> report = county.receiveAll();
        ASSERT_EQ(report.size(), 1U);
        const QString line = QString::fromStdString(report.front());
        const QString fault = QString("工基2 中，学校(370102001001)编号 01 的 列%1 不是数字").arg(column);
        EXPECT_EQ(line.count(fault), 1) << report.front();
        EXPECT_THAT(report.front(), HasSubstr("工基2 中，学校(370102001001)的编号 01 重复"));
    }
}

TEST(Receiving, AUnitThatRepeatsARowIsNotTaken) {
    Office county(Level::County);
    Office school(Level::School);
    school.addSchool("370102001001", 1);
    const QString path = school.sendSchools(county.inbox());
    school.append("gxj2", {{"xxdm", "370102001001"}, {"bh", "02"}});
    replaceTables(path, *school);
    for (const Intake& intake :
         {Intake::whole(workStudy(), Family::School), Intake::unconditional(workStudy(), Family::School),
          Intake::single(survey::table("gxj2"))}) {
        EXPECT_THAT(county.receiveAll(intake),
                    ElementsAre(HasSubstr("->未接收：工基2 中，学校(370102001001)的编号 02 重复")));
    }
    EXPECT_TRUE(county.column("gxj2", "xxdm").isEmpty());

    // As the sender does, the receiver names every fault of every table, each row code as it was found.
    school.append("gxj2", {{"xxdm", "370102001001"}, {"bh", "07"}});
    school.append("gxj99", {{"xxdm", "370102001001"}, {"bh", "03"}});
    replaceTables(path, *school);
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(AllOf(HasSubstr("->未接收：工基2 中，学校(370102001001)的编号 07 不是本表的编号"),
                                  HasSubstr("；工基2 中，学校(370102001001)的编号 02 重复"),
                                  HasSubstr("；工基99 中，学校(370102001001)缺少编号 01、02、04、05 的行"))));
}

// A township sends this many schools, each with its rows of gxj2.
QString sendManySchools(Office& receiver, int count) {
    Office township(Level::Township);
    std::vector<support::Values> schools;
    std::vector<support::Values> rows;
    for (int school = 0; school < count; ++school) {
        const QString code = QString::number(370102001001 + school / 900 * 1000 + school % 900);
        schools.push_back({{"xxdm", code}, {"xxmc", "工读学校"}});
        std::ranges::move(wholeUnit("gxj2", code, "1"), std::back_inserter(rows));
    }
    support::append(*township, "gxj11", schools);
    support::append(*township, "gxj2", rows);
    return township.sendSchools(receiver.inbox());
}

// A limit on the size of files stands in for a nearly full disk.
void withFilesLimitedTo(rlim_t room, const std::function<void()>& work) {
    rlimit usual{};
    getrlimit(RLIMIT_FSIZE, &usual);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{room, usual.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    work();
    setrlimit(RLIMIT_FSIZE, &usual);
    std::signal(SIGXFSZ, handler);
}

rlim_t largestFileIn(const QString& folder) {
    qint64 largest = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
        largest = std::max(largest, file.size());
    }
    return static_cast<rlim_t>(largest);
}

// A sound package is not called damaged on a nearly full disk. Its table is too large to be unpacked in
// memory.
TEST(Receiving, AFullDiskIsSaidAsAFullDisk) {
    Office county(Level::County);
    const Archive sent(sendManySchools(county, 5000));
    const auto table = std::ranges::find(sent.entries(), "gxj2.dbf", &Archive::Entry::name);
    ASSERT_GT(table->size, 1U << 20);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    // The last bytes of a table may wait in a buffer, and fail only when it is flushed.
    for (const rlim_t room : {rlim_t{0}, rlim_t{600}, table->size - 1}) {
        std::vector<Offer> offers;
        withFilesLimitedTo(room, [&] {
            offers = listOffers(*county, intake, county.inbox());
            receive(*county, intake, offers);
        });
        ASSERT_EQ(offers.size(), 1U);
        EXPECT_THAT(offers[0].refusal.toStdString(), HasSubstr("磁盘空间不足")) << room;
        EXPECT_THAT(reportOf(*county), ElementsAre(HasSubstr("->未接收：磁盘空间不足"))) << room;
    }
    EXPECT_TRUE(QDir(county->root().path("temp")).isEmpty());
    EXPECT_TRUE(county.column("gxj11", "xxdm").isEmpty());
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("已接收")));
}

// The packages that wait for a common commit share the fate of one that fails while it is staged, and say
// which it was. The large one's tables are unpacked in memory, but staged in a file of their own.
// A package that the system cannot read once it has been listed, gone from its folder or on a stick that was
// pulled out, is said to be unreadable, with the system's cause: it is not damaged.
TEST(Receiving, APackageThatCannotBeReadOnceListedIsSaidToBeUnreadable) {
    const Intake intake = Intake::whole(workStudy(), Family::School);
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "on a stick that is pulled out" : "gone from its folder");
        support::ExfatDisk stick;
        if (pulled && !stick.whyNot().isEmpty()) {
            GTEST_SKIP() << stick.whyNot().toStdString();
        }
        Office county(Level::County);
        Office township(Level::Township);
        township.addSchool("370102001001", 1);
        const QString folder = pulled ? stick.path() : county.inbox();
        township.sendSchools(folder);
        const std::vector<Offer> offers = listOffers(*county, intake, folder);
        ASSERT_EQ(offers.size(), 1U);
        ASSERT_EQ(offers[0].refusal, "");
        if (pulled) {
            stick.pull();
        } else {
            ASSERT_TRUE(QFile::remove(offers[0].path));
        }
        EXPECT_EQ(receive(*county, intake, offers).refused, 1);
        EXPECT_THAT(reportOf(*county),
                    ElementsAre(StartsWith("gxj_370102001000_2005.zip->未接收：文件不能读取：" +
                                           std::string(pulled ? "磁盘读写出错，可能已被拔出"
                                                              : "文件或目录不存在，请核对路径"))));
        EXPECT_TRUE(county.column("gxj11", "xxdm").isEmpty());
    }
}

TEST(Receiving, APackageRefusedForAnotherOfItsBatchNamesIt) {
    Office county(Level::County);
    sendTownship(county, {{"370102009001", 1}});
    const Archive sent(sendManySchools(county, 1200));
    for (const Archive::Entry& entry : sent.entries()) {
        ASSERT_LT(entry.size, 1U << 20) << entry.name.toStdString();
    }
    ASSERT_GT(std::ranges::find(sent.entries(), "gxj2.dbf", &Archive::Entry::name)->size, 256U * 1024);
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const std::vector<Offer> offers = listOffers(*county, intake, county.inbox());
    ASSERT_EQ(offers.size(), 2U);
    ASSERT_EQ(offers[1].refusal, "");

    // Room for the copies that the receipt keeps of the packages, not for the rows.
    Tally tally;
    withFilesLimitedTo(largestFileIn(county.inbox()), [&] { tally = receive(*county, intake, offers); });
    EXPECT_EQ(tally.refused, 2);
    EXPECT_THAT(reportOf(*county),
                ElementsAre(AllOf(StartsWith("gxj_370102009000_2005.zip->未接收：同批写入的 "
                                             "gxj_370102001000_2005.zip 未能接收：无法保存"),
                                  HasSubstr("磁盘空间不足")),
                            AllOf(StartsWith("gxj_370102001000_2005.zip->未接收：无法保存"),
                                  HasSubstr("磁盘空间不足"))));
    EXPECT_TRUE(county.column("gxj11", "xxdm").isEmpty());
}

// A report line that the message list cannot hold goes on in further lines, each within its width: parted at
// a blank between codes where there is one, else at the width, and never where the list would cut it.
TEST(Receiving, ALongReportLineGoesOnInLinesThatTheListHolds) {
    const auto expectParted = [](const std::vector<std::string>& report) {
        ASSERT_GT(report.size(), 1U);
        for (std::size_t line = 0; line < report.size(); ++line) {
            const QString text = QString::fromStdString(report[line]);
            EXPECT_LE(gbk::length(text), 254) << report[line];
            EXPECT_EQ(line > 0, text.startsWith("    ")) << report[line];
            EXPECT_NE(text.trimmed(), "") << line;
        }
    };
    // Ten unregistered schools in a line of 300 to 309 bytes, which parts where a word of the line ends.
    for (const int bytes : {300, 305, 309}) {
        SCOPED_TRACE(bytes);
        Office county(Level::County);
        std::vector<std::pair<QString, int>> schools;
        for (int school = 1; school <= 10; ++school) {
            schools.emplace_back(QString::number(370102001000 + school), school);
        }
        sendTownship(county, schools);
        const QString name = QString(bytes - 295 - 4, 'p') + ".zip";
        QFile::rename(county.inbox() + "/gxj_370102001000_2005.zip", county.inbox() + '/' + name);
        const std::vector<std::string> report = county.receiveAll(Intake::single(survey::table("gxj2")));
        EXPECT_EQ(gbk::length(QString::fromStdString(report.front())) + 1 +
                      gbk::length(QString::fromStdString(report.back()).trimmed()),
                  bytes);
        expectParted(report);
        EXPECT_THAT(report.front(), testing::EndsWith("370102001009"));
    }
    // Row codes that another program made, which hold no blank for longer than a line.
    Office county(Level::County);
    Office school(Level::School);
    school.addSchool("370102001001", 1);
    const QString path = school.sendSchools(county.inbox());
    std::vector<support::Values> rows;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        for (char digit = '0'; digit <= '9'; digit += 3) {
            rows.push_back({{"xxdm", "370102001001"}, {"bh", QString(QChar(letter)) + QChar(digit)}});
        }
    }
    support::append(*school, "gxj2", rows);
    replaceTables(path, *school);
    const std::vector<std::string> report = county.receiveAll();
    expectParted(report);
    // The blank where it parted is dropped, as at the end of a line.
    QString joined;
    for (const std::string& line : report) {
        joined += QString::fromStdString(line).mid(joined.isEmpty() ? 0 : 4);
    }
    EXPECT_THAT(joined.toStdString(), HasSubstr("的编号a0、a3、a6、a9、b0、"));
    EXPECT_THAT(joined.toStdString(), HasSubstr("z6、z9 不是本表的编号"));
}

// The packages of a commit that fails say so, and name the table that could not be saved.
TEST(Receiving, APackageRefusedWithItsBatchSaysSoAndNamesEveryTable) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}});
    sendTownship(county, {{"370102002001", 2}});
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const std::vector<Offer> offers = listOffers(*county, intake, county.inbox());
    withFilesLimitedTo(largestFileIn(county.inbox()), [&] { receive(*county, intake, offers); });
    const std::vector<std::string> report = reportOf(*county);
    EXPECT_THAT(report, testing::SizeIs(2));
    EXPECT_THAT(report, testing::Each(AllOf(HasSubstr("->未接收：与同批的其他 1 个文件一起写入，未能接收："),
                                            HasSubstr(R"(\Morvel\data\gd\gddata\gxj11.dbf)"),
                                            HasSubstr("磁盘空间不足"))));
    EXPECT_TRUE(county.column("gxj2", "xxdm").isEmpty());
}

TEST(Receiving, OnlyTheUnconditionalReceiveWaivesYearAreaAndRegister) {
    Office county(Level::County);
    Office lastYear(Level::School);
    lastYear->year1().set("year1", "2004");
    lastYear.addSchool("370102001001", 1);
    lastYear.sendSchools(county.inbox());
    Office neighbour(Level::Township);
    neighbour->flag1().set("dist3", "370103000000");
    neighbour.addSchool("370103001001", 2);
    neighbour.sendSchools(county.inbox());
    Office unregistered(Level::School);
    unregistered.addSchool("370102001003", 3);
    support::append(*unregistered, "gxj2", wholeUnit("gxj2", "370102001004", "4"));
    unregistered.sendSchools(county.inbox());

    // A unit that is not registered is kept out, but not the package that holds it.
    county.receiveAll();
    EXPECT_THAT(
        wholeLinesOf(*county),
        ElementsAre(HasSubstr("调查年度是 2004"), HasSubstr("(370103001001)不在"),
                    AllOf(HasSubstr("，1 个单位；"), HasSubstr("没有登记，其数据没有接收：370102001004"))));
    EXPECT_THAT(county.column("gxj11", "xxdm"), ElementsAre("370102001003"));
    EXPECT_EQ(figures(*county, "gxj2").size(), 1);

    county.receiveAll(Intake::unconditional(workStudy(), Family::School));
    EXPECT_EQ(figures(*county, "gxj2").size(), 4);
}

TEST(Receiving, SingleTableBarsTakeThatTableAlone) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}});
    EXPECT_THAT(county.receiveAll(Intake::single(survey::table("gxj2"))), ElementsAre(HasSubstr("没有登记")));
    EXPECT_TRUE(figures(*county, "gxj2").empty());
    // Every unit that is not registered is named.
    Office another(Level::County);
    sendTownship(another, {{"370102001001", 1}, {"370102001002", 2}});
    EXPECT_THAT(another.receiveAll(Intake::single(survey::table("gxj2"))),
                ElementsAre(HasSubstr("没有登记，其数据没有接收：370102001001 370102001002")));

    // Each line names the table taken, not the whole package it came in. Once the school is registered,
    // the table taken before stands.
    EXPECT_THAT(county.receiveAll(Intake::single(survey::table("gxj11"))),
                ElementsAre(HasSubstr("的工基11 学校代码表，1 个单位")));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=1"));

    Office school(Level::School);
    school.addSchool("370102001001", 8);
    Sending::single(*school, survey::table("gxj2")).write(county.inbox());
    EXPECT_THAT(county.receiveAll(Intake::single(survey::table("gxj2"))),
                Contains(AllOf(HasSubstr("gxj2_370102001001_2005.zip->"),
                               HasSubstr("的工基2 班数、学生数及教职工数，1 个单位"))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=8"));
    EXPECT_THAT(county.receiveAll(Intake::single(survey::table("gxj99"))).back(),
                HasSubstr("不是这里要接收的表"));
}

// An area that sends is named as the receiver's register names it, a school as its package does.
TEST(Receiving, AnAreaThatSendsIsNamedByOurRegister) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}});
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("->已接收 (370102001000)的")));
    county.append("xxjdm", {{"distcode", "370102001000"}, {"distname", "城关镇"}});
    sendTownship(county, {{"370102001001", 2}});
    EXPECT_THAT(county.receiveAll(), ElementsAre(HasSubstr("->已接收 城关镇(370102001000)的")));
    Office school(Level::School);
    school.addSchool("370102001001", 3);
    school.sendSchools(county.inbox());
    EXPECT_THAT(county.receiveAll(), testing::Contains(HasSubstr("->已接收 工读学校(370102001001)的")));
}

TEST(Receiving, OfASupervisorRegisterOnlyTheSendersBranchIsTaken) {
    Office county(Level::County);
    for (const char* code : {"370100000000", "370102000000", "370102001000", "370103000000"}) {
        county.append("xxjdm", {{"distcode", code}, {"distname", "县里的写法"}});
    }
    Office district(Level::District);
    district.append("xxjdm", {{"distcode", "370100000000"}, {"distname", "济南市"}});
    district.append("xxjdm", {{"distcode", "370102000000"}, {"distname", "旧名"}});
    Sending::single(*county, survey::supervisorRegister()).write(district.inbox());
    district.receiveAll(Intake::single(survey::supervisorRegister()));
    EXPECT_THAT(district.column("xxjdm", "distname").last(3),
                ElementsAre("济南市", "县里的写法", "县里的写法"));
}

// A package names as its sender the root's own unit: the county that the level form chose, the one township
// of a township's supervisor register, a school's first school; where a township's register holds none or
// two, or one under which none of the data lie, the unit of its data's first code, as packages were signed
// before; so also for a county or a city whose level form chose no area.
TEST(Sending, TheSenderIsTheRootsOwnUnit) {
    struct Case {
        Level level;
        std::vector<const char*> townships;  // in the supervisor register, beside the county
        const char* data;                    // the sender's schools, the first of another township's
        const char* sender;
        const char* supervisorsSender;
        bool chosen = true;  // the area at the user's level on the level form
    };
    const Case cases[] = {
        {Level::Township, {"370102001000"}, "370102002001", "370102001000", "370102001000"},
        {Level::Township, {}, "370102002001", "370102002000", "370102000000"},
        {Level::Township, {"370102001000", "370102002000"}, "370102002001", "370102002000", "370102000000"},
        {Level::Township, {"370102003000"}, "370102002001", "370102002000", "370102003000"},
        {Level::School, {}, "370102001003", "370102001003", "370102001003"},
        {Level::County, {"370102001000"}, "370102002001", "370102000000", "370102000000"},
        {Level::County, {}, "370102002001", "370102000000", "370102000000", false},
        {Level::District, {}, "370102002001", "370100000000", "370100000000", false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.sender) + " of " + std::to_string(each.townships.size()));
        Office office(each.level);
        office->flag1().set("schooltype", "g");
        if (!each.chosen) {
            office->flag1().set(QString("dist%1").arg(static_cast<int>(each.level) - 1), "");
        }
        office.append("xxjdm", {{"distcode", "370102000000"}, {"distname", "历下区"}});
        for (const char* township : each.townships) {
            office.append("xxjdm", {{"distcode", township}, {"distname", "乡"}});
        }
        office.addSchool(each.data, 1);
        if (each.level != Level::School) {
            office.addSchool("370102001001", 2);
        }
        EXPECT_EQ(Sending::whole(*office, workStudy(), Family::School).manifest().sender, each.sender);
        EXPECT_EQ(Sending::single(*office, survey::table("gxj2")).manifest().sender, each.sender);
        EXPECT_EQ(Sending::single(*office, survey::supervisorRegister()).manifest().sender,
                  each.supervisorsSender);
    }
}

// A township whose register begins with a school of another township's sends as itself: it withdraws nothing
// of the other's, and its supervisor register's copy of the county replaces not the county's own record.
TEST(Receiving, ATownshipSendsAsItselfWhateverSchoolItsRegisterBeginsWith) {
    Office county(Level::County);
    county.append("xxjdm", {{"distcode", "370102000000"}, {"distname", "历下区"}});
    sendTownship(county, {{"370102002001", 1}, {"370102002002", 2}});
    county.receiveAll();
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());

    Office township(Level::Township);
    township.append("xxjdm", {{"distcode", "370100000000"}, {"distname", "济南市"}});
    township.append("xxjdm", {{"distcode", "370102000000"}, {"distname", "乡里的写法"}});
    township.append("xxjdm", {{"distcode", "370102001000"}, {"distname", "城关镇"}});
    township.addSchool("370102002001", 5);
    township.addSchool("370102001001", 6);
    township.sendSchools(county.inbox());
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(AllOf(HasSubstr("(370102001000)的"), Not(HasSubstr("删除")))));
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=6", "370102002001=5", "370102002002=2"));

    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    Sending::single(*township, survey::supervisorRegister()).write(county.inbox());
    county.receiveAll(Intake::single(survey::supervisorRegister()));
    EXPECT_THAT(county.column("xxjdm", "distname").last(3), ElementsAre("历下区", "济南市", "城关镇"));

    // A school's holds nothing but its superiors, which are no news.
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    Office school(Level::School);
    school->flag1().set("schooltype", "g");
    school.addSchool("370102001001", 1);
    school.append("xxjdm", {{"distcode", "370102000000"}, {"distname", "学校的写法"}});
    school.append("xxjdm", {{"distcode", "370102001000"}, {"distname", "学校的写法"}});
    Sending::single(*school, survey::supervisorRegister()).write(county.inbox());
    EXPECT_THAT(county.receiveAll(Intake::single(survey::supervisorRegister())),
                ElementsAre(HasSubstr("->未接收：包内只有上报单位(370102001001)的上级单位的代码")));
    EXPECT_THAT(county.column("xxjdm", "distname").last(3), ElementsAre("历下区", "济南市", "城关镇"));
}

// A township's root copied from its neighbour's has a register that names the neighbour; one may also name a
// township that has no school. Either way the township sends as the township of its schools: it withdraws
// none of the neighbour's, and the school that it drops.
TEST(Receiving, ATownshipRegisteredAsAnotherSendsAsTheTownshipOfItsSchools) {
    for (const char* registered : {"370102002000", "370102009000"}) {
        SCOPED_TRACE(registered);
        Office county(Level::County);
        const auto receive = [&] {
            const std::vector<std::string> report = county.receiveAll();
            QDir(county.inbox()).removeRecursively();
            QDir().mkpath(county.inbox());
            return report;
        };
        sendTownship(county, {{"370102002001", 1}, {"370102002002", 2}, {"370102002003", 3}});
        receive();

        const auto send = [&](const std::vector<std::pair<QString, int>>& schools) {
            Office township(Level::Township);
            township.append("xxjdm", {{"distcode", "370102000000"}, {"distname", "历下区"}});
            township.append("xxjdm", {{"distcode", registered}, {"distname", "柳河镇"}});
            for (const auto& [code, figure] : schools) {
                township.addSchool(code, figure);
            }
            township.sendSchools(county.inbox());
        };
        send({{"370102001001", 5}, {"370102001002", 6}});
        EXPECT_THAT(receive(), ElementsAre(AllOf(HasSubstr("(370102001000)的"), Not(HasSubstr("删除")))));
        send({{"370102001001", 5}});
        EXPECT_THAT(receive(), ElementsAre(HasSubstr("删除了不再上报的 1 个单位：370102001002")));
        EXPECT_THAT(figures(*county, "gxj2"),
                    ElementsAre("370102001001=5", "370102002001=1", "370102002002=2", "370102002003=3"));
    }
}

// A complete package speaks for its sender's units. One that holds none of them, as another program or a
// sender's hand could sign it, is refused, and the list says so as the receipt does: it would withdraw every
// unit of a sender that did not send it. One level up the area that the package names is its sender's.
TEST(Receiving, ACompletePackageWhoseSenderHoldsNoneOfItsUnitsIsRefused) {
    struct Case {
        Level receiver;
        Level sender;
        const char* signedAs;
        std::vector<QString> schools;  // of the sender, each sent with a figure of 5
        std::vector<QString> others;   // of the unit that it is signed as, received before
        const char* refusal;
    };
    const Case cases[] = {
        {Level::County,
         Level::Township,
         "370102002000",
         {"370102001001", "370102001002", "370102001003", "370102001004", "370102001005", "370102001006"},
         {"370102002001", "370102002002"},
         "包内的 6 个单位都不在上报单位(370102002000)所辖范围内，上报单位有误：370102001001 370102001002 "
         "370102001003 370102001004 370102001005 等"},
        {Level::County,
         Level::Township,
         "370102002000",
         {"370102001001", "370102001002", "370102001003", "370102001004", "370102001005"},
         {"370102002001"},
         "包内的 5 个单位都不在上报单位(370102002000)所辖范围内，上报单位有误：370102001001 370102001002 "
         "370102001003 370102001004 370102001005"},
        {Level::District,
         Level::County,
         "370103000000",
         {"370102001001", "370102001002"},
         {"370103001001"},
         "2 个单位不在上报单位所辖范围（370103）内，没有接收：370102001001 370102001002"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.signedAs + std::to_string(each.schools.size()));
        Office receiver(each.receiver);
        Office other(each.sender);
        std::vector<std::string> before;
        for (const QString& code : each.others) {
            other.addSchool(code, 1);
            before.push_back((code + "=1").toStdString());
        }
        other->flag1().set("dist3", survey::unitCode(each.others.front(), Level::County));
        other.sendSchools(receiver.inbox());
        receiver.receiveAll();
        QDir(receiver.inbox()).removeRecursively();
        QDir().mkpath(receiver.inbox());

        Office sender(each.sender);
        for (const QString& code : each.schools) {
            sender.addSchool(code, 5);
        }
        const QString path = sender.sendSchools(receiver.inbox());
        rewriteManifest(path, [&](Manifest& manifest) { manifest.sender = each.signedAs; });
        const Intake intake = Intake::whole(workStudy(), Family::School);
        const std::vector<Offer> offers = listOffers(*receiver, intake, receiver.inbox());
        ASSERT_EQ(offers.size(), 1);
        EXPECT_EQ(offers.front().refusal.toStdString(), each.refusal);
        receive(*receiver, intake, offers);
        EXPECT_THAT(wholeLinesOf(*receiver), Contains(HasSubstr(std::string("->未接收：") + each.refusal)));
        EXPECT_THAT(figures(*receiver, "gxj2"), testing::ElementsAreArray(before));

        // On a single-table bar it speaks for nothing, and its table is taken.
        if (each.sender == Level::Township) {
            EXPECT_THAT(receiver.receiveAll(Intake::single(survey::table("gxj2"))),
                        Contains(HasSubstr("->已接收")));
        }
    }
}

// Its copies of the sender's superiors, which do not replace ours, are no receipt of an older package. The
// township sends as itself, the one township of its register, so that the county's record is such a copy.
TEST(Receiving, OfASupervisorRegisterTheSendersBranchCanBeOlderThanOurs) {
    Office county(Level::County);
    const auto send = [&](const QString& name, const QString& folder) {
        Office township(Level::Township);
        for (const char* code : {"370102000000", "370102001000"}) {
            township.append("xxjdm", {{"distcode", code}, {"distname", name}});
        }
        return Sending::single(*township, survey::supervisorRegister()).write(folder);
    };
    const QString older = county->root().path("上报") + "/older.zip";
    ASSERT_TRUE(QFile::copy(send("旧名", county->root().path("temp")), older));
    send("新名", county.inbox());
    const Intake intake = Intake::single(survey::supervisorRegister());
    county.receiveAll(intake);

    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    handOver(county, older);
    EXPECT_THAT(
        county.receiveAll(intake),
        ElementsAre(heldBack("older.zip->未接收：1 个单位已接收过比本文件新的数据，没有接收：370102001000")));
    EXPECT_THAT(county.column("xxjdm", "distname").last(2), ElementsAre("新名", "新名"));
}

TEST(Receiving, TheSendersOtherPersonnelTotalBecomesOneUnitOfOurs) {
    const auto add = [](Office& office, const char* table, const char* code, const char* figure) {
        office.append("xxjdm", {{"distcode", code}});
        support::append(*office, table, wholeUnit(table, code, figure));
    };
    Office county(Level::County);
    add(county, "jyjf", "370102000000", "5");
    add(county, "jyjf_乡", "370102001000", "5");
    Office district(Level::District);
    add(district, "jyjf", "370100000000", "99");
    Sending::otherPersonnel(*county).write(district.inbox());

    EXPECT_THAT(district.receiveAll(Intake::otherPersonnel()), ElementsAre(HasSubstr("已接收")));
    EXPECT_THAT(figures(*district, "jyjf"), ElementsAre("370100000000=99"));
    EXPECT_THAT(figures(*district, "jyjf_县"), ElementsAre("370102000000=5"));
    EXPECT_THAT(figures(*district, "jyjf_乡"), ElementsAre("370102001000=5"));
}

TEST(Receiving, SumsAndTranscriptionsAreOfferedWithACaution) {
    Office district(Level::District);
    district.append("gfz11", {{"distcode", "370100000000"}});
    support::append(*district, "gfz2", wholeUnit("gfz2", "370100000000", "4"));
    district.append("glgfz2", {{"distname", "合计"}, {"bh", "01"}, {"x1", "4"}});
    district.append("glgfz2", {{"distcode", "370102000000"}, {"bh", "01"}, {"x1", "4"}});
    Office province(Level::Province);
    Sending::whole(*district, workStudy(), Family::Comprehensive).write(province.inbox());
    Sending::transcriptions(*district, workStudy(), Family::Comprehensive).write(province.inbox());

    const Intake intake = Intake::whole(workStudy(), Family::County);
    for (const Offer& offer : listOffers(*province, intake, province.inbox())) {
        EXPECT_NE(offer.caution, "");
    }
    province.receiveAll(intake);
    EXPECT_THAT(figures(*province, "gfj2"), ElementsAre("370100000000=4"));
    EXPECT_THAT(figures(*province, "glgfz2"), ElementsAre("=4", "370102000000=4"));
    EXPECT_TRUE(figures(*province, "gfz2").empty());
}

// Takes the packages of `inbox` unconditionally into a new root, killed at every other file operation of the
// receipt from its first on, and gives the `state` of the root that the next start finds each time.
std::set<QString> afterAKillAtEachMoment(const QString& inbox, const CommitSize& size,
                                         const std::function<QString(survey::Session&)>& state) {
    const Intake intake = Intake::unconditional(workStudy(), Family::School);
    std::set<QString> states;
    for (int operation = 0;; operation += 2) {
        const QTemporaryDir root;
        const auto files = std::make_shared<support::FaultyFileSystem>();
        try {
            survey::Session session(root.path(), files);
            const std::vector<Offer> offers = listOffers(session, intake, inbox);
            files->arm(root.path(), support::FaultyFileSystem::Fault::Kill, operation);
            receive(session, intake, offers, size);
        } catch (const Error&) {
            // A dead program reports nothing.
        }
        survey::Session restarted(root.path(), store::FileSystem::unsynced());
        states.insert(state(restarted));
        if (!files->struck()) {
            return states;
        }
    }
}

TEST(Receiving, AKillLeavesEachPackageWhollyInOrWhollyOut) {
    // The school is in both packages, which go in by one commit.
    Office post(Level::County);
    sendTownship(post, {{"370102001001", 1}, {"370102001002", 2}});
    Office school(Level::School);
    school.addSchool("370102001002", 7);
    support::append(*school, "gxj99", wholeUnit("gxj99", "370102001002"));
    school.sendSchools(post.inbox());

    const auto state = [](survey::Session& session) {
        QStringList pupils;
        for (const std::string& figure : figures(session, "gxj2")) {
            pupils << QString::fromStdString(figure).section('=', 1);
        }
        // Where they went in, the start says so and saves the report, unless the run came to its end.
        const QStringList report = session.messages().lines();
        const bool reported = !report.isEmpty() &&
                              report.last().contains("***本次共有[ 2 ]个文件，已全部接收***") &&
                              report.filter("->已接收").size() == 2;
        return QString("%1 %2 %3 %4 %5")
            .arg(session.open(survey::table("gxj11")).size())
            .arg(pupils.join('+'))
            .arg(figures(session, "gxj99").size())
            .arg(session.completedAtStart(), reported ? "reported" : "-");
    };
    const QString told =
        "上次接收的 gxj_370102001000_2005.zip、gxj_370102001002_2005.zip 已在这次启动时写入。";
    EXPECT_THAT(afterAKillAtEachMoment(post.inbox(), {}, state),
                ElementsAre("0  0  -", "2 1+7 1  reported", "2 1+7 1 " + told + " reported"));
}

// A long line goes on in further lines, each within the width of xxerr1, and is parted at a blank where it
// can be, never within a code or a name: codes joined by "、" go on at the mark.
TEST(Receiving, AReportLineGoesOnWithoutCuttingACode) {
    QStringList codes;
    for (int school = 1; school <= 40; ++school) {
        codes << QString::number(370102001000 + school);
    }
    const QString cases[] = {
        "a.zip->已接收",
        "a.zip->已接收：" + codes.join("、"),
        "a.zip->已接收：" + codes.join(' '),
        "gxj2.zip->" + QStringList(60, "gxj2").join("、"),
        "列1：" + QString(120, u'中') + " " + codes.join("、"),
    };
    const auto isWord = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    for (const QString& line : cases) {
        SCOPED_TRACE(line.toStdString());
        const QStringList lines = reportLines(line);
        EXPECT_EQ(lines.size() == 1, gbk::length(line) <= 254);
        qsizetype at = 0;  // in the line, where the last part ended
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_LE(gbk::length(lines[i]), 254);
            EXPECT_EQ(lines[i].startsWith("    "), i > 0);
            // Each part goes on where the last ended, past the blank where it was parted, if any.
            const QString part = lines[i].trimmed();
            const qsizetype from = line.indexOf(part, at);
            ASSERT_GE(from, at);
            EXPECT_EQ(line.mid(at, from - at).trimmed(), "");
            if (i > 0 && from == at) {
                EXPECT_FALSE(isWord(line[at - 1]) && isWord(line[at])) << lines[i - 1].toStdString();
            }
            at = from + part.size();
        }
        EXPECT_EQ(at, line.size());
    }
}

// The report says what the whole run did, as the list said, however the run is cut into commits: a
// township's older and newer packages on either side of a cut, and a school that its township's newer package
// drops and that its own package, taken by a later commit, brings back.
TEST(Receiving, TheReportIsTheWholeRunsHoweverItIsCut) {
    const QTemporaryDir aside;
    const QString before = townshipPackage(aside.path(), "before.zip", {{"370102002001", 4}});
    const std::vector<QString> packages{
        townshipPackage(aside.path(), "1.zip", {{"370102001001", 1}, {"370102001002", 2}}),
        townshipPackage(aside.path(), "2.zip", {{"370102001001", 3}}),
        townshipPackage(aside.path(), "3.zip", {{"370102002002", 5}}),
        schoolPackage(aside.path(), "4.zip", "370102002001", 6),
    };
    const Intake intake = Intake::whole(workStudy(), Family::School);
    const auto receipt = [&](const CommitSize& size) {
        Office county(Level::County);
        handOver(county, before);
        county.receiveAll();
        QFile::remove(county.inbox() + "/before.zip");
        for (const QString& package : packages) {
            handOver(county, package);
        }
        const std::vector<Offer> offers = listOffers(*county, intake, county.inbox());
        const Tally tally = receive(*county, intake, offers, size);
        // Each line says what the list said the package would bring and delete.
        const std::vector<std::string> report = wholeLinesOf(*county);
        EXPECT_EQ(report.size(), offers.size());
        for (std::size_t i = 0; i < std::min(report.size(), offers.size()); ++i) {
            const Judgement& judgement = offers[i].judgement;
            EXPECT_THAT(report[i], HasSubstr(QString("，%1 个单位").arg(offers[i].units).toStdString()));
            EXPECT_EQ(report[i].find("删除了") != std::string::npos, !judgement.withdrawn.empty())
                << report[i];
        }
        EXPECT_EQ(tally.withdrawn.size(), 0U);
        EXPECT_EQ(figures(*county, "gxj2"),
                  (std::vector<std::string>{"370102001001=3", "370102002001=6", "370102002002=5"}));
        return county->messages().lines();
    };
    const QStringList whole = receipt({});
    const QStringList cut = receipt({1, 1});
    EXPECT_EQ(cut, whole);
    EXPECT_THAT(
        whole.join('\n').toStdString(),
        AllOf(HasSubstr("1.zip->已接收 (370102001000)的工读学校全部学校基表，0 个单位"),
              HasSubstr("3.zip->已接收 (370102002000)的工读学校全部学校基表，1 个单位；这次没有报的 1 "
                        "个单位由其他单位报送，未删除：370102002001"),
              HasSubstr("***本次共有[ 4 ]个文件，其中[ 1 ]个单位没有接收***")));
}

// Of the copies of a superior that we lacked before the run, the newest goes in, and its line says so,
// however the run is cut: an earlier commit's copy is not ours.
TEST(Receiving, TheNewestCopyOfASuperiorGoesInHoweverTheRunIsCut) {
    const QTemporaryDir aside;
    std::vector<QString> packages;
    for (const auto& [township, name] : {std::pair("370102001000", "甲"), std::pair("370102002000", "乙")}) {
        Office sender(Level::Township);
        sender.append("xxjdm", {{"distcode", "370102000000"}, {"distname", name}});
        sender.append("xxjdm", {{"distcode", township}, {"distname", name}});
        packages.push_back(aside.filePath(QString(name) + ".zip"));
        ASSERT_TRUE(QFile::copy(Sending::single(*sender, survey::supervisorRegister()).write(sender.inbox()),
                                packages.back()));
    }
    const Intake intake = Intake::single(survey::supervisorRegister());
    std::vector<QStringList> reports;
    for (const CommitSize& size : {CommitSize{}, CommitSize{1, 1}}) {
        Office county(Level::County);
        for (const QString& package : packages) {
            handOver(county, package);
        }
        receive(*county, intake, listOffers(*county, intake, county.inbox()), size);
        EXPECT_THAT(county.column("xxjdm", "distname").last(3), ElementsAre("乙", "甲", "乙"));
        reports.push_back(county->messages().lines());
    }
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_THAT(reports[0].join('\n').toStdString(),
                AllOf(HasSubstr("甲.zip->已接收 甲(370102001000)的主管代码库，1 个单位"),
                      HasSubstr("乙.zip->已接收 乙(370102002000)的主管代码库，2 个单位")));
}

// A receipt killed at any moment leaves either the whole report and nothing for the start to say, or a
// start that says what was taken and saves the report: where the run was cut short, that report says so,
// how many of the chosen files were taken, and that the others can be received again.
TEST(Receiving, AKillAtAnyMomentLeavesAWholeReportOrAStartThatTellsIt) {
    const QTemporaryDir inbox;
    townshipPackage(inbox.path(), "1.zip", {{"370102001001", 1}});
    townshipPackage(inbox.path(), "2.zip", {{"370102002001", 2}});
    const auto state = [](survey::Session& session) {
        const QStringList report = session.messages().lines();
        return QStringList{QString::number(figures(session, "gxj2").size()), session.completedAtStart(),
                           QString::number(report.filter("->已接收").size()),
                           report.isEmpty() ? QString() : report.last().trimmed()}
            .join(" | ");
    };
    const QString all = "***本次共有[ 2 ]个文件，已全部接收***";
    EXPECT_THAT(
        afterAKillAtEachMoment(inbox.path(), {1, 1}, state),
        testing::UnorderedElementsAre(
            "0 |  | 0 | ",
            "1 | 上次接收中断：1.zip 已在这次启动时写入，所选的其余 1 个文件没有接收，可以重新接收。 | 1 | "
            "***接收中断：本次选择的[ 2 ]个文件中已接收[ 1 ]个，其余的可以重新接收***",
            "2 | 上次接收的 1.zip、2.zip 已在这次启动时写入。 | 2 | " + all, "2 |  | 2 | " + all));
}

// Where the journal holds a receipt that the tables cannot take, the files are taken all the same: the box
// names them, and the start that writes them says so, saves their report and keeps no code that they
// withdrew. Where not even the note for that start can be left, the box says that the report is lost.
// The last release left the start a receipt's report without the summary that closes a shown one; the start
// closes it from its lines.
TEST(Receiving, AReceiptLeftByTheLastReleaseEndsInItsSummary) {
    struct Case {
        std::vector<const char*> lines;
        const char* closing;
    };
    const Case cases[] = {
        {{"a.zip->已接收 (370102001000)的工读学校全部学校基表，1 个单位",
          "b.zip->已接收 工读学校(370102002001)的"},
         "***本次共有[ 2 ]个文件，已全部接收***"},
        {{"a.zip->已接收 (370102001000)的工读学校全部学校基表，1 个单位；1 "
          "个单位不在上报单位所辖范围（370102）内，",
          "    没有接收：370103001001", "broken.zip->未接收：不是上报文件，没有接收"},
         "***本次共有[ 2 ]个文件，其中[ 1 ]个没有接收，有的单位没有接收***"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.closing);
        Office post(Level::County);
        const QTemporaryDir folder;
        const auto files = std::make_shared<support::ClosingFolder>(folder.filePath("data"));
        const Intake intake = Intake::unconditional(workStudy(), Family::School);
        std::optional<survey::Session> session(std::in_place, folder.path(), files);
        sendTownship(post, {{"370102001001", 1}});
        files->closed = true;
        receive(*session, intake, listOffers(*session, intake, post.inbox()));
        session->messages().start(survey::kTitleIndent, "[数 据 接 收 报 告]");
        for (const char* line : each.lines) {
            session->messages().add(line);
        }
        session->leaveForTheStart("上次接收的 a.zip 已在这次启动时写入。");
        session.reset();

        files->closed = false;
        session.emplace(folder.path(), files);
        EXPECT_EQ(session->completedAtStart(), "上次接收的 a.zip 已在这次启动时写入。");
        std::vector<testing::Matcher<std::string>> report;
        for (const char* line : each.lines) {
            report.push_back(HasSubstr(QString(line).trimmed().toStdString()));
        }
        report.insert(report.end(), {"", "", HasSubstr(each.closing)});
        EXPECT_THAT(closedReportOf(*session), testing::ElementsAreArray(report));
    }
}

TEST(Receiving, AReceiptThatTheJournalHoldsIsToldAndSavedByTheNextStart) {
    for (const bool noteKept : {true, false}) {
        SCOPED_TRACE(noteKept ? "the note is kept" : "the note is refused");
        Office post(Level::County);
        const QTemporaryDir folder;
        const auto files = std::make_shared<support::ClosingFolder>(folder.filePath("data"));
        if (!noteKept) {
            files->alsoRefused = folder.filePath(".store/journal.note");
        }
        const Intake intake = Intake::unconditional(workStudy(), Family::School);
        const auto receiveAll = [&](survey::Session& session) {
            return receive(session, intake, listOffers(session, intake, post.inbox()));
        };
        std::optional<survey::Session> session(std::in_place, folder.path(), files);
        // Enough rows that the index holds their codes, rather than leaving them to a tail read afresh.
        std::vector<support::Values> others;
        for (int row = 0; row < 2000; ++row) {
            others.push_back({{"xxdm", QString::number(370102009000 + row)}, {"bh", "01"}});
        }
        support::append(*session, "gxj2", others);
        sendTownship(post, {{"370102001001", 1}, {"370102001002", 2}, {"370102001003", 3}});
        receiveAll(*session);
        session->messages().save();
        session->store().reindex(survey::table("gxj2").path);
        ASSERT_TRUE(support::readFile(folder.filePath("data/gd/gddata/gxj2.cdx")).contains("370102001002"));
        QFile::remove(post.inbox() + "/gxj_370102001000_2005.zip");
        sendTownship(post, {{"370102001001", 4}, {"370102001004", 5}});
        sendTownship(post, {{"370102002001", 6}});

        files->closed = true;
        const Tally tally = receiveAll(*session);
        const QString names = "gxj_370102001000_2005.zip、gxj_370102002000_2005.zip";
        const std::string told = ("已接收 2 个文件，3 个单位；删除了不再上报的 2 个单位。其中 " + names +
                                  " 已记入日志，还未写入数据文件，故障排除后重新启动本系统时写入")
                                     .toStdString();
        // Where the note cannot be kept, the commit that waits holds what the start says, and the report.
        EXPECT_THAT(tallyLine(tally).toStdString(), testing::StartsWith(told + "，接收报告也在那时保存。"));
        EXPECT_THAT([&] { session->messages().save(); }, support::failsWith("故障排除后会自动完成"));
        session.reset();

        files->closed = false;
        session.emplace(folder.path(), files);
        EXPECT_EQ(session->completedAtStart(), "上次接收的 " + names + " 已在这次启动时写入。");
        QStringList indexes;
        for (QDirIterator found(folder.filePath("data"), {"*.cdx"}, QDir::Files,
                                QDirIterator::Subdirectories);
             found.hasNext();) {
            indexes << found.next();
        }
        const auto erased = [&] {
            for (const QString& index : indexes) {
                const QByteArray bytes = support::readFile(index);
                if (bytes.contains("370102001002") || bytes.contains("370102001003")) {
                    return index;
                }
            }
            return QString();
        };
        EXPECT_EQ(erased(), "");
        const std::vector<std::string> report = closedReportOf(*session);
        EXPECT_THAT(report, ElementsAre(AllOf(HasSubstr("gxj_370102001000_2005.zip->已接收"),
                                              HasSubstr("370102001002 370102001003")),
                                        HasSubstr("gxj_370102002000_2005.zip->已接收"), "", "",
                                        HasSubstr("***本次共有[ 2 ]个文件，已全部接收***")));
        EXPECT_THAT(figures(*session, "gxj2"),
                    testing::IsSupersetOf({"370102001001=4", "370102001004=5", "370102002001=6"}));
        EXPECT_EQ(figures(*session, "gxj2").size(), 2003U);
        EXPECT_EQ(erased(), "");
        session.reset();
        EXPECT_EQ(survey::Session(folder.path(), files).completedAtStart(), "");
    }
}

// The unconditional receive waives area, year and register, not the form of a code: one that is not twelve
// digits is refused on every bar, in the register as in any other table of the family.
// Malformed in the area's digits, a code is of no area: it is refused as malformed, not left out as lying
// outside the package's area, whose sender chose none on the level form. The register names the school.
TEST(Receiving, ACodeThatIsNotTwelveDigitsIsRefusedOnEveryBar) {
    struct Case {
        const char* code;
        const char* shown;
        const char* table;  // where it stands: the register holds it too, or a table alone
    };
    for (const Case& each :
         std::initializer_list<Case>{{"370102ABC001", "学校“工读学校”的学校代码“370102ABC001", "gxj11"},
                                     {"37010200100 ", "学校“工读学校”的学校代码“37010200100", "gxj11"},
                                     {"370102 01001", "学校“工读学校”的学校代码“370102 01001", "gxj11"},
                                     {" 37010200100", "学校“工读学校”的学校代码“ 37010200100", "gxj11"},
                                     {"+37010200100", "学校“工读学校”的学校代码“+37010200100", "gxj11"},
                                     {"37O102001003", "学校“工读学校”的学校代码“37O102001003", "gxj11"},
                                     {"３７０１０２", "学校“工读学校”的学校代码“３７０１０２", "gxj11"},
                                     {"370102ABC001", "学校代码“370102ABC001", "gxj2"},
                                     {"+37010200100", "学校代码“+37010200100", "gxj2"},
                                     {"37O102001003", "学校代码“37O102001003", "gxj2"}}) {
        SCOPED_TRACE(std::string(each.code) + " in " + each.table);
        Office county(Level::County);
        Office township(Level::Township);
        township->flag1().set("dist3", "");
        township.addSchool("370102001001", 1);
        if (QString(each.table) == "gxj11") {
            township.addSchool(each.code, 2);
        } else {
            support::append(*township, "gxj2", wholeUnit("gxj2", each.code, "2"));
        }
        township.sendSchools(county.inbox());
        const QString label = survey::table(each.table).label();
        const std::string why =
            QString("->未接收：%1 中，%2”不是12位数字").arg(label, each.shown).toStdString();
        for (const Intake& intake :
             {Intake::whole(workStudy(), Family::School), Intake::unconditional(workStudy(), Family::School),
              Intake::single(survey::table(each.table))}) {
            EXPECT_THAT(county.receiveAll(intake), ElementsAre(HasSubstr(why)));
        }
        EXPECT_TRUE(county.column("gxj11", "xxdm").isEmpty());
        EXPECT_TRUE(county.column("gxj2", "xxdm").isEmpty());
    }
}

// The county tables of the county 370102, as its office sends them, kept under `name` in `folder`.
QString countyPackage(const QString& folder, const QString& name, int figure) {
    Office county(Level::County);
    county.append("gfj11", {{"distcode", "370102000000"}, {"distname", "历下区"}});
    support::append(*county, "gfj2", wholeUnit("gfj2", "370102000000", QString::number(figure)));
    const QString path = folder + '/' + name;
    EXPECT_TRUE(QFile::copy(
        Sending::whole(*county, workStudy(), Family::County).write(county->root().path("上报")), path));
    return path;
}

// The way back that the line names, to delete the unit and then take the older package, is open whatever the
// number of tables under the register: the work-study county tables have one beside it.
TEST(Receiving, ADeletionOfAllOfAUnitsTablesForgetsItInTheLedger) {
    const Intake intake = Intake::whole(workStudy(), Family::County);
    for (const bool byArea : {false, true}) {
        SCOPED_TRACE(byArea ? "the area" : "the unit");
        Office district(Level::District);
        const QString older = countyPackage(district->root().path("上报"), "older.zip", 1);
        countyPackage(district.inbox(), "newer.zip", 5);
        district.receiveAll(intake);
        QFile::remove(district.inbox() + "/newer.zip");
        handOver(district, older);
        EXPECT_THAT(district.receiveAll(intake),
                    ElementsAre(AllOf(HasSubstr("older.zip->已接收"),
                                      HasSubstr("，0 个单位；1 个单位已接收过比本文件新的数据"),
                                      HasSubstr("请先删除该单位，再接收"))));

        const survey::TableDef& units = survey::table("gfj11");
        upkeep::Removal(*district, registers::tablesUnder(*district, units),
                        byArea ? upkeep::recordsOfArea("370102") : upkeep::recordsOfUnit("370102000000"))
            .commit();
        EXPECT_THAT(district.receiveAll(intake), ElementsAre(HasSubstr("older.zip->已接收")));
        EXPECT_THAT(district.receiveAll(intake), ElementsAre(HasSubstr("，1 个单位")));
        EXPECT_THAT(figures(*district, "gfj2"), ElementsAre("370102000000=1"));
    }
    // One table of many is not all of a unit's tables: what the others hold stays as new as it was.
    Office county(Level::County);
    const QString older = schoolPackage(county->root().path("上报"), "older.zip", "370102001001", 1);
    schoolPackage(county.inbox(), "newer.zip", "370102001001", 5);
    county.receiveAll();
    QFile::remove(county.inbox() + "/newer.zip");
    handOver(county, older);
    upkeep::Removal(*county, {&survey::table("gxj2")}, upkeep::recordsOfUnit("370102001001")).commit();
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(AllOf(HasSubstr("older.zip->已接收"),
                                  HasSubstr("，0 个单位；1 个单位已接收过比本文件新的数据"))));
}

// After the area deletion, which keeps the register, a school that the sender's next package no longer holds
// is no one's to withdraw: it stays, and the line names it. A school under the sender that has data of ours,
// or one under another sender, is not named so.
TEST(Receiving, AUnitLeftWithoutDataUnderTheSenderIsNamed) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}});
    county.receiveAll();
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    upkeep::Removal(*county, registers::tablesUnder(*county, survey::table("gxj11")),
                    upkeep::recordsOfArea("370102001"))
        .commit();
    county.addSchool("370102001003", 3);
    county.append("gxj11", {{"xxdm", "370102002009"}, {"xxmc", "工读学校"}});

    sendTownship(county, {{"370102001001", 5}});
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(AllOf(HasSubstr("->已接收"), HasSubstr("，1 个单位；"),
                                  HasSubstr("这次没有报的 1 个单位已登记但没有数据，未删除：370102001002"),
                                  Not(HasSubstr("370102001003")), Not(HasSubstr("370102002009")))));
    EXPECT_THAT(county.column("gxj11", "xxdm"),
                ElementsAre("370102001001", "370102001002", "370102001003", "370102002009"));
}

// A unit that a ticked package before withdraws is no longer there to be replaced: the list and the question
// do not count it. A package that is not ticked withdraws nothing for those after it.
// Of the units that a township's package withdraws, the one whose own package is ticked beside it stays: that
// package replaces the rows that the township's first package gave.
TEST(Receiving, AUnitThatATickedPackageHoldsIsNotWithdrawn) {
    Office county(Level::County);
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}});
    county.receiveAll();
    QDir(county.inbox()).removeRecursively();
    QDir().mkpath(county.inbox());
    sendTownship(county, {{"370102001001", 5}});
    schoolPackage(county.inbox(), "own.zip", "370102001002", 7);

    Listing listing(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    ASSERT_EQ(listing.offers().size(), 2U);
    const auto replaced = [&] {
        std::vector<Units> found;
        for (const Offer& offer : listing.offers()) {
            found.push_back(offer.replaced);
        }
        return found;
    };
    EXPECT_THAT(listing.offers()[0].judgement.withdrawn, testing::IsEmpty());
    EXPECT_THAT(listing.offers()[0].judgement.kept, ElementsAre("370102001002"));
    EXPECT_THAT(replaced(), ElementsAre(ElementsAre("370102001001"), ElementsAre("370102001002")));
    listing.tick({true, false});
    EXPECT_THAT(listing.offers()[0].judgement.withdrawn, ElementsAre("370102001002"));
    EXPECT_THAT(replaced(), ElementsAre(ElementsAre("370102001001"), ElementsAre("370102001002")));
}

// Every fault of a package's figures is named, in every unit and every table, and a column or field as the
// clerk sees it; so is every one that a stored table of another layout would change.
TEST(Receiving, EveryFigureFaultIsNamedAsTheClerkSeesIt) {
    Office county(Level::County);
    Office township(Level::Township);
    township.addSchool("370102001001", 4711);
    township.addSchool("370102001002", 4712);
    support::append(*township, "gxj99", wholeUnit("gxj99", "370102001001", "4799"));
    const QString path = township.sendSchools(county.inbox());
    for (const QString code : {"gxj2", "gxj99"}) {
        const QString file = township->store().filePath(survey::table(code).path);
        support::writeFile(
            file,
            support::readFile(file).replace("4711", "47ab").replace("4712", "47.5").replace("4799", "4x99"));
    }
    replaceTables(path, *township);
    EXPECT_THAT(county.receiveAll(),
                ElementsAre(HasSubstr("->未接收：工基2 中，学校(370102001001)编号 01 的 列1 不是数字；工基2 "
                                      "中，学校(370102001002)编号 01 的 列1 不是整数；工基99 "
                                      "中，学校(370102001001)编号 01 的 列1 不是数字")));
    QFile::remove(path);

    const survey::TableDef& table = survey::table("gxj2");
    std::vector<store::Field> fields = table.schema().fields();
    *std::ranges::find(fields, "bh", &store::Field::name) = store::Field::text("bh", 1);
    county->store().create(table.path, store::Schema(fields, table.key(), table.code));
    sendTownship(county, {{"370102001001", 1}, {"370102001002", 2}});
    QString report;
    for (const std::string& line : county.receiveAll()) {
        report += QString::fromStdString(line);
    }
    EXPECT_THAT(report.toStdString(), HasSubstr("->未接收："));
    for (const QString unit : {"370102001001", "370102001002"}) {
        EXPECT_EQ(report.count(QString("存不下学校(%1)的“").arg(unit)), table.rowCount())
            << report.toStdString();
    }
    EXPECT_THAT(report.toStdString(), AllOf(HasSubstr("gxj2.dbf 的 编号 存不下学校(370102001001)的“01”；"),
                                            testing::EndsWith("的“02”，请核对表的结构")));
}

// A receipt that the journal held once, but that a later commit of the same run wrote, is no receipt that
// waits: the box does not say that it is still to be written, and no start is left a note of it.
TEST(Receiving, AReceiptThatALaterCommitWroteIsNotSaidToWait) {
    // The data folder takes nothing new until the journal has been synced three times: as it is written, at
    // the commit's own try, which fails with it, and at the next try, by the next package, which finds the
    // fault gone.
    struct ReopeningFolder : support::ClosingFolder {
        explicit ReopeningFolder(const QString& root)
            : ClosingFolder(root + "/data"), journal(root + "/.store/journal") {}
        void sync(const QStringList& paths) override {
            if (closed && paths.contains(journal) && ++syncs == 3) {
                closed = false;
                reopenedOnAJournal = QFileInfo::exists(journal);
            }
        }
        QString journal;
        int syncs = 0;
        bool reopenedOnAJournal = false;
    };
    Office post(Level::County);
    const QTemporaryDir folder;
    const auto files = std::make_shared<ReopeningFolder>(folder.path());
    const Intake intake = Intake::unconditional(workStudy(), Family::School);
    std::optional<survey::Session> session(std::in_place, folder.path(), files);
    const auto receiveAll = [&] {
        return receive(*session, intake, listOffers(*session, intake, post.inbox()));
    };
    sendTownship(post, {{"370102001001", 1}, {"370102001002", 2}});
    receiveAll();
    QFile::remove(post.inbox() + "/gxj_370102001000_2005.zip");
    // It withdraws a unit, and so writes the tables anew. The school is in the next package too, which so
    // waits for a commit of its own, and reads the tables after the first commit.
    sendTownship(post, {{"370102001001", 3}});
    Office school(Level::School);
    school.addSchool("370102001001", 7);
    school.sendSchools(post.inbox());

    files->closed = true;
    const Tally tally = receiveAll();
    ASSERT_TRUE(files->reopenedOnAJournal);
    EXPECT_EQ(tallyLine(tally), "已接收 2 个文件，1 个单位；删除了不再上报的 1 个单位。");
    EXPECT_THAT(tally.deferred, testing::IsEmpty());
    EXPECT_THAT(figures(*session, "gxj2"), ElementsAre("370102001001=7"));
    EXPECT_NO_THROW(session->messages().save());
    session.reset();
    EXPECT_EQ(survey::Session(folder.path(), files).completedAtStart(), "");
}

// A district's sums, taken as its county tables, speak for the district's own unit alone: they withdraw none
// of the counties that its county tables brought, and hold none of them back, in either order or run.
TEST(Receiving, ComprehensiveTablesTakenAsCountyTablesWithdrawNothing) {
    const QTemporaryDir folder;
    Office district(Level::District);
    district.append("gfj11", {{"distcode", "370102000000"}, {"distname", "县"}});
    support::append(*district, "gfj2", wholeUnit("gfj2", "370102000000", "4"));
    const auto sent = [&](Family family, const QString& name) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(QFile::rename(Sending::whole(*district, workStudy(), family).write(folder.path()), path));
        return path;
    };
    const QString counties = sent(Family::County, "counties.zip");
    district.append("gfz11", {{"distcode", "370100000000"}, {"distname", "市"}});
    support::append(*district, "gfz2", wholeUnit("gfz2", "370100000000", "9"));
    const QString sums = sent(Family::Comprehensive, "sums.zip");
    const QString again = sent(Family::County, "again.zip");
    const Intake intake = Intake::whole(workStudy(), Family::County);
    for (const Runs& runs : {Runs{{counties, sums}}, Runs{{counties}, {sums}}, Runs{{sums}, {counties}},
                             Runs{{counties, sums, again}}, Runs{{sums}, {again}, {counties}}}) {
        Office province(Level::Province);
        for (const std::vector<QString>& run : runs) {
            for (const QString& package : run) {
                handOver(province, package);
            }
            const std::vector<Offer> offers = listOffers(*province, intake, province.inbox());
            for (const Offer& offer : offers) {
                EXPECT_TRUE(offer.judgement.withdrawn.empty()) << offer.name().toStdString();
            }
            receive(*province, intake, offers);
            emptyInbox(province);
        }
        EXPECT_THAT(figures(*province, "gfj2"), ElementsAre("370100000000=9", "370102000000=4"))
            << testing::PrintToString(reportOf(*province));
    }
}

// The question counts as replaced the units whose stored rows a package changes: those typed here, and those
// that have no register row here, whose rows stand by the unconditional receive.
TEST(Receiving, TheQuestionCountsTheUnitsWhoseStoredRowsAPackageReplaces) {
    Office county(Level::County);
    county.addSchool("370102001003", 3);
    Office school(Level::School);
    school.addSchool("370102001001", 1);
    Sending::single(*school, survey::table("gxj2")).write(county.inbox());
    county.receiveAll(Intake::unconditional(workStudy(), Family::School));
    emptyInbox(county);
    Office township(Level::Township);
    township.addSchool("370102001001", 5);
    township.addSchool("370102001003", 7);
    Sending::single(*township, survey::table("gxj2")).write(county.inbox());
    const std::vector<Offer> offers =
        listOffers(*county, Intake::whole(workStudy(), Family::School), county.inbox());
    ASSERT_EQ(offers.size(), 1U);
    EXPECT_EQ(offers[0].replaced, Units({"370102001001", "370102001003"}));
    county.receiveAll();
    EXPECT_THAT(figures(*county, "gxj2"), ElementsAre("370102001001=5", "370102001003=7"));
}

}  // namespace
}  // namespace morvel::exchange
