// The transcription and the superposition of a school table: its schools in groups, each group under its sum.
// Appends one line a problem to the message list and is one transaction.
#pragma once

#include "progs/sum/choices.h"

namespace morvel::survey {
struct TableDef;
}

namespace morvel::sum {

enum class Listing { SumsAndSchools, SumsOnly };

void groupSchools(survey::Session& session, const survey::TableDef& source, const survey::TableDef& target,
                  Grouping grouping, Listing listing);

}  // namespace morvel::sum
