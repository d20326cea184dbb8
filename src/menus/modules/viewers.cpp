#include "menus/modules.h"

namespace morvel::menus {

void addViewerModules(Modules&) {}

}  // namespace morvel::menus
