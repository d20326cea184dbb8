// Works out the words, blocks, conditions and table loops of a menu file (docs/menus.md). What remains are
// bars and their steps.
#pragma once

#include <QHash>

#include "menus/outline.h"
#include "survey/definitions.h"

namespace morvel::menus {

class Expander {
public:
    using Words = QHash<QString, QStringList>;

    // `shared` holds the blocks that `use` can name. Words given here win over those that a file sets.
    Expander(const survey::Kind& kind, const Outline& shared, Words words);

    Outline expand(const Outline& lines) { return expanded(lines, {}); }

private:
    // What a `prompt` line says: the text for a table number, and where it applies.
    struct Prompt {
        QString number;
        QString text;
        QStringList places;  // empty: everywhere
    };

    Outline expanded(const Outline& lines, const Words& locals);
    void expand(const Outline& lines, const Words& locals, Outline& out);
    void expandLine(const OutlineLine& line, const Words& locals, Outline& out);
    void use(const OutlineLine& line, const Words& locals, Outline& out);
    void addBars(const OutlineLine& line, const Words& locals, Outline& out);
    void addPrompt(const OutlineLine& line, const Words& locals);
    bool holds(const OutlineLine& line, const Words& locals) const;

    QStringList resolved(const OutlineLine& line, const QStringList& words, const Words& locals) const;
    survey::TableList tables(const OutlineLine& line, const QStringList& words) const;
    Words withTable(Words locals, const survey::TableDef& table) const;
    // Expands `lines` for `table`, whose loop then made the lines that come of them.
    Outline expandedFor(const Outline& lines, const Words& locals, const survey::TableDef& table);
    QString prompt(const QString& number, const QString& place) const;

    const survey::Kind& kind_;
    QHash<QString, const Outline*> blocks_;
    Words words_;
    std::vector<Prompt> prompts_;
    const survey::TableDef* loopTable_ = nullptr;
};

}  // namespace morvel::menus
