#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include "driver/driver.h"
#include "support/files.h"
#include "support/test_session.h"

namespace morvel::test {
namespace {

using testing::HasSubstr;

// A second spelling of a kind's folder or of one of its tables, as a root copied from a system that ignores
// letter case may have beside ours, empty or not: it may hold the data that ours lacks. Every road that reads
// the kind names both spellings in a box before it shows a row.
TEST(Spellings, EveryRoadOfTheKindNamesBothSpellingsBeforeItShowsARow) {
    struct Second {
        QString made;  // below the root
        QString ours;
        bool folder;
        bool readByTheRegister;
    };
    const std::vector<Second> seconds{
        {"data/ZZ", "data/zz", true, true},
        {"data/zz/ZZDATA", "data/zz/zzdata", true, true},
        {"data/zz/zzdata/ZXJ2.DBF", "data/zz/zzdata/zxj2.dbf", false, false},
        {"data/zz/zzdata/ZXJ11.DBF", "data/zz/zzdata/zxj11.dbf", false, true},
    };
    const std::vector<std::pair<QString, QStringList>> roads{
        {"the form", {"数据编辑", "职基2 教学班数、班额情况"}},
        {"the register", {"代码管理", "学校基表代码管理", "学校基表代码编辑"}},
        {"the check", {"数据校验", "全部数据校验"}},
        {"the check of one table", {"数据校验", "单一学校校验", "基表单表校验"}},
        {"the sums", {"数据汇总", "全部数据汇总"}},
        {"the comparison", {"数据校验", "与上年数据对照(格式一)"}},
        {"the comparison of growth", {"数据校验", "与上年数据对照(格式二)", "与上年数据对照"}},
    };
    Driver driver;
    driver.enter("职业初中", "县级", "学校基表");
    support::append(driver.session(), "zxj11", {{{"xxdm", "370102001001"}, {"xxmc", "职业初中"}}});
    support::append(driver.session(), "zxj2", {{{"xxdm", "370102001001"}, {"bh", "01"}}});
    const QDir root(driver.folder());
    for (const Second& second : seconds) {
        if (second.folder) {
            ASSERT_TRUE(root.mkpath(second.made));
        } else {
            ASSERT_TRUE(QFile::copy(root.filePath(second.ours), root.filePath(second.made)));
        }
        const auto shown = [](const QString& below) {
            return QString("\\Morvel\\" + below).replace('/', '\\');
        };
        for (const auto& [road, bar] : roads) {
            if (road == "the register" && !second.readByTheRegister) {
                continue;
            }
            SCOPED_TRACE((second.made + " on " + road).toStdString());
            Screen screen = driver.menu(bar);
            if (road == "the comparison of growth") {
                screen = driver.click("是");  // last year's data are in their folder
            }
            const std::string box = screen.box.value_or("").toStdString();
            EXPECT_THAT(box, HasSubstr("只是字母大小写不同"));
            EXPECT_THAT(box + "\n", HasSubstr("\n" + shown(second.made).toStdString() + "\n"));
            EXPECT_THAT(box + "\n", HasSubstr("\n" + shown(second.ours).toStdString() + "\n"));
            EXPECT_TRUE(screen.rows.isEmpty());
            driver.click("确定");
            EXPECT_EQ(driver.state().form, QString()) << "back at the menu";
        }
        if (second.folder) {
            ASSERT_TRUE(root.rmdir(second.made));
        } else {
            ASSERT_TRUE(QFile::remove(root.filePath(second.made)));
        }
    }
    // With one spelling again, the form shows the school's rows.
    driver.menu(roads.front().second);
    driver.pick("370102001001");
    EXPECT_FALSE(driver.key("Tab").rows.isEmpty());
}

}  // namespace
}  // namespace morvel::test
