/*
 * Adds two modules for each register, its table's code plus "a" for the chooser and plus "b" for
 * the editor; both refer to definitions that must outlive them.
 */
#include "forms/registers/register_chooser.h"
#include "forms/registers/register_editor.h"
#include "menus/modules.h"

namespace morvel::menus {

void addRegisterModules(Modules& modules) {
    for (const survey::RegisterDef& def : survey::allRegisters()) {
        const QString& code = def.table->code;
        modules.add(code + "a", [&def](Desk& desk, const Args&) { desk.open<forms::RegisterChooser>(def); });
        modules.add(code + "b", [&def](Desk& desk, const Args&) { desk.open<forms::RegisterEditor>(def); });
    }
}

}  // namespace morvel::menus
