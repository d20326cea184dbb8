// The made-up map of the sample province. A place has the same code and name in every sample.
#pragma once

#include <QString>
#include <vector>

namespace morvel::sample {

struct Place {
    QString code;
    QString name;
};

Place province();
Place districtOf(const Place& county);

// As many as suit a province of that many schools, in code order.
std::vector<Place> counties(int schools);

// The county's n-th school, from 0. The name lacks its ending: "清河县柳林第三".
Place schoolSite(const Place& county, int n);

// Names that follow from the number alone.
QString personName(unsigned number);
QString streetName(unsigned number);

}  // namespace morvel::sample
