/*
 * Parses rule files into one map, where a file's own lines and the sets it defines share a single
 * space of names. A name that is already taken is an error, not an overwrite.
 */
#include "progs/check/rule_book.h"

#include "store/error.h"
#include "survey/built_in.h"

namespace morvel::check {

// Read at the first call and kept until the program ends.
const RuleBook& RuleBook::builtIn() {
    static const RuleBook book = [] {
        RuleBook all;
        for (const QString& path : survey::builtInFiles("data")) {
            if (path.endsWith(".rules")) {
                all.add(path, QString::fromUtf8(survey::builtInFile(path)));
            }
        }
        return all;
    }();
    return book;
}

void RuleBook::add(const QString& path, const QString& text) {
    std::vector<Line> own;
    for (Line& line : parseRules(path, text)) {
        if (line.tokens.size() == 2 && line.tokens[0].is("define")) {
            enter(line.tokens[1].text, std::move(line.block), line.place);
        } else {
            own.push_back(std::move(line));
        }
    }
    // "data/pz/checks/pxj2.rules" is entered as "pxj2". A file of nothing but definitions gets no
    // entry of its own.
    if (!own.empty()) {
        enter(path.section(u'/', -1).section(u'.', 0, 0), std::move(own), path);
    }
}

// The reference stays good while more rules are added, as a std::map does not move its elements.
const std::vector<Line>& RuleBook::find(const QString& name) const {
    const auto found = rules_.find(name);
    if (found == rules_.end()) {
        throw Error("没有名为 " + name + " 的校验规则");
    }
    return found->second;
}

void RuleBook::enter(const QString& name, std::vector<Line> lines, const QString& place) {
    if (!rules_.emplace(name, std::move(lines)).second) {
        throw Error(place + ": 校验规则 " + name + " 重名");
    }
}

}  // namespace morvel::check
