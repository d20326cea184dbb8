/*
 * Turns an outline containing verbs such as `if`, `use`, `for` and `bars` into a plain outline for
 * one kind. expand() settles the conditions and hands every other line to expandLine(), which
 * comes back to expand() for nested lines. `set` and `prompt` produce no lines but fill words_ and
 * prompts_, which last as long as the Expander, so they must come before the lines that rely on
 * them. Locals are passed down instead, take precedence over words_, and end with their block or
 * loop.
 */
#include "menus/expander.h"

#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <utility>

#include "menus/modules.h"

namespace morvel::menus {
namespace {

// A word that is wrong in a block may have come from the `use`, so the block's lines name it as well.
void markUse(Outline& lines, const QString& use) {
    for (OutlineLine& line : lines) {
        line.origin += " ← " + use;
        markUse(line.children, use);
    }
}

}  // namespace

using survey::Family;
using survey::TableDef;

Expander::Expander(const survey::Kind& kind, const Outline& shared, Words words)
    : kind_(kind), words_(std::move(words)) {
    // Inserting a whole map overwrites equal names, so the words of the kind win over those passed
    // in.
    words_.insert({{"t", {kind.letter}},
                   {"kf", {kind.folder}},
                   {"sign", {kind.sign}},
                   {"conditionForm", {conditionFormOf(kind)}}});
    for (const OutlineLine& block : shared) {
        if (block.head() != "define" || block.words.size() != 2 || blocks_.contains(block.words[1])) {
            block.fail("应为 define 和一个未用过的名称");
        }
        // Only a pointer to the children is kept, so the shared outline must outlive the Expander.
        blocks_.insert(block.words[1], &block.children);
    }
}

Outline Expander::expanded(const Outline& lines, const Words& locals) {
    Outline out;
    expand(lines, locals, out);
    return out;
}

void Expander::expand(const Outline& lines, const Words& locals, Outline& out) {
    // Remembers the last condition for a following `else`, which inverts it. Lines in between do
    // not reset it, and an `else` with no condition before it yields nothing, because this starts
    // as true.
    bool held = true;
    for (const OutlineLine& line : lines) {
        const QString verb = line.isPrompt ? QString() : line.head();
        if (verb == "if" || verb == "unless" || verb == "else") {
            held = verb == "else" ? !held : holds(line, locals) == (verb == "if");
            if (held) {
                // The children go straight into `out`, at the level of the condition itself, which
                // leaves no trace.
                expand(line.children, locals, out);
            }
        } else {
            expandLine(line, locals, out);
        }
    }
}

void Expander::expandLine(const OutlineLine& line, const Words& locals, Outline& out) {
    const QString verb = line.isPrompt ? QString() : line.head();
    if (verb == "set" && line.words.size() >= 2) {
        // The first value stays: a word passed to the constructor or set earlier is not replaced,
        // so `set` acts as a default.
        if (!words_.contains(line.words[1])) {
            words_.insert(line.words[1], resolved(line, line.words.mid(2), locals));
        }
    } else if (verb == "prompt") {
        addPrompt(line, locals);
    } else if (verb == "use") {
        use(line, locals, out);
    } else if (verb == "bars") {
        addBars(line, locals, out);
    } else if (verb == "for") {
        for (const TableDef* table : tables(line, resolved(line, line.words.mid(1), locals))) {
            std::ranges::move(expandedFor(line.children, locals, *table), std::back_inserter(out));
        }
    } else {
        // loopTable_ is the table of the innermost `for` or `bars` around the line, or null
        // outside of them.
        out.push_back({resolved(line, line.words, locals), line.isPrompt, expanded(line.children, locals),
                       line.origin, loopTable_});
    }
}

void Expander::use(const OutlineLine& line, const Words& locals, Outline& out) {
    const QString name = resolved(line, line.words.mid(1, 1), locals).value(0);
    const Outline* block = blocks_.value(name);
    if (!block) {
        line.fail("没有定义 " + name);
    }
    // The block also sees the caller's locals, with the given values laid over them.
    Words inner = locals;
    for (const QString& given : line.words.mid(2)) {
        if (!given.contains('=')) {
            line.fail("应为 名称=值：" + given);
        }
        // Values are resolved with the caller's locals, not with `inner`: in `a=1 b={a}`, b gets
        // the caller's a and not 1. Only the first "=" separates, so `x=a=b` sets x to "a=b".
        inner.insert(given.section('=', 0, 0), resolved(line, {given.section('=', 1)}, locals));
    }
    // A copy, because markUse() changes the origins and the shared block must stay unmarked for
    // its next use.
    Outline lines = *block;
    markUse(lines, line.origin);
    expand(lines, inner, out);
}

void Expander::addBars(const OutlineLine& line, const Words& locals, Outline& out) {
    const QStringList words = resolved(line, line.words.mid(1), locals);
    // With fewer than two words value() gives an empty string, so that case fails here too.
    if (words.value(words.size() - 2) != "as") {
        line.fail("应为 bars 表 as 场合");
    }
    const QString& place = words.last();
    QString openGroup;
    for (const TableDef* table : tables(line, words.first(words.size() - 2))) {
        // The group is the prompt for the first digit plus "X". Suppose only "2X" has one: tables
        // 21 and 22 go under a single group line, and 31 stands at the top level.
        const QString group = table->isRegister() ? QString() : prompt(table->number.left(1) + "X", place);
        if (!group.isEmpty() && group != openGroup) {
            out.push_back({{group}, true, {}, line.origin});
        }
        // While this is not empty, the last line of `out` is the open group, which is what makes
        // out.back() below correct. A table without a group resets it, so the next group opens a
        // new line.
        openGroup = group;

        const QString text = prompt(table->number, place);
        (group.isEmpty() ? out : out.back().children)
            .push_back({{text.isEmpty() ? table->label() + " " + table->title() : text},
                        true,
                        expandedFor(line.children, locals, *table),
                        line.origin,
                        table});
    }
}

void Expander::addPrompt(const OutlineLine& line, const Words& locals) {
    const QStringList words = resolved(line, line.words, locals);
    if (words.size() < 3 || (words.size() > 3 && words[3] != "in")) {
        line.fail("应为 prompt 表号 \"文字\" [in 场合...]");
    }
    // For `prompt 21 "text" in a b` the places are a and b. Without places the prompt applies
    // everywhere.
    prompts_.push_back({words[1], words[2], words.mid(4)});
}

bool Expander::holds(const OutlineLine& line, const Words& locals) const {
    const QStringList words = resolved(line, line.words, locals);
    // The test is made after resolving, so the value on the left must come to exactly one word;
    // none or several would move "in" from its position and fail.
    if (words.value(2) != "in") {
        line.fail("应为 " + line.head() + " 值 in 值...");
    }
    // An empty list after "in" is allowed and never holds.
    return words.mid(3).contains(words[1]);
}

// A word that is just "{name}" stands for all the words of that name, which may be none.
QStringList Expander::resolved(const OutlineLine& line, const QStringList& words, const Words& locals) const {
    static const QRegularExpression kSlot(R"(\{(\w+)\})");
    const auto valueOf = [&](const QString& name) {
        if (!locals.contains(name) && !words_.contains(name)) {
            line.fail("没有设定 " + name);
        }
        // A local hides a word of the same name in words_.
        return locals.value(name, words_.value(name));
    };
    QStringList result;
    for (const QString& word : words) {
        // If x stands for the words a and b, "{x}" yields two words, while "p{x}" yields the
        // single word "pa b". Looking for the first "}" at the very end sends "{x}{y}" down the
        // second path.
        if (word.startsWith('{') && word.indexOf('}') == word.size() - 1) {
            result << valueOf(word.mid(1).chopped(1));
            continue;
        }
        QString text;
        qsizetype done = 0;
        for (const QRegularExpressionMatch& slot : kSlot.globalMatch(word)) {
            text += word.mid(done, slot.capturedStart() - done) + valueOf(slot.captured(1)).join(' ');
            done = slot.capturedEnd();
        }
        result << text + word.mid(done);
    }
    return result;
}

survey::TableList Expander::tables(const OutlineLine& line, const QStringList& words) const {
    // The position is cast to Family below, so these names must keep the order of that enum.
    const auto index = QStringList{"school", "county", "comprehensive"}.indexOf(words.value(0));
    if (index < 0) {
        line.fail("应为 school、county 或 comprehensive");
    }
    const auto family = static_cast<Family>(index);
    survey::TableList list =
        words.contains("+11") ? tablesWithRegister(kind_, family) : tablesOf(kind_, family);
    // In `county -21 checked`, "-21" takes out table 21 and "checked" takes out the tables marked
    // unchecked.
    std::erase_if(list, [&](const TableDef* table) {
        return words.contains("-" + table->number) || (table->unchecked && words.contains("checked"));
    });
    return list;
}

Expander::Words Expander::withTable(Words locals, const TableDef& table) const {
    const auto logical = [](bool value) { return QStringList{value ? "true" : "false"}; };
    // These replace the same names from an outer loop. `first` compares addresses with the first
    // table of the whole family, so it is true for no table if the loop leaves that one out.
    locals.insert({{"n", {table.number}},
                   {"label", {table.label()}},
                   {"first", logical(tablesOf(kind_, table.family).front() == &table)},
                   {"continued", logical(table.continuesAt > 0)}});
    return locals;
}

Outline Expander::expandedFor(const Outline& lines, const Words& locals, const TableDef& table) {
    // The outer table is put back afterwards, so lines that follow a nested loop are again tied to
    // the table around them.
    const TableDef* outer = std::exchange(loopTable_, &table);
    Outline out = expanded(lines, withTable(locals, table));
    loopTable_ = outer;
    return out;
}

QString Expander::prompt(const QString& number, const QString& place) const {
    // The first match wins, so a prompt for a certain place must be declared before one for the
    // same number that applies everywhere.
    for (const Prompt& prompt : prompts_) {
        if (prompt.number == number && (prompt.places.isEmpty() || prompt.places.contains(place))) {
            return prompt.text;
        }
    }
    // Empty tells addBars() to open no group, or to fall back on the table's label and title.
    return {};
}

}  // namespace morvel::menus
