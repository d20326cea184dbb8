#include "menus/modules.h"

namespace morvel::menus {

void addSumModules(Modules&) {}

}  // namespace morvel::menus
