#pragma once
// Runs a piece of a test in a forked child process, for code that would wait for ever or use up
// memory if the fault it guards against came back (reading a FIFO, a device, a huge file): the
// test then reports a hang or a crash instead of hanging itself. The child sends back one text
// through a pipe; it is ended by an alarm long after anything it does could take, so the pipe
// always reaches its end. The bound is a guard against a hang, never a measure of speed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <cerrno>
#include <string>

namespace testsupport {

struct BoundedChildResult {
    bool finished = false;  // the child ran `f` to its end and exited
    std::string text;       // what `f` returned
    std::string how;        // how it ended, for a failure message: "finished", "hung", "signal 6"
};

template <class F>
BoundedChildResult inBoundedChild(F&& f, unsigned guardSeconds = 120) {
    BoundedChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) {
        result.how = "no pipe";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.how = "no fork";
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGALRM, SIG_DFL);
        ::alarm(guardSeconds);
        const std::string text = f();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) ::_exit(3);
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], block, sizeof block);
        if (n > 0) result.text.append(block, size_t(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (result.finished) result.how = "finished";
    else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) result.how = "hung";
    else if (WIFSIGNALED(status)) result.how = "signal " + std::to_string(WTERMSIG(status));
    else result.how = "exit status " + std::to_string(WEXITSTATUS(status));
    return result;
}

// In a child process: gives up root for the user "nobody" (id 65534), so that file permissions
// apply as they do to a player; true when the process runs as a user other than root afterwards
// (it already did, or the switch worked). Never call it in the test program itself.
inline bool becomeUnprivilegedUser() {
    if (::geteuid() != 0) return true;
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return false;
    return ::geteuid() != 0;
}

}  // namespace testsupport
