// The register records of the sample's units and schools, complete enough for the register checks.
#pragma once

#include "sample/model_school.h"
#include "sample/places.h"
#include "store/record.h"

namespace morvel::sample {

// A sample school: the multiple of its model, and its register record.
struct School {
    const ModelSchool* model;
    int multiple;
    store::Record record;  // its entry in the school register
};

store::Record unitRecord(const Place& unit);

// `count` schools in code order, spread evenly over the counties.
std::vector<School> registerSchools(const survey::Kind& kind, const std::vector<ModelSchool>& models,
                                    const std::vector<Place>& counties, int count);

}  // namespace morvel::sample
