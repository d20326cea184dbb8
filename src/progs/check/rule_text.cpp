/*
 * Splits rule text into lines of tokens and nests them by indentation. parseRules() takes the
 * lines in order, tokenize() cuts each one up, and place() hangs it into the tree through a stack
 * of the blocks still open. Errors from either gain the file and line on their way out.
 */
#include "progs/check/rule_text.h"

#include <QStringList>

#include "store/error.h"

namespace morvel::check {
namespace {

// A single dot joins two words, as in "register.xz"; two of them make a range.
bool continuesWord(QStringView text, qsizetype at) {
    const bool joins = text[at] == u'.' && at + 1 < text.size() && text[at + 1].isLetter();
    return text[at].isLetterOrNumber() || text[at] == u'_' || joins;
}

// Cuts the first token off the text, which must not be empty or begin with a blank.
Token takeToken(QStringView& text) {
    const auto take = [&text](Token::Type type, qsizetype length) {
        Token token{type, text.first(length).toString()};
        text = text.sliced(length);
        return token;
    };
    if (text[0] == u'"') {
        const qsizetype close = text.indexOf(u'"', 1);
        if (close < 0) {
            throw Error("引号没有结束");
        }
        return Token::quoted(take(Token::Type::Text, close + 1).text.sliced(1, close - 1));
    }
    // Tried before the single signs, or `>=` would fall apart into `>` and `=`.
    for (const QStringView sign : {u"..", u"==", u"!=", u">=", u"<="}) {
        if (text.startsWith(sign)) {
            return take(Token::Type::Sign, 2);
        }
    }
    if (!text[0].isLetterOrNumber()) {
        return take(Token::Type::Sign, 1);
    }
    const bool isNumber = text[0].isDigit();
    qsizetype end = 1;
    while (end < text.size() && (isNumber ? text[end].isDigit() : continuesWord(text, end))) {
        ++end;
    }
    return take(isNumber ? Token::Type::Number : Token::Type::Word, end);
}

struct OpenBlock {
    qsizetype indent;
    std::vector<Line>* lines;
};

// The stack holds pointers into the tree. They stay valid because a list grows only after the
// blocks beneath it are popped. Indents of 0, 4, 0 work; with 0, 4, 2 the 4 is popped and the line
// fails, since 2 is not 0. An indented first line fails too, having no line to belong to.
void place(Line line, qsizetype indent, std::vector<OpenBlock>& open) {
    if (indent > open.back().indent && !open.back().lines->empty()) {
        open.push_back({indent, &open.back().lines->back().block});
    }
    while (indent < open.back().indent) {
        open.pop_back();
    }
    if (indent != open.back().indent) {
        throw Error("缩进与上面的行不齐");
    }
    open.back().lines->push_back(std::move(line));
}

}  // namespace

Tokens tokenize(QStringView text) {
    Tokens tokens;
    // A # ends the line except within quotes, which takeToken() consumes whole.
    for (text = text.trimmed(); !text.isEmpty() && text[0] != u'#'; text = text.trimmed()) {
        tokens.push_back(takeToken(text));
    }
    return tokens;
}

std::vector<Line> parseRules(const QString& file, const QString& text) {
    std::vector<Line> lines;
    std::vector<OpenBlock> open{{0, &lines}};
    int number = 0;
    for (const QString& source : text.split(u'\n')) {
        const QString where = file + u':' + QString::number(++number);
        try {
            if (Tokens tokens = tokenize(source); !tokens.empty()) {
                place({std::move(tokens), {}, where}, source.indexOf(source.trimmed()), open);
            }
        } catch (const Error& error) {
            throw Error(where + ": " + error.message());
        }
    }
    return lines;
}

}  // namespace morvel::check
