#include "menus/modules.h"

namespace morvel::menus {

void addEntryModules(Modules&) {}

}  // namespace morvel::menus
