#include <QDir>
#include <QTemporaryFile>

#include "store/error.h"
#include "support/test_session.h"

namespace morvel::survey {
namespace {

using support::TestSession;
using ::testing::ElementsAre;

TEST(Session, TheFirstStartLaysOutTheRootAndLaterOnesRecreateNoTable) {
    QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    {
        Session first(root, store::FileSystem::unsynced());
        for (const TableDef& table : allTables()) {
            EXPECT_TRUE(first.exists(table)) << table.code.toStdString();
        }
        EXPECT_EQ(first.catalogue().rowNames(table("pxj2")), table("pxj2").rows);
        EXPECT_EQ(first.catalogue().tables(kind("pz"), Family::County), tablesOf(kind("pz"), Family::County));
        EXPECT_EQ(first.open(supervisorRegister()).find("370000000000").front().text("distname"), "山东省");
        EXPECT_THROW(Session{root}, Error) << "one program holds a root at a time";
        first.flag1().set("level1", "4");
        first.setSetting("printer", "打印机");
    }
    QFile::remove(root + "/data/pz/pzdata/pxj2.dbf");
    QDir(root + "/上年数据").removeRecursively();

    Session later(root, store::FileSystem::unsynced());
    EXPECT_FALSE(later.exists(table("pxj2")));
    EXPECT_TRUE(QDir(root + "/上年数据").exists());
    EXPECT_EQ(later.userLevel(), Level::County);
    EXPECT_EQ(later.setting("printer"), "打印机");
}

TEST(Session, AStartRemovesTheScratchThatAKilledRunLeftAndNothingElse) {
    QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    const QString temp = root + "/temp";
    QDir().mkpath(folder.filePath("outside"));
    QFile(folder.filePath("outside/kept")).open(QIODevice::WriteOnly);
    {
        Session killed(root, store::FileSystem::unsynced());
        // What a kill leaves of a send, of a spreadsheet run, and of a package being read.
        for (const char* purpose : {"send", "calc"}) {
            QTemporaryDir left(killed.root().scratch(purpose));
            left.setAutoRemove(false);
            QFile(left.filePath("gxj2.dbf")).open(QIODevice::WriteOnly);
        }
        for (const QString& name : {QString(kScratchPrefix) + "XXXXXX.tmp", QString("XXXXXX.tmp")}) {
            QTemporaryFile unpacked(temp + '/' + name);
            unpacked.setAutoRemove(false);
            ASSERT_TRUE(unpacked.open());
            unpacked.fileName();  // which gives it a name, as reading the package does
        }
        // As earlier editions named a send's scratch; a folder of the user's may look the same.
        QTemporaryDir earlier(temp + "/XXXXXX");
        earlier.setAutoRemove(false);
        QFile(earlier.filePath("gxj2.dbf")).open(QIODevice::WriteOnly);
        QDir().mkpath(temp + "/backup");
        QFile::setPermissions(temp + "/backup", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::ExeGroup);
        QFile(temp + "/backup/gxj2.dbf").open(QIODevice::WriteOnly);
        // None of these is scratch, and the link leads out of the root.
        QFile(temp + "/jbqktemp.dbf").open(QIODevice::WriteOnly);
        QDir().mkpath(temp + "/mine");
        QFile::link(folder.filePath("outside"), temp + '/' + kScratchPrefix + "link");
        EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 9);
        // What a kill leaves of an export beside the workbooks, and what the user keeps there.
        QTemporaryDir exporting(killed.root().workbookScratch(root + "/xls/职基31.xlsx"));
        exporting.setAutoRemove(false);
        QFile(exporting.filePath("unfinished.xlsx")).open(QIODevice::WriteOnly);
        QFile(root + "/xls/职基31.xlsx").open(QIODevice::WriteOnly);
        QDir().mkpath(root + "/xls/.writing");
    }
    Session later(root, store::FileSystem::unsynced());
    EXPECT_THAT(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                ElementsAre("backup", "jbqktemp.dbf", "mine"));
    EXPECT_THAT(
        QDir(root + "/xls").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        ElementsAre(".writing", "职基31.xlsx"));
    EXPECT_TRUE(QFile::exists(folder.filePath("outside/kept")));
}

TEST(Session, LostChoicesDoNotLockTheUserOut) {
    support::TestSession test;
    for (const char* name : {"flag1", "settings"}) {
        ASSERT_TRUE(QFile::remove(test->store().filePath(QString("data/xx/xxlocal/") + name)));
    }
    test->flag1().set("level1", "4");
    EXPECT_EQ(test->userLevel(), Level::County);
    EXPECT_EQ(test->setting("printer", "none"), "none");
}

TEST(Session, PathsIgnoreLetterCaseAndStayInsideTheRoot) {
    TestSession test;
    const Root& root = test->root();
    EXPECT_EQ(root.path(R"(c:\MORVEL\DATA\ZZ\ZZdata\Zxj2.DBF)"), root.folder() + "/data/zz/zzdata/zxj2.dbf");
    EXPECT_EQ(root.shown(root.path("xls/新.xls")), R"(\Morvel\xls\新.xls)");
    EXPECT_EQ(
        root.shownIn(
            QString("无法写入 %1/data/gd/gddata/gxj2.dbf：磁盘已满。%1x 与 %1 不同").arg(root.folder())),
        QString(R"(无法写入 \Morvel\data\gd\gddata\gxj2.dbf：磁盘已满。%1x 与 \Morvel 不同)")
            .arg(root.folder()));
    for (const char* outside :
         {R"(\Morvel\..\x)", "xls/../../x", "/etc/passwd", R"(\Morvelx\a)", R"(d:\Morvel\a)"}) {
        EXPECT_THROW(root.path(outside), Error) << outside;
    }
}

TEST(Session, TheMessageListLosesNoText) {
    TestSession test;
    MessageList& messages = test->messages();
    messages.start("旧");
    messages.save();
    messages.start(2, "报告");
    messages.add("a" + QString(127, u'长'));
    messages.save();
    messages.add("");
    messages.add("文件 ก.zip");
    // A code that a file holds with control bytes, as a finding quotes it, next to a character of two bytes.
    messages.addBytes(std::string_view("pxj2->\x01\x1b[31m\x7f\x00\xb3\xa4", 16));
    EXPECT_THAT(messages.lines(),
                ElementsAre("  报告", "a" + QString(126, u'长'), "长", "", "文件 ?.zip", "pxj2->??[31m??长"));
}

TEST(AreaCode, ClosingZerosGiveTheLevel) {
    const std::tuple<const char*, Level, const char*> cases[] = {
        {"000000000000", Level::Country, ""},           {"500000000000", Level::Province, "50"},
        {"371000000000", Level::District, "3710"},      {"370120000000", Level::County, "370120"},
        {"370102100000", Level::Township, "370102100"}, {"370102001100", Level::School, "370102001100"},
    };
    for (const auto& [code, level, prefix] : cases) {
        EXPECT_EQ(levelOf(code), level) << code;
        EXPECT_EQ(areaPrefix(code), prefix);
    }
}

}  // namespace
}  // namespace morvel::survey
