/*
 * Derives the codes and names of places, schools and people from plain numbers by division and
 * remainder, with no random draw and no state, so equal numbers give equal results. A code has
 * twelve digits: two for the province, two for the district, two for the county, three for the
 * township and three for the school. Schools and districts are worked out from a county's code, so
 * counties come first.
 */
#include "sample/places.h"

#include <algorithm>
#include <cmath>

#include "sample/sample.h"
#include "survey/area_code.h"

namespace morvel::sample {
namespace {

constexpr int kDistricts = 16;
constexpr int kMostCounties = 144;
constexpr int kSchoolsPerTownship = 9;

// Runs through every pair of a character of each before it repeats one, if their lengths have no common
// factor.
QString word(QStringView firsts, QStringView seconds, unsigned number) {
    return QString(firsts[number % firsts.size()]) + seconds[number % seconds.size()];
}

QString digits(int number, int width) {
    return QString::number(number).rightJustified(width, '0');
}

Place county(int number) {
    // Two to a district at first, so that a small sample has several of each.
    const int district = number / 2 % kDistricts + 1;
    // Numbers 0 and 1 give district 01 with serials 21 and 22; number 32 comes back to district 01
    // with serial 23.
    const int serial = 21 + number % 2 + number / (2 * kDistricts) * 2;
    return {province().code.left(2) + digits(district, 2) + digits(serial, 2) + "000000",
            word(u"清永宁长安平新武临昌德广兴怀景乐嘉", u"河山川原阳泉林丰陵", number) + "县"};
}

}  // namespace

Place province() {
    return {kProvinceCode, "山东省"};
}

Place districtOf(const Place& county) {
    const unsigned number = county.code.mid(2, 2).toUInt() - 1;
    return {survey::unitCode(county.code, survey::Level::District),
            word(u"海云望靖澄岚锦瑞泽崇明和康华盛隆", u"州江岳", number) + "市"};
}

std::vector<Place> counties(int schools) {
    // 60 schools give 5 counties, since 7.7 * 2 / 3 is 5.2; one school would give 0 and is raised
    // to 1.
    const int count = std::clamp(static_cast<int>(std::sqrt(schools) * 2 / 3), 1, kMostCounties);
    std::vector<Place> places;
    for (int number = 0; number < count; ++number) {
        places.push_back(county(number));
    }
    // The numbers do not run in code order, as number 32 is in district 01 again. supervisorsOf()
    // and the order of the schools need sorted codes.
    std::ranges::sort(places, {}, &Place::code);
    return places;
}

Place schoolSite(const Place& county, int n) {
    // School 10 lies in township 2 as its second school, so its code ends in 002002. A million
    // schools in 144 counties need at most 772 townships in each, which fits three digits.
    const int township = n / kSchoolsPerTownship;
    const int serial = n % kSchoolsPerTownship;
    return {county.code.left(6) + digits(township + 1, 3) + digits(serial + 1, 3),
            county.name + streetName(county.code.left(6).toUInt() + township) + "第" +
                QStringView(u"一二三四五六七八九")[serial]};
}

QString personName(unsigned number) {
    const QStringView surnames = u"王李张刘陈杨赵黄周吴徐孙胡朱高林何";
    return surnames[number % surnames.size()] + word(u"建志秀文国晓玉海春立永", u"华明英军兰平芳", number);
}

QString streetName(unsigned number) {
    return word(u"柳石金白青红桃杏双龙高大东南西北松", u"林桥山泉湖沟店集岭庄屯", number);
}

}  // namespace morvel::sample
