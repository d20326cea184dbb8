// A root with two counties of one district in the supervisor register, and a county user.
#pragma once

#include "progs/sum/generators.h"
#include "support/test_session.h"

namespace morvel::sum {

// Gives each test a session of its own with a small register, and helpers that add rows, run a
// program and read back what it stored or said. A test adds its rows first, runs the program
// inside linesOf, then compares the result through rows. A derived fixture can change the level in
// its constructor, which runs after this one.
class SumFixture : public testing::Test {
protected:
    SumFixture() {
        setLevel("4");
        // The name has a leading blank here, while the tests expect 东山县 without it in the results.
        test.append("xxjdm", {{"distcode", "370102000000"},
                              {"distname", " 东山县"},
                              {"sxcode", "1000000000"},
                              {"tbr", "王芳"}});
        test.append("xxjdm",
                    {{"distcode", "370103000000"}, {"distname", "西河县"}, {"sxcode", "0100000000"}});
        test.append("xxjdm",
                    {{"distcode", "370100000000"}, {"distname", "清江市"}, {"sxcode", "0000000000"}});
    }

    void setLevel(const QString& level) { test->flag1().set("level1", level); }

    void addSchoolRow(const QString& table, const QString& school, const QString& nature, const QString& row,
                      int x1) {
        test.append(table, {{"xxdm", school}, {"xz", nature}, {"bh", row}, {"x1", QString::number(x1)}});
    }

    void addUnitRow(const QString& table, const QString& unit, const QString& row, int x1,
                    const QString& attributes = "0000000000") {
        test.append(table,
                    {{"distcode", unit}, {"sxcode", attributes}, {"bh", row}, {"x1", QString::number(x1)}});
    }

    // The lines that `run` writes.
    QStringList linesOf(const std::function<void()>& run) {
        // Starting anew drops the lines of an earlier run and writes the title as the first line,
        // which mid(1) then leaves out. A run that reports nothing thus gives an empty list.
        test->messages().start("title");
        run();
        return test->messages().lines().mid(1);
    }

    QStringList generated(const QString& table) {
        // The program takes a list of table pointers; here it gets the one table with this code.
        return linesOf([&] { generate(*test, {&survey::table(table)}); });
    }

    // The fields, joined by blanks, of the records with that row code.
    QStringList rows(const QString& table, const QString& row, const QStringList& fields) {
        QStringList result;
        for (const store::RecordView record : test->open(survey::table(table))) {
            if (record.text("bh") == row) {
                QStringList texts;
                for (const QString& field : fields) {
                    texts << record.text(field);
                }
                // An empty field keeps its place between the blanks: a school without a name reads
                // "370102001001  1", with two blanks.
                result << texts.join(' ');
            }
        }
        return result;
    }

    // Tests reach the session itself through * and ->, and the helpers for test data through the
    // dot.
    support::TestSession test;
};

}  // namespace morvel::sum
