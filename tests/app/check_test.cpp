/*
 * Runs the data checks through the user interface, as a user would start them from menus, dialogs
 * and keys. The tests enter a level and a kind, put faulty records into the session's tables, and
 * compare the lines of the report with the expected findings. Reading a report also closes it, so
 * that the next menu can be opened.
 */
#include "driver/driver.h"
#include "sample/sample.h"
#include "support/test_session.h"

namespace morvel::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Checking : public testing::Test {
protected:
    // Leaves the report, and returns what stands between its title and its summary.
    QStringList findings(const Screen& report, const QString& viewer = "xxerr1") {
        EXPECT_EQ(report.form, viewer);
        QStringList lines;
        // Row 0 is the title and the last three are the summary: of 10 rows, rows 1 to 6 are
        // returned. The index is signed, so a report that is too short gives an empty list instead
        // of wrapping round.
        for (qsizetype at = 1; at < report.rows.size() - 3; ++at) {
            lines << report.rows[at].join("");
        }
        driver.click("退出");
        return lines;
    }

    // These checks ask for confirmation first, and the report appears only after 确定.
    QStringList chooseAll(const QString& bar) {
        driver.menu({"数据校验", bar});
        return findings(driver.click("确定"));
    }

    // Changes the table's first record, and returns its school.
    QString spoil(const QString& code, const QString& field, const QString& value) {
        return support::changeFirst(driver.session(), code, field, value).text("xxdm");
    }

    Driver driver;
};

TEST_F(Checking, TheSchoolMenu) {
    sample::fill(driver.session(), survey::kind("tj"), 12);
    driver.enter("特殊教育", "省级", "学校基表");
    // The untouched sample has no gaps. This check reports in its own viewer, xxerr4.
    EXPECT_THAT(findings(driver.menu({"数据校验", "数据完整性检测"}), "xxerr4"), IsEmpty());

    // Dropping the last character of a valid code makes it invalid whatever the sample holds.
    const QString school = spoil(
        "txj11", "jgdm", driver.session().open(survey::table("txj11")).first()->text("jgdm").chopped(1));
    // The returned school is ignored, as the first records of txj11 and txj4 are expected to
    // belong to the same one. The report quotes the 9 that ends 7119.
    spoil("txj4", "xz", "7119");
    const QString code = "txj11->学校(" + school + ")->机构代码 ==>非法代码";
    const QStringList all = chooseAll("全部数据校验");
    // Asserted because the list is indexed below. The text of the middle finding is not spelled
    // out, only its presence and its place in the later comparisons.
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0], code);
    EXPECT_EQ(all[2], "txj4->学校(" + school + ")->学校性质码中的城乡码 [9]==> 超界");
    // Leaving out the code check must remove exactly the first finding and keep the order of the
    // others.
    EXPECT_EQ(chooseAll("全部数据校验（不校验机构代码）"), all.mid(1));

    const QStringList schools = support::column(driver.session(), "txj11", "xxdm");
    // An unspoilt school comes first and must give nothing. The spoilt one comes last, so it is
    // still the picked school for the single-table check after the loop.
    for (const QString& picked : {schools.last(), school}) {
        driver.menu({"数据校验", "单一学校校验", "选择学校代码"});
        EXPECT_FALSE(driver.pick(picked).busy);
        EXPECT_EQ(findings(driver.menu({"数据校验", "单一学校校验", "全部校验"})),
                  picked == school ? all : QStringList());
    }
    driver.menu({"数据校验", "单一学校校验", "基表单表校验"});
    EXPECT_THAT(findings(driver.click("确定")), ElementsAre(code));

    driver.open("txj4b");
    // F8 in an open form checks that table alone, so the finding in txj11 is absent, and leaving
    // the report returns to the form.
    EXPECT_EQ(findings(driver.key("F8"), "bxxerr1"), all.mid(1));
    EXPECT_EQ(driver.state().form, "txj4b");
}

TEST_F(Checking, EscapeLeavesAReportAsItsExitDoes) {
    driver.enter("普通中学", "县级", "学校基表");
    for (const QString viewer : {"xxerr1", "xxerr2", "xxerr3", "xxerr4", "xxerr5", "xxerr6"}) {
        EXPECT_EQ(driver.open(viewer).form, viewer);
        const Screen left = driver.key("Escape");
        EXPECT_EQ(left.form, QString()) << viewer.toStdString();
        EXPECT_FALSE(left.busy) << viewer.toStdString();
    }
    // bxxerr1 goes back to the form named in chkform, which is set by hand here because no check
    // has been run from a form.
    driver.session().xxdm1().set("chkform", "pxj2a");
    driver.open("bxxerr1");
    EXPECT_EQ(driver.key("Escape").form, "pxj2a");
}

TEST_F(Checking, TheCountyMenu) {
    sample::fill(driver.session(), survey::kind("xx"), 12);
    driver.enter("小学", "省级", "县（乡）基表");
    // Contains is used because a record with nothing but a code may bring further findings.
    support::append(driver.session(), "xxjdm", {{{"distcode", "370000000001"}}});
    EXPECT_THAT(findings(driver.menu({"代码管理", "主管代码管理", "主管代码校验"})),
                testing::Contains("xxjdm->单位(370000000001)->单位代码 ==>非法代码"));

    // This unit gets a register record without a postcode and one row in xfj12, but nothing in
    // xfj21. That provokes the missing postcode, the cross-block mismatch at cell (1,1) and the
    // table not filled in.
    const QString unit = "379901000000";
    support::append(driver.session(), "xfj11",
                    {{{"distcode", unit}, {"distname", "新县"}, {"sxcode", "000"}}});
    support::append(driver.session(), "xfj12",
                    {{{"distcode", unit}, {"sxcode", "000"}, {"bh", "01"}, {"x1", "1"}}});
    EXPECT_THAT(chooseAll("全部数据校验"),
                testing::IsSupersetOf<QString>({"xfj11->单位(" + unit + ")->邮政编码==> 非法代码"}));
    EXPECT_THAT(
        findings(driver.menu({"数据校验", "跨块校验"})),
        testing::Contains("跨块校验->单位(" + unit + ")->xfj12->行列(1,1)有数据，但xfj21->行列(1,1)为零"));
    EXPECT_THAT(findings(driver.menu({"数据校验", "数据完整性检测"}), "xxerr4"),
                testing::Contains("xfj21->单位(" + unit + ")新县==>没有填报此表"));

    // Row number 07 is the only fault expected here, so the whole report is compared.
    support::append(driver.session(), "jyjf_县", {{{"distcode", unit}, {"sxcode", "000"}, {"bh", "07"}}});
    EXPECT_THAT(
        findings(driver.menu({"其他人员情况", "数据校验", "本级所辖各县由教育经费开支工资的其他人员情况"})),
        ElementsAre("jyjf_县->代码(" + unit + ")->编号(07)==> 超界"));
}

// A county keeps its own record and those of its townships; the province and district stand there only to be
// chosen on the level form, and the delivered records of the others are none of its business.
TEST_F(Checking, TheSupervisorCheckKeepsToTheUsersOwnUnits) {
    driver.enter("小学", "县级", "县（乡）基表");
    driver.session().flag1().set({{"dist2", "370100000000"}, {"dist3", "370102000000"}});
    // Records differ only in code and postcode, so a finding can be traced to the postcode.
    const auto unit = [](const QString& code, const QString& postcode) {
        return support::Values{{"distcode", code},
                               {"distname", "历下区"},
                               {"sxcode", "0000000000"},
                               {"yzbm", postcode},
                               {"xxdz", "济南市历下区文化东路"},
                               {"lxdh", "0531-88886666"},
                               {"dwfzr", "张三丰"},
                               {"tbr", "李四光"}};
    };
    // The city's record lacks nearly everything and would cause findings if it were checked. The
    // user's own county is complete, and the township below it has a postcode of four digits,
    // which must be the one line reported.
    support::append(driver.session(), "xxjdm",
                    {{{"distcode", "370100000000"}, {"distname", "济南市"}},
                     unit("370102000000", "250014"),
                     unit("370102001000", "2500")});
    EXPECT_THAT(findings(driver.menu({"代码管理", "主管代码管理", "主管代码校验"})),
                ElementsAre("xxjdm->单位(370102001000)->邮政编码==> 非法代码"));
}

}  // namespace
}  // namespace morvel::test
