#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryFile>

#include "store/error.h"
#include "support/disks.h"
#include "support/fails_with.h"
#include "support/faulty_file_system.h"
#include "support/files.h"
#include "support/test_session.h"
#include "survey/first_start.h"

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

// A root copied from a system that ignores letter case, with every name in capitals: its tables are found,
// and nothing is laid out beside them.
TEST(Session, ARootInCapitalsIsNoFirstStart) {
    QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    {
        Session first(root, store::FileSystem::unsynced());
        first.flag1().set("level1", "4");
    }
    ASSERT_TRUE(support::capitalise(root));

    Session later(root, store::FileSystem::unsynced());
    EXPECT_EQ(later.userLevel(), Level::County);
    for (const TableDef& table : allTables()) {
        EXPECT_TRUE(later.exists(table)) << table.code.toStdString();
    }
    EXPECT_EQ(later.open(supervisorRegister()).find("370000000000").front().text("distname"), "山东省");
    for (const char* ours : {"data", ".store", "xls", "temp"}) {
        EXPECT_FALSE(QFileInfo::exists(root + '/' + ours)) << ours;
    }
}

// What lies in temp or xls when a run starts, and whether the start may remove it.
struct LeftEntry {
    const char* name;
    enum { Folder, File, Link } type;
    bool shared;
    bool removed;
};

// The names of the entries that a start keeps, in order.
template <std::size_t Count>
QStringList keptOf(const LeftEntry (&entries)[Count]) {
    QStringList names;
    for (const LeftEntry& entry : entries) {
        if (!entry.removed) {
            names.append(QString::fromUtf8(entry.name));
        }
    }
    names.sort();
    return names;
}

void leave(const QString& folder, const LeftEntry& entry, const QString& outside) {
    const QString path = folder + '/' + QString::fromUtf8(entry.name);
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    switch (entry.type) {
        case LeftEntry::Folder:
            ASSERT_TRUE(QDir().mkpath(path));
            QFile(path + "/pxj2.dbf").open(QIODevice::WriteOnly);
            QFile(path + "/我的计算.ods").open(QIODevice::WriteOnly);
            QFile::setPermissions(path, own | (entry.shared ? others : QFile::Permissions()));
            break;
        case LeftEntry::File:
            QFile(path).open(QIODevice::WriteOnly);
            QFile::setPermissions(
                path, QFile::ReadOwner | QFile::WriteOwner |
                          (entry.shared ? QFile::ReadGroup | QFile::ReadOther : QFile::Permissions()));
            break;
        case LeftEntry::Link:
            ASSERT_TRUE(QFile::link(outside, path));
            break;
    }
}

QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

TEST(Session, AStartRemovesOnlyTheScratchThatThisProgramMarkedAsItsOwn) {
    const LeftEntry kTemp[] = {
        // What a kill leaves of a send, a spreadsheet run, a check's findings and a package being read.
        {"~scratch-sendA1b2C3", LeftEntry::Folder, false, true},
        {"~scratch-calcZ9y8X7", LeftEntry::Folder, false, true},
        {"~scratch-checkQ1w2E3", LeftEntry::File, false, true},
        {"~scratch-r4T5y6.tmp", LeftEntry::File, false, true},
        // A clerk's own folders and files, however much they look like scratch.
        {"beifen", LeftEntry::Folder, false, false},
        {"backup", LeftEntry::Folder, false, false},
        {"school", LeftEntry::Folder, false, false},
        {"pxj2bk", LeftEntry::Folder, false, false},
        {"calcAbC123", LeftEntry::Folder, false, false},
        {"AbC123.tmp", LeftEntry::File, false, false},
        {"jbqktemp.dbf", LeftEntry::File, true, false},
        {"mine", LeftEntry::Folder, true, false},
        // The mark alone does not make an entry this program's: it gives others rights, or is a link.
        {"~scratch-shared", LeftEntry::Folder, true, false},
        {"~scratch-shared.tmp", LeftEntry::File, true, false},
        {"~scratch-link", LeftEntry::Link, false, false},
        // A link named as a spreadsheet run's folder would be followed into what it leads to.
        {"~scratch-calcL1n2K3", LeftEntry::Link, false, false},
        // Nor does a name that no template of it gives: on a disk without modes the name is all it has.
        {"~scratch-sendA1b2", LeftEntry::Folder, false, false},
        {"~scratch-notes.txt", LeftEntry::File, false, false},
    };
    const LeftEntry kXls[] = {
        {"~scratch-writingK8l9M0", LeftEntry::Folder, false, true},
        // A previous workbook that an export of an earlier release kept there, and whose name a box gave.
        {"~scratch-previous-1x2y3z", LeftEntry::File, false, false},
        {"职基31.xlsx", LeftEntry::File, true, false},
        {".writingK8l9M0", LeftEntry::Folder, false, false},
        {"~scratch-mine", LeftEntry::Folder, true, false},
    };

    QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    // Only its owner may read where the link leads: nothing but the link itself tells it from scratch.
    const QString outside = folder.filePath("outside");
    QDir().mkpath(outside);
    QFile(outside + "/kept").open(QIODevice::WriteOnly);
    QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        Session killed(root, store::FileSystem::unsynced());
        // The program's own templates give the mark that the start looks for.
        QTemporaryDir sending(killed.root().scratch("send"));
        sending.setAutoRemove(false);
        ASSERT_TRUE(QFileInfo(sending.path()).fileName().startsWith(kScratchPrefix));
        QTemporaryDir exporting(killed.root().workbookScratch(root + "/xls/职基31.xlsx"));
        exporting.setAutoRemove(false);
        ASSERT_TRUE(QFileInfo(exporting.path()).fileName().startsWith(kScratchPrefix));
        for (const LeftEntry& entry : kTemp) {
            leave(root + "/temp", entry, outside);
        }
        for (const LeftEntry& entry : kXls) {
            leave(root + "/xls", entry, outside);
        }
    }
    Session later(root, store::FileSystem::unsynced());
    EXPECT_EQ(entriesOf(root + "/temp"), keptOf(kTemp));
    EXPECT_EQ(entriesOf(root + "/xls"), keptOf(kXls));
    EXPECT_THAT(entriesOf(outside), ElementsAre("kept"));
}

// On an exFAT disk every entry shows the mode 0777 and none can be a link: the name that a template of this
// program gives is all that tells its scratch from what the clerk keeps there.
TEST(Session, OnADiskWithoutModesAStartKnowsItsScratchByItsName) {
    const support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const LeftEntry kTemp[] = {
        {"~scratch-calcZ9y8X7", LeftEntry::Folder, true, true},
        {"~scratch-checkQ1w2E3", LeftEntry::File, true, true},
        {"~scratch-r4T5y6.tmp", LeftEntry::File, true, true},
        {"beifen", LeftEntry::Folder, true, false},
        {"calcAbC123", LeftEntry::Folder, true, false},
        {"AbC123.tmp", LeftEntry::File, true, false},
        {"~scratch-sendA1b2", LeftEntry::Folder, true, false},
        {"~scratch-notes.txt", LeftEntry::File, true, false},
    };
    const LeftEntry kXls[] = {
        {"~scratch-writingK8l9M0", LeftEntry::Folder, true, true},
        {"~scratch-previous-1x2y3z", LeftEntry::File, true, false},
        {"职基31.xlsx", LeftEntry::File, true, false},
        {".writingK8l9M0", LeftEntry::Folder, true, false},
    };
    const QString root = disk.path() + "/Morvel";
    {
        Session killed(root, store::FileSystem::unsynced());
        QTemporaryDir sending(killed.root().scratch("send"));
        sending.setAutoRemove(false);
        ASSERT_EQ(QFileInfo(sending.path()).permissions() & QFile::WriteOther, QFile::WriteOther);
        for (const LeftEntry& entry : kTemp) {
            leave(root + "/temp", entry, {});
        }
        for (const LeftEntry& entry : kXls) {
            leave(root + "/xls", entry, {});
        }
    }
    Session later(root, store::FileSystem::unsynced());
    EXPECT_EQ(entriesOf(root + "/temp"), keptOf(kTemp));
    EXPECT_EQ(entriesOf(root + "/xls"), keptOf(kXls));
}

TEST(Session, AStartFollowsNoTempOrXlsThatLeadsOutOfTheRoot) {
    QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    { Session first(root, store::FileSystem::unsynced()); }
    for (const char* name : {"temp", "xls"}) {
        const QString elsewhere = folder.filePath(QString("elsewhere-") + name);
        ASSERT_TRUE(QDir().mkpath(elsewhere + "/~scratch-sendA1b2C3"));
        QFile::setPermissions(elsewhere + "/~scratch-sendA1b2C3",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile(elsewhere + "/~scratch-r4T5y6.tmp").open(QIODevice::WriteOnly);
        QFile::setPermissions(elsewhere + "/~scratch-r4T5y6.tmp", QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(QDir(root + '/' + name).removeRecursively());
        ASSERT_TRUE(QFile::link(elsewhere, root + '/' + name));
    }
    Session later(root, store::FileSystem::unsynced());
    EXPECT_THAT(later.uncleanedFolders(), ElementsAre("\\Morvel\\temp", "\\Morvel\\xls"));
    for (const char* name : {"temp", "xls"}) {
        EXPECT_THAT(entriesOf(folder.filePath(QString("elsewhere-") + name)),
                    ElementsAre("~scratch-r4T5y6.tmp", "~scratch-sendA1b2C3"))
            << name;
    }
}

// A root whose path is nearly as long as the system takes one: its first start says that the path is too
// long, whichever of its folders or files is the first that cannot be made.
TEST(Session, AFirstStartInARootWithTooLongAPathSaysSo) {
    for (const int room : {5, 12}) {
        QTemporaryDir folder;
        const QString root = support::deepFolder(folder.path(), room);
        ASSERT_EQ(root.size(), 4095 - room);
        const Root made(root);
        EXPECT_THAT(
            [&] {
                made.makeWorkingFolders();
                made.deliverFiles();
            },
            support::failsWith("：路径太长，请缩短目录名称或移到较短的路径下再试。"))
            << room;
    }
}

// A root records the layout of its tables. A release refuses a root that a newer one laid out, before it
// changes anything of it, and takes one that an earlier release laid out, which recorded none, or its own.
TEST(Session, ARootOfANewerReleaseIsRefusedAndOneOfAnEarlierOneTaken) {
    QTemporaryDir folder;
    const QString root = folder.filePath("Morvel");
    const auto recorded = [&] {
        Session session(root, store::FileSystem::unsynced());
        return session.setting("layout");
    };
    EXPECT_EQ(recorded(), QString::number(kLayout));
    for (const int layout : {kLayout - 1, kLayout, kLayout + 1, kLayout + 10}) {
        {
            Session session(root, store::FileSystem::unsynced());
            session.setSetting("layout", QString::number(layout));
        }
        QDir(root + "/上年数据").removeRecursively();
        if (layout > kLayout) {
            EXPECT_THAT([&] { Session{root}; },
                        support::failsWith("数据目录 \\Morvel\\ 已经由本系统较新的版本使用过，"
                                           "这台电脑上的版本无法正确读取其中的数据，没有打开。"
                                           "请先把这台电脑上的本系统更新到与其他电脑相同的版本"))
                << layout;
            EXPECT_FALSE(QDir(root + "/上年数据").exists()) << "nothing of the root is changed";
            QFile::remove(root + "/data/xx/xxlocal/settings.dbf");
        }
        EXPECT_EQ(recorded(), QString::number(kLayout)) << layout;
    }

    // A root that takes nothing, its settings and their index failing every write, is only read, and opens
    // with the record that it has.
    {
        Session session(root, store::FileSystem::unsynced());
        session.setSetting("layout", QString::number(kLayout - 1));
    }
    const auto files = std::make_shared<support::FaultyFileSystem>();
    files->arm(root, support::FaultyFileSystem::Fault::Kill, 0, "settings");
    EXPECT_EQ(Session(root, files).setting("layout"), QString::number(kLayout - 1));
    EXPECT_EQ(recorded(), QString::number(kLayout));
}

// A data folder whose name is in bytes of another encoding than the system's, as GBK from a Windows PC:
// its text would name another folder, which a first start would lay out beside it. Given whole, or below a
// working folder of such a name, it is refused, named as GBK spells it; one in the system's encoding is
// taken.
TEST(Session, ARootWhoseNameCannotBeSpelledBackIsRefused) {
    const QTemporaryDir folder;
    const QByteArray base = QFile::encodeName(folder.path());
    const QByteArray inGbk = "\xD6\xD0\xCE\xC4";  // 中文
    ASSERT_EQ(::mkdir(base + '/' + inGbk, 0777), 0);
    ASSERT_TRUE(QDir().mkpath(folder.filePath("中文")));
    const QString refused =
        QString("数据目录 %1/中文/Morvel 的名称编码无法识别，无法使用").arg(folder.path());
    const struct {
        QByteArray root;
        QByteArray working;
        QString said;  // the folder, or the refusal
    } kCases[] = {
        {base + '/' + inGbk + "/Morvel", {}, refused},
        {"Morvel", base + '/' + inGbk, refused},
        {base + "/中文/Morvel", {}, folder.filePath("中文/Morvel")},
        {"Morvel", base + "/中文", folder.filePath("中文/Morvel")},
    };
    const QString working = QDir::currentPath();
    for (const auto& [root, workingFolder, said] : kCases) {
        SCOPED_TRACE(root.toStdString() + " in " + workingFolder.toStdString());
        qputenv("MORVEL_ROOT", root);
        if (!workingFolder.isEmpty()) {
            ASSERT_EQ(::chdir(workingFolder.constData()), 0);
        }
        QString got;
        try {
            got = Root::usualFolder();
        } catch (const Error& error) {
            got = error.message();
        }
        ASSERT_EQ(::chdir(QFile::encodeName(working).constData()), 0);
        EXPECT_TRUE(got.startsWith(said)) << got.toStdString();
    }
    qunsetenv("MORVEL_ROOT");
    EXPECT_EQ(::rmdir(base + '/' + inGbk), 0) << "nothing was laid out in it";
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
