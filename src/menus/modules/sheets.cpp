#include "menus/modules.h"

namespace morvel::menus {

void addSheetModules(Modules&) {}

}  // namespace morvel::menus
