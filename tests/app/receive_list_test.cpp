// The receiving list as the clerk works it: which packages come ticked, what a tick changes in the notes of
// those after it, and which transcriptions it offers.
#include <QAbstractItemDelegate>
#include <QDir>
#include <QTableWidget>
#include <QTextBoundaryFinder>
#include <map>

#include "driver/driver.h"
#include "forms/exchange/list_grid.h"
#include "progs/exchange/exchange_fixture.h"
#include "progs/exchange/sending.h"
#include "support/test_session.h"
#include "survey/definitions.h"

namespace morvel {
namespace {

using survey::Family;
using test::Driver;
using testing::HasSubstr;

const survey::Kind& workStudy() {
    return survey::kind("gd");
}

// Counts, by row, how often a list measures its cells from now on.
class CountedCells : public QAbstractItemDelegate {
public:
    explicit CountedCells(QAbstractItemView& view)
        : QAbstractItemDelegate(&view), cells_(*view.itemDelegate()) {
        view.setItemDelegate(this);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++measured[index.row()];
        return cells_.sizeHint(option, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++painted[index.row()];
        cells_.paint(painter, option, index);
    }

    mutable std::map<int, int> measured;
    mutable std::map<int, int> painted;

private:
    QAbstractItemDelegate& cells_;
};

// A clerk of the work-study schools in the county 370102, or above it, with the receiving folder.
class ReceiveList : public testing::Test {
protected:
    void enter(const QString& level, const QString& tables) {
        driver.enter("工读学校", level, tables);
        driver.session().flag1().set(
            {{"dist1", "370000000000"}, {"dist2", "370100000000"}, {"dist3", "370102000000"}});
        QDir().mkpath(inbox());
    }

    QString inbox() const { return driver.folder() + "/接收"; }

    // A sender at `level` ("3" a district, "5" a township, "6" a school) of the same year.
    std::unique_ptr<support::TestSession> sender(const QString& level) {
        auto session = std::make_unique<support::TestSession>();
        (**session).flag1().set({{"level1", level},
                                 {"dist1", "370000000000"},
                                 {"dist2", "370100000000"},
                                 {"dist3", "370102000000"}});
        (**session).year1().set("year1", driver.session().year1().text("year1"));
        return session;
    }

    // Writes the package into the receiving folder under `name`, which orders packages made at once.
    void keep(const exchange::Sending& sending, const QString& name) {
        ASSERT_TRUE(QFile::rename(sending.write(inbox()), inbox() + "/" + name));
    }

    // Every row of the unit's table, with `figure` in x1 of the first.
    static std::vector<support::Values> wholeUnit(const QString& table, const QString& unit,
                                                  const QString& figure = "1") {
        const survey::TableDef& definition = survey::table(table);
        std::vector<support::Values> rows;
        for (int row = 1; row <= definition.rowCount(); ++row) {
            rows.push_back({{definition.codeField(), unit}, {"bh", survey::rowCode(row)}});
        }
        rows.front().emplace_back("x1", figure);
        return rows;
    }

    // Everything in the inbox, received through the list.
    void receiveAll() {
        driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
        driver.key("Alt+R");
        driver.click("是");
        driver.click("退出");
    }

    // A township's schools, whole.
    void sendTownship(const QStringList& schools, const QString& name) {
        const auto township = sender("5");
        for (const QString& code : schools) {
            township->append("gxj11", {{"xxdm", code}, {"xxmc", "工读学校"}});
            support::append(**township, "gxj2", wholeUnit("gxj2", code));
        }
        keep(exchange::Sending::whole(**township, workStudy(), Family::School), name);
    }

    QTableWidget& list() {
        auto* grid = driver.top().findChild<QTableWidget*>();
        if (!grid) {
            throw std::runtime_error("no list: " +
                                     driver.state().box.value_or(driver.state().form).toStdString());
        }
        return *grid;
    }

    // "+" ticked, "-" unticked, "x" no tick to give, as it cannot be taken; then its note.
    QStringList rows() {
        QStringList shown;
        QTableWidget& grid = list();
        for (int row = 0; row < grid.rowCount(); ++row) {
            const QTableWidgetItem& first = *grid.item(row, 0);
            const QString tick = !first.data(Qt::CheckStateRole).isValid() ? "x"
                                 : first.checkState() == Qt::Checked       ? "+"
                                                                           : "-";
            shown << tick + first.text() + " " + grid.item(row, grid.columnCount() - 1)->text();
        }
        return shown;
    }

    // What the question before the receipt says, answered No.
    std::string question() {
        const std::string asked = driver.key("Alt+R").box.value_or("").toStdString();
        driver.click("否");
        return asked;
    }

    Driver driver;
};

// The list's 说明 names, as the report does, the units under the sender that the package does not hold and
// that stay: one that another sender's package brought, and one from the sender's newer package.
TEST_F(ReceiveList, TheNoteNamesTheUnitsUnderTheSenderThatStay) {
    enter("县级", "学校基表");
    const QTemporaryDir aside;
    sendTownship({"370102001001"}, "older.zip");
    ASSERT_TRUE(QFile::rename(inbox() + "/older.zip", aside.filePath("older.zip")));
    sendTownship({"370102001001", "370102001002"}, "newer.zip");
    const auto school = sender("6");
    school->append("gxj11", {{"xxdm", "370102001003"}, {"xxmc", "工读学校"}});
    support::append(**school, "gxj2", wholeUnit("gxj2", "370102001003"));
    keep(exchange::Sending::whole(**school, workStudy(), Family::School), "school.zip");
    receiveAll();
    for (const QString name : {"newer.zip", "school.zip"}) {
        QFile::remove(inbox() + "/" + name);
    }
    ASSERT_TRUE(QFile::rename(aside.filePath("older.zip"), inbox() + "/older.zip"));

    driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
    const QStringList shown = rows();
    ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
    EXPECT_THAT(
        shown[0].toStdString(),
        testing::AllOf(HasSubstr("这次没有报的 1 个单位由其他单位报送，未删除：370102001003。"),
                       HasSubstr("这次没有报的 1 个单位已接收过比本文件新的数据，未删除：370102001002。")));
}

// The list's 说明 says all that the report would: the tables that stay from a newer package, and a package
// made after this PC's clock. Its column is wide enough for the longest word, here the name of an entry that
// no package holds, beside a file name that takes much of the list.
TEST_F(ReceiveList, TheNoteSaysWhatTheReportSaysInAColumnThatCutsNoWord) {
    enter("县级", "学校基表");
    const QTemporaryDir aside;
    const auto township = [&](int figure) {
        const auto sending = sender("5");
        sending->append("gxj11", {{"xxdm", "370102001001"}, {"xxmc", "工读学校"}});
        support::append(**sending, "gxj2", wholeUnit("gxj2", "370102001001", QString::number(figure)));
        return exchange::Sending::whole(**sending, workStudy(), Family::School).write(aside.path());
    };
    ASSERT_TRUE(QFile::rename(township(1), inbox() + "/1.zip"));
    const QString correction = aside.filePath("2.zip");
    ASSERT_TRUE(QFile::rename(township(2), correction));
    const auto school = sender("6");
    support::append(**school, "gxj2", wholeUnit("gxj2", "370102001001", "3"));
    keep(exchange::Sending::single(**school, survey::table("gxj2")), "3.zip");
    receiveAll();
    for (const QString name : {"1.zip", "3.zip"}) {
        QFile::remove(inbox() + "/" + name);
    }
    ASSERT_TRUE(QFile::rename(correction, inbox() + "/2.zip"));

    // Another school's package, made a year ahead of this clock.
    const auto ahead = sender("6");
    ahead->append("gxj11", {{"xxdm", "370102001002"}, {"xxmc", "工读学校"}});
    support::append(**ahead, "gxj2", wholeUnit("gxj2", "370102001002"));
    keep(exchange::Sending::whole(**ahead, workStudy(), Family::School), "4.zip");
    exchange::restamp(inbox() + "/4.zip", QDateTime::currentDateTimeUtc().addYears(1));

    // A package with an entry of a long name, under a long file name.
    const QString stray = QString(60, 'W');
    {
        const QTemporaryDir folder;
        const QString extra = folder.filePath("extra");
        support::writeFile(extra, "x");
        const QString sound = aside.filePath("sound.zip");
        ASSERT_TRUE(QFile::rename(township(5), sound));
        const exchange::Archive archive(sound);
        std::vector<exchange::Archive::Source> sources{{stray, extra}};
        for (const exchange::Archive::Entry& entry : archive.entries()) {
            QFile file(folder.filePath(entry.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            archive.extract(entry, file);
            sources.push_back({entry.name, file.fileName()});
        }
        exchange::Archive::write(inbox() + "/5" + QString(70, 'L') + ".zip", sources);
    }

    driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
    const QStringList shown = rows();
    ASSERT_EQ(shown.size(), 3) << shown.join('\n').toStdString();
    EXPECT_THAT(shown[0].toStdString(),
                HasSubstr("工基2 中 1 个单位已接收过比本文件新的数据，保留现有数据：370102001001。"));
    EXPECT_THAT(shown[1].toStdString(), HasSubstr("晚于本机的时钟，请核对上报单位和本机计算机的日期"));
    EXPECT_THAT(shown[2].toStdString(), HasSubstr(stray.toStdString()));
    QTableWidget& grid = list();
    const int last = grid.columnCount() - 1;
    for (int row = 0; row < grid.rowCount(); ++row) {
        // Between two places where a line may break.
        const QString note = grid.item(row, last)->text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, note);
        for (qsizetype from = 0, to = breaks.toNextBoundary(); to > 0;
             from = to, to = breaks.toNextBoundary()) {
            const QString word = note.mid(from, to - from).trimmed();
            EXPECT_LT(grid.fontMetrics().horizontalAdvance(word), grid.columnWidth(last))
                << word.toStdString();
        }
    }
}

// Sums that would become a unit's county tables, and transcriptions that would replace ours, are taken only
// where the clerk ticks them after reading their caution; a package of county tables comes ticked.
TEST_F(ReceiveList, ASumOrATranscriptionComesUntickedWithItsCaution) {
    enter("省级", "县（乡）基表");
    const auto district = sender("3");
    district->append("gfj11", {{"distcode", "370102000000"}, {"distname", "东山县"}});
    support::append(**district, "gfj2", wholeUnit("gfj2", "370102000000"));
    keep(exchange::Sending::whole(**district, workStudy(), Family::County), "1.zip");
    // Another district's sums, which withdraw nothing that the first brought.
    const auto other = sender("3");
    (**other).flag1().set({{"dist2", "370200000000"}, {"dist3", "370202000000"}});
    other->append("gfz11", {{"distcode", "370200000000"}});
    support::append(**other, "gfz2", wholeUnit("gfz2", "370200000000"));
    other->append("glgfz2", {{"distcode", "370202000000"}, {"bh", "01"}, {"x1", "2"}});
    keep(exchange::Sending::whole(**other, workStudy(), Family::Comprehensive), "2.zip");
    keep(exchange::Sending::transcriptions(**other, workStudy(), Family::Comprehensive), "3.zip");

    driver.menu({"数据管理", "县（乡）基表数据接收", "全部县（乡）基表数据接收"});
    const QStringList shown = rows();
    ASSERT_EQ(shown.size(), 3) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith("+1.zip")) << shown[0].toStdString();
    EXPECT_EQ(shown[1], "-2.zip 综表将作为该单位的县（乡）基表，勿与其下级的数据重复");
    EXPECT_EQ(shown[2], "-3.zip 将取代本单位现有的过录表");
    EXPECT_THAT(question(), HasSubstr("将接收 1 个文件，"));
    // They can be ticked all the same.
    driver.key("Alt+A");
    EXPECT_THAT(question(), HasSubstr("将接收 3 个文件，"));
}

// What a package brings follows the ticks of the others: the school's own table stands without the
// township's withdrawal, and waits for a register row with it. 全不选 and 全选 change every tick.
TEST_F(ReceiveList, WhatAPackageBringsGoesWithTheTicksOfTheOthers) {
    enter("县级", "学校基表");
    sendTownship({"370102001001", "370102001002"}, "0.zip");
    receiveAll();
    QFile::remove(inbox() + "/0.zip");

    sendTownship({"370102001001"}, "1.zip");
    const auto school = sender("6");
    support::append(**school, "gxj2", wholeUnit("gxj2", "370102001002", "7"));
    keep(exchange::Sending::single(**school, survey::table("gxj2")), "2.zip");

    const QString withdrawing = "+1.zip 将删除以前报过、这次没有报的 1 个单位：370102001002。";
    const QString unlisted =
        "2.zip 1 个单位没有登记，其数据没有接收：370102001002；请先接收或登记代码，再接收本文件，"
        "或用“无条件接收全部学校基表”。";
    const QString unticked = "-1.zip 将删除以前报过、这次没有报的 1 个单位：370102001002。";
    driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
    EXPECT_EQ(rows(), QStringList({withdrawing, '+' + unlisted}));
    driver.key("Space");
    EXPECT_EQ(rows(), QStringList({unticked, "+2.zip "}));
    driver.key("Space");
    EXPECT_EQ(rows(), QStringList({withdrawing, '+' + unlisted}));
    driver.key("Space");
    EXPECT_EQ(question(), "将接收 1 个文件，替换已有的 1 个单位的数据。是否接收？");
    driver.key("Alt+A");
    EXPECT_EQ(rows(), QStringList({withdrawing, '+' + unlisted}));
    // Each unticked one is judged as if it were ticked beside the ticked ones.
    driver.key("Alt+N");
    EXPECT_EQ(rows(), QStringList({unticked, "-2.zip "}));
}

// A tick judges the list again, but lays out again only the rows whose texts it changes: here the note that
// follows the ticked package, not the other township's before it, nor the ticked row, whose tick takes the
// room that it took.
TEST_F(ReceiveList, ATickLaysOutOnlyTheRowsWhoseTextsItChanges) {
    enter("县级", "学校基表");
    sendTownship({"370102001001", "370102001002"}, "0.zip");
    receiveAll();
    QFile::remove(inbox() + "/0.zip");

    sendTownship({"370102002001"}, "1.zip");
    sendTownship({"370102001001"}, "2.zip");
    const auto school = sender("6");
    support::append(**school, "gxj2", wholeUnit("gxj2", "370102001002", "7"));
    keep(exchange::Sending::single(**school, survey::table("gxj2")), "3.zip");
    driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
    driver.key("Down");
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 3);
    const auto* cells = new CountedCells(list());

    driver.key("Space");
    const QStringList after = rows();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_FALSE(cells->measured.contains(0));
    EXPECT_FALSE(cells->measured.contains(1));
    EXPECT_TRUE(cells->measured.contains(2));
}

// A note of hundreds of codes is laid out with its row, and not again for every row that comes after it;
// its row holds all of it.
TEST_F(ReceiveList, ALongNoteIsLaidOutOnceHoweverManyRowsFollowIt) {
    forms::ListGrid grid({"上报的文件名称", "上报的单位数", "说明"});
    grid.resize(800, 400);
    grid.show();
    const auto* cells = new CountedCells(grid);
    QStringList codes;
    for (int school = 1; school <= 400; ++school) {
        codes << QString("370102001%1").arg(school, 3, 10, QChar('0'));
    }
    const QString note = "将删除以前报过、这次没有报的 400 个单位：" + codes.join(' ') + "。";
    grid.addRow({"01.zip", "400", note}, forms::ListGrid::Look::Ticked);
    const int alone = cells->measured.at(0);
    for (int row = 2; row <= 60; ++row) {
        grid.addRow({QString("%1.zip").arg(row, 2, 10, QChar('0')), "1", ""}, forms::ListGrid::Look::Ticked);
    }
    EXPECT_EQ(cells->measured.at(0), alone);
    EXPECT_EQ(grid.item(0, 2)->text(), note);
    EXPECT_GT(grid.rowHeight(0), 20 * grid.rowHeight(1));
}

// The lines of a transcription may use every row of its table, the last one too, and no other; a stray row is
// named by the code found.
TEST_F(ReceiveList, ATranscriptionIsOfferedWithEveryRowOfItsTableAndNoOther) {
    enter("县级", "学校基表");
    const int last = survey::table("glgxj2").rowCount();
    ASSERT_GT(last, 1);
    const struct {
        QStringList rows;
        QString note;
    } cases[] = {
        {{"01", survey::rowCode(last)}, "-1.zip 将取代本单位现有的过录表"},
        {{survey::rowCode(last)}, "-1.zip 将取代本单位现有的过录表"},
        {{"01", survey::rowCode(last + 1)},
         "x1.zip 工基2过录表 中，学校(370102001000)的编号 " + survey::rowCode(last + 1) + " 不是本表的编号"},
        {{"00"}, "x1.zip 工基2过录表 中，学校(370102001000)的编号 00 不是本表的编号"},
        {{""}, "x1.zip 工基2过录表 中，学校(370102001000)的编号 (空) 不是本表的编号"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.rows.join(' ').toStdString());
        const auto school = sender("6");
        school->append("gxj11", {{"xxdm", "370102001001"}, {"xxmc", "工读学校"}});
        for (const QString& row : each.rows) {
            school->append("glgxj2", {{"xxdm", "370102001000"}, {"bh", row}, {"x1", "1"}});
        }
        keep(exchange::Sending::transcriptions(**school, workStudy(), Family::School), "1.zip");
        driver.menu({"数据管理", "学校基表数据接收", "全部学校基表数据接收"});
        const QStringList shown = rows();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], each.note);
        driver.click("退出");
        QFile::remove(inbox() + "/1.zip");
    }
}

}  // namespace
}  // namespace morvel
