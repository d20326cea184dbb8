// The trash of an ordinary account, where the workbook lies on another disk than the account's data.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

#include "sheets/trash.h"
#include "store/file_system.h"
#include "support/account.h"
#include "support/files.h"

namespace morvel::sheets {
namespace {

// A volume whose top only the superuser may write gives the account no trash of its own there: its own trash
// takes a copy of the previous workbook, and the new one takes its place.
TEST(Trash, AVolumeWithoutATrashForTheAccountLeavesACopyInItsOwn) {
    if (!support::canSwitchAccounts()) {
        GTEST_SKIP() << "a volume top that the account cannot write needs the superuser to lay out";
    }
    const QTemporaryDir data("/dev/shm/trash-test-XXXXXX");
    const QTemporaryDir xls;
    if (!data.isValid() || QStorageInfo(data.path()) == QStorageInfo(xls.path()) ||
        QStorageInfo(xls.path()).rootPath() == xls.path()) {
        GTEST_SKIP() << "needs two volumes, /dev/shm and that of the temporary folders";
    }
    for (const QString& folder : {data.path(), xls.path()}) {
        ASSERT_EQ(::chown(QFile::encodeName(folder), support::kClerk.user, support::kClerk.group), 0);
    }
    const QString workbook = xls.filePath("一览表.xls");
    const QString fresh = xls.filePath("fresh.xls");
    support::writeFile(workbook, "previous");
    support::writeFile(fresh, "new");
    for (const QString& file : {workbook, fresh}) {
        ASSERT_EQ(::chown(QFile::encodeName(file), support::kClerk.user, support::kClerk.group), 0);
    }
    const std::string said = support::runAs(support::kClerk, [&] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        store::FileSystem files;
        Trash::taking(workbook).replace(files, fresh, workbook);
        return "replaced";
    });
    EXPECT_EQ(said, "replaced");
    EXPECT_EQ(support::readFile(workbook), "new");
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(support::readFile(data.filePath("Trash/files/一览表.xls")), "previous");
    EXPECT_THAT(support::readFile(data.filePath("Trash/info/一览表.xls.trashinfo")).toStdString(),
                testing::HasSubstr("\nPath=/"));
}

}  // namespace
}  // namespace morvel::sheets
