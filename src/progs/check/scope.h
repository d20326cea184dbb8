// The names that are bound where a line is compiled. A name stands for tokens, and the latest binding holds.
#pragma once

#include <vector>

#include "progs/check/rule_text.h"

namespace morvel::check {

class Scope {
public:
    // Forgets, when it ends, whatever was bound since it began.
    class Block {
    public:
        explicit Block(Scope& scope) : scope_(scope), size_(scope.bindings_.size()) {}
        Block(const Block&) = delete;
        ~Block() { scope_.bindings_.resize(size_); }

    private:
        Scope& scope_;
        std::size_t size_;
    };

    void bind(const QString& name, Tokens value);
    void bindText(const QString& name, const QString& text) { bind(name, {Token::quoted(text)}); }
    const Tokens* find(QStringView name) const;

    // The tokens from `first` on, with what the bound names stand for.
    Tokens resolve(const Tokens& tokens, std::size_t first = 0) const;

private:
    // A name and the tokens that it stands for.
    struct Binding {
        QString name;
        Tokens value;
    };

    std::vector<Binding> bindings_;
};

}  // namespace morvel::check
