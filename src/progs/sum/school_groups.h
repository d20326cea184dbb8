// The transcription and the superposition of a school table: its schools in groups, each group under its sum.
// Appends one line a problem to the message list and is one transaction.
#pragma once

#include "progs/sum/choices.h"
#include "progs/sum/run.h"

namespace morvel::sum {

enum class Listing { SumsAndSchools, SumsOnly };

void groupSchools(survey::Session& session, const survey::TableDef& source, const survey::TableDef& target,
                  Grouping grouping, Listing listing);

struct SchoolGroup {
    Stamp head;
    std::vector<store::RecordView> schools;
};

// The records of a school register in the same groups, all in code order.
std::vector<SchoolGroup> groupRegister(Run& run, const store::Table& schools, Grouping grouping);

}  // namespace morvel::sum
