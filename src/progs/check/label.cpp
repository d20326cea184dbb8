/*
 * Turns the terms of a sum into a label, and a label back into terms. usualLabel() writes the
 * first kind in a LabelStyle, whose place placeOf() finds from the forms of the terms. spellsOut()
 * goes the other way: it expands the abbreviations of a given label into Spelt entries and
 * compares them with the sum one by one.
 */
#include "progs/check/label.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>

#include "store/decimal.h"
#include "store/error.h"
#include "survey/table_def.h"

namespace morvel::check {
namespace {

using Place = LabelStyle::Place;

QString cellLabel(const Term& term, const QString& brackets) {
    return brackets.left(1) + QString::number(term.row) + u',' + QString::number(term.column) +
           brackets.right(1);
}

// The same cell of several tables, added up.
bool isSplit(const std::vector<Term>& terms) {
    // The tables' codes can be joined before a single cell only if every term adds the same row
    // and column: pxj42 and pxj43 at (3,1) give "pxj42+pxj43->行列(3,1)".
    return terms.size() > 1 && std::ranges::all_of(terms, [&first = terms[0]](const Term& term) {
               return term.table && term.sign > 0 && term.row == first.row && term.column == first.column;
           });
}

QString splitLabel(const std::vector<Term>& terms) {
    QStringList tables;
    for (const Term& term : terms) {
        tables << term.table->code;
    }
    return tables.join(u'+') + "->行列" + cellLabel(terms[0], "()");
}

QString termLabel(const Term& term, const Term* previous, const LabelStyle& style) {
    // Such a term has no line or cell that a reader would recognise, so the rule must bring its
    // own message.
    if (term.form == Term::Form::Named) {
        throw Error("这条规则没有通常的信息，请在其后写出");
    }
    const bool isColumn = term.form == Term::Form::Column;
    // The prefix is left out while the table stays the same, which makes "列2+3" and not "列2+列3".
    const bool continues = previous && previous->table == term.table;
    if (isColumn || style.place == Place::Column) {
        return (continues ? "" : isColumn ? "列" : "行") + QString::number(isColumn ? term.column : term.row);
    }
    const QString owner = term.table ? term.table->code + "->行列" : "行列";
    return (continues ? "" : owner) +
           cellLabel(term, style.place == Place::OtherTable ? "()" : style.brackets);
}

QString sumLabel(const Sum& sum, const LabelStyle& style) {
    if (isSplit(sum.terms)) {
        return splitLabel(sum.terms);
    }
    QString label;
    const Term* previous = nullptr;
    for (const Term& term : sum.terms) {
        // A minus is always written, even before the first term. A plus stands only between terms,
        // and not at all between cells in the plusless style.
        if (term.sign < 0 || (previous && !(style.plusless && style.place == Place::Cells))) {
            label += term.sign < 0 ? u'-' : u'+';
        }
        label += termLabel(term, previous, style);
        previous = &term;
    }
    // A sum without terms still shows its constant, even 0, so that no label is empty.
    if (sum.constant != 0 || !previous) {
        label += (previous && sum.constant > 0 ? "+" : "") + Decimal::fromHundredths(sum.constant).toString();
    }
    return label;
}

// A term as far as a label shows it: a row or column alone stands in `row`.
struct Spelt {
    int sign;
    int row;
    int column;
    bool operator==(const Spelt&) const = default;
};

// "2+3+..+9-10"
std::vector<Spelt> speltLines(QString label) {
    static const QRegularExpression noise("[^-+.0-9]");
    static const QRegularExpression gap(R"(\+?\.\.\+?)");
    static const QRegularExpression item(R"((-?)(\d+)(?:~(\d+))?)");
    std::vector<Spelt> lines;
    // With the noise gone no "~" can be left, so it is free to mark a range. "2+3+..+9-10" becomes
    // "2+3~9-10", which gives 2, then 3 to 9, then 10 with a minus.
    for (auto items = item.globalMatch(label.remove(noise).replace(gap, "~")); items.hasNext();) {
        const QRegularExpressionMatch match = items.next();
        const int first = match.captured(2).toInt();
        // Without a second number the capture reads as 0, and max leaves just the first line.
        for (int line = first; line <= std::max(first, match.captured(3).toInt()); ++line) {
            lines.push_back({match.captured(1).isEmpty() ? 1 : -1, line, 0});
        }
    }
    return lines;
}

// "(1,3)-(14,3)", "[3-11、13,6]"
std::vector<Spelt> speltCells(QString label) {
    // Must go before the cells are matched, or the hyphen of "->" would count as a minus.
    static const QRegularExpression owner("[a-z]+[0-9]*->");
    static const QRegularExpression cell(R"((-?)[^-+0-9]*[\[(]([^,\[\]()]+),([^\[\]()]+)[\])])");
    // Inside brackets a hyphen means a range, not a minus: "3-11、13" becomes "3..11+13".
    const auto members = [](QString list) { return speltLines(list.replace("-", "..").replace("、", "+")); };
    std::vector<Spelt> cells;
    for (auto groups = cell.globalMatch(label.remove(owner)); groups.hasNext();) {
        const QRegularExpressionMatch match = groups.next();
        for (const Spelt& row : members(match.captured(2))) {
            for (const Spelt& column : members(match.captured(3))) {
                // speltLines() puts every number in row, hence column.row.
                cells.push_back({match.captured(1).isEmpty() ? 1 : -1, row.row, column.row});
            }
        }
    }
    return cells;
}

}  // namespace

Place placeOf(const Condition& condition) {
    const auto has = [&condition](Term::Form form) {
        return std::ranges::any_of(
            std::array{&condition.left.sum, &condition.left.divisor, &condition.right.sum,
                       &condition.right.divisor},
            [form](const Sum* sum) { return std::ranges::count(sum->terms, form, &Term::form) > 0; });
    };
    // The order matters where forms are mixed: a column of the record outweighs another table's
    // cell, which outweighs a cell of the own table.
    if (has(Term::Form::Column)) {
        return Place::Row;
    }
    if (has(Term::Form::OtherCell)) {
        return Place::OtherTable;
    }
    return has(Term::Form::Cell) ? Place::Cells : Place::Column;
}

QString usualLabel(const Value& value, const LabelStyle& style) {
    const QString label = sumLabel(value.sum, style);
    return value.type == Value::Type::Quotient ? label + u'/' + sumLabel(value.divisor, style) : label;
}

bool spellsOut(const QString& label, const Sum& sum) {
    // Only cells are written with a comma, so it decides how to read the label.
    const bool ofCells = label.contains(u',');
    std::vector<Spelt> terms;
    for (const Term& term : sum.terms) {
        const int line = term.form == Term::Form::Column ? term.column : term.row;
        terms.push_back(ofCells ? Spelt{term.sign, term.row, term.column} : Spelt{term.sign, line, 0});
    }
    // Order and repeats count: "列3+2" does not spell out x2+x3.
    return terms == (ofCells ? speltCells(label) : speltLines(label));
}

}  // namespace morvel::check
