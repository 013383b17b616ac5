// unblocked_child.h: runs a check that must not block in a child process.
//
//   RunUnblocked   runs body in a forked child and returns its exit code; a child that is
//                  still blocked when its alarm rings is ended by it and gives -SIGALRM
//
// A reader that opens a FIFO plainly waits for a writer forever. Tests of that fault run the
// reader in a child so that a regression fails with -SIGALRM instead of hanging the whole test
// program. The alarm only ends a blocked child: nothing is timed, and a working reader returns
// long before it rings.
#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

inline int RunUnblocked(const std::function<int()>& body, unsigned alarmSeconds = 60)
{
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(alarmSeconds);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
