// Every rule file and every rule set that a file defines, each under its one name.
#pragma once

#include <QStringList>
#include <map>
#include <vector>

#include "progs/check/rule_text.h"

namespace morvel::check {

class RuleBook {
public:
    // The files of data/*/checks/.
    static const RuleBook& builtIn();

    // The file is named by the last part of its path, without the extension.
    void add(const QString& path, const QString& text);

    bool contains(const QString& name) const { return rules_.contains(name); }
    const std::vector<Line>& find(const QString& name) const;

private:
    void enter(const QString& name, std::vector<Line> lines, const QString& place);

    std::map<QString, std::vector<Line>> rules_;
};

}  // namespace morvel::check
