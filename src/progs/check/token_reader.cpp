/*
 * Steps through a line's tokens with one index that only moves forward. The sees methods look
 * ahead without throwing, while peek and the methods that demand a token throw an Error that ends
 * the reading. Ranges and members are built on range, and that on whole.
 */
#include "progs/check/token_reader.h"

#include "store/error.h"

namespace morvel::check {

bool TokenReader::sees(Token::Type type, std::size_t ahead) const {
    // The bound is tested first, as peek would throw past the end.
    return next_ + ahead < tokens_.size() && peek(ahead).type == type;
}

bool TokenReader::sees(const char* spelling, std::size_t ahead) const {
    return next_ + ahead < tokens_.size() && peek(ahead).is(spelling);
}

const Token& TokenReader::peek(std::size_t ahead) const {
    if (next_ + ahead >= tokens_.size()) {
        throw Error("此行不完整");
    }
    return tokens_[next_ + ahead];
}

Token TokenReader::take() {
    Token token = peek();
    ++next_;
    return token;
}

QString TokenReader::take(Token::Type type) {
    if (!sees(type)) {
        fail(type == Token::Type::Number ? "数字" : type == Token::Type::Text ? "带引号的文字" : "名称");
    }
    return take().text;
}

bool TokenReader::accept(const char* spelling) {
    const bool seen = sees(spelling);
    next_ += seen;
    return seen;
}

void TokenReader::expect(const char* spelling) {
    if (!accept(spelling)) {
        fail(spelling);
    }
}

void TokenReader::expectEnd() const {
    if (!atEnd()) {
        fail("行尾");
    }
}

int TokenReader::whole() {
    // Works from left to right: "4+2-1" gives 6, then 5. A sign with no number behind it is an
    // error.
    int value = take(Token::Type::Number).toInt();
    while (sees("+") || sees("-")) {
        const int sign = take().is("+") ? 1 : -1;
        value += sign * take(Token::Type::Number).toInt();
    }
    return value;
}

Range TokenReader::range() {
    const int first = whole();
    // A lone number is a range of one, so "4" gives 4..4.
    const int last = accept("..") ? whole() : first;
    if (last < first) {
        throw Error(QString("范围 %1..%2 是空的").arg(first).arg(last));
    }
    return {first, last};
}

std::vector<Range> TokenReader::ranges() {
    std::vector<Range> list{range()};
    // No separator is needed: "1..3 7" gives 1..3 and 7..7.
    while (sees(Token::Type::Number)) {
        list.push_back(range());
    }
    return list;
}

Tokens TokenReader::members() {
    Tokens list;
    do {
        // "06" alone is taken as it stands, while "6..8" is worked out and gives new tokens for 6,
        // 7 and 8.
        if (sees(Token::Type::Number) && !sees("..", 1) && !sees("+", 1) && !sees("-", 1)) {
            list.push_back(take());
            continue;
        }
        const auto [first, last] = range();
        for (int member = first; member <= last; ++member) {
            list.push_back(Token::number(member));
        }
    } while (sees(Token::Type::Number));
    return list;
}

void TokenReader::fail(const QString& expected) const {
    // The end is tested first, or peek would throw its own, less exact error.
    throw Error((atEnd() ? "行尾" : "“" + peek().text + "”") + "处应为" + expected);
}

}  // namespace morvel::check
