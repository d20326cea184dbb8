/*
 * Forks a child that gives up the superuser's rights, runs the body there and sends its text back
 * through a pipe, so that the calling process keeps its own account.
 */
#include "support/account.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "store/error.h"

namespace morvel::support {

bool canSwitchAccounts() {
    return ::geteuid() == 0;
}

std::string runAs(const Account& account, const std::function<std::string()>& body) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string said;
        // Groups first, the user last: once the user is switched, the child no longer has the
        // right to change its groups.
        if (::setgroups(account.groups.size(), account.groups.data()) != 0 ||
            ::setresgid(account.group, account.group, account.group) != 0 ||
            ::setresuid(account.user, account.user, account.user) != 0) {
            said = "cannot switch the account";
        } else {
            try {
                said = body();
            } catch (const Error& error) {
                said = error.message().toStdString();
            } catch (...) {
                said = "unexpected exception";
            }
        }
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t written = ::write(pipe[1], said.data() + at, said.size() - at);
            if (written <= 0) {
                break;
            }
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[4096];
    // Reads to the end before waiting: a child with more text than the pipe holds would block in
    // its write, and a parent already in waitpid would never drain it.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? said : "the child died";
}

}  // namespace morvel::support
