// The text of a menu file as a tree: a line's children are the lines indented under it, or those behind its
// colon.
#pragma once

#include <QStringList>
#include <vector>

namespace morvel::survey {
struct TableDef;
}

namespace morvel::menus {

struct OutlineLine {
    QStringList words;
    bool isPrompt = false;  // the first word stood in quotes
    std::vector<OutlineLine> children;
    QString origin;  // "file:line", then " ← file:line" for each `use` that led here
    const survey::TableDef* table = nullptr;  // the table of the loop that made the line, if any

    const QString& head() const { return words.first(); }
    [[noreturn]] void fail(const QString& what) const;
};

using Outline = std::vector<OutlineLine>;

Outline parseOutline(const QString& text, const QString& file);

}  // namespace morvel::menus
