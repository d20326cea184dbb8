// Restoring the files that the program needs at run time.
#pragma once

// The two files that the program takes from the install root at run time, its style sheet and its icon. Each
// has a spare copy in the help folder.
namespace morvel::forms {
class Desk;
}

namespace morvel::shell {

// At start-up: warns if the first is missing, restores both, and puts them to use. Where a spare is missing
// too, says so and carries on with the built-in look.
void takeRuntimeFiles(forms::Desk& desk);

// Copies each missing file from its spare, without a word.
void restoreRuntimeFiles(forms::Desk& desk);

}  // namespace morvel::shell
