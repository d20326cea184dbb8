/*
 * Exercises the export of the situation list into an .xls workbook through LibreOffice Calc. Each
 * fixture test gets a fresh session with three schools; it may generate the list, has it copied,
 * and then lets the workbook be written from a template while the previous workbook goes to the
 * trash. Faults come from a file system that can be armed to fail or kill at a chosen step, from
 * spoiled folders and from scripts run in place of Calc. Most checks then look at three places:
 * what stands in xls, what stands in the trash, and what the clerk is told.
 */
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QProcess>
#include <QUrl>
#include <cerrno>
#include <filesystem>

#include "progs/sum/choices.h"
#include "sheets/calc.h"
#include "sheets/situation_workbook.h"
#include "sheets/trash.h"
#include "sheets/workbook_reader.h"
#include "sheets/workbooks.h"
#include "sheets/zip_entry.h"
#include "support/account.h"
#include "support/disks.h"
#include "support/fake_programs.h"
#include "support/faulty_file_system.h"
#include "support/files.h"

namespace morvel::sheets {
namespace {

using sum::SituationList;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// The members below are initialised before this constructor's body runs, so dataHome already has
// its value when it goes into the environment. The schools are added out of the order of their
// codes, which lets the tests see that the list sorts them. County 370102 has a name in xxjdm and
// 370103 has none.
class Situation : public testing::Test {
protected:
    Situation() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));  // an account without it, as a fresh one
        test.append("xxjdm", {{"distcode", "370102000000"}, {"distname", "甲县"}});
        addSchool("370102001002", "=二中", "4113", "3", "0.25");
        addSchool("370103001001", "三中", "4113", "20", "10");
        addSchool("370102001001", "一中", "4111", "4", "1.5");
    }

    // Gives a school a register row, two rows of classes and one of assets. The 99 in row 02 must
    // not turn up in the list, which shows the figure of row 01. A nature ending in 1 makes a city
    // school, as 4111 does, and another makes a rural one, as 4113 does.
    void addSchool(const QString& code, const QString& name, const QString& nature, const QString& classes,
                   const QString& assets) {
        test.append("zxj11", {{"xxdm", code},
                              {"xxmc", name},
                              {"xz", nature},
                              {"cx", nature.endsWith('1') ? "1城市" : "3农村"}});
        test.append("zxj2", {{"xxdm", code}, {"bh", "01"}, {"x1", classes}, {"x2", "1"}});
        test.append("zxj2", {{"xxdm", code}, {"bh", "02"}, {"x1", "99"}});
        test.append("zxj632", {{"xxdm", code}, {"bh", "01"}, {"x1", assets}});
    }

    // Stores the grouping first, because generate reads it from the session and takes no argument
    // for it. The result comes from the list's file on disk and not from memory. Each row becomes
    // five fields joined by blanks, so "一中 1 4 1 1.50" is one school with 4 classes and assets of
    // 1.50.
    QStringList generated(sum::Grouping grouping) {
        sum::Choices(*test).setSituationGrouping(grouping);
        list.generate(*test);
        QStringList rows;
        for (const store::RecordView row : test->store().open(list.path())) {
            rows << QStringList{row.text("xxmc"), row.text("xs"), row.text("x1"), row.text("x3"),
                                row.text("x43")}
                        .join(' ');
        }
        return rows;
    }

    // A volume that can give a file two names, or one that cannot; and temp on it, or on a disk of its own.
    struct Volume : support::FaultyFileSystem {
        // Refuses as a volume without hard links does, so that the code under test must find its
        // other way to put the workbook in place.
        void link(const QString& from, const QString& to) override {
            if (!links) {
                throw store::FileError("写入", to, "不支持");
            }
            FaultyFileSystem::link(from, to);
        }
        // True where just one of the two paths lies under temp. The account's trash lies under
        // temp as well, so with tempElsewhere set it counts as being on temp's disk and away from
        // xls.
        bool crosses(const QString& from, const QString& to) const {
            return tempElsewhere && from.contains("/temp/") != to.contains("/temp/");
        }
        // EXDEV is what the system reports for a rename between two disks. The refusal comes
        // before the real rename, which would succeed here since both folders are on one disk.
        void rename(const QString& from, const QString& to) override {
            if (crosses(from, to)) {
                throw store::FileError("写入", to, EXDEV);
            }
            FaultyFileSystem::rename(from, to);
        }
        // The slash is added because a folder's own path may end in "/temp", which crosses would
        // not recognise without it.
        bool sameDisk(const QString& folder, const QString& other) override {
            return !crosses(folder + '/', other + '/') && FaultyFileSystem::sameDisk(folder, other);
        }
        bool links = true;
        bool tempElsewhere = false;
    };

    // The order of these members matters: the session takes the file system, temp comes from the
    // session, dataHome from temp, and the workbook from the session and the list. The test keeps
    // its own pointer to the file system so that it can change the flags and arm faults while the
    // session is in use.
    const std::shared_ptr<Volume> files = std::make_shared<Volume>();
    support::TestSession test{files};
    const QString temp = test->root().path("temp");
    const QString dataHome = temp + "/account/.local/share";
    const SituationList list{survey::kind("zz")};
    const SituationWorkbook workbook{*test, list};
};

TEST_F(Situation, SchoolsStandUnderTheSubtotalsOfTheChosenGroups) {
    test->messages().start("旧报告");
    test->messages().add("旧的警示");
    // The rural subtotal adds 3 and 20 classes to 23, and 0.25 and 10 to 10.25. Within a group the
    // schools stand by code, not in the order in which they were added.
    EXPECT_THAT(generated(sum::Grouping::Location),
                ElementsAre("城市合计 1 4 1 1.50", "一中 1 4 1 1.50", "农村合计 2 23 2 10.25",
                            "=二中 1 3 1 0.25", "三中 1 20 1 10.00"));
    // One line was added before the list was made and one is there after it. Grouping by location
    // therefore adds no warning, although county 370103 has no name.
    EXPECT_EQ(test->messages().lines().size(), 1);

    // This code has classes but no register row, so it may be reported but not counted: the county
    // total stays at 2 schools with 4 + 3 = 7 classes. The county without a name is listed under
    // its code and reported too.
    test.append("zxj2", {{"xxdm", "370102001009"}, {"bh", "01"}, {"x1", "5"}});
    EXPECT_THAT(generated(sum::Grouping::County),
                ElementsAre("甲县合计 2 7 2 1.75", "一中 1 4 1 1.50", "=二中 1 3 1 0.25",
                            "370103000000合计 1 20 1 10.00", "三中 1 20 1 10.00"));
    const std::string report = test->messages().lines().join('\n').toStdString();
    EXPECT_THAT(report, HasSubstr("学校(370102001009)有数据，但不在代码库"));
    EXPECT_THAT(report, HasSubstr("没有单位(370103000000)"));
}

TEST_F(Situation, TheDeliveredTemplatesAgreeWithTheDeclarations) {
    const std::tuple<QString, int, std::size_t, QString> shapes[] = {{"zz", 10, 44, "x43"},
                                                                     {"ye", 8, 32, "x31"},
                                                                     {"tj", 8, 45, "x44"},
                                                                     {"xx", 10, 45, "x44"},
                                                                     {"pz", 10, 44, "x43"}};
    // Ties three things together for a kind: the numbers written out above, the heading drawn from
    // the declaration, and the delivered template. A change to one of them shows up here until the
    // others follow.
    for (const auto& [kind, firstRow, columns, lastField] : shapes) {
        SCOPED_TRACE(kind.toStdString() + ": remake the templates with morvel-templates");
        const SituationList declared(survey::kind(kind));
        EXPECT_EQ(declared.firstRow(), firstRow);
        EXPECT_EQ(declared.schema().fields().size(), columns);
        EXPECT_EQ(declared.schema().fields().back().name, lastField);

        writeSituationHeading(declared, temp + "/heading.xlsx");
        // The template is an .xls, so Calc converts it before its cells can be compared with the
        // heading just written as .xlsx.
        const Lines delivered =
            linesOf(CalcJob(temp).toXlsx(SituationWorkbook(*test, declared).templatePath()));
        EXPECT_EQ(delivered, linesOf(temp + "/heading.xlsx"));
        // The text before the colon is the row's number. The heading must end right above the
        // first row of figures: for zz the list starts in row 10, so the last heading line is 9.
        EXPECT_EQ(delivered.last().section(':', 0, 0).toInt(), firstRow - 1);
    }
}

TEST_F(Situation, TheListGoesIntoWhateverTemplateIsThereAndTheOldWorkbookIntoTheTrash) {
    writeLines(temp + "/jbqkzz.xlsx", "表", {"'本县自己的表头"});
    // The county's heading goes through Calc to become a real .xls, and its bytes are kept to show
    // later that filling the template leaves the template itself as it was.
    const QByteArray ownTemplate = support::readFile(savedByCalc(temp + "/jbqkzz.xlsx", "xls", temp));
    support::writeFile(workbook.templatePath(), ownTemplate);
    const QString output = test->root().path("xls/职业初中学校基本情况一览表.xls");
    support::writeFile(output, "previous");
    generated(sum::Grouping::Location);
    workbook.copyList();
    const QString workingFolder = QDir::currentPath();
    // The export runs from an empty working folder, so that a file written under a relative path
    // would be found there at the end. The former folder is set again right after the write,
    // before the checks.
    ASSERT_TRUE(QDir().mkpath(temp + "/working") && QDir::setCurrent(temp + "/working"));
    workbook.write();
    QDir::setCurrent(workingFolder);

    ASSERT_TRUE(isXls(output));
    const Lines lines = linesOf(savedByCalc(output, "xlsx", temp));
    // The county's one heading line and the five rows of the list. Empty rows are left out, which
    // is why the line after row 1 is row 10: the list starts where the declaration puts it,
    // however short the heading is.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "1: '本县自己的表头");
    // Name, three figures, 39 zeros and the assets make 1 + 3 + 39 + 1 = 44 columns, as many as
    // the zz declaration has fields.
    EXPECT_EQ(lines[1], "10: '城市合计|1|4|1|" + QString("0|").repeated(39) + "1.5");
    // The quote marks a text cell: a school's name that begins with an equals sign must not become
    // a formula.
    EXPECT_TRUE(lines[4].startsWith("13: '=二中|"));
    EXPECT_EQ(support::readFile(workbook.templatePath()), ownTemplate);
    EXPECT_EQ(support::readFile(dataHome + "/Trash/files/职业初中学校基本情况一览表.xls"), "previous");
    // The note keeps the original path percent-encoded with its slashes left as they are, so that
    // a desktop's trash can put the workbook back.
    EXPECT_THAT(
        support::readFile(dataHome + "/Trash/info/职业初中学校基本情况一览表.xls.trashinfo").toStdString(),
        HasSubstr("\nPath=" + QUrl::toPercentEncoding(output, "/").toStdString() + "\n"));
    // None of these folders existed before the export. Those it makes on the way to the trash must
    // be open to their owner alone.
    for (const char* made : {"/account/.local", "/account/.local/share", "/account/.local/share/Trash"}) {
        EXPECT_EQ(std::filesystem::status((temp + made).toStdString()).permissions(),
                  std::filesystem::perms::owner_all)
            << made;
    }
    EXPECT_THAT(QDir(temp + "/working").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                testing::IsEmpty());
}

// Where temp lies on another disk than xls, the workbook is copied beside its place before it takes it.
TEST_F(Situation, TheWorkbookGetsToAnXlsOnAnotherDisk) {
    generated(sum::Grouping::Location);
    workbook.copyList();
    // The flag is set after the list is made and copied, so the disks part just before the write
    // and the rename from temp into xls is refused with EXDEV.
    files->tempElsewhere = true;
    workbook.write();
    ASSERT_TRUE(isXls(workbook.path()));
    EXPECT_TRUE(linesOf(savedByCalc(workbook.path(), "xlsx", temp)).join('\n').contains(": '=二中|"));
    // The copy made beside the workbook's place must be gone once the workbook has its name, hence
    // the listing of everything in the folder.
    EXPECT_EQ(QDir(QFileInfo(workbook.path()).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(workbook.path()).fileName()});
}

// A workbook is always there: the previous one goes to the trash as the new one takes its place. Where either
// step fails, the previous one stays where it was, and the box says why, as the clerk knows the folders.
TEST_F(Situation, ThePreviousWorkbookStaysUntilTheNewOneIsInItsPlace) {
    using support::FaultyFileSystem;
    const QString output = workbook.path();
    const QString trashed = dataHome + "/Trash/files/职业初中学校基本情况一览表.xls";
    // The part of a path in failing picks the step that breaks: the workbook's own place, the
    // trash note, or the trashed file. The first is tried with and without links, as the two kinds
    // of volume take different ways there.
    const struct {
        QString failing;
        bool links;
        const char* told;
    } cases[] = {
        {"/xls/职业初中", true, "无法写入 \\Morvel\\xls\\职业初中学校基本情况一览表.xls：磁盘故障。"},
        {"/xls/职业初中", false, "无法写入 \\Morvel\\xls\\职业初中学校基本情况一览表.xls：磁盘故障。"},
        {".trashinfo", true, "无法放入回收站"},
        {"/Trash/files/", false, "无法放入回收站"},
    };
    workbook.copyList();
    for (const auto& [failing, links, told] : cases) {
        SCOPED_TRACE(failing.toStdString() + (links ? " with links" : " without links"));
        // Folder and previous workbook are laid out anew in every round, so that what one case
        // leaves cannot help or hurt the next.
        QDir(test->root().path("xls")).removeRecursively();
        QDir().mkpath(test->root().path("xls"));
        support::writeFile(output, "previous");
        files->links = links;
        files->arm(test->root().folder(), FaultyFileSystem::Fault::Error, 0, failing);
        // The reason is set into a longer sentence, and the doubled full stop is ruled out because
        // both parts could bring one.
        EXPECT_THAT(failureOf([&] { workbook.write(); }), AllOf(HasSubstr(told), Not(HasSubstr("。。"))));
        EXPECT_EQ(support::readFile(output), "previous");
        EXPECT_THAT(QDir(test->root().path("xls")).entryList(QDir::Files),
                    ElementsAre("职业初中学校基本情况一览表.xls"));
        // A failed export must also take back its half of the trash: neither the old workbook nor
        // a note for it may stay there.
        EXPECT_FALSE(QFile::exists(trashed));
        EXPECT_THAT(QDir(dataHome + "/Trash/info").entryList(QDir::Files), testing::IsEmpty());
    }
}

// Killed at any step of its last one, the export leaves the previous workbook in its place or in the trash
// with its note, and the next start removes neither. Where the volume can give a file two names, the place is
// never empty.
TEST_F(Situation, AKillAtAnyStepLeavesThePreviousWorkbookInItsPlaceOrInTheTrash) {
    using support::FaultyFileSystem;
    const QString output = workbook.path();
    const QString trashed = dataHome + "/Trash/files/职业初中学校基本情况一览表.xls";
    const QString note = dataHome + "/Trash/info/职业初中学校基本情况一览表.xls.trashinfo";
    for (const bool links : {true, false}) {
        files->links = links;
        // There is no fixed number of steps: the loop kills at step 0, 1, 2 and so on until a run
        // comes through without being struck. Steps added to the replacement later are thus
        // covered without a change here.
        for (int step = 0;; ++step) {
            SCOPED_TRACE(
                QString("killed at %1 %2 links").arg(step).arg(links ? "with" : "without").toStdString());
            QDir(test->root().path("xls")).removeRecursively();
            QDir(dataHome + "/Trash").removeRecursively();
            QDir().mkpath(test->root().path("xls"));
            support::writeFile(output, "previous");
            QTemporaryDir filling(test->root().scratch("calc"));
            // A killed process would not clear its scratch folder, so the object must not do it
            // either. The removal falls to removeScratch below, as at the next start.
            filling.setAutoRemove(false);
            support::writeFile(filling.filePath("filled.xls"), "new");
            const Trash trash = Trash::taking(output);

            // Armed after the layout and after the trash is chosen, so that the counted steps are
            // those of replace alone.
            files->arm(test->root().folder(), FaultyFileSystem::Fault::Kill, step);
            const std::string failure =
                failureOf([&] { trash.replace(*files, filling.filePath("filled.xls"), output); });
            const bool killed = files->struck();
            // Stands for the next start. It runs before the checks because it must not take away
            // the one remaining copy of the previous workbook.
            test->root().removeScratch();

            const QByteArray inPlace = support::readFile(output);
            EXPECT_TRUE(inPlace == "previous" || support::readFile(trashed) == "previous");
            // A file in the trash without its note could not be put back, so the note has to be
            // there before the file is.
            EXPECT_TRUE(!QFile::exists(trashed) || QFile::exists(note));
            // The place may be empty at one moment, and then just on a volume without links, where
            // the old workbook has to leave before the new one can take its name.
            EXPECT_TRUE(inPlace == "previous" || inPlace == "new" || (!links && !QFile::exists(output)));
            EXPECT_THAT(QDir(test->root().path("xls")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                        testing::IsSubsetOf({"职业初中学校基本情况一览表.xls"}));
            // A run that was not struck is the whole replacement: it must succeed, with the new
            // workbook in its place and the old one in the trash. It ends the loop for this kind
            // of volume.
            if (!killed) {
                EXPECT_EQ(failure, "no failure");
                EXPECT_EQ(inPlace, "new");
                EXPECT_EQ(support::readFile(trashed), "previous");
                break;
            }
        }
    }
}

// Where no trash can be had or written, what is there stays, and the new workbook is not made.
TEST_F(Situation, WithoutATrashThePreviousWorkbookStaysAndNothingIsWritten) {
    const QString trash = dataHome + "/Trash";
    // Each entry pairs a way to spoil the trash with words the refusal must contain. The modes
    // take a right from the folder's owner: without writing no file can be added, and without
    // execution the folder can be listed but not entered.
    const std::pair<const char*, std::function<void()>> spoilers[] = {
        {"无法放入回收站：无法建立回收站",
         [&] {
             QDir(temp + "/account").removeRecursively();
             support::writeFile(temp + "/account", "a file where the folders would go");
         }},
        {"不能写入", [&] { QFile::setPermissions(trash + "/files", QFile::ReadOwner | QFile::ExeOwner); }},
        {"不能写入", [&] { QFile::setPermissions(trash + "/info", QFile::ReadOwner | QFile::ExeOwner); }},
        // Rights for others do not open it to its owner.
        {"不能写入",
         [&] {
             // The system judges an owner by the owner's bits alone, so the writing right given to
             // group and others here does not help.
             QFile::setPermissions(trash + "/files", QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                         QFile::WriteGroup | QFile::ExeGroup |
                                                         QFile::WriteOther);
         }},
        {"不能写入", [&] { QFile::setPermissions(trash + "/info", QFile::ReadOwner | QFile::WriteOwner); }},
        // Nor do they open another account's trash, which only the superuser can lay out here.
        {"不能写入",
         [&] {
             // The superuser can give the folder to another account and open it to everyone, and
             // it must still be refused. Another user cannot do so, and for them the case repeats
             // the plain one without writing.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(QFile::encodeName(trash + "/files"), 4000, 4321), 0);
                 ASSERT_EQ(::chmod(QFile::encodeName(trash + "/files"), 0777), 0);
             } else {
                 QFile::setPermissions(trash + "/files", QFile::ReadOwner | QFile::ExeOwner);
             }
         }},
    };
    workbook.copyList();
    for (const auto& [told, spoil] : spoilers) {
        SCOPED_TRACE(told);
        // The first case leaves a file named account where the others have a folder, so both forms
        // are cleared before the folders are built again.
        QFile::remove(temp + "/account");
        QDir(temp + "/account").removeRecursively();
        QDir().mkpath(trash + "/files");
        QDir().mkpath(trash + "/info");
        spoil();
        support::writeFile(workbook.path(), "previous");
        EXPECT_THAT(failureOf([&] { workbook.write(); }),
                    AllOf(HasSubstr("原有的 \\Morvel\\xls\\职业初中学校基本情况一览表.xls 无法放入回收站"),
                          HasSubstr(told), HasSubstr("新的一览表没有生成，原有的仍在原处")));
        EXPECT_EQ(support::readFile(workbook.path()), "previous");
        EXPECT_THAT(QDir(test->root().path("xls")).entryList(QDir::Files),
                    ElementsAre("职业初中学校基本情况一览表.xls"));
        for (const char* folder : {"/files", "/info"}) {
            // The owner's rights come back before the folder is listed, as a folder that cannot be
            // read would look empty too; the next round also needs them to clear it.
            QFile::setPermissions(trash + folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            EXPECT_THAT(QDir(trash + folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                        testing::IsEmpty());
        }
    }
}

// A template saved as an .xlsx and named .xls is used as Calc opens it, and the list is an .xls all the same.
TEST_F(Situation, ATemplateThatIsAnXlsxUnderTheNameXlsIsUsed) {
    writeLines(workbook.templatePath(), "表", {"'另存的表头"});
    ASSERT_TRUE(isXlsx(workbook.templatePath()));
    generated(sum::Grouping::Location);
    workbook.copyList();
    workbook.write();
    ASSERT_TRUE(isXls(workbook.path()));
    const Lines lines = linesOf(savedByCalc(workbook.path(), "xlsx", temp));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "1: '另存的表头");
    EXPECT_TRUE(lines[1].startsWith("10: '城市合计|1|4|1|"));
}

// A template without a heading is refused as a damaged one is: an empty file, a workbook without a sheet and
// one whose sheet is empty.
TEST_F(Situation, ADamagedOrEmptyTemplateLeavesThePreviousWorkbook) {
    writeLines(temp + "/empty.xlsx", "表", {});
    const QByteArray empty = support::readFile(temp + "/empty.xlsx");
    writeLines(temp + "/sheetless.xlsx", "表", {"'本县自己的表头"});
    {
        // Cuts the list of sheets out of a sound workbook and leaves the rest alone. The 9 is the
        // length of "</sheets>", so the text goes on right behind the closing tag.
        const QByteArray book = ZipEntry(temp + "/sheetless.xlsx", "xl/workbook.xml").readAll();
        const qsizetype from = book.indexOf("<sheets>");
        const qsizetype to = book.indexOf("</sheets>");
        ASSERT_TRUE(from > 0 && to > from);
        const QByteArray sheetless = book.left(from) + "<sheets/>" + book.mid(to + 9);
        zip_t* archive = zip_open(QFile::encodeName(temp + "/sheetless.xlsx").constData(), 0, nullptr);
        // libzip does not copy this buffer and reads it when the archive is closed, so sheetless
        // must live until zip_close returns. Without the overwrite flag, adding a name that exists
        // already would fail.
        zip_file_add(archive, "xl/workbook.xml",
                     zip_source_buffer(archive, sheetless.constData(), sheetless.size(), 0),
                     ZIP_FL_OVERWRITE);
        ASSERT_EQ(zip_close(archive), 0);
    }
    const std::pair<const char*, QByteArray> templates[] = {
        {"no workbook", "no workbook"},
        {"empty file", ""},
        {"no sheet", support::readFile(temp + "/sheetless.xlsx")},
        {"an empty sheet", empty},
        {"an empty sheet as .xls", support::readFile(savedByCalc(temp + "/empty.xlsx", "xls", temp))},
    };
    workbook.copyList();
    for (const auto& [what, bytes] : templates) {
        SCOPED_TRACE(what);
        support::writeFile(workbook.templatePath(), bytes);
        support::writeFile(workbook.path(), "previous");
        EXPECT_THAT(failureOf([&] { workbook.write(); }),
                    HasSubstr("LibreOffice Calc 无法处理 jbqkzz.xls：文件已损坏"));
        EXPECT_EQ(support::readFile(workbook.path()), "previous");
        EXPECT_THAT(QDir(test->root().path("xls")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                    ElementsAre("职业初中学校基本情况一览表.xls"));
        // The template has to be refused before the trash is touched.
        EXPECT_FALSE(QFile::exists(dataHome + "/Trash/files/职业初中学校基本情况一览表.xls"));
    }
}

// Where xls lies on a read-only disk, the export says so before the spreadsheet program runs.
TEST_F(Situation, AReadOnlyDiskIsRefusedByName) {
    const support::MemoryDisk disk("ro,size=64k");
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    workbook.copyList();
    ASSERT_TRUE(QDir(test->root().path("xls")).removeRecursively());
    // xls becomes a link to the read-only disk, so the export finds it under its usual name, and
    // the message can give the path the clerk knows.
    ASSERT_TRUE(QFile::link(disk.path(), test->root().folder() + "/xls"));
    support::FakePrograms programs;
    const QString ran = temp + "/ran";
    // The script leaves a file behind when it is started. That the file is absent afterwards
    // proves that the disk was checked first.
    programs.add(kCalcProgram, "touch '" + QFile::encodeName(ran) + "'");
    EXPECT_EQ(failureOf([&] { workbook.write(); }),
              "无法写入 \\Morvel\\xls：磁盘是只读的，请换用可以写入的磁盘后再试。");
    EXPECT_FALSE(QFile::exists(ran));
}

// Where temp lies near the longest path, the spreadsheet program's files do not fit in it, and the export
// says that the path is too long, not that the disk may be full.
TEST_F(Situation, AScratchFolderNearTheLongestPathIsSaidToBeTooLong) {
    support::FakePrograms programs;
    // The script would end with success, so the reason told cannot come from a failing exit code.
    // The two amounts of room try folders of different depth, and both must end in the same
    // advice.
    programs.add(kCalcProgram, "exit 0");
    for (const qsizetype room : {10, 30}) {
        const QTemporaryDir folder;
        const QString deep = support::deepFolder(folder.path(), room);
        EXPECT_THAT(failureOf([&] { CalcJob(deep).toXlsx(workbook.templatePath()); }),
                    testing::EndsWith("：路径太长，请缩短目录名称或移到较短的路径下再试。"))
            << room;
    }
}

// When the spreadsheet program itself fails, the template is not called damaged.
TEST_F(Situation, AProgramThatFailsDoesNotCallTheTemplateDamaged) {
    support::FakePrograms programs;
    programs.keepRealOnes();
    // The shell ends with code 127 when the program it should exec is not there. That is told as a
    // program that cannot be started, and another code, such as 3, as one that ran and failed.
    const std::pair<QByteArray, const char*> cases[] = {
        {"exit 3",
         "LibreOffice Calc 运行出错（退出码 3），没有处理完 jbqkzz.xls，请检查该软件能否正常启动后再试。"},
        {"exec /nowhere/soffice", "无法启动 LibreOffice Calc 处理 jbqkzz.xls，请检查该软件是否正确安装。"},
    };
    for (const auto& [script, told] : cases) {
        programs.add(kCalcProgram, script);
        EXPECT_EQ(failureOf([&] { CalcJob(temp).fill(workbook.templatePath(), 5, 1, 3); }), told);
    }
}

// On an exFAT stick mounted for every account, where no file takes a mode, the clerk's job still gets the
// spreadsheet program's profile (its macros in Morvel.xba among it).
TEST(CalcJobs, AreLaidOutOnADiskWithoutModes) {
    if (!support::canSwitchAccounts()) {
        GTEST_SKIP() << "running as the clerk takes the superuser";
    }
    const support::ExfatDisk disk;
    if (!disk.whyNot().isEmpty()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    const QString temp = disk.path() + "/Morvel/temp";
    ASSERT_TRUE(QDir().mkpath(temp));
    // Making the job is the whole test: its constructor lays out the folder with the profile, and
    // a failure there would keep the words from coming back. The work is done as the clerk because
    // the superuser's rights would hide a refusal.
    const std::string said = support::runAs(support::kClerk, [&] {
        const CalcJob job(temp);
        return "laid out";
    });
    EXPECT_EQ(said, "laid out");
}

TEST_F(Situation, AProgramThatHangsIsEnded) {
    support::FakePrograms programs;
    programs.keepRealOnes();
    programs.add(kCalcProgram, "sleep 1000");
    // The script sleeps for 1000 seconds against a limit of one, so the test ends soon just when
    // the job stops it.
    EXPECT_THAT(failureOf([&] { CalcJob(temp, std::chrono::seconds(1)).toXlsx(workbook.templatePath()); }),
                HasSubstr("1 秒内没有处理完"));
}

// Calc spells the paths of its job in the encoding of its locale. Whatever the user's locale, it works in a
// folder whose name that encoding spells otherwise or not at all.
TEST_F(Situation, CalcWorksInAChineseFolderUnderAnyLocale) {
    const QString locales = temp + "/locales";
    ASSERT_TRUE(QDir().mkpath(locales));
    QProcess making;
    // The locale is compiled into temp and found through LOCPATH, so the test does not depend on
    // what the machine has installed.
    making.start("localedef", {"-i", "zh_CN", "-f", "GB18030", locales + "/zh_CN.GB18030"});
    ASSERT_TRUE(making.waitForFinished(-1) && making.exitCode() == 0)
        << "localedef and the package locales make the locale";
    const QString scratch = temp + "/统计/temp";
    ASSERT_TRUE(QDir().mkpath(scratch));
    writeLines(temp + "/表头.xlsx", "表", {"'本县自己的表头"});
    // An unset variable comes back as a null array and one set to nothing as an empty one. The
    // difference decides at the end whether the variable is removed or set again.
    const std::vector<std::pair<const char*, QByteArray>> saved = {
        {"LANG", qgetenv("LANG")}, {"LC_ALL", qgetenv("LC_ALL")}, {"LOCPATH", qgetenv("LOCPATH")}};
    for (const char* locale : {"zh_CN.GB18030", "C"}) {
        SCOPED_TRACE(locale);
        qputenv("LANG", locale);
        qputenv("LC_ALL", locale);
        qputenv("LOCPATH", QFile::encodeName(locales));
        Lines lines;
        // Converts to .xls and back, so that paths are spelled in both directions. The first job
        // has a name to outlive the second, which reads the file it made.
        EXPECT_EQ(failureOf([&] {
                      CalcJob job(scratch, std::chrono::minutes(2));
                      lines = linesOf(
                          CalcJob(scratch, std::chrono::minutes(2)).toXlsx(job.toXls(temp + "/表头.xlsx")));
                  }),
                  "no failure");
        EXPECT_THAT(lines, ElementsAre("1: '本县自己的表头"));
    }
    for (const auto& [name, value] : saved) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
}

// Killed while Calc works for it, the program takes Calc with it, and the next start removes the job's
// folder.
TEST_F(Situation, CalcEndsWithTheProgramAndTheStartRemovesWhatItLeft) {
    const QString trace = temp + "/trace";
    ASSERT_TRUE(QDir().mkpath(trace));
    support::FakePrograms programs;
    // The script needs the real cut and sleep. The fourth field of /proc/$PPID/stat is the parent
    // of its parent, and that process is killed: the program, with one process between it and
    // Calc. The sleep runs in the background because a shell runs a trap at once during wait, but
    // not before a foreground command ends.
    programs.keepRealOnes();
    // Calc as it would be told that the program ends, or ended at its time limit without a word.
    programs.add(kCalcProgram, QString("echo $$ > '%1/calc'\n"
                                       "trap 'echo ended > \"%1/ended\"; exit 1' TERM\n"
                                       "sleep 1000 &\n"
                                       "kill -KILL $(cut -d' ' -f4 /proc/$PPID/stat)\n"
                                       "wait $!\n")
                                   .arg(trace)
                                   .toUtf8());
    // The death test runs the job in a child process, so that the kill strikes the child and not
    // the test program.
    EXPECT_EXIT(
        {
            CalcJob(temp, std::chrono::seconds(100)).toXlsx(workbook.templatePath());
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    const pid_t calc = support::readFile(trace + "/calc").trimmed().toInt();
    ASSERT_GT(calc, 0);
    // Calc may still be in its trap when the child is dead. A pidfd becomes readable when its
    // process ends, so the poll waits for just that; a negative result is passed over, as for a
    // process that is already gone.
    if (const int ending = static_cast<int>(::syscall(SYS_pidfd_open, calc, 0)); ending >= 0) {
        pollfd ended{ending, POLLIN, 0};
        ::poll(&ended, 1, -1);
        ::close(ending);
    }
    EXPECT_TRUE(QFile::exists(trace + "/ended"));

    // The killed child ran no destructors, so its job folder is still there, and one call of the
    // cleanup must find it by its name.
    EXPECT_THAT(QDir(temp).entryList({"~scratch-*"}, QDir::AllEntries), testing::SizeIs(1));
    test->root().removeScratch();
    EXPECT_THAT(QDir(temp).entryList({"~scratch-*"}, QDir::AllEntries), testing::IsEmpty());
}

}  // namespace
}  // namespace morvel::sheets
