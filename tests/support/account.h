// Runs a piece of a test as an ordinary account, as the program runs on a clerk's PC. The suite runs as the
// superuser on the build machines, for whom every mode and group lets everything through.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace morvel::support {

struct Account {
    uid_t user;
    gid_t group;
    std::vector<gid_t> groups = {};  // further ones
};

// No account that the system knows: it owns nothing but what a test gives it.
inline const Account kClerk{54321, 54321};

// Whether the accounts can be switched, which takes the superuser.
bool canSwitchAccounts();
// What `body` returns, run in a child process that has dropped to `account`; an Error that it throws is
// returned as its message. Only where canSwitchAccounts().
std::string runAs(const Account& account, const std::function<std::string()>& body);

}  // namespace morvel::support
