/*
 * Turns a message template into GBK texts and the values that go between them. Writer expands the
 * slots in braces, nested ones included, and leaves a mark in the text for each value it sets
 * aside; the constructor then splits the text at the marks, so that print() only has to join the
 * pieces for the Facts at hand. Texts and values must stay in step: n values lie between n + 1
 * texts.
 */
#include "progs/check/message.h"

#include "progs/check/label.h"
#include "store/error.h"
#include "store/gbk.h"

namespace morvel::check {
namespace {

using Place = LabelStyle::Place;

constexpr int kDeepestNesting = 20;

bool isConstant(const Value& value) {
    return value.type == Value::Type::Sum && value.sum.terms.empty();
}

bool asksForZero(const Condition& rule) {
    return rule.type == Condition::Type::Compare && rule.accepted == kEqual && isConstant(rule.right) &&
           rule.right.sum.constant == 0;
}

// Gives the relation that holds once the rule is broken, so the opposite of what it accepts: a
// broken `>=` yields {below}. The default serves inequality, whose breach is equality.
QStringView brokenSign(unsigned accepted) {
    switch (accepted) {
        case kEqual:
            return u"{unequal}";
        case kGreater | kEqual:
            return u"{below}";
        case kLess | kEqual:
            return u"{above}";
        case kGreater:
            return u"<=";
        case kLess:
            return u">=";
        default:
            return u"=";
    }
}

QStringView startAt(Place place) {
    static constexpr QStringView kStarts[] = {u"{at_row}", u"{at_column}", u"{at_cell}", u"{at_other}"};
    return kStarts[static_cast<int>(place)];
}

}  // namespace

// Expands a template into text with a mark in the place of each value.
class Message::Writer {
public:
    // A template must hold no line break of its own, or the split would give more texts than the
    // values can separate.
    static constexpr QChar kValueMark = u'\n';

    Writer(Context& context, const Condition* rule, std::vector<Value>& values)
        : context_(context), rule_(rule), values_(values) {}

    QString expand(QStringView pattern) {
        // A slot that leads back to itself, such as a label that contains its own {L}, ends here
        // instead of exhausting the stack.
        if (++depth_ > kDeepestNesting) {
            throw Error("信息引用了它自己");
        }
        QString text;
        for (qsizetype open = pattern.indexOf(u'{'); open >= 0; open = pattern.indexOf(u'{')) {
            const qsizetype close = pattern.indexOf(u'}', open);
            // Covers both a missing brace, where close is -1, and an empty {}, so slot() can rely
            // on name[0].
            if (close <= open + 1) {
                throw Error("信息中的花括号不完整");
            }
            text += pattern.first(open);
            text += slot(pattern.sliced(open + 1, close - open - 1));
            pattern = pattern.sliced(close + 1);
        }
        --depth_;
        return text.append(pattern);
    }

    QString label(const Value& side) {
        if (side.label.isEmpty()) {
            return usualLabel(side, {placeOf(*rule_), expand(u"{brackets}"), asksForZero(*rule_)});
        }
        const QString label = expand(side.label);
        if (!spellsOut(label, side.sum)) {
            throw Error("“" + label + "”与规则的各项不符");
        }
        return label;
    }

private:
    QString slot(QStringView name) {
        if (rule_) {
            if (name == u"left" || name == u"right") {
                return mark(name == u"left" ? rule_->left : rule_->right);
            }
            if (name == u"L" || name == u"R") {
                return label(name == u"L" ? rule_->left : rule_->right);
            }
            if (name == u"sign" || name == u"at") {
                return expand(name == u"at" ? startAt(placeOf(*rule_)) : brokenSign(rule_->accepted));
            }
        }
        // Has to come after {L} and {R}, which are capitals themselves. {Below} is expanded as
        // {below} and then put in capitals; the marks survive that, and the values behind them are
        // not altered.
        if (name[0].isUpper()) {
            return slot(name.toString().toLower()).toUpper();
        }
        if (name == u"row" || name == u"unit") {
            return spell({Token::word(name == u"row" ? "bh" : context_.layout.table().codeField())});
        }
        const Tokens* bound = context_.scope.find(name);
        return bound ? spell(*bound) : spell(context_.scope.resolve(tokenize(name)));
    }

    QString spell(const Tokens& tokens) {
        if (tokens.size() == 1) {
            // A quoted text may hold slots of its own, so it is expanded in turn.
            if (tokens[0].type != Token::Type::Word) {
                return expand(tokens[0].text);
            }
            if (const survey::TableDef* table = context_.layout.tableNamed(tokens[0].text)) {
                return table->code;
            }
        }
        TokenReader in(tokens);
        Value value = ExpressionReader(in, context_).value();
        in.expectEnd();
        // A constant is known already and becomes plain text instead of a value: 300 is written as
        // 3, and a remainder of the division is dropped.
        return isConstant(value) ? QString::number(value.sum.constant / 100) : mark(std::move(value));
    }

    // Mark and value are produced together, from left to right, and this order is what pairs them
    // up again in print().
    QString mark(Value value) {
        values_.push_back(std::move(value));
        return kValueMark;
    }

    Context& context_;
    const Condition* rule_;
    std::vector<Value>& values_;
    int depth_ = 0;
};

Message::Message(const QString& pattern, Context& context, const Condition* rule) {
    const QString text = Writer(context, rule, values_).expand(pattern);
    for (const QStringView part : QStringView(text).split(Writer::kValueMark)) {
        texts_.push_back(gbk::encode(part));
    }
}

QString Message::usualPattern(const Condition& rule) {
    const bool ofFigures = rule.parts.empty() && !rule.readsTexts();
    if (!ofFigures) {
        throw Error("这条规则没有通常的信息，请在其后写出");
    }
    const bool inOther = placeOf(rule) == Place::OtherTable;
    if (rule.type == Condition::Type::Needs) {
        return inOther ? "{lacking_in_other}" : "{lacking}";
    }
    if (rule.type != Condition::Type::Compare) {
        return "{not_listed}";
    }
    // `x == 0` gets {not_zero}, while `x >= 0` and `x == 5` get {bounded}.
    if (isConstant(rule.right)) {
        return asksForZero(rule) ? "{not_zero}" : "{bounded}";
    }
    return inOther ? "{compared_with_other}" : "{compared}";
}

// Replaces what the line held. A Message without texts has no texts_[0], so isEmpty() has to be
// asked first.
void Message::print(const Facts& facts, std::string& line) const {
    line = texts_[0];
    for (std::size_t at = 0; at < values_.size(); ++at) {
        values_[at].print(facts, line);
        line += texts_[at + 1];
    }
}

}  // namespace morvel::check
