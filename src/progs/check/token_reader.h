// Reads a line's tokens from left to right, and the whole numbers and lists among them.
#pragma once

#include <vector>

#include "progs/check/rule_text.h"

namespace morvel::check {

// A run of whole numbers, both ends included.
struct Range {
    int first;
    int last;
};

class TokenReader {
public:
    explicit TokenReader(Tokens tokens) : tokens_(std::move(tokens)) {}

    bool atEnd() const { return next_ >= tokens_.size(); }
    bool sees(Token::Type type, std::size_t ahead = 0) const;
    bool sees(const char* spelling, std::size_t ahead = 0) const;
    const Token& peek(std::size_t ahead = 0) const;

    Token take();
    QString take(Token::Type type);
    // Takes the keyword or sign if it comes next.
    bool accept(const char* spelling);
    void expect(const char* spelling);
    void expectEnd() const;

    int whole();  // "4", "4+2-1"
    Range range();
    std::vector<Range> ranges();  // at least one
    // The members of ranges(). A number that stands alone keeps its spelling, as the code "06" must.
    Tokens members();

    [[noreturn]] void fail(const QString& expected) const;

private:
    Tokens tokens_;
    std::size_t next_ = 0;
};

}  // namespace morvel::check
