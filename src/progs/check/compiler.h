// Turns a table's rule lines into the flat steps of its Program: loops unrolled, rule sets written out,
// names resolved.
//
//     Program program = Compiler(table, options).compile(book.find("pxj41"), true);
#pragma once

#include <QStringList>
#include <span>
#include <vector>

#include "progs/check/program.h"
#include "survey/register_def.h"

namespace morvel::check {

class Compiler {
public:
    Compiler(const survey::TableDef& table, const CompileOptions& options);
    // `testsKeys` where the program also tests the keys of the table's records: all but a check across
    // tables.
    Program compile(std::span<const Line> lines, bool testsKeys) &&;

private:
    void describe(const survey::TableDef& table);
    // The codes that the kind's register editor accepts.
    void bindCodes(const survey::RegisterDef& schools);

    void compileLines(std::span<const Line> lines);
    void compileBlock(std::span<const Line> lines);
    void compileLine(const Line& line);
    void compileEach(const Line& line);
    void compileFor(const Line& line);
    void compileTurn(const Line& loop, const QStringList& names, const Tokens& items);
    void compileLet(const Line& line);
    void compileUse(const Line& line);
    void compileKeep(const Line& line);
    void compileWhen(const Line& line);
    void compileWith(const Line& line);
    Message absenceOf(const Term& row);
    void compileRule(const Line& line);
    void add(Step step, const TokenReader& in, const ExpressionReader& reader,
             std::span<const Line> block = {});

    const CompileOptions& options_;
    const RuleBook& book_;
    Context context_;
    Scope& scope_;
    std::vector<Step> rowSteps_;
    std::vector<Step> unitSteps_;
    int depth_ = 0;
};

}  // namespace morvel::check
