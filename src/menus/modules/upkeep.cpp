#include "menus/modules.h"

namespace morvel::menus {

void addUpkeepModules(Modules&) {}

}  // namespace morvel::menus
