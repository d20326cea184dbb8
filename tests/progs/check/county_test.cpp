// Whole reports on dirty county tables, worked out by hand.
#include "progs/check/dirty_tables.h"

namespace morvel::check {
namespace {

// The county tests keep to one unit. The base class first gives unit_ the school's code and this
// constructor replaces it before a test's body runs. Both add(), which writes unit_ into a record,
// and lines(), which puts it in place of "@", read the member when they are called, so records and
// expected lines agree on the unit.
class CountyCheck : public Check {
protected:
    CountyCheck() { unit_ = kCounty; }
};

// Two units meet in gfj2. Row 02 belongs to 370100000000 and row 01 to 441900000000, so the first
// unit has no row 1 and its comparisons see 0 there. The second unit gives no line, not even the
// one on prefecture units, though its code ends in eight zeros as well.
TEST_F(CountyCheck, WorkStudyTable) {
    // Set before the first add() and kept to the end, since the expected lines take their "@" from
    // it only when they are compared.
    unit_ = "370100000000";
    // Eleven digits do not fit the ten places of a figure, which then shows as ten asterisks. Of
    // the attributes "1 2" the blank in the second place and the 2 in the third are out of range.
    add("gfj2", "02", "99999999999 1", {{"sxcode", "1 2"}});
    // The given fields come after the usual ones, so this distcode takes the place of unit_ for
    // this one record.
    add("gfj2", "01", "99999999999 1", {{"distcode", "441900000000"}});

    expectLines(
        findings("gfj2"),
        {"gfj2->单位(@)->单位属性码中第二位码[ ] ==> 超界", "gfj2->单位(@)->单位属性码中第三位码[2] ==> 超界",
         "gfj2->单位(@)->县（乡）基表出现地级单位，请核实。",
         "gfj2->代码(@)->列号[1]==>行1[#0]<行2[**********]", "gfj2->代码(@)->列号[2]==>行1[#0]<行2[#1]",
         "gfj2->代码(@)==>行列[2,2][#1]-->应为零", "gfj2->代码(@)==>行列[2,1][**********]-->应为零"});
    // findings() drops the title, so it is read from the messages of the run just made. Before a
    // code of four characters stand 31 blanks; pxj41, one character longer, gets 30.
    EXPECT_EQ(test_->messages().lines()[0], QString(31, u' ') + "gfj2->数 据 检 测 报 告");

    // The same prefecture unit gives no line in gfz2, while gfj2 complains of it.
    add("gfz2", "01", "1");
    expectLines(findings("gfz2"), {});
}

// Every kind of rule once: the records' own, the rows column by column, the cells, the differences, the split
// (a missing part counts as zero) and the other tables (a missing row skips its comparisons).
TEST_F(CountyCheck, ATotalTable) {
    // The first place is 2 and the second is blank, so each of the five records below brings both
    // attribute lines, whatever its row.
    const Values badAttributes{{"sxcode", "2 0"}};
    // Column 3 holds 8 against 7 in column 5, and columns 1-2 give 10-4=6, less than the 9-0=9 of
    // row 12.
    add("pfj311", "01", "10 4 8 3 7 3 2 2 2 1", badAttributes);
    add("pfj311", "03", "5 1 5 0 5 0 5 0 0 0", badAttributes);
    // A second record of row 03. Its zeros leave the sums of row 3 as they are, so apart from its
    // attributes only the duplicate line tells of it.
    add("pfj311", "03", "0", badAttributes);
    add("pfj311", "12", "9", badAttributes);
    // The last row is 13, so this one is out of range. It is still compared within itself, but no
    // line on the split or the other tables names it.
    add("pfj311", "14", "-1", badAttributes);
    for (int row = 1; row <= 13; ++row) {
        const QString code = survey::rowCode(row);
        // Repeats the total's figures except in row 3, column 7, where 4 stands against 5. The
        // other two split tables are blank, so this is the one cell whose sum differs.
        add("pfj312", code,
            row == 1    ? "10 4 8 3 7 3 2 2 2 1"
            : row == 3  ? "5 1 5 0 5 0 4"
            : row == 12 ? "9"
                        : "");
        // Row 5 is absent from pfj313 alone. The part counts as zero and the total has no row 5
        // either, so the line on the missing row is not followed by one on a difference.
        if (row != 5) {
            add("pfj313", code);
        }
        add("pfj314", code);
    }
    // Columns 3 to 8 answer columns 5 to 10 of the total's row 1: 7 3 2 2 2 agree, and the last is
    // 0 against 1.
    add("pfj32", "01", "0 0 7 3 2 2 2 0");
    // Row 02 is absent here and row 03 from pfj34 below. Each gives the line that it is missing
    // and none on its figures.
    add("pfj32", "23");
    add("pfj34", "02", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 7");
    // The 1 in column 16 stands against the 0 in row 12, column 5 of the total.
    add("pfj34", "04", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1");

    QStringList expected;
    const QStringList attributes{"pfj311->单位(@)->单位属性码中第一位码[2] ==> 超界",
                                 "pfj311->单位(@)->单位属性码中第二位码[ ] ==> 超界"};
    expected << attributes << "pfj311->代码(@)->编号(01)==>列3[#8]>列5[#7]";
    // Columns 1-2 give 5-1=4 and columns 3-4 give 5-0=5. The duplicate line follows the first
    // record's lines and precedes those of the second.
    expected << attributes << "pfj311->代码(@)->编号(03)==>列(1-2)[#4]<列(3-4)[#5]"
             << "pfj311->代码(@)->编号(03)==>重复录入";
    // Three pairs in a row belong to the second record of 03, to 12 and to 14. The first two
    // records have no further line of their own.
    expected << attributes << attributes << attributes
             << "pfj311->代码(@)==>存在值为负数的非法数值，请核实..."
             << "pfj311->代码(@)->编号(14)==>列1[#-1]<列2[#0]"
             << "pfj311->代码(@)->编号(14)==>列1[#-1]<列3[#0]"
             << "pfj311->代码(@)->编号(14)==>列(1-2)[#-1]<列(3-4)[#0]"
             << "pfj311->代码(@)->编号(14)==> 超界";
    // Row 1 against the sum of rows 2 to 10, to which only row 3 contributes. No column agrees.
    // Column 7 has 2 against 5, so a total that is too small is reported like one that is too
    // large.
    const int totals[] = {10, 4, 8, 3, 7, 3, 2, 2, 2, 1};
    const int parts[] = {5, 1, 5, 0, 5, 0, 5, 0, 0, 0};
    for (int column = 1; column <= 10; ++column) {
        expected << QString("pfj311->代码(@)->列号[%1]==>行1[#%2]<>行2+3..+9+10[#%3]")
                        .arg(column)
                        .arg(totals[column - 1])
                        .arg(parts[column - 1]);
    }
    // Row 11 has no record and is read as zeros, against 4, 3 and 3 in row 1.
    expected << "pfj311->代码(@)==>行列(1,2)[#4]<>行列(11,1)[#0]"
             << "pfj311->代码(@)==>行列(1,4)[#3]<>行列(11,3)[#0]"
             << "pfj311->代码(@)==>行列(1,6)[#3]<>行列(11,5)[#0]"
             << "PFJ311->学校(@)==>行列[1,1]-[1,2][#6]<行列[12,1]-[12,2][#9]"
             << "pfj311->代码(@)->行列(3,7)<>pfj312+pfj313+pfj314->行列(3,7)"
             << "pfj311->代码(@)->在pfj313中编号[05]==>不存在"
             << "pfj311->代码(@)->行列(1,10)<>pfj32->行列(1,8)"
             << "pfj311->代码(@)->在pfj32中编号[02]==>不存在"
             << "pfj311->代码(@)->在pfj34中编号[03]==>不存在"
             << "pfj311->代码(@)->行列(12,5)<>pfj34->行列(4,16)";
    expectLines(findings("pfj311"), expected);
}

// A class size is worked out only for a row with pupils, and the other tables are read in the order of the
// rules, not of their rows.
TEST_F(CountyCheck, PupilsAgainstClassesAndTheOtherTables) {
    // These rows agree within themselves: the 40 in column 3 is 10+10+10+10 from columns 5 to 8.
    for (const QString row : {"01", "03", "06", "07"}) {
        add("pfj32", row, "3 4 40 10 10 10 10 10 10");
    }
    // The 1 in column 4 gives two lines: it exceeds column 3, and the cell has to be zero.
    add("pfj32", "02", "0 0 0 1");
    // Column 8 belongs to the sum of columns 5 to 8, so 5 stands against 0 in column 3. It also
    // exceeds row 21, which has no record.
    add("pfj32", "22", "0 0 0 0 0 0 0 5");
    add("pfj32", "24", "0 0 1 0 0 0 0 1");
    add("pfj32", "25", "-1");
    add("pfj34", "02", "0 0 4 0 0 0 0 3 0 0 0 0 0 0 0 40");
    // Row 6, column 3 of pfj32 holds 40, against 28 here.
    add("pfj34", "09", "0 0 4 0 0 0 0 3 0 0 0 0 0 0 0 28");
    add("pfj34", "10", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 10");
    for (const QString row : {"14", "15", "19", "20"}) {
        add("pfj34", row);
    }
    add("pfj311", "01", "0 0 0 0 40 10 10 10 10 10");
    add("pfj313", "01");
    add("pfj314", "01");
    // The classes for the pupils. Column 2 is 0 although there are pupils, so no size can be
    // worked out and a line says so. Columns 3 and 6 have 2 classes each, and 10 pupils in 2
    // classes make 5.
    add("pfj21", "01", "0 0 2 0 1 2");
    // 40 pupils in 7 classes make 5.7, which is shown as 6.
    add("pfj21", "05", "7 7");
    // Columns 2 and 6 equal the 3 and the 40 in row 1 of pfj32; column 4 is 0 against its 4.
    add("pfj13", "01", "0 3 0 0 0 40");
    for (const QString row : {"05", "06", "13", "19"}) {
        add("pfj13", row);
    }

    expectLines(findings("pfj32"), {"pfj32->代码(@)->编号(02)==>列3[#0]<列4[#1]",
                                    "pfj32->代码(@)->编号(22)==>列3[#0]<>列5+6+7+8[#5]",
                                    "pfj32->学校(@)->编号(24)==>列8[#1]>列9[#0]",
                                    "pfj32->单位(@)==>存在值为负数的非法数值，请核实...",
                                    "pfj32->代码(@)->编号(25)==> 超界",
                                    "pfj32->代码(@)->列号[8]==>行21[#0]<行22[#5]",
                                    "pfj32->代码(@)==>行列(1,2)+(21,5)[#4]<>行列(1,5)[#10]",
                                    "pfj32->代码(@)==>行列(1,4)[#10]<>行列(2,3)[#0]",
                                    "pfj32->代码(@)==>行列(2,4) ->应为零",
                                    "pfj32->代码(@)->在pfj34中编号[03]==>不存在",
                                    "pfj32->代码(@)->在pfj34中编号[04]==>不存在",
                                    "pfj32->代码(@)->行列(6,3)<>pfj34->行列(9,16)",
                                    "pfj32->代码(@)->在pfj311中编号[11]==>不存在",
                                    "pfj32->代码(@)->在pfj311中编号[12]==>不存在",
                                    "pfj32->代码(@)->在pfj312中编号[01]==>不存在",
                                    "pfj21->单位(@)->行列(1,2)=0，有在校生无班数。",
                                    "pfj21->单位(@)->行列(1,3) 平均班额[#5]人，请核实。",
                                    "pfj21->单位(@)->行列(1,6) 平均班额[#5]人，请核实。",
                                    "pfj21->单位(@)->行列(5,2) 平均班额[#6]人，请核实。",
                                    "pfj32->代码(@)->在pfj21中编号[20]==>不存在",
                                    "pfj32->代码(@)->行列(1,2)<>pfj13->行列(1,4)",
                                    "pfj32->代码(@)->在pfj13中编号[07]==>不存在"});
}

// Rows 20 and 21 get the same figures, with column 8 above column 9, and only row 20 is reported.
TEST_F(CountyCheck, RepeatersNeedNoGraduatingClass) {
    for (const QString row : {"20", "21"}) {
        add("pfj32", row, "0 0 1 0 0 0 0 1");
    }
    // Keeps the lines on a single row of pfj32. Those on a row missing from another table have
    // other text before 编号 and drop out.
    expectLines(findings("pfj32").filter("->编号"), {"pfj32->学校(@)->编号(20)==>列8[#1]>列9[#0]"});
}

// Row 1 is 4+1=5 and agrees. Row 2 is absent from pfz613, which counts as zero, so 4+0 stands
// against 5 and both lines come, the missing row first. The blank records of rows 3 to 16 keep
// those rows from being named as missing.
TEST_F(CountyCheck, AComprehensiveTableIsSplitAgainstComprehensiveTables) {
    for (int row = 1; row <= 16; ++row) {
        add("pfz612", survey::rowCode(row), row <= 2 ? "4" : "");
        if (row != 2) {
            add("pfz613", survey::rowCode(row), row == 1 ? "1" : "");
        }
    }
    add("pfz611", "01", "5");
    add("pfz611", "02", "5");

    expectLines(findings("pfz611"), {"pfz611->代码(@)->在pfz613中编号[02]==>不存在",
                                     "pfz611->代码(@)->行列(2,1)<>pfz612+pfz613->行列(2,1)"});
}

// The arguments of one add(), and the unit to write it for. The defaults let a list stop after the
// figures; an empty row stands for a register's record, which has no row number.
struct Record {
    QString table;
    QString row;
    QString figures;
    Values fields = {};
    QString unit = kCounty;
};

// One table's case: the records of all tables that its rules read, and the full report in order.
struct Member {
    QString table;
    std::vector<Record> records;
    QStringList expected;
    QString handedOver = {};  // checked alone, it gives the lines that name it
};

// Derived from Check itself, so unit_ starts as the school's code and the test has to set it.
class Members : public Check, public ::testing::WithParamInterface<Member> {};

TEST_P(Members, GiveTheLinesWorkedOutByHand) {
    const Member& member = GetParam();
    for (const Record& record : member.records) {
        // Each record may belong to another unit, and add() takes the unit from the member.
        unit_ = record.unit;
        add(record.table, record.row, record.figures, record.fields);
    }
    // Back to the county, whatever unit the last record had, because "@" in the expected lines
    // stands for it.
    unit_ = kCounty;
    expectLines(findings(member.table), member.expected);
    if (!member.handedOver.isEmpty()) {
        // The second run reads the unit to check from this field and uses the same records. Its
        // report has to be the full one cut down to that unit, which shows that other units'
        // records do not leak in.
        test_->xxdm1().set("chkdist", member.handedOver);
        // "@" is replaced before the filter looks for the code; otherwise the lines of kCounty
        // would be lost. For pfj11 this keeps four of the six lines.
        expectLines(findings(member.table, Units::HandedOver),
                    lines(member.expected).filter(member.handedOver));
    }
}

// Sorts after kCounty, so its lines come second in a report on both units.
const QString kOther = "370103000000";

// Teachers by subject in row 7 of the total, and split tables that agree but for a few cells.
std::vector<Record> teachersBySubject() {
    // The 2 in column 12 of pfj44 equals the total's figure, so pfj44 gives only lines on missing
    // rows.
    std::vector<Record> records{{"pfj431", "07", "2 0 2"}, {"pfj44", "02", "0 0 0 0 0 0 0 0 0 0 0 2"}};
    for (int row = 1; row <= 24; ++row) {
        const QString code = survey::rowCode(row);
        // Column 1 agrees with the total's 2, while column 3 has 1 against 2 and gives the line on
        // row 7.
        records.push_back({"pfj432", code, row == 7 ? "2 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 5" : ""});
        // Both rows are absent, but only 15 is reported, as the split does not look at row 14.
        if (row != 14 && row != 15) {
            records.push_back({"pfj433", code});
        }
        // The 7 in row 13 lies in a column that is not compared. In row 16 column 2 is compared
        // and column 3 is not, so the two ones give one line.
        records.push_back({"pfj434", code, row == 13 ? "0 0 0 0 0 0 0 0 7" : row == 16 ? "0 1 1" : ""});
    }
    return records;
}

// A register's record in which only the tested fields vary. The attributes given here override the
// "000" that add() writes.
Values faceOf(const QString& name, const QString& postcode, const QString& filler,
              const QString& attributes) {
    return {{"distname", name}, {"yzbm", postcode}, {"xxdz", "历下区一号"}, {"lxdh", "1"},
            {"dwfzr", "张三"},  {"tbr", filler},    {"sxcode", attributes}};
}

// A case takes its test name from its table, so a table can have only one case here and its code
// must be fit for a test name. In pfj11 the one-character filler is too short although a
// one-character unit name passes, and the code of eleven digits is shown padded to twelve places.
INSTANTIATE_TEST_SUITE_P(
    County, Members,
    ::testing::Values(
        // Lengths count the bytes of the trimmed text; a repeated code is named once, after its first record.
        Member{"pfj11",
               {{"pfj11", "", "", faceOf("县", "25000", "李", " 10")},
                {"pfj11", "", "", faceOf("县", "250000", "李四", "000")},
                {"pfj11", "", "", faceOf("  ", "250000", "李四", "000"), "37010210000"}},
               {"pfj11->单位(@)->邮政编码==> 非法代码", "pfj11->单位(@)->填表人项==> 非法",
                "pfj11->单位(@)->单位属性码中第一位码[ ] ==> 超界", "pfj11->单位(@)===>代码重复",
                "pfj11->单位(37010210000 )->单位代码 ==>非法代码",
                "pfj11->单位(37010210000 )->单位名称 ==>非法"},
               kCounty},
        // A unit without full-time teachers is not looked up in table 44.
        Member{"pfj41",
               {{"pfj41", "01", "5 0 5"},
                {"pfj421", "01"},
                {"pfj421", "08"},
                {"pfj13", "01", "0 0 0 0 0 0 5 1"},
                {"pfj13", "07"},
                {"pfj13", "13"},
                {"pfj13", "19"},
                {"pfj41", "01", "1 1", {}, kOther},
                {"pfj44", "02", "0 0 0 0 0 0 0 0 0 0 0 3", {}, kOther}},
               {"pfj41->代码(@)->列号[1]==>行1[#5]<>行4+5+6[#0]",
                "pfj41->代码(@)->列号[1]==>行1[#5]<>行7+11+15[#0]",
                "pfj41->代码(@)->列号[3]==>行1[#5]<>行4+5+6[#0]",
                "pfj41->代码(@)->列号[3]==>行1[#5]<>行7+11+15[#0]",
                "pfj41->代码(@)->行列(1,2)<>pfj13->行列(1,8)",
                "pfj41->代码(370103000000)->列号[1]==>行1[#1]<>行4+5+6[#0]",
                "pfj41->代码(370103000000)->列号[1]==>行1[#1]<>行7+11+15[#0]",
                "pfj41->代码(370103000000)->列号[2]==>行1[#1]<>行4+5+6[#0]",
                "pfj41->代码(370103000000)->列号[2]==>行1[#1]<>行7+11+15[#0]",
                "pfj41->代码(370103000000)->在pfj421中编号[01]==>不存在",
                "pfj41->代码(370103000000)->在pfj421中编号[08]==>不存在",
                "pfj41->代码(370103000000)->在pfj44中编号[01]==>不存在",
                "pfj41->代码(370103000000)->行列(2,2)<>pfj44->行列(2,12)",
                "pfj41->代码(370103000000)->在pfj13中编号[01]==>不存在",
                "pfj41->代码(370103000000)->在pfj13中编号[07]==>不存在",
                "pfj41->代码(370103000000)->在pfj13中编号[13]==>不存在",
                "pfj41->代码(370103000000)->在pfj13中编号[19]==>不存在"},
               kOther},
        // Staff against teachers in named rows only; some columns skip the block rules.
        Member{
            "pfj5",
            {{"pfj5", "01", "5 0 0 2 0 0 0 3 0 0 0"},
             {"pfj5", "02", "0 1"},
             {"pfj5", "03", "0 0 0 1 0 0 0 5"},
             {"pfj5", "07", "0 0 0 0 0 0 0 0 0 0 1"},
             {"pfj5", "26", "1"},
             {"pfj34", "01", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4"}},
            {"pfj5->代码(@)->编号(01)==>列4[#2]<列8[#3]", "pfj5->代码(@)->编号(07)==>列7[#0]<列11[#1]",
             "pfj5->代码(@)->编号(26)==> 超界", "pfj5->代码(@)->列号[1]==>行1[#5]<>行7+13+19[#0]",
             "pfj5->代码(@)->列号[1]==>行1[#5]<>行3+5[#0]", "pfj5->代码(@)->列号[2]==>行2[#1]<>行8+14+20[#0]",
             "pfj5->代码(@)->列号[2]==>行1[#0]< 行2[#1]", "pfj5->代码(@)->列号[2]==>行2[#1]<>行4+6[#0]",
             "pfj5->代码(@)->列号[4]==>行1[#2]<>行7+13+19[#0]",
             "pfj5->代码(@)->列号[8]==>行1[#3]<>行7+13+19[#0]", "pfj5->代码(@)->列号[8]==>行1[#3]<>行3+5[#5]",
             "pfj5->代码(@)->列号[11]==>行1[#0]<>行7+13+19[#1]",
             "pfj5->代码(@)->列号[11]==>行7[#1]<>行9+11[#0]",
             "pfj5->代码(@)==>行列(3,4)(3,5)(3,6)(3,7) ->应为零",
             "pfj5->代码(@)->行列(1,1) >pfj34->行列(1,16)", "pfj5->代码(@)->在pfj41中编号[01]==>不存在"}},
        // Rows 7 and 8 are tested twice; the split leaves out rows 14 and 17 on, and all but a few columns of
        // rows 13, 15 and 16.
        Member{
            "pfj431",
            teachersBySubject(),
            {"pfj431->代码(@)->列号[1]==>行1[#0]<行7[#2]", "pfj431->代码(@)->列号[1]==>行7[#2]<>行15+23[#0]",
             "pfj431->代码(@)->列号[1]==>行7[#2]<>行15+23[#0]", "pfj431->代码(@)->列号[3]==>行1[#0]<行7[#2]",
             "pfj431->代码(@)->列号[3]==>行7[#2]<>行15+23[#0]",
             "pfj431->代码(@)->列号[3]==>行7[#2]<>行15+23[#0]",
             "pfj431->代码(@)==>行列(1,2)[#0]<>行列(7,1)[#2]", "pfj431->代码(@)->在pfj44中编号[01]==>不存在",
             "pfj431->代码(@)->在pfj44中编号[03]==>不存在", "pfj431->代码(@)->在pfj44中编号[04]==>不存在",
             "pfj431->代码(@)->在pfj44中编号[05]==>不存在", "pfj431->代码(@)->在pfj44中编号[06]==>不存在",
             "pfj431->代码(@)->行列(7,3)<>pfj432+pfj433+pfj434->行列(7,3)",
             "pfj431->代码(@)->在pfj433中编号[15]==>不存在",
             "pfj431->代码(@)->行列(16,2)<>pfj432+pfj433+pfj434->行列(16,2)"}},
        // A unit of a prefecture; a record out of range is tested but not added.
        Member{"pfj34",
               {{"pfj34", "23", "0 1 0 0 0 0 0 0 0 0 0 1 2", {}, "440100000000"},
                {"pfj335", "01", "0 0 5", {}, "440100000000"},
                {"pfj32", "01", "", {}, "440100000000"},
                {"pfj32", "02", "", {}, "440100000000"}},
               {"pfj34->单位(440100000000)->县（乡）基表出现地级单位，请核实。",
                "pfj34->代码(440100000000)->编号(23)==>列2[#1]<>列3+4+5+6[#0]",
                "pfj34->代码(440100000000)->编号(23)==>列7[#0]<>列8+9..+12+14+15[#1]",
                "pfj34->代码(440100000000)->编号(23)==>列1+2-7[#1]<>列16[#0]",
                "pfj34->代码(440100000000)->编号(23)==>列12[#1]< 列13[#2]",
                "pfj34->代码(440100000000)->编号(23)==> 超界",
                "pfj34->代码(440100000000)->行列(5,16)<>pfj335->行列(1,3)",
                "pfj34->代码(440100000000)->在pfj335中编号[02]==>不存在",
                "pfj34->代码(440100000000)->在pfj335中编号[06]==>不存在",
                "pfj34->代码(440100000000)->在pfj335中编号[10]==>不存在",
                "pfj34->代码(440100000000)->在pfj335中编号[14]==>不存在",
                "pfj34->代码(440100000000)->在pfj335中编号[21]==>不存在",
                "pfj34->代码(440100000000)->在pfj32中编号[23]==>不存在"}}),
    [](const ::testing::TestParamInfo<Member>& info) { return info.param.table.toStdString(); });

}  // namespace
}  // namespace morvel::check
