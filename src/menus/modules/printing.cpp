#include "menus/modules.h"

namespace morvel::menus {

void addPrintingModules(Modules&) {}

}  // namespace morvel::menus
