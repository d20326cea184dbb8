// One of the twelve menus as a tree of pads and bars, each leaf with the steps that it runs (docs/menus.md).
#pragma once

#include <QList>
#include <QStringList>
#include <vector>

#include "menus/outline.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::menus {

class Modules;

// One thing that a bar does, with the steps that it governs, if any.
struct Step {
    enum class Verb { Run, Idle, Under, Title, Note, HandOver, Ask, AskOrCancel, Yes, No, Help, Return };

    Verb verb;
    QStringList words;  // behind the verb; for Run, the module and its arguments
    std::vector<Step> steps;
};

// Opens a popup, runs steps, or, with neither, is a separator.
struct Bar {
    QString prompt;
    std::vector<Bar> bars;
    std::vector<Step> steps;
    const survey::TableDef* table = nullptr;  // the table that a loop of the menu made the bar for, if any
};

// "zzschool", "xxnschoo", ...
QStringList menuNames();

// The pads of a menu. `office` is named by the link bar; empty leaves the menu's own word for it. A mistake
// in the files, or a step that `modules` lacks, is an Error that names the file and line.
std::vector<Bar> loadMenu(const QString& name, const Modules& modules, const QString& office = {});

// The same from lines that are worked out already.
std::vector<Bar> barsOf(const Outline& lines, const Modules& modules);

// The prompts that lead to each leaf, the pads without their access keys.
QList<QStringList> leafBars(const std::vector<Bar>& pads);

}  // namespace morvel::menus
