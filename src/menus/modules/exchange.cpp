#include "menus/modules.h"

namespace morvel::menus {

void addExchangeModules(Modules&) {}

}  // namespace morvel::menus
