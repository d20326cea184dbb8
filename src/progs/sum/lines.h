// The lines that the summing programs write into the message list.
#pragma once

#include <QString>

namespace morvel::sum::lines {

// MapReader::finished() builds a map's default no-data line from this, with the table codes joined
// by blanks.
inline QString noData(const QString& sources) {
    return sources + " 表中无数据，不能生成正确综表!.";
}

inline QString noSchools(const QString& source) {
    return source + " 表中无数据";
}

// The text names the school first, so the arguments go in swapped. Passing both to one arg() call
// also keeps a "%2" inside a value from being taken for a place marker.
inline QString notListed(const QString& schoolRegister, const QString& school) {
    return QString("学校(%1)有数据，但不在代码库 %2 中，未列入一览表").arg(school, schoolRegister);
}

inline QString missingTable(const QString& name) {
    return QString("找不到数据表 %1，不能生成正确综表!.").arg(name);
}

inline QString badCode(const QString& source, const QString& school, const QString& codeName) {
    return QString("%1->学校(%2)的%3==>超界").arg(source, school, codeName);
}

// `ofSchool` picks the word before the code, school or unit; `row` is the number reported as out
// of range.
inline QString badRow(const QString& source, bool ofSchool, const QString& code, const QString& row) {
    return QString("%1->%2(%3)的编号(%4)==>超界").arg(source, ofSchool ? "学校" : "单位", code, row);
}

inline QString noOwnUnit(const QString& levelName) {
    return QString("请在主管代码库中输入[%1 ]代码及相关信息方可生成正确综表!.").arg(levelName);
}

inline QString noSupervisor(const QString& area) {
    return QString("主管代码库中没有单位(%1)，请输入其代码及相关信息!.").arg(area);
}

inline QString noPopulation(const QString& unit, const QString& row, const QString& rowName) {
    return QString("请首先输入[ %1]->编号[%2]的[%3]校内外学龄人口和女生数，方能生成综表")
        .arg(unit, row, rowName);
}

inline QString countedTwice(const QString& source, const QString& unit, const QString& subUnit) {
    return QString("%1->单位(%2)与其下级单位(%3)同时有数据，会重复汇总").arg(source, unit, subUnit);
}

// For a unit without schools whose data came from summing by level, and so was deleted;
// goneUnitKept is the counterpart for data of another origin, which stays.
inline QString goneUnitRemoved(const QString& unit, const QString& name, const QString& tables) {
    return QString("单位(%1)%2已没有学校，已从 %3 中删除分级汇总为其生成的数据").arg(unit, name, tables);
}

inline QString goneUnitKept(const QString& unit, const QString& name, const QString& tables) {
    return QString("单位(%1)%2没有学校，其在 %3 中的数据不是分级汇总生成的，未删除").arg(unit, name, tables);
}

// Unlike noData, this does not call the table empty: no unit in it meets the condition for
// summing.
inline QString nothingMeetsCondition(const QString& source) {
    return source + " 表中没有符合汇总条件的单位";
}

}  // namespace morvel::sum::lines
