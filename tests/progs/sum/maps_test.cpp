/*
 * Resolves every summing map that is built in and looks for cells of the target that it forgets,
 * then feeds the parser small faulty maps and compares the messages. The first test needs no
 * survey data, since a map alone tells which cells it feeds; the second works on maps held in
 * memory.
 */
#include <set>

#include "progs/sum/map_library.h"
#include "store/error.h"
#include "support/fails_with.h"
#include "support/test_session.h"

namespace morvel::sum {
namespace {

using testing::HasSubstr;

// Like "行2: x1 x2": the cells that no part feeds, other than those that the table locks or the map declares
// zero; also those that the map declares zero but feeds, as "行2: x1 fed".
QStringList unfedCells(const Map& map) {
    // A part feeds each of its rows in each of its columns, so rows 1 and 2 with columns 1 and 3
    // give four cells.
    std::set<std::pair<int, int>> fed;
    for (const Part& part : map.parts) {
        for (const Feed& row : part.rows) {
            for (const Feed& column : part.columns) {
                fed.emplace(row.target, column.target);
            }
        }
    }
    const std::set<std::pair<int, int>> zero(map.zeroCells.begin(), map.zeroCells.end());
    const survey::TableDef& table = survey::table(map.target);
    QStringList rows;
    for (int row = 1; row <= table.rowCount(); ++row) {
        QStringList columns;
        // Where a map names a population, x1 and x2 are not fed by its parts, so the search begins
        // at x3.
        for (int column = map.population ? 3 : 1; column <= table.columnCount(); ++column) {
            const std::pair cell{row, column};
            const bool declared = zero.contains(cell);
            // A cell declared zero is wrong if fed; any other is wrong if it is neither fed nor
            // locked.
            if (declared ? fed.contains(cell) : !fed.contains(cell) && !table.isLocked(row, column)) {
                columns << survey::columnField(column) + (declared ? " fed" : "");
            }
        }
        if (!columns.isEmpty()) {
            rows << QString("行%1: %2").arg(row).arg(columns.join(' '));
        }
    }
    return rows;
}

// Every open cell of a comprehensive table has a figure, or the map says that it stays zero.
TEST(SumMaps, EveryComprehensiveTableHasOneThatResolves) {
    QStringList tables;
    for (const survey::TableDef& table : survey::allTables()) {
        if (table.family == survey::Family::Comprehensive) {
            tables << table.code;
        }
    }
    // The library may hold maps for further tables than the comprehensive ones; they are tested
    // too, each name once.
    tables << MapLibrary::builtIn().names();
    tables.removeDuplicates();
    for (const QString& table : tables) {
        // Caught inside the loop, so that one faulty map does not hide the others.
        try {
            EXPECT_THAT(unfedCells(MapLibrary::builtIn().map(table)), testing::IsEmpty())
                << table.toStdString();
        } catch (const Error& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(SumMaps, AMistakeNamesItsFileAndLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"from pxj41\nrows 1..3 = 1, 2", "a.sum:3 有误：左边有 3 项，右边有 2 项"},
        {"from pxj41\nrows 1 where nowhere", "a.sum:3 有误：没有名为 nowhere 的条件"},
        {"from pxj41\nrows 1 = 1 2", "a.sum:3 有误：“2”处应为 行尾"},
        {"from pxj41\nrows 1 where (sponsor 1, sponsor 2)", "a.sum:3 有误：此处只能有一个条件"},
        {"from pxj41 where loop\nlet loop = not loop", "a.sum:3 有误：条件 loop 引用了自身"},
        {"like pfz41", "a.sum:2 有误：pfz41 没有定义，或引用了自身"},
        {"rows 1", "a.sum:2 有误：此行之前应有 from"},
        {"from pxj41", "a.sum:1 有误：pxj41 的行有 3 个，综表有 18 个"},
        {"from pxj41\nrows 19 = 1", "超出范围"},
        {"from pxj41\nrows 1\ncolumns x1 = x9", "超出范围"},
        {"from pxj41\nrows 1 where entry 12", "pxj41 没有字段 rxnl"},
        {"from pxj62\nrows 1\ncolumns x1", "是代码，只能计数"},
        {"from pxj41\nrows 1\nzero rows 18..19 columns x1", "零值单元 行19 x1 超出范围"},
    };
    for (const auto& [body, message] : cases) {
        const MapLibrary library(QMap<QString, QString>{{"pz/a.sum", QString("map pfz41\n") + body}});
        EXPECT_THAT([&] { library.map("pfz41"); }, support::failsWith(message));
    }
}

}  // namespace
}  // namespace morvel::sum
