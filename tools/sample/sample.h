// A believable, repeatable province of one kind of school that passes the full check (see docs/sample.md).
//
//   TestSession test;
//   sample::fill(*test, survey::kind("pz"), 60);
//   const store::Table schools = test->open(survey::table("pxj11"));
#pragma once

#include "survey/session.h"

namespace morvel::sample {

// The province's unit code. Samples of several kinds and sizes share it, and can lie in one root.
inline constexpr char kProvinceCode[] = "370000000000";

inline constexpr int kMostSchools = 1'000'000;

// Replaces all tables of the kind, adds the province's supervisors and makes the user the province's.
// Schools are stored in code order. County and comprehensive tables are left empty.
void fill(survey::Session& session, const survey::Kind& kind, int schools);

}  // namespace morvel::sample
