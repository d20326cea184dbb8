// Dirty tables for the checks, and the lines they give. In the expected lines "@" stands for the unit's code
// and "[#5]" for a figure in its ten places.
#pragma once

#include <QFile>
#include <QRegularExpression>

#include "progs/check/run.h"
#include "support/test_session.h"

namespace morvel::check {

using support::Values;
using ::testing::ElementsAreArray;

const QString kSchool = "370102001001";
const QString kCounty = "370102000000";

// A fresh root in which a test writes one unit's records and runs a table's checks on them.
class Check : public ::testing::Test {
protected:
    void registerSchool(const QString& code, const QString& nature = "2111") {
        test_.append("pxj11",
                     {{"xxdm", code}, {"xxmc", "一中"}, {"xz", nature}, {"gdnz", "3年制"}, {"rxnl", "12岁"}});
    }

    // A record of the unit in hand, with its figures from x1 on; `fields` replaces what is usual. A
    // register's record has no row.
    void add(const QString& table, const QString& row, const QString& figures = {},
             const Values& fields = {}) {
        Values record = survey::table(table).hasSchools() ? Values{{"xxdm", unit_}, {"xz", "2111"}}
                                                          : Values{{"distcode", unit_}, {"sxcode", "000"}};
        if (!row.isEmpty()) {
            record.emplace_back("bh", row);
        }
        int column = 0;
        for (const QString& figure : figures.split(u' ', Qt::SkipEmptyParts)) {
            record.emplace_back(survey::columnField(++column), figure);
        }
        record.insert(record.end(), fields.begin(), fields.end());
        test_.append(table, record);
    }

    void removeFile(const QString& table, const QString& extension) {
        ASSERT_TRUE(QFile::remove(test_->store().filePath(survey::table(table).path).chopped(3) + extension));
    }

    QStringList findings(const QString& table, Units units = Units::All, const CompileOptions& options = {}) {
        run(*test_, compile(survey::table(table), options), units, Title::Own);
        return test_->messages().lines().mid(1);
    }

    QStringList lines(QStringList expected) const {
        static const QRegularExpression figure(R"(\[#(-?\d+)\])");
        for (QString& line : expected) {
            for (auto match = figure.match(line); match.hasMatch(); match = figure.match(line)) {
                line.replace(match.captured(), "[" + match.captured(1).rightJustified(10) + "]");
            }
            line.replace(u'@', unit_);
        }
        return expected;
    }

    void expectLines(const QStringList& actual, const QStringList& expected) const {
        EXPECT_THAT(actual, ElementsAreArray(lines(expected)));
    }

    support::TestSession test_;
    QString unit_ = kSchool;
};

}  // namespace morvel::check
