#pragma once

#include <QString>

namespace morvel::survey {

inline const QString kSystemTitle = "全国Morvel系统";

}  // namespace morvel::survey
