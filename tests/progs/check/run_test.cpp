// Whole reports on dirty school tables, worked out by hand.
#include "progs/check/completeness.h"
#include "progs/check/dirty_tables.h"
#include "progs/check/findings.h"
#include "sample/sample.h"
#include "store/transaction.h"
#include "support/fails_with.h"

namespace morvel::check {
namespace {

// Records are added out of order and reported by row: 01, both of 02, then 0A. The two records of
// 02 are summed, 3+4=7 in column 1 and 3+3=6 in column 2, while the 1 of 0A stays out. The
// register has the nature 2111 and no xzxx, hence the two lines on the first 02.
TEST_F(Check, DirtySchoolTable) {
    registerSchool(kSchool);
    add("pxj41", "0A", "1 1");
    add("pxj41", "02", "3 3", {{"xz", "2541"}, {"xzxx", "2"}});
    // Column 1 equals column 2, so the row itself is sound. The -1 in columns 7 and 8 is less than
    // the zeros of rows 2 and 3, absent or not, which gives four lines.
    add("pxj41", "01", "5 5 0 0 0 0 -1 -1");
    add("pxj41", "02", "4 3");
    add("pxj42", "01", "4");
    add("pxj42", "01", "5");
    add("pxj42", "11", "6");

    expectLines(
        findings("pxj41"),
        {"pxj41->学校(@)==>存在值为负数的非法数值，请核实...",
         "pxj41->学校[@]的性质码[2541]与代码库中的[2111]不一致，请用对该校的性质码进行置换",
         "PXJ41->学校[@]的县镇学校代码[2]与代码库中的[ ]不一致，请用对该校的县镇学校代码进行置换",
         "pxj41->学校(@)->学校性质码中的类别码 [25]==> 超界",
         "pxj41->学校(@)->学校性质码中的办别码 [4]==> 超界", "pxj41->学校(@)->编号(02)==>重复录入",
         "pxj41->学校(@)->编号(02)==>列1[#4]<>列2+3+4+5+6[#3]", "pxj41->学校(@)->编号(0A)==> 超界",
         "pxj41->学校(@)->列号[1]==>行1[#5]<行2[#7]", "pxj41->学校(@)->列号[2]==>行1[#5]<行2[#6]",
         "pxj41->学校(@)->列号[7]==>行1[#-1]<行2[#0]", "pxj41->学校(@)->列号[7]==>行1[#-1]<行3[#0]",
         "pxj41->学校(@)->列号[8]==>行1[#-1]<行2[#0]", "pxj41->学校(@)->列号[8]==>行1[#-1]<行3[#0]",
         "pxj41->学校(@)->行列(1,2)<>pxj42->行列(1,1)", "pxj41->学校(@)->在pxj42中编号[03]==>不存在"});
    EXPECT_EQ(test_->messages().lines()[0], QString(30, u' ') + "pxj41->数 据 检 测 报 告");
}

// Codes that sort between 01 and 16 as text, or read as a number in range, are no rows all the same: each
// gets its line and stays out of the sums, so the school's own rules see zeros and only the looked-up rows
// are missing.
TEST_F(Check, OnlyTwoDigitsUpToTheLastRowAreRows) {
    registerSchool(kSchool);
    const QStringList codes{"0A", "1A", "1 ", " 1", "+1", "00", "17", "  ", "0A", "0A"};
    for (const QString& code : codes) {
        add("pxj32", code, "1 0 1");
    }

    QStringList expected;
    // The same codes in the order of their characters: blank, plus sign, digits, letters.
    for (const QString code : {"  ", " 1", "+1", "00", "0A", "0A", "0A", "1 ", "17", "1A"}) {
        // Holds when the code before was the same one. The three records of 0A thus give three
        // lines out of range with a duplicate line before the second and the third.
        if (expected.endsWith("pxj32->学校(@)->编号(" + code + ")==> 超界")) {
            expected << "pxj32->学校(@)->编号(" + code + ")==>重复录入";
        }
        expected << "pxj32->学校(@)->编号(" + code + ")==> 超界";
    }
    for (const QString row : {"05", "06", "07"}) {
        expected << "pxj32->学校(@)->在pxj33中编号[" + row + "]==>不存在";
    }
    expectLines(findings("pxj32"), expected);
}

// Written as 4, 2, 3, 1 and checked as 1, 2, 3, 4. School 2 has a blank row and gives no line, and
// school 3 is not in the register, which ends the check before school 4 is reached.
TEST_F(Check, SchoolsComeInCodeOrderAndAnUnregisteredOneEndsTheProgram) {
    for (const QString serial : {"4", "2", "3", "1"}) {
        unit_ = "37010200100" + serial;
        add("pxj7", "08", serial == "2" ? "" : "1");
        if (serial != "3") {
            registerSchool(unit_);
        }
    }
    expectLines(findings("pxj7"), {"pxj7->学校(370102001001)->列号[1]==>行1[#0]<行8[#1]",
                                   "pxj7->学校[370102001003]在代码库中不存在  无法校验"});

    // Handed over alone, school 4 is checked, as the unregistered one before it is not met.
    test_->xxdm1().set("chkxxdm", "370102001004");
    expectLines(findings("pxj7", Units::HandedOver), {"pxj7->学校(370102001004)->列号[1]==>行1[#0]<行8[#1]"});
    // A code that is not in the register is shown padded to twelve places.
    test_->xxdm1().set("chkxxdm", "3701");
    expectLines(findings("pxj7", Units::HandedOver), {"pxj7->学校[3701        ] 不存在  无法校验"});
}

// Two schools are checked, yet a missing file is named once, since it ends the check. The files go
// in the reverse of the order in which they are looked for: register, own table, own index, other
// tables. Were pxj11 removed first, its line would hide the later ones.
TEST_F(Check, MissingFiles) {
    for (const QString& code : {kSchool, QString("370102001002")}) {
        registerSchool(unit_ = code);
        add("pxj2", "01");
        add("pxj44", "01");
    }
    const QString folder = "\\Morvel\\data\\pz\\pzdata\\";
    removeFile("pxj41", "dbf");
    expectLines(findings("pxj44"), {folder + "pxj41.dbf 不存在  无法校验"});
    removeFile("pxj31", "cdx");
    expectLines(findings("pxj2"), {folder + "pxj31.cdx 无索引 无法校验"});
    removeFile("pxj2", "cdx");
    expectLines(findings("pxj2"), {folder + "pxj2.cdx 无索引 无法校验"});
    removeFile("pxj2", "dbf");
    expectLines(findings("pxj2"), {folder + "pxj2.dbf 不存在  无法校验"});
    removeFile("pxj11", "dbf");
    expectLines(findings("pxj2"), {folder + "pxj11.dbf 不存在  无法校验"});
}

// Row 00 has no pupils and comes before row 01, so its gdnz is compared with the register but not
// tested for its range. From row 01 on both tests are made. The rxnl "1" is the beginning of the
// register's 12 and the empty gdnz that of its 3, and neither is reported as different; 13 is.
TEST_F(Check, CourseFieldsAreTestedFromARowOneWithPupilsOn) {
    registerSchool(kSchool);
    const Values senior{{"gdnz", "0"}, {"rxnl", "1"}};
    add("pxj31", "00", "", senior);
    add("pxj31", "01", "1 0 1", senior);
    add("pxj31", "03", "1 0 1", {{"gdnz", ""}, {"rxnl", "13"}});

    // Only the first seven lines matter here; the list must have at least that many.
    expectLines(findings("pxj31").first(7),
                {"pxj31->学校[@]的规定年制[0]与代码库中的[3]不一致，请用对该校的性质码进行置换",
                 "pxj31->学校(@)->编号(00)==> 超界",
                 "pxj31->学校[@]的规定年制[0]与代码库中的[3]不一致，请用对该校的性质码进行置换",
                 "pxj31->学校(@)->规定年制 [0]==> 超界", "pxj31->学校(@)->初中规定入学年龄 [1]==> 超界",
                 "pxj31->学校[@]的入学年龄[13]与代码库中的[12]不一致，请用对该校的性质码进行置换",
                 "pxj31->学校(@)->规定年制 []==> 超界"});
}

// The guard reads the row number alone, and what it guards is checked in the rows that it names only.
TEST_F(Check, AGuardOnTheRowNumberKeepsItsRulesToThoseRows) {
    // All five rows have 3 in column 5 against 2 in column 6, but only 01 and 12 are reported. 1A
    // does not count as either and is just out of range.
    registerSchool(kSchool);
    for (const QString row : {"01", "03", "12", "13", "1A"}) {
        add("pxj32", row, "5 0 1 1 3 2");
    }
    expectLines(findings("pxj32").first(3),
                {"pxj32->学校(@)->编号(01)==>列5[#3]<>列6[#2]", "pxj32->学校(@)->编号(12)==>列5[#3]<>列6[#2]",
                 "pxj32->学校(@)->编号(1A)==> 超界"});
}

TEST_F(Check, AFigureThatNeedsOthersIsReportedWhenTheyAreZero) {
    registerSchool(kSchool);
    // Column 6 has 2 and columns 7 to 9 are zero, so the row is reported. In row 02 a single 1 in
    // column 7 is enough, and in row 03 there is nothing that needs them.
    add("pxj43", "01", "2 0 0 0 0 2 0 0 0");
    add("pxj43", "02", "2 0 0 0 0 2 1 0 0");
    add("pxj43", "03", "0 0 0 0 0 0 0 0 0");
    expectLines(findings("pxj43").first(1),
                {"pxj43->学校(@)->编号(01)==>列6[#2]有数据，但列7+8+9[#0]为零，请核实！"});
}

// Sizes of 6 and 100 pass. In row 1, 11 pupils in 2 classes make 5.5 and 502 in 5 make 100.4; both
// are reported, though they are shown as 6 and 100, while 600 in 6 make just 100 and are not.
// Rounding first would lose both lines.
TEST_F(Check, ClassSizesAreBoundedBeforeRounding) {
    registerSchool(kSchool);
    add("pxj31", "01", "1113 0 11 502 600 0");
    // Against row 8 of pxj2: 6 pupils with 0 classes give the line without a size, 6 in 1 class
    // pass, and 0 in 1 class are shown as 0.
    add("pxj31", "12", "6 0 6");
    add("pxj2", "01", "13 2 5 6 0");
    add("pxj2", "08", "0 1 1");

    expectLines(findings("pxj31").filter(QRegularExpression("班")),
                {"PXJ2->学校(@)->行列(1,2) 平均班额[#6]人，请核实。",
                 "PXJ2->学校(@)->行列(1,3) 平均班额[#100]人，请核实。",
                 "pxj2->学校(@)->行列(8,1)=0，有在校生无班数。",
                 "PXJ2->学校(@)->行列(8,3) 平均班额[#0]人，请核实。"});
}

TEST_F(Check, TheCategoryIsThatOfTheLastRecord) {
    registerSchool(kSchool);
    // Written first, but last by row number, so its 2211 decides and not the 2311 of row 05, which
    // was written last. The pupils in x8 stand in the other two rows.
    add("pxj33", "07", "", {{"xz", "2211"}});
    add("pxj33", "02", "", {{"x8", "1"}});
    add("pxj33", "05", "", {{"x8", "1"}, {"xz", "2311"}});

    expectLines(findings("pxj33").filter("中学有"), {"pxj33->学校(@)->高级中学有初中学生，请核实。"});
}

// In row 01, 100.5 differs from 100.49 and the two are shown as 101 and 100. In row 02 the 0.01 of
// column 11 makes up the difference, 100.49+0.01=100.5, and no such line comes, so the sum must be
// free of binary rounding errors. The same 0.01 against 0 is reported with [0] on both sides.
TEST_F(Check, AreasAreComparedExactlyAndShownRounded) {
    registerSchool(kSchool);
    add("pxj611", "01", "333 100.5 100.49");
    // -2.5 is shown as -3, so halves round away from zero.
    add("pxj611", "02", "-2.5 100.5 100.49 0 0 0 0 0 0 0 0.01");
    add("pxj612", "02", "0");

    expectLines(findings("pxj611"), {"pxj611->学校(@)==>[学校占地面积]为[#333]平方米，请核实...",
                                     "pxj611->学校(@)->编号(01)==>列2[#101]<>列3+9+11+12[#100]",
                                     "pxj611->学校(@)==>存在值为负数的非法数值，请核实...",
                                     "pxj611->学校(@)->列号[11]==>行1[#0]<>行2+3+4+5[#0]",
                                     "pxj611->学校(@)==>行列[2、3、4、5,1][#-3]-->应为零",
                                     "pxj611->学校(@)->行列(2,11)<>pxj612->行列(2,1)"});
}

TEST_F(Check, SchoolRegister) {
    const Values sound{{"xxdm", kSchool},      {"jgdm", "3437000001"}, {"xz", "2111"},   {"yzbm", "250000"},
                       {"xxdz", "历下区一号"}, {"lxdh", " 1"},         {"xxxz", "张三"}, {"tbr", "Anna"},
                       {"gdnz", "0高中"},      {"rxnl", "00高中"}};
    Values faulty = sound;
    // Each pair is appended after the sound one of the same field and overrides it. The address
    // has a leading blank that does not count towards its length, and of gdnz only the first
    // character is tested and shown.
    faulty.insert(faulty.end(),
                  {{"jgdm", "3138"}, {"xz", "2212"}, {"xxdz", " 历下一号"}, {"tbr", "李"}, {"gdnz", "三年"}});
    test_.append("pxj11", sound);
    test_.append("pxj11", faulty);

    const QString hint =
        "pxj11->学校(@)->机构代码 ==>非法代码,请到全国教育统计网站的全国学校（机构）代码管理系统中查取";
    QStringList expected{"pxj11->学校(@)===>代码重复",
                         "pxj11->学校(@)->机构代码 ==>非法代码",
                         hint,
                         hint,
                         "pxj11->单位(@)->详细地址==> 非法",
                         "pxj11->学校(@)->填表人项==> 非法",
                         "pxj11->学校(@)->初中规定年至 [三]==> 超界",
                         "pxj11->学校(@)->县镇学校具体所在地码[ ]==> 超界！"};
    expectLines(findings("pxj11"), expected);
    // Takes out the three lines on the organisation code, which stand right after the duplicate
    // line. The option must drop these and leave the rest in order.
    expected.remove(1, 3);
    expectLines(findings("pxj11", Units::All, {.organisationCodes = false}), expected);

    // One school: both of its records, and no other school's.
    faulty.emplace_back("xxdm", "370102001000");
    // The same faults under another code that sorts before kSchool. Handing over kSchool must
    // leave the expected lines as they were.
    test_.append("pxj11", faulty);
    test_->xxdm1().set("chkxxdm", kSchool);
    expectLines(findings("pxj11", Units::HandedOver, {.organisationCodes = false}), expected);
}

// The file has its fields in another order, in capitals, with x6 before x1 and the school's code
// at the end and 14 wide. Reading by position would mix up the columns.
TEST_F(Check, FieldsAreFoundByNameInAnotherProgramsFile) {
    using store::Field;
    std::vector<Field> fields{Field::text("BH", 2), Field::text("XZ", 4)};
    for (int column = 6; column >= 1; --column) {
        fields.push_back(Field::number("X" + QString::number(column), 7, 1));
    }
    fields.push_back(Field::text("XXDM", 14));
    // Made before the first add() to gxj2, so that the record goes into a file of this layout.
    test_->store().create(survey::table("gxj2").path, store::Schema(fields, {"xxdm", "bh"}));
    test_.append("gxj11", {{"xxdm", kSchool}, {"xz", "81-1"}});
    add("gxj2", "01", "1 0 0 1 2.4 2.5", {{"xz", "81-1"}});

    test_->xxdm1().set("chkxxdm", kSchool);
    // The code is shown in its 14 places, hence two blanks after it. 2.4 and 2.5 are shown as 2
    // and 3.
    expectLines(findings("gxj2", Units::HandedOver), {"gxj2->学校(@  )->编号(01)==>列5[#2]<列6[#3]"});
}

// Enough records to be read in several stretches, and enough lines to be set aside in a file.
TEST_F(Check, AFullCheckWritesTheLinesOfOneProgramAfterAnother) {
    const survey::Kind& kind = survey::kind("pz");
    sample::fill(*test_, kind, 300);
    const store::Table schools = test_->open(survey::table("pxj11"));
    // Gives each school in the register an xzxx that the sample's records do not have, so that
    // each record of pxj43 brings a line: 17 for each of the 300 schools.
    store::Transaction transaction(test_->store());
    for (const store::RecordView school : schools) {
        store::Record changed(school);
        changed.setText("xzxx", "9");
        transaction.edit(survey::table("pxj11").path).update(school, changed);
    }
    transaction.commit();
    unit_ = schools.ordered()[150].text("xxdm");
    // Two more records of a row that the sample already has make two duplicate lines.
    for (int copy = 0; copy < 2; ++copy) {
        add("pxj42", "01", "1");
    }
    // Eleven digits match no school in the register, so this ends the check of pxj33 but not those
    // of the tables after it.
    add("pxj33", "01", "", {{"xxdm", unit_.chopped(1)}});

    const survey::TableList tables = checkedTables(kind, survey::Family::School);
    QStringList oneByOne;
    for (const survey::TableDef* table : tables) {
        oneByOne << findings(table->code);
    }
    // The full run comes after the single ones are collected, since they share the messages. It
    // has one title at the top, which mid(1) drops, and none between the tables.
    test_->messages().start("全部");
    run(*test_, tables, Units::All);

    EXPECT_TRUE(test_->messages().lines().mid(1) == oneByOne);
    EXPECT_EQ(oneByOne.filter("PXJ43->学校[").size(), 300 * 17);
    EXPECT_EQ(oneByOne.filter("重复录入").size(), 2);
    EXPECT_EQ(oneByOne.filter("在代码库中不存在").size(), 1);
}

// Many lines wait in a scratch file of temp, which the next start would remove after a kill; a failure to
// put them there names that folder.
TEST(Findings, WaitInTheScratchOfTempAndNameItWhenItFails) {
    support::TestSession test;
    QDir temp(test->root().path("temp"));
    const std::string line(200, 'x');
    const auto addMany = [&line](Findings& findings) {
        // 2000 lines of 200 bytes are 400,000 bytes, enough to be moved out of memory.
        for (int each = 0; each < 2000; ++each) {
            findings.add(line);
        }
    };
    Findings findings(test->root());
    addMany(findings);
    test->messages().start("title");
    findings.moveTo(test->messages());
    EXPECT_EQ(test->messages().lines().size(), 2001);
    // Once the lines are handed on, the scratch file must be gone; hidden files count too.
    EXPECT_TRUE(temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // A plain file takes the folder's name, so nothing can be created under it. The failure has to
    // come while lines are added, not when they are moved on.
    ASSERT_TRUE(temp.removeRecursively());
    QFile(temp.path()).open(QIODevice::WriteOnly);
    Findings failing(test->root());
    EXPECT_THAT([&] { addMany(failing); }, support::failsWith("无法暂存到 \\Morvel\\temp。"));
}

// Every table of the kind that the check covers gets the same rows, so that a new one needs no change here.
TEST_F(Check, Completeness) {
    survey::TableList tables = checkedTables(survey::kind("gd"), survey::Family::School);
    ASSERT_EQ(tables.front()->code, "gxj11");
    // The first table is the register, which is filled below by school and not by row.
    tables.erase(tables.begin());
    ASSERT_FALSE(tables.empty());
    // School 1 is complete and gives no line, 2 lacks row 01 in each table, 3 has rows but is not
    // in the register, and 4 is registered without any rows.
    for (const QString serial : {"1", "2", "3", "4"}) {
        unit_ = "37010200100" + serial;
        if (serial != "3") {
            test_.append("gxj11", {{"xxdm", unit_}, {"xxmc", "工读" + serial}});
        }
        for (const survey::TableDef* table : serial == "4" ? survey::TableList() : tables) {
            for (int row = 1; row <= table->rowCount(); ++row) {
                // For school 2 row 1 is written as a second 02. The number of records is therefore
                // right and only a look at the codes finds the gap; the duplicate itself gets no
                // line in this report.
                add(table->code, survey::rowCode(serial == "2" && row == 1 ? 2 : row));
            }
        }
    }
    checkCompleteness(*test_, survey::kind("gd"), survey::Family::School);

    QStringList expected{QString(30, u' ') + "[工读学校学校基表数据完整性检测报告]"};
    for (const survey::TableDef* table : tables) {
        expected << table->code + "->学校(370102001002)工读2==>缺少编号[01]"
                 << table->code + "->学校(370102001003)==>在代码库中不存在"
                 << table->code + "->学校(370102001004)工读4==>没有填报此表";
    }
    expectLines(test_->messages().lines(), expected);
}

}  // namespace
}  // namespace morvel::check
