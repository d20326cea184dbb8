#include "menus/modules.h"

namespace morvel::menus {

void addRegisterModules(Modules&) {}

}  // namespace morvel::menus
