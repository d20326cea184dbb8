/*
 * Finds the lines of a table's rules in a rule book and hands them to a Compiler, which makes the
 * Program.
 */
#include "progs/check/program.h"

#include "progs/check/compiler.h"
#include "store/error.h"
#include "survey/definitions.h"

namespace morvel::check {
namespace {

using survey::TableDef;

// A comprehensive table shares the file of its county twin, and a breakdown ("jyjf_县") that of its total.
QString rulesOf(const TableDef& table) {
    return table.family == survey::Family::Comprehensive
               ? table.kind->prefix(survey::Family::County) + table.number
               : table.code.section(u'_', 0, 0);
}

}  // namespace

// Asks the built-in book alone, whatever book a CompileOptions may name.
bool hasRules(const TableDef& table) {
    return RuleBook::builtIn().contains(rulesOf(table));
}

Program compile(const TableDef& table, const CompileOptions& options) {
    return Compiler(table, options).compile(options.ruleBook().find(rulesOf(table)), true);
}

Program compileWalk(const QString& name, const CompileOptions& options) {
    const std::span<const Line> lines = options.ruleBook().find(name);
    const Tokens& first = lines[0].tokens;
    if (first.size() != 2 || !first[0].is("walk")) {
        throw Error(lines[0].place + ": 应为 walk 表名");
    }
    // The `walk` line has done its work by naming the table, so only the lines behind it are
    // compiled.
    return Compiler(survey::table(first[1].text), options).compile(lines.subspan(1), false);
}

}  // namespace morvel::check
