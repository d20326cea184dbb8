/*
 * Turns a menu text into a tree, with depth taken from indentation and from the colon and
 * semicolons within a line. parseOutline drops blank lines and those starting with #, has
 * parseLine cut up the others, and hangs each result below the latest line of the level above.
 * Errors leave through OutlineLine::fail, which puts the line's origin before the message.
 */
#include "menus/outline.h"

#include <QRegularExpression>

#include "store/error.h"

namespace morvel::menus {
namespace {

// "head: first; second" gives a line with two children.
OutlineLine parseLine(const QString& text, const QString& origin) {
    static const QRegularExpression kWord(R"re("([^"]*)"|[:;"]|[^\s:;"]+)re");
    OutlineLine line{.origin = origin};
    OutlineLine* current = &line;
    for (const QRegularExpressionMatch& match : kWord.globalMatch(text)) {
        const QString word = match.captured();
        // A colon is accepted on the line itself and a semicolon on a child, so "a: b; c" makes b
        // and c children of a, while a second colon or an empty part is refused.
        if (word == (current == &line ? ":" : ";") && !current->words.isEmpty()) {
            current = &line.children.emplace_back(OutlineLine{.origin = origin});
        } else if (word == ":" || word == ";" || word == "\"") {
            line.fail("多余的 " + word);
        } else {
            const bool quoted = word.startsWith('"');
            current->isPrompt |= quoted && current->words.isEmpty();
            current->words << (quoted ? match.captured(1) : word);
        }
    }
    if (current->words.isEmpty()) {
        line.fail("行末缺少内容");
    }
    return line;
}

}  // namespace

void OutlineLine::fail(const QString& what) const {
    throw Error(origin + ": " + what);
}

Outline parseOutline(const QString& text, const QString& file) {
    constexpr int kIndent = 4;
    Outline top;
    int number = 0;
    for (const QString& raw : text.split('\n')) {
        ++number;
        const QString content = raw.trimmed();
        if (content.isEmpty() || content.startsWith('#')) {
            continue;
        }
        OutlineLine line = parseLine(content, file + ":" + QString::number(number));
        Outline* siblings = &top;
        // Eight spaces go down twice, through the latest line and its latest child; six leave a
        // rest of two and fail.
        for (auto indent = raw.indexOf(content); indent > 0; indent -= kIndent) {
            if (indent < kIndent || siblings->empty()) {
                line.fail("缩进不对");
            }
            siblings = &siblings->back().children;
        }
        siblings->push_back(std::move(line));
    }
    return top;
}

}  // namespace morvel::menus
