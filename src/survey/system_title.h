// The title of the main window when no kind is chosen, and the start of it when one is.
#pragma once

#include <QString>

namespace morvel::survey {

inline const QString kSystemTitle = "全国Morvel系统";

}  // namespace morvel::survey
