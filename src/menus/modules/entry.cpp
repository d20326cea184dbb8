/*
 * Gives each table that is filled in by typing two modules, its code plus "a" for the table
 * chooser and plus "b" for the entry form, and adds the programs that rebuild a pick list.
 */
#include "forms/entry/entry_form.h"
#include "forms/entry/table_chooser.h"
#include "menus/modules.h"
#include "progs/entry/current_unit.h"

namespace morvel::menus {
namespace {

// Registers and tables of the Comprehensive and Transcription families get no "a" or "b" module
// here.
bool isTypedIn(const survey::TableDef& table) {
    return !table.isRegister() && table.family != survey::Family::Comprehensive &&
           table.family != survey::Family::Transcription;
}

}  // namespace

void addEntryModules(Modules& modules) {
    modules.addEach({"combtemp", "combtem1"}, {Arg::Table}, [](Desk& desk, const Args& args) {
        entry::rebuildPickList(desk.session(), survey::table(args.text(0)));
    });
    for (const survey::TableDef& table : survey::allTables()) {
        if (isTypedIn(table)) {
            // The table is held by reference, so allTables() must outlive the modules.
            modules.add(table.code + "a",
                        [&table](Desk& desk, const Args&) { desk.open<forms::TableChooser>(table); });
            modules.add(table.code + "b",
                        [&table](Desk& desk, const Args&) { desk.open<forms::EntryForm>(table); });
        }
    }
}

}  // namespace morvel::menus
