#include "menus/modules.h"

#include "forms/units/unit_picker.h"
#include "store/error.h"
#include "survey/definitions.h"

namespace morvel::menus {

void Modules::add(const QString& name, Operation operation) {
    Operation& slot = operations_[bareName(name)];
    if (slot) {
        repeated_.append(name);
    } else {
        slot = std::move(operation);
    }
}

void Modules::addEach(const QStringList& names, const Operation& operation) {
    for (const QString& name : names) {
        add(name, operation);
    }
}

bool Modules::contains(const QString& name) const {
    return operations_.contains(bareName(name));
}

const Modules::Operation& Modules::find(const QString& name) const {
    const auto found = operations_.constFind(bareName(name));
    if (found == operations_.cend()) {
        throw Error(QString("系统中没有名为 %1 的表单、程序或报表。").arg(name));
    }
    return *found;
}

QString Modules::bareName(const QString& name) {
    return name.mid(name.lastIndexOf('\\') + 1).trimmed().toLower();
}

Modules::Operation unitPicker(const QString& forSchools, const QString& forUnits) {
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
