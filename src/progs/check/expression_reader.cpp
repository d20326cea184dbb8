/*
 * Reads a condition by recursive descent: "or" binds loosest, then "and", then "not", and below
 * them stand "has" and single relations between values. Each figure or text asks the context's
 * Layout for its slot as it is read, so reading a rule also extends the layout by which its facts
 * are found later. Other tables and fields that are named along the way are collected in tables_
 * and fields_. Input that does not fit the phase or the types ends in an Error.
 */
#include "progs/check/expression_reader.h"

#include "store/error.h"
#include "store/gbk.h"

namespace morvel::check {

using survey::TableDef;
using Type = Token::Type;

Condition ExpressionReader::condition() {
    return joined(Condition::Type::Any, "or", &ExpressionReader::conjunction);
}

Condition ExpressionReader::conjunction() {
    return joined(Condition::Type::All, "and", &ExpressionReader::negation);
}

// Gives back a lone part as it is, without a wrapper. "a or b or c" becomes one condition with
// three parts, not a nested pair.
Condition ExpressionReader::joined(Condition::Type type, const char* word,
                                   Condition (ExpressionReader::*part)()) {
    Condition first = (this->*part)();
    if (!in_.sees(word)) {
        return first;
    }
    Condition whole;
    whole.type = type;
    whole.parts.push_back(std::move(first));
    while (in_.accept(word)) {
        whole.parts.push_back((this->*part)());
    }
    return whole;
}

Condition ExpressionReader::negation() {
    if (!in_.accept("not")) {
        return in_.accept("has") ? existence() : relation();
    }
    Condition opposite;
    opposite.type = Condition::Type::Not;
    // Calls itself, so "not not a" works, and takes in no more than the next relation: "not a and
    // b" means "(not a) and b".
    opposite.parts.push_back(negation());
    return opposite;
}

Condition ExpressionReader::existence() {
    // Looks one word past the name, since only "row" tells a table's row from a plain name.
    if (in_.sees("row", 1)) {
        return rowPresence();
    }
    const QString name = in_.take(Type::Word);
    Condition known;
    // The answer is settled while reading, not per record. A known name gives 1, which is greater
    // than the empty right side's 0; an unknown one gives 0 and fails.
    known.left.sum.constant = context_.scope.find(name) || context_.layout.table().hasField(name);
    known.accepted = kGreater;
    return known;
}

Condition ExpressionReader::rowPresence() {
    const TableDef& other = otherTable();
    in_.expect("row");
    const int row = in_.whole();
    Condition present;
    // Compares the row's presence slot with an empty sum, so the condition holds when the slot is
    // above 0. As a Named term it has no usual label, but it still carries the row and table.
    present.left.sum.terms = {{Term::Form::Named, context_.layout.presenceSlot(other, row), row, 0, &other}};
    present.accepted = kGreater;
    return present;
}

Condition ExpressionReader::relation() {
    Condition condition;
    condition.left = value();
    // The left side fixes the kind of the whole relation: texts may use "begins", numbers "needs",
    // and the right side must match.
    const bool ofTexts = condition.left.type == Value::Type::Text;
    if (in_.sees("in") || in_.sees("not")) {
        readList(condition);
        return condition;
    }
    if (in_.accept(ofTexts ? "begins" : "needs")) {
        condition.type = ofTexts ? Condition::Type::Begins : Condition::Type::Needs;
    } else {
        condition.accepted = comparison();
    }
    if (ofTexts) {
        condition.right.type = Value::Type::Text;
        // Read by text() and not by value(), so a bare 12 on the right of a text counts as the
        // literal "12" and not as a figure.
        condition.right.text = text();
    } else if (condition.right = value(); condition.right.type == Value::Type::Text) {
        throw Error("数值不能与文字比较");
    }
    return condition;
}

void ExpressionReader::readList(Condition& condition) {
    condition.type = in_.accept("not") ? Condition::Type::NotIn : Condition::Type::In;
    in_.expect("in");
    if (condition.left.type != Value::Type::Text) {
        condition.ranges = in_.ranges();
        return;
    }
    for (const Token& code : in_.members()) {
        condition.codes.push_back(code.text.toStdString());
    }
}

// Turns a sign into the mask of outcomes it allows: ">=" gives 4 | 2 = 6, and "!=" gives 1 | 4 =
// 5.
unsigned ExpressionReader::comparison() {
    static constexpr std::pair<const char*, unsigned> kSigns[] = {
        {"==", kEqual},         {"!=", kLess | kGreater}, {">=", kGreater | kEqual},
        {"<=", kLess | kEqual}, {">", kGreater},          {"<", kLess},
    };
    for (const auto& [sign, accepted] : kSigns) {
        if (in_.accept(sign)) {
            return accepted;
        }
    }
    in_.fail("比较符");
}

Value ExpressionReader::value() {
    Value value;
    if (in_.accept("length")) {
        value.type = Value::Type::Length;
        in_.expect("(");
        value.text = text();
        in_.expect(")");
    } else if (seesText()) {
        value.type = Value::Type::Text;
        value.text = text();
    } else {
        // Whole sums stand on both sides of the slash, unlike in ordinary arithmetic: x1+x2/x3
        // means (x1+x2)/x3, and x1/x2+x3 means x1/(x2+x3).
        value.sum = sum();
        if (in_.accept("/")) {
            value.type = Value::Type::Quotient;
            value.divisor = sum();
        }
        if (in_.accept("as")) {
            value.label = in_.take(Type::Text);
        }
    }
    return value;
}

// A word is taken as a text only if it can be nothing else. Kept names, lines and table names
// therefore win over a field of the same name, and a bare number is a figure.
bool ExpressionReader::seesText() const {
    if (!in_.sees(Type::Word)) {
        return in_.sees(Type::Text);
    }
    const QString& word = in_.peek().text;
    const bool isNamedFigure = in_.sees("row") || in_.sees("lowest") || context_.layout.keeps(word);
    return !isNamedFigure && !seesLine() && !context_.layout.tableNamed(word);
}

Text ExpressionReader::text() {
    Text text;
    if (in_.sees(Type::Text) || in_.sees(Type::Number)) {
        // Encoded once here, because cuts count characters by their GBK bytes.
        text.literal = gbk::encode(in_.take().text);
    } else if (in_.accept("trim")) {
        in_.expect("(");
        text = this->text();
        // Added after the cuts read inside the brackets, so those apply first and the trim
        // afterwards. A cut that follows the closing bracket comes later still.
        text.cuts.push_back(Text::kTrim);
        in_.expect(")");
    } else {
        const QString name = in_.take(Type::Word);
        // Keeps what follows the last dot, so "register.name" looks up "name", while the prefix
        // sends the search to the register table.
        fields_ << name.section(u'.', -1);
        text.slot = context_.layout.textSlot({fields_.last(), name.startsWith("register.")});
    }
    if (in_.accept("[")) {
        text.cuts.emplace_back(in_.range());
        in_.expect("]");
    }
    return text;
}

Sum ExpressionReader::sum() {
    Sum sum;
    readTerms(sum, 1);
    while (in_.sees("+") || in_.sees("-")) {
        readTerms(sum, in_.take().is("+") ? 1 : -1);
    }
    return sum;
}

// One item can bring several terms, and each gets the sign: "- x2..x4" subtracts all three
// columns.
void ExpressionReader::readTerms(Sum& sum, int sign) {
    std::vector<Term> terms;
    if (in_.sees(Type::Number)) {
        // Figures are hundredths, so a written 5 has to become 500.
        sum.constant += sign * in_.take().text.toLongLong() * 100;
    } else if (in_.sees(Type::Word) && context_.layout.keeps(in_.peek().text)) {
        terms = {{Term::Form::Named, context_.layout.keptSlot(in_.take().text)}};
    } else if (in_.sees("row") || in_.sees("lowest")) {
        // Checked before the word is taken, since the message quotes it.
        require(Phase::Row, in_.peek().text);
        terms = {{Term::Form::Named, in_.take().is("row") ? Layout::kRowSlot : Layout::kLowestSlot}};
    } else {
        terms = seesLine() ? lines() : cells();
    }
    for (Term& term : terms) {
        term.sign = sign;
        sum.terms.push_back(term);
    }
}

// A line is a column of the record, "x3" or "x(2+1)", or a row in the column in hand, "r3".
bool ExpressionReader::seesLine() const {
    if (!in_.sees(Type::Word)) {
        return false;
    }
    const QString& word = in_.peek().text;
    // A lone letter counts only with a bracket behind it; otherwise it may be the name of a field.
    return (word[0] == u'x' || word[0] == u'r') && (word.size() > 1 ? word[1].isDigit() : in_.sees("(", 1));
}

// Both ends of a range must bear the same letter, so "x2..r4" fails at the second.
int ExpressionReader::line(QChar letter) {
    if (!seesLine() || in_.peek().text[0] != letter) {
        in_.fail(letter);
    }
    const QString word = in_.take().text;
    if (word.size() > 1) {
        return word.sliced(1).toInt();
    }
    in_.expect("(");
    const int number = in_.whole();
    in_.expect(")");
    return number;
}

std::vector<Term> ExpressionReader::lines() {
    const QChar letter = in_.peek().text[0];
    // Columns belong to the record in hand, rows to the whole unit, so the letter decides the
    // phase.
    require(letter == u'x' ? Phase::Row : Phase::Unit, in_.peek().text);
    const int first = line(letter);
    const int last = in_.accept("..") ? line(letter) : first;
    const Tokens* inHand = context_.scope.find(u"c");
    if (last < first || (letter == u'r' && !inHand)) {
        throw Error(last < first ? "范围是空的" : "r 只能用在 for c in 之下");
    }
    std::vector<Term> terms;
    for (int number = first; number <= last; ++number) {
        if (letter == u'x') {
            terms.push_back({Term::Form::Column, context_.layout.columnSlot(number), 0, number});
        } else {
            // Reading uses up tokens, so each row starts a new reader at the beginning of c.
            const int column = TokenReader(*inHand).whole();
            terms.push_back({Term::Form::Row, context_.layout.cellSlot(number, column), number, column});
        }
    }
    return terms;
}

std::vector<Term> ExpressionReader::cells() {
    std::vector<const TableDef*> owners;
    // Several tables may stand before one bracket, and each contributes the same cells.
    while (in_.sees(Type::Word)) {
        owners.push_back(&otherTable());
    }
    in_.expect("[");
    if (owners.empty()) {
        require(Phase::Unit, "[行,列]");
        // A null owner stands for the rule's own table and lets the loops below run once for it.
        owners.push_back(nullptr);
    }
    const Tokens rows = in_.members();
    in_.expect(",");
    const Tokens columns = in_.members();
    in_.expect("]");

    Layout& layout = context_.layout;
    std::vector<Term> terms;
    // Goes by table, then row, then column: rows 1, 2 and columns 3, 4 give (1,3), (1,4), (2,3),
    // (2,4). spellsOut() compares labels in this order.
    for (const TableDef* owner : owners) {
        for (const Token& rowToken : rows) {
            for (const Token& columnToken : columns) {
                const int row = rowToken.text.toInt();
                const int column = columnToken.text.toInt();
                const int slot =
                    owner ? layout.otherCellSlot(*owner, row, column) : layout.cellSlot(row, column);
                terms.push_back({owner ? Term::Form::OtherCell : Term::Form::Cell, slot, row, column, owner});
            }
        }
    }
    return terms;
}

const TableDef& ExpressionReader::otherTable() {
    const TableDef* table = in_.sees(Type::Word) ? context_.layout.tableNamed(in_.peek().text) : nullptr;
    if (!table) {
        in_.fail("表名");
    }
    in_.take();
    // Listed at each mention, so a table named twice appears twice.
    return *tables_.emplace_back(table);
}

void ExpressionReader::require(Phase phase, const QString& what) const {
    if (context_.phase != phase) {
        throw Error(what + (phase == Phase::Row ? " 只能用在 each row 之下" : " 只能用在 each unit 之下"));
    }
}

}  // namespace morvel::check
