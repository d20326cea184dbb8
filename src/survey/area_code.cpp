/*
 * Works on twelve-digit codes by cutting them to the leading digits of a level and filling up with
 * zeros. levelOf tests a code against unitCode level by level, and areaPrefix and typedPrefix
 * build on its answer.
 */
#include "survey/area_code.h"

#include <algorithm>

namespace morvel::survey {

int significantDigits(Level level) {
    constexpr int kDigits[] = {0, 2, 4, 6, 9, kCodeLength};
    return kDigits[static_cast<int>(level) - 1];
}

Level boundingLevel(Level user) {
    return std::clamp(user, Level::Province, Level::County);
}

// A code shorter than the level needs is padded with blanks, not zeros, so the result then fails
// isAreaCode.
QString unitCode(const QString& code, Level level) {
    const int digits = significantDigits(level);
    return codeOfArea(code.leftJustified(digits, ' ', true));
}

Level levelOf(const QString& code) {
    // Broadest level first, since a province code such as 110000000000 also equals its own
    // unitCode at every narrower level.
    for (Level level : {Level::Country, Level::Province, Level::District, Level::County, Level::Township}) {
        if (unitCode(code, level) == code) {
            return level;
        }
    }
    return Level::School;
}

// 110100000000 gives "1101"; the all-zero code gives an empty prefix, which every code begins
// with.
QString areaPrefix(const QString& unit) {
    return unit.left(significantDigits(levelOf(unit)));
}

QString codeOfArea(const QString& prefix) {
    return prefix.leftJustified(kCodeLength, '0');
}

QString typedPrefix(const QString& digits) {
    return isAreaCode(digits) ? areaPrefix(digits) : digits;
}

bool isSchoolCode(const QString& code) {
    return !code.endsWith("000");
}

bool isAreaCode(const QString& text) {
    return text.size() == kCodeLength &&
           std::ranges::all_of(text, [](QChar c) { return c >= '0' && c <= '9'; });
}

QString levelName(Level level) {
    constexpr const char* kNames[] = {"国家级", "省级", "地市级", "县级", "乡级", "学校级"};
    return kNames[static_cast<int>(level) - 1];
}

}  // namespace morvel::survey
