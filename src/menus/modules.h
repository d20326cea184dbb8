// The modules that the menus run, by name, and what their arguments name.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "forms/desk.h"
#include "survey/kind.h"

namespace morvel::menus {

using forms::Args;
using forms::Desk;

// What an argument of a module names, so that a menu line that passes a name which means nothing fails when
// the menu loads, not when its bar is clicked: a table ("pxj2", "\\Morvel\\data\\pz\\pzdata\\pxj2.dbf"),
// the prefix of a family's tables ("pxj"), a kind's letter or folder, a print table's path, or another
// module. `Free` is a caption, a folder or a logical, which any word may be.
enum class Arg { Free, Table, Family, Kind, PrintTable, Module };
using Signature = std::vector<Arg>;

// The one table from the name of a form, program or report layout to what it does. Names are found in any
// letter case, bare or as a full path. An operation does its work when it is run, never when it is added;
// its signature says what its arguments name, counted from 0.
//
//     modules.add("sendtabn", {Arg::Table, Arg::Free}, [](Desk& desk, const Args& args) {
//         desk.open<SendForm>(args.text(1) + " 数据上报", ...survey::table(args.text(0))...);
//     });
class Modules {
public:
    using Operation = std::function<void(Desk&, const Args&)>;

    void add(const QString& name, Operation operation) { add(name, {}, std::move(operation)); }
    void add(const QString& name, Signature signature, Operation operation);
    void addEach(const QStringList& names, const Operation& operation) { addEach(names, {}, operation); }
    void addEach(const QStringList& names, const Signature& signature, const Operation& operation);

    bool contains(const QString& name) const;
    // Throws Error for a name that was never added.
    const Operation& find(const QString& name) const;
    // What the arguments of the module name, which a bar passes in full; throws Error as find() does.
    const Signature& signature(const QString& name) const { return entry(name).signature; }
    // Throws Error when `words`, a module and its arguments, name a module that was never added, or pass a
    // name that means nothing where the module's signature expects one.
    void resolve(const QStringList& words) const;
    // Names that were added more than once, which is a mistake.
    const QStringList& repeated() const { return repeated_; }

    // "\\Morvel\\forms\\xx\\XXerr2" becomes "xxerr2".
    static QString bareName(const QString& name);

private:
    // A module: what it does, and what its arguments name.
    struct Entry {
        Operation operation;
        Signature signature;
    };
    // Throws Error for a name that was never added.
    const Entry& entry(const QString& name) const;

    QHash<QString, Entry> entries_;
    QStringList repeated_;
};

// Opens the unit picker on the register that is its argument, under the caption for schools or for units.
Modules::Operation unitPicker(const QString& forSchools, const QString& forUnits);
inline const Signature kUnitPicker{Arg::Table};

// The form for aggregating one table under the condition in a kind's county menu: "genz1xf2", but "genz1tf1"
// for special education. The menus know it as {conditionForm}.
QString conditionFormOf(const survey::Kind& kind);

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
