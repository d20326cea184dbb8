/*
 * Compiles the checking rules without running them on any records. One test takes the built-in
 * rules of the tables and one walk, and collects each failure by table. The other puts small
 * faulty texts in place of the rules of pxj41 and looks for the complaint in the Error that
 * compile() or the rule book throws.
 */
#include <gtest/gtest.h>

#include "progs/check/run.h"
#include "store/error.h"
#include "survey/built_in.h"

namespace morvel::check {
namespace {

using survey::Family;

// Compiling resolves every table, row, column and field, and holds every label against its terms.
TEST(Rules, EveryTableHasRulesThatLoad) {
    for (const survey::TableDef& table : survey::allTables()) {
        // Only these tables may lack rules. Any other goes on to compile() even without them and
        // so cannot be passed over in silence.
        const bool mayHaveNone = table.family == Family::Transcription || table.number == "99";
        if (mayHaveNone && !hasRules(table)) {
            continue;
        }
        try {
            const Program program = compile(table);
            EXPECT_GE(program.rowSteps.size() + program.unitSteps.size(), 4u) << table.code.toStdString();
        } catch (const Error& error) {
            // Caught inside the loop, so one broken table does not hide the next.
            ADD_FAILURE() << table.code.toStdString() << ": " << error.what();
        }
    }
    EXPECT_FALSE(compileWalk("kk1").unitSteps.empty());
}

TEST(Rules, MistakesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"each row\n  x1 == x2..x9", "pxj41.rules:2: pxj41 没有第 9 列"},
        {"each unit\n  [4,1] == 0", "pxj41.rules:2: pxj41 没有第 4 行"},
        {"each unit\n  with pxj42 row 18", "pxj41.rules:2: pxj42 没有第 18 行"},
        {"each unit\n  [1,1] == pxj77[1,1]", "pxj77"},
        {"each unit\n  [1,1] == pfj41[1,1]", "单位不同类"},
        {"each unit\n  x1 == x2", "pxj41.rules:2: x1 只能用在 each row 之下"},
        {"each unit\n  r1 == r2", "for c in"},
        {"each row\n  x1 == x2 x3", "pxj41.rules:2"},
        {"each row\n  x1 == x2\n    x1 == x3", "不能有缩进"},
        {"each row\n    x1 == x2\n  x1 == x3", "pxj41.rules:3: 缩进"},
        {"each row\n  xz == 1", "请在其后写出"},
        {"each row\n  x1 == x2 \"{nothing}\"", "nothing"},
        {"x1 == x2", "each row"},
        {"use pxj41", "引用了它自己"},
        {"use absent", "absent"},
        {"each row\n  x1 == x2..x6 as \"列2+3..+5\"", "与规则的各项不符"},
        {"each row\n  x1 == x2 + x3 as \"列2-3\"", "与规则的各项不符"},
        {"each unit\n  [1..3, 2] as \"行列[1、3,2]\" == 0", "与规则的各项不符"},
    };
    for (const auto& [text, complaint] : cases) {
        SCOPED_TRACE(text);
        // A fresh book for each text, since all of them go by the same name.
        RuleBook book;
        try {
            book.add("frame.rules", survey::builtInFile("data/common/checks/frame.rules"));
            book.add("pxj41.rules", text);
            compile(survey::table("pxj41"), {.book = &book});
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_TRUE(error.message().contains(complaint)) << error.what();
        }
    }
}

}  // namespace
}  // namespace morvel::check
