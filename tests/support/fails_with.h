// A matcher for actions that fail with an Error.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "store/error.h"

namespace morvel::support {

// Matches an action that throws an Error whose message holds the text.
inline auto failsWith(const std::string& text) {
    return testing::ThrowsMessage<Error>(testing::HasSubstr(text));
}

}  // namespace morvel::support
