/*
 * Keeps bound names on a stack and puts their tokens in place of the names in a line. bind() adds
 * on top, find() looks from the top down so that an inner binding hides an outer one, and a Block
 * cuts the stack back when it ends.
 */
#include "progs/check/scope.h"

#include <algorithm>

#include "progs/check/token_reader.h"

namespace morvel::check {
namespace {

bool isArithmetic(const Tokens& tokens) {
    return tokens.size() > 1 && tokens.size() % 2 == 1 &&
           std::ranges::all_of(tokens, [&](const Token& token) {
               const bool odd = (&token - tokens.data()) % 2 == 1;
               return odd ? token.is("+") || token.is("-") : token.type == Token::Type::Number;
           });
}

// A name stands for itself where it is being bound, called as in "r(2)", or asked for as in "has sponsors".
bool isLiteral(const Tokens& tokens, std::size_t at) {
    const auto followedBy = [&](const char* spelling) {
        return at + 1 < tokens.size() && tokens[at + 1].is(spelling);
    };
    // `=` is a token apart from `==`, so a name that is compared is still replaced, as is one in
    // `has name row`.
    return followedBy("=") || followedBy("(") || (at > 0 && tokens[at - 1].is("has") && !followedBy("row"));
}

}  // namespace

void Scope::bind(const QString& name, Tokens value) {
    // Worked out now, so that "9-name" cannot come to mean "9-2+1".
    if (isArithmetic(value)) {
        // With name bound to 2+1, it holds 3, and 9-name gives 6, not 8.
        value = {Token::number(TokenReader(value).whole())};
    }
    bindings_.push_back({name, std::move(value)});
}

// The pointer is good until the next bind() or the end of a Block.
const Tokens* Scope::find(QStringView name) const {
    for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
        if (binding->name == name) {
            return &binding->value;
        }
    }
    return nullptr;
}

Tokens Scope::resolve(const Tokens& tokens, std::size_t first) const {
    Tokens resolved;
    resolved.reserve(tokens.size());
    for (std::size_t at = first; at < tokens.size(); ++at) {
        const bool isName = tokens[at].type == Token::Type::Word && !isLiteral(tokens, at);
        if (const Tokens* value = isName ? find(tokens[at].text) : nullptr) {
            // What is put in is not looked up again, so a name bound to itself cannot loop.
            resolved.insert(resolved.end(), value->begin(), value->end());
        } else {
            resolved.push_back(tokens[at]);
        }
    }
    return resolved;
}

}  // namespace morvel::check
