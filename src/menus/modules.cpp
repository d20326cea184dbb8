/*
 * Keeps the registry of modules by bare name and fills it from the areas. Menus call contains()
 * and resolve() while they load, so that wrong names show early, and find() gives the operation to
 * run. The lookups other than contains() go through entry(), which throws for an unknown name.
 */
#include "menus/modules.h"

#include "forms/units/unit_picker.h"
#include "reports/layouts.h"
#include "store/error.h"
#include "survey/definitions.h"

namespace morvel::menus {

void Modules::add(const QString& name, Signature signature, Operation operation) {
    // A new slot has no operation, which tells a first add() from a repeat. The first one stays; a
    // repeat is only noted, in the spelling it came in.
    Entry& slot = entries_[bareName(name)];
    if (slot.operation) {
        repeated_.append(name);
    } else {
        slot = {std::move(operation), std::move(signature)};
    }
}

void Modules::addEach(const QStringList& names, const Signature& signature, const Operation& operation) {
    for (const QString& name : names) {
        add(name, signature, operation);
    }
}

bool Modules::contains(const QString& name) const {
    return entries_.contains(bareName(name));
}

const Modules::Operation& Modules::find(const QString& name) const {
    return entry(name).operation;
}

const Modules::Entry& Modules::entry(const QString& name) const {
    const auto found = entries_.constFind(bareName(name));
    if (found == entries_.cend()) {
        throw Error(QString("系统中没有名为 %1 的表单、程序或报表。").arg(name));
    }
    return *found;
}

void Modules::resolve(const QStringList& words) const {
    const Signature& signature = entry(words.value(0)).signature;
    // Word 0 is the module, so argument 0 is word 1: for "deltabn pxj2 ..." the Arg::Table at
    // position 0 tries "pxj2". Words beyond the signature are not looked at.
    for (int position = 0; position < static_cast<int>(signature.size()); ++position) {
        const QString word = words.value(position + 1);
        // The results of these lookups are dropped; they are called for the Error that they throw.
        switch (signature[position]) {
            case Arg::Free:
                break;
            case Arg::Table:
                survey::table(word);
                break;
            case Arg::Family:
                survey::registerOfPrefix(word);
                break;
            case Arg::Kind:
                survey::kind(word);
                break;
            case Arg::PrintTable:
                reports::printTableAt(word);
                break;
            case Arg::Module:
                // Tries only the name of the module passed, not the arguments it will get.
                find(word);
                break;
        }
    }
}

QString Modules::bareName(const QString& name) {
    // Without a backslash lastIndexOf() gives -1, so mid(0) keeps the whole name.
    return name.mid(name.lastIndexOf('\\') + 1).trimmed().toLower();
}

Modules::Operation unitPicker(const QString& forSchools, const QString& forUnits) {
    // The captions are copied, since the operation outlives this call. The table is looked up at
    // the click.
    return [=](Desk& desk, const Args& args) {
        const survey::TableDef& units = survey::table(args.text(0));
        desk.open<forms::UnitPicker>(units.hasSchools() ? forSchools : forUnits, units);
    };
}

Modules allModules() {
    Modules modules;
    addRegisterModules(modules);
    addEntryModules(modules);
    addCheckModules(modules);
    addSumModules(modules);
    addExchangeModules(modules);
    addUpkeepModules(modules);
    addCompareModules(modules);
    addDeletionModules(modules);
    addPrintingModules(modules);
    addSheetModules(modules);
    addViewerModules(modules);
    return modules;
}

}  // namespace morvel::menus
