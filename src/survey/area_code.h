// Area codes have twelve digits: province (2), district (2), county (2), township (3), school (3).
// A unit's code is its leading digits filled up with zeros.
#pragma once

#include <QString>

namespace morvel::survey {

constexpr int kCodeLength = 12;

// Numbered as flag1.level1 has them.
enum class Level { Country = 1, Province, District, County, Township, School };

// How many leading digits name a unit of the level: 0, 2, 4, 6, 9 or 12.
int significantDigits(Level level);

// The level of the unit, chosen on the level form, that bounds the codes a user of `level` types or sends:
// the province for country and province users, the district for district users, the county below them.
Level boundingLevel(Level user);

// The code of the unit of `level` in which `code` lies.
QString unitCode(const QString& code, Level level);

// The level that a code's closing zeros give it.
Level levelOf(const QString& code);

// The digits that all codes inside the unit begin with.
QString areaPrefix(const QString& unit);

// The code of the unit whose area has these leading digits.
QString codeOfArea(const QString& prefix);

// The leading digits that a user means: those typed, or of a whole code its areaPrefix.
QString typedPrefix(const QString& digits);

// Whether a code names a school, and not a unit: its last three digits are not all 0.
bool isSchoolCode(const QString& code);

// Whether the text is exactly twelve digits.
bool isAreaCode(const QString& text);

// "国家级", "省级", "地市级", "县级", "乡级" or "学校级".
QString levelName(Level level);

}  // namespace morvel::survey
