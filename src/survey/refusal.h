// The error that is a refusal, not a failure.
#pragma once

#include "store/error.h"

namespace morvel {

// An operation stops because of what the user typed or has not yet chosen. Nothing has failed, so the shell
// tells this as plain information.
class Refusal : public Error {
public:
    using Error::Error;
};

}  // namespace morvel
