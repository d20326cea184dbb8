#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "forms/desk.h"

namespace morvel::menus {

using forms::Args;
using forms::Desk;

// The one table from the name of a form, program or report layout to what it does. Names are found in any
// letter case, bare or as a full path. An operation does its work when it is run, never when it is added.
// A layout takes one argument, "preview" or "print".
//
//     modules.add("cd" + kind.letter + "x", [&kind](Desk& desk, const Args&) {
//         desk.open<TableViewer>(kind.title, registerOf(kind, Family::School));
//     });
class Modules {
public:
    using Operation = std::function<void(Desk&, const Args&)>;

    void add(const QString& name, Operation operation);
    void addEach(const QStringList& names, const Operation& operation);

    bool contains(const QString& name) const;
    // Throws Error for a name that was never added.
    const Operation& find(const QString& name) const;
    // Names that were added more than once, which is a mistake.
    const QStringList& repeated() const { return repeated_; }

    // "\\Morvel\\forms\\xx\\XXerr2" becomes "xxerr2".
    static QString bareName(const QString& name);

private:
    QHash<QString, Operation> operations_;
    QStringList repeated_;
};

// Opens the unit picker on the register that is its argument, under the caption for schools or for units.
Modules::Operation unitPicker(const QString& forSchools, const QString& forUnits);

// The modules of every area below.
Modules allModules();

// One file each, in menus/modules/.
void addRegisterModules(Modules& modules);
void addEntryModules(Modules& modules);
void addCheckModules(Modules& modules);
void addSumModules(Modules& modules);
void addExchangeModules(Modules& modules);
void addUpkeepModules(Modules& modules);
void addCompareModules(Modules& modules);
void addDeletionModules(Modules& modules);
void addPrintingModules(Modules& modules);
void addSheetModules(Modules& modules);
void addViewerModules(Modules& modules);

}  // namespace morvel::menus
