// A rule file as a tree of lines, each a list of tokens. docs/checks.md describes the language.
#pragma once

#include <QString>
#include <vector>

namespace morvel::check {

struct Token {
    enum class Type { Word, Number, Text, Sign };

    static Token word(const QString& text) { return {Type::Word, text}; }
    static Token number(int value) { return {Type::Number, QString::number(value)}; }
    static Token quoted(const QString& text) { return {Type::Text, text}; }
    static Token sign(const QString& text) { return {Type::Sign, text}; }

    // Whether this is the keyword or sign; a quoted text never is.
    bool is(const char* spelling) const { return type != Type::Text && text == QLatin1String(spelling); }

    Type type;
    QString text;
};

using Tokens = std::vector<Token>;

struct Line {
    Tokens tokens;  // never empty
    std::vector<Line> block;
    QString place;  // "data/pz/checks/pxj2.rules:7"
};

Tokens tokenize(QStringView text);
std::vector<Line> parseRules(const QString& file, const QString& text);

}  // namespace morvel::check
