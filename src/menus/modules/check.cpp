#include "menus/modules.h"

namespace morvel::menus {

void addCheckModules(Modules&) {}

}  // namespace morvel::menus
