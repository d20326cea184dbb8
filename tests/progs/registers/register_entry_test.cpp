/*
 * Exercises a register entry from typed text to stored record: validation, the codes composed on
 * saving, the push into a unit's data tables, deletion, purging and the refusal of new codes. The
 * fixture builds an entry that passes validation, and each test changes the fields it is about.
 * Results are read back from the tables of a test session, or from the raw bytes of a file where a
 * removed record could linger unseen. An entry is validated before it is saved, and pushing or
 * erasing starts from such an entry.
 */
#include "progs/registers/register_entry.h"

#include <QFile>

#include "progs/registers/new_code.h"
#include "store/error.h"
#include "store/file_system.h"
#include "store/gbk.h"
#include "support/files.h"
#include "support/test_session.h"

namespace morvel::registers {
namespace {

using support::Values;
using testing::ElementsAre;

const QString kSchool = "370102001001";
// Differs from kSchool in the last digit alone, so a push or deletion that matched only the front
// of a code would touch this school's rows as well.
const QString kNeighbour = "370102001002";
const QString kUnit = "370102000000";

class Registers : public testing::Test {
protected:
    // A record that passes every test, and then `changes`.
    RegisterEntry entry(const QString& table, const Values& changes = {}) {
        const survey::RegisterDef& def = survey::registerDef(survey::table(table));
        // The code must suit the register: a school code ends in a number other than 000, a unit
        // code in 000. The constructor also loads the record already stored under that code.
        RegisterEntry filled(*test, def, def.table->hasSchools() ? kSchool : kUnit);
        for (int column = 0; column < std::ssize(def.columns); ++column) {
            if (filled.applies(column)) {
                // A column with a list of choices gets its first choice; one without gets the
                // telephone number, which is long enough to pass as a name, an address or a
                // number. Columns that do not apply keep what the constructor gave them.
                filled.setText(column, def.columns[column].items.value(0, "0531-88886666"));
            }
        }
        // Changes come after the defaults and do not ask whether the column applies, so a test can
        // also put text where the form would not expect it.
        for (const auto& [field, text] : changes) {
            filled.setText(def.positionOf(field), text);
        }
        return filled;
    }

    RegisterEntry saved(const QString& table, const Values& changes = {}) {
        RegisterEntry filled = entry(table, changes);
        // A failed expectation does not stop the function, so the entry is saved even then; the
        // message only shows that the test's own input was not valid.
        EXPECT_EQ(filled.validate(), "");
        filled.save();
        // The saved entry is handed back so that a test can go on to push or erase it.
        return filled;
    }

    void addRowsToEveryTable(const survey::TableDef& unitRegister, const QStringList& codes) {
        for (const survey::TableDef* table : survey::tablesOf(*unitRegister.kind, unitRegister.family)) {
            for (const QString& code : codes) {
                // The old name and row number 01 are enough to tell later whether a push renamed
                // the row or a deletion removed it.
                test.append(table->code,
                            {{table->codeField(), code}, {table->nameField(), "旧名"}, {"bh", "01"}});
            }
        }
    }

    support::TestSession test;
};

TEST_F(Registers, TheFirstFailingTestGivesItsMessage) {
    // Cases with two faults fix the order of the tests: a blank name is reported before an empty
    // lb. A name beginning with the deletion marker, in either case and after blanks, skips the
    // other field tests, yet a character outside GBK is refused even then. Length is not counted
    // in characters: 123456 is too short for a telephone number, while 总机转8 passes with four
    // characters, which take seven bytes in GBK.
    const struct {
        QString table;
        Values changes;
        QString message;
    } cases[] = {
        {"pxj11", {{"xxmc", " "}, {"lb", ""}}, "学校名称为空，请输入学校名称！"},
        {"pxj11", {{"xxmc", " DELEte"}, {"lb", ""}}, ""},
        {"pxj11", {{"xxmc", "Adele"}, {"lb", ""}}, "类别为空，请选择类别！"},
        {"pxj11", {{"lb", "2"}}, "类别码[2]==> 超界！"},
        {"pxj11", {{"bb", "4"}}, "办别码[4]==> 超界！"},
        {"pxj11", {{"cx", "2县镇"}}, "县镇学校具体所在地为空，请选择！"},
        {"pxj11", {{"cx", "2"}, {"xzxxmc", "3xx"}}, "县镇学校具体所在地码[3xx]==> 超界！"},
        {"pxj11", {{"rxnl", "16岁"}}, "规定入学年龄[16]==> 超界！"},
        {"pxj11", {{"yzbm", " 25001"}}, "邮政编码非法，请输入邮政编码！"},
        {"pxj11", {{"xxdz", "文化东路"}}, "详细地址非法，请输入详细地址！"},
        {"pxj11", {{"xxdz", "文化东路口"}}, ""},
        {"pxj11", {{"lxdh", "123456"}}, "电话号码输入不完整，请补充！"},
        {"pxj11", {{"lxdh", "     8888"}}, "电话号码输入不完整，请补充！"},
        {"pxj11", {{"lxdh", "总机转8"}}, ""},
        {"zxj11", {{"lb", "23初级中学"}}, "类别码[23]==> 超界！"},
        {"zxj11", {{"gdnz", "0"}, {"rxnl", "15"}}, ""},
        {"xxj11", {{"gdnz", "3年制"}}, "规定年制[3]==> 超界！"},
        {"yxj11", {{"bb", "4"}, {"xxxz", ""}}, "负责人为空，请输入！"},
        {"txj11", {{"cx", "2镇"}}, ""},
        {"pfj11", {{"sx2", " 5"}}, "属性代码第二位[5]==> 超界！"},
        {"pfj11", {{"sx3", ""}}, "属性代码第三位为空，请选择属性代码第三位！"},
        {"zfj11", {{"sx4", "是"}}, "属性代码第四位[是]==> 超界！"},
        {"zfj11", {{"sx10", " １"}}, "属性代码第十位[１]==> 超界！"},
        {"zfj11", {{"sx5", "2"}, {"sx6", "x是"}}, ""},
        {"zfj11", {{"distname", "历下区\u2603"}}, "“\u2603”不在 GBK 字符集中，无法保存，请改用别的字。"},
        {"zfj11", {{"distname", "dele\u2603"}}, "“\u2603”不在 GBK 字符集中，无法保存，请改用别的字。"},
        {"pxj11", {{"xxdz", "文化东路\u2603号"}}, "“\u2603”不在 GBK 字符集中，无法保存，请改用别的字。"},
        {"xxjdm", {{"dwfzr", ""}}, "单位负责人为空，请输入！"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(entry(each.table, each.changes).validate(), each.message) << each.table.toStdString();
    }
}

TEST_F(Registers, PrintingSupervisorsAsksOnlyThatPostcodeAndAddressAreThere) {
    const auto print = RegisterEntry::Purpose::Print;
    // The postcode 1 would be refused on saving; here it passes, so the message is about the empty
    // address. The other register below keeps the full postcode test when printing.
    EXPECT_EQ(entry("xxjdm", {{"yzbm", "1"}, {"xxdz", ""}}).validate(print),
              "详细地址为空，请输入详细地址！");
    EXPECT_EQ(entry("xfj11", {{"yzbm", "1"}}).validate(print), "邮政编码非法，请输入邮政编码！");
}

TEST_F(Registers, CodesAreComposedOfWhatWasTested) {
    // Blanks and the words after a code are dropped: 31, 2 and 2 from lb, bb and cx join to 3122,
    // and the place keeps only its leading 2.
    saved("pxj11", {{"lb", " 31"}, {"bb", " 2民办"}, {"cx", "2"}, {"xzxxmc", "2镇政府所在地"}});
    EXPECT_THAT(test.column("pxj11", "xz"), ElementsAre("3122"));
    EXPECT_THAT(test.column("pxj11", "xzxx"), ElementsAre("2"));

    // With cx at 3 the place has no meaning, so both its code and its text are cleared although a
    // text was given. The same school is saved again, which replaces its record instead of adding
    // one.
    saved("pxj11", {{"cx", "3农村"}, {"xzxxmc", "2镇政府所在地"}});
    EXPECT_THAT(test.column("pxj11", "xzxx"), ElementsAre(""));
    EXPECT_THAT(test.column("pxj11", "xzxxmc"), ElementsAre(""));

    saved("gxj11", {{"cx", "2县镇"}});
    EXPECT_THAT(test.column("gxj11", "xz"), ElementsAre("81-2"));

    // Each field supplies one digit in order: sx2 gives 0, the empty sx4 becomes 0, sx5 gives 2
    // and sx6 gives 7, while the untouched ones give 1. Together they make 1010271111.
    saved("zfj11", {{"sx2", " 0"}, {"sx4", ""}, {"sx5", "2否"}, {"sx6", "7"}});
    EXPECT_THAT(test.column("zfj11", "sxcode"), ElementsAre("1010271111"));
}

TEST_F(Registers, APushReachesTheUnitsRowsInEveryTableAndNoOthers) {
    for (const survey::RegisterDef& def : survey::allRegisters()) {
        const survey::TableDef& unitRegister = *def.table;
        if (!def.hasTables()) {
            continue;
        }
        // The neighbour's row goes in first, so the expected pair below reads as untouched, then
        // renamed.
        addRowsToEveryTable(unitRegister, {kNeighbour, unitRegister.hasSchools() ? kSchool : kUnit});
        saved(unitRegister.code, {{unitRegister.nameField(), " 新名"}}).saveAndPush();
        for (const survey::TableDef* table : survey::tablesOf(*unitRegister.kind, unitRegister.family)) {
            EXPECT_THAT(test.column(table->code, table->nameField()), ElementsAre("旧名", "新名"));
        }
    }
    // A push carries the composed codes as well as the name; the neighbour's rows, which were
    // appended without them, stay empty.
    EXPECT_THAT(test.column("pxj31", "xz"), ElementsAre("", "2111"));
    EXPECT_THAT(test.column("pxj33", "gdnz"), ElementsAre("", "3"));
    EXPECT_THAT(test.column("xxj31", "rxnl"), ElementsAre("", "06"));
    EXPECT_THAT(test.column("tfj4", "sxcode"), ElementsAre("", "1111111111"));
}

TEST_F(Registers, ADeletionTakesTheRecordTheRowsAndOtherMarkedRecords) {
    addRowsToEveryTable(survey::table("yxj11"), {kSchool, kNeighbour});
    // This name has a blank inside the marker and so does not count as marked, while the one after
    // it does. Erasing kSchool must therefore also take 370102001003 and leave the neighbour.
    test.append("yxj11", {{"xxdm", kNeighbour}, {"xxmc", "de le"}});
    test.append("yxj11", {{"xxdm", "370102001003"}, {"xxmc", " Deleted"}});

    saved("yxj11").erase();

    EXPECT_THAT(test.column("yxj11", "xxdm"), ElementsAre(kNeighbour));
    for (const survey::TableDef* table : survey::tablesOf(survey::kind("ye"), survey::Family::School)) {
        EXPECT_THAT(test.column(table->code, "xxdm"), ElementsAre(kNeighbour));
    }
}

// A school's rows that a receipt replaced by fewer, and then its deletion, leave nothing of it in a table too
// large to be written anew at every removal.
TEST_F(Registers, ADeletionLeavesNothingOfTheSchoolInItsTables) {
    const survey::TableDef& table = survey::table("xxj31");
    const auto fill = [&](const QString& code, int rows, const QString& figure) {
        std::vector<store::Record> filled;
        const store::Schema schema = test->open(table).schema();
        // The field must hold twelve digits, so that the figure stands whole in the file and the
        // byte search below can find it. The iterator points into the schema, which has to outlive
        // its use in the loop.
        const auto wide = std::ranges::find_if(
            schema.fields(), [](const store::Field& field) { return field.isNumber() && field.width >= 12; });
        for (int row = 1; row <= rows; ++row) {
            store::Record& record = filled.emplace_back(schema);
            record.setText("xxdm", code);
            record.setText(table.nameField(), "北沟第一小学");
            record.setText("bh", QString("%1").arg(row, 2, 10, QChar('0')));
            record.setText(*wide, figure);
        }
        return filled;
    };
    store::Transaction transaction(test->store());
    for (int school = 1; school <= 300; ++school) {
        const QString code = QString("370102002%1").arg(school, 3, 10, QChar('0'));
        transaction.edit(table.path).replace(code, fill(code, 1, "1"));
    }
    transaction.edit(table.path).replace(kSchool, fill(kSchool, 20, "777777777777"));
    transaction.commit();
    ASSERT_GT(QFile(test->store().filePath(table.path)).size(), 64 * 1024);
    // One row fewer than before leaves a surplus row that still held the sevens; its bytes must be
    // gone in the end, not just its place among the live rows.
    transaction.edit(table.path).replace(kSchool, fill(kSchool, 19, "5"));
    transaction.commit();

    saved("xxj11").erase();
    EXPECT_TRUE(test->open(table).find(kSchool).empty());
    const QString file = test->store().filePath(table.path);
    // The index beside the table has the same name with another extension and holds keys of its
    // own, so it is searched for the school's code too.
    for (const QString& path : {file, file.chopped(3) + "cdx"}) {
        const QByteArray bytes = support::readFile(path);
        EXPECT_FALSE(bytes.contains(kSchool.toLatin1())) << path.toStdString();
        EXPECT_FALSE(bytes.contains("777777777777")) << path.toStdString();
    }
}

TEST_F(Registers, ThePurgeTakesWhatTheEditorTakesForTheMarker) {
    // The first three are markers: dele in any case, after ordinary or ideographic blanks,
    // whatever follows it. The other four have it broken, cut short or preceded by other text, and
    // must survive. The loops below rely on this order through each < 3.
    const QStringList names = {"　dele", "　 DELE局", "  Deleted", "de le", "Adele", "del", "教育dele"};
    for (const QString table : {"zfj11", "xxjdm"}) {
        for (int each = 0; each < names.size(); ++each) {
            test.append(table,
                        {{"distcode", QString("37010200%1000").arg(each + 1)}, {"distname", names[each]}});
        }
        // The editor lets a marked name through without a postcode, for the purge to take.
        RegisterEntry marked = entry(table, {{"distname", "　dele"}, {"yzbm", ""}});
        EXPECT_EQ(marked.validate(), "");
        marked.save();
        // Where no one can be asked to confirm the deletion, the name is refused, and only where the purge
        // would take it.
        for (int each = 0; each < names.size(); ++each) {
            RegisterEntry typed = entry(table, {{"distname", names[each]}, {"yzbm", ""}});
            EXPECT_EQ(typed.validate(RegisterEntry::Purpose::SaveWithoutAsking),
                      each < 3 ? kMarkerRefused : "邮政编码非法，请输入邮政编码！")
                << names[each].toStdString();
            if (each < 3) {
                // Column 0 is the name, the field the user has to correct.
                EXPECT_EQ(typed.refusedColumn(), 0);
            }
        }

        purgeMarked(*test, survey::table(table));
        QStringList left = test.column(table, "distname");
        // Filtering by the test's own names does not hide a failure: a marked name that the purge
        // missed is in the list and would still show.
        left.removeIf([&names](const QString& name) { return !names.contains(name); });  // the delivered ones
        EXPECT_THAT(left, ElementsAre("de le", "Adele", "del", "教育dele")) << table.toStdString();
    }
}

// With a register large enough that the store would otherwise only mark the purged records.
TEST_F(Registers, ThePurgeLeavesNothingOfItsRecordsInTheFileAndWithNothingToTakeWritesNothing) {
    std::vector<Values> units;
    for (int unit = 0; unit < 2000; ++unit) {
        units.push_back({{"distcode", QString::number(370102001000 + unit * 1000)}, {"distname", "乡"}});
    }
    // Takes the place of unit 7, whose code is 370102001000 + 7 * 1000, so the codes stay
    // distinct. The unusual address serves as a trace to look for in the file.
    units[7] = {{"distcode", "370102008000"}, {"distname", "dele"}, {"xxdz", "旧址九九七"}};
    support::append(*test, "zfj11", units);
    const QString file = test->store().filePath(survey::table("zfj11").path);
    ASSERT_GT(QFile(file).size(), 256 * 1024);
    // Reads the raw file, because a record that is only marked as deleted no longer shows up in a
    // column but keeps its bytes.
    const auto holds = [&] { return support::readFile(file).contains(gbk::encode(u"旧址九九七").c_str()); };
    ASSERT_TRUE(holds());

    purgeMarked(*test, survey::table("zfj11"));
    EXPECT_FALSE(holds());
    EXPECT_EQ(test.column("zfj11", "distcode").size(), 1999);
    const auto before = store::FileStamp::of(file);
    purgeMarked(*test, survey::table("zfj11"));
    // An unchanged stamp shows that the second purge, with no marked record left, did not touch
    // the file.
    EXPECT_EQ(store::FileStamp::of(file), before);
}

TEST_F(Registers, ARecordThatAnotherProgramMarkedForDeletionIsNeitherShownNorSavedInto) {
    test.append("pxj11", {{"xxdm", kSchool}, {"xxmc", "旧校"}});
    support::markForDeletion(*test, "pxj11", 0);
    const survey::RegisterDef& def = survey::registerDef(survey::table("pxj11"));
    EXPECT_EQ(RegisterEntry(*test, def, kSchool).text(def.positionOf("xxmc")), "");

    saved("pxj11", {{"xxmc", "新校"}});
    const QString file = test->store().filePath(survey::table("pxj11").path);
    // The old name is still in the file, so the save added a record and did not overwrite the
    // deleted one. The purge then removes it, although its name is no marker.
    EXPECT_TRUE(support::readFile(file).contains(gbk::encode(u"旧校").c_str()));
    purgeMarked(*test, survey::table("pxj11"));

    EXPECT_THAT(test.column("pxj11", "xxmc"), ElementsAre("新校"));
    EXPECT_FALSE(support::readFile(file).contains(gbk::encode(u"旧校").c_str()));
}

TEST_F(Registers, APushOrDeletionThatCannotReachTheLastTableChangesNothing) {
    addRowsToEveryTable(survey::table("pxj11"), {kSchool});
    // Without this file the push and the deletion fail on the way through the tables, after which
    // nothing they did may remain.
    ASSERT_TRUE(QFile::remove(test->store().filePath(survey::table("pxj99").path)));
    RegisterEntry added = entry("pxj11");
    ASSERT_EQ(added.validate(), "");
    EXPECT_THROW(added.saveAndPush(), Error);
    EXPECT_THAT(test.column("pxj11", "xxdm"), testing::IsEmpty());

    // A plain save still succeeds with the table gone, since it does not need the unit's data
    // tables.
    saved("pxj11", {{"xxmc", "旧名"}});
    RegisterEntry school = entry("pxj11", {{"xxmc", "新名"}});
    ASSERT_EQ(school.validate(), "");
    EXPECT_THROW(school.saveAndPush(), Error);
    EXPECT_THROW(school.erase(), Error);

    // The failed calls leave the entry's text as typed, so the user can try again without entering
    // it anew.
    EXPECT_EQ(school.text(0), "新名");
    EXPECT_THAT(test.column("pxj11", "xxmc"), ElementsAre("旧名"));
    EXPECT_THAT(test.column("pxj2", "xxmc"), ElementsAre("旧名"));
}

TEST_F(Registers, ANewCodeMustBeWholeAndLieInTheUsersArea) {
    test->flag1().set({{"dist1", "370000000000"}, {"dist2", "370100000000"}, {"dist3", "370102000000"}});
    // How many leading digits must agree depends on level1: six at level 6, four at level 3, two
    // at levels 1 and 2. Thus 370103001001 is refused at level 6 against 370102, but passes at
    // level 3, where only 3701 counts. Level2 matters as well: 380102000000 is refused for pfj11
    // at level 1 with 1 and accepted with 2. The tests of form come first, so 990102001000 is
    // refused for its final zeros.
    const struct {
        QString table, level, tableKind, code, message;
    } cases[] = {
        {"pxj11", "4", "2", "37010200100", "学校代码输入不完整，请补充！"},
        {"pxj11", "4", "2", "990102001000", "学校代码输入错误，后三位不应全为零！"},
        {"pxj11", "6", "2", "370103001001", "学校代码前6位与您选择的县级码不一致,请重新输入！"},
        {"pxj11", "3", "2", "370103001001", ""},
        {"pxj11", "3", "2", "370203001001", "学校代码前4位与您选择的地级码不一致,请重新输入！"},
        {"pxj11", "4", "1", "990102001001", ""},
        {"pfj11", "4", "1", "", "单位代码为空，请输入单位代码！"},
        {"pfj11", "4", "1", "370102001001", "单位代码输入错误，后3位不全为0，请重新输入！"},
        {"pfj11", "1", "1", "380102000000", "单位代码前2位与您选择的省级码不一致,请重新输入！"},
        {"pfj11", "1", "2", "380102000000", ""},
        {"xxjdm", "2", "2", "380102000000", "单位代码前2位与您选择的省级码不一致,请重新输入！"},
        {"xxjdm", "4", "1", "380102000000", ""},
    };
    for (const auto& each : cases) {
        // Only the two levels change from case to case; the three area codes set above stay in
        // force.
        test->flag1().set({{"level1", each.level}, {"level2", each.tableKind}});
        EXPECT_EQ(refusalOfNewCode(*test, survey::table(each.table), each.code), each.message);
    }
}

}  // namespace
}  // namespace morvel::registers
