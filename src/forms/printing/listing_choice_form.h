// The form of a listing choice.
#pragma once

#include "forms/form.h"
#include "survey/definitions.h"

namespace morvel::forms {

// The forms `glbh...`: which row code, and whether rows of zeros, are printed of a set of transcription
// tables.
class ListingChoiceForm : public Form {
public:
    ListingChoiceForm(Desk& desk, const survey::TableList& listings);
};

}  // namespace morvel::forms
