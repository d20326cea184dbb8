/*
 * Reads rule lines recursively and appends steps to two flat lists, one for rows and one for
 * units. The constructor binds what is known of the table and compiles the set "frame"; compile()
 * adds the caller's lines and moves the result out. compileLine picks a method by the line's first
 * word; blocks lead back to compileLines, and steps are stored by add(). Scope, layout and phase
 * are shared in context_, so what a line means depends on the lines compiled before it.
 */
#include "progs/check/compiler.h"

#include <algorithm>

#include "store/error.h"
#include "survey/definitions.h"

namespace morvel::check {
namespace {

using survey::TableDef;
using Type = Token::Type;

// A deeper nesting of use lines is taken for a rule set that leads back to itself, which would
// otherwise recurse without end.
constexpr int kDeepestUse = 30;

// An error that already says where it arose.
struct PlacedError : Error {
    using Error::Error;
};

}  // namespace

Compiler::Compiler(const TableDef& table, const CompileOptions& options)
    : options_(options), book_(options.ruleBook()), context_{Layout(table), {}}, scope_(context_.scope) {
    describe(table);
}

// The messages are built before the layout is moved out, because they are made from context_. An
// unwanted one stays empty, which Checker::write passes over. Moving leaves the compiler spent, so
// it compiles one program.
Program Compiler::compile(std::span<const Line> lines, bool testsKeys) && {
    compileLines(lines);
    const bool isRegister = context_.layout.table().isRegister();
    const auto line = [this](bool wanted, const char* name) {
        return wanted ? Message(name, context_) : Message();
    };
    Message title = line(true, "{title}");
    Message outOfRange = line(testsKeys && !isRegister, "{row_out_of_range}");
    Message repeated = line(testsKeys, isRegister ? "{code_repeated}" : "{row_repeated}");
    return {std::move(context_.layout), std::move(title),     std::move(outOfRange),
            std::move(repeated),        std::move(rowSteps_), std::move(unitSteps_)};
}

void Compiler::describe(const TableDef& table) {
    const auto upTo = [](int last) {
        return Tokens{Token::number(1), Token::sign(".."), Token::number(last)};
    };
    scope_.bindText("table", table.code);
    scope_.bindText("noun", table.hasSchools() ? "学校" : table.isRegister() ? "单位" : "代码");
    scope_.bindText("brackets", table.hasSchools() ? "[]" : "()");
    scope_.bind("rows", upTo(table.rowCount()));
    scope_.bind("columns", upTo(table.columnCount()));
    scope_.bind("comprehensive", {Token::number(table.family == survey::Family::Comprehensive)});
    if (table.hasSchools()) {
        bindCodes(survey::registerDef(survey::registerOf(*table.kind, survey::Family::School)));
    }
    // This gets no block of its own, so that the names bound by "frame" stay visible to the
    // caller's lines.
    compileLines(book_.find("frame"));
}

void Compiler::bindCodes(const survey::RegisterDef& schools) {
    for (const auto& [name, field] :
         {std::pair{"categories", "lb"}, {"sponsors", "bb"}, {"locations", "cx"}}) {
        // A column with a fixed code leaves its name unbound.
        if (const survey::RegisterColumn& column = schools.columns[schools.positionOf(field)];
            column.fixedCode.isEmpty()) {
            scope_.bind(name, tokenize(column.accepted.join(u' ')));
        }
    }
}

void Compiler::compileLines(std::span<const Line> lines) {
    for (const Line& line : lines) {
        try {
            compileLine(line);
        } catch (const PlacedError& error) {
            // The place goes in front once, at the innermost line. On the way out each enclosing
            // use adds its own, and other lines pass the error on unchanged: an error at A,
            // reached by a use at B, reads "A: ... ← B". PlacedError has to be caught first, being
            // an Error itself.
            throw line.tokens[0].is("use") ? PlacedError(error.message() + " ← " + line.place) : error;
        } catch (const Error& error) {
            throw PlacedError(line.place + ": " + error.message());
        }
    }
}

void Compiler::compileBlock(std::span<const Line> lines) {
    const Scope::Block block(scope_);
    compileLines(lines);
}

void Compiler::compileLine(const Line& line) {
    static constexpr struct {
        const char* word;
        void (Compiler::*compile)(const Line&);
        bool takesBlock;
    } kStatements[] = {
        {"each", &Compiler::compileEach, true}, {"for", &Compiler::compileFor, true},
        {"when", &Compiler::compileWhen, true}, {"with", &Compiler::compileWith, true},
        {"let", &Compiler::compileLet, true},   {"default", &Compiler::compileLet, false},
        {"use", &Compiler::compileUse, false},  {"keep", &Compiler::compileKeep, false},
    };
    const auto statement =
        std::ranges::find_if(kStatements, [&line](const auto& each) { return line.tokens[0].is(each.word); });
    // A first word that is not in the table makes the line a rule, so a misspelt statement is read
    // as a rule too.
    const bool isRule = statement == std::end(kStatements);
    if (!line.block.empty() && (isRule || !statement->takesBlock)) {
        throw Error("此行之下不能有缩进的行");
    }
    isRule ? compileRule(line) : (this->*statement->compile)(line);
}

void Compiler::compileEach(const Line& line) {
    TokenReader in(line.tokens);
    in.take();
    // One each cannot stand inside another, so the steps of a block all land in the same list.
    if (context_.phase != Phase::None || (!in.sees("row") && !in.sees("unit"))) {
        throw Error("应为最外层的 each row 或 each unit");
    }
    context_.phase = in.take().is("row") ? Phase::Row : Phase::Unit;
    in.expectEnd();
    compileBlock(line.block);
    context_.phase = Phase::None;
}

void Compiler::compileFor(const Line& line) {
    TokenReader head(line.tokens);
    QStringList names;
    for (head.take(); names.isEmpty() || head.accept(":");) {
        names << head.take(Type::Word);
    }
    head.expect("in");
    // The items are resolved, the names in front are not. In "for a:b in" the items start at token
    // 2 * 2 + 1 = 5, after for, a, the colon, b and in.
    for (TokenReader in(scope_.resolve(line.tokens, 2 * names.size() + 1)); !in.atEnd();) {
        if (names.size() == 1 && in.sees(Type::Number)) {
            for (const Token& member : in.members()) {
                compileTurn(line, names, {member});
            }
            continue;
        }
        Tokens items;
        do {
            const bool isSum = in.sees("+", 1) || in.sees("-", 1);
            items.push_back(isSum ? Token::number(in.whole()) : in.take());
        } while (in.accept(":"));
        compileTurn(line, names, items);
    }
}

void Compiler::compileTurn(const Line& loop, const QStringList& names, const Tokens& items) {
    if (std::ssize(items) != names.size() || items[0].type == Type::Sign) {
        throw Error("“" + items[0].text + "”处的项数与名称数不符");
    }
    // Each turn has its own block, so names bound in one are gone in the next.
    const Scope::Block block(scope_);
    for (qsizetype at = 0; at < names.size(); ++at) {
        scope_.bind(names[at], {items[at]});
    }
    compileLines(loop.block);
}

void Compiler::compileLet(const Line& line) {
    TokenReader in(line.tokens);
    const bool isDefault = in.take().is("default");
    const QString name = in.take(Type::Word);
    in.expect("=");
    // A default yields to a binding already in sight, which lets a use line override it with an
    // argument.
    if (isDefault && scope_.find(name)) {
        return;
    }
    // With lines below it, a let holds for them alone; without, it lasts to the end of the
    // surrounding block.
    std::optional<Scope::Block> block;
    if (!line.block.empty()) {
        block.emplace(scope_);
    }
    // The value is resolved before the name is bound, so "let n = n + 1" reads the outer n.
    scope_.bind(name, scope_.resolve(line.tokens, 3));
    compileLines(line.block);
}

void Compiler::compileUse(const Line& line) {
    if (line.tokens.size() < 2 || ++depth_ > kDeepestUse) {
        throw Error(line.tokens.size() < 2 ? "此行不完整" : "规则引用了它自己");
    }
    // Arguments are resolved before the block opens and so mean what they mean to the caller. A
    // value runs up to the next word followed by "=": "a = 1 2 b = 3" gives a two tokens and b
    // one.
    TokenReader in(scope_.resolve(line.tokens, 2));
    const Scope::Block block(scope_);
    while (!in.atEnd()) {
        const QString name = in.take(Type::Word);
        in.expect("=");
        Tokens value;
        while (!in.atEnd() && !in.sees("=", 1)) {
            value.push_back(in.take());
        }
        scope_.bind(name, std::move(value));
    }
    compileLines(book_.find(line.tokens[1].text));
    --depth_;
}

void Compiler::compileKeep(const Line& line) {
    TokenReader in(scope_.resolve(line.tokens, 1));
    const QString name = in.take(Type::Word);
    in.expect("=");
    ExpressionReader reader(in, context_);
    Step step;
    step.condition.left = reader.value();
    if (step.condition.left.type != Value::Type::Sum) {
        throw Error("keep 只能记住一个和");
    }
    step.keptIn = context_.layout.keptSlot(name);
    add(std::move(step), in, reader);
}

void Compiler::compileWhen(const Line& line) {
    TokenReader in(scope_.resolve(line.tokens, 1));
    ExpressionReader reader(in, context_);
    Step step;
    step.condition = reader.condition();
    in.expectEnd();
    // A condition on neither figures nor texts is settled now and leaves no step. If it is false
    // its lines are not compiled at all, so mistakes in them go unreported.
    if (step.condition.readsFigures() || step.condition.readsTexts()) {
        add(std::move(step), in, reader, line.block);
    } else if (step.condition.holds({})) {
        compileBlock(line.block);
    }
}

void Compiler::compileWith(const Line& line) {
    TokenReader in(scope_.resolve(line.tokens, 1));
    ExpressionReader reader(in, context_);
    Step step;
    step.condition = reader.rowPresence();
    step.message = absenceOf(step.condition.left.sum.terms[0]);
    add(std::move(step), in, reader, line.block);
}

Message Compiler::absenceOf(const Term& row) {
    // The names are bound in a block of their own, so they serve this message and then vanish.
    const Scope::Block block(scope_);
    scope_.bindText("other", row.table->code);
    scope_.bindText("other_row", survey::rowCode(row.row));
    return Message("{row_absent}", context_);
}

void Compiler::compileRule(const Line& line) {
    TokenReader in(scope_.resolve(line.tokens));
    ExpressionReader reader(in, context_);
    Step step;
    step.condition = reader.condition();
    const QString pattern = in.atEnd() ? Message::usualPattern(step.condition) : in.take(Type::Text);
    step.message = Message(pattern, context_, &step.condition);
    // A rule on jgdm is dropped without that option, but has been read by then, so a faulty
    // condition or message is reported either way.
    if (options_.organisationCodes || !reader.fields().contains("jgdm")) {
        add(std::move(step), in, reader);
    }
}

void Compiler::add(Step step, const TokenReader& in, const ExpressionReader& reader,
                   std::span<const Line> block) {
    in.expectEnd();
    if (reader.fields().contains("bh")) {
        throw Error("规则中的编号应写作 row");
    }
    if (context_.phase == Phase::None) {
        throw Error("规则应在 each row 或 each unit 之下");
    }
    for (const TableDef* table : reader.tables()) {
        step.tables.push_back(context_.layout.indexOf(*table));
    }
    std::vector<Step>& steps = context_.phase == Phase::Row ? rowSteps_ : unitSteps_;
    // An index, not a reference to the step, because compiling the block appends to the same
    // vector and may move its elements. A step at 4 with two rules below it gets blockEnd 7;
    // without a block it gets 5.
    const std::size_t at = steps.size();
    steps.push_back(std::move(step));
    compileBlock(block);
    steps[at].blockEnd = steps.size();
}

}  // namespace morvel::check
